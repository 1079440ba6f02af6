#pragma once

#include <cstdint>

namespace VX
{

// The splash bar's position and its animation: a step every tick (4 ticks a second), seconds * 4
// steps in all. Positions stay within 0-100; a step past 100 starts over from 0, as a progress
// bar's step does.
class SplashProgress
{
public:
    static constexpr int32_t TicksPerSecond = 4;
    static constexpr uint32_t TickMilliseconds = 250;

    // Sets the position and ends an animation.
    void SetPosition(int32_t position);
    // Starts from start towards end. Less than one second sets the end position at once.
    void Animate(int32_t start, int32_t end, int32_t seconds);
    // One timer tick: one step; false once the animation has ended (or none runs).
    bool Tick();

    int32_t GetPosition() const { return m_position; }
    int32_t GetStep() const { return m_step; }
    bool IsAnimating() const { return m_remaining > 0; }

private:
    int32_t m_position = 0;
    int32_t m_step = 0;
    int32_t m_remaining = 0;
};

} // namespace VX
