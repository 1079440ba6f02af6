/*
 * Keeps one lazily created manager that owns named notification centers. One mutex guards the
 * singleton slot and another the center list. Lookups and creation happen under the list lock,
 * while processing works on a copy so that queues run unlocked.
 */
#include "VXFramework/Notification/NotificationCenterManager.h"

namespace VX
{

namespace
{

Mutex& SingletonMutex()
{
    // Allocated once and never freed, like the singleton, so locking still works during static
    // destruction.
    static Mutex* const mutex = new Mutex();
    return *mutex;
}

// Never destroyed: the centers may be asked for while the process ends (a handler exit runs, a
// thread still posting), after the static objects began to go. What the application did not
// release (ReleaseInstance) ends with the process.
RCPtr<LNotificationCenterManager>& Singleton()
{
    static RCPtr<LNotificationCenterManager>* const singleton = new RCPtr<LNotificationCenterManager>();
    return *singleton;
}

} // namespace

LNotificationCenterManager::LNotificationCenterManager() = default;

LNotificationCenterManager::~LNotificationCenterManager() = default;

RCPtr<LNotificationCenterManager> LNotificationCenterManager::Instance()
{
    MutexLock lock(SingletonMutex());
    RCPtr<LNotificationCenterManager>& singleton = Singleton();
    if (!singleton)
        singleton = RCPtr<LNotificationCenterManager>(new LNotificationCenterManager());
    return singleton;
}

void LNotificationCenterManager::ReleaseInstance()
{
    RCPtr<LNotificationCenterManager> released;
    {
        MutexLock lock(SingletonMutex());
        // The reference leaves the slot under the lock, so a concurrent Instance either sees the
        // old manager or builds a new one.
        released = Singleton();
        Singleton() = nullptr;
    }
    // The centers' teardown runs here, outside the lock.
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetApplicationCenter()
{
    return Instance()->GetCenter(u"application");
}

RCPtr<LNotificationCenter> LNotificationCenterManager::FindCenterLocked(const char16_t* name) const
{
    for (const auto& center : m_centers)
    {
        const String& centerName = center->GetName();
        if (centerName.GetData() == name || centerName == name)
            return center;
    }
    return nullptr;
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetCenter(const char16_t* name)
{
    // Unlike FindCenter, an empty name is refused here, so GetCenter never creates a center with
    // an empty name.
    if (!name || name[0] == 0)
        return nullptr;
    MutexLock lock(m_lock);
    RCPtr<LNotificationCenter> center = FindCenterLocked(name);
    if (!center)
    {
        center = LNotificationCenter::Create(name);
        m_centers.push_back(center);
    }
    return center;
}

RCPtr<LNotificationCenter> LNotificationCenterManager::FindCenter(const char16_t* name) const
{
    if (!name)
        return nullptr;
    MutexLock lock(m_lock);
    return FindCenterLocked(name);
}

bool LNotificationCenterManager::ProcessAllQueues(bool sendIdle)
{
    std::vector<RCPtr<LNotificationCenter>> centers;
    {
        MutexLock lock(m_lock);
        // The queues are processed from this snapshot without the lock, so handlers may call
        // GetCenter; a center created meanwhile waits for the next call.
        centers = m_centers;
    }
    bool remaining = false;
    for (auto center = centers.rbegin(); center != centers.rend(); ++center)
    {
        // No early exit: every center is processed even after one reports remaining items.
        if ((*center)->Process(sendIdle))
            remaining = true;
    }
    return remaining;
}

int32_t LNotificationCenterManager::GetCenterCount() const
{
    MutexLock lock(m_lock);
    return int32_t(m_centers.size());
}

} // namespace VX
