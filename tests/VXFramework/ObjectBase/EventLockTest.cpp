/*
 * Checks EventLock through its lock word, which is 0 when free, 1 when held and 2 once some thread
 * has had to wait for it. Also checks that EventLockGuard locks for the length of a scope.
 */
#include "VXFramework/ObjectBase/EventLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace VX
{
namespace
{

TEST(EventLock, FreeLockIsTakenAtOnce)
{
    EventLock lock;
    EXPECT_EQ(lock.GetLockWord(), 0);
    lock.Lock();
    EXPECT_EQ(lock.GetLockWord(), 1);
    lock.Unlock();
    EXPECT_EQ(lock.GetLockWord(), 0);
}

TEST(EventLock, ContenderWaitsMarksTheWordAndGetsTheLockOnUnlock)
{
    EventLock lock;
    lock.Lock();
    std::atomic<bool> taken{false};
    // Written by the second thread before its Unlock and read only after join, so it needs no
    // atomic.
    int wordWhileHeldBySecond = -1;
    std::thread second(
        [&]
        {
            lock.Lock();
            taken = true;
            wordWhileHeldBySecond = lock.GetLockWord();
            lock.Unlock();
        });
    // The contender writes 2 before it waits.
    while (lock.GetLockWord() != 2)
        std::this_thread::yield();
    EXPECT_FALSE(taken.load());
    lock.Unlock();
    second.join();
    EXPECT_TRUE(taken.load());
    // A thread that had to wait takes the lock with the word at 2, not 1, and its Unlock still
    // brings the word back to 0.
    EXPECT_EQ(wordWhileHeldBySecond, 2);
    EXPECT_EQ(lock.GetLockWord(), 0);

    // The extra signal left by the second unlock does no harm.
    lock.Lock();
    EXPECT_EQ(lock.GetLockWord(), 1);
    lock.Unlock();
}

TEST(EventLock, GuardKeepsConcurrentIncrementsExact)
{
    EventLock lock;
    // A plain long: only the lock keeps the 4 × 5000 = 20000 increments from being lost.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    EventLockGuard guard(lock);
                    ++counter;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * 5000);
    EXPECT_EQ(lock.GetLockWord(), 0);
}

TEST(EventLock, GuardUnlocksWhenAnExceptionLeavesTheScope)
{
    EventLock lock;
    try
    {
        EventLockGuard guard(lock);
        // Unwinding destroys the guard, which has to release the lock.
        throw 1;
    }
    catch (int)
    {
    }
    EXPECT_EQ(lock.GetLockWord(), 0);
}

} // namespace
} // namespace VX
