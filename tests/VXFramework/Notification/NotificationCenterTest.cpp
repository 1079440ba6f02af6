/*
 * Tests LNotificationCenterManager and LNotificationCenter. The manager makes a center for a name
 * once and finds it again later, and ProcessAllQueues serves the newest center first and reports
 * whether work remains. A center left with only internal references shuts down, detaches its
 * clients and drops its queue. A center delivers with itself as the distributor. The application
 * center belongs to a process-wide manager that ReleaseInstance replaces. RecordingClient objects
 * log each delivery into a shared vector of Received.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

namespace VX
{
namespace
{

using Testing::CountingPayload;
using Testing::Names;
using Testing::Received;
using Testing::RecordingClient;

using Strings = std::vector<std::string>;

TEST(NotificationCenterManagerTest, CentersAreFoundByNameAndMadeOnce)
{
    const RCPtr<LNotificationCenterManager> manager(new LNotificationCenterManager());
    const std::u16string name = u"tools";
    // The name comes from a std::u16string buffer, so the later lookups by literal show that
    // centers are keyed by text and not by pointer.
    const RCPtr<LNotificationCenter> tools = manager->GetCenter(name.c_str());
    ASSERT_TRUE(tools);
    EXPECT_TRUE(tools->GetName() == u"tools");
    EXPECT_EQ(manager->GetCenter(u"tools").Get(), tools.Get());
    EXPECT_EQ(manager->FindCenter(u"tools").Get(), tools.Get());
    EXPECT_EQ(manager->FindCenter(tools->GetName().GetData()).Get(), tools.Get());
    EXPECT_FALSE(manager->FindCenter(u"other"));
    // Empty and null names give no center, and neither failed call adds one, so the count stays at
    // 1.
    EXPECT_FALSE(manager->GetCenter(u""));
    EXPECT_FALSE(manager->GetCenter(nullptr));
    EXPECT_EQ(manager->GetCenterCount(), 1);
}

TEST(NotificationCenterManagerTest, ProcessAllQueuesVisitsTheNewestCenterFirst)
{
    const RCPtr<LNotificationCenterManager> manager(new LNotificationCenterManager());
    std::vector<Received> log;
    std::vector<RCPtr<RecordingClient>> clients;
    // Three centers are made in this order, each with one client on NID_VALUE_CHANGE and one
    // notification already queued.
    for (const char16_t* name : {u"first", u"second", u"third"})
    {
        const RCPtr<LNotificationCenter> center = manager->GetCenter(name);
        RCPtr<RecordingClient> client(new RecordingClient(center->GetName().ToUTF8().GetData(), log));
        client->Register(center.Get(), u"NID_VALUE_CHANGE");
        clients.push_back(client);
        EXPECT_EQ(center->Post(LNotification::Create(u"NID_VALUE_CHANGE")), S_OK);
    }
    // One handler posts again: the pass reports that items remain.
    clients[1]->onReceive = [&](const ConstRCPtr<LNotification>&)
    {
        // Clearing the handler first means it posts only once; otherwise every pass would queue
        // another item and the second ProcessAllQueues would also report work left.
        clients[1]->onReceive = nullptr;
        manager->FindCenter(u"second")->Post(LNotification::Create(u"NID_VALUE_CHANGE"));
    };
    // The result is true because "second" received a new post during this pass; its handler's
    // repost is not served in the same pass.
    EXPECT_TRUE(manager->ProcessAllQueues(false));
    EXPECT_EQ(Names(log), (Strings{"third", "second", "first"}));
    // Only the reposted item is served, nothing is queued behind it, so the pass reports false.
    EXPECT_FALSE(manager->ProcessAllQueues(false));
    EXPECT_EQ(Names(log), (Strings{"third", "second", "first", "second"}));
}

TEST(NotificationCenterTest, CenterLeftWithOnlyInternalReferencesShutsDownAndIsFreed)
{
    std::vector<Received> log;
    std::atomic<int> live{0};
    const RCPtr<RecordingClient> client(new RecordingClient("c", log));
    RCPtr<LNotificationReceiver> receiver;
    {
        const RCPtr<LNotificationCenterManager> manager(new LNotificationCenterManager());
        const RCPtr<LNotificationCenter> center = manager->GetCenter(u"doomed");
        client->Register(center.Get(), u"NID_VALUE_CHANGE");
        center->Post(
            LNotification::Create(u"NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(new CountingPayload(live))));
        // The receiver is kept beyond the block to show later that it outlives its center.
        receiver = center->GetPostingReceiver();
        EXPECT_EQ(live, 1);
    }
    // The manager and the test's pointer are gone: the center detached its client and dropped its queue.
    EXPECT_EQ(client->GetRegistrationCount(), 0);
    // Only the test's own reference remains; the internal references held by the registration were
    // released when the center shut down.
    EXPECT_EQ(client->GetRefCount(), 1);
    EXPECT_EQ(client->GetInternalRefCount(), 0);
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(log.empty());
    // The receiver outlived its center and posts nothing.
    EXPECT_EQ(receiver->ReceiveNotification(nullptr, LNotification::Create(u"NID_VALUE_CHANGE")), S_FALSE);
}

TEST(NotificationCenterTest, CenterDeliversWhatIsPostedToItAsItsOwnSender)
{
    std::vector<Received> log;
    const RCPtr<LNotificationCenter> center = LNotificationCenter::Create(u"local");
    // GetDistributor returns the center itself, seen as its LNotificationDistributor base.
    EXPECT_EQ(center->GetDistributor().Get(), static_cast<LNotificationDistributor*>(center.Get()));
    const RCPtr<RecordingClient> client(new RecordingClient("c", log));
    client->Register(center.Get(), u"NID_VALUE_CHANGE");
    center->Post(LNotification::Create(u"NID_VALUE_CHANGE"));
    // The post is only queued; the client is reached during Process, with the center as the
    // sender.
    center->Process(false);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sender, static_cast<LNotificationDistributor*>(center.Get()));
    client->UnregisterAll();
    center->Shutdown();
    // After unregistering and Shutdown, the test's pointer is the center's only reference, and it
    // holds no internal ones.
    EXPECT_EQ(center->GetRefCount(), 1);
    EXPECT_EQ(center->GetInternalRefCount(), 0);
}

TEST(NotificationCenterManagerTest, ApplicationCenterIsOneNamedCenterOfTheSingleton)
{
    const RCPtr<LNotificationCenter> application = LNotificationCenterManager::GetApplicationCenter();
    ASSERT_TRUE(application);
    EXPECT_TRUE(application->GetName() == u"application");
    EXPECT_EQ(LNotificationCenterManager::GetApplicationCenter().Get(), application.Get());
    EXPECT_EQ(LNotificationCenterManager::Instance().Get(), LNotificationCenterManager::Instance().Get());
    EXPECT_EQ(LNotificationCenterManager::Instance()->FindCenter(u"application").Get(), application.Get());

    // ReleaseInstance drops the singleton, so the next GetApplicationCenter builds a new manager
    // with a new center at another address.
    LNotificationCenterManager::ReleaseInstance();
    EXPECT_NE(LNotificationCenterManager::GetApplicationCenter().Get(), application.Get());
    // This second release drops the manager that the previous call created.
    LNotificationCenterManager::ReleaseInstance();
    // Still held here, the old center works on until this last outside reference goes.
    EXPECT_EQ(application->Post(LNotification::Create(u"NID_APP_EXIT_REQ")), S_OK);
    // The total minus the internal count gives the outside references; only the test's pointer is
    // left.
    EXPECT_EQ(application->GetRefCount() - application->GetInternalRefCount(), 1);
}

} // namespace
} // namespace VX
