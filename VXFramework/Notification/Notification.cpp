#include "VXFramework/Notification/Notification.h"

#include <algorithm>
#include <utility>
#include <new>
#include <vector>

namespace VX
{

namespace
{

struct NotificationSpares;

// The pool of spent notifications: a process-wide part guarded by FrameworkMutex, and a small
// part per thread (NotificationSpares) that only its own thread touches, so that a thread that
// keeps creating and releasing notifications (a worker posting progress, the user-interface
// thread draining it) meets the process-wide lock once per batch and no atomic step in between.
// Never destroyed, so that a notification released during static destruction finds it;
// ExitGuard empties it at exit.
struct NotificationPool
{
    std::atomic<bool> enabled{false};
    // Raised each time pooling is turned off: a thread's spares of an older generation are freed
    // by that thread when it next creates or releases a notification, or when it ends.
    std::atomic<uint32_t> generation{0};
    // Each entry holds one counted reference. Plain vectors keep their capacity, so a pool in
    // steady use does not allocate.
    std::vector<LNotification*> items;
    // Every thread's spares, for counting. Guarded by FrameworkMutex.
    std::vector<NotificationSpares*> spares;
};

NotificationPool& Pool()
{
    static NotificationPool* const pool = new NotificationPool();
    return *pool;
}

// Appends [first, last) to items; false, with items as they were, when memory is short.
bool TryAppend(std::vector<LNotification*>& items, LNotification* const* first, LNotification* const* last)
{
    try
    {
        items.insert(items.end(), first, last);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

// A thread's own spares, used last in, first out like the process-wide part.
struct NotificationSpares
{
    // Most spares a thread keeps; half of them move to the process-wide part when it is full.
    static constexpr int32_t Capacity = 32;

    NotificationSpares()
    {
        MutexLock lock(FrameworkMutex());
        generation.store(Pool().generation.load(std::memory_order_relaxed), std::memory_order_relaxed);
        Pool().spares.push_back(this);
    }

    // At thread exit the spares go to the process-wide part (or are freed when pooling is off).
    ~NotificationSpares();

    // Frees the spares of a generation that pooling was turned off in. Own thread only.
    void DropStale()
    {
        const uint32_t current = Pool().generation.load(std::memory_order_acquire);
        if (generation.load(std::memory_order_relaxed) == current)
            return;
        // Copied out first: releasing them may pool notifications here again.
        LNotification* stale[Capacity];
        const int32_t held = count.load(std::memory_order_relaxed);
        std::copy(items, items + held, stale);
        count.store(0, std::memory_order_relaxed);
        generation.store(current, std::memory_order_relaxed);
        for (int32_t i = 0; i < held; ++i)
            stale[i]->Release();
    }

    LNotification* items[Capacity] = {};
    // Written by the own thread only; atomic so that GetPoolCount can read them from another.
    std::atomic<int32_t> count{0};
    std::atomic<uint32_t> generation{0};
};

// Plain (trivially destructible) thread variables: reading them costs no initialisation check,
// and they can still be read after the thread's spares are gone (a notification released by a
// later thread-exit or static destructor then uses the shared part).
thread_local NotificationSpares* localSpares = nullptr;
thread_local bool localSparesGone = false;

// This thread's spares, freed of a stale generation; null once they are gone.
NotificationSpares* LocalSpares()
{
    if (!localSpares && !localSparesGone)
    {
        try
        {
            static thread_local NotificationSpares storage;
            localSpares = &storage;
        }
        catch (const std::bad_alloc&)
        {
            // Short of memory (listing the spares allocates): the shared part serves this thread
            // until they can be made. A last release must not raise.
            return nullptr;
        }
    }
    if (localSpares)
        localSpares->DropStale();
    return localSpares;
}

// With pooling off, frees what this thread still keeps from when it was on.
void DropStaleSpares()
{
    if (localSpares)
        localSpares->DropStale();
}

NotificationSpares::~NotificationSpares()
{
    // Nothing here allocates but the shared part's growth, which may fail: those are freed instead.
    LNotification* spent[Capacity];
    int32_t spentCount = 0;
    {
        MutexLock guard(FrameworkMutex());
        NotificationPool& pool = Pool();
        pool.spares.erase(std::find(pool.spares.begin(), pool.spares.end(), this));
        const int32_t held = count.load(std::memory_order_relaxed);
        const bool pooled =
            pool.enabled.load(std::memory_order_relaxed) &&
            generation.load(std::memory_order_relaxed) == pool.generation.load(std::memory_order_relaxed) &&
            TryAppend(pool.items, items, items + held);
        if (!pooled)
        {
            std::copy(items, items + held, spent);
            spentCount = held;
        }
        count.store(0, std::memory_order_relaxed);
        localSpares = nullptr;
        localSparesGone = true;
    }
    for (int32_t i = 0; i < spentCount; ++i)
        spent[i]->Release();
}

struct ExitGuard
{
    ExitGuard() { Pool(); }
    ~ExitGuard() { LNotification::SetPoolingEnabled(false); }
} exitGuard;

// Takes the most recently pooled notification, from this thread's spares first, with the pool's
// reference; null when none.
LNotification* TakeFromPool()
{
    NotificationPool& pool = Pool();
    if (NotificationSpares* const local = LocalSpares())
    {
        int32_t held = local->count.load(std::memory_order_relaxed);
        if (held > 0)
        {
            local->count.store(--held, std::memory_order_relaxed);
            return local->items[held];
        }
        // Refill from the shared part in one pass; the most recently pooled ends up on top.
        MutexLock guard(FrameworkMutex());
        if (!pool.enabled.load(std::memory_order_relaxed) || pool.items.empty())
            return nullptr;
        const size_t moved = std::min(pool.items.size(), size_t(NotificationSpares::Capacity / 2));
        std::copy(pool.items.end() - std::ptrdiff_t(moved), pool.items.end(), local->items);
        pool.items.resize(pool.items.size() - moved);
        local->count.store(int32_t(moved) - 1, std::memory_order_relaxed);
        return local->items[moved - 1];
    }
    MutexLock guard(FrameworkMutex());
    if (!pool.enabled.load(std::memory_order_relaxed) || pool.items.empty())
        return nullptr;
    LNotification* taken = pool.items.back();
    pool.items.pop_back();
    return taken;
}

// Keeps notification (and the reference the caller gives with it) while pooling is on; false
// when pooling is off or memory is short, and then the reference stays the caller's.
bool PutIntoPool(LNotification* notification)
{
    NotificationPool& pool = Pool();
    if (NotificationSpares* const local = LocalSpares())
    {
        const int32_t held = local->count.load(std::memory_order_relaxed);
        if (held < NotificationSpares::Capacity)
        {
            local->items[held] = notification;
            local->count.store(held + 1, std::memory_order_relaxed);
            return true;
        }
        // Full: the older half moves to the shared part, where other threads find it.
        MutexLock guard(FrameworkMutex());
        if (!pool.enabled.load(std::memory_order_relaxed))
            return false;
        constexpr int32_t moved = NotificationSpares::Capacity / 2;
        // Short of memory the shared part cannot grow (and is left as it was): not pooled.
        if (!TryAppend(pool.items, local->items, local->items + moved))
            return false;
        std::copy(local->items + moved, local->items + held, local->items);
        local->items[held - moved] = notification;
        local->count.store(held - moved + 1, std::memory_order_relaxed);
        return true;
    }
    MutexLock guard(FrameworkMutex());
    if (!pool.enabled.load(std::memory_order_relaxed))
        return false;
    return TryAppend(pool.items, &notification, &notification + 1);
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
    LNotification* recycled = nullptr;
    if (Pool().enabled.load(std::memory_order_acquire))
        recycled = TakeFromPool();
    else
        DropStaleSpares();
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
            // Every thread's spares become stale; each thread frees its own (this one's below).
            pool.generation.fetch_add(1, std::memory_order_acq_rel);
            spent.swap(pool.items);
        }
    }
    // Released outside the lock: with pooling off each one is destroyed.
    for (LNotification* notification : spent)
        notification->Release();
    if (!enabled)
        DropStaleSpares();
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
    const uint32_t generation = pool.generation.load(std::memory_order_relaxed);
    for (const NotificationSpares* spares : pool.spares)
    {
        // Stale spares are no longer pooled: their thread frees them.
        if (spares->generation.load(std::memory_order_relaxed) == generation)
            count += size_t(spares->count.load(std::memory_order_relaxed));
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
        if (Pool().enabled.load(std::memory_order_acquire))
        {
            if (PutIntoPool(this))
                return 1;
        }
        else
            DropStaleSpares();
    }
    return LRefCountedObject::Release();
}

} // namespace VX
