/*
 * Checks Thread, which runs a plain callback with user data on a thread created through a launcher
 * that can be injected. Start runs the callback at most once, Join waits with a timeout, and a
 * Join before Start marks the thread finished without running it. Task parks on an optional Gate
 * and records its run count and the nice value seen inside the thread. A failing launcher and an
 * observing launcher cover threads that cannot be created and threads that outlive teardown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include <sys/resource.h>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/Thread.h"

namespace VX
{
namespace
{

using Testing::Gate;

// What a test thread does: waits for its gate (when given), records, and reports its end.
struct Task
{
    Gate* release = nullptr;
    std::atomic<int> runs{0};
    std::atomic<int> nice{-100};
    Gate started;

    // Runs on the new thread: opens started, waits on release if one is set, then reads the nice
    // value with getpriority from inside the thread. Priority changes made while it was parked are
    // therefore visible.
    static uint32_t Run(void* userData)
    {
        Task* task = static_cast<Task*>(userData);
        task->started.Open();
        if (task->release)
            task->release->Wait();
        task->nice = getpriority(PRIO_PROCESS, 0);
        ++task->runs;
        return 7;
    }
};

ThreadLauncher FailingLauncher()
{
    // Throws the same error that thread creation reports when the system is out of resources.
    return [](std::function<void()>) -> std::thread
    { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
}

TEST(ThreadTest, StartRunsTheCallbackOnceAndJoinWaitsForIt)
{
    Task task;
    Thread thread(&Task::Run, &task);
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start());
    EXPECT_TRUE(thread.Join(INFINITE));
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(task.runs, 1);
}

TEST(ThreadTest, JoinOfANeverStartedThreadSkipsTheCallback)
{
    Task task;
    {
        Thread thread(&Task::Run, &task);
        // Join on a thread that was never started succeeds at once and marks it finished. Start
        // then refuses, so the callback never runs.
        EXPECT_TRUE(thread.Join(0));
        EXPECT_TRUE(thread.IsFinished());
        EXPECT_FALSE(thread.Start());
    }
    EXPECT_EQ(task.runs, 0);
}

TEST(ThreadTest, JoinTimesOutWhileTheCallbackRuns)
{
    Gate release;
    Task task;
    task.release = &release;
    Thread thread(&Task::Run, &task);
    ASSERT_TRUE(thread.Start());
    task.started.Wait();
    // Join(0) only polls, returning false while the callback is parked on release.
    EXPECT_FALSE(thread.Join(0));
    EXPECT_FALSE(thread.IsFinished());
    release.Open();
    EXPECT_TRUE(thread.Join(INFINITE));
    EXPECT_EQ(task.runs, 1);
}

TEST(ThreadTest, ThreadThatCannotBeCreatedNeverRuns)
{
    Task task;
    Thread thread(&Task::Run, &task, ThreadOptions{60000, FailingLauncher()});
    // A creation failure leaves the thread finished: Join returns at once, and both priority calls
    // fail because there is no thread to apply them to.
    EXPECT_FALSE(thread.Start());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_TRUE(thread.Join(INFINITE));
    EXPECT_FALSE(thread.SetPriority(0));
    EXPECT_FALSE(thread.SetPriorityBoost(false));
    EXPECT_EQ(task.runs, 0);
}

TEST(ThreadTest, PriorityBecomesTheThreadsNiceValue)
{
    Gate release;
    Task task;
    task.release = &release;
    Thread thread(&Task::Run, &task);
    // Below normal before the start is applied when the thread begins; lowest while it runs.
    EXPECT_TRUE(thread.SetPriority(-1));
    ASSERT_TRUE(thread.Start());
    task.started.Wait();
    EXPECT_TRUE(thread.SetPriority(-2));
    release.Open();
    ASSERT_TRUE(thread.Join(INFINITE));
    // The -2 set while the thread ran replaced the -1 set before start, and the test expects it to
    // read back as nice 10.
    EXPECT_EQ(task.nice, 10);
    EXPECT_TRUE(thread.SetPriorityBoost(false));
}

TEST(ThreadTest, ThreadThatOutlivesTheTeardownIsDetachedNotKilled)
{
    auto release = std::make_shared<Gate>();
    auto ended = std::make_shared<Gate>();
    // Task, gates and launcher state are shared, so they stay alive for the detached thread after
    // the Thread object is gone.
    auto task = std::make_shared<Task>();
    task->release = release.get();
    // The launcher reports when the routine, state and all, is done with.
    ThreadLauncher launcher = [ended](std::function<void()> routine)
    {
        return std::thread(
            [routine = std::move(routine), ended]
            {
                routine();
                ended->Open();
            });
    };
    ::testing::internal::CaptureStderr();
    {
        // With zero as the join time, the destructor returns while the callback is still parked,
        // logs that the thread was left running detached, and runs stays 0.
        Thread thread(&Task::Run, task.get(), ThreadOptions{0, launcher});
        ASSERT_TRUE(thread.Start());
        task->started.Wait();
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("left running detached"), std::string::npos) << logged;
    EXPECT_EQ(task->runs, 0);
    release->Open();
    // Waiting for ended shows the detached thread finished the callback after its owner was
    // destroyed.
    ended->Wait();
    EXPECT_EQ(task->runs, 1);
}

} // namespace
} // namespace VX
