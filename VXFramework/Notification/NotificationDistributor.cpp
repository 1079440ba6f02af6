#include "VXFramework/Notification/NotificationDistributor.h"

#include <algorithm>
#include <optional>
#include <utility>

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

// Room for one more element, growing by doubling: the push that follows cannot fail.
template <class T> void ReserveOneMore(std::vector<T>& items)
{
    if (items.size() == items.capacity())
        items.reserve(std::max<size_t>(4, items.capacity() * 2));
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

// A list or entry retired while deliveries run is freed by whichever side sees no delivery left:
// the writer that retires it, or the last delivery to finish. Both sides store before they load,
// in one total order, so at least one of them sees the other.
LNotificationDistributor::ReaderScope::ReaderScope(DeliveryState* state) : m_state(state)
{
    if (m_state)
        m_state->readers.fetch_add(1, std::memory_order_seq_cst);
}

LNotificationDistributor::ReaderScope::~ReaderScope()
{
    if (!m_state || m_state->readers.fetch_sub(1, std::memory_order_seq_cst) != 1 ||
        !m_state->hasRetired.load(std::memory_order_seq_cst))
        return;
    // Released after the lock: an entry may hold the last reference to its client.
    std::vector<RCPtr<LNotificationRegisteredClientInfo>> released;
    MutexLock lock(m_state->lock);
    try
    {
        m_state->CollectLocked(released);
    }
    catch (...)
    {
        // No room to hand the entries out (short of memory): they stay retired for the next
        // writer or delivery to collect.
    }
}

void LNotificationDistributor::DeliveryState::ReserveRetiredLocked(bool entry)
{
    ReserveOneMore(retiredLists);
    if (entry)
        ReserveOneMore(retiredEntries);
}

void LNotificationDistributor::DeliveryState::CollectLocked(
    std::vector<RCPtr<LNotificationRegisteredClientInfo>>& released)
{
    if (readers.load(std::memory_order_seq_cst) != 0)
        return;
    released.reserve(released.size() + retiredEntries.size());
    retiredLists.clear();
    for (auto& entry : retiredEntries)
        released.push_back(std::move(entry));
    retiredEntries.clear();
    hasRetired.store(false, std::memory_order_relaxed);
}

LNotificationDistributor::LNotificationClientPool::LNotificationClientPool(NID id)
    : LNotificationClientPool(id, std::make_shared<DeliveryState>())
{
}

LNotificationDistributor::LNotificationClientPool::LNotificationClientPool(
    NID id, std::shared_ptr<DeliveryState> state)
    : m_nid(id), m_state(std::move(state))
{
}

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
    return m_servingIndex.load(std::memory_order_relaxed);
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
        if (entry.mask.load(std::memory_order_relaxed) != mask)
        {
            entry.mask.store(mask, std::memory_order_release);
            m_mask = 0;
            for (const auto& each : m_clients)
                m_mask |= each->mask.load(std::memory_order_relaxed);
        }
        return S_FALSE;
    }
    // All the new entry needs is made before the pool changes: a failed allocation leaves the pool
    // and its published list as they were.
    RCPtr<LNotificationRegisteredClientInfo> entry(new LNotificationRegisteredClientInfo(client, mask));
    ReserveOneMore(m_clients);
    std::unique_ptr<EntryList> list = NewList(m_clients.size() + 1);
    MutexLock stateLock(m_state->lock);
    m_state->ReserveRetiredLocked(false);
    m_clients.push_back(std::move(entry));
    m_mask |= mask;
    PublishLocked(std::move(list), nullptr);
    return S_OK;
}

std::unique_ptr<LNotificationDistributor::EntryList>
LNotificationDistributor::LNotificationClientPool::NewList(size_t count)
{
    auto list = std::make_unique<EntryList>();
    list->entries.reserve(count);
    return list;
}

void LNotificationDistributor::LNotificationClientPool::PublishLocked(
    std::unique_ptr<EntryList> list, RCPtr<LNotificationRegisteredClientInfo> removed)
{
    for (const auto& each : m_clients)
        list->entries.push_back(each.Get());
    m_list.store(list.get(), std::memory_order_seq_cst);
    std::unique_ptr<EntryList> replaced = std::exchange(m_ownList, std::move(list));
    DeliveryState& state = *m_state;
    if (replaced)
        state.retiredLists.push_back(std::move(replaced));
    if (removed)
        state.retiredEntries.push_back(std::move(removed));
    state.hasRetired.store(true, std::memory_order_seq_cst);
    // Entries wait for the caller's collection (their release may run any code); lists are only
    // memory and go at once when no delivery can be reading them.
    if (state.readers.load(std::memory_order_seq_cst) == 0)
    {
        state.retiredLists.clear();
        if (state.retiredEntries.empty())
            state.hasRetired.store(false, std::memory_order_relaxed);
    }
}

VXRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(
    const LNotificationClient* client, std::vector<RCPtr<LNotificationRegisteredClientInfo>>& released)
{
    MutexLock lock(m_lock);
    const int32_t index = FindLocked(client);
    if (index < 0)
        return S_FALSE;
    // Made before the pool changes: a removal that cannot allocate leaves the entry in place.
    ReserveOneMore(released);
    std::unique_ptr<EntryList> list = NewList(m_clients.size() - 1);
    {
        MutexLock stateLock(m_state->lock);
        m_state->ReserveRetiredLocked(true);
        RCPtr<LNotificationRegisteredClientInfo> removed = m_clients[size_t(index)];
        removed->removed.store(true, std::memory_order_release);
        m_clients.erase(m_clients.begin() + index);
        released.push_back(removed);
        // A delivery may be calling the entry's client right now: the entry waits for it.
        PublishLocked(std::move(list), std::move(removed));
        try
        {
            m_state->CollectLocked(released);
        }
        catch (...)
        {
            // The retired entries wait for the next collection.
        }
    }
    // Deliveries below the removed entry keep pointing at the entry they were serving.
    const int32_t serving = m_servingIndex.load(std::memory_order_relaxed);
    if (index < serving)
        m_servingIndex.store(serving - 1, std::memory_order_relaxed);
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
        if ((*entry)->mask.load(std::memory_order_relaxed) & LatestOnly)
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
    if (entry.mask.load(std::memory_order_relaxed) & LatestOnly)
    {
        if (entry.latest.Get() != notification.Get())
            return nullptr;
        entry.latest = nullptr;
    }
    m_servingIndex.store(cursor, std::memory_order_relaxed);
    return m_clients[size_t(cursor)];
}

bool LNotificationDistributor::LNotificationClientPool::TakeLatestLocked(
    LNotificationRegisteredClientInfo& entry, const LNotification* notification,
    ConstRCPtr<LNotification>& taken)
{
    if (entry.removed.load(std::memory_order_relaxed) || entry.latest.Get() != notification)
        return false;
    taken = std::move(entry.latest);
    entry.latest = nullptr;
    return true;
}

VXRESULT
LNotificationDistributor::LNotificationClientPool::Deliver(const ConstRCPtr<LNotificationDistributor>& sender,
                                                           const ConstRCPtr<LNotification>& notification)
{
    const ReaderScope reader(m_state.get());
    return DeliverReading(sender, notification);
}

VXRESULT LNotificationDistributor::LNotificationClientPool::DeliverReading(
    const ConstRCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>& notification)
{
    // Walks the list published when the delivery began, without the pool's lock: a client that
    // registers meanwhile is not in it, and one that leaves is skipped by its removed mark. The
    // entries of the list, and with them their clients, live until the last delivery counted
    // with it has finished, so no reference is counted per client.
    const EntryList* const list = m_list.load(std::memory_order_seq_cst);
    if (!list || list->entries.empty())
        return S_FALSE;
    for (int32_t i = int32_t(list->entries.size()) - 1; i >= 0; --i)
    {
        LNotificationRegisteredClientInfo& entry = *list->entries[size_t(i)];
        if (entry.removed.load(std::memory_order_acquire))
            continue;
        if (entry.mask.load(std::memory_order_acquire) & LatestOnly)
        {
            // Released after the lock: the replaced mark may hold the last reference to a payload.
            ConstRCPtr<LNotification> taken;
            {
                MutexLock lock(m_lock);
                if (!TakeLatestLocked(entry, notification.Get(), taken))
                    continue;
            }
        }
        m_servingIndex.store(i, std::memory_order_relaxed);
        entry.client->ReceiveNotification(sender, notification);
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
    // Whatever can fail for lack of memory comes before anything is counted: a registration that
    // fails leaves no entry, no count and no listing behind (at most an empty pool).
    if (!pool)
    {
        RCPtr<LNotificationClientPool> made(new LNotificationClientPool(nid, m_delivery));
        auto list = std::make_unique<PoolList>();
        list->pools.reserve(m_pools.size() + 1);
        ReserveOneMore(m_pools);
        ReserveOneMore(m_poolLists);
        m_pools.push_back(made);
        // Published after the pool is whole, for lookups that take no lock.
        for (const auto& each : m_pools)
            list->pools.push_back(each.Get());
        m_poolList.store(list.get(), std::memory_order_release);
        m_poolLists.push_back(std::move(list));
        pool = made;
    }
    // The first registration lists this distributor; the listing is counted once the entry exists
    // (the list is only read under this object's lock or for membership).
    const bool first = !repeat && m_registrationCount == 0;
    if (first)
    {
        MutexLock listLock(FrameworkMutex());
        RegisteredDistributors().push_back(this);
    }
    // Set before the entry exists, so that a post that finds the entry also finds the flag.
    if (mask & LatestOnly)
        m_latestOnlySeen.store(true, std::memory_order_release);
    try
    {
        pool->AddClient(client, mask);
    }
    catch (...)
    {
        if (first)
        {
            MutexLock listLock(FrameworkMutex());
            auto& list = RegisteredDistributors();
            list.erase(std::find(list.begin(), list.end(), this));
        }
        throw;
    }
    if (!repeat)
    {
        // The registration's own reference to this distributor.
        AddRef();
        AddInternalReference();
        if (++m_registrationCount == 1)
        {
            // The listing's.
            AddRef();
            AddInternalReference();
        }
    }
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
    // Released in this order after the locks: the entries (and their client references), then this object.
    RCPtr<LNotificationDistributor> keepAlive;
    std::vector<RCPtr<LNotificationRegisteredClientInfo>> removed;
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
    const ConstRCPtr<LNotificationDistributor> self(this);
    const ReaderScope reader(m_delivery.get());
    return DistributeReading(self, notification);
}

VXRESULT LNotificationDistributor::DistributeReading(const ConstRCPtr<LNotificationDistributor>& self,
                                                     const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    LNotificationClientPool* const pool = FindPool(notification->nid);
    if (!pool)
        return S_FALSE;
    return pool->DeliverReading(self, notification);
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

int32_t LNotificationDistributor::CountClientRegistrations(const LNotificationClient* client) const
{
    MutexLock lock(m_lock);
    int32_t count = 0;
    for (const auto& pool : m_pools)
    {
        if (pool->HasClient(client))
            ++count;
    }
    return count;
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
