/*
 * Tests LNotificationDistributor. Clients registered under an id receive each distributed
 * notification, the most recently registered first, with the distributor as sender. The tests
 * cover the result codes of registering and unregistering, clients removed or added by a handler
 * in the middle of a delivery, nested distribution of the same id, reference counts,
 * DetachAllClients, and delivery to a single entry through a client pool. The fixture holds one
 * distributor, a log shared by all its RecordingClients, and a map of clients by name so that one
 * handler can reach another client.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationDistributor.h"

namespace VX
{
namespace
{

using Testing::Names;
using Testing::Received;
using Testing::RecordingClient;

using Strings = std::vector<std::string>;

class NotificationDistributorTest : public ::testing::Test
{
protected:
    // Makes a client, stores it in the map and registers it with the fixture's distributor under
    // nid and mask, expecting Register to return non-null.
    RCPtr<RecordingClient> AddClient(const std::string& name, const char16_t* nid = u"NID_VALUE_CHANGE",
                                     int32_t mask = 0)
    {
        RCPtr<RecordingClient> client(new RecordingClient(name, m_log));
        m_clients[name] = client;
        EXPECT_NE(client->Register(m_distributor.Get(), nid, mask), nullptr);
        return client;
    }

    VXRESULT Send(const char16_t* nid = u"NID_VALUE_CHANGE")
    {
        // Returns the distributor's own result code: S_OK when delivered, S_FALSE for an id no
        // client is registered for.
        return m_distributor->Distribute(LNotification::Create(nid));
    }

    std::vector<Received> m_log;
    RCPtr<LNotificationDistributor> m_distributor{new LNotificationDistributor()};
    // The map holds each client's outside reference; a client held only by its registrations is
    // freed, as ClientKeptOnlyByRegistrationsIsFreedWithItsLastOutsideReference shows.
    std::map<std::string, RCPtr<RecordingClient>> m_clients;
};

TEST_F(NotificationDistributorTest, DeliversToTheMostRecentlyRegisteredClientFirst)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    // "other" is registered for a different id and must not appear in the log.
    AddClient("other", u"NID_MOUSE_MOVE");

    const RCPtr<LNotification> notification = LNotification::Create(u"NID_VALUE_CHANGE");
    EXPECT_EQ(m_distributor->Distribute(notification), S_OK);
    EXPECT_EQ(Names(m_log), (Strings{"C", "B", "A"}));
    for (const Received& each : m_log)
    {
        EXPECT_EQ(each.notification, notification.Get());
        EXPECT_EQ(each.sender, m_distributor.Get());
    }

    m_log.clear();
    // An id no client registered for gives S_FALSE, a null notification gives E_INVALIDARG, and
    // neither reaches anyone.
    EXPECT_EQ(Send(u"NID_SCROLL_OFFSET_CHANGE"), S_FALSE);
    EXPECT_EQ(m_distributor->Distribute(nullptr), E_INVALIDARG);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NotificationDistributorTest, RegistrationResultCodes)
{
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE", 0);
    // The counts are recorded after the first registration so the repeat can be shown to add no
    // references.
    const int32_t refsAfterFirst = client->GetRefCount();
    const int32_t distributorRefs = m_distributor->GetRefCount();

    // A repeat replaces the mask and adds neither an entry nor a reference.
    EXPECT_EQ(m_distributor->RegisterClient(client.Get(), u"NID_VALUE_CHANGE",
                                            LNotificationDistributor::LatestOnly),
              S_FALSE);
    int32_t mask = -1;
    EXPECT_EQ(m_distributor->GetClientMask(client.Get(), u"NID_VALUE_CHANGE", &mask), S_OK);
    EXPECT_EQ(mask, LNotificationDistributor::LatestOnly);
    // The pool for the id still holds a single entry after the repeat registration.
    EXPECT_EQ(m_distributor->FindClientPool(NIDTable::Intern(u"NID_VALUE_CHANGE"))->GetCount(), 1);
    EXPECT_EQ(client->GetRefCount(), refsAfterFirst);
    EXPECT_EQ(m_distributor->GetRefCount(), distributorRefs);

    const RCPtr<RecordingClient> stranger(new RecordingClient("S", m_log));
    // Each call runs once, in order, while the array is being built; the loop below only compares
    // the stored results.
    const struct
    {
        const char* what;
        VXRESULT actual;
        VXRESULT expected;
    } cases[] = {
        {"register null client", m_distributor->RegisterClient(nullptr, u"NID_VALUE_CHANGE", 0),
         E_INVALIDARG},
        {"register empty name", m_distributor->RegisterClient(stranger.Get(), u"", 0), S_FALSE},
        {"unregister null client", m_distributor->UnregisterClient(nullptr, u"NID_VALUE_CHANGE"),
         E_INVALIDARG},
        {"unregister null name", m_distributor->UnregisterClient(client.Get(), nullptr), E_INVALIDARG},
        {"unregister stranger", m_distributor->UnregisterClient(stranger.Get(), u"NID_VALUE_CHANGE"),
         S_FALSE},
        {"unregister unknown id", m_distributor->UnregisterClient(client.Get(), u"NID_NEVER_USED"), S_FALSE},
        {"mask of stranger", m_distributor->GetClientMask(stranger.Get(), u"NID_VALUE_CHANGE", &mask),
         E_FAIL},
        {"mask of unknown id", m_distributor->GetClientMask(client.Get(), u"NID_NEVER_USED", &mask), E_FAIL},
        {"client unregister stranger", stranger->Unregister(m_distributor.Get(), u"NID_VALUE_CHANGE"),
         S_FALSE},
        {"client unregister null", client->Unregister(nullptr, u"NID_VALUE_CHANGE"), E_INVALIDARG},
        {"from all null", m_distributor->UnregisterClientFromAll(nullptr), E_INVALIDARG},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.actual, each.expected) << each.what;
    // The client-side Register returns null for a null distributor or an empty name, and nothing
    // gets registered.
    EXPECT_EQ(stranger->Register(nullptr, u"NID_VALUE_CHANGE"), nullptr);
    EXPECT_EQ(stranger->Register(m_distributor.Get(), u""), nullptr);
    EXPECT_FALSE(m_distributor->IsClientRegistered(stranger.Get()));

    // Unregister also accepts an already interned NID; the first call removes the entry (S_OK),
    // and the second finds nothing to remove (S_FALSE).
    EXPECT_EQ(client->Unregister(m_distributor.Get(), NIDTable::Intern(u"NID_VALUE_CHANGE")), S_OK);
    EXPECT_EQ(client->Unregister(m_distributor.Get(), NIDTable::Intern(u"NID_VALUE_CHANGE")), S_FALSE);
}

// One case of a handler that unregisters a client during delivery; expected is the order of the
// log.
struct RemovalCase
{
    const char* name;
    const char* actor;  // the client whose handler unregisters
    const char* target; // the client it unregisters
    Strings expected;
};

class RemovalDuringDeliveryTest : public NotificationDistributorTest,
                                  public ::testing::WithParamInterface<RemovalCase>
{
};

// Four clients are served D, C, B, A. For example, in "NextClient" C's handler removes B before B
// is reached, so B is skipped and A is still served. In "ItselfInTheMiddle" C removes itself, and
// B and A are each still served once.
TEST_P(RemovalDuringDeliveryTest, NobodyIsSkippedOrCalledTwice)
{
    for (const char* name : {"A", "B", "C", "D"})
        AddClient(name);
    const RemovalCase& c = GetParam();
    bool done = false;
    m_clients[c.actor]->onReceive = [&](const ConstRCPtr<LNotification>& notification)
    {
        // The flag limits the actor's handler to its first call.
        if (done)
            return;
        done = true;
        m_clients[c.target]->Unregister(m_distributor.Get(), notification->nid);
    };
    EXPECT_EQ(Send(), S_OK);
    EXPECT_EQ(Names(m_log), c.expected);
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Cases, RemovalDuringDeliveryTest,
                         ::testing::Values(RemovalCase{"EarlierClient", "C", "A", {"D", "C", "B"}},
                                           RemovalCase{"NextClient", "C", "B", {"D", "C", "A"}},
                                           RemovalCase{"ItselfInTheMiddle", "C", "C", {"D", "C", "B", "A"}},
                                           RemovalCase{"AlreadyServedClient", "B", "D", {"D", "C", "B", "A"}},
                                           RemovalCase{"FirstServedRemovesLast", "D", "A", {"D", "C", "B"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationDistributorTest, ClientRegisteredDuringDeliveryGetsOnlyLaterNotifications)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    // The count check keeps E from being added twice, since B's handler runs again on the second
    // Send.
    m_clients["B"]->onReceive = [&](const ConstRCPtr<LNotification>&)
    {
        if (!m_clients.count("E"))
            AddClient("E");
    };
    EXPECT_EQ(Send(), S_OK);
    // E was added while the first delivery was running and is not served in it; the next Send
    // serves E first, as the newest client.
    EXPECT_EQ(Names(m_log), (Strings{"C", "B", "A"}));
    m_log.clear();
    EXPECT_EQ(Send(), S_OK);
    EXPECT_EQ(Names(m_log), (Strings{"E", "C", "B", "A"}));
}

TEST_F(NotificationDistributorTest, NestedDistributionOfTheSameIdDoesNotCutTheOuterOneShort)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    const RCPtr<LNotification> outer = LNotification::Create(u"NID_VALUE_CHANGE");
    const RCPtr<LNotification> inner = LNotification::Create(u"NID_VALUE_CHANGE");
    // C, served first, starts the inner delivery only for the outer notification. The inner
    // delivery runs fully through C, B and A before the outer one goes on to B and A, and C does
    // not recurse on the inner notification.
    m_clients["C"]->onReceive = [&](const ConstRCPtr<LNotification>& notification)
    {
        if (notification.Get() == outer.Get())
            m_distributor->Distribute(inner);
    };
    EXPECT_EQ(m_distributor->Distribute(outer), S_OK);

    std::vector<std::pair<std::string, const LNotification*>> seen;
    for (const Received& each : m_log)
        seen.emplace_back(each.client, each.notification);
    const std::vector<std::pair<std::string, const LNotification*>> expected = {
        {"C", outer.Get()}, {"C", inner.Get()}, {"B", inner.Get()},
        {"A", inner.Get()}, {"B", outer.Get()}, {"A", outer.Get()}};
    EXPECT_EQ(seen, expected);
}

TEST_F(NotificationDistributorTest, ReferenceCountsReturnToTheirStartAfterUnregistering)
{
    const RCPtr<RecordingClient> client(new RecordingClient("A", m_log));
    const int32_t distributorRefs = m_distributor->GetRefCount();
    const int32_t distributorInternal = m_distributor->GetInternalRefCount();
    const int32_t clientRefs = client->GetRefCount();
    const int32_t clientInternal = client->GetInternalRefCount();
    // A distributor is on the registered-distributors list only while it has at least one
    // registration.
    EXPECT_FALSE(LNotificationDistributor::IsRegisteredDistributor(m_distributor.Get()));

    client->Register(m_distributor.Get(), u"NID_VALUE_CHANGE");
    client->Register(m_distributor.Get(), u"NID_MOUSE_MOVE");
    EXPECT_TRUE(LNotificationDistributor::IsRegisteredDistributor(m_distributor.Get()));
    EXPECT_EQ(m_distributor->GetRegistrationCount(), 2);
    // Two registrations and the registered-distributors list.
    EXPECT_EQ(m_distributor->GetInternalRefCount(), distributorInternal + 3);
    EXPECT_EQ(m_distributor->GetRefCount(), distributorRefs + 3);
    EXPECT_EQ(client->GetInternalRefCount(), clientInternal + 2);
    EXPECT_EQ(client->GetRefCount(), clientRefs + 2);
    EXPECT_TRUE(client->IsListedWith(m_distributor.Get()));

    EXPECT_EQ(client->Unregister(m_distributor.Get(), NIDTable::Intern(u"NID_VALUE_CHANGE")), S_OK);
    // After one of its two ids is removed, the client is still listed with the distributor, and
    // the distributor stays on the list.
    EXPECT_TRUE(client->IsListedWith(m_distributor.Get()));
    EXPECT_TRUE(LNotificationDistributor::IsRegisteredDistributor(m_distributor.Get()));
    // The one remaining registration is removed here, and UnregisterAll answers 1.
    EXPECT_EQ(client->UnregisterAll(), 1);

    EXPECT_FALSE(LNotificationDistributor::IsRegisteredDistributor(m_distributor.Get()));
    EXPECT_FALSE(client->IsListedWith(m_distributor.Get()));
    EXPECT_EQ(m_distributor->GetRegistrationCount(), 0);
    EXPECT_EQ(m_distributor->GetRefCount(), distributorRefs);
    EXPECT_EQ(m_distributor->GetInternalRefCount(), distributorInternal);
    EXPECT_EQ(client->GetRefCount(), clientRefs);
    EXPECT_EQ(client->GetInternalRefCount(), clientInternal);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
}

// Sets a caller's flag in its destructor, so the test can see the moment the client is freed.
class TrackedClient : public RecordingClient
{
public:
    TrackedClient(std::vector<Received>& log, bool& destroyed)
        : RecordingClient("T", log), m_destroyed(destroyed)
    {
    }
    ~TrackedClient() override { m_destroyed = true; }

private:
    // Refers to the caller's bool, which must outlive the client.
    bool& m_destroyed;
};

TEST_F(NotificationDistributorTest, ClientKeptOnlyByRegistrationsIsFreedWithItsLastOutsideReference)
{
    const RCPtr<LNotificationDistributor> second(new LNotificationDistributor());
    const int32_t secondRefs = second->GetRefCount();
    bool destroyed = false;
    RCPtr<TrackedClient> client(new TrackedClient(m_log, destroyed));
    client->Register(m_distributor.Get(), u"NID_VALUE_CHANGE");
    client->Register(m_distributor.Get(), u"NID_MOUSE_MOVE");
    client->Register(second.Get(), u"NID_VALUE_CHANGE");

    // Dropping the only outside reference frees the client even though three registrations held
    // internal references to it, and those registrations disappear from both distributors.
    client = nullptr;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(m_distributor->GetRegistrationCount(), 0);
    EXPECT_EQ(second->GetRegistrationCount(), 0);
    EXPECT_EQ(second->GetRefCount(), secondRefs);
    EXPECT_EQ(second->GetInternalRefCount(), 0);
    // Its pools stay, empty.
    EXPECT_EQ(Send(), S_FALSE);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NotificationDistributorTest, DetachAllClientsUnregistersEveryone)
{
    AddClient("A");
    AddClient("B", u"NID_MOUSE_MOVE");
    AddClient("C");
    const int32_t internalBefore = m_clients["A"]->GetInternalRefCount();

    EXPECT_EQ(m_distributor->DetachAllClients(), S_OK);
    EXPECT_EQ(m_distributor->GetRegistrationCount(), 0);
    // After detaching, the distributor holds no internal references and the fixture's pointer is
    // its only reference.
    EXPECT_EQ(m_distributor->GetInternalRefCount(), 0);
    EXPECT_EQ(m_distributor->GetRefCount(), 1);
    for (const auto& [name, client] : m_clients)
    {
        EXPECT_EQ(client->GetRegistrationCount(), 0) << name;
        EXPECT_FALSE(client->IsListedWith(m_distributor.Get())) << name;
        // The map's entry is each client's only reference once detached.
        EXPECT_EQ(client->GetRefCount(), 1) << name;
    }
    // A had a single registration, so its internal count drops by exactly one.
    EXPECT_EQ(m_clients["A"]->GetInternalRefCount(), internalBefore - 1);
    // Pools stay, empty.
    EXPECT_EQ(Send(), S_FALSE);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NotificationDistributorTest, DeliverToClientServesOneEntry)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    // Pool entries follow registration order, A = 0, B = 1, C = 2, so index 1 serves B.
    const RCPtr<LNotificationDistributor::LNotificationClientPool> pool =
        m_distributor->FindClientPool(NIDTable::Intern(u"NID_VALUE_CHANGE"));
    ASSERT_TRUE(pool);
    EXPECT_FALSE(m_distributor->FindClientPool(NIDTable::Intern(u"NID_NEVER_USED")));
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_VALUE_CHANGE");

    EXPECT_EQ(pool->DeliverToClient(m_distributor, 1, notification), 1);
    EXPECT_EQ(Names(m_log), (Strings{"B"}));
    // The pool records the index it served last.
    EXPECT_EQ(pool->GetServingIndex(), 1);
    // Both an index past the end and a negative index answer 3 here, the number of entries.
    EXPECT_EQ(pool->DeliverToClient(m_distributor, 3, notification), 3);
    EXPECT_EQ(pool->DeliverToClient(m_distributor, -1, notification), 3);

    // A handler that drops an entry below it: the answer follows the entry that was served.
    m_log.clear();
    m_clients["C"]->onReceive = [&](const ConstRCPtr<LNotification>& n)
    { m_clients["A"]->Unregister(m_distributor.Get(), n->nid); };
    // C at index 2 removes A at index 0 during its handler, so C shifts down and the call answers
    // C's new index, 1.
    EXPECT_EQ(pool->DeliverToClient(m_distributor, 2, notification), 1);
    EXPECT_EQ(Names(m_log), (Strings{"C"}));
    EXPECT_EQ(pool->GetClientAt(1).Get(), static_cast<LNotificationClient*>(m_clients["C"].Get()));
}

} // namespace
} // namespace VX
