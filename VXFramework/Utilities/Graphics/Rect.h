#pragma once

#include "VXFramework/Utilities/Graphics/Point.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace VX
{

// Covers x <= X < x + width and y <= Y < y + height.
template <class T> struct RectT
{
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr RectT() = default;
    constexpr RectT(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}

    friend constexpr bool operator==(const RectT&, const RectT&) = default;

    constexpr bool IsEmpty() const
        requires std::is_integral_v<T>
    {
        return width < 1 || height < 1;
    }

    // Each value is converted on its own: the far edges are not derived from rounded edges.
    constexpr RectT<int32_t> ToLong() const
        requires std::is_floating_point_v<T>
    {
        return {DoubleToLong(static_cast<double>(x)), DoubleToLong(static_cast<double>(y)),
                DoubleToLong(static_cast<double>(width)), DoubleToLong(static_cast<double>(height))};
    }

    constexpr RectT<double> ToDouble() const
        requires std::is_same_v<T, int32_t>
    {
        return {LongToDouble(x), LongToDouble(y), LongToDouble(width), LongToDouble(height)};
    }

    // out is written in every case and may have zero or negative extent; true when it covers a pixel.
    // Edges are summed in 64 bits so rectangles at the int range's edge do not wrap.
    static constexpr bool Intersect(RectT& out, const RectT& a, const RectT& b)
        requires std::is_same_v<T, int32_t>
    {
        const int64_t left = std::max(a.x, b.x);
        const int64_t top = std::max(a.y, b.y);
        const int64_t right = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
        const int64_t bottom = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
        out.x = static_cast<int32_t>(left);
        out.y = static_cast<int32_t>(top);
        out.width = SaturateToLong(right - left);
        out.height = SaturateToLong(bottom - top);
        return out.width >= 1 && out.height >= 1;
    }
};

} // namespace VX
