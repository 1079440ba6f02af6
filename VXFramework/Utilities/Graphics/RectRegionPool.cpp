/*
 * Hands out region nodes from a fixed array of 512 slots, and from the heap once every slot is
 * taken. The indexes of free slots form a ring stored inside the slots themselves: Allocate reads
 * at the read position and Free writes just past the last free entry. One mutex guards the ring
 * and the counters, while heap allocation and delete run outside it.
 */
#include "VXFramework/Utilities/Graphics/RectRegionPool.h"

#include <cstdint>
#include <new>

namespace VX
{

RectRegionPool& RectRegionPool::Instance()
{
    // Made on first use and kept to the end of the process (see the class comment).
    static RectRegionPool* const pool = new RectRegionPool();
    return *pool;
}

RectRegionNode* RectRegionPool::Allocate()
{
    RectRegionNode* node = nullptr;
    {
        MutexLock lock(m_mutex);
        // Only the first allocation creates the slots.
        if (m_highestLiveCount == 0 && !m_slots)
        {
            m_slots = new Slot[Capacity];
            for (int32_t i = 0; i < Capacity; ++i)
                m_slots[i].ring = i;
            m_freeCount = Capacity;
            m_readPosition = 0;
        }
        if (m_freeCount > 0)
        {
            node = &m_slots[m_slots[m_readPosition].ring].node;
            m_readPosition = (m_readPosition + 1) % Capacity;
            --m_freeCount;
        }
        // Heap nodes count as live too, so the count rises before the heap attempt and is taken
        // back if that attempt throws.
        ++m_liveCount;
        if (m_liveCount > m_highestLiveCount)
            m_highestLiveCount = m_liveCount;
    }
    if (!node)
    {
        try
        {
            node = new RectRegionNode();
        }
        catch (...)
        {
            MutexLock lock(m_mutex);
            --m_liveCount;
            throw;
        }
    }
    *node = RectRegionNode();
    return node;
}

void RectRegionPool::Free(RectRegionNode* node)
{
    if (!node)
        return;
    bool toHeap = true;
    {
        MutexLock lock(m_mutex);
        // Only slot nodes go back into the ring; heap nodes are deleted.
        if (m_freeCount < Capacity && InPool(node))
        {
            // The node is the first member of Slot, so its address is also its slot's address.
            const auto index = static_cast<int32_t>(reinterpret_cast<Slot*>(node) - m_slots);
            // Free entries run from the read position for m_freeCount places. With read 510 and 3
            // free, they cover 510, 511 and 0, so the returned index lands at 1.
            m_slots[(m_readPosition + m_freeCount) % Capacity].ring = index;
            ++m_freeCount;
            toHeap = false;
        }
        --m_liveCount;
    }
    if (toHeap)
        delete node;
}

bool RectRegionPool::InPool(const RectRegionNode* node) const
{
    if (!m_slots)
        return false;
    const auto address = reinterpret_cast<uintptr_t>(node);
    const auto first = reinterpret_cast<uintptr_t>(m_slots);
    const auto end = reinterpret_cast<uintptr_t>(m_slots + Capacity);
    // The stride test rejects addresses that fall inside a slot but not at the start of its node.
    return address >= first && address < end && (address - first) % sizeof(Slot) == 0;
}

int32_t RectRegionPool::GetLiveCount()
{
    MutexLock lock(m_mutex);
    return m_liveCount;
}

int32_t RectRegionPool::GetHighestLiveCount()
{
    MutexLock lock(m_mutex);
    return m_highestLiveCount;
}

int32_t RectRegionPool::GetFreeCount()
{
    MutexLock lock(m_mutex);
    return m_freeCount;
}

bool RectRegionPool::IsPoolNode(const RectRegionNode* node)
{
    MutexLock lock(m_mutex);
    return InPool(node);
}

} // namespace VX
