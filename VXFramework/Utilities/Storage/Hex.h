#pragma once

// Hex digits, read and written. Header-only and free of other framework headers on purpose: the
// settings library and the simulated controller, which link no part of the framework, use it too.

#include <cstddef>
#include <cstdint>
#include <string>

namespace VX
{

enum class HexCase
{
    Lower,
    Upper,
};

// The value of a hex digit (0-9, A-F, a-f) of any character type; -1 for any other character.
template <class C> constexpr int HexDigitValue(C c)
{
    if (c >= C('0') && c <= C('9'))
        return int(c - C('0'));
    if (c >= C('A') && c <= C('F'))
        return int(c - C('A')) + 10;
    if (c >= C('a') && c <= C('f'))
        return int(c - C('a')) + 10;
    return -1;
}

// The digit of the low four bits of value.
constexpr char HexDigit(unsigned value, HexCase letters = HexCase::Lower)
{
    return (letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

// Two digits a byte, high digit first, nothing between the bytes.
inline std::string HexBytes(const uint8_t* data, size_t length, HexCase letters = HexCase::Lower)
{
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i)
    {
        out.push_back(HexDigit(data[i] >> 4, letters));
        out.push_back(HexDigit(data[i], letters));
    }
    return out;
}

} // namespace VX
