#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fwsim
{

// Time as the simulator sees it; tests replace it so that nothing waits for real.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() = 0;
    // Waits for a notification on cv or for the deadline; may return early.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           TimePoint deadline) = 0;
    // Waits for a notification on cv; may return early.
    virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv) = 0;
};

} // namespace fwsim
