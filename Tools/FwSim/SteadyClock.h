#pragma once

#include "Tools/FwSim/Clock.h"

namespace fwsim
{

class SteadyClock : public Clock
{
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   TimePoint deadline) override
    {
        cv.wait_until(lock, deadline);
    }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) override { cv.wait(lock); }
};

} // namespace fwsim
