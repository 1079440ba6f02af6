#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using VX::PointT;
using VX::RectT;

struct RoundingCase
{
    double value;
    int32_t expected;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const RoundingCase kRoundingCases[] = {
    {2.5, 3},
    {-2.5, -3},
    {0.49999, 0},
    {-0.5, -1},
    {-0.4, 0},
    {0.5, 1},
    {1.4999999, 1},
    {-0.0, 0},
    {3e9, INT32_MAX},
    {-3e9, INT32_MIN},
    {kNaN, INT32_MIN},
    {kInf, INT32_MAX},
    {-kInf, INT32_MIN},
    {2147483647.0, INT32_MAX},
    {2147483646.5, INT32_MAX},
    {2147483647.25, INT32_MAX}, // just past the top: saturates, does not wrap
    {-2147483648.0, INT32_MIN},
    {-2147483647.5, INT32_MIN},
    {-2147483648.25, INT32_MIN},
};

TEST(GeometryTest, DoubleToLongRoundsHalvesAwayFromZeroAndSaturates)
{
    for (const auto& c : kRoundingCases)
        EXPECT_EQ(VX::DoubleToLong(c.value), c.expected) << "value " << c.value;
}

TEST(GeometryTest, PointToLongConvertsEachCoordinate)
{
    for (const auto& c : kRoundingCases)
    {
        // The same value on each axis, paired with a fixed one on the other axis.
        EXPECT_EQ(PointT<double>(c.value, 7.5).ToLong(), PointT<int32_t>(c.expected, 8)) << c.value;
        EXPECT_EQ(PointT<double>(-7.5, c.value).ToLong(), PointT<int32_t>(-8, c.expected)) << c.value;
    }
}

TEST(GeometryTest, FloatPointSaturatesLikeDouble)
{
    EXPECT_EQ(PointT<float>(2147483648.0f, -2.5f).ToLong(), PointT<int32_t>(INT32_MAX, -3));
    EXPECT_EQ(PointT<float>(-3e9f, std::numeric_limits<float>::quiet_NaN()).ToLong(),
              PointT<int32_t>(INT32_MIN, INT32_MIN));
    EXPECT_EQ(PointT<float>(0.5f, -0.25f).ToLong(), PointT<int32_t>(1, 0));
}

TEST(GeometryTest, RectToLongConvertsEdgesIndependently)
{
    // Far edges derived from rounded edges would give (1, 1, 1, 1) here.
    EXPECT_EQ(RectT<double>(0.5, 0.5, 1.5, 1.5).ToLong(), RectT<int32_t>(1, 1, 2, 2));
    EXPECT_EQ(RectT<double>(-2.5, kNaN, 3e9, -0.4).ToLong(), RectT<int32_t>(-3, INT32_MIN, INT32_MAX, 0));
}

TEST(GeometryTest, ToDoubleIsExact)
{
    EXPECT_EQ(PointT<int32_t>(INT32_MIN, INT32_MAX).ToDouble(), PointT<double>(-2147483648.0, 2147483647.0));
    EXPECT_EQ(RectT<int32_t>(-1, 2, INT32_MAX, 0).ToDouble(), RectT<double>(-1.0, 2.0, 2147483647.0, 0.0));
    EXPECT_EQ(VX::LongToDouble(int64_t(1) << 60), 4503599627370496.0);
    EXPECT_EQ(VX::LongToDouble(-(int64_t(1) << 60)), -4503599627370496.0);
}

TEST(GeometryTest, AddingDoublePointRoundsBeforeTheSum)
{
    // Rounded first: 1 + round(-0.5) = 0; summing first would give round(0.5) = 1.
    EXPECT_EQ(PointT<int32_t>(1, 1) + PointT<double>(-0.5, 2.5), PointT<int32_t>(0, 4));
    EXPECT_EQ(PointT<int32_t>(10, -10) + PointT<double>(kNaN, 0.0), PointT<int32_t>(INT32_MIN + 10, -10));
    // At the range's edge the sum saturates instead of wrapping to the other side.
    EXPECT_EQ(PointT<int32_t>(INT32_MAX, INT32_MIN) + PointT<double>(1.0, -1.0),
              PointT<int32_t>(INT32_MAX, INT32_MIN));
}

TEST(GeometryTest, AxisIndexSelectsXOnlyForZero)
{
    PointT<double> p(1.0, 2.0);
    EXPECT_EQ(&p[0], &p.x);
    for (int axis : {1, 2, -1, 1000})
        EXPECT_EQ(&p[axis], &p.y) << axis;
    p[0] = 5.0;
    p[3] = 6.0;
    EXPECT_EQ(p, PointT<double>(5.0, 6.0));
}

struct IntersectCase
{
    RectT<int32_t> a;
    RectT<int32_t> b;
    RectT<int32_t> expected;
    bool result;
};

const IntersectCase kIntersectCases[] = {
    {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, true},
    {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, false}, // touching edges share no pixel
    {{0, 0, 2, 2}, {5, 6, 2, 2}, {5, 6, -3, -4}, false},   // disjoint: negative extent
    {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, true},    // contained
    {{0, 0, 10, 10}, {9, 9, 1, 1}, {9, 9, 1, 1}, true},    // one pixel
    {{0, 0, 10, 10}, {3, 3, 0, 5}, {3, 3, 0, 5}, false},   // empty input
    {{-5, -5, 3, 3}, {-4, -4, 10, 10}, {-4, -4, 2, 2}, true},
    // Edges past the int range: summed in 32 bits these wrap and the overlap is lost.
    {{INT32_MAX - 1, 0, 10, 10}, {0, 0, INT32_MAX, 10}, {INT32_MAX - 1, 0, 1, 10}, true},
    {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
     {INT32_MAX - 5, 0, 100, 1},
     {INT32_MAX - 5, 0, INT32_MIN + 5, -1},
     false},
    {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
     {INT32_MAX, INT32_MAX, 1, 1},
     {INT32_MAX, INT32_MAX, 1, 1},
     true},
};

TEST(GeometryTest, IntersectWritesOutInEveryCase)
{
    for (const auto& c : kIntersectCases)
    {
        RectT<int32_t> out(99, 99, 99, 99);
        EXPECT_EQ(RectT<int32_t>::Intersect(out, c.a, c.b), c.result)
            << c.a.x << "," << c.a.y << "," << c.a.width << "," << c.a.height;
        EXPECT_EQ(out, c.expected) << out.x << "," << out.y << "," << out.width << "," << out.height;
        // The operation is symmetric.
        RectT<int32_t> swapped;
        EXPECT_EQ(RectT<int32_t>::Intersect(swapped, c.b, c.a), c.result);
        EXPECT_EQ(swapped, c.expected);
    }
}

TEST(GeometryTest, IntersectMayWriteIntoAnInput)
{
    RectT<int32_t> a(0, 0, 10, 10);
    const RectT<int32_t> b(5, 5, 10, 10);
    EXPECT_TRUE(RectT<int32_t>::Intersect(a, a, b));
    EXPECT_EQ(a, RectT<int32_t>(5, 5, 5, 5));
}

TEST(GeometryTest, IntegerRectIsEmptyBelowOnePixel)
{
    EXPECT_FALSE(RectT<int32_t>(0, 0, 1, 1).IsEmpty());
    EXPECT_TRUE(RectT<int32_t>(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(RectT<int32_t>(0, 0, 5, -1).IsEmpty());
}

} // namespace

namespace
{

TEST(GeometryTest, DoubleIntersect)
{
    RectT<double> out;
    EXPECT_TRUE(RectT<double>::Intersect(out, {0, 0, 10, 10}, {5.5, 2, 10, 3}));
    EXPECT_EQ(out, RectT<double>(5.5, 2, 4.5, 3));
    // Disjoint: the extent comes out negative, and the answer is false.
    EXPECT_FALSE(RectT<double>::Intersect(out, {0, 0, 10, 10}, {20, 0, 5, 5}));
    EXPECT_EQ(out, RectT<double>(20, 0, -10, 5));
    // An extent of exactly 2^-52 is no overlap; the next double above it is.
    EXPECT_FALSE(RectT<double>::Intersect(out, {0, 0, 2.220446049250313e-16, 1}, {0, 0, 1, 1}));
    EXPECT_TRUE(RectT<double>::Intersect(out, {0, 0, 2.2204460492503136e-16, 1}, {0, 0, 1, 1}));
    // out may be one of the inputs.
    RectT<double> a(0, 0, 10, 10);
    EXPECT_TRUE(RectT<double>::Intersect(a, a, {2, 3, 100, 100}));
    EXPECT_EQ(a, RectT<double>(2, 3, 8, 7));
    RectT<double> b(2, 3, 100, 100);
    EXPECT_TRUE(RectT<double>::Intersect(b, {0, 0, 10, 10}, b));
    EXPECT_EQ(b, RectT<double>(2, 3, 8, 7));
}

TEST(GeometryTest, DoubleNormalize)
{
    struct Case
    {
        RectT<double> in;
        RectT<double> expected;
    };
    const Case cases[] = {
        {{1.5, 2.7, 3.0, 4.0}, {1, 2, 3, 4}},          // edges 1.5..4.5 and 2.7..6.7 snap down
        {{10, 10, -4, -2}, {6, 8, 4, 2}},              // negative extents flip
        {{-2.5, -0.5, 1, 1}, {-3, -1, 1, 1}},          // below zero snaps down too
        {{-3, 0, 2, 1}, {-3, 0, 2, 1}},                // whole numbers stay
        {{2.9999999999999996, 0, 1, 1}, {3, 0, 1, 1}}, // a rounding error below 3 is 3
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        RectT<double> r = c.in;
        r.Normalize();
        EXPECT_EQ(r, c.expected) << c.in.x << "," << c.in.y << "," << c.in.width << "," << c.in.height;
    }
}

TEST(GeometryTest, UnionRects)
{
    RectT<float> out;
    EXPECT_TRUE(VX::UnionRects(out, {0, 0, 2, 2}, {5, -1, 1, 1}));
    EXPECT_EQ(out, RectT<float>(0, -1, 6, 3));
    RectT<float> a(0, 0, 0, 0);
    EXPECT_FALSE(VX::UnionRects(a, a, {0, 0, 0, 5}));
    EXPECT_EQ(a, RectT<float>(0, 0, 0, 5));
}

} // namespace
