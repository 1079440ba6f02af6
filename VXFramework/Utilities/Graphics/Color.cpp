/*
 * Converts colours between four float channels and packed ARGB bytes, and reads hex text into some
 * or all channels.
 */
#include "VXFramework/Utilities/Graphics/Color.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace VX
{

namespace
{

uint32_t ChannelToByte(float channel)
{
    const float v = channel * 255.0f;
    // The negated test also sends NaN to 0.
    if (!(v > 0.0f)) // negative, zero and NaN
        return 0;
    if (v >= 255.0f)
        return 255;
    // Rounds to nearest: 0.5 gives 127.5, plus 0.5 is 128.
    return static_cast<uint32_t>(v + 0.5f);
}

} // namespace

void RGBAColor::FromARGB(uint32_t argb)
{
    alpha = float((argb >> 24) & 0xFF) * ByteScale;
    red = float((argb >> 16) & 0xFF) * ByteScale;
    green = float((argb >> 8) & 0xFF) * ByteScale;
    blue = float(argb & 0xFF) * ByteScale;
}

uint32_t RGBAColor::ToARGB() const
{
    return ChannelToByte(alpha) << 24 | ChannelToByte(red) << 16 | ChannelToByte(green) << 8 |
           ChannelToByte(blue);
}

RGBAColor& RGBAColor::Parse(const char* text)
{
    if (!text)
        return *this;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    const size_t length = std::strlen(text);
    if (length != 2 && length != 6 && length != 8)
        return *this;
    // A 32-bit target: the hex digits never fill more than 8 of them.
    uint32_t v = 0;
    // The width of 8 stops the read at 8 digits; a failed read leaves 0.
    if (std::sscanf(text, "%08" SCNx32, &v) != 1)
        v = 0;
    // Two digits set only alpha; six digits leave alpha unchanged. For "80", alpha becomes 128 ×
    // ByteScale, about 0.502.
    if (length == 2)
    {
        alpha = float(v & 0xFF) * ByteScale;
    }
    else if (length == 6)
    {
        red = float((v >> 16) & 0xFF) * ByteScale;
        green = float((v >> 8) & 0xFF) * ByteScale;
        blue = float(v & 0xFF) * ByteScale;
    }
    else
    {
        FromARGB(v);
    }
    return *this;
}

} // namespace VX
