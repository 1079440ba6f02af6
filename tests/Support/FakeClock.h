#pragma once

#include "VXFramework/Platform/Clock.h"

#include <cstdint>

namespace VX::Test
{

// A clock that advances only when told to (or when something sleeps on it).
class FakeClock : public IClock
{
public:
    explicit FakeClock(uint32_t start = 0) : now(start) {}

    uint32_t GetMilliseconds() override { return now; }
    void Sleep(uint32_t milliseconds) override
    {
        now += milliseconds;
        ++sleeps;
        if (onSleep)
            onSleep();
    }

    uint32_t now = 0;
    int sleeps = 0;
    void (*onSleep)() = nullptr;
};

} // namespace VX::Test
