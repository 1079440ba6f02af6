#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "VXFramework/Notification/Notification.h"
#include "VXFramework/ObjectBase/Mutex.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

class LNotificationClient;
class LNotificationQueue;

// The sending side: hands each notification, on the caller's thread, to the clients registered for
// its id, the most recently registered first. Every registration holds a reference to the client
// and one to the distributor, both counted as internal.
class LNotificationDistributor : public virtual LRefCountedObject
{
public:
    // Registration mask bit: of the notifications queued for an id, receive only the last one posted.
    static constexpr int32_t LatestOnly = 1;

    // One registration.
    class LNotificationRegisteredClientInfo : public LRefCountedObject
    {
    public:
        LNotificationRegisteredClientInfo(LNotificationClient* registeredClient, int32_t registrationMask);
        ~LNotificationRegisteredClientInfo() override;

        RCPtr<LNotificationClient> client;
        // The last notification posted for the id; kept for latest-only registrations only.
        ConstRCPtr<LNotification> latest;
        // Replaced under the pool's lock, read by deliveries without it.
        std::atomic<int32_t> mask;
        // Set under the pool's lock when the entry leaves its pool; a delivery that still sees the
        // entry in its list skips it.
        std::atomic<bool> removed{false};
    };

private:
    // The entries of a pool as they stood at its last registration or removal. A list is never
    // changed once published; deliveries walk it without the pool's lock.
    struct EntryList
    {
        std::vector<LNotificationRegisteredClientInfo*> entries;
    };

    // What lets deliveries walk the published lists of a distributor's pools without a lock or a
    // count per client: the number of deliveries running, and the lists and entries replaced or
    // removed meanwhile, which wait (under lock) until none runs.
    struct DeliveryState
    {
        std::atomic<int32_t> readers{0};
        std::atomic<bool> hasRetired{false};
        Mutex lock;
        std::vector<std::unique_ptr<EntryList>> retiredLists;
        std::vector<RCPtr<LNotificationRegisteredClientInfo>> retiredEntries;

        // What waits, when no delivery runs: the lists are freed, the entries handed out through
        // released (their release may run any code). Call with lock held. Raises only before
        // anything is handed out (no room in released).
        void CollectLocked(std::vector<RCPtr<LNotificationRegisteredClientInfo>>& released);
        // Room for one more retired list (and entry), so that a publication cannot fail half-way.
        // Call with lock held.
        void ReserveRetiredLocked(bool entry);
    };

    // Counts a delivery (or a queue's batch of them) for as long as it runs. Null: nothing.
    class ReaderScope
    {
    public:
        explicit ReaderScope(DeliveryState* state);
        ReaderScope(const ReaderScope&) = delete;
        ReaderScope& operator=(const ReaderScope&) = delete;
        ~ReaderScope();

    private:
        DeliveryState* m_state;
    };

public:
    // The clients of one id, in registration order.
    class LNotificationClientPool : public LRefCountedObject
    {
    public:
        explicit LNotificationClientPool(NID id);
        // A pool whose deliveries share the distributor's count.
        LNotificationClientPool(NID id, std::shared_ptr<DeliveryState> state);
        ~LNotificationClientPool() override;

        NID GetNID() const noexcept { return m_nid; }
        int32_t GetMask() const;
        int32_t GetCount() const;
        int32_t GetServingIndex() const;
        RCPtr<LNotificationClient> GetClientAt(int32_t index) const;
        bool HasClient(const LNotificationClient* client) const;
        VXRESULT GetClientMask(const LNotificationClient* client, int32_t* mask) const;

        // 0 for a new entry, 1 when the client had one (its mask replaced).
        VXRESULT AddClient(LNotificationClient* client, int32_t mask);
        // 0 removed, 1 not found. The removed entry, and entries removed earlier that no delivery
        // can reach any more, are handed out through released, for the caller to release after
        // its own locks.
        VXRESULT RemoveClient(const LNotificationClient* client,
                              std::vector<RCPtr<LNotificationRegisteredClientInfo>>& released);

        // Marks notification as the latest of every latest-only entry.
        void SetLatest(const ConstRCPtr<LNotification>& notification);

        // Delivers to every entry from the last to the first; 1 when there are none, else 0.
        VXRESULT Deliver(const ConstRCPtr<LNotificationDistributor>& sender,
                         const ConstRCPtr<LNotification>& notification);
        // One step of Deliver for the entry at index: the entry count when index is out of range,
        // else the entry's index after the call (lowered when entries below it left meanwhile).
        int32_t DeliverToClient(const ConstRCPtr<LNotificationDistributor>& sender, int32_t index,
                                const ConstRCPtr<LNotification>& notification);

    private:
        friend class LNotificationDistributor;
        class CursorScope;

        // Deliver, for a caller that counts itself as a reader of this pool's lists.
        VXRESULT DeliverReading(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);

        // The entry at cursor to serve, or null when the latest-only rule skips it or the cursor
        // is past the end (then moved to the end). Call with the lock held.
        RCPtr<LNotificationRegisteredClientInfo>
        TakeEntryLocked(int32_t& cursor, const ConstRCPtr<LNotification>& notification);
        // Whether a latest-only entry is to receive notification (then its mark is taken out
        // into taken). Call with the lock held.
        bool TakeLatestLocked(LNotificationRegisteredClientInfo& entry, const LNotification* notification,
                              ConstRCPtr<LNotification>& taken);
        int32_t FindLocked(const LNotificationClient* client) const;
        // A list with room for count entries, made before the pool changes.
        static std::unique_ptr<EntryList> NewList(size_t count);
        // Publishes the entries as they stand now in list (made by NewList for them); the list
        // replaced (and removed, when given) wait for the deliveries that may still read them.
        // Call with the pool's lock and the state's lock held, after ReserveRetiredLocked: it
        // cannot fail.
        void PublishLocked(std::unique_ptr<EntryList> list, RCPtr<LNotificationRegisteredClientInfo> removed);

        int32_t m_mask = 0;
        NID m_nid;
        std::vector<RCPtr<LNotificationRegisteredClientInfo>> m_clients;
        std::atomic<int32_t> m_servingIndex{-1};
        // The positions of the one-entry deliveries (DeliverToClient) running on this pool, so that
        // a removal keeps each of them on its next entry.
        std::vector<int32_t*> m_cursors;
        mutable Mutex m_lock;
        // The published list, and the count of the deliveries that may be walking it.
        std::atomic<const EntryList*> m_list{nullptr};
        std::unique_ptr<EntryList> m_ownList;
        std::shared_ptr<DeliveryState> m_state;
    };

    LNotificationDistributor();
    LNotificationDistributor(const LNotificationDistributor&) = delete;
    LNotificationDistributor& operator=(const LNotificationDistributor&) = delete;
    ~LNotificationDistributor() override;

    // 0 new registration; 1 repeat (mask replaced) or a name that interns to null; E_INVALIDARG
    // for a null client.
    VXRESULT RegisterClient(LNotificationClient* client, const char16_t* name, int32_t mask);
    // 0 removed; 1 not registered; E_INVALIDARG for a null client or a null id.
    VXRESULT UnregisterClient(LNotificationClient* client, const char16_t* name);
    // The number of registrations removed, or E_INVALIDARG for a null client.
    int32_t UnregisterClientFromAll(LNotificationClient* client);

    // 1 when nobody registered for the id, E_INVALIDARG for null, else the delivery's result.
    VXRESULT Distribute(const ConstRCPtr<LNotification>& notification);
    // Asks every registered client to unregister itself.
    VXRESULT DetachAllClients();

    RCPtr<LNotificationClientPool> FindClientPool(NID nid) const;
    VXRESULT GetClientMask(const LNotificationClient* client, const char16_t* name, int32_t* mask) const;
    bool IsClientRegistered(const LNotificationClient* client) const;
    // The number of ids the client is registered for here; allocates nothing.
    int32_t CountClientRegistrations(const LNotificationClient* client) const;
    int32_t GetRegistrationCount() const;
    // Whether any registration ever asked for latest-only delivery; posting skips the latest
    // slots while none did.
    bool HasLatestOnlyClients() const noexcept { return m_latestOnlySeen.load(std::memory_order_acquire); }

    // Whether the distributor is in the process-wide list of distributors with registrations.
    static bool IsRegisteredDistributor(const LNotificationDistributor* distributor);

private:
    friend class LNotificationQueue;

    // The pools as they stood when one was last added. A list is never changed once published, and
    // pools are never removed, so delivery finds its pool without the lock.
    struct PoolList
    {
        std::vector<LNotificationClientPool*> pools;
    };

    // Distribute with a reference to this distributor the caller already holds as the sender (a
    // queue delivering what was posted to it), so that no count changes per notification. The
    // caller counts itself as a reader (a ReaderScope on GetDeliveryState()) for as long as it
    // delivers, so that a batch of deliveries is counted once.
    VXRESULT DistributeReading(const ConstRCPtr<LNotificationDistributor>& self,
                               const ConstRCPtr<LNotification>& notification);
    DeliveryState* GetDeliveryState() const noexcept { return m_delivery.get(); }
    // The pool of nid, or null; valid while this distributor lives.
    LNotificationClientPool* FindPool(NID nid) const;
    RCPtr<LNotificationClientPool> FindClientPoolLocked(NID nid) const;
    void DropRegistrationReference();

    mutable Mutex m_lock;
    std::vector<RCPtr<LNotificationClientPool>> m_pools;
    std::atomic<const PoolList*> m_poolList{nullptr};
    // Every list published (the current one last); a delivery may still read an older one.
    std::vector<std::unique_ptr<PoolList>> m_poolLists;
    int32_t m_registrationCount = 0;
    std::atomic<bool> m_latestOnlySeen{false};
    const std::shared_ptr<DeliveryState> m_delivery = std::make_shared<DeliveryState>();
};

} // namespace VX
