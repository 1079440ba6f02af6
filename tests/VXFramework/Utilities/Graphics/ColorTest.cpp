/*
 * These tests cover RGBAColor's conversions between packed ARGB words and float channels. Parse
 * accepts a hex text whose digit count decides which channels change.
 */
#include "VXFramework/Utilities/Graphics/Color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

using VX::RGBAColor;

// Bytes become floats by multiplying with this factor, so the exact comparisons below use byte *
// kByte; 255 * kByte is only equal to 1 within float tolerance (see the check on red).
constexpr float kByte = 0.003921569f;

TEST(ColorTest, FromARGBMultipliesEachByte)
{
    const RGBAColor c(0x80FF0000u);
    EXPECT_EQ(c.red, 255 * kByte);
    EXPECT_EQ(c.green, 0.0f);
    EXPECT_EQ(c.blue, 0.0f);
    EXPECT_EQ(c.alpha, 128 * kByte);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
}

TEST(ColorTest, ToARGBRoundsAndLimits)
{
    struct Case
    {
        RGBAColor color;
        uint32_t expected;
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{1.2f, 0, 0, 1}, 0xFFFF0000u},   {{-0.1f, 0, 0, 1}, 0xFF000000u},
        {{0, 0, 0, 0.5f}, 0x80000000u}, // 127.5 rounds up
        {{0, 0.2f, 0, 0}, 0x00003300u},   {{nan, 0, nan, nan}, 0x00000000u},
        {{inf, -inf, 0, 1}, 0xFFFF0000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.ToARGB(), c.expected) << std::hex << c.expected;
}

TEST(ColorTest, EveryByteSurvivesARoundTrip)
{
    for (uint32_t v = 0; v < 256; ++v)
    {
        // Each channel gets a different function of v, so a swapped or shifted channel would break
        // the round trip.
        const uint32_t argb = v << 24 | (255 - v) << 16 | v << 8 | (v ^ 0x5A);
        EXPECT_EQ(RGBAColor(argb).ToARGB(), argb) << v;
    }
}

TEST(ColorTest, ParseTable)
{
    const RGBAColor start(0.25f, 0.5f, 0.75f, 0.125f);
    struct Case
    {
        const char* text;
        RGBAColor expected;
    };
    // An optional 0x or 0X prefix is allowed. Two digits set alpha only, six set RGB and keep
    // alpha, and eight set all four channels. Any other count, including none after the prefix,
    // leaves the color as it was. A non-hex digit reads as 0.
    const Case cases[] = {
        {"0xFF00FF00", RGBAColor(0xFF00FF00u)},
        {"0XFF00FF00", RGBAColor(0xFF00FF00u)},
        {"80", {start.red, start.green, start.blue, 128 * kByte}},
        {"00ff00", {0, 1 * 255 * kByte, 0, start.alpha}},
        {"12345", start},     // five digits change nothing
        {"123456789", start}, // nine neither
        {"", start},
        {"0x", start},
        {"zz", {start.red, start.green, start.blue, 0}}, // not hex: reads as 0
        {"zzzzzzzz", RGBAColor(0u)},
        {"7fffffff", RGBAColor(0x7FFFFFFFu)},
    };
    for (const Case& c : cases)
    {
        RGBAColor color = start;
        color.Parse(c.text);
        EXPECT_EQ(color, c.expected) << c.text;
    }
    RGBAColor color = start;
    // Parse returns the color itself, so calls can chain; a null text changes nothing.
    EXPECT_EQ(&color.Parse(nullptr), &color);
    EXPECT_EQ(color, start);
}

} // namespace
