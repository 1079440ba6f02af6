/*
 * Tests the cairo-backed GDI renderer by drawing on test canvases and comparing the pixels with
 * pictures built by hand in premultiplied ARGB. The drawing tests cover blended and written fills,
 * outlines and lines that cover their end pixels, nested clips, and bitmaps drawn stretched, tiled
 * and centred. They also show when prepared bitmap copies and polyline figures are cached and
 * rebuilt. The remaining tests cover presenting dirty rectangles to a recording window, offscreen
 * contexts, when surfaces are recreated, the timed purge of prepared copies, and drawing that goes
 * on after cairo's context enters its error state.
 */
#include "RenderTestSupport.h"

#include "VXFramework/Renderer/AutoClip.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/RecordingWindowSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace VX;
using namespace RenderTest;

// These are opaque primaries in straight ARGB; with alpha 255 their premultiplied form is
// identical, so they compare directly with canvas pixels.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// x * y / 255 rounded, as pixman computes it.
uint32_t Mul255(uint32_t x, uint32_t y)
{
    // Adding 128 and then t >> 8 divides by 255 with rounding. For x = y = 255: t = 65153, t >> 8
    // = 254, and (65153 + 254) >> 8 = 255.
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied source over premultiplied destination.
uint32_t Over(uint32_t dst, uint32_t src)
{
    // For each channel, alpha included, the result is the source plus the destination scaled by
    // what the source leaves uncovered. For source alpha 0x80 over opaque green, inverse is 127,
    // so green becomes Mul255(255, 127) = 127 and alpha 128 + 127 = 255.
    const uint32_t inverse = 255 - (src >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= std::min<uint32_t>(255, ((src >> shift) & 0xFF) + Mul255((dst >> shift) & 0xFF, inverse))
               << shift;
    return out;
}

// The pixels a 1-pixel outline of the rectangle covers: both edges of each axis, x .. x + w.
void Outline(Picture& p, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value)
{
    // Fills are half-open, so each edge is w + 1 or h + 1 pixels long to reach x + w and y + h
    // inclusive. A 10 x 6 rectangle at (2, 3) outlines columns 2..12 and rows 3..9.
    p.Fill(x, y, x + w + 1, y + 1, value);
    p.Fill(x, y + h, x + w + 1, y + h + 1, value);
    p.Fill(x, y, x + 1, y + h + 1, value);
    p.Fill(x + w, y, x + w + 1, y + h + 1, value);
}

RCPtr<LBitmap> Pattern()
{
    // EXPECT_TRUE is used because gtest's ASSERT macros cannot appear in a function returning a
    // value; each caller asserts on the result itself.
    const RCPtr<LBitmap> bitmap = LBitmap::GetBitmap(u"::Pattern.png");
    EXPECT_TRUE(bitmap);
    return bitmap;
}

using RenderTest::PatternPixel;

TEST(GdiRendererTest, FillsBlendAndWrite)
{
    Canvas c(30, 20);
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(5, 6, 10, 8), RGBAColor(kRed), true);
    c.renderer->FillRect(RectT<int32_t>(10, 10, 10, 5), RGBAColor(0x800000FFu), true);
    c.renderer->FillRect(RectT<int32_t>(1, 1, 0, 5), RGBAColor(kGreen), true); // empty: nothing
    // A negative height is treated as empty like the zero width above, so neither green fill
    // appears in the expected picture.
    c.renderer->FillRect(RectT<int32_t>(1, 1, 3, -5), RGBAColor(kGreen), true);
    c.Finish();

    Picture expected(30, 20);
    expected.Fill(5, 6, 15, 14, kRed);
    // The half-transparent blue blends over whatever is there: red where the two rectangles
    // overlap, transparent black elsewhere.
    for (int32_t y = 10; y < 15; ++y)
        for (int32_t x = 10; x < 20; ++x)
            expected.At(x, y) = Over(expected.At(x, y), Premultiplied(0x800000FFu));
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));

    // Writing replaces the pixels, alpha included, wherever origin and clip are.
    c.Start();
    // This push's frame and clip cover only (20, 0) to (25, 5), yet the expected picture has both
    // writes at their given positions in full.
    c.renderer->PushClip(RectT<double>(20, 0, 5, 5), RectT<double>(0, 0, 5, 5), nullptr, true);
    c.renderer->FillRect(RectT<int32_t>(8, 8, 4, 4), RGBAColor(0x80FF0000u), false);
    c.renderer->FillRect(RectT<int32_t>(27, 17, 10, 10), RGBAColor(kGreen), false); // cut at the edge
    c.renderer->PopClip();
    c.Finish();
    // The written pixel keeps half alpha in premultiplied form instead of blending over the red
    // beneath it.
    expected.Fill(8, 8, 12, 12, Premultiplied(0x80FF0000u));
    expected.Fill(27, 17, 30, 20, kGreen);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, OutlinesAreOnePixelWiderThanFills)
{
    Canvas c(40, 30);
    c.Start();
    c.renderer->DrawRect(RectT<int32_t>(2, 3, 10, 6), RGBAColor(kRed), 1.0f);
    c.renderer->DrawRect(RectT<int32_t>(20, 3, 10, 6), RGBAColor(kGreen), 0.25f); // still one pixel
    c.renderer->DrawRect(RectT<int32_t>(2, 17, 10, 6), RGBAColor(kBlue), 3.0f);
    c.renderer->DrawRect(RectT<int32_t>(20, 17, -3, 6), RGBAColor(kBlue), 1.0f); // negative: nothing
    c.Finish();

    Picture expected(40, 30);
    Outline(expected, 2, 3, 10, 6, kRed);
    Outline(expected, 20, 3, 10, 6, kGreen);
    // Three pixels wide, centred on the one-pixel outline.
    expected.Fill(1, 16, 14, 25, kBlue);
    // Clearing the inside leaves a band from one pixel outside the one-pixel outline to one inside
    // it: columns 1..13 minus 4..10, rows 16..24 minus 19..21.
    expected.Fill(4, 19, 11, 22, 0);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, FilledRectDrawsFillThenBorder)
{
    Canvas c(20, 20);
    c.Start();
    c.renderer->DrawFilledRect(RectT<int32_t>(2, 2, 8, 8), RGBAColor(kGreen), RGBAColor(kRed), 1.0f);
    // A fully transparent fill leaves the pixels unchanged, so only the blue border shows for the
    // second rectangle.
    c.renderer->DrawFilledRect(RectT<int32_t>(12, 2, 5, 5), RGBAColor(0x00FFFFFFu), RGBAColor(kBlue), 1.0f);
    c.Finish();
    Picture expected(20, 20);
    expected.Fill(2, 2, 10, 10, kGreen);
    // The border is drawn after the fill, covers its outer ring and reaches one pixel past its
    // right and bottom edges.
    Outline(expected, 2, 2, 8, 8, kRed);
    Outline(expected, 12, 2, 5, 5, kBlue);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, DrawingStaysInsideNestedClips)
{
    Canvas c(40, 30);
    c.Start();
    // Frame and clip are both in the coordinates in force before the push.
    c.renderer->PushClip(RectT<double>(5, 5, 20, 10), RectT<double>(5, 5, 20, 10), nullptr, true);
    // The huge fill shows where the first clip lies: columns 5..25, rows 5..15.
    c.renderer->FillRect(RectT<int32_t>(-100, -100, 1000, 1000), RGBAColor(kRed), true);
    {
        // The inner frame reaches beyond the outer clip: it is cut to the outer one.
        CAutoClip inner(c.renderer, RectT<double>(10, 2, 30, 30), RectT<double>(10, 2, 30, 30), nullptr);
        // The inner frame is measured from the outer frame's corner (5, 5), so it starts at (15,
        // 7) on the canvas. Cut to the outer clip, the green covers 15..25 by 7..15.
        c.renderer->FillRect(RectT<int32_t>(-100, -100, 1000, 1000), RGBAColor(kGreen), true);
    }
    // Once the inner clip ends, (0, 0) again means the outer frame's corner, so the 3 x 3 square
    // lands at 5..8.
    c.renderer->FillRect(RectT<int32_t>(0, 0, 3, 3), RGBAColor(kBlue), true);
    c.renderer->PopClip();
    // With the clip popped, the origin is the canvas corner again and the clip no longer limits
    // the square.
    c.renderer->FillRect(RectT<int32_t>(0, 0, 2, 2), RGBAColor(kBlue), true);
    c.Finish();

    Picture expected(40, 30);
    expected.Fill(5, 5, 25, 15, kRed);
    expected.Fill(15, 7, 25, 15, kGreen);
    expected.Fill(5, 5, 8, 8, kBlue);
    expected.Fill(0, 0, 2, 2, kBlue);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, FrameOutsideTheClipDrawsNothing)
{
    Canvas c(40, 20);
    c.Start();
    c.renderer->PushClip();
    // SetClipRect narrows the clip of the state just pushed to columns 10..15.
    c.renderer->SetClipRect(RectT<double>(10, 0, 5, 10));
    // The gap between the clip (10..15) and the frame (20..25) must stay untouched.
    c.renderer->PushClip(RectT<double>(20, 0, 5, 10), RectT<double>(-100, -100, 1000, 1000), nullptr, true);
    // The new frame lies wholly outside the clip, so even this huge fill must leave every pixel
    // untouched.
    c.renderer->FillRect(RectT<int32_t>(-50, -50, 500, 500), RGBAColor(kRed), true);
    c.renderer->PopClip();
    c.renderer->PopClip();
    c.Finish();
    EXPECT_TRUE(SamePicture(c.Pixels(), Picture(40, 20)));
}

TEST(GdiRendererTest, LinesAndPolygons)
{
    Canvas c(40, 30);
    PolylineT<float> square({{2, 2}, {8, 2}, {8, 6}, {2, 6}});
    PolylineT<float> segments({{20, 2}, {26, 2}, {20, 5}, {20, 9}, {30, 30}});
    c.Start();
    // Filled, the square covers 2..8 by 2..6 and, unlike an outline, has no extra pixel at its
    // right or bottom edge.
    c.renderer->FillPolygon(square, RGBAColor(kGreen), PointT<float>(0, 0), PointT<float>(1, 1), false);
    // Moved down by 20, the outline covers its corners inclusively: columns 2..8, rows 22..26.
    c.renderer->DrawPolygon(square, RGBAColor(kRed), PointT<float>(0, 20), PointT<float>(1, 1), false);
    // Two segments; the odd last point is left out.
    c.renderer->DrawLines(segments, RGBAColor(kBlue), PointT<float>(0, 0), PointT<float>(1, 1), false);
    // Scaled points, unscaled pen.
    c.renderer->DrawPolyline(square, RGBAColor(kBlue), PointT<float>(20, 10), PointT<float>(0.5f, 2.0f),
                             false);
    c.Finish();

    Picture expected(40, 30);
    expected.Fill(2, 2, 8, 6, kGreen);
    Outline(expected, 2, 22, 6, 4, kRed);
    // A segment covers its start pixel up to its end pixel.
    expected.Fill(20, 2, 26, 3, kBlue);
    expected.Fill(20, 5, 21, 9, kBlue);
    // (1,4) (4,4) (4,12) (1,12) moved by (20, 10), open: no closing edge on the left. Whatever its
    // direction, a segment covers the pixels from its smaller end up to its larger one; the joins
    // fill the corners.
    expected.Fill(21, 14, 24, 15, kBlue);
    expected.Fill(24, 14, 25, 22, kBlue);
    expected.Fill(21, 22, 25, 23, kBlue);
    const Picture actual = c.Pixels();
    EXPECT_TRUE(SamePicture(actual, expected));
}

TEST(GdiRendererTest, PolylineFiguresAreCachedOnlyWhenAskedAndRebuiltWhenChanged)
{
    Canvas c(20, 20);
    PolylineT<float> line({{1, 1}, {10, 1}});
    // builtPaths counts the figures the renderer made from polyline points, so it shows when a
    // kept figure was reused.
    const auto builds = [&] { return c.renderer->GetStatistics().builtPaths; };
    c.Start();
    c.renderer->DrawPolyline(line, RGBAColor(kRed), PointT<float>(0, 0), PointT<float>(1, 1), true);
    // A kept, unchanged figure is reused even at a different offset, so the offset is not part of
    // what is cached.
    c.renderer->DrawPolyline(line, RGBAColor(kRed), PointT<float>(0, 2), PointT<float>(1, 1), true);
    EXPECT_EQ(builds(), 1);
    // Adding a point makes the next kept draw build again, and that draw clears the changed mark
    // afterwards.
    line.AddPoint({10, 10});
    c.renderer->DrawPolyline(line, RGBAColor(kRed), PointT<float>(0, 0), PointT<float>(1, 1), true);
    EXPECT_EQ(builds(), 2);
    EXPECT_FALSE(line.IsChanged());
    // Drawn without keeping: the next draw builds again.
    c.renderer->DrawPolyline(line, RGBAColor(kRed), PointT<float>(0, 0), PointT<float>(1, 1), false);
    c.renderer->DrawPolyline(line, RGBAColor(kRed), PointT<float>(0, 0), PointT<float>(1, 1), true);
    EXPECT_EQ(builds(), 3);
    // The same polyline as separate segments needs other figures.
    c.renderer->DrawLines(line, RGBAColor(kGreen), PointT<float>(0, 0), PointT<float>(1, 1), true);
    EXPECT_EQ(builds(), 4);
    c.Finish();
    const Picture p = c.Pixels();
    EXPECT_EQ(p.At(5, 1), kGreen); // the segment (1,1)-(10,1), drawn last
    EXPECT_EQ(p.At(10, 5), kRed);  // the second leg exists only in the open figure
    EXPECT_EQ(p.At(5, 3), kRed);   // the draw moved by (0, 2)
}

TEST(GdiRendererTest, ColorRectsAreScaledMovedAndDrawnLastToFirst)
{
    Canvas c(20, 10);
    ColorRectListT<float> list;
    list.Add({1, 1, 2, 2}, kRed);
    list.Add({2, 2, 2, 2}, kBlue);
    list.SetScale(2.0f, 1.0f);
    c.Start();
    // Scale (2, 1) doubles x. Red (1, 1, 2, 2) becomes x 2..6 and, moved by 3, columns 5..9 by
    // rows 1..3. Blue becomes 7..11 by 2..4.
    c.renderer->DrawColorRects(list, PointT<double>(3, 0), true);
    c.Finish();
    // The offset applies for this draw only; the context's origin is back at zero afterwards.
    EXPECT_EQ(c.context->GetState().origin, PointT<double>(0, 0));
    Picture expected(20, 10);
    expected.Fill(7, 2, 11, 4, kBlue);
    // Red is filled last here because the list is drawn from its last entry to its first, so red
    // lies over blue where they overlap.
    expected.Fill(5, 1, 9, 3, kRed);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, BitmapsOneToOneAndScaledWithNearestPixels)
{
    const RCPtr<LBitmap> pattern = Pattern();
    ASSERT_TRUE(pattern);
    // The sub-bitmap holds the pattern's columns 1..3 and rows 1..2.
    const RCPtr<LBitmap> part = pattern->CreateSubBitmap(1, 1, 3, 2);
    Canvas c(40, 30);
    c.Start();
    c.renderer->DrawBitmap(pattern, RectT<int32_t>(1, 2, 8, 6), ResizeTypeStretch);
    c.renderer->DrawBitmap(part, RectT<int32_t>(12, 2, 8, 5), ResizeTypeStretch);    // enlarged
    c.renderer->DrawBitmap(pattern, RectT<int32_t>(24, 2, 5, 3), ResizeTypeStretch); // reduced
    c.Finish();

    Picture expected(40, 30);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            expected.At(1 + x, 2 + y) = Premultiplied(PatternPixel(x, y));
    // Each target pixel shows the source pixel under its centre.
    const auto nearest = [](int32_t i, int32_t source, int32_t target)
    {
        for (int32_t s = 0; s < source; ++s)
            if ((i + 0.5) * source >= double(s) * target && (i + 0.5) * source < double(s + 1) * target)
                return s;
        // Fallback that clamps to the last source pixel.
        return source - 1;
    };
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 8; ++x)
            expected.At(12 + x, 2 + y) =
                Premultiplied(PatternPixel(1 + nearest(x, 3, 8), 1 + nearest(y, 2, 5)));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            expected.At(24 + x, 2 + y) = Premultiplied(PatternPixel(nearest(x, 8, 5), nearest(y, 6, 3)));
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, TiledAndCenteredBitmaps)
{
    const RCPtr<LBitmap> pattern = Pattern();
    ASSERT_TRUE(pattern);
    const RCPtr<LBitmap> small = pattern->CreateSubBitmap(2, 1, 3, 2);
    const RCPtr<LBitmap> four = pattern->CreateSubBitmap(0, 0, 4, 4);
    Canvas c(40, 30);
    c.Start();
    c.renderer->DrawBitmap(small, RectT<int32_t>(1, 1, 10, 5), ResizeTypeTile);   // 3.3 times as wide
    c.renderer->DrawBitmap(small, RectT<int32_t>(14, 1, 5, 3), ResizeTypeTile);   // less than 3 times
    c.renderer->DrawBitmap(pattern, RectT<int32_t>(22, 1, 8, 6), ResizeTypeTile); // same size: one to one
    c.renderer->DrawBitmap(four, RectT<int32_t>(1, 10, 9, 7), ResizeTypeCenter);
    c.renderer->DrawBitmap(pattern, RectT<int32_t>(14, 10, 4, 4), ResizeTypeCenter); // larger than the target
    c.Finish();

    Picture expected(40, 30);
    // Tiles repeat from the target's corner, so column x shows source column 2 + x % 3 and row y
    // shows source row 1 + y % 2.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            expected.At(1 + x, 1 + y) = Premultiplied(PatternPixel(2 + x % 3, 1 + y % 2));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            expected.At(14 + x, 1 + y) = Premultiplied(PatternPixel(2 + x % 3, 1 + y % 2));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            expected.At(22 + x, 1 + y) = Premultiplied(PatternPixel(x, y));
    // Centred at ((9 - 4) / 2, (7 - 4) / 2) rounded down: (2, 1).
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            expected.At(1 + 2 + x, 10 + 1 + y) = Premultiplied(PatternPixel(x, y));
    // Larger: the middle shows, from (2, 1) of the source.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            expected.At(14 + x, 10 + y) = Premultiplied(PatternPixel(2 + x, 1 + y));
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, BitmapsFollowOriginAndClipAndBlend)
{
    const RCPtr<LBitmap> white = LBitmap::CreateFilledBitmap(PointT<int32_t>(6, 6), RGBAColor(0xFFFFFFFFu));
    const RCPtr<LColorizer> red = LColorizer::Create(0, RGBAColor(1, 0, 0, 1), RGBAColor(1, 0, 0, 1));
    // Half-strength red over opaque white gives straight FFFF8080, the colour the clipped region
    // expects.
    const RCPtr<LBitmap> tinted = LBitmap::ColorizeBitmap(red, 0.5f, PointT<int32_t>(), white, nullptr);
    const RCPtr<LBitmap> glass = LBitmap::CreateFilledBitmap(PointT<int32_t>(4, 4), RGBAColor(0x80000080u));
    Canvas c(30, 20);
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(0, 0, 30, 20), RGBAColor(kGreen), true);
    c.renderer->PushClip(RectT<double>(10, 5, 4, 10), RectT<double>(10, 5, 4, 10), nullptr, true);
    // Placed at (-2, 0) from the frame corner (10, 5), the 6 x 6 bitmap covers columns 8..14 and
    // rows 5..11. The clip keeps columns 10..14 of it.
    c.renderer->DrawBitmap(tinted, RectT<int32_t>(-2, 0, 6, 6), ResizeTypeStretch);
    c.renderer->PopClip();
    c.renderer->DrawBitmap(glass, RectT<int32_t>(20, 2, 4, 4), ResizeTypeStretch);
    c.Finish();

    Picture expected(30, 20, kGreen);
    expected.Fill(10, 5, 14, 11, 0xFFFF8080u);
    for (int32_t y = 2; y < 6; ++y)
        for (int32_t x = 20; x < 24; ++x)
            expected.At(x, y) = Over(kGreen, Premultiplied(0x80000080u));
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, BitmapRectanglesBeyondTheImageDrawOnlyTheImagesPart)
{
    const RCPtr<LBitmap> root = LBitmap::CreateFilledBitmap(PointT<int32_t>(8, 8), RGBAColor(kBlue));
    // From skin data: a rectangle that leaves the image at the right and bottom.
    const RCPtr<LBitmap> beyond = root->CreateSubBitmap(5, 6, 6, 4);
    // And bitmaps with nothing to draw: no image, no extent.
    const RCPtr<LBitmap> empty = beyond->Clone();
    Canvas c(20, 12);
    c.Start();
    // Drawn at the sub-bitmap's own size, the part beyond the image stays transparent instead of
    // being stretched over the target.
    c.renderer->DrawBitmap(beyond, RectT<int32_t>(1, 1, 6, 4), ResizeTypeStretch);
    c.renderer->DrawBitmap(beyond, RectT<int32_t>(10, 1, 9, 9), ResizeTypeTile);
    c.renderer->DrawBitmap(empty, RectT<int32_t>(0, 0, 20, 12), ResizeTypeTile);
    c.renderer->DrawBitmap(root, RectT<int32_t>(0, 0, 0, 5), ResizeTypeStretch);
    c.Finish();
    Picture expected(20, 12);
    expected.Fill(1, 1, 4, 3, kBlue); // image columns 5..7, rows 6..7
    // Tiling steps by the full 6 x 4 cell, so only the first 3 x 2 of each cell holds blue and the
    // rest stays empty.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            if (x % 6 < 3 && y % 4 < 2)
                expected.At(10 + x, 1 + y) = kBlue;
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, PreparedBitmapsAreCachedPerSizeAndRedoneAfterInPlaceChanges)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(4, 4), RGBAColor(kBlue));
    Canvas c(20, 10);
    // preparedBitmaps counts the copies the renderer has prepared for drawing at a given size and
    // type.
    const auto prepared = [&] { return c.renderer->GetStatistics().preparedBitmaps; };
    c.Start();
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 8, 8), ResizeTypeStretch);
    // The same bitmap, size and type at another place reuses the prepared copy, so the count stays
    // at one.
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(10, 0, 8, 8), ResizeTypeStretch);
    EXPECT_EQ(prepared(), 1);
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 8, 8), ResizeTypeTile); // another type at that size
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 6, 6), ResizeTypeStretch);
    // Another type at the same size and another size at the same type each prepare their own copy,
    // giving three in all.
    EXPECT_EQ(prepared(), 3);
    // Tinted in place after it was drawn: drawn again, the new pixels show.
    LBitmap::ApplyColorizer(bitmap, LColorizer::Create(0, RGBAColor(1, 0, 0, 1), RGBAColor(1, 0, 0, 1)),
                            1.0f);
    // After the in-place tint, this draw prepares a fresh copy instead of showing the old pixels.
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(10, 0, 8, 8), ResizeTypeStretch);
    EXPECT_EQ(prepared(), 4);
    c.Finish();
    EXPECT_EQ(c.Pixels().At(12, 2), kRed);
}

// An 8 x 8 image whose every pixel is its own colour (opaque), with a half-transparent column 7.
RCPtr<LBitmap> NumberedBitmap()
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(8, 8), RGBAColor(kBlue));
    Image* image = bitmap->GetImage();
    Image::LockedBits bits;
    // The write lock covers the whole image and is released before returning, since a second lock
    // fails while one is held.
    EXPECT_EQ(image->LockBits(RectT<int32_t>(0, 0, 8, 8), Image::LockWrite, bits), GraphicsStatus::Ok);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            bits.scan0[y * bits.stride / 4 + x] =
                x == 7 ? 0x80402000u + uint32_t(y) : 0xFF000000u | uint32_t(y << 8 | x);
    image->UnlockBits(bits);
    return bitmap;
}

TEST(GdiRendererTest, BitmapsShownInPlaceAndStretchedStripsDrawAsPreparedCopies)
{
    const RCPtr<LBitmap> root = NumberedBitmap();
    const RCPtr<LBitmap> opaque = root->CreateSubBitmap(1, 2, 3, 2); // drawn from the image in place
    const RCPtr<LBitmap> glass = root->CreateSubBitmap(6, 0, 2, 2);  // half-transparent: premultiplied copy
    const RCPtr<LBitmap> column = root->CreateSubBitmap(2, 1, 1, 3); // stretched across
    const RCPtr<LBitmap> row = root->CreateSubBitmap(0, 5, 3, 1);    // stretched down
    const RCPtr<LBitmap> beyond = root->CreateSubBitmap(7, 6, 1, 4); // a strip leaving the image
    Canvas c(30, 12);
    const auto draw = [&]
    {
        c.Start();
        c.renderer->DrawBitmap(opaque, RectT<int32_t>(1, 1, 3, 2), ResizeTypeStretch);
        c.renderer->DrawBitmap(glass, RectT<int32_t>(5, 1, 2, 2), ResizeTypeStretch);
        c.renderer->DrawBitmap(column, RectT<int32_t>(8, 1, 5, 6), ResizeTypeStretch);
        c.renderer->DrawBitmap(row, RectT<int32_t>(14, 1, 6, 4), ResizeTypeStretch);
        c.renderer->DrawBitmap(beyond, RectT<int32_t>(21, 1, 3, 8), ResizeTypeStretch);
        c.Finish();
    };
    // This is the colour NumberedBitmap gave pixel (x, y); opaque pixels need no premultiplying.
    const auto numbered = [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y << 8 | x); };
    Picture expected(30, 12);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            expected.At(1 + x, 1 + y) = numbered(1 + x, 2 + y);
    for (int32_t y = 0; y < 2; ++y)
        expected.At(5, 1 + y) = numbered(6, y);
    for (int32_t y = 0; y < 2; ++y)
        expected.At(6, 1 + y) = Premultiplied(0x80402000u + uint32_t(y));
    for (int32_t y = 0; y < 6; ++y) // rows 1..3, each twice
        for (int32_t x = 0; x < 5; ++x)
            expected.At(8 + x, 1 + y) = numbered(2, 1 + y / 2);
    for (int32_t y = 0; y < 4; ++y) // columns 0..2, each twice
        for (int32_t x = 0; x < 6; ++x)
            expected.At(14 + x, 1 + y) = numbered(x / 2, 5);
    for (int32_t y = 0; y < 4; ++y) // image rows 6 and 7, each twice; the rest lies beyond the image
        for (int32_t x = 0; x < 3; ++x)
            expected.At(21 + x, 1 + y) = Premultiplied(0x80402000u + uint32_t(6 + y / 2));
    draw();
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));

    // Changed in place: drawn again, the new pixels show, in place or copied.
    LBitmap::ApplyColorizer(root, LColorizer::Create(0, RGBAColor(1, 0, 0, 1), RGBAColor(1, 0, 0, 1)), 1.0f);
    draw();
    // Pixels from the in-place draw, the stretched column and the stretched row all show the tint.
    EXPECT_EQ(c.Pixels().At(2, 2), kRed);
    EXPECT_EQ(c.Pixels().At(10, 3), kRed);
    EXPECT_EQ(c.Pixels().At(15, 2), kRed);
}

TEST(GdiRendererTest, ResizeTypeErrorsAndMissingContext)
{
    const RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(4, 4), RGBAColor(kBlue));
    Canvas c(20, 10);
    try
    {
        // Before RenderStart there is no current context, so drawing raises a runtime_error with
        // this prefix.
        c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 4, 4), ResizeTypeStretch);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Runtime Error : VX::LGDIRenderer::DrawBitmap : ", 0), 0u)
            << e.what();
    }
    c.Start();
    try
    {
        // ResizeType(3) is none of the named types and is refused when the target size differs
        // from the bitmap's.
        c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 5, 4), ResizeType(3));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Invalid Argument : Invalid ResizeType passed to DrawBitmap. : "
                                              "VX::LGDIRenderer::DrawBitmap : ",
                                              0),
                  0u)
            << e.what();
    }
    // The same size draws one to one whatever the type.
    EXPECT_NO_THROW(c.renderer->DrawBitmap(bitmap, RectT<int32_t>(2, 2, 4, 4), ResizeType(3)));
    // A null bitmap draws nothing and raises nothing.
    c.renderer->DrawBitmap(nullptr, RectT<int32_t>(0, 0, 4, 4), ResizeTypeStretch);
    c.Finish();
    // The one-to-one draw at (2, 2) left blue at (3, 3).
    EXPECT_EQ(c.Pixels().At(3, 3), kBlue);
}

TEST(GdiRendererTest, UnusedPreparedBitmapsArePurgedAfterAPeriod)
{
    FakeRenderHost host;
    // The host's millisecond clock is set by hand, so the test decides exactly when each purge
    // period has passed.
    host.milliseconds = 1000;
    const RCPtr<LBitmap> a = LBitmap::CreateFilledBitmap(PointT<int32_t>(2, 2), RGBAColor(kRed));
    const RCPtr<LBitmap> b = LBitmap::CreateFilledBitmap(PointT<int32_t>(2, 2), RGBAColor(kGreen));
    Canvas c(10, 10); // its renderer's clock starts now
    const auto frame = [&](std::initializer_list<RCPtr<LBitmap>> bitmaps)
    {
        c.Start();
        for (const RCPtr<LBitmap>& bitmap : bitmaps)
            c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 4, 4), ResizeTypeStretch);
        c.Finish();
    };
    const auto prepared = [&] { return c.renderer->GetStatistics().preparedBitmaps; };
    // b first: the entry used last before a purge counts as used in the period after it.
    frame({b, a});
    EXPECT_EQ(prepared(), 2);
    host.milliseconds += LGDIRenderer::PurgePeriod; // not more than the period: no purge
    frame({});
    host.milliseconds += 1;
    frame({}); // the first purge: nothing was used before its mark, nothing goes
    frame({a});
    // Both copies remain after the first purge, and drawing a reused its copy.
    EXPECT_EQ(prepared(), 2);
    host.milliseconds += LGDIRenderer::PurgePeriod + 1;
    frame({}); // b was not drawn since the previous purge
    frame({a, b});
    // preparedBitmaps only grows, so 3 means that a reused its copy and that b, purged for being
    // unused, needed a new one.
    EXPECT_EQ(prepared(), 3);
}

TEST(GdiRendererTest, FinishWithTheWrongContextStillFlushesAndDropsTheCurrentOne)
{
    const RCPtr<LRecordingWindowSurface> window(new LRecordingWindowSurface(PointT<int32_t>(10, 10)));
    Canvas c(10, 10, 0, window);
    Canvas other(10, 10);
    // Only the top-left 5 x 5 is dirty, so only that part reaches the window.
    c.context->GetDirtyRegion().AddRect(RectEdges(0, 0, 5, 5));
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(0, 0, 10, 10), RGBAColor(kRed), true);
    // Although this raises, the checks below show that the drawing was presented once, in the
    // dirty rectangle only, that no context is current, and that one context stays pushed until
    // Finish.
    EXPECT_THROW(c.renderer->RenderFinish(other.context), std::runtime_error);
    EXPECT_FALSE(c.renderer->GetCurrentContext());
    EXPECT_EQ(c.renderer->GetContextCount(), 1);
    ASSERT_EQ(window->GetPresentations().size(), 1u);
    EXPECT_EQ(window->GetPixel(4, 4), kRed);
    // (5, 5) lies just outside the dirty rectangle, whose right and bottom edges are exclusive.
    EXPECT_EQ(window->GetPixel(5, 5), 0u);
    c.Finish();
    EXPECT_EQ(c.renderer->GetContextCount(), 0);
}

TEST(GdiRendererTest, WindowContextShowsOnlyTheDirtyRectangles)
{
    const RCPtr<LRecordingWindowSurface> window(new LRecordingWindowSurface(PointT<int32_t>(40, 30)));
    Canvas c(40, 30, 0, window);
    // RectEdges takes left, top, right and bottom, while the presented rectangles are x, y, width
    // and height: (2, 3, 6, 5) becomes (2, 3, 4, 2).
    c.context->GetDirtyRegion().AddRect(RectEdges(2, 3, 6, 5));
    c.context->GetDirtyRegion().AddRect(RectEdges(30, 20, 35, 28));
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(0, 0, 40, 30), RGBAColor(kRed), true);
    c.Finish();
    ASSERT_EQ(window->GetPresentations().size(), 1u);
    const std::vector<RectT<int32_t>>& rects = window->GetPresentations()[0];
    ASSERT_EQ(rects.size(), 2u);
    // From the last of the region's list to the first.
    EXPECT_EQ(rects[0], RectT<int32_t>(2, 3, 4, 2));
    EXPECT_EQ(rects[1], RectT<int32_t>(30, 20, 5, 8));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            const bool dirty =
                (x >= 2 && x < 6 && y >= 3 && y < 5) || (x >= 30 && x < 35 && y >= 20 && y < 28);
            ASSERT_EQ(window->GetPixel(x, y), dirty ? kRed : 0u) << x << "," << y;
        }
    // The region is left as it was.
    EXPECT_EQ(c.context->GetDirtyRegion().GetCount(), 2);
}

TEST(GdiRendererTest, CopiesToTheWindowStayInsideBothSurfaces)
{
    // After a resize the window can be smaller than the drawing, and dirty rectangles can reach
    // beyond both.
    const RCPtr<LRecordingWindowSurface> window(new LRecordingWindowSurface(PointT<int32_t>(20, 10)));
    Canvas c(40, 30, 0, window);
    c.context->GetDirtyRegion().AddRect(RectEdges(15, 5, 35, 25));
    c.context->GetDirtyRegion().AddRect(RectEdges(-10, -10, 2, 2));
    c.context->GetDirtyRegion().AddRect(RectEdges(25, 0, 30, 5)); // outside the window: not copied
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(0, 0, 40, 30), RGBAColor(kRed), true);
    c.Finish();
    ASSERT_EQ(window->GetPresentations().size(), 1u);
    EXPECT_FALSE(window->SawRectOutOfBounds());
    const std::vector<RectT<int32_t>>& rects = window->GetPresentations()[0];
    ASSERT_EQ(rects.size(), 2u);
    // (15, 5)-(35, 25) cut to the 20 x 10 window gives 5 x 5. (-10, -10)-(2, 2) cut at zero gives
    // 2 x 2. The third rectangle is dropped entirely.
    EXPECT_EQ(rects[0], RectT<int32_t>(15, 5, 5, 5));
    EXPECT_EQ(rects[1], RectT<int32_t>(0, 0, 2, 2));

    // A window larger than the drawing: only the drawing's pixels are copied.
    window->SetSize(PointT<int32_t>(100, 100));
    c.context->GetDirtyRegion().Clear();
    c.context->GetDirtyRegion().AddRect(RectEdges(35, 25, 90, 90));
    c.Start();
    c.Finish();
    EXPECT_FALSE(window->SawRectOutOfBounds());
    // Cut to the 40 x 30 drawing, (35, 25)-(90, 90) leaves 5 x 5.
    EXPECT_EQ(window->GetPresentations()[1][0], RectT<int32_t>(35, 25, 5, 5));
}

TEST(GdiRendererTest, SurfacesAreMadeAnewOnlyForAWholeRepaintOrANewSize)
{
    const RCPtr<LRecordingWindowSurface> window(new LRecordingWindowSurface(PointT<int32_t>(20, 10)));
    Canvas c(20, 10, 0, window);
    // The dynamic_cast reaches the GDI context's surfaces and its surface generation counter.
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(c.context.Get());
    c.context->GetDirtyRegion().AddRect(RectEdges(0, 0, 5, 5));
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(0, 0, 20, 10), RGBAColor(kRed), true);
    c.Finish();
    // A partial dirty region keeps the surfaces made with the context, so the generation stays 0.
    EXPECT_EQ(gdi->GetSurfaceGeneration(), 0);

    // A partial repaint keeps the pixels drawn before.
    c.context->GetDirtyRegion().Clear();
    c.context->GetDirtyRegion().AddRect(RectEdges(1, 1, 2, 2));
    c.Start();
    c.Finish();
    EXPECT_EQ(gdi->GetSurfaceGeneration(), 0);
    EXPECT_EQ(c.Pixels().At(10, 5), kRed);

    // The whole viewport as one rectangle: fresh surfaces.
    c.context->GetDirtyRegion().Clear();
    c.context->GetDirtyRegion().AddRect(RectEdges(0, 0, 20, 10));
    c.Start();
    // This runs before Finish: RenderStart itself replaced the surfaces, so the earlier red is
    // already gone.
    EXPECT_EQ(gdi->GetSurfaceGeneration(), 1);
    EXPECT_EQ(c.Pixels().At(10, 5), 0u);
    c.Finish();

    // A new viewport size: fresh surfaces of that size.
    c.context->GetDirtyRegion().Clear();
    // The viewport is changed inside its own start and finish pair; the next start then makes
    // surfaces of the new size.
    c.renderer->RenderStart(c.context);
    c.renderer->SetViewport(RectT<int32_t>(0, 0, 30, 12));
    c.renderer->RenderFinish(c.context);
    c.Start();
    EXPECT_EQ(gdi->GetSurfaceGeneration(), 2);
    EXPECT_EQ(gdi->GetDrawingSurface()->GetSize(), PointT<int32_t>(30, 12));
    // Both the drawing surface and the second surface follow the new size.
    EXPECT_EQ(gdi->GetSecondSurface()->GetSize(), PointT<int32_t>(30, 12));
    c.Finish();
}

TEST(GdiRendererTest, EmptyViewportGivesOnePixelSurfaces)
{
    Canvas c(0, 0);
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(c.context.Get());
    // For a 0 x 0 viewport, both surfaces are 1 x 1 rather than empty.
    EXPECT_EQ(gdi->GetDrawingSurface()->GetSize(), PointT<int32_t>(1, 1));
    EXPECT_EQ(gdi->GetSecondSurface()->GetSize(), PointT<int32_t>(1, 1));
    EXPECT_EQ(gdi->GetMaxSize(), PointT<int32_t>(4096, 4096));
}

TEST(GdiRendererTest, OffscreenContextsNeverShowInTheirWindow)
{
    const RCPtr<LRecordingWindowSurface> window(new LRecordingWindowSurface(PointT<int32_t>(10, 10)));
    // The third Canvas argument 1 makes an offscreen context, whose drawing is expected never to
    // be presented to the window.
    Canvas c(10, 10, 1, window);
    c.context->GetDirtyRegion().AddRect(RectEdges(0, 0, 5, 5));
    c.Start();
    c.renderer->FillRect(RectT<int32_t>(0, 0, 10, 10), RGBAColor(kRed), true);
    c.Finish();
    EXPECT_TRUE(window->GetPresentations().empty());
}

TEST(GdiRendererTest, DrawingFromAndPresentingOffscreenContexts)
{
    Canvas target(20, 12);
    RCPtr<LRenderContextInfo> source;
    target.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 8, 8), nullptr, 1, source);
    target.renderer->RenderStart(source);
    target.renderer->FillRect(RectT<int32_t>(2, 2, 4, 4), RGBAColor(kBlue), true);
    target.renderer->RenderFinish(source);

    target.Start();
    // The source rectangle (1, 1, 6, 6) holds the blue square 2..6 at offset (1, 1) within it, so
    // placed at (10, 1) it lands at 11..15 by 2..6.
    EXPECT_EQ(target.renderer->DrawRenderContext(source, PointT<int32_t>(10, 1), RectT<int32_t>(1, 1, 6, 6)),
              S_OK);
    // A window's context cannot be drawn from.
    RCPtr<LRenderContextInfo> windowContext;
    target.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 8, 8), nullptr, 0, windowContext);
    EXPECT_EQ(
        target.renderer->DrawRenderContext(windowContext, PointT<int32_t>(0, 0), RectT<int32_t>(0, 0, 4, 4)),
        E_INVALIDARG);
    // Presenting likewise refuses a window's context with E_INVALIDARG.
    EXPECT_EQ(target.renderer->PresentRenderContext(windowContext, PointT<int32_t>(0, 0)), E_INVALIDARG);
    target.Finish();
    Picture expected(20, 12);
    expected.Fill(11, 2, 15, 6, kBlue);
    EXPECT_TRUE(SamePicture(target.Pixels(), expected));

    // Presenting swaps the surfaces, clears the new drawing surface and draws the old one into it.
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(source.Get());
    // The current drawing surface is kept so that the swap can be shown afterwards.
    const LGDIRendererOffscreenSurface* before = gdi->GetDrawingSurface().Get();
    EXPECT_EQ(target.renderer->PresentRenderContext(source, PointT<int32_t>(1, 2)), S_OK);
    EXPECT_EQ(gdi->GetSecondSurface().Get(), before);
    Picture presented(8, 8);
    // The blue square 2..6, moved by (1, 2), lands at 3..7 by 4..8 in the new drawing surface.
    presented.Fill(3, 4, 7, 8, kBlue);
    EXPECT_TRUE(SamePicture(Snapshot(source), presented));
}

TEST(GdiRendererTest, AFailedGraphicsIsReplacedAndDrawingGoesOn)
{
    Canvas c(10, 10);
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(c.context.Get());
    c.Start();
    c.renderer->PushClip(RectT<double>(0, 0, 6, 10), RectT<double>(0, 0, 6, 10), nullptr, true);
    // A restore without a save puts cairo's context in its error state, in which it would ignore
    // all later drawing.
    cairo_t* broken = gdi->GetDrawingSurface()->GetGraphics();
    cairo_restore(broken);
    ASSERT_NE(cairo_status(broken), CAIRO_STATUS_SUCCESS);
    c.renderer->FillRect(RectT<int32_t>(0, 0, 10, 10), RGBAColor(kRed), true);
    c.renderer->PopClip();
    c.Finish();
    // The failure is still reported through the surface's last status after the frame.
    EXPECT_NE(gdi->GetDrawingSurface()->GetLastStatus(), GraphicsStatus::Ok);
    // Drawn, and still within the clip set before the failure.
    Picture expected(10, 10);
    expected.Fill(0, 0, 6, 10, kRed);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GdiRendererTest, FarAndBrokenCoordinatesDrawOnlyWhatCanBeSeen)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    Canvas c(10, 10);
    PolylineT<float> line({{0, 0}, {5, 5}});
    PolylineT<float> broken({{0, 0}, {nan, 5}});
    c.Start();
    // The default clip reaches to +-5e15; cairo sees only the surface's part of it.
    c.renderer->FillRect(RectT<int32_t>(2000000000, 0, 100, 100), RGBAColor(kRed), true);
    // The 1e15 offset moves the whole line off the canvas.
    c.renderer->DrawLines(line, RGBAColor(kRed), PointT<float>(1e15f, 0), PointT<float>(1, 1), false);
    // The expected picture has no pixel from this NaN polyline or from the NaN line that follows.
    c.renderer->DrawPolyline(broken, RGBAColor(kRed), PointT<float>(0, 0), PointT<float>(1, 1), false);
    c.renderer->DrawLine(PointT<float>(nan, 0), PointT<float>(5, 5), RGBAColor(kRed), 1.0f);
    // A rectangle far larger than the surface: its top and bottom edges cross it.
    c.renderer->DrawRect(RectT<int32_t>(-2000000000, 2, INT32_MAX, 3), RGBAColor(kRed), 1.0f);
    c.renderer->FillRect(RectT<int32_t>(0, 6, 10, 4), RGBAColor(kGreen), true);
    c.Finish();
    Picture expected(10, 10);
    // The outline's top edge at row 2 and bottom edge at row 5 (2 + 3) cross the whole canvas; its
    // side edges lie far outside it.
    expected.Fill(0, 2, 10, 3, kRed);
    expected.Fill(0, 5, 10, 6, kRed);
    // The green fill drawn last shows that drawing still works after the far and broken
    // coordinates.
    expected.Fill(0, 6, 10, 10, kGreen);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

} // namespace
