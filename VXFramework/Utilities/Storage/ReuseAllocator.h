#pragma once

#include "VXFramework/ObjectBase/EventLock.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/ArrayBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace VX
{

// A per-class pool of memory blocks for objects made and destroyed at a high rate. Freed blocks
// are kept and handed out again, most recently freed first; they go back to the heap only when
// the pool is destroyed.
//
// Every block returned by Allocate carries a header whose last 4 bytes hold the block's index,
// also on the heap path taken for sizes other than sizeof(T); Free reads that index, so it accepts
// only memory from this pool's Allocate. The header is as wide as T's alignment, so the object in
// a block keeps the alignment it needs (a bare 4-byte header would misalign 8-byte atomics).
template <class T, uint32_t N> class ReuseAllocator
{
    static constexpr size_t Max(size_t a, size_t b) { return a > b ? a : b; }

    // The index never reached by a pool block: marks memory of the heap path.
    static constexpr uint32_t HeapIndex = 0xFFFFFFFFu;
    static constexpr size_t BlockAlign = Max(alignof(T), alignof(uint32_t));
    static constexpr size_t HeapAlign = Max(alignof(T), alignof(std::max_align_t));

public:
    // A 32-bit index followed by room for one T.
    struct alignas(BlockAlign) Buf
    {
        static constexpr size_t HeaderSize = BlockAlign;

        uint32_t GetIndex() const
        {
            uint32_t index;
            std::memcpy(&index, bytes + HeaderSize - sizeof(uint32_t), sizeof index);
            return index;
        }
        void SetIndex(uint32_t index)
        {
            std::memcpy(bytes + HeaderSize - sizeof(uint32_t), &index, sizeof index);
        }
        void* GetObject() { return bytes + HeaderSize; }

        unsigned char bytes[HeaderSize + sizeof(T)];
    };

    explicit ReuseAllocator(bool locked = false) : m_lock(nullptr)
    {
        // Take the first storage step of both lists now and keep it.
        m_blocks.SetCount(1);
        m_blocks.SetCount(0);
        m_free.SetCount(1);
        m_free.SetCount(0);
        if (locked)
            m_lock = new EventLock();
    }

    ReuseAllocator(const ReuseAllocator&) = delete;
    ReuseAllocator& operator=(const ReuseAllocator&) = delete;

    virtual ~ReuseAllocator()
    {
        for (int32_t i = m_blocks.GetCount() - 1; i >= 0; --i)
            delete m_blocks.GetAt(uint32_t(i));
        m_blocks.SetCount(0);
        m_free.SetCount(0);
        delete m_lock;
        m_lock = nullptr;
    }

    // Memory for one object; a size other than sizeof(T) (a derived class) comes from the heap.
    void* Allocate(size_t size)
    {
        if (size != sizeof(T))
            return AllocateFromHeap(size);

        Guard guard(m_lock);
        uint32_t index;
        const int32_t freeCount = m_free.GetCount();
        if (freeCount > 0)
        {
            index = m_free.GetAt(uint32_t(freeCount - 1));
            m_free.SetCount(uint32_t(freeCount - 1));
            return m_blocks.GetAt(index)->GetObject();
        }
        index = uint32_t(m_blocks.GetCount());
        std::unique_ptr<Buf> block(new Buf);
        if (m_blocks.Add(block.get()) < 0)
            ThrowBadAlloc();
        block->SetIndex(index);
        return block.release()->GetObject();
    }

    // Takes back memory that Allocate returned: a pool block goes on the free list, heap memory
    // back to the heap.
    void Free(void* memory) noexcept
    {
        if (!memory)
            return;
        uint32_t index;
        std::memcpy(&index, static_cast<unsigned char*>(memory) - sizeof(uint32_t), sizeof index);
        {
            Guard guard(m_lock);
            if (index < uint32_t(m_blocks.GetCount()) && m_blocks.GetAt(index)->GetObject() == memory)
            {
                // Called from deallocation, which must not throw: a block the free list has no room
                // for stays in the block list and is deleted with the pool.
                try
                {
                    m_free.Add(index);
                }
                catch (...)
                {
                }
                return;
            }
        }
        std::free(static_cast<unsigned char*>(memory) - HeapAlign);
    }

    // Observers of the two lists.
    int32_t GetBlockCount() const { return m_blocks.GetCount(); }
    int32_t GetFreeCount() const { return m_free.GetCount(); }
    uint32_t GetBlockCapacity() const { return m_blocks.GetBuffer().GetCapacity() / uint32_t(sizeof(Buf*)); }
    uint32_t GetFreeCapacity() const { return m_free.GetBuffer().GetCapacity() / uint32_t(sizeof(uint32_t)); }
    bool IsLocked() const { return m_lock != nullptr; }

private:
    class Guard
    {
    public:
        explicit Guard(EventLock* lock) : m_lock(lock)
        {
            if (m_lock)
                m_lock->Lock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard()
        {
            if (m_lock)
                m_lock->Unlock();
        }

    private:
        EventLock* m_lock;
    };

    static void* AllocateFromHeap(size_t size)
    {
        if (size > SIZE_MAX - 2 * HeapAlign)
            ThrowBadAlloc();
        const size_t total = (HeapAlign + size + HeapAlign - 1) / HeapAlign * HeapAlign;
        auto* raw = static_cast<unsigned char*>(std::aligned_alloc(HeapAlign, total));
        if (!raw)
            ThrowBadAlloc();
        const uint32_t index = HeapIndex;
        std::memcpy(raw + HeapAlign - sizeof(uint32_t), &index, sizeof index);
        return raw + HeapAlign;
    }

    ArrayBuffer<Buf*, N, 1600, 1, 8, &GetSystemAllocator> m_blocks;
    ArrayBuffer<uint32_t, N, 1600, 1, 8, &GetSystemAllocator> m_free;
    EventLock* m_lock;
};

} // namespace VX
