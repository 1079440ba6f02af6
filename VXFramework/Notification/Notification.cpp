#include "VXFramework/Notification/Notification.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace VX
{

namespace
{

struct LocalPool;

// The pool of spent notifications: a process-wide part guarded by FrameworkMutex, and a small
// part per thread (LocalPool), so that a thread that keeps creating and releasing notifications
// (a worker posting progress, the user-interface thread draining it) meets the process-wide lock
// once per batch rather than twice per notification. Never destroyed, so that a notification
// released during static destruction finds it; ExitGuard empties it at exit.
struct NotificationPool
{
    std::atomic<bool> enabled{false};
    // Each entry holds one counted reference. Plain vectors keep their capacity, so a pool in
    // steady use does not allocate.
    std::vector<LNotification*> items;
    // Every thread's own part, so that turning pooling off can empty them all.
    std::vector<LocalPool*> locals;
};

NotificationPool& Pool()
{
    static NotificationPool* const pool = new NotificationPool();
    return *pool;
}

// The lock of a thread's own part. Its own thread takes it for every take and put; another thread
// only to count or to empty the part, for a few instructions. So it is one atomic exchange to take
// and a plain store to give back, and a thread that finds it held yields until it is free.
class SpareLock
{
public:
    void lock()
    {
        while (m_held.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

// A thread's own spares, used last in, first out like the process-wide part.
struct LocalPool
{
    // Most spares a thread keeps; half of them move to the process-wide part when it is full.
    static constexpr size_t Capacity = 32;

    LocalPool()
    {
        items.reserve(Capacity);
        MutexLock lock(FrameworkMutex());
        Pool().locals.push_back(this);
    }

    // At thread exit the spares go to the process-wide part (or are freed when pooling is off).
    ~LocalPool();

    SpareLock lock;
    std::vector<LNotification*> items;
};

// Plain (trivially destructible) thread variables: reading them costs no initialisation check,
// and they can still be read after the thread's LocalPool is gone (a notification released by a
// later thread-exit or static destructor then uses the shared part).
thread_local LocalPool* localPool = nullptr;
thread_local bool localPoolGone = false;

// This thread's part; null once it is gone.
LocalPool* Local()
{
    if (localPool || localPoolGone)
        return localPool;
    static thread_local LocalPool storage;
    localPool = &storage;
    return localPool;
}

LocalPool::~LocalPool()
{
    std::vector<LNotification*> spent;
    {
        MutexLock guard(FrameworkMutex());
        NotificationPool& pool = Pool();
        pool.locals.erase(std::find(pool.locals.begin(), pool.locals.end(), this));
        std::lock_guard<SpareLock> own(lock);
        if (pool.enabled.load(std::memory_order_relaxed))
            pool.items.insert(pool.items.end(), items.begin(), items.end());
        else
            spent.swap(items);
        items.clear();
        localPool = nullptr;
        localPoolGone = true;
    }
    for (LNotification* notification : spent)
        notification->Release();
}

struct ExitGuard
{
    ExitGuard() { Pool(); }
    ~ExitGuard() { LNotification::SetPoolingEnabled(false); }
} exitGuard;

// Takes the most recently pooled notification, from this thread's part first, with the pool's
// reference; null when none.
LNotification* TakeFromPool()
{
    NotificationPool& pool = Pool();
    if (LocalPool* const local = Local())
    {
        {
            std::lock_guard<SpareLock> own(local->lock);
            if (!local->items.empty())
            {
                LNotification* taken = local->items.back();
                local->items.pop_back();
                return taken;
            }
        }
        // Refill from the shared part in one pass; the most recently pooled ends up on top.
        MutexLock guard(FrameworkMutex());
        if (!pool.enabled.load(std::memory_order_relaxed) || pool.items.empty())
            return nullptr;
        std::lock_guard<SpareLock> own(local->lock);
        const size_t moved = std::min(pool.items.size(), LocalPool::Capacity / 2);
        local->items.insert(local->items.end(), pool.items.end() - std::ptrdiff_t(moved), pool.items.end());
        pool.items.resize(pool.items.size() - moved);
        LNotification* taken = local->items.back();
        local->items.pop_back();
        return taken;
    }
    MutexLock guard(FrameworkMutex());
    if (!pool.enabled.load(std::memory_order_relaxed) || pool.items.empty())
        return nullptr;
    LNotification* taken = pool.items.back();
    pool.items.pop_back();
    return taken;
}

// Keeps notification (and the reference the caller gives with it) while pooling is on; false
// when pooling is off, and then the reference stays the caller's.
bool PutIntoPool(LNotification* notification)
{
    NotificationPool& pool = Pool();
    if (LocalPool* const local = Local())
    {
        {
            std::lock_guard<SpareLock> own(local->lock);
            // Pooling is turned off under the local lock too, so this test cannot go stale.
            if (local->items.size() < LocalPool::Capacity && pool.enabled.load(std::memory_order_acquire))
            {
                local->items.push_back(notification);
                return true;
            }
        }
        // Full: the older half moves to the shared part, where other threads find it.
        MutexLock guard(FrameworkMutex());
        if (!pool.enabled.load(std::memory_order_relaxed))
            return false;
        std::lock_guard<SpareLock> own(local->lock);
        const size_t moved = std::min(local->items.size(), LocalPool::Capacity / 2);
        pool.items.insert(pool.items.end(), local->items.begin(),
                          local->items.begin() + std::ptrdiff_t(moved));
        local->items.erase(local->items.begin(), local->items.begin() + std::ptrdiff_t(moved));
        local->items.push_back(notification);
        return true;
    }
    MutexLock guard(FrameworkMutex());
    if (!pool.enabled.load(std::memory_order_relaxed))
        return false;
    pool.items.push_back(notification);
    return true;
}

} // namespace

LNotification::LNotification(NID id, RCPtr<LRefCountedObject> payload) : nid(id), data(std::move(payload)) {}

LNotification::~LNotification() = default;

RCPtr<LNotification> LNotification::CreateNew(const char16_t* name, RCPtr<LRefCountedObject> data)
{
    const NID id = NIDTable::Intern(name);
    if (!id)
        return nullptr;
    return RCPtr<LNotification>(new LNotification(id, std::move(data)));
}

RCPtr<LNotification> LNotification::Create(const char16_t* name, RCPtr<LRefCountedObject> data)
{
    // Interned first: a recycled object must never go out with the id of its previous use.
    const NID id = NIDTable::Intern(name);
    if (!id)
        return nullptr;
    LNotification* recycled = Pool().enabled.load(std::memory_order_acquire) ? TakeFromPool() : nullptr;
    if (!recycled)
        return RCPtr<LNotification>(new LNotification(id, std::move(data)));
    // The pool's reference becomes the caller's.
    RCPtr<LNotification> result = RCPtr<LNotification>::Adopt(recycled);
    result->nid = id;
    result->data = std::move(data);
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
        {
            // Each thread's part is emptied under its lock after the flag went off: a thread that
            // takes its lock later sees the flag and adds nothing.
            for (LocalPool* local : pool.locals)
            {
                std::lock_guard<SpareLock> own(local->lock);
                spent.insert(spent.end(), local->items.begin(), local->items.end());
                local->items.clear();
            }
            spent.insert(spent.end(), pool.items.begin(), pool.items.end());
            pool.items.clear();
        }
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
    NotificationPool& pool = Pool();
    size_t count = pool.items.size();
    for (LocalPool* local : pool.locals)
    {
        std::lock_guard<SpareLock> own(local->lock);
        count += local->items.size();
    }
    return int32_t(count);
}

int32_t LNotification::Release()
{
    // Only the holder of the last reference can see a count of 1, so no other thread races here.
    if (!m_recycling && GetRefCount() == 1)
    {
        // A pooled notification keeps no payload alive. The flag keeps whatever releasing the
        // payload runs from recycling this notification a second time.
        m_recycling = true;
        if (!IsPosted())
            data = nullptr;
        // Cleared before the pool can hand it to another thread.
        m_recycling = false;
        // The caller's reference becomes the pool's: the notification lives on with a count of 1.
        if (Pool().enabled.load(std::memory_order_acquire) && PutIntoPool(this))
            return 1;
    }
    return LRefCountedObject::Release();
}

} // namespace VX
