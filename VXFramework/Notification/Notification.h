#pragma once

#include <atomic>
#include <cstdint>

#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

namespace VX
{

class LNotificationQueue;

// A notification: an id and an optional payload. Spent notifications go back to a process-wide
// pool (while pooling is on) and are handed out again by Create.
class LNotification : public virtual LRefCountedObject
{
public:
    LNotification(const LNotification&) = delete;
    LNotification& operator=(const LNotification&) = delete;
    ~LNotification() override;

    // A notification for the interned name, from the pool when it has one. A name that interns to
    // null gives a null pointer, also when the pool is not empty.
    static RCPtr<LNotification> Create(const char16_t* name, RCPtr<LRefCountedObject> data = nullptr);
    // Always a new object; null for a name that interns to null.
    static RCPtr<LNotification> CreateNew(const char16_t* name, RCPtr<LRefCountedObject> data = nullptr);

    // Turning pooling off also frees every pooled notification.
    static void SetPoolingEnabled(bool enabled);
    static bool IsPoolingEnabled();
    static int32_t GetPoolCount();

    int32_t Release() override;

    bool IsPosted() const noexcept { return m_posted.load(std::memory_order_acquire); }

    NID nid = nullptr;
    RCPtr<LRefCountedObject> data;

private:
    friend class LNotificationQueue;

    LNotification(NID id, RCPtr<LRefCountedObject> payload);

    // Set while the notification sits in a queue; posting and draining run on different threads.
    mutable std::atomic<bool> m_posted{false};
    bool m_recycling = false;
};

} // namespace VX
