#pragma once

#include "VXFramework/ObjectBase/Event.h"

namespace VX
{

// A manual-reset gate: green lets every waiter through until it is set red again.
class TrafficLight : private Event
{
public:
    TrafficLight() : Event(false) {}

    bool SetGreen() { return Set(); }
    bool SetRed() { return Reset(); }

    using Event::GetWaiterCount;
    using Event::IsSet;
    using Event::Wait;
};

} // namespace VX
