// A notification's last release keeps it for reuse, which may need memory on a thread that has
// pooled nothing yet (its spares are listed) or whose spares are full (the shared part grows), and
// at that thread's exit. Short of memory none of it may raise: the release runs in destructors.
#include "FailingAllocation.h"
#include "VXFramework/Notification/Notification.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace OutOfMemoryTest;

namespace
{

struct ReleaseRun
{
    bool failed = false; // an allocation failed
    bool threw = false;
};

// Releases the notifications on a new thread whose allocation n fails (with persistent, every one
// from n on, also through the thread's exit, where its spares are handed back).
ReleaseRun ReleaseOnANewThread(std::vector<VX::RCPtr<VX::LNotification>>& notifications, int64_t n,
                               bool persistent)
{
    ReleaseRun run;
    std::thread thread(
        [&]
        {
            FailingAllocation::FailAt(n, persistent);
            try
            {
                notifications.clear();
            }
            catch (...)
            {
                run.threw = true;
            }
            run.failed = FailingAllocation::HasFailed();
            if (!persistent)
                FailingAllocation::Stop();
        });
    thread.join();
    return run;
}

TEST(NotificationReleaseShortOfMemory, ALastReleaseNeverRaisesAndNothingIsLostOrKeptTwice)
{
    VX::LNotification::SetPoolingEnabled(true);
    // More than a thread's spares hold, so the shared part grows too.
    constexpr int Count = 40;
    for (const bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent ? "memory stays short" : "one allocation fails");
        for (int64_t n = 1; n <= 50; n += SweepStep())
        {
            SCOPED_TRACE("allocation " + std::to_string(n));
            // A clean start: nothing pooled, so what the run keeps can be counted.
            VX::LNotification::SetPoolingEnabled(false);
            VX::LNotification::SetPoolingEnabled(true);
            std::vector<VX::RCPtr<VX::LNotification>> notifications;
            for (int i = 0; i < Count; ++i)
                notifications.push_back(VX::LNotification::Create(u"NID_OOM_RELEASE"));
            const ReleaseRun run = ReleaseOnANewThread(notifications, n, persistent);
            EXPECT_FALSE(run.threw);
            // Each was pooled or freed, never both: the pool holds at most what was released, and
            // every pooled one comes back whole.
            const int32_t pooled = VX::LNotification::GetPoolCount();
            EXPECT_LE(pooled, Count);
            std::vector<VX::RCPtr<VX::LNotification>> again;
            for (int32_t i = 0; i < pooled; ++i)
            {
                again.push_back(VX::LNotification::Create(u"NID_OOM_AGAIN"));
                ASSERT_TRUE(again.back());
                EXPECT_EQ(again.back()->GetRefCount(), 1);
            }
            if (!run.failed)
                break;
        }
    }
}

} // namespace
