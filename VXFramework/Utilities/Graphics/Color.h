#pragma once

#include <cstdint>

namespace VX
{

// A colour as four floats, nominally 0 to 1. Packed ARGB has alpha in bits 24-31, then red, green
// and blue.
struct RGBAColor
{
    // 1/255 as a float; bytes are multiplied by it, not divided.
    static constexpr float ByteScale = 0.003921569f;

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    constexpr RGBAColor() = default;
    constexpr RGBAColor(float r, float g, float b, float a) : red(r), green(g), blue(b), alpha(a) {}
    explicit RGBAColor(uint32_t argb) { FromARGB(argb); }

    void FromARGB(uint32_t argb);
    // Each channel times 255, rounded half away from zero and limited to 0-255 (NaN gives 0).
    uint32_t ToARGB() const;
    // Reads an optional "0x" and then 2 (alpha), 6 (red, green, blue) or 8 (ARGB) hex digits; any
    // other length, or a null text, leaves the colour unchanged. Text that is not hex reads as 0.
    RGBAColor& Parse(const char* text);

    friend constexpr bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

} // namespace VX
