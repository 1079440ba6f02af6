#pragma once

#include <cstdint>
#include <vector>

#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/ObjectBase/Mutex.h"

namespace VX
{

// The process-wide owner of the notification centers.
class LNotificationCenterManager : public virtual LRefCountedObject
{
public:
    LNotificationCenterManager();
    LNotificationCenterManager(const LNotificationCenterManager&) = delete;
    LNotificationCenterManager& operator=(const LNotificationCenterManager&) = delete;
    ~LNotificationCenterManager() override;

    // The one instance, created on first use.
    static RCPtr<LNotificationCenterManager> Instance();
    // Lets the instance go (the application does so at its end); the next Instance makes a new one.
    static void ReleaseInstance();
    // The center named "application", where the engine and the application post.
    static RCPtr<LNotificationCenter> GetApplicationCenter();

    // The center of that name, created when there is none; null for an empty name.
    RCPtr<LNotificationCenter> GetCenter(const char16_t* name);
    RCPtr<LNotificationCenter> FindCenter(const char16_t* name) const;
    // Processes every center, the most recently created first; true when any still holds items.
    bool ProcessAllQueues(bool sendIdle);

    int32_t GetCenterCount() const;

private:
    RCPtr<LNotificationCenter> FindCenterLocked(const char16_t* name) const;

    // Centers are looked up from any thread (the engine posts from its worker).
    mutable Mutex m_lock;
    std::vector<RCPtr<LNotificationCenter>> m_centers;
};

} // namespace VX
