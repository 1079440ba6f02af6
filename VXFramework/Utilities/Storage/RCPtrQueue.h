#pragma once

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/ObjectBase/Mutex.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace VX
{

// First-in, first-out ring of counted references. Producers on any thread enqueue under the owner's
// mutex (not owned, may be null for a one-thread queue); one consumer checks GetCount() before each
// Dequeue. A full ring grows by one slot; the storage underneath grows in N-item steps and the ring
// never shrinks. One slot always stays free, so s slots hold at most s - 1 items.
template <class T, uint32_t N> class RCPtrQueue
{
public:
    using Ring = RCPtrArray<T, N, N>;

    explicit RCPtrQueue(Mutex* mutex, uint32_t size = N) : m_ring(size, size), m_mutex(mutex) {}
    RCPtrQueue(const RCPtrQueue&) = delete;
    RCPtrQueue& operator=(const RCPtrQueue&) = delete;

    VXRESULT Enqueue(const RCPtr<T>& item)
    {
        std::optional<MutexLock> lock;
        Lock(lock);
        MakeRoom();
        m_ring.GetAt(TakeWriteSlot()) = item;
        return S_OK;
    }

    // Hands the caller's reference over to the queue: no count changes.
    VXRESULT Enqueue(RCPtr<T>&& item)
    {
        std::optional<MutexLock> lock;
        Lock(lock);
        MakeRoom();
        m_ring.GetAt(TakeWriteSlot()) = std::move(item);
        return S_OK;
    }

    // The oldest item; throws when the queue is empty, leaving it unchanged.
    RCPtr<T> Dequeue()
    {
        RCPtr<T> result;
        std::optional<MutexLock> lock;
        Lock(lock);
        if (ItemCount() == 0)
            VX_THROW_FROM(std::runtime_error, "",
                          Detail::InstanceMethodName<T>("RCPtrQueue", "," + std::to_string(N), "Dequeue"));
        // The slot's reference is handed over as it is: one count up and one down cancel out.
        result.Swap(m_ring.GetAt(m_read));
        m_read = Next(m_read);
        return result;
    }

    // Puts an item taken out by Dequeue back in front of the others, so that it comes out first
    // again (a consumer that could not hand it on).
    VXRESULT PutBack(const RCPtr<T>& item)
    {
        std::optional<MutexLock> lock;
        Lock(lock);
        MakeRoom();
        const uint32_t slots = uint32_t(m_ring.GetCount());
        m_read = (m_read + slots - 1) % slots;
        m_ring.GetAt(m_read) = item;
        return S_OK;
    }

    int32_t GetCount() const
    {
        std::optional<MutexLock> lock;
        Lock(lock);
        return int32_t(ItemCount());
    }

    // The slots, for inspection; use under the queue's mutex.
    const Ring& GetRing() const { return m_ring; }

private:
    // The slot count is read under the lock too, since a producer may be growing the ring.
    void Lock(std::optional<MutexLock>& lock) const
    {
        if (m_mutex)
            lock.emplace(*m_mutex);
    }

    uint32_t ItemCount() const
    {
        const uint32_t slots = uint32_t(m_ring.GetCount());
        if (slots == 0)
            return 0;
        return m_write >= m_read ? m_write - m_read : m_write + slots - m_read;
    }

    // The slot after index, wrapping at the end of the ring (no division on this path).
    uint32_t Next(uint32_t index) const { return index + 1 == uint32_t(m_ring.GetCount()) ? 0 : index + 1; }

    uint32_t TakeWriteSlot()
    {
        const uint32_t slot = m_write;
        m_write = Next(m_write);
        return slot;
    }

    // Makes sure one more item fits: an empty ring gets its first two slots, a full one grows.
    void MakeRoom()
    {
        if (m_ring.GetCount() == 0)
        {
            m_ring.SetCount(2);
            m_write = 0;
            m_read = 0;
        }
        if (uint32_t(m_ring.GetCount()) == ItemCount() + 1)
            Grow();
    }

    // Opens one null slot. With the items in one piece from the first slot (a ring filled and not
    // drained) the slot is added at the end, so filling stays linear; otherwise it opens at the read
    // index and the items from there on move up one place.
    void Grow()
    {
        if (m_read == 0)
        {
            m_ring.SetCount(m_ring.GetCount() + 1);
            return;
        }
        m_ring.InsertAt(m_read, RCPtr<T>::Null);
        if (m_write > m_read)
            ++m_write;
        m_read = (m_read + 1) % uint32_t(m_ring.GetCount());
    }

    Ring m_ring;
    uint32_t m_write = 0;
    uint32_t m_read = 0;
    Mutex* m_mutex;
};

} // namespace VX
