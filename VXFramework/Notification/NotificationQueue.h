#pragma once

#include <atomic>
#include <cstdint>

#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationReceiver.h"
#include "VXFramework/ObjectBase/Mutex.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/RCPtrQueue.h"

namespace VX
{

class LNotificationDistributor;

// Called on the posting thread after every accepted post into any queue, outside the queue's lock;
// the message loop sets it so that a post wakes it from its wait. Null (the default): nothing.
using NotificationPostHook = void (*)();
void SetNotificationPostHook(NotificationPostHook hook);

// Notifications posted on any thread, delivered in posting order through the queue's distributor
// when the user-interface thread processes the queue.
class LNotificationQueue : public virtual LRefCountedObject
{
public:
    // Turns every notification it receives into a post on its queue. Its link back to the queue
    // is an internal reference of the queue, cut by Shutdown.
    class LPostingReceiver : public LNotificationReceiver
    {
    public:
        explicit LPostingReceiver(LNotificationQueue* queue);
        ~LPostingReceiver() override;

        // Posts a new notification with the same id and data; nothing once the link is cut.
        VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                     const ConstRCPtr<LNotification>& notification) override;
        VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid) override;

        void Cut();

    private:
        // Guards the link: posts read it on any thread while Shutdown cuts it.
        mutable Mutex m_lock;
        RCPtr<LNotificationQueue> m_queue;
    };

    LNotificationQueue();
    LNotificationQueue(const LNotificationQueue&) = delete;
    LNotificationQueue& operator=(const LNotificationQueue&) = delete;
    ~LNotificationQueue() override;

    // Any thread. 0; E_INVALIDARG for null or a notification still posted; E_FAIL without a distributor.
    // A notification handed over as a temporary goes into the queue without a count change.
    VXRESULT Post(RCPtr<LNotification> notification);
    // User-interface thread. Delivers what was queued when it began, then "NID_IDLE" when asked;
    // true when items are still queued.
    bool Process(bool sendIdle);
    // Drops what is queued without delivering it; true when items are still queued.
    bool Flush();
    // 0, or E_FAIL when one is set already or the queue was shut down.
    VXRESULT SetDistributor(LNotificationDistributor* distributor);
    RCPtr<LNotificationDistributor> GetDistributor() const;
    // The same receiver on every call; null after Shutdown.
    RCPtr<LNotificationReceiver> GetPostingReceiver() const;
    // Drops what is queued, detaches the distributor and cuts the posting receiver off.
    void Shutdown();

    int32_t GetCount() const;

private:
    // Clears a notification's posted mark when the scope ends.
    struct PostedMarkScope
    {
        ~PostedMarkScope();
        LNotification& notification;
    };

    bool FlushedSince(uint32_t generation) const;

    bool m_processing = false;
    // Each queue has its own lock, so that threads posting into and draining queues of their own
    // never meet. It guards the ring, the distributor and the posting receiver.
    mutable Mutex m_lock;
    // Raised by every Flush, under the lock, so that a pass drops what it took out of the ring
    // when a handler flushes the queue.
    std::atomic<uint32_t> m_flushGeneration{0};
    RCPtrQueue<LNotification, 256> m_ring;
    // Written on the user-interface thread, read by posting threads.
    RCPtr<LNotificationDistributor> m_distributor;
    // A center is its own distributor; that reference is an internal one.
    bool m_distributorIsSelf = false;
    RCPtr<LPostingReceiver> m_postingReceiver;
    RCPtr<LNotification> m_idleNotification;
};

} // namespace VX
