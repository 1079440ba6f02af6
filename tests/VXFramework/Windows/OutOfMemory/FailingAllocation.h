#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

// The operator new of this test program, which fails when asked to: the n-th allocation the
// calling thread makes from now on throws std::bad_alloc (the nothrow forms answer null), and with
// persistent every later one as well, until Stop. Other threads allocate as usual.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_OOM_TEST_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FW_OOM_TEST_LEAK_CHECK 1
#endif
#ifdef FW_OOM_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace OutOfMemoryTest
{

// While memory stays short a notification registration may not be undone (undoing it needs
// memory), and it keeps what it links alive: such objects are never freed, though nothing points
// into freed memory. For the scope, the leak checker of the sanitizer build does not count what is
// allocated (the sweeps with memory that stays short use it; single failures leak nothing).
class LeaksAllowed
{
public:
    LeaksAllowed()
    {
#ifdef FW_OOM_TEST_LEAK_CHECK
        __lsan_disable();
#endif
    }
    ~LeaksAllowed()
    {
#ifdef FW_OOM_TEST_LEAK_CHECK
        __lsan_enable();
#endif
    }
    LeaksAllowed(const LeaksAllowed&) = delete;
    LeaksAllowed& operator=(const LeaksAllowed&) = delete;
};

class FailingAllocation
{
public:
    static void FailAt(int64_t n, bool persistent);
    // No more failures; the allocations counted since FailAt.
    static int64_t Stop();
    // Whether an allocation failed since FailAt.
    static bool HasFailed();
};

// What one run of a sweep saw: whether an allocation failed in it, what the operation raised (when
// it did), and the run's number (the allocation that failed).
struct SweepRun
{
    bool failed = false;
    bool threw = false;
    std::string what;
    int64_t n = 0;
};

// The step between the allocations a sweep fails: each one in the plain build; under the
// sanitizers, whose allocations cost many times more, every seventh (the runs still differ in where
// the failure lands, and every run is checked for what the sanitizers catch).
inline int64_t SweepStep()
{
#ifdef FW_SANITIZED_BUILD
    return 7;
#else
    return 1;
#endif
}

// Runs prepare, then the operation with its allocation n failing, then check, for n = 1, 1 + step,
// ... until a run in which no allocation failed (the operation made fewer than n). Gives up past
// allocation limit. The number of runs in which an allocation failed.
template <class Prepare, class Operation, class Check>
int64_t SweepAllocations(Prepare prepare, Operation operation, Check check, bool persistent = false,
                         int64_t limit = 20000)
{
    int64_t runs = 0;
    for (int64_t n = 1; n <= limit; n += SweepStep())
    {
        prepare();
        SweepRun run;
        run.n = n;
        FailingAllocation::FailAt(n, persistent);
        try
        {
            operation();
        }
        catch (const std::exception& error)
        {
            run.threw = true;
            // The text is copied once allocations work again.
            run.failed = FailingAllocation::HasFailed();
            FailingAllocation::Stop();
            run.what = error.what();
        }
        if (!run.threw)
            run.failed = FailingAllocation::HasFailed();
        FailingAllocation::Stop();
        check(run);
        if (!run.failed)
            return runs;
        ++runs;
    }
    return runs;
}

} // namespace OutOfMemoryTest
