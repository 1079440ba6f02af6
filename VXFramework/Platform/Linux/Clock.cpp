/*
 * Gives the framework its clock. A single SteadyClock, built on the first SystemClock call and
 * kept for the life of the process, reads milliseconds from the monotonic clock and sleeps the
 * calling thread. GetSystemLocalTime splits the current wall-clock time into local calendar
 * fields.
 */
#include "VXFramework/Platform/Clock.h"

#include <chrono>
#include <ctime>
#include <sys/time.h>
#include <thread>

namespace VX
{

namespace
{

class SteadyClock final : public IClock
{
public:
    uint32_t GetMilliseconds() override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        // The count is cut to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }

    void Sleep(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

IClock& SystemClock()
{
    static SteadyClock clock;
    return clock;
}

LocalTime GetSystemLocalTime()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    LocalTime time;
    // struct tm counts years from 1900 and months from 0, so tm_mon 0 (January) becomes month 1.
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.dayOfWeek = local.tm_wday;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    // Microseconds are truncated, not rounded: 999999 becomes 999.
    time.milliseconds = static_cast<int32_t>(now.tv_usec / 1000);
    return time;
}

} // namespace VX
