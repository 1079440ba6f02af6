/*
 * Drives a RetriggerableThreader, which runs one LThreadWorker task at a time on its own thread,
 * through its rules for triggering, being busy, completing and tearing down. CountingWorker
 * records its runs and can be parked inside DoWork on a Gate, so a test can keep the thread busy
 * and release it at a known point. Each trigger passes a worker, an argument and an optional
 * LEvent, which the threader signals when the task ends. GetLastResult then reports what DoWork
 * returned. Custom ThreadOptions launchers either make thread creation fail or report when the
 * thread really exits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "NotificationTestSupport.h"
#include "VXFramework/Notification/RetriggerableThreader.h"

namespace VX
{
namespace
{

using Testing::Gate;

// A task that counts its runs, can be held inside DoWork, and answers its argument's value.
class CountingWorker : public LThreadWorker
{
public:
    // Opens entered first so a test knows the task has started, then blocks on hold when one is
    // set. The value returned is what GetLastResult later reports: 20 for Argument(20), and -1 for
    // a null argument or one that isn't an LHolder<int>.
    VXRESULT DoWork(const ConstRCPtr<LRefCountedObject>& argument) override
    {
        entered.Open();
        if (hold)
            hold->Wait();
        ++runs;
        const RCPtr<LHolder<int>> value = DynamicCast<LHolder<int>>(argument);
        return value ? value->Value() : -1;
    }

    std::atomic<int> runs{0};
    Gate entered;
    // Borrowed from the test, so it must outlive any task that waits on it.
    Gate* hold = nullptr;
};

// Wraps an int as the base-typed argument that Trigger takes and DoWork casts back.
RCPtr<LRefCountedObject> Argument(int value)
{
    return RCPtr<LRefCountedObject>(new LHolder<int>(value));
}

TEST(RetriggerableThreaderTest, RunsOneTaskPerTriggerAndSignalsItsEnd)
{
    RetriggerableThreader threader(u"worker");
    EXPECT_TRUE(threader.ToString() == u"worker");
    const RCPtr<CountingWorker> worker(new CountingWorker());
    const RCPtr<LEvent> done(new LEvent());
    for (int i = 1; i <= 3; ++i)
    {
        // Each round triggers only after the previous task has signalled done, so the threader is
        // idle and accepts the task. The values 10, 20 and 30 come back in turn as the last
        // result.
        ASSERT_EQ(threader.Trigger(worker, Argument(i * 10), done, 0), S_OK);
        ASSERT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
        // Signalled only once the worker is free again.
        EXPECT_FALSE(threader.IsBusy());
        EXPECT_EQ(worker->runs, i);
        EXPECT_EQ(threader.GetLastResult(), i * 10);
    }
    // The worker let go of the task and its argument.
    EXPECT_EQ(worker->GetRefCount(), 1);
}

TEST(RetriggerableThreaderTest, TriggerWhileBusyIsRefusedAndTheFirstTaskRunsOnce)
{
    RetriggerableThreader threader(u"");
    Gate hold;
    const RCPtr<CountingWorker> worker(new CountingWorker());
    worker->hold = &hold;
    const RCPtr<CountingWorker> other(new CountingWorker());
    const RCPtr<LEvent> done(new LEvent());

    ASSERT_EQ(threader.Trigger(worker, Argument(1), done, 0), S_OK);
    worker->entered.Wait();
    EXPECT_TRUE(threader.IsBusy());
    // Refused while the first task is parked in DoWork. The refused call leaves done unsignalled,
    // and other never runs.
    EXPECT_EQ(threader.Trigger(other, Argument(2), done, 0), E_FAIL);
    EXPECT_EQ(done->Wait(0), WAIT_TIMEOUT);

    hold.Open();
    ASSERT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(worker->runs, 1);
    EXPECT_EQ(other->runs, 0);
    EXPECT_EQ(threader.GetLastResult(), 1);
}

TEST(RetriggerableThreaderTest, QuickRetriggerNeverSeesTheSignalOfTheTaskBefore)
{
    RetriggerableThreader threader(u"");
    const RCPtr<LEvent> done(new LEvent());
    Gate hold;
    const RCPtr<CountingWorker> quick(new CountingWorker());
    const RCPtr<CountingWorker> slow(new CountingWorker());
    slow->hold = &hold;

    // A null argument makes DoWork return -1; only the signal matters here.
    ASSERT_EQ(threader.Trigger(quick, nullptr, done, 0), S_OK);
    ASSERT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
    // Set again without waiting: the new trigger resets it, so only the new task can signal it.
    done->Set();
    ASSERT_EQ(threader.Trigger(slow, nullptr, done, 0), S_OK);
    slow->entered.Wait();
    // Had the trigger not reset done, this wait would succeed at once, and the test could not tell
    // the two tasks' signals apart.
    EXPECT_EQ(done->Wait(0), WAIT_TIMEOUT);
    hold.Open();
    EXPECT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(slow->runs, 1);
}

TEST(RetriggerableThreaderTest, TaskWithoutCompletionEventStillFreesTheWorker)
{
    RetriggerableThreader threader(u"");
    const RCPtr<CountingWorker> worker(new CountingWorker());
    ASSERT_EQ(threader.Trigger(worker, nullptr, nullptr, 0), S_OK);
    // No event to wait on: the next trigger is accepted once the first task has ended.
    const RCPtr<LEvent> done(new LEvent());
    // Trigger returns E_FAIL while the first task still runs, so this loop yields until the
    // trigger is accepted. A threader that never freed itself would hang here.
    while (threader.Trigger(worker, nullptr, done, 0) != S_OK)
        std::this_thread::yield();
    ASSERT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(worker->runs, 2);
}

TEST(RetriggerableThreaderTest, WorkerWithoutARunningThreadRefusesTasks)
{
    // The launcher throws the same system_error that a failed thread creation raises, so the
    // threader is built with no running thread.
    ThreadOptions options;
    options.launcher = [](std::function<void()>) -> std::thread
    { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
    const RCPtr<CountingWorker> worker(new CountingWorker());
    const RCPtr<LEvent> done(new LEvent());
    {
        RetriggerableThreader threader(u"", options);
        // The task is refused, not queued. Once the threader is destroyed, the worker is back to
        // the test's single reference, so nothing kept hold of it.
        EXPECT_EQ(threader.Trigger(worker, nullptr, done, 0), E_FAIL);
        EXPECT_FALSE(threader.IsBusy());
    }
    EXPECT_EQ(worker->runs, 0);
    EXPECT_EQ(worker->GetRefCount(), 1);
}

// The launcher reports when the worker's thread has really ended.
ThreadOptions ObservedThread(std::shared_ptr<Gate> ended, uint32_t teardownMs)
{
    // Combines the given teardown join time with a launcher that runs the threader's routine and
    // then opens ended. The gate is shared, so a thread left running after teardown still holds
    // it.
    ThreadOptions options;
    options.teardownJoinMs = teardownMs;
    options.launcher = [ended](std::function<void()> routine)
    {
        return std::thread(
            [routine = std::move(routine), ended]
            {
                routine();
                ended->Open();
            });
    };
    return options;
}

TEST(RetriggerableThreaderTest, TeardownJoinsTheIdleWorkerThread)
{
    auto ended = std::make_shared<Gate>();
    {
        // 60000 ms gives the destructor ample time to join the idle thread.
        RetriggerableThreader threader(u"", ObservedThread(ended, 60000));
        const RCPtr<CountingWorker> worker(new CountingWorker());
        const RCPtr<LEvent> done(new LEvent());
        ASSERT_EQ(threader.Trigger(worker, nullptr, done, 0), S_OK);
        ASSERT_EQ(done->Wait(INFINITE), WAIT_OBJECT_0);
        // Between tasks the thread is idle but alive; it ends only when the threader is destroyed.
        EXPECT_FALSE(ended->IsOpen());
    }
    // Joined, not detached: the thread had ended before the destructor returned.
    EXPECT_TRUE(ended->IsOpen());
}

TEST(RetriggerableThreaderTest, TaskStuckAtTeardownIsLeftRunningAndFinishesSafely)
{
    auto ended = std::make_shared<Gate>();
    auto hold = std::make_shared<Gate>();
    // worker and done are declared outside the threader's block, so they stay valid for a task
    // that outlives the threader.
    const RCPtr<CountingWorker> worker(new CountingWorker());
    worker->hold = hold.get();
    const RCPtr<LEvent> done(new LEvent());
    ::testing::internal::CaptureStderr();
    {
        // With zero teardown time the destructor cannot wait for the parked task, so it logs that
        // the thread was left detached.
        RetriggerableThreader threader(u"", ObservedThread(ended, 0));
        ASSERT_EQ(threader.Trigger(worker, nullptr, done, 0), S_OK);
        worker->entered.Wait();
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("detached"), std::string::npos) << logged;
    // The worker still holds its task; finishing it touches only what the thread kept alive.
    hold->Open();
    // Waiting for ended guarantees the routine has returned, so the checks below see the task's
    // final effects and its released references.
    ended->Wait();
    EXPECT_EQ(done->Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(worker->runs, 1);
    EXPECT_EQ(worker->GetRefCount(), 1);
}

} // namespace
} // namespace VX
