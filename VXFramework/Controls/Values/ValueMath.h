#pragma once

#include "VXFramework/ControlBase/Control/ConditionsParam.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Utilities/Graphics/Point.h"

#include <cmath>
#include <cstdint>

namespace VX::ValueMath
{

// The nearest whole pixel (halves away from zero). A number that is no number counts as 0 and
// anything beyond the int range stops at its edge, so no skin or level can make a position wrap.
inline double Near(double v)
{
    return std::isnan(v) ? 0.0 : static_cast<double>(DoubleToLong(v));
}

// A value for the 0..1 scale: NaN is 0, the rest limited to 0..1.
inline double Unit(double v)
{
    if (std::isnan(v) || v < 0)
        return 0.0;
    return v > 1 ? 1.0 : v;
}

inline bool TurnsOn(const LConditionsParam& c, int32_t bits)
{
    return (c.newConditions & bits) && !(c.oldConditions & bits);
}

inline bool TurnsOff(const LConditionsParam& c, int32_t bits)
{
    return (c.oldConditions & bits) && !(c.newConditions & bits);
}

inline bool Changes(const LConditionsParam& c, int32_t bits)
{
    return ((c.oldConditions ^ c.newConditions) & bits) != 0;
}

template <class P> P* Payload(const ConstRCPtr<LNotification>& notification)
{
    return notification ? dynamic_cast<P*>(notification->data.Get()) : nullptr;
}

// The arrow keys' virtual keys (Left, Up, Right, Down) and their key words when pressed.
constexpr uint32_t VirtualKeyOf(uint32_t word)
{
    return (word >> 16) & 0xFFu;
}
constexpr bool IsArrowKey(uint32_t virtualKey)
{
    return virtualKey >= 0x25 && virtualKey <= 0x28;
}
constexpr uint32_t LeftPressed = KeyWords::Left;
constexpr uint32_t UpPressed = KeyWords::Up;
constexpr uint32_t RightPressed = KeyWords::Right;
constexpr uint32_t DownPressed = KeyWords::Down;

} // namespace VX::ValueMath
