// Deliveries walk a pool's clients without its lock, and threads keep spare notifications of their
// own: what a client or notification left behind by another thread meanwhile must live, and what
// the delivery sees must stay in order.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/NotificationQueue.h"

namespace VX
{
namespace
{

using Testing::Gate;

// A client that counts its frees, and may run a hook while receiving.
class WatchedClient : public LNotificationClient
{
public:
    explicit WatchedClient(std::atomic<int>& frees) : m_frees(frees) {}
    ~WatchedClient() override { ++m_frees; }

    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        ++calls;
        if (onReceive)
            onReceive(notification);
        return S_OK;
    }

    std::atomic<int> calls{0};
    std::function<void(const ConstRCPtr<LNotification>&)> onReceive;

private:
    std::atomic<int>& m_frees;
};

struct DeliveryRoad
{
    const char* name;
    // Delivers one notification of the id through the distributor, which queue delivers for.
    void (*deliver)(LNotificationDistributor& distributor, LNotificationQueue& queue, NID nid);
};

class UnregisteredDuringItsCallTest : public ::testing::TestWithParam<DeliveryRoad>
{
};

// Another thread unregisters the client being called and drops its last outside reference: the
// client lives until its call has returned, and is freed then.
TEST_P(UnregisteredDuringItsCallTest, ClientLivesUntilItsCallReturns)
{
    const RCPtr<LNotificationDistributor> distributor(new LNotificationDistributor());
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    ASSERT_EQ(queue->SetDistributor(distributor.Get()), S_OK);
    std::atomic<int> freed{0};
    RCPtr<WatchedClient> client(new WatchedClient(freed));
    const NID nid = client->Register(distributor.Get(), u"NID_DEVICE_STATE_CHANGE");
    Gate entered;
    Gate proceed;
    bool aliveAfterUnregistering = false;
    client->onReceive = [&](const ConstRCPtr<LNotification>&)
    {
        entered.Open();
        proceed.Wait();
        aliveAfterUnregistering = freed == 0;
    };

    std::thread delivering([&] { GetParam().deliver(*distributor, *queue, nid); });
    entered.Wait();
    EXPECT_EQ(client->Unregister(distributor.Get(), nid), S_OK);
    client = nullptr;
    EXPECT_EQ(freed, 0);
    proceed.Open();
    delivering.join();
    EXPECT_TRUE(aliveAfterUnregistering);
    EXPECT_EQ(freed, 1);
    queue->Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UnregisteredDuringItsCallTest,
    ::testing::Values(DeliveryRoad{"Distribute",
                                   [](LNotificationDistributor& distributor, LNotificationQueue&, NID nid)
                                   { distributor.Distribute(LNotification::Create(nid)); }},
                      DeliveryRoad{"QueuePass",
                                   [](LNotificationDistributor&, LNotificationQueue& queue, NID nid)
                                   {
                                       queue.Post(LNotification::Create(nid));
                                       queue.Process(false);
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A handler that unregisters another client in the middle of a queue's pass: that client gets none
// of the rest of the pass and is freed by the time the pass ends; the others get every item.
TEST(NotificationLifetimeTest, ClientUnregisteredInAPassGetsNoMoreOfItAndIsFreedByItsEnd)
{
    const RCPtr<LNotificationDistributor> distributor(new LNotificationDistributor());
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    ASSERT_EQ(queue->SetDistributor(distributor.Get()), S_OK);
    std::atomic<int> removedFreed{0};
    std::atomic<int> actorFreed{0};
    RCPtr<WatchedClient> removed(new WatchedClient(removedFreed));
    const RCPtr<WatchedClient> actor(new WatchedClient(actorFreed));
    const NID nid = removed->Register(distributor.Get(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    // Registered later, so called first.
    actor->Register(distributor.Get(), nid);
    actor->onReceive = [&](const ConstRCPtr<LNotification>&)
    {
        if (removed)
        {
            removed->Unregister(distributor.Get(), nid);
            removed = nullptr;
        }
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(queue->Post(LNotification::Create(nid)), S_OK);
    EXPECT_FALSE(queue->Process(false));
    EXPECT_EQ(actor->calls, 5);
    EXPECT_EQ(removedFreed, 1);
    actor->UnregisterAll();
    queue->Shutdown();
}

// A distributor that counts its frees and, as it goes, tells the clients of another distributor
// (as a closing control tells the page that owns it).
class DepartingDistributor : public LNotificationDistributor
{
public:
    DepartingDistributor(std::atomic<int>& frees, LNotificationDistributor* told, NID nid)
        : m_frees(frees), m_told(told), m_nid(nid)
    {
    }
    ~DepartingDistributor() override
    {
        if (m_told)
            m_told->Distribute(LNotification::Create(m_nid));
        ++m_frees;
    }

private:
    std::atomic<int>& m_frees;
    RCPtr<LNotificationDistributor> m_told;
    NID m_nid;
};

// UnregisterAll frees a distributor whose going reaches a handler of the same client, which
// unregisters it from another distributor: the client's count of internal references stays exact,
// so the client, registered again and let go, is freed with its distributors.
TEST(NotificationLifetimeTest, UnregisteringDuringUnregisterAllKeepsTheClientsCountExact)
{
    std::atomic<int> distributorsFreed{0};
    std::atomic<int> clientFreed{0};
    const NID told = NIDTable::Intern(u"NID_DEVICE_STATE_CHANGE");
    RCPtr<LNotificationDistributor> page(new DepartingDistributor(distributorsFreed, nullptr, nullptr));
    RCPtr<LNotificationDistributor> dropDown(new DepartingDistributor(distributorsFreed, page.Get(), told));
    RCPtr<WatchedClient> client(new WatchedClient(clientFreed));
    WatchedClient* const handlerClient = client.Get();
    ASSERT_EQ(client->Register(page.Get(), told), told);
    ASSERT_TRUE(client->Register(dropDown.Get(), u"NID_FIRMWARE_UPDATE_PROGRESS"));
    client->onReceive = [&](const ConstRCPtr<LNotification>&)
    { EXPECT_EQ(handlerClient->Unregister(page.Get(), told), S_OK); };
    // Only the registration keeps the drop-down alive: UnregisterAll frees it.
    dropDown = nullptr;

    EXPECT_EQ(client->UnregisterAll(), 1);
    EXPECT_EQ(client->calls, 1);
    EXPECT_EQ(distributorsFreed, 1);
    EXPECT_EQ(client->GetInternalRefCount(), 0);
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    EXPECT_FALSE(page->IsClientRegistered(client.Get()));

    // Registered again and let go: the registration is undone and everything is freed.
    client->onReceive = nullptr;
    ASSERT_EQ(client->Register(page.Get(), told), told);
    EXPECT_EQ(client->GetInternalRefCount(), 1);
    client = nullptr;
    EXPECT_EQ(clientFreed, 1);
    page = nullptr;
    EXPECT_EQ(distributorsFreed, 2);
}

// One thread posts and drains while another keeps registering and dropping clients of the same id:
// the steady client gets every notification once, in posting order, and no dropped client is
// reached after it was freed (the sanitizer builds watch for that).
TEST(NotificationLifetimeTest, DeliveriesRacingRegistrationsKeepOrderAndLifetimes)
{
    const RCPtr<LNotificationDistributor> distributor(new LNotificationDistributor());
    const RCPtr<LNotificationQueue> queue(new LNotificationQueue());
    ASSERT_EQ(queue->SetDistributor(distributor.Get()), S_OK);
    std::atomic<int> steadyFreed{0};
    const RCPtr<WatchedClient> steady(new WatchedClient(steadyFreed));
    const NID nid = steady->Register(distributor.Get(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    std::vector<int32_t> seen;
    steady->onReceive = [&](const ConstRCPtr<LNotification>& notification)
    { seen.push_back(dynamic_cast<const LHolder<int32_t>&>(*notification->data).Value()); };

    // Posting goes on until the other thread has been through many registrations meanwhile.
    constexpr int32_t AtLeast = 3000;
    constexpr int ChurnRounds = 300;
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    // Outlives the thread: a dropped client may be freed by the draining thread after its round.
    std::atomic<int> churnFrees{0};
    std::thread churn(
        [&]
        {
            while (!done.load())
            {
                RCPtr<WatchedClient> passing(new WatchedClient(churnFrees));
                passing->Register(distributor.Get(), nid);
                passing->Unregister(distributor.Get(), nid);
                passing = nullptr;
                ++rounds;
            }
        });
    int32_t posted = 0;
    for (; posted < AtLeast || rounds.load() < ChurnRounds; ++posted)
    {
        ASSERT_EQ(
            queue->Post(LNotification::Create(nid, RCPtr<LRefCountedObject>(new LHolder<int32_t>(posted)))),
            S_OK);
        if (posted % 7 == 6)
            queue->Process(false);
    }
    while (queue->Process(false))
    {
    }
    done = true;
    churn.join();

    // Every dropped client is freed once no delivery runs.
    EXPECT_EQ(churnFrees, rounds);
    ASSERT_EQ(seen.size(), size_t(posted));
    for (int32_t i = 0; i < posted; ++i)
        ASSERT_EQ(seen[size_t(i)], i);
    steady->UnregisterAll();
    queue->Shutdown();
}

// Each thread keeps a few spare notifications of its own: a thread that ends hands them to the
// other threads, and turning pooling off on another thread leaves none counted as pooled.
TEST(NotificationLifetimeTest, ThreadSparesGoToTheSharedPoolAtThreadEndAndOffEmptiesThem)
{
    LNotification::SetPoolingEnabled(false);
    LNotification::SetPoolingEnabled(true);
    const LNotification* pooledByWorker = nullptr;
    std::thread([&] { pooledByWorker = LNotification::Create(u"NID_IDLE").Get(); }).join();
    ASSERT_EQ(LNotification::GetPoolCount(), 1);
    const RCPtr<LNotification> reused = LNotification::Create(u"NID_MOUSE_MOVE");
    EXPECT_EQ(reused.Get(), pooledByWorker);
    EXPECT_EQ(reused->nid, NIDTable::Intern(u"NID_MOUSE_MOVE"));

    Gate pooled;
    Gate turnedOff;
    std::thread worker(
        [&]
        {
            LNotification::Create(u"NID_IDLE");
            LNotification::Create(u"NID_IDLE");
            pooled.Open();
            turnedOff.Wait();
            // Pooling is off: this one is destroyed, and the stale spares with it.
            LNotification::Create(u"NID_IDLE");
        });
    pooled.Wait();
    EXPECT_EQ(LNotification::GetPoolCount(), 1);
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
    turnedOff.Open();
    worker.join();
    EXPECT_EQ(LNotification::GetPoolCount(), 0);
}

} // namespace
} // namespace VX
