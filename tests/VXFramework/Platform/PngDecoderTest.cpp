/*
 * Checks that DecodePng refuses damaged input and leaves no picture behind, and that its sink
 * overload reports the size before any pixel is written. Most damaged cases come from the built-in
 * 32 x 32 icon: it is cut short, has a byte flipped, has its signature broken, or has its header
 * rewritten to a huge size with the header checksum recomputed, so that only the size limit can
 * refuse it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FwEmbed.h"
#include "VXFramework/Platform/PngDecoder.h"

using namespace VX;

namespace
{

// The program's icon as built into this test program.
std::vector<unsigned char> IconBytes()
{
    const FwResource* found = FwFindResource("ICON", "128");
    // An absent resource gives an empty vector, so the tests fail on their size assertions instead
    // of reading out of range.
    if (!found)
        return {};
    return std::vector<unsigned char>(found->data, found->data + found->size);
}

// Writes the value big-endian, as PNG stores integers: 60000 = 0x0000EA60 becomes the bytes 00 00
// EA 60 at at..at+3. There is no bounds check, so the caller keeps at+3 inside the vector.
void Put32(std::vector<unsigned char>& png, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        png[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// The header chunk's checksum, so a changed size still reads as a valid header.
void FixHeaderCrc(std::vector<unsigned char>& png)
{
    // CRC-32 runs over bytes 12..28, the 4-byte chunk type plus the 13 header data bytes that
    // follow the 8-byte signature and 4-byte length. The final value is inverted and stored at 29;
    // the mask 0u - (crc & 1u) is all ones only when the low bit is set.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    Put32(png, 29, ~crc);
}

TEST(PngDecoder, DamagedPngGivesNoPicture)
{
    const std::vector<unsigned char> png = IconBytes();
    // Over 60 bytes, so the header fields at 16..32 and the byte at size - 20 all lie inside.
    ASSERT_GT(png.size(), 60u);
    Platform::PixelImage image;
    ASSERT_TRUE(Platform::DecodePng(png.data(), png.size(), image));

    std::vector<std::pair<std::string, std::vector<unsigned char>>> damaged;
    damaged.emplace_back("cut short",
                         std::vector<unsigned char>(png.begin(), png.begin() + ptrdiff_t(png.size() / 2)));
    std::vector<unsigned char> flipped = png;
    flipped[png.size() - 20] ^= 0x5A; // inside the image data: its checksum fails
    damaged.emplace_back("flipped data byte", flipped);
    std::vector<unsigned char> signature = png;
    signature[1] = 'X';
    damaged.emplace_back("broken signature", signature);
    damaged.emplace_back("nothing", std::vector<unsigned char>());
    damaged.emplace_back("noise", std::vector<unsigned char>(300, 0xA7));
    // A valid header announcing 60000 x 60000 pixels: refused before any memory is taken.
    std::vector<unsigned char> huge = png;
    // Width sits at offset 16 and height at 20, inside the header data that FixHeaderCrc covers.
    Put32(huge, 16, 60000);
    Put32(huge, 20, 60000);
    FixHeaderCrc(huge);
    damaged.emplace_back("huge size", huge);

    for (const auto& [name, bytes] : damaged)
    {
        Platform::PixelImage result;
        // Prefilled with a 3 x 1 picture, so the checks show that a failed decode clears what the
        // caller passed in.
        result.width = 3;
        result.height = 1;
        result.pixels.assign(3, 0xFF000000u);
        EXPECT_FALSE(Platform::DecodePng(bytes.data(), bytes.size(), result)) << name;
        EXPECT_TRUE(result.IsEmpty()) << name;
        EXPECT_TRUE(result.pixels.empty()) << name;
    }
}

TEST(PngDecoder, SinkSeesTheSizeFirstAndMayRefuseIt)
{
    const std::vector<unsigned char> png = IconBytes();
    ASSERT_FALSE(png.empty());
    int32_t seenWidth = 0;
    int32_t seenHeight = 0;
    // A sink that returns nullptr refuses the buffer and makes the decode fail, but it has already
    // been shown the header's size.
    EXPECT_FALSE(Platform::DecodePng(png.data(), png.size(),
                                     [&](int32_t width, int32_t height) -> uint32_t*
                                     {
                                         seenWidth = width;
                                         seenHeight = height;
                                         return nullptr;
                                     }));
    EXPECT_EQ(seenWidth, 32);
    EXPECT_EQ(seenHeight, 32);

    std::vector<uint32_t> pixels;
    EXPECT_TRUE(Platform::DecodePng(png.data(), png.size(),
                                    [&](int32_t width, int32_t height) -> uint32_t*
                                    {
                                        // One uint32_t per pixel, width * height of them: 1024 for
                                        // the icon.
                                        pixels.assign(size_t(width) * size_t(height), 0);
                                        return pixels.data();
                                    }));
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_EQ(pixels[0], 0x00000000u) << "transparent corner";
    // Index 16 * 32 + 4 = 516 is row 16, column 4, given rows of 32 stored one after another.
    EXPECT_EQ(pixels[16 * 32 + 4], 0xFF1F4E79u);
}

} // namespace
