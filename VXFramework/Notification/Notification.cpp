#include "VXFramework/Notification/Notification.h"

#include <utility>
#include <vector>

namespace VX {

namespace {

// The pool of spent notifications, guarded by FrameworkMutex. Never destroyed, so that a
// notification released during static destruction finds it; ExitGuard empties it at exit.
struct NotificationPool
{
    std::atomic<bool> enabled{false};
    // Each entry holds one counted reference. A plain vector: it keeps its capacity, so a pool in
    // steady use does not allocate.
    std::vector<LNotification*> items;
};

NotificationPool& Pool()
{
    static NotificationPool* const pool = new NotificationPool();
    return *pool;
}

struct ExitGuard
{
    ExitGuard() { Pool(); }
    ~ExitGuard() { LNotification::SetPoolingEnabled(false); }
} exitGuard;

} // namespace

LNotification::LNotification(NID id, const RCPtr<LRefCountedObject>& payload) : nid(id), data(payload) {}

LNotification::~LNotification() = default;

RCPtr<LNotification> LNotification::CreateNew(const char16_t* name, const RCPtr<LRefCountedObject>& data)
{
    const NID id = NIDTable::Intern(name);
    if (!id)
        return nullptr;
    return RCPtr<LNotification>(new LNotification(id, data));
}

RCPtr<LNotification> LNotification::Create(const char16_t* name, const RCPtr<LRefCountedObject>& data)
{
    if (!name || name[0] == 0)
        return nullptr;
    NotificationPool& pool = Pool();
    LNotification* recycled = nullptr;
    NID id = nullptr;
    {
        // The id table and the pool share this lock: one pass serves both.
        MutexLock lock(FrameworkMutex());
        // Interned first: a recycled object must never go out with the id of its previous use.
        id = NIDTable::Intern(name);
        if (id && pool.enabled.load(std::memory_order_acquire) && !pool.items.empty())
        {
            recycled = pool.items.back();
            pool.items.pop_back();
        }
    }
    if (!id)
        return nullptr;
    if (!recycled)
        return RCPtr<LNotification>(new LNotification(id, data));
    // Hand the pool's reference over to the caller's pointer.
    RCPtr<LNotification> result(recycled);
    recycled->Release();
    result->nid = id;
    result->data = data;
    // Whatever became of its last use, a handed-out notification is in no queue.
    result->m_posted.store(false, std::memory_order_release);
    return result;
}

void LNotification::SetPoolingEnabled(bool enabled)
{
    NotificationPool& pool = Pool();
    std::vector<LNotification*> spent;
    {
        MutexLock lock(FrameworkMutex());
        pool.enabled.store(enabled, std::memory_order_release);
        if (!enabled)
            spent.swap(pool.items);
    }
    // Released outside the lock: with pooling off each one is destroyed.
    for (LNotification* notification : spent)
        notification->Release();
}

bool LNotification::IsPoolingEnabled()
{
    return Pool().enabled.load(std::memory_order_acquire);
}

int32_t LNotification::GetPoolCount()
{
    MutexLock lock(FrameworkMutex());
    return int32_t(Pool().items.size());
}

int32_t LNotification::Release()
{
    // Only the holder of the last reference can see a count of 1, so no other thread races here.
    if (!m_recycling && GetRefCount() == 1)
    {
        m_recycling = true;
        ReturnToPool();
    }
    return LRefCountedObject::Release();
}

void LNotification::ReturnToPool()
{
    // A pooled notification keeps no payload alive.
    if (!IsPosted())
        data = nullptr;
    NotificationPool& pool = Pool();
    if (pool.enabled.load(std::memory_order_acquire))
    {
        MutexLock lock(FrameworkMutex());
        if (pool.enabled.load(std::memory_order_relaxed))
        {
            pool.items.push_back(this);
            AddRef();
            // Cleared before another thread can take it from the pool.
            m_recycling = false;
            return;
        }
    }
    m_recycling = false;
}

} // namespace VX
