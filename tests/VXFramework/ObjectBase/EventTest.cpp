/*
 * Checks Event in auto-reset and manual-reset modes, the reference-counted LEvent shared across
 * threads, and TrafficLight, which stays green for every waiter until it is set red. Tests that
 * need a thread blocked inside Wait first spin on GetWaiterCount. Set is then known to wake a
 * thread that is really waiting, rather than satisfy a later wait.
 */
#include "VXFramework/ObjectBase/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "VXFramework/ObjectBase/TrafficLight.h"

namespace VX
{
namespace
{

// Spins (without sleeping) until the given number of threads are inside a wait.
template <class E> void AwaitWaiters(const E& event, int32_t count)
{
    // The waiter count rises while a thread is inside Wait; yielding keeps this spin from starving
    // the waiters.
    while (event.GetWaiterCount() < count)
        std::this_thread::yield();
}

TEST(Event, AutoResetLetsOneWaitThroughPerSignal)
{
    Event event(true);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    EXPECT_TRUE(event.Set());
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);

    event.Set();
    // On an auto-reset event IsSet takes the signal, so the second call finds it gone.
    EXPECT_TRUE(event.IsSet());
    EXPECT_FALSE(event.IsSet());

    event.Set();
    // Reset clears a pending signal before any wait can take it.
    EXPECT_TRUE(event.Reset());
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Event event(false);
    event.Set();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
        EXPECT_TRUE(event.IsSet());
    }
    event.Reset();
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    EXPECT_FALSE(event.IsSet());
}

TEST(Event, TimedWaitOnAnUnsetEventTimesOutAndLeavesNoWaiter)
{
    Event event(true);
    // A 1 ms wait expires and takes itself back out of the waiter count.
    EXPECT_EQ(event.Wait(1), WAIT_TIMEOUT);
    EXPECT_EQ(event.GetWaiterCount(), 0);
}

TEST(Event, WaiterWakesWhenAnotherThreadSets)
{
    for (bool autoReset : {true, false})
    {
        Event event(autoReset);
        uint32_t result = WAIT_TIMEOUT;
        std::thread waiter([&] { result = event.Wait(INFINITE); });
        AwaitWaiters(event, 1);
        event.Set();
        waiter.join();
        EXPECT_EQ(result, WAIT_OBJECT_0);
        EXPECT_EQ(event.GetWaiterCount(), 0);
        // The auto-reset event gave its one signal to the waiter.
        EXPECT_EQ(event.IsSet(), !autoReset);
    }
}

TEST(Event, EachSignalOfAnAutoResetEventReleasesOneWaiter)
{
    Event event(true);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back(
            [&]
            {
                if (event.Wait(INFINITE) == WAIT_OBJECT_0)
                    woken.fetch_add(1);
            });
    // All three threads must be blocked before the first Set.
    AwaitWaiters(event, 3);
    for (int i = 0; i < 3; ++i)
    {
        event.Set();
        // The next signal goes out only after this one was taken.
        while (woken.load() < i + 1)
            std::this_thread::yield();
    }
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    // The three signals went one to each waiter, leaving the event unset.
    EXPECT_FALSE(event.IsSet());
}

TEST(Event, SharedCountedEventOutlivesItsCreatorsReference)
{
    RCPtr<LEvent> event(new LEvent);
    EXPECT_FALSE(event->IsSet());
    uint32_t result = WAIT_TIMEOUT;
    RCPtr<LEvent> waiterCopy = event;
    // The thread owns its own reference, so the test can drop both of its pointers while the
    // waiter is still blocked.
    std::thread waiter([&result, mine = waiterCopy] { result = mine->Wait(INFINITE); });
    waiterCopy = nullptr;
    AwaitWaiters(*event, 1);
    event->Set();
    // Drops the test's last pointer right after Set; the waiter's copy keeps the event alive until
    // Wait returns.
    event = nullptr;
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0);
}

TEST(TrafficLight, RedUntilSetGreenThenGreenForEveryone)
{
    TrafficLight light;
    EXPECT_FALSE(light.IsSet());
    EXPECT_EQ(light.Wait(0), WAIT_TIMEOUT);

    std::vector<uint32_t> results(3, WAIT_TIMEOUT);
    std::vector<std::thread> waiters;
    for (auto& result : results)
        waiters.emplace_back([&light, &result] { result = light.Wait(INFINITE); });
    AwaitWaiters(light, 3);
    light.SetGreen();
    for (auto& waiter : waiters)
        waiter.join();
    for (uint32_t result : results)
        EXPECT_EQ(result, WAIT_OBJECT_0);
    EXPECT_TRUE(light.IsSet());
    // Asked twice: unlike an auto-reset Event, IsSet does not consume the green state.
    EXPECT_TRUE(light.IsSet());

    light.SetRed();
    EXPECT_FALSE(light.IsSet());
}

} // namespace
} // namespace VX
