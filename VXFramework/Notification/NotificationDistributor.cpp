#include "VXFramework/Notification/NotificationDistributor.h"

#include <algorithm>
#include <optional>

#include "VXFramework/Notification/NotificationClient.h"

namespace VX
{

namespace
{

// Every distributor that has registrations, each entry a counted, internal reference. Guarded by
// FrameworkMutex and never destroyed, so releases during static destruction stay safe.
std::vector<LNotificationDistributor*>& RegisteredDistributors()
{
    static auto* const list = new std::vector<LNotificationDistributor*>();
    return *list;
}

} // namespace

// ---------------------------------------------------------------------------------------------

LNotificationDistributor::LNotificationRegisteredClientInfo::LNotificationRegisteredClientInfo(
    LNotificationClient* registeredClient, int32_t registrationMask)
    : client(registeredClient), mask(registrationMask)
{
}

LNotificationDistributor::LNotificationRegisteredClientInfo::~LNotificationRegisteredClientInfo() = default;

// ---------------------------------------------------------------------------------------------

// Registers a delivery's position with the pool for as long as the delivery runs, so that a
// removal during the delivery keeps it on its next entry.
class LNotificationDistributor::LNotificationClientPool::CursorScope
{
public:
    // Call with the pool's lock held.
    CursorScope(LNotificationClientPool& pool, int32_t& cursor) : m_pool(pool), m_cursor(&cursor)
    {
        m_pool.m_cursors.push_back(m_cursor);
    }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;
    ~CursorScope()
    {
        // Left early only when a client threw.
        if (m_cursor)
        {
            MutexLock lock(m_pool.m_lock);
            EndLocked();
        }
    }

    // Call with the pool's lock held.
    void EndLocked()
    {
        auto& cursors = m_pool.m_cursors;
        const auto found = std::find(cursors.rbegin(), cursors.rend(), m_cursor);
        if (found != cursors.rend())
            cursors.erase(std::next(found).base());
        m_cursor = nullptr;
    }

private:
    LNotificationClientPool& m_pool;
    int32_t* m_cursor;
};

LNotificationDistributor::LNotificationClientPool::LNotificationClientPool(NID id) : m_nid(id) {}

LNotificationDistributor::LNotificationClientPool::~LNotificationClientPool() = default;

int32_t LNotificationDistributor::LNotificationClientPool::GetMask() const
{
    MutexLock lock(m_lock);
    return m_mask;
}

int32_t LNotificationDistributor::LNotificationClientPool::GetCount() const
{
    MutexLock lock(m_lock);
    return int32_t(m_clients.size());
}

int32_t LNotificationDistributor::LNotificationClientPool::GetServingIndex() const
{
    MutexLock lock(m_lock);
    return m_servingIndex;
}

RCPtr<LNotificationClient> LNotificationDistributor::LNotificationClientPool::GetClientAt(int32_t index) const
{
    MutexLock lock(m_lock);
    if (index < 0 || index >= int32_t(m_clients.size()))
        return nullptr;
    return m_clients[size_t(index)]->client;
}

int32_t LNotificationDistributor::LNotificationClientPool::FindLocked(const LNotificationClient* client) const
{
    for (int32_t i = int32_t(m_clients.size()) - 1; i >= 0; --i)
    {
        if (m_clients[size_t(i)]->client.Get() == client)
            return i;
    }
    return -1;
}

bool LNotificationDistributor::LNotificationClientPool::HasClient(const LNotificationClient* client) const
{
    MutexLock lock(m_lock);
    return FindLocked(client) >= 0;
}

VXRESULT LNotificationDistributor::LNotificationClientPool::GetClientMask(const LNotificationClient* client,
                                                                          int32_t* mask) const
{
    MutexLock lock(m_lock);
    const int32_t index = FindLocked(client);
    if (index < 0)
        return E_FAIL;
    if (mask)
        *mask = m_clients[size_t(index)]->mask;
    return S_OK;
}

VXRESULT LNotificationDistributor::LNotificationClientPool::AddClient(LNotificationClient* client,
                                                                      int32_t mask)
{
    MutexLock lock(m_lock);
    const int32_t index = FindLocked(client);
    if (index >= 0)
    {
        LNotificationRegisteredClientInfo& entry = *m_clients[size_t(index)];
        if (entry.mask != mask)
        {
            entry.mask = mask;
            m_mask = 0;
            for (const auto& each : m_clients)
                m_mask |= each->mask;
        }
        return S_FALSE;
    }
    m_clients.emplace_back(new LNotificationRegisteredClientInfo(client, mask));
    m_mask |= mask;
    return S_OK;
}

VXRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(
    const LNotificationClient* client, RCPtr<LNotificationRegisteredClientInfo>& removed)
{
    MutexLock lock(m_lock);
    const int32_t index = FindLocked(client);
    if (index < 0)
        return S_FALSE;
    removed = m_clients[size_t(index)];
    m_clients.erase(m_clients.begin() + index);
    // Deliveries below the removed entry keep pointing at the entry they were serving.
    if (index < m_servingIndex)
        --m_servingIndex;
    for (int32_t* cursor : m_cursors)
    {
        if (index < *cursor)
            --*cursor;
    }
    return S_OK;
}

void LNotificationDistributor::LNotificationClientPool::SetLatest(
    const ConstRCPtr<LNotification>& notification)
{
    // The replaced notifications are released after the lock: their payloads may run any code.
    std::vector<ConstRCPtr<LNotification>> replaced;
    MutexLock lock(m_lock);
    for (auto entry = m_clients.rbegin(); entry != m_clients.rend(); ++entry)
    {
        if ((*entry)->mask & LatestOnly)
        {
            replaced.push_back((*entry)->latest);
            (*entry)->latest = notification;
        }
    }
}

RCPtr<LNotificationDistributor::LNotificationRegisteredClientInfo>
LNotificationDistributor::LNotificationClientPool::TakeEntryLocked(
    int32_t& cursor, const ConstRCPtr<LNotification>& notification)
{
    if (cursor >= int32_t(m_clients.size()))
    {
        // Entries left meanwhile: go on from the top of what remains.
        cursor = int32_t(m_clients.size());
        return nullptr;
    }
    LNotificationRegisteredClientInfo& entry = *m_clients[size_t(cursor)];
    if (entry.mask & LatestOnly)
    {
        if (entry.latest.Get() != notification.Get())
            return nullptr;
        entry.latest = nullptr;
    }
    m_servingIndex = cursor;
    return m_clients[size_t(cursor)];
}

VXRESULT
LNotificationDistributor::LNotificationClientPool::Deliver(const ConstRCPtr<LNotificationDistributor>& sender,
                                                           const ConstRCPtr<LNotification>& notification)
{
    // The pool's lock is taken once per entry: to step to it and fetch it. The entry reference
    // keeps its client alive while the client is called without any lock. Only while entries
    // below the one being served remain is the position registered, so that a removal during the
    // call keeps it on its next entry; a pool of one entry is served with one lock.
    int32_t cursor;
    bool more;
    std::optional<CursorScope> scope;
    RCPtr<LNotificationRegisteredClientInfo> entry;
    {
        MutexLock lock(m_lock);
        if (m_clients.empty())
            return S_FALSE;
        cursor = int32_t(m_clients.size()) - 1;
        entry = TakeEntryLocked(cursor, notification);
        more = cursor > 0;
        if (more)
            scope.emplace(*this, cursor);
    }
    for (;;)
    {
        if (entry)
        {
            entry->client->ReceiveNotification(sender, notification);
            // Released outside the lock: the entry may hold the last reference to its client.
            entry = nullptr;
        }
        if (!more)
            break;
        MutexLock lock(m_lock);
        if (--cursor < 0)
        {
            scope->EndLocked();
            break;
        }
        entry = TakeEntryLocked(cursor, notification);
        more = cursor > 0;
        if (!more)
            scope->EndLocked();
    }
    return S_OK;
}

int32_t LNotificationDistributor::LNotificationClientPool::DeliverToClient(
    const ConstRCPtr<LNotificationDistributor>& sender, int32_t index,
    const ConstRCPtr<LNotification>& notification)
{
    int32_t cursor = index;
    std::optional<CursorScope> scope;
    RCPtr<LNotificationRegisteredClientInfo> entry;
    {
        MutexLock lock(m_lock);
        if (index < 0 || index >= int32_t(m_clients.size()))
            return int32_t(m_clients.size());
        scope.emplace(*this, cursor);
        entry = TakeEntryLocked(cursor, notification);
    }
    if (entry)
        entry->client->ReceiveNotification(sender, notification);
    MutexLock lock(m_lock);
    scope->EndLocked();
    return cursor;
}

// ---------------------------------------------------------------------------------------------

LNotificationDistributor::LNotificationDistributor() = default;

LNotificationDistributor::~LNotificationDistributor() = default;

RCPtr<LNotificationDistributor::LNotificationClientPool>
LNotificationDistributor::FindClientPoolLocked(NID nid) const
{
    for (auto pool = m_pools.rbegin(); pool != m_pools.rend(); ++pool)
    {
        if ((*pool)->GetNID() == nid)
            return *pool;
    }
    return nullptr;
}

LNotificationDistributor::LNotificationClientPool* LNotificationDistributor::FindPool(NID nid) const
{
    const PoolList* list = m_poolList.load(std::memory_order_acquire);
    if (!list)
        return nullptr;
    for (auto pool = list->pools.rbegin(); pool != list->pools.rend(); ++pool)
    {
        if ((*pool)->GetNID() == nid)
            return *pool;
    }
    return nullptr;
}

RCPtr<LNotificationDistributor::LNotificationClientPool>
LNotificationDistributor::FindClientPool(NID nid) const
{
    return RCPtr<LNotificationClientPool>(FindPool(nid));
}

VXRESULT LNotificationDistributor::RegisterClient(LNotificationClient* client, const char16_t* name,
                                                  int32_t mask)
{
    if (!client)
        return E_INVALIDARG;
    const NID nid = NIDTable::Intern(name);
    if (!nid)
        return S_FALSE;
    MutexLock lock(m_lock);
    RCPtr<LNotificationClientPool> pool = FindClientPoolLocked(nid);
    const bool repeat = pool && pool->HasClient(client);
    if (!repeat)
    {
        // The registration's own reference to this distributor.
        AddRef();
        AddInternalReference();
        if (++m_registrationCount == 1)
        {
            MutexLock listLock(FrameworkMutex());
            RegisteredDistributors().push_back(this);
            AddRef();
            AddInternalReference();
        }
    }
    if (!pool)
    {
        pool = RCPtr<LNotificationClientPool>(new LNotificationClientPool(nid));
        m_pools.push_back(pool);
        // Published after the pool is whole, for lookups that take no lock.
        auto list = std::make_unique<PoolList>();
        list->pools.reserve(m_pools.size());
        for (const auto& each : m_pools)
            list->pools.push_back(each.Get());
        m_poolList.store(list.get(), std::memory_order_release);
        m_poolLists.push_back(std::move(list));
    }
    // Set before the entry exists, so that a post that finds the entry also finds the flag.
    if (mask & LatestOnly)
        m_latestOnlySeen.store(true, std::memory_order_release);
    pool->AddClient(client, mask);
    return repeat ? S_FALSE : S_OK;
}

void LNotificationDistributor::DropRegistrationReference()
{
    // The internal count goes first, so that the release sees the counts as they will stand.
    RemoveInternalReference();
    Release();
}

VXRESULT LNotificationDistributor::UnregisterClient(LNotificationClient* client, const char16_t* name)
{
    if (!client)
        return E_INVALIDARG;
    const NID nid = NIDTable::Intern(name);
    if (!nid)
        return E_INVALIDARG;
    // Released in this order after the locks: the entry (and its client reference), then this object.
    RCPtr<LNotificationDistributor> keepAlive;
    RCPtr<LNotificationRegisteredClientInfo> removed;
    {
        MutexLock lock(m_lock);
        const RCPtr<LNotificationClientPool> pool = FindClientPoolLocked(nid);
        if (!pool || pool->RemoveClient(client, removed) != S_OK)
            return S_FALSE;
        // A registration existed, so this object is owned: holding it here is safe.
        keepAlive = this;
        if (--m_registrationCount == 0)
        {
            bool listed = false;
            {
                MutexLock listLock(FrameworkMutex());
                auto& list = RegisteredDistributors();
                const auto found = std::find(list.begin(), list.end(), this);
                if (found != list.end())
                {
                    list.erase(found);
                    listed = true;
                }
            }
            if (listed)
                DropRegistrationReference();
        }
        DropRegistrationReference();
    }
    return S_OK;
}

int32_t LNotificationDistributor::UnregisterClientFromAll(LNotificationClient* client)
{
    if (!client)
        return E_INVALIDARG;
    RCPtr<LNotificationDistributor> keepAlive;
    int32_t removed = 0;
    MutexLock lock(m_lock);
    if (m_registrationCount == 0)
        return 0;
    keepAlive = this;
    for (int32_t i = int32_t(m_pools.size()) - 1; i >= 0; --i)
    {
        const NID nid = m_pools[size_t(i)]->GetNID();
        if (UnregisterClient(client, nid) == S_OK)
            ++removed;
    }
    return removed;
}

VXRESULT LNotificationDistributor::Distribute(const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    // Held for the delivery: it also keeps the pools alive.
    return Distribute(ConstRCPtr<LNotificationDistributor>(this), notification);
}

VXRESULT LNotificationDistributor::Distribute(const ConstRCPtr<LNotificationDistributor>& self,
                                              const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    LNotificationClientPool* const pool = FindPool(notification->nid);
    if (!pool)
        return S_FALSE;
    return pool->Deliver(self, notification);
}

VXRESULT LNotificationDistributor::DetachAllClients()
{
    {
        MutexLock lock(m_lock);
        // Nothing registered; also keeps a destructor's call from touching the count.
        if (m_registrationCount == 0)
            return S_OK;
    }
    const RCPtr<LNotificationDistributor> self(this);
    MutexLock lock(m_lock);
    for (int32_t p = int32_t(m_pools.size()) - 1; p >= 0; --p)
    {
        const RCPtr<LNotificationClientPool> pool = m_pools[size_t(p)];
        for (int32_t i = pool->GetCount() - 1; i >= 0; --i)
        {
            const RCPtr<LNotificationClient> client = pool->GetClientAt(i);
            if (client)
                client->UnregisterNotification(self, pool->GetNID());
        }
    }
    return S_OK;
}

VXRESULT LNotificationDistributor::GetClientMask(const LNotificationClient* client, const char16_t* name,
                                                 int32_t* mask) const
{
    const RCPtr<LNotificationClientPool> pool = FindClientPool(NIDTable::Intern(name));
    if (!pool)
        return E_FAIL;
    return pool->GetClientMask(client, mask);
}

bool LNotificationDistributor::IsClientRegistered(const LNotificationClient* client) const
{
    MutexLock lock(m_lock);
    for (const auto& pool : m_pools)
    {
        if (pool->HasClient(client))
            return true;
    }
    return false;
}

int32_t LNotificationDistributor::GetRegistrationCount() const
{
    MutexLock lock(m_lock);
    return m_registrationCount;
}

bool LNotificationDistributor::IsRegisteredDistributor(const LNotificationDistributor* distributor)
{
    MutexLock lock(FrameworkMutex());
    const auto& list = RegisteredDistributors();
    return std::find(list.begin(), list.end(), distributor) != list.end();
}

} // namespace VX
