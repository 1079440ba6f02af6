#pragma once

#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// Where a part's picture (or mask) comes from: an image file text ("::" + name for a built-in
// image) and the rectangle cut from it. An empty file text means no image.
struct ImageSourceRect
{
    String file;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool HasImage() const { return !file.IsEmpty(); }
};

} // namespace VX
