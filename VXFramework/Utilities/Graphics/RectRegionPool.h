#pragma once

#include "VXFramework/ObjectBase/Mutex.h"

#include <cstdint>

namespace VX
{

// One rectangle of a RectRegion: edges (right and bottom exclusive) and the next node.
struct RectRegionNode
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    RectRegionNode* next = nullptr;
};

// The process's store of region nodes: 512 slots recycled through a ring of free slot indexes, the
// heap beyond that. Regions are built and torn down many times per frame, so their nodes avoid the
// general heap. One lock guards the slots and the statistics.
//
// The pool is never destroyed: regions held by static objects free their nodes during the
// program's exit, and a pool destroyed before them would take those nodes back into freed memory.
class RectRegionPool
{
public:
    static constexpr int32_t Capacity = 512;

    static RectRegionPool& Instance();

    // A node with every field zero.
    RectRegionNode* Allocate();
    void Free(RectRegionNode* node);

    // Nodes handed out and not yet freed; the highest such number seen; free pool slots.
    int32_t GetLiveCount();
    int32_t GetHighestLiveCount();
    int32_t GetFreeCount();
    // True when the node lies in the pool's slots (not on the heap).
    bool IsPoolNode(const RectRegionNode* node);

    RectRegionPool(const RectRegionPool&) = delete;
    RectRegionPool& operator=(const RectRegionPool&) = delete;

private:
    RectRegionPool() = default;
    ~RectRegionPool() = delete;

    struct Slot
    {
        RectRegionNode node;
        int32_t ring; // one entry of the ring of free slot indexes
    };

    bool InPool(const RectRegionNode* node) const;

    Mutex m_mutex;
    Slot* m_slots = nullptr;
    int32_t m_readPosition = 0;
    int32_t m_freeCount = 0;
    int32_t m_liveCount = 0;
    int32_t m_highestLiveCount = 0;
};

} // namespace VX
