#pragma once

#include "Tools/FwSim/Clock.h"

#include <thread>

namespace fwsim
{

class SteadyClock : public Clock
{
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    // Timed wake-ups come tens of microseconds late, which would add up over thousands of
    // reports; the last stretch before a deadline is waited out by yielding instead.
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   TimePoint deadline) override
    {
        constexpr auto kYieldStretch = std::chrono::microseconds(200);
        if (deadline - Now() > kYieldStretch)
        {
            cv.wait_until(lock, deadline - kYieldStretch);
            return;
        }
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) override { cv.wait(lock); }
};

} // namespace fwsim
