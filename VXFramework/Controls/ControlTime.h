#pragma once

#include <cstdint>

namespace VX
{

// The application's millisecond clock as the controls read it (the control services' tick, which a
// test replaces), and the seconds between two readings. The difference is taken unsigned, so the
// tick's wrap after 2^32 ms does no harm.
uint32_t GetControlMilliseconds();
double SecondsBetween(uint32_t earlier, uint32_t later);
// True when a countdown in seconds has run out; sums of millisecond steps in floating point leave
// dust (0.1 - 10 x 0.01 is not 0), which must not cost a whole extra step.
inline bool HasRunOut(double remaining)
{
    return remaining <= 1e-9;
}

} // namespace VX
