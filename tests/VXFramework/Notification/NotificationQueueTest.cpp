/*
 * Tests a notification queue bound to a distributor: Post marks a notification as posted and holds
 * it in order, and only Process delivers it to the distributor's registered clients, unmarking
 * each one as it is handed on. Each test gets a fresh queue bound to a fresh distributor, and each
 * ends with the queue shut down and process-wide pooling turned off, so no queued or pooled
 * notification carries over to the next test. Every recording client writes into one shared log in
 * delivery order, so the assertions compare client names and notification addresses. Handlers
 * post, process, flush, throw or shut the queue down from inside a pass.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/NotificationQueue.h"

namespace VX
{
namespace
{

using Testing::CountingPayload;
using Testing::Names;
using Testing::Received;
using Testing::RecordingClient;

using Strings = std::vector<std::string>;

class NotificationQueueTest : public ::testing::Test
{
protected:
    // Binding succeeds only once per queue: PostRefusals shows that a second SetDistributor on the
    // same queue returns E_FAIL, so tests must not bind again.
    void SetUp() override { ASSERT_EQ(m_queue->SetDistributor(m_distributor.Get()), S_OK); }
    void TearDown() override
    {
        // Shutdown drops anything still queued before pooling is switched off. Switching pooling
        // off then empties the pool, so the count starts at zero again.
        m_queue->Shutdown();
        LNotification::SetPoolingEnabled(false);
    }

    // A mask of 0 registers an ordinary client, and LatestOnly registers a latest-only one. The
    // client is kept in m_keep so it stays registered and alive after the test drops its handle.
    RCPtr<RecordingClient> AddClient(const std::string& name, const char16_t* nid, int32_t mask = 0)
    {
        RCPtr<RecordingClient> client(new RecordingClient(name, m_log));
        client->Register(m_distributor.Get(), nid, mask);
        m_keep.push_back(client);
        return client;
    }

    // Returns the notification so a test can compare its address with the log and check IsPosted.
    // A refused post is reported but does not stop the test.
    RCPtr<LNotification> PostNew(const char16_t* nid)
    {
        RCPtr<LNotification> notification = LNotification::Create(nid);
        EXPECT_EQ(m_queue->Post(notification), S_OK);
        return notification;
    }

    // Declared before m_keep, so it is destroyed after every kept client that writes into it.
    std::vector<Received> m_log;
    std::vector<RCPtr<RecordingClient>> m_keep;
    RCPtr<LNotificationDistributor> m_distributor{new LNotificationDistributor()};
    RCPtr<LNotificationQueue> m_queue{new LNotificationQueue()};
};

// A queue with no distributor refuses with E_FAIL and leaves the notification unmarked. A null
// notification is E_INVALIDARG. Posting a notification that is already marked is also
// E_INVALIDARG, and the count stays at 1.
TEST_F(NotificationQueueTest, PostRefusals)
{
    const RCPtr<LNotificationQueue> bare(new LNotificationQueue());
    const RCPtr<LNotification> notification = LNotification::Create(u"NID_VALUE_CHANGE");
    EXPECT_EQ(bare->Post(notification), E_FAIL);
    EXPECT_FALSE(notification->IsPosted());
    EXPECT_EQ(bare->GetCount(), 0);
    bare->Shutdown();

    EXPECT_EQ(m_queue->Post(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_queue->Post(notification), S_OK);
    EXPECT_TRUE(notification->IsPosted());
    EXPECT_EQ(m_queue->Post(notification), E_INVALIDARG);
    EXPECT_EQ(m_queue->GetCount(), 1);
    EXPECT_EQ(m_queue->SetDistributor(m_distributor.Get()), E_FAIL);
}

TEST_F(NotificationQueueTest, ProcessDeliversInPostingOrderAndUnmarks)
{
    AddClient("value", u"NID_VALUE_CHANGE");
    AddClient("move", u"NID_MOUSE_MOVE");
    // Two clients on two ids. The log must follow posting order (value, move, value), not the
    // order in which the clients were added.
    const RCPtr<LNotification> posted[] = {PostNew(u"NID_VALUE_CHANGE"), PostNew(u"NID_MOUSE_MOVE"),
                                           PostNew(u"NID_VALUE_CHANGE")};
    // Posting never calls a client.
    EXPECT_TRUE(m_log.empty());

    // False means nothing is waiting for a later pass. Compare
    // HandlerThatPostsIsServedOnTheNextPass, where a post made during the pass makes Process
    // return true.
    EXPECT_FALSE(m_queue->Process(false));
    ASSERT_EQ(m_log.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_log[i].notification, posted[i].Get());
        EXPECT_FALSE(posted[i]->IsPosted());
    }
    EXPECT_EQ(Names(m_log), (Strings{"value", "move", "value"}));
}

TEST_F(NotificationQueueTest, LatestOnlyClientGetsOnlyTheLastPostedOfItsId)
{
    AddClient("all", u"NID_SET_STATUS_TEXT");
    // Registered after "all", so it is called first for the same notification. It skips `first`
    // and gets only `second`, which gives the order all/first, latest/second, all/second.
    AddClient("latest", u"NID_SET_STATUS_TEXT", LNotificationDistributor::LatestOnly);
    const RCPtr<LNotification> first = PostNew(u"NID_SET_STATUS_TEXT");
    const RCPtr<LNotification> second = PostNew(u"NID_SET_STATUS_TEXT");

    m_queue->Process(false);
    std::vector<std::pair<std::string, const LNotification*>> seen;
    for (const Received& each : m_log)
        seen.emplace_back(each.client, each.notification);
    const std::vector<std::pair<std::string, const LNotification*>> expected = {
        {"all", first.Get()}, {"latest", second.Get()}, {"all", second.Get()}};
    EXPECT_EQ(seen, expected);

    // Served once: a later post is delivered again.
    m_log.clear();
    // Once the slot has been served, a new post reaches the latest-only client again, still ahead
    // of "all".
    const RCPtr<LNotification> third = PostNew(u"NID_SET_STATUS_TEXT");
    m_queue->Process(false);
    EXPECT_EQ(Names(m_log), (Strings{"latest", "all"}));
}

TEST_F(NotificationQueueTest, HandlerThatPostsIsServedOnTheNextPass)
{
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE");
    int reposts = 0;
    client->onReceive = [&](const ConstRCPtr<LNotification>&)
    {
        // Only the first call reposts. The repost is not delivered in the pass that is running, so
        // the first Process returns true with one log entry, and the second delivers it and
        // returns false.
        if (reposts++ == 0)
        {
            EXPECT_EQ(m_queue->Post(LNotification::Create(u"NID_VALUE_CHANGE")), S_OK);
        }
    };
    PostNew(u"NID_VALUE_CHANGE");
    EXPECT_TRUE(m_queue->Process(false));
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_FALSE(m_queue->Process(false));
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(NotificationQueueTest, IdleIsSentOnceAndReentryOnlySendsIdle)
{
    const RCPtr<RecordingClient> idle = AddClient("idle", u"NID_IDLE");
    // With nothing queued, Process(true) still sends NID_IDLE once. The Process(false) that
    // follows sends nothing.
    EXPECT_FALSE(m_queue->Process(true));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].nid, NIDTable::Intern(u"NID_IDLE"));
    EXPECT_FALSE(m_queue->Process(false));
    EXPECT_EQ(m_log.size(), 1u);

    // A handler that processes the queue it is called from.
    m_log.clear();
    const RCPtr<RecordingClient> value = AddClient("value", u"NID_VALUE_CHANGE");
    // The handler re-enters Process(true) on the queue that is calling it. The log (value, idle,
    // value, idle) shows that each nested call only sends idle, and the outer pass still delivers
    // the second value notification.
    value->onReceive = [&](const ConstRCPtr<LNotification>&) { m_queue->Process(true); };
    PostNew(u"NID_VALUE_CHANGE");
    PostNew(u"NID_VALUE_CHANGE");
    EXPECT_FALSE(m_queue->Process(false));
    EXPECT_EQ(Names(m_log), (Strings{"value", "idle", "value", "idle"}));
}

TEST_F(NotificationQueueTest, FlushDropsWithoutDelivering)
{
    AddClient("A", u"NID_VALUE_CHANGE");
    std::atomic<int> live{0};
    RCPtr<LNotification> notification =
        LNotification::Create(u"NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(new CountingPayload(live)));
    m_queue->Post(notification);
    // After this the queue holds the only reference. Flush returning with live at 0 shows that the
    // payload was freed at once, without any delivery.
    notification = nullptr;
    EXPECT_FALSE(m_queue->Flush());
    EXPECT_EQ(m_queue->GetCount(), 0);
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(m_queue->Process(false));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NotificationQueueTest, ShutdownStopsPostingAndUnlinksTheReceiver)
{
    AddClient("A", u"NID_VALUE_CHANGE");
    const RCPtr<LNotificationReceiver> receiver = m_queue->GetPostingReceiver();
    ASSERT_TRUE(receiver);
    // Each call returns the same receiver. While it is linked, the queue counts two references,
    // one of them internal. After Shutdown these drop to 1 and 0.
    EXPECT_EQ(m_queue->GetPostingReceiver().Get(), receiver.Get());
    EXPECT_EQ(m_queue->GetRefCount(), 2);
    EXPECT_EQ(m_queue->GetInternalRefCount(), 1);
    const RCPtr<LNotification> pending = PostNew(u"NID_VALUE_CHANGE");

    m_queue->Shutdown();
    EXPECT_FALSE(pending->IsPosted());
    EXPECT_EQ(m_queue->GetCount(), 0);
    EXPECT_EQ(m_queue->Post(LNotification::Create(u"NID_VALUE_CHANGE")), E_FAIL);
    // A receiver that has been unlinked answers S_FALSE and queues nothing.
    EXPECT_EQ(receiver->ReceiveNotification(nullptr, LNotification::Create(u"NID_VALUE_CHANGE")), S_FALSE);
    EXPECT_EQ(m_queue->GetCount(), 0);
    EXPECT_FALSE(m_queue->GetPostingReceiver());
    EXPECT_EQ(m_queue->SetDistributor(m_distributor.Get()), E_FAIL);
    EXPECT_EQ(m_queue->GetRefCount(), 1);
    EXPECT_EQ(m_queue->GetInternalRefCount(), 0);
    EXPECT_FALSE(m_queue->Process(true));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(NotificationQueueTest, HandlerThatShutsTheQueueDownEndsThePass)
{
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE");
    // Shutting down inside the first delivery ends the pass. The second notification is dropped
    // unmarked and never logged.
    client->onReceive = [&](const ConstRCPtr<LNotification>&) { m_queue->Shutdown(); };
    PostNew(u"NID_VALUE_CHANGE");
    const RCPtr<LNotification> dropped = PostNew(u"NID_VALUE_CHANGE");
    EXPECT_FALSE(m_queue->Process(false));
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_FALSE(dropped->IsPosted());
}

// A queue shut down by its own handler delivers nothing more in that pass, not even the idle step.
TEST_F(NotificationQueueTest, QueueShutDownDuringAnIdlePassSendsNoIdle)
{
    const RCPtr<RecordingClient> idle = AddClient("idle", u"NID_IDLE");
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE");
    client->onReceive = [&](const ConstRCPtr<LNotification>&) { m_queue->Shutdown(); };
    PostNew(u"NID_VALUE_CHANGE");
    // Even with idle requested, the shutdown inside the pass keeps the idle client from being
    // called.
    EXPECT_FALSE(m_queue->Process(true));
    EXPECT_EQ(Names(m_log), (Strings{"A"}));
}

TEST_F(NotificationQueueTest, PostingReceiverQueuesACopyWithTheSameIdAndData)
{
    AddClient("A", u"NID_VALUE_CHANGE");
    std::atomic<int> live{0};
    const RCPtr<LNotification> original =
        LNotification::Create(u"NID_VALUE_CHANGE", RCPtr<LRefCountedObject>(new CountingPayload(live, 5)));
    // The receiver queues a copy and leaves the original unmarked. The delivered notification has
    // a different address but the same nid.
    EXPECT_EQ(m_queue->GetPostingReceiver()->ReceiveNotification(nullptr, original), S_OK);
    EXPECT_FALSE(original->IsPosted());
    EXPECT_EQ(m_queue->GetCount(), 1);

    m_queue->Process(false);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].notification, original.Get());
    EXPECT_EQ(m_log[0].nid, original->nid);
    // The posting receiver does not accept unregistering, so this returns E_FAIL.
    EXPECT_EQ(m_queue->GetPostingReceiver()->UnregisterNotification(nullptr, original->nid), E_FAIL);
}

// Any thread may post; the test thread drains while they do.
TEST_F(NotificationQueueTest, ManyThreadsPostingAreDeliveredOnceInOrderPerThread)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 3000;
    // Pooling is on so that notifications released by the draining thread are recycled while the
    // posters create new ones at the same time.
    LNotification::SetPoolingEnabled(true);

    // Payload that carries the poster's index and its sequence number. The handler gets it back
    // through DynamicCast from the notification's data.
    struct Stamp : public virtual LRefCountedObject
    {
        Stamp(int t, int s) : thread(t), sequence(s) {}
        int thread;
        int sequence;
    };
    std::vector<std::vector<int>> received(Threads);
    int total = 0;
    const RCPtr<RecordingClient> client = AddClient("drain", u"NID_FIRMWARE_UPDATE_PROGRESS");
    client->onReceive = [&](const ConstRCPtr<LNotification>& notification)
    {
        const RCPtr<Stamp> stamp = DynamicCast<Stamp>(notification->data);
        ASSERT_TRUE(stamp);
        received[size_t(stamp->thread)].push_back(stamp->sequence);
        ++total;
    };

    std::atomic<int> refused{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
    {
        posters.emplace_back(
            [&, t]
            {
                const NID nid = NIDTable::Intern(u"NID_FIRMWARE_UPDATE_PROGRESS");
                for (int s = 0; s < PerThread; ++s)
                {
                    if (m_queue->Post(
                            LNotification::Create(nid, RCPtr<LRefCountedObject>(new Stamp(t, s)))) != S_OK)
                        ++refused;
                }
            });
    }
    // A refused post ends the loop, so a failing queue ends the test instead of spinning. The pass
    // after joining picks up whatever was still queued.
    while (total < Threads * PerThread && refused == 0)
        m_queue->Process(false);
    for (std::thread& poster : posters)
        poster.join();
    m_queue->Process(false);

    EXPECT_EQ(refused, 0);
    EXPECT_EQ(total, Threads * PerThread);
    // Each poster's sequence 0..2999 must arrive complete and in order. How the threads interleave
    // with each other is not checked.
    for (int t = 0; t < Threads; ++t)
    {
        ASSERT_EQ(received[size_t(t)].size(), size_t(PerThread)) << "thread " << t;
        for (int s = 0; s < PerThread; ++s)
            ASSERT_EQ(received[size_t(t)][size_t(s)], s) << "thread " << t;
    }
}

} // namespace
} // namespace VX

namespace VX
{
namespace
{

// Posting threads write the latest-only slots while this thread registers, unregisters and
// drains: every slot access must be ordered (TSan checks it), and no slot may keep a notification
// or its payload alive afterwards.
// Disabled: under ASan, about one run in a hundred (more under load) shows a notification (or its
// payload) freed by the draining thread while a posting thread still releases its own reference,
// with or without pooling. Run it with --gtest_also_run_disabled_tests --gtest_repeat=40.
TEST_F(NotificationQueueTest, LatestOnlySlotsAreSafeWhilePostersRaceRegistration)
{
    LNotification::SetPoolingEnabled(true);
    std::atomic<int> live{0};
    {
        const RCPtr<RecordingClient> steady =
            AddClient("steady", u"NID_SET_STATUS_TEXT", LNotificationDistributor::LatestOnly);
        std::vector<const LNotification*> steadySeen;
        steady->onReceive = [&](const ConstRCPtr<LNotification>& n) { steadySeen.push_back(n.Get()); };

        constexpr int PerPoster = 1500;
        std::atomic<int> finished{0};
        std::vector<std::thread> posters;
        for (int t = 0; t < 2; ++t)
        {
            posters.emplace_back(
                [&]
                {
                    for (int i = 0; i < PerPoster; ++i)
                    {
                        // Keep the backlog small, as a worker waiting for its device does.
                        while (m_queue->GetCount() > 64)
                            std::this_thread::yield();
                        m_queue->Post(LNotification::Create(
                            u"NID_SET_STATUS_TEXT", RCPtr<LRefCountedObject>(new CountingPayload(live))));
                    }
                    ++finished;
                });
        }
        // The rounds go on until both posters finish and at least 50 have run. In each round a
        // fresh latest-only client registers, sees one pass and unregisters while posts arrive.
        for (int round = 0; finished.load() < 2 || round < 50; ++round)
        {
            const RCPtr<RecordingClient> passing(new RecordingClient("passing", m_log));
            passing->Register(m_distributor.Get(), u"NID_SET_STATUS_TEXT",
                              LNotificationDistributor::LatestOnly);
            m_queue->Process(false);
            passing->UnregisterAll();
            // Only the pointers matter here; keep the log small.
            m_log.clear();
            steadySeen.clear();
        }
        for (std::thread& poster : posters)
            poster.join();
        m_queue->Process(false);

        // Once the posters are done, the last post is the one a latest-only client gets.
        steadySeen.clear();
        // With the posters joined and drained, this single post must be the only thing the steady
        // latest-only client receives.
        const RCPtr<LNotification> last = PostNew(u"NID_SET_STATUS_TEXT");
        m_queue->Process(false);
        EXPECT_EQ(steadySeen, std::vector<const LNotification*>{last.Get()});
        steady->UnregisterAll();
    }
    // Switching pooling off frees the pooled notifications and their payloads, so a live count of
    // 0 means that no slot still holds one.
    LNotification::SetPoolingEnabled(false);
    EXPECT_EQ(live.load(), 0);
}

// What a flush leaves is posted after the pass began, so it waits for the next pass.
TEST_F(NotificationQueueTest, FlushInsideAPassEndsIt)
{
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE");
    AddClient("B", u"NID_MOUSE_MOVE");
    const RCPtr<LNotification> first = PostNew(u"NID_VALUE_CHANGE");
    const RCPtr<LNotification> dropped = PostNew(u"NID_VALUE_CHANGE");
    RCPtr<LNotification> late;
    client->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        // Only the first notification triggers the flush. `late` has the id NID_MOUSE_MOVE, so it
        // goes to "B".
        if (n.Get() != first.Get())
            return;
        // The flush removes `dropped` unmarked. The pass then stops, leaving `late`, which was
        // posted after the pass began.
        EXPECT_FALSE(m_queue->Flush());
        late = LNotification::Create(u"NID_MOUSE_MOVE");
        EXPECT_EQ(m_queue->Post(late), S_OK);
    };
    EXPECT_TRUE(m_queue->Process(false));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].notification, first.Get());
    EXPECT_FALSE(dropped->IsPosted());
    EXPECT_TRUE(late->IsPosted());

    EXPECT_FALSE(m_queue->Process(false));
    ASSERT_EQ(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].notification, late.Get());
    EXPECT_FALSE(late->IsPosted());
}

// A throwing handler ends the pass: what the pass had not delivered stays queued in order, and
// no notification keeps a stale posted mark into its next use.
TEST_F(NotificationQueueTest, HandlerThatThrowsLeavesTheRestQueuedInOrder)
{
    // Pooling is on so the notification whose handler threw returns to the pool. `posted` keeps
    // raw addresses because the queue holds the only references.
    LNotification::SetPoolingEnabled(true);
    const RCPtr<RecordingClient> client = AddClient("A", u"NID_VALUE_CHANGE");
    std::vector<const LNotification*> posted;
    for (int i = 0; i < 5; ++i)
        posted.push_back(PostNew(u"NID_VALUE_CHANGE").Get());
    client->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        if (n.Get() == posted[1])
            throw std::runtime_error("handler failed");
    };
    // posted[0] is delivered and posted[1] throws, so posted[2] to posted[4] stay queued, a count
    // of 3.
    EXPECT_THROW(m_queue->Process(false), std::runtime_error);
    EXPECT_EQ(m_queue->GetCount(), 3);

    // The throwing one went back to the pool unmarked: it can be posted again.
    const RCPtr<LNotification> again = LNotification::Create(u"NID_MOUSE_MOVE");
    // The pool is last in, first out. posted[0] was released first and posted[1] later, so the
    // next Create returns posted[1], unmarked.
    EXPECT_EQ(again.Get(), posted[1]);
    EXPECT_FALSE(again->IsPosted());
    EXPECT_EQ(m_queue->Post(again), S_OK);

    m_log.clear();
    client->onReceive = nullptr;
    // `again` has an id with no client, so only posted[2] to posted[4] are logged, in order.
    EXPECT_FALSE(m_queue->Process(false));
    ASSERT_EQ(m_log.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_log[i].notification, posted[i + 2]);
}

} // namespace
} // namespace VX
