#include "VXFramework/Notification/NotificationQueue.h"

#include "VXFramework/Notification/NotificationDistributor.h"
#include "VXFramework/Notification/NotificationNids.h"

#include <algorithm>
#include <utility>

namespace VX
{

// ---------------------------------------------------------------------------------------------
// The post hook (the message loop's wake).

namespace
{

std::atomic<NotificationPostHook> g_postHook{nullptr};

void CallPostHook()
{
    if (const NotificationPostHook hook = g_postHook.load(std::memory_order_acquire))
        hook();
}

} // namespace

void SetNotificationPostHook(NotificationPostHook hook)
{
    g_postHook.store(hook, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------

LNotificationQueue::LPostingReceiver::LPostingReceiver(LNotificationQueue* queue) : m_queue(queue)
{
    queue->AddInternalReference();
}

LNotificationQueue::LPostingReceiver::~LPostingReceiver() = default;

VXRESULT
LNotificationQueue::LPostingReceiver::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                                          const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LNotificationQueue> queue;
    {
        MutexLock lock(m_lock);
        queue = m_queue;
    }
    if (!queue || !notification)
        return S_FALSE;
    return queue->Post(LNotification::Create(notification->nid, notification->data));
}

VXRESULT LNotificationQueue::LPostingReceiver::UnregisterNotification(
    const ConstRCPtr<LNotificationDistributor>& sender, NID nid)
{
    return E_FAIL;
}

void LNotificationQueue::LPostingReceiver::Cut()
{
    RCPtr<LNotificationQueue> queue;
    {
        MutexLock lock(m_lock);
        queue = m_queue;
        m_queue = nullptr;
    }
    // The local pointer still holds the queue, so this only lowers the count.
    if (queue)
        queue->RemoveInternalReference();
}

// ---------------------------------------------------------------------------------------------

// The ring has no lock of its own: the queue's lock guards it.
LNotificationQueue::LNotificationQueue() : m_ring(nullptr, 256)
{
    m_postingReceiver = RCPtr<LPostingReceiver>(new LPostingReceiver(this));
    m_idleNotification = LNotification::CreateNew(Nid::Idle);
}

LNotificationQueue::~LNotificationQueue()
{
    Flush();
}

VXRESULT LNotificationQueue::Post(RCPtr<LNotification> notification)
{
    if (!notification)
        return E_INVALIDARG;
    // Two threads posting the same object must not both enqueue it: one atomic step decides,
    // unless this call holds the only reference (a notification handed over as it was created),
    // and then no other thread can be posting it.
    if (notification->GetRefCount() == 1)
    {
        if (notification->m_posted.load(std::memory_order_relaxed))
            return E_INVALIDARG;
        notification->m_posted.store(true, std::memory_order_relaxed);
    }
    else
    {
        bool expected = false;
        if (!notification->m_posted.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            return E_INVALIDARG;
    }
    RCPtr<LNotificationDistributor> distributor;
    bool queued = false;
    {
        MutexLock lock(m_lock);
        if (!m_distributor)
        {
            notification->m_posted.store(false, std::memory_order_release);
            return E_FAIL;
        }
        // Nobody registered for latest-only delivery: no slot to mark, so one pass under the lock.
        if (!m_distributor->HasLatestOnlyClients())
        {
            m_ring.Enqueue(std::move(notification));
            queued = true;
        }
        else
            distributor = m_distributor;
    }
    if (queued)
    {
        CallPostHook();
        return S_OK;
    }
    const RCPtr<LNotificationDistributor::LNotificationClientPool> pool =
        distributor->FindClientPool(notification->nid);
    // Marks only the latest-only entries; the others are left as they are.
    if (pool)
        pool->SetLatest(notification);
    {
        // Checked again with the ring's lock held, so nothing lands in a queue being shut down.
        MutexLock lock(m_lock);
        if (!m_distributor)
        {
            notification->m_posted.store(false, std::memory_order_release);
            return E_FAIL;
        }
        m_ring.Enqueue(std::move(notification));
    }
    CallPostHook();
    return S_OK;
}

bool LNotificationQueue::Process(bool sendIdle)
{
    const RCPtr<LNotificationDistributor> distributor = GetDistributor();
    if (!m_processing)
    {
        struct ProcessingScope
        {
            bool& flag;
            ~ProcessingScope() { flag = false; }
        } scope{m_processing};
        m_processing = true;
        // Only what is queued now: items posted meanwhile, also by handlers, wait for the next pass.
        int32_t remaining = GetCount();
        // Taken out a few at a time, so that posting threads meet the ring's lock once per batch
        // rather than once per item.
        constexpr int32_t BatchSize = 32;
        RCPtr<LNotification> batch[BatchSize];
        while (remaining > 0)
        {
            int32_t taken = 0;
            uint32_t generation = 0;
            {
                MutexLock lock(m_lock);
                generation = m_flushGeneration.load(std::memory_order_acquire);
                // A handler may have flushed or shut the queue down.
                taken = std::min({remaining, m_ring.GetCount(), BatchSize});
                for (int32_t i = 0; i < taken; ++i)
                    batch[i] = m_ring.Dequeue();
            }
            if (taken == 0)
                break;
            // The batch counts once as a delivery running on the distributor: a client removed
            // meanwhile is released when the batch is done.
            const LNotificationDistributor::ReaderScope reader(distributor ? distributor->GetDeliveryState()
                                                                           : nullptr);
            int32_t next = 0;
            try
            {
                for (; next < taken; ++next)
                {
                    const RCPtr<LNotification> item = std::move(batch[next]);
                    // The mark goes when the item does, also when a handler throws.
                    const PostedMarkScope unmark{*item};
                    // Items taken out with this batch still count as queued: a flush meanwhile
                    // drops them, and with them the rest of the pass; what is posted after it waits.
                    if (FlushedSince(generation))
                    {
                        remaining = 0;
                        continue;
                    }
                    --remaining;
                    // The queue's own reference serves as the sender's for every item.
                    if (distributor)
                        distributor->DistributeReading(distributor, item);
                }
            }
            catch (...)
            {
                // What this batch has not delivered stays queued, in front and in order.
                MutexLock lock(m_lock);
                if (!FlushedSince(generation))
                {
                    for (int32_t i = taken - 1; i > next; --i)
                        m_ring.PutBack(batch[i]);
                }
                for (int32_t i = next + 1; i < taken; ++i)
                {
                    if (FlushedSince(generation))
                        batch[i]->m_posted.store(false, std::memory_order_release);
                    batch[i] = nullptr;
                }
                throw;
            }
        }
    }
    // Asked again: a handler of this pass may have shut the queue down, and a shut-down queue
    // delivers nothing more.
    if (sendIdle && m_idleNotification && GetDistributor())
    {
        const LNotificationDistributor::ReaderScope reader(distributor->GetDeliveryState());
        distributor->DistributeReading(distributor, m_idleNotification);
    }
    return GetCount() > 0;
}

LNotificationQueue::PostedMarkScope::~PostedMarkScope()
{
    notification.m_posted.store(false, std::memory_order_release);
}

bool LNotificationQueue::FlushedSince(uint32_t generation) const
{
    return m_flushGeneration.load(std::memory_order_acquire) != generation;
}

bool LNotificationQueue::Flush()
{
    {
        MutexLock lock(m_lock);
        m_flushGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        RCPtr<LNotification> item;
        {
            MutexLock lock(m_lock);
            if (m_ring.GetCount() == 0)
                break;
            item = m_ring.Dequeue();
        }
        // Released outside the lock: a payload's destructor may post again.
        item->m_posted.store(false, std::memory_order_release);
    }
    return GetCount() > 0;
}

VXRESULT LNotificationQueue::SetDistributor(LNotificationDistributor* distributor)
{
    MutexLock lock(m_lock);
    if (m_distributor || !m_postingReceiver)
        return E_FAIL;
    m_distributor = distributor;
    // Both faces of one object meet in the one counted base.
    const LRefCountedObject* self = this;
    const LRefCountedObject* other = distributor;
    if (distributor && self == other)
    {
        m_distributorIsSelf = true;
        AddInternalReference();
    }
    return S_OK;
}

RCPtr<LNotificationDistributor> LNotificationQueue::GetDistributor() const
{
    MutexLock lock(m_lock);
    return m_distributor;
}

RCPtr<LNotificationReceiver> LNotificationQueue::GetPostingReceiver() const
{
    MutexLock lock(m_lock);
    return m_postingReceiver;
}

void LNotificationQueue::Shutdown()
{
    Flush();
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    bool self = false;
    {
        MutexLock lock(m_lock);
        distributor = m_distributor;
        m_distributor = nullptr;
        self = m_distributorIsSelf;
        m_distributorIsSelf = false;
        receiver = m_postingReceiver;
        m_postingReceiver = nullptr;
    }
    if (receiver)
        receiver->Cut();
    // Internal counts drop before the references, so that no release mistakes them for outside ones.
    if (self)
        RemoveInternalReference();
    distributor = nullptr;
    receiver = nullptr;
}

int32_t LNotificationQueue::GetCount() const
{
    MutexLock lock(m_lock);
    return m_ring.GetCount();
}

} // namespace VX
