#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/Notification/NotificationDistributor.h"

namespace VX {
namespace {

using Testing::Names;
using Testing::Received;
using Testing::RecordingClient;

using Strings = std::vector<std::string>;

class NotificationDistributorTest : public ::testing::Test
{
protected:
    RCPtr<RecordingClient> AddClient(const std::string& name, const char16_t* nid = u"NID_VALUE_CHANGE",
                                     int32_t mask = 0)
    {
        RCPtr<RecordingClient> client(new RecordingClient(name, log));
        clients[name] = client;
        EXPECT_NE(client->Register(distributor.Get(), nid, mask), nullptr);
        return client;
    }

    VXRESULT Send(const char16_t* nid = u"NID_VALUE_CHANGE")
    {
        return distributor->Distribute(LNotification::Create(nid));
    }

    std::vector<Received> log;
    RCPtr<LNotificationDistributor> distributor{new LNotificationDistributor()};
    std::map<std::string, RCPtr<RecordingClient>> clients;
};

TEST_F(NotificationDistributorTest, DeliversToTheMostRecentlyRegisteredClientFirst)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    AddClient("other", u"NID_MOUSE_MOVE");

    const RCPtr<LNotification> notification = LNotification::Create(u"NID_VALUE_CHANGE");
    EXPECT_EQ(distributor->Distribute(notification), S_OK);
    EXPECT_EQ(Names(log), (Strings{"C", "B", "A"}));
    for (const Received& each : log)
    {
        EXPECT_EQ(each.notification, notification.Get());
        EXPECT_EQ(each.sender, distributor.Get());
    }

    log.clear();
    EXPECT_EQ(Send(u"NID_SCROLL_OFFSET_CHANGE"), S_FALSE);
    EXPECT_EQ(distributor->Distribute(nullptr), E_INVALIDARG);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationDistributorTest, RegistrationResultCodes)
{
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE", 0);
    const int32_t refsAfterFirst = client->GetRefCount();
    const int32_t distributorRefs = distributor->GetRefCount();

    // A repeat replaces the mask and adds neither an entry nor a reference.
    EXPECT_EQ(distributor->RegisterClient(client.Get(), u"NID_VALUE_CHANGE", LNotificationDistributor::LatestOnly),
              S_FALSE);
    int32_t mask = -1;
    EXPECT_EQ(distributor->GetClientMask(client.Get(), u"NID_VALUE_CHANGE", &mask), S_OK);
    EXPECT_EQ(mask, LNotificationDistributor::LatestOnly);
    EXPECT_EQ(distributor->FindClientPool(NIDTable::Intern(u"NID_VALUE_CHANGE"))->GetCount(), 1);
    EXPECT_EQ(client->GetRefCount(), refsAfterFirst);
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs);

    const RCPtr<RecordingClient> stranger(new RecordingClient("S", log));
    const struct
    {
        const char* what;
        VXRESULT actual;
        VXRESULT expected;
    } cases[] = {
        {"register null client", distributor->RegisterClient(nullptr, u"NID_VALUE_CHANGE", 0), E_INVALIDARG},
        {"register empty name", distributor->RegisterClient(stranger.Get(), u"", 0), S_FALSE},
        {"unregister null client", distributor->UnregisterClient(nullptr, u"NID_VALUE_CHANGE"), E_INVALIDARG},
        {"unregister null name", distributor->UnregisterClient(client.Get(), nullptr), E_INVALIDARG},
        {"unregister stranger", distributor->UnregisterClient(stranger.Get(), u"NID_VALUE_CHANGE"), S_FALSE},
        {"unregister unknown id", distributor->UnregisterClient(client.Get(), u"NID_NEVER_USED"), S_FALSE},
        {"mask of stranger", distributor->GetClientMask(stranger.Get(), u"NID_VALUE_CHANGE", &mask), E_FAIL},
        {"mask of unknown id", distributor->GetClientMask(client.Get(), u"NID_NEVER_USED", &mask), E_FAIL},
        {"client unregister stranger", stranger->Unregister(distributor.Get(), u"NID_VALUE_CHANGE"), S_FALSE},
        {"client unregister null", client->Unregister(nullptr, u"NID_VALUE_CHANGE"), E_INVALIDARG},
        {"from all null", distributor->UnregisterClientFromAll(nullptr), E_INVALIDARG},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.actual, each.expected) << each.what;
    EXPECT_EQ(stranger->Register(nullptr, u"NID_VALUE_CHANGE"), nullptr);
    EXPECT_EQ(stranger->Register(distributor.Get(), u""), nullptr);
    EXPECT_FALSE(distributor->IsClientRegistered(stranger.Get()));

    EXPECT_EQ(client->Unregister(distributor.Get(), NIDTable::Intern(u"NID_VALUE_CHANGE")), S_OK);
    EXPECT_EQ(client->Unregister(distributor.Get(), NIDTable::Intern(u"NID_VALUE_CHANGE")), S_FALSE);
}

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

TEST_P(RemovalDuringDeliveryTest, NobodyIsSkippedOrCalledTwice)
{
    for (const char* name : {"A", "B", "C", "D"})
        AddClient(name);
    const RemovalCase& c = GetParam();
    bool done = false;
    clients[c.actor]->onReceive = [&](const ConstRCPtr<LNotification>& notification) {
        if (done)
            return;
        done = true;
        clients[c.target]->Unregister(distributor.Get(), notification->nid);
    };
    EXPECT_EQ(Send(), S_OK);
    EXPECT_EQ(Names(log), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovalDuringDeliveryTest,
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
    clients["B"]->onReceive = [&](const ConstRCPtr<LNotification>&) {
        if (!clients.count("E"))
            AddClient("E");
    };
    EXPECT_EQ(Send(), S_OK);
    EXPECT_EQ(Names(log), (Strings{"C", "B", "A"}));
    log.clear();
    EXPECT_EQ(Send(), S_OK);
    EXPECT_EQ(Names(log), (Strings{"E", "C", "B", "A"}));
}

TEST_F(NotificationDistributorTest, NestedDistributionOfTheSameIdDoesNotCutTheOuterOneShort)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    const RCPtr<LNotification> outer = LNotification::Create(u"NID_VALUE_CHANGE");
    const RCPtr<LNotification> inner = LNotification::Create(u"NID_VALUE_CHANGE");
    clients["C"]->onReceive = [&](const ConstRCPtr<LNotification>& notification) {
        if (notification.Get() == outer.Get())
            distributor->Distribute(inner);
    };
    EXPECT_EQ(distributor->Distribute(outer), S_OK);

    std::vector<std::pair<std::string, const LNotification*>> seen;
    for (const Received& each : log)
        seen.emplace_back(each.client, each.notification);
    const std::vector<std::pair<std::string, const LNotification*>> expected = {
        {"C", outer.Get()}, {"C", inner.Get()}, {"B", inner.Get()},
        {"A", inner.Get()}, {"B", outer.Get()}, {"A", outer.Get()}};
    EXPECT_EQ(seen, expected);
}

TEST_F(NotificationDistributorTest, ReferenceCountsReturnToTheirStartAfterUnregistering)
{
    const RCPtr<RecordingClient> client(new RecordingClient("A", log));
    const int32_t distributorRefs = distributor->GetRefCount();
    const int32_t distributorInternal = distributor->GetInternalRefCount();
    const int32_t clientRefs = client->GetRefCount();
    const int32_t clientInternal = client->GetInternalRefCount();
    EXPECT_FALSE(LNotificationDistributor::IsRegisteredDistributor(distributor.Get()));

    client->Register(distributor.Get(), u"NID_VALUE_CHANGE");
    client->Register(distributor.Get(), u"NID_MOUSE_MOVE");
    EXPECT_TRUE(LNotificationDistributor::IsRegisteredDistributor(distributor.Get()));
    EXPECT_EQ(distributor->GetRegistrationCount(), 2);
    // Two registrations and the registered-distributors list.
    EXPECT_EQ(distributor->GetInternalRefCount(), distributorInternal + 3);
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs + 3);
    EXPECT_EQ(client->GetInternalRefCount(), clientInternal + 2);
    EXPECT_EQ(client->GetRefCount(), clientRefs + 2);
    EXPECT_TRUE(client->IsListedWith(distributor.Get()));

    EXPECT_EQ(client->Unregister(distributor.Get(), NIDTable::Intern(u"NID_VALUE_CHANGE")), S_OK);
    EXPECT_TRUE(client->IsListedWith(distributor.Get()));
    EXPECT_TRUE(LNotificationDistributor::IsRegisteredDistributor(distributor.Get()));
    EXPECT_EQ(client->UnregisterAll(), 1);

    EXPECT_FALSE(LNotificationDistributor::IsRegisteredDistributor(distributor.Get()));
    EXPECT_FALSE(client->IsListedWith(distributor.Get()));
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
    EXPECT_EQ(distributor->GetRefCount(), distributorRefs);
    EXPECT_EQ(distributor->GetInternalRefCount(), distributorInternal);
    EXPECT_EQ(client->GetRefCount(), clientRefs);
    EXPECT_EQ(client->GetInternalRefCount(), clientInternal);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
}

class TrackedClient : public RecordingClient
{
public:
    TrackedClient(std::vector<Received>& log, bool& destroyed) : RecordingClient("T", log), m_destroyed(destroyed) {}
    ~TrackedClient() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

TEST_F(NotificationDistributorTest, ClientKeptOnlyByRegistrationsIsFreedWithItsLastOutsideReference)
{
    const RCPtr<LNotificationDistributor> second(new LNotificationDistributor());
    const int32_t secondRefs = second->GetRefCount();
    bool destroyed = false;
    RCPtr<TrackedClient> client(new TrackedClient(log, destroyed));
    client->Register(distributor.Get(), u"NID_VALUE_CHANGE");
    client->Register(distributor.Get(), u"NID_MOUSE_MOVE");
    client->Register(second.Get(), u"NID_VALUE_CHANGE");

    client = nullptr;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
    EXPECT_EQ(second->GetRegistrationCount(), 0);
    EXPECT_EQ(second->GetRefCount(), secondRefs);
    EXPECT_EQ(second->GetInternalRefCount(), 0);
    // Its pools stay, empty.
    EXPECT_EQ(Send(), S_FALSE);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationDistributorTest, DetachAllClientsUnregistersEveryone)
{
    AddClient("A");
    AddClient("B", u"NID_MOUSE_MOVE");
    AddClient("C");
    const int32_t internalBefore = clients["A"]->GetInternalRefCount();

    EXPECT_EQ(distributor->DetachAllClients(), S_OK);
    EXPECT_EQ(distributor->GetRegistrationCount(), 0);
    EXPECT_EQ(distributor->GetInternalRefCount(), 0);
    EXPECT_EQ(distributor->GetRefCount(), 1);
    for (const auto& [name, client] : clients)
    {
        EXPECT_EQ(client->GetRegistrationCount(), 0) << name;
        EXPECT_FALSE(client->IsListedWith(distributor.Get())) << name;
        EXPECT_EQ(client->GetRefCount(), 1) << name;
    }
    EXPECT_EQ(clients["A"]->GetInternalRefCount(), internalBefore - 1);
    // Pools stay, empty.
    EXPECT_EQ(Send(), S_FALSE);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationDistributorTest, DeliverToClientServesOneEntry)
{
    AddClient("A");
    AddClient("B");
    AddClient("C");
    const RCPtr<LNotificationDistributor::LNotificationClientPool> pool =
        distributor->FindClientPool(NIDTable::Intern(u"NID_VALUE_CHANGE"));
    ASSERT_TRUE(pool);
    EXPECT_FALSE(distributor->FindClientPool(NIDTable::Intern(u"NID_NEVER_USED")));
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_VALUE_CHANGE");

    EXPECT_EQ(pool->DeliverToClient(distributor, 1, notification), 1);
    EXPECT_EQ(Names(log), (Strings{"B"}));
    EXPECT_EQ(pool->GetServingIndex(), 1);
    EXPECT_EQ(pool->DeliverToClient(distributor, 3, notification), 3);
    EXPECT_EQ(pool->DeliverToClient(distributor, -1, notification), 3);

    // A handler that drops an entry below it: the answer follows the entry that was served.
    log.clear();
    clients["C"]->onReceive = [&](const ConstRCPtr<LNotification>& n) {
        clients["A"]->Unregister(distributor.Get(), n->nid);
    };
    EXPECT_EQ(pool->DeliverToClient(distributor, 2, notification), 1);
    EXPECT_EQ(Names(log), (Strings{"C"}));
    EXPECT_EQ(pool->GetClientAt(1).Get(), static_cast<LNotificationClient*>(clients["C"].Get()));
}

} // namespace
} // namespace VX
