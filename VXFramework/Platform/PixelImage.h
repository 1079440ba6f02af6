#pragma once

#include <cstdint>
#include <vector>

namespace VX::Platform
{

// A picture as the platform layer takes it: rows of straight (not premultiplied) 0xAARRGGBB
// pixels, width * height of them, top row first.
struct PixelImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    bool IsEmpty() const
    {
        return width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height);
    }
};

} // namespace VX::Platform
