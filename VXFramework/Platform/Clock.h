#pragma once

#include <cstdint>

namespace VX
{

// The system millisecond tick and the sleeps of waiting loops. Everything that waits takes its
// time from one of these, so tests can run on a fake clock.
class IClock
{
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; wraps like any 32-bit tick.
    virtual uint32_t GetMilliseconds() = 0;
    // Waits for the given time (a fake clock simply advances).
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The monotonic system clock (steady clock).
IClock& SystemClock();

// Local calendar time: year, month (1-12), day of week (0 = Sunday), day, hour, minute, second,
// milliseconds.
struct LocalTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t dayOfWeek = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t milliseconds = 0;
};

LocalTime GetSystemLocalTime();

} // namespace VX
