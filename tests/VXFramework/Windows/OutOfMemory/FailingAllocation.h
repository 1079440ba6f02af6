#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

// The operator new of this test program, which fails when asked to: the n-th allocation the
// calling thread makes from now on throws std::bad_alloc (the nothrow forms answer null), and with
// persistent every later one as well, until Stop. Other threads allocate as usual.
namespace OutOfMemoryTest
{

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

// Runs prepare, then the operation with its allocation n failing, then check, for n = 1, 2, ...
// until a run in which no allocation failed (the operation made fewer than n). Gives up after limit
// runs. The number of runs in which an allocation failed.
template <class Prepare, class Operation, class Check>
int64_t SweepAllocations(Prepare prepare, Operation operation, Check check, bool persistent = false,
                         int64_t limit = 20000)
{
    for (int64_t n = 1; n <= limit; ++n)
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
            return n - 1;
    }
    return limit;
}

} // namespace OutOfMemoryTest
