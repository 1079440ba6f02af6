#pragma once

#include <algorithm>

namespace VX
{

// Control geometry stays where a double still holds every whole number exactly (|v| <= 2^52), and a
// size not above one step at 1.0 (2^-52) holds nothing.
inline constexpr double Limit52 = 4503599627370496.0;
inline constexpr double Epsilon52 = 2.220446049250313e-16;

// A coordinate brought within +-2^52.
inline double Saturate(double value)
{
    return std::clamp(value, -Limit52, Limit52);
}

} // namespace VX
