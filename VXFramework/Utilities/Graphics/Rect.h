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

    constexpr bool IsEmpty() const requires std::is_integral_v<T> { return width < 1 || height < 1; }

    // Each value is converted on its own: the far edges are not derived from rounded edges.
    constexpr RectT<int32_t> ToLong() const requires std::is_floating_point_v<T>
    {
        return {DoubleToLong(static_cast<double>(x)), DoubleToLong(static_cast<double>(y)),
                DoubleToLong(static_cast<double>(width)), DoubleToLong(static_cast<double>(height))};
    }

    constexpr RectT<double> ToDouble() const requires std::is_same_v<T, int32_t>
    {
        return {LongToDouble(x), LongToDouble(y), LongToDouble(width), LongToDouble(height)};
    }

    // out is written in every case and may have zero or negative extent; true when it covers a pixel.
    // Edges are summed in 64 bits so rectangles at the int range's edge do not wrap.
    static constexpr bool Intersect(RectT& out, const RectT& a,
                                    const RectT& b) requires std::is_same_v<T, int32_t>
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

    // out is written in every case and may have negative extent when a and b do not overlap; out may
    // be a or b. True when both extents exceed 2^-52.
    static constexpr bool Intersect(RectT& out, const RectT& a,
                                    const RectT& b) requires std::is_same_v<T, double>
    {
        const double left = std::max(a.x, b.x);
        const double top = std::max(a.y, b.y);
        const double right = std::min(a.x + a.width, b.x + b.width);
        const double bottom = std::min(a.y + a.height, b.y + b.height);
        out.x = left;
        out.y = top;
        out.width = right - left;
        out.height = bottom - top;
        return out.width > 2.220446049250313e-16 && out.height > 2.220446049250313e-16;
    }

    // Positive extent, then every edge snapped down to a whole number with a relative tolerance of
    // 2^-52, so that a value a rounding error below a whole number still counts as that number.
    constexpr void Normalize() requires std::is_same_v<T, double>
    {
        if (width < 0)
        {
            x += width;
            width = -width;
        }
        if (height < 0)
        {
            y += height;
            height = -height;
        }
        const double left = SnapDown(x);
        const double top = SnapDown(y);
        const double right = SnapDown(x + width);
        const double bottom = SnapDown(y + height);
        x = left;
        y = top;
        width = right - left;
        height = bottom - top;
    }

private:
    static constexpr double SnapDown(double v)
    {
        constexpr double epsilon = 2.220446049250313e-16;
        return v >= 0 ? Truncate(v * (1 + epsilon)) : Truncate(v - (v * epsilon + 1));
    }

    // Toward zero, in doubles: no integer conversion, so huge and non-finite values pass unchanged.
    static constexpr double Truncate(double v)
    {
        if (!(v > -4503599627370496.0 && v < 4503599627370496.0))
            return v; // already whole (or NaN)
        return static_cast<double>(static_cast<int64_t>(v));
    }
};

// The smallest rectangle around a and b; out may be a or b. True when both of its extents exceed
// 2^-23.
constexpr bool UnionRects(RectT<float>& out, const RectT<float>& a, const RectT<float>& b)
{
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y + a.height, b.y + b.height);
    out.x = left;
    out.y = top;
    out.width = right - left;
    out.height = bottom - top;
    return out.width > 1.1920929e-7f && out.height > 1.1920929e-7f;
}

} // namespace VX
