// Straight ARGB pixels as a PNG in memory, written by libpng: the pictures that decoding tests and
// benchmarks feed in. Header-only; the user links libpng.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace TestSupport
{

// Empty when libpng refuses the picture.
inline std::vector<unsigned char> EncodePng(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, argb.data(), 0, nullptr))
        bytes.clear();
    bytes.resize(size);
    return bytes;
}

} // namespace TestSupport
