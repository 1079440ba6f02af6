#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace VX
{

// Double to pixel: halves round away from zero, everything outside the int range (NaN included)
// saturates, so layout values never wrap into the opposite edge of a window.
constexpr int32_t DoubleToLong(double v) noexcept
{
    if (!(v >= -2147483648.0))
        return INT32_MIN;
    if (!(v <= 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// Integer to double, limited to the range a double holds exactly.
constexpr double LongToDouble(int64_t v) noexcept
{
    constexpr int64_t limit = int64_t(1) << 52;
    return static_cast<double>(v < -limit ? -limit : (v > limit ? limit : v));
}

// Clamps a 64-bit intermediate back into the int range.
constexpr int32_t SaturateToLong(int64_t v) noexcept
{
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

// A position, or a size (x as width, y as height).
template <class T> struct PointT
{
    T x{};
    T y{};

    constexpr PointT() = default;
    constexpr PointT(T px, T py) : x(px), y(py) {}

    friend constexpr bool operator==(const PointT&, const PointT&) = default;

    // Axis 0 is x, any other axis y, so layout code can treat both axes alike.
    constexpr T& operator[](int axis) { return axis == 0 ? x : y; }
    constexpr const T& operator[](int axis) const { return axis == 0 ? x : y; }

    constexpr PointT<int32_t> ToLong() const requires std::is_floating_point_v<T>
    {
        return {DoubleToLong(static_cast<double>(x)), DoubleToLong(static_cast<double>(y))};
    }

    constexpr PointT<double> ToDouble() const requires std::is_same_v<T, int32_t>
    {
        return {LongToDouble(x), LongToDouble(y)};
    }

    // The double offset is rounded before it is added; the sum saturates at the int range.
    constexpr PointT<int32_t> operator+(const PointT<double>& d) const requires std::is_same_v<T, int32_t>
    {
        const PointT<int32_t> r = d.ToLong();
        return {SaturateToLong(int64_t(x) + r.x), SaturateToLong(int64_t(y) + r.y)};
    }
};

} // namespace VX
