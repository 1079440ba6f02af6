#include "GLTestSupport.h"

#include "VXFramework/Renderer/Font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace GLTest
{
namespace
{

// The same scene drawn through the renderer interface by the OpenGL and the cairo renderer, read
// back and compared. Where the two are meant to agree (opaque fills, coloured rectangle lists,
// bitmaps at 1:1, centred and tiled inside a clip, clips) they must agree exactly. Where they
// differ by design the difference is stated and checked:
//   - translucent fills: both blend the same colour; 8-bit rounding may differ by 1 per channel,
//     and GL's destination alpha differs (only colour is compared, on an opaque background);
//   - lines: GL smooths them (two rows of partial coverage at whole coordinates) where cairo
//     draws one row through the pixel centres: the ink must lie within a pixel of cairo's and
//     carry about the same total intensity;
//   - text: different rasterisers and placement rules (cairo pads the line by 1/6 em and puts it
//     one pixel higher): the ink's bounding boxes must agree within 4 pixels across and 2 down;
//   - FillRect without blending: GL clears to transparent black, cairo writes the colour;
//   - DrawPolygon: GL draws an open strip, cairo closes the outline.
using Scene = std::function<void(LRenderer&)>;

constexpr int32_t Width = 96;
constexpr int32_t Height = 64;

struct Pair
{
    Picture gl;
    Picture cairo;
};

Pair DrawBoth(GLCanvas& gl, const Scene& scene)
{
    RenderTest::Canvas cairo(Width, Height);
    gl.Start();
    scene(*gl.renderer);
    gl.Finish();
    cairo.Start();
    scene(*cairo.renderer);
    cairo.Finish();
    return {gl.Pixels(), cairo.Pixels()};
}

void Background(LRenderer& r)
{
    r.FillRect(RectT<int32_t>(0, 0, Width, Height), RGBAColor(0xFF102030u), true);
}

TEST(GLCairoCompareTest, FillsBitmapsAndClipsAgreeExactly)
{
    GLCanvas gl(Width, Height);
    VX_REQUIRE_GL(gl);
    const RCPtr<LBitmap> bitmap = MakeBitmap(10, 8, Checker);
    ColorRectListT<float> rects;
    rects.Add(RectT<float>(0, 0, 6, 4), 0xFFFFFF00u);
    rects.Add(RectT<float>(3, 2, 6, 4), 0xFF00FFFFu);
    const Pair p = DrawBoth(
        gl,
        [&](LRenderer& r)
        {
            Background(r);
            r.FillRect(RectT<int32_t>(3, 4, 20, 9), RGBAColor(0xFFE04010u), true);
            r.DrawFilledRect(RectT<int32_t>(30, 4, 8, 8), RGBAColor(0xFF40E010u), RGBAColor(0u), 1.0f);
            r.DrawColorRects(rects, PointT<double>(60, 2), false);
            r.DrawBitmap(bitmap, RectT<int32_t>(2, 20, 10, 8), ResizeTypeStretch);
            r.DrawBitmap(bitmap, RectT<int32_t>(16, 20, 16, 12), ResizeTypeCenter);
            r.PushClip(RectT<double>(40, 20, 25, 19), RectT<double>(40, 20, 25, 19), nullptr, true);
            r.DrawBitmap(bitmap, RectT<int32_t>(0, 0, 25, 19), ResizeTypeTile);
            r.PushClip(RectT<double>(5, 5, 40, 40), RectT<double>(5, 5, 40, 40), nullptr, true);
            r.FillRect(RectT<int32_t>(-100, -100, 300, 300), RGBAColor(0xFFFFFFFFu), true);
            r.PopClip();
            r.PopClip();
            r.PushClip(RectT<double>(70, 40, 20, 20), RectT<double>(75, 45, 5, 30), nullptr, true);
            r.FillRect(RectT<int32_t>(0, 0, 20, 20), RGBAColor(0xFF8000FFu), true);
            r.PopClip();
        });
    EXPECT_TRUE(RenderTest::SamePicture(p.gl, p.cairo));
}

TEST(GLCairoCompareTest, TranslucentFillsAgreeWithinOnePerChannel)
{
    GLCanvas gl(Width, Height);
    VX_REQUIRE_GL(gl);
    const Pair p = DrawBoth(gl,
                            [](LRenderer& r)
                            {
                                Background(r);
                                r.FillRect(RectT<int32_t>(10, 10, 40, 30), RGBAColor(0x80FF8000u), true);
                                r.FillRect(RectT<int32_t>(30, 20, 40, 30), RGBAColor(0x4000C0FFu), true);
                            });
    int32_t worst = 0;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(int32_t((p.gl.At(x, y) >> shift) & 0xFF) -
                                                 int32_t((p.cairo.At(x, y) >> shift) & 0xFF)));
    EXPECT_LE(worst, 1);
    EXPECT_NE(Rgb(p.gl.At(40, 30)), Rgb(p.gl.At(15, 15))); // the overlap is its own colour
}

TEST(GLCairoCompareTest, LinesLieWithinAPixelOfEachOther)
{
    GLCanvas gl(Width, Height);
    VX_REQUIRE_GL(gl);
    const Pair p =
        DrawBoth(gl,
                 [](LRenderer& r)
                 {
                     r.FillRect(RectT<int32_t>(0, 0, Width, Height), RGBAColor(0xFF000000u), true);
                     r.DrawLine(PointT<float>(10, 20), PointT<float>(80, 20), RGBAColor(0xFFFFFFFFu), 1.0f);
                 });
    // Column 40: the rows with ink, and the ink's sum.
    const auto column = [](const Picture& pic, int32_t& first, int32_t& last)
    {
        int32_t sum = 0;
        first = -1;
        for (int32_t y = 0; y < Height; ++y)
        {
            const int32_t v = int32_t(pic.At(40, y) & 0xFF);
            if (v > 0)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
            sum += v;
        }
        return sum;
    };
    int32_t glFirst = 0, glLast = 0, cairoFirst = 0, cairoLast = 0;
    const int32_t glInk = column(p.gl, glFirst, glLast);
    const int32_t cairoInk = column(p.cairo, cairoFirst, cairoLast);
    ASSERT_GE(cairoFirst, 0);
    ASSERT_GE(glFirst, 0);
    EXPECT_EQ(cairoFirst, cairoLast) << "cairo: one row";
    EXPECT_LE(std::abs(glFirst - cairoFirst), 1);
    EXPECT_LE(std::abs(glLast - cairoLast), 1);
    EXPECT_NEAR(double(glInk), double(cairoInk), 0.35 * cairoInk);
}

// The smallest rectangle around the pixels that differ from the background.
RectT<int32_t> Ink(const Picture& p, uint32_t background)
{
    int32_t left = Width, top = Height, right = -1, bottom = -1;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            if (Rgb(p.At(x, y)) != Rgb(background))
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    return RectT<int32_t>(left, top, right - left + 1, bottom - top + 1);
}

TEST(GLCairoCompareTest, TextInkLiesInTheSamePlace)
{
    FontFolder fonts;
    GLCanvas gl(Width, Height);
    VX_REQUIRE_GL(gl);
    RCPtr<LFont> font;
    LFont::GetFont(font, u"DejaVu Sans", 12.0f, 0);
    // The second ends in characters DejaVu Sans lacks: both draw their boxes, which take room.
    for (const char16_t* text : {u"Hello, Wj", u"Hi\ue000\U0010FFFD\ue001"})
    {
        SCOPED_TRACE(String(text).ToUTF8().GetData());
        const Pair p =
            DrawBoth(gl,
                     [&](LRenderer& r)
                     {
                         r.FillRect(RectT<int32_t>(0, 0, Width, Height), RGBAColor(0xFF000000u), true);
                         r.DrawText(text, font, PointT<int32_t>(8, 10), RGBAColor(0xFFFFFFFFu));
                     });
        const RectT<int32_t> glInk = Ink(p.gl, 0xFF000000u);
        const RectT<int32_t> cairoInk = Ink(p.cairo, 0xFF000000u);
        ASSERT_GT(glInk.width, 30);
        EXPECT_LE(std::abs(glInk.x - cairoInk.x), 4);
        EXPECT_LE(std::abs((glInk.x + glInk.width) - (cairoInk.x + cairoInk.width)), 4);
        EXPECT_LE(std::abs(glInk.y - cairoInk.y), 2);
        EXPECT_LE(std::abs((glInk.y + glInk.height) - (cairoInk.y + cairoInk.height)), 2);
        // The line's top is the position: nothing above it.
        EXPECT_GE(glInk.y, 10);
    }
}

TEST(GLCairoCompareTest, WhereTheyDifferByDesign)
{
    GLCanvas gl(Width, Height);
    VX_REQUIRE_GL(gl);
    PolylineT<float> triangle;
    triangle.SetPoints({{50, 10}, {80, 10}, {80, 40}});
    const Pair p = DrawBoth(gl,
                            [&](LRenderer& r)
                            {
                                r.FillRect(RectT<int32_t>(0, 0, Width, Height), RGBAColor(0xFF000000u), true);
                                r.FillRect(RectT<int32_t>(5, 5, 10, 10), RGBAColor(0xFFFF0000u), false);
                                r.DrawPolygon(triangle, RGBAColor(0xFFFFFFFFu), PointT<float>(0, 0),
                                              PointT<float>(1, 1), false);
                            });
    EXPECT_EQ(p.gl.At(8, 8), 0x00000000u);
    EXPECT_EQ(p.cairo.At(8, 8), 0xFFFF0000u);
    // The closing edge from (80, 40) back to (50, 10) passes (65, 25).
    const auto diagonal = [](const Picture& pic)
    { return Rgb(pic.At(65, 25)) | Rgb(pic.At(65, 26)) | Rgb(pic.At(66, 25)) | Rgb(pic.At(64, 25)); };
    EXPECT_EQ(diagonal(p.gl), 0u);
    EXPECT_NE(diagonal(p.cairo), 0u);
}

} // namespace
} // namespace GLTest
