/*
 * Checks that Mutex can be locked again by the thread holding it while every other thread still
 * waits for it. A nested MutexLock on the holding thread does not block. A second thread's lock
 * waits until the outermost lock is gone. Nested locks taken in four threads keep a shared counter
 * exact.
 */
#include "VXFramework/ObjectBase/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace VX
{
namespace
{

TEST(Mutex, HolderMayLockAgainAndOthersWaitForTheLastUnlock)
{
    Mutex mutex;
    int stage = 0; // guarded by mutex
    int seenByOther = -1;
    std::atomic<bool> otherStarted{false};
    std::thread other;
    {
        MutexLock outer(mutex);
        other = std::thread(
            [&]
            {
                otherStarted = true;
                // This lock is built from a pointer, the others from a reference. It blocks until
                // outer is destroyed, so stage can only be read after it became 2.
                MutexLock lock(&mutex);
                seenByOther = stage;
            });
        // The flag makes it likely, though not certain, that the other thread is already waiting
        // before the nested lock is taken.
        while (!otherStarted)
            std::this_thread::yield();
        {
            MutexLock inner(mutex);
            stage = 1;
        }
        // Still held through the outer lock.
        stage = 2;
    }
    other.join();
    EXPECT_EQ(seenByOther, 2);
}

TEST(Mutex, KeepsConcurrentIncrementsExact)
{
    Mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    MutexLock lock(mutex);
                    MutexLock again(mutex);
                    ++counter;
                }
            });
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 5000 increments each, with a nested lock every time. A lost update or a hang
    // on the re-entry would show here.
    EXPECT_EQ(counter, 4 * 5000);
}

} // namespace
} // namespace VX
