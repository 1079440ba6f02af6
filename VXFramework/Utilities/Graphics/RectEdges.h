#pragma once

#include <cstdint>

namespace VX
{

// A rectangle given by its edges; right and bottom are exclusive. The regions take and give
// rectangles in this form, as the window system's update rectangles come.
struct RectEdges
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr RectEdges() = default;
    constexpr RectEdges(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    friend constexpr bool operator==(const RectEdges&, const RectEdges&) = default;

    constexpr bool IsEmpty() const { return left >= right || top >= bottom; }
};

} // namespace VX
