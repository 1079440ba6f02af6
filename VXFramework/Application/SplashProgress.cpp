/*
 * Moves the splash bar by a fixed integer step: Animate sets the step and the number of ticks, and
 * each Tick spends one of them.
 */
#include "VXFramework/Application/SplashProgress.h"

#include <algorithm>

namespace VX
{

void SplashProgress::SetPosition(int32_t position)
{
    m_remaining = 0;
    m_position = std::clamp(position, 0, 100);
}

void SplashProgress::Animate(int32_t start, int32_t end, int32_t seconds)
{
    start = std::clamp(start, 0, 100);
    end = std::clamp(end, 0, 100);
    if (seconds < 1)
    {
        SetPosition(end);
        return;
    }
    m_position = start;
    const int64_t ticks = int64_t(seconds) * TicksPerSecond;
    // Integer division: 0 to 100 in 10 seconds is 40 ticks of step 2, which ends at 80, not 100.
    m_step = int32_t((end - start) / ticks);
    m_remaining = int32_t(std::min<int64_t>(ticks, 0x7FFFFFFF));
}

bool SplashProgress::Tick()
{
    if (m_remaining <= 0)
        return false;
    m_position += m_step;
    if (m_position > 100)
        m_position -= 100;
    if (m_position < 0)
        m_position = 0;
    // The last tick still moves the bar but returns false, so exactly `ticks` steps are taken in
    // all.
    if (m_remaining >= 2)
    {
        --m_remaining;
        return true;
    }
    m_remaining = 0;
    return false;
}

} // namespace VX
