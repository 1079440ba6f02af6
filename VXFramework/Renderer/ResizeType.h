#pragma once

#include <cstdint>

namespace VX
{

// How DrawBitmap fits a bitmap into a target of another size; the skins name them "Stretch",
// "Tile" and "Center".
enum ResizeType : int32_t
{
    ResizeTypeStretch = 0,
    ResizeTypeTile = 1,
    ResizeTypeCenter = 2,
};

} // namespace VX
