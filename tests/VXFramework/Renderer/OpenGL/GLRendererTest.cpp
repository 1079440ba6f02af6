/*
 * Drives LGLRenderer through a GLCanvas, frame by frame: start, draw through the renderer, finish,
 * read the pixels back. Each result is compared with a Picture built by hand, or checked through
 * the renderer's counters of loaded textures, compiled lists, purges and copied bitmaps. Pixel
 * expectations rely on the renderer keeping the framebuffer between frames. Several tests also
 * check that the number of open contexts is back to zero after Finish, including after thrown
 * errors. Most tests call VX_REQUIRE_GL on the canvas before drawing.
 */
#include "GLTestSupport.h"

#include "VXFramework/Renderer/BitmapData.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/SystemFont.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace GLTest
{
namespace
{

using RenderTest::SamePicture;

// Opaque ARGB background that every Picture expected below starts from.
constexpr uint32_t kBackground = 0xFF204060;

// Covers the whole viewport with a blended opaque fill, so every pixel starts from a known colour.
void Paint(GLCanvas& c, uint32_t argb = kBackground)
{
    c.renderer->FillRect(
        RectT<int32_t>(0, 0, c.context->GetViewport().width, c.context->GetViewport().height),
        RGBAColor(argb), true);
}

TEST(GLRendererTest, FillsAndClipsExactly)
{
    GLCanvas c(64, 48);
    VX_REQUIRE_GL(c);
    c.Start();
    Paint(c);
    c.renderer->FillRect(RectT<int32_t>(4, 6, 10, 8), RGBAColor(0xFFFF0000u), true);
    // The first rectangle becomes the origin of what follows, (20, 10); the second is the clip in
    // window coordinates. The fill from (-5, -5) therefore lands at (15, 5) in the window and is
    // cut down to the 12 x 6 clip.
    c.renderer->PushClip(RectT<double>(20, 10, 30, 30), RectT<double>(20, 10, 12, 6), nullptr, true);
    // In the frame's coordinates; only (20..31, 10..15) of the window may change.
    c.renderer->FillRect(RectT<int32_t>(-5, -5, 100, 100), RGBAColor(0xFF00FF00u), true);
    c.renderer->PopClip();
    // This fill runs past the 64 x 48 viewport, so only 14 x 8 of it shows.
    c.renderer->FillRect(RectT<int32_t>(50, 40, 20, 20), RGBAColor(0xFF0000FFu), true);
    c.Finish();

    Picture expected(64, 48, kBackground);
    // Picture::Fill takes end coordinates, not sizes: the 10 x 8 rectangle at (4, 6) ends at (14,
    // 14).
    expected.Fill(4, 6, 14, 14, 0xFFFF0000u);
    expected.Fill(20, 10, 32, 16, 0xFF00FF00u);
    expected.Fill(50, 40, 64, 48, 0xFF0000FFu);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GLRendererTest, ScissorBoxes)
{
    struct Case
    {
        RectT<double> clip;
        RectT<int32_t> box;
    } cases[] = {
        {{10, 20, 30, 40}, {10, 40, 30, 40}}, // GL counts rows from the bottom of the 100-high viewport
        {{-5, 20, 30, 40}, {0, 40, 25, 40}},  // cut at the left edge
        {{10, 70, 30, 40}, {10, 0, 30, 30}},  // partly below the viewport: cut at row 0
        {{10, 20, 0, 40}, {200, 0, 1, 1}},    // empty: a box just right of the viewport
        {{-50, 20, 30, 40}, {200, 0, 1, 1}},  // wholly left of it
        {{10.5, 20.5, 29.5, 39.4}, {11, 40, 30, 39}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(LGLRenderer::ScissorBox(k.clip, 200, 100), k.box) << k.clip.x << "," << k.clip.y;
}

TEST(GLRendererTest, FillRectWithoutBlendClearsToTransparentWhateverTheColour)
{
    GLCanvas c(32, 32);
    VX_REQUIRE_GL(c);
    c.Start();
    Paint(c);
    // Moving the origin by (2, 3) puts the unblended fill at (6, 7) to (14, 13) of the window. The
    // fill clears that area to transparent black even though the colour is opaque white.
    c.renderer->TranslateOrigin(PointT<double>(2, 3));
    c.renderer->FillRect(RectT<int32_t>(4, 4, 8, 6), RGBAColor(0xFFFFFFFFu), false);
    c.renderer->TranslateOrigin(PointT<double>(-2, -3));
    // The clip is back: a blended fill still reaches everywhere.
    c.renderer->FillRect(RectT<int32_t>(0, 0, 2, 2), RGBAColor(0xFF00FF00u), true);
    c.Finish();
    Picture expected(32, 32, kBackground);
    expected.Fill(6, 7, 14, 13, 0x00000000u);
    expected.Fill(0, 0, 2, 2, 0xFF00FF00u);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GLRendererTest, BitmapsOneToOneCentredAndTiled)
{
    GLCanvas c(80, 60);
    VX_REQUIRE_GL(c);
    const RCPtr<LBitmap> bitmap = MakeBitmap(10, 10, Checker);
    c.Start();
    Paint(c);
    // Equal sizes: drawn once at the target, whatever the type, even an unknown one.
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(2, 3, 10, 10), ResizeType(7));
    // Centring the 10 x 10 bitmap in 16 x 14 leaves 3 pixels at each side and 2 above and below,
    // so it starts at (23, 2).
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(20, 0, 16, 14), ResizeTypeCenter);
    // Tiling 25 x 25 draws 3 x 3 whole tiles; the scissor box cuts them at the clip only.
    c.renderer->PushClip(RectT<double>(40, 20, 25, 25), RectT<double>(40, 20, 25, 25), nullptr, true);
    c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 25, 25), ResizeTypeTile);
    c.renderer->PopClip();
    c.Finish();

    Picture expected(80, 60, kBackground);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            expected.At(2 + x, 3 + y) = Checker(x, y);
            expected.At(23 + x, 2 + y) = Checker(x, y);
        }
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 25; ++x)
            expected.At(40 + x, 20 + y) = Checker(x % 10, y % 10);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
    // All three draws use one bitmap, and one texture was loaded for it.
    EXPECT_EQ(c.renderer->GetStatistics().loadedTextures, 1);
}

TEST(GLRendererTest, SubBitmapsShareTheirImagesTexture)
{
    GLCanvas c(40, 20);
    VX_REQUIRE_GL(c);
    const RCPtr<LBitmap> sheet = MakeBitmap(20, 10, Checker);
    const RCPtr<LBitmap> left = sheet->CreateSubBitmap(0, 0, 10, 10);
    const RCPtr<LBitmap> right = sheet->CreateSubBitmap(10, 0, 10, 10);
    c.Start();
    Paint(c);
    // The right half of the sheet is drawn first, so it must show sheet columns 10 to 19 and not
    // the start of the texture.
    c.renderer->DrawBitmap(right, RectT<int32_t>(0, 0, 10, 10), ResizeTypeStretch);
    c.renderer->DrawBitmap(left, RectT<int32_t>(20, 5, 10, 10), ResizeTypeStretch);
    c.Finish();
    Picture expected(40, 20, kBackground);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
        {
            expected.At(x, y) = Checker(10 + x, y);
            expected.At(20 + x, 5 + y) = Checker(x, y);
        }
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
    // Both sub-bitmaps are drawn from the sheet's single texture.
    EXPECT_EQ(c.renderer->GetStatistics().loadedTextures, 1);
}

TEST(GLRendererTest, StretchedStripsShowOnlyTheirOwnTexels)
{
    // A strip one pixel across, stretched (a skin's band from a picture's edge column), must show
    // its own pixels all the way: nothing of its neighbours, of the unused rest of a texture larger
    // than the picture, nor of the texture's border.
    struct Case
    {
        const char* what;
        int32_t sheetWidth, sheetHeight;
        RectT<int32_t> strip;
        RectT<int32_t> target;
    } cases[] = {
        {"last column, texture wider than the picture", 5, 4, {4, 0, 1, 4}, {0, 0, 60, 4}},
        {"last column, picture fills the texture", 4, 4, {3, 0, 1, 4}, {0, 0, 60, 4}},
        {"first column", 4, 4, {0, 0, 1, 4}, {0, 0, 60, 4}},
        {"an inner column", 6, 3, {2, 0, 1, 3}, {0, 0, 45, 3}},
        {"last row, texture taller than the picture", 4, 3, {0, 2, 4, 1}, {0, 0, 4, 30}},
        {"the corner pixel both ways", 5, 3, {4, 2, 1, 1}, {0, 0, 20, 20}},
    };
    for (const Case& k : cases)
    {
        GLCanvas c(64, 32);
        VX_REQUIRE_GL(c);
        const RCPtr<LBitmap> sheet = MakeBitmap(k.sheetWidth, k.sheetHeight, Checker);
        const RCPtr<LBitmap> strip =
            sheet->CreateSubBitmap(k.strip.x, k.strip.y, k.strip.width, k.strip.height);
        c.Start();
        Paint(c);
        c.renderer->DrawBitmap(strip, k.target, ResizeTypeStretch);
        c.Finish();
        Picture expected(64, 32, kBackground);
        for (int32_t y = 0; y < k.target.height; ++y)
            for (int32_t x = 0; x < k.target.width; ++x)
                expected.At(k.target.x + x, k.target.y + y) = Checker(
                    k.strip.x + (k.strip.width == 1 ? 0 : x), k.strip.y + (k.strip.height == 1 ? 0 : y));
        EXPECT_TRUE(SamePicture(c.Pixels(), expected)) << k.what;
    }
}

TEST(GLRendererTest, TilingAnEmptyBitmapDrawsNothingAndEnds)
{
    GLCanvas c(16, 16);
    VX_REQUIRE_GL(c);
    const RCPtr<LBitmap> sheet = MakeBitmap(4, 4, Checker);
    // A sub-bitmap beyond its image has no extent to step by.
    const RCPtr<LBitmap> empty = sheet->CreateSubBitmap(0, 0, 4, 4);
    // The rectangle is const through GetRect, so the cast is the only way to force a zero width.
    // With a zero width, tiling has no step; the test expects it to finish without drawing
    // anything.
    const_cast<RectT<int32_t>&>(empty->GetRect()).width = 0;
    c.Start();
    Paint(c);
    c.renderer->DrawBitmap(empty, RectT<int32_t>(0, 0, 16, 16), ResizeTypeTile);
    c.Finish();
    EXPECT_TRUE(SamePicture(c.Pixels(), Picture(16, 16, kBackground)));
}

TEST(GLRendererTest, BitmapErrors)
{
    GLCanvas c(16, 16);
    VX_REQUIRE_GL(c);
    c.Start();
    try
    {
        // A null bitmap is expected to throw an exception whose message names
        // LGLRenderer::DrawBitmap.
        c.renderer->DrawBitmap(nullptr, RectT<int32_t>(0, 0, 4, 4), ResizeTypeStretch);
        ADD_FAILURE() << "no exception for a null bitmap";
    }
    catch (const std::exception& e)
    {
        EXPECT_NE(std::string(e.what()).find("VX::LGLRenderer::DrawBitmap"), std::string::npos) << e.what();
    }
    const RCPtr<LBitmap> bitmap = MakeBitmap(4, 4, Checker);
    try
    {
        // The unknown type 5 throws only here, because the 4 x 4 bitmap and the 8 x 8 target
        // differ in size. With equal sizes, the earlier test drew even type 7.
        c.renderer->DrawBitmap(bitmap, RectT<int32_t>(0, 0, 8, 8), ResizeType(5));
        ADD_FAILURE() << "no exception for an unknown resize type";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Logic Error : Invalid ResizeType passed to DrawBitmap! : "
                                              "VX::LGLRenderer::DrawBitmap",
                                              0),
                  0u)
            << e.what();
    }
    c.Finish();
    // No context is left open after Finish, even though both calls threw in the middle of the
    // frame.
    EXPECT_EQ(c.renderer->GetContextCount(), 0);
}

TEST(GLRendererTest, PolygonOutlineIsAnOpenStripAndFillsAreTessellated)
{
    GLCanvas c(40, 40);
    VX_REQUIRE_GL(c);
    PolylineT<float> triangle;
    triangle.SetPoints({{5, 5}, {30, 5}, {30, 30}});
    PolylineT<float> closed;
    closed.SetPoints({{5, 5}, {30, 5}, {30, 30}, {5, 5}});
    PolylineT<float> concave;
    concave.SetPoints({{2, 2}, {18, 2}, {18, 18}, {10, 10}, {2, 18}});
    for (const bool close : {false, true})
    {
        c.Start();
        Paint(c, 0xFF000000u);
        c.renderer->DrawPolygon(close ? closed : triangle, RGBAColor(0xFFFFFFFFu), PointT<float>(0, 0),
                                PointT<float>(1, 1), false);
        c.Finish();
        const Picture p = c.Pixels();
        // The diagonal's middle is inked only when the last point repeats the first.
        const uint32_t diagonal = std::max(Rgb(p.At(17, 17)), std::max(Rgb(p.At(17, 18)), Rgb(p.At(18, 17))));
        EXPECT_EQ(diagonal != 0, close) << std::hex << diagonal;
        // (17, 5) lies on the top edge and (30, 17) on the right edge, so both are inked whether
        // or not the outline closes.
        EXPECT_NE(Rgb(p.At(17, 5)), 0u);
        EXPECT_NE(Rgb(p.At(30, 17)), 0u);
    }
    c.Start();
    Paint(c, 0xFF000000u);
    // The offset (10, 10) moves the concave shape to (12, 12) to (28, 28), with the notch's inner
    // vertex at (20, 20). (20, 26) lies below that vertex, between the arms.
    c.renderer->FillPolygon(concave, RGBAColor(0xFFFF0000u), PointT<float>(10, 10), PointT<float>(1, 1),
                            false);
    c.Finish();
    const Picture p = c.Pixels();
    EXPECT_EQ(p.At(14, 24), 0xFFFF0000u); // inside, left arm
    EXPECT_EQ(p.At(26, 24), 0xFFFF0000u); // inside, right arm
    EXPECT_EQ(p.At(20, 26), 0xFF000000u); // the notch stays empty
    EXPECT_EQ(p.At(5, 5), 0xFF000000u);
}

TEST(GLRendererTest, KeptGeometryIsCompiledOnceAndRebuiltWhenChanged)
{
    GLCanvas c(40, 40);
    VX_REQUIRE_GL(c);
    PolylineT<float> line;
    line.SetPoints({{2, 10}, {30, 10}, {30, 30}});
    ColorRectListT<float> rects;
    rects.Add(RectT<float>(1, 1, 4, 4), 0xFF00FF00u);
    const auto frame = [&](bool keep)
    {
        c.Start();
        Paint(c, 0xFF000000u);
        c.renderer->DrawPolyline(line, RGBAColor(0xFFFFFFFFu), PointT<float>(0, 0), PointT<float>(1, 1),
                                 keep);
        c.renderer->DrawColorRects(rects, PointT<double>(20, 0), keep);
        c.Finish();
        return c.Pixels();
    };
    const Picture first = frame(true);
    const Picture second = frame(true);
    // The first frame compiles two lists, the polyline and the rectangles; the second frame reuses
    // both, so the count stays at 2.
    EXPECT_EQ(c.renderer->GetStatistics().compiledLists, 2);
    EXPECT_TRUE(SamePicture(second, first));
    EXPECT_EQ(first.At(22, 2), 0xFF00FF00u);

    line.SetPoints({{2, 20}, {30, 20}});
    // Marking the polyline as changed makes the next kept draw compile it again (count 3) and
    // clear the flag.
    line.SetChanged(true);
    const Picture third = frame(true);
    EXPECT_EQ(c.renderer->GetStatistics().compiledLists, 3);
    EXPECT_FALSE(line.IsChanged());
    // The new line at row 20 may be smoothed into row 19, so both rows are summed. Row 10, where
    // the old line was, must be empty.
    EXPECT_NE(Rgb(third.At(15, 20)) + Rgb(third.At(15, 19)), 0u);
    EXPECT_EQ(Rgb(third.At(15, 10)), 0u);

    // Not kept: drawn directly, and the kept list is dropped.
    frame(false);
    EXPECT_EQ(c.renderer->GetStatistics().compiledLists, 3);
    EXPECT_TRUE(c.renderer->GetPolylineLists().GetEntry(line, false)->Get() == nullptr);
}

TEST(GLRendererTest, CachesArePurgedAfterThePeriodAtTheEndOfAnOutermostFrame)
{
    GLCanvas c(16, 16);
    VX_REQUIRE_GL(c);
    RCPtr<LRenderContextInfo> inner;
    // An 8 x 8 context used only to nest a second frame inside the window's frame.
    c.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 8, 8), nullptr, 1, inner);
    PolylineT<float> unused;
    unused.SetPoints({{0, 0}, {5, 5}});
    PolylineT<float> used;
    used.SetPoints({{0, 5}, {5, 0}});
    const auto draw = [&](PolylineT<float>& p)
    { c.renderer->DrawLines(p, RGBAColor(0xFFFFFFFFu), PointT<float>(0, 0), PointT<float>(1, 1), true); };

    c.Start();
    draw(unused);
    draw(used);
    c.Finish();
    // Moves the fake host clock past the purge period without waiting.
    c.host.milliseconds += LGLRenderer::PurgePeriod + 1;
    // Nested: the inner frame's end purges nothing.
    c.Start();
    c.renderer->RenderStart(inner);
    c.renderer->RenderFinish(inner);
    EXPECT_EQ(c.renderer->GetStatistics().purges, 0);
    draw(used);
    c.Finish();
    EXPECT_EQ(c.renderer->GetStatistics().purges, 1);
    // The second purge drops what was not used since the first.
    c.host.milliseconds += LGLRenderer::PurgePeriod + 1;
    c.Start();
    draw(used);
    c.Finish();
    EXPECT_EQ(c.renderer->GetStatistics().purges, 2);
    // After the second purge, redrawing used must compile nothing. Drawing unused, which was left
    // out of the frames since the first purge, must compile one list again.
    const int32_t compiled = c.renderer->GetStatistics().compiledLists;
    c.Start();
    draw(used);
    c.Finish();
    EXPECT_EQ(c.renderer->GetStatistics().compiledLists, compiled);
    c.Start();
    draw(unused);
    c.Finish();
    EXPECT_EQ(c.renderer->GetStatistics().compiledLists, compiled + 1);
}

TEST(GLRendererTest, ARepaintKeepsWhatIsNotDrawnAgain)
{
    GLCanvas c(32, 32);
    VX_REQUIRE_GL(c);
    c.Start();
    Paint(c);
    c.renderer->FillRect(RectT<int32_t>(0, 0, 8, 8), RGBAColor(0xFFFF0000u), true);
    c.Finish();
    // This frame does not repaint, so the red square and the background from the first frame must
    // survive outside the clip.
    c.Start();
    c.renderer->PushClip(RectT<double>(16, 16, 8, 8), RectT<double>(16, 16, 8, 8), nullptr, true);
    c.renderer->FillRect(RectT<int32_t>(0, 0, 32, 32), RGBAColor(0xFF00FF00u), true);
    c.renderer->PopClip();
    c.Finish();
    Picture expected(32, 32, kBackground);
    expected.Fill(0, 0, 8, 8, 0xFFFF0000u);
    expected.Fill(16, 16, 24, 24, 0xFF00FF00u);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
}

TEST(GLRendererTest, AnExceptionInTheMiddleOfAFrameLeavesItBalanced)
{
    FontFolder fonts({"DejaVuSansMono.ttf"});
    // Neither the font's family nor the system font's is in the catalogue: the text engine raises.
    GLCanvas c(32, 32);
    VX_REQUIRE_GL(c);
    RCPtr<LFont> font;
    LFont::GetFont(font, u"No Such Family", 11.0f, 0);
    String systemFace;
    float size = 0;
    int32_t style = 0;
    // A non-negative result means the system font was read. Checking that it is not the one
    // catalogued face ensures the fallback finds nothing either, so DrawText throws.
    ASSERT_GE(GetSystemFont(systemFace, size, style), 0);
    ASSERT_NE(systemFace, "DejaVu Sans Mono");

    c.Start();
    Paint(c);
    EXPECT_THROW(c.renderer->DrawText(u"x", font, PointT<int32_t>(5, 7), RGBAColor(0xFFFFFFFFu)),
                 std::runtime_error);
    // DrawText moves the origin to its position; after the throw the origin is back at (0, 0), so
    // the next fill lands at (1, 1).
    EXPECT_EQ(c.context->GetState().origin, PointT<double>(0, 0));
    // Drawing goes on at the right place, and the frame ends.
    c.renderer->FillRect(RectT<int32_t>(1, 1, 2, 2), RGBAColor(0xFFFF0000u), true);
    EXPECT_NO_THROW(c.Finish());
    EXPECT_EQ(c.renderer->GetContextCount(), 0);
    Picture expected(32, 32, kBackground);
    expected.Fill(1, 1, 3, 3, 0xFFFF0000u);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
    // The next frame starts normally.
    EXPECT_NO_THROW(c.Start());
    EXPECT_NO_THROW(c.Finish());
}

TEST(GLRendererTest, EmptyTextDrawsNothingAndKeepsTheOrigin)
{
    FontFolder fonts;
    GLCanvas c(16, 16);
    VX_REQUIRE_GL(c);
    RCPtr<LFont> font;
    LFont::GetFont(font, u"DejaVu Sans", 10.0f, 0);
    c.Start();
    Paint(c);
    // Empty text must leave no ink, and must restore the origin just as non-empty text does.
    c.renderer->DrawText(u"", font, PointT<int32_t>(3, 3), RGBAColor(0xFFFFFFFFu));
    EXPECT_EQ(c.context->GetState().origin, PointT<double>(0, 0));
    c.Finish();
    EXPECT_TRUE(SamePicture(c.Pixels(), Picture(16, 16, kBackground)));
}

TEST(GLRendererTest, OffscreenContextsAreDrawnFromAndPresented)
{
    GLCanvas c(32, 32);
    VX_REQUIRE_GL(c);
    RCPtr<LRenderContextInfo> offscreen;
    // Creates a 16 x 16 offscreen context, drawn into by its own RenderStart and RenderFinish
    // outside the window frame.
    c.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 16, 16), nullptr, 1, offscreen);
    c.renderer->RenderStart(offscreen);
    c.renderer->FillRect(RectT<int32_t>(0, 0, 16, 16), RGBAColor(0xFF0000FFu), true);
    c.renderer->FillRect(RectT<int32_t>(0, 0, 4, 2), RGBAColor(0xFFFF0000u), true);
    c.renderer->RenderFinish(offscreen);

    c.Start();
    Paint(c);
    // Copies the source area (0, 0, 8, 4) of the offscreen context to (10, 12): blue, with the red
    // 4 x 2 corner on top.
    EXPECT_EQ(c.renderer->DrawRenderContext(offscreen, PointT<int32_t>(10, 12), RectT<int32_t>(0, 0, 8, 4)),
              S_OK);
    // A window's context cannot be drawn from.
    EXPECT_EQ(c.renderer->DrawRenderContext(c.context, PointT<int32_t>(0, 0), RectT<int32_t>(0, 0, 8, 4)),
              E_INVALIDARG);
    c.Finish();
    Picture expected(32, 32, kBackground);
    expected.Fill(10, 12, 18, 16, 0xFF0000FFu);
    expected.Fill(10, 12, 14, 14, 0xFFFF0000u);
    EXPECT_TRUE(SamePicture(c.Pixels(), expected));
    // Presenting is rejected for the window's context and accepted for the offscreen one. Neither
    // call leaves a context open.
    EXPECT_EQ(c.renderer->PresentRenderContext(c.context, PointT<int32_t>(0, 0)), E_INVALIDARG);
    EXPECT_EQ(c.renderer->PresentRenderContext(offscreen, PointT<int32_t>(2, 1)), S_OK);
    EXPECT_EQ(c.renderer->GetContextCount(), 0);
}

// Opaque, and different in every pixel of a few hundred square.
uint32_t Gradient(int32_t x, int32_t y)
{
    // Red holds the low byte of x, green the low byte of y, and blue a mix of the two, with alpha
    // fixed at 255.
    return 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 |
           uint32_t((x * 7 + y * 13) & 0xFF);
}

// A large opaque bitmap drawn one to one is copied, not rasterised: over what was drawn before,
// under what comes after, moved by the origin, cut by the clip, and a sub-bitmap from its own
// place in the image. The copy must give the pixels the quads give: the same scene is drawn again
// from pieces too small to be copied, and both are checked against the image.
TEST(GLRendererTest, LargeOpaqueBitmapsAreCopiedWithTheQuadsPixels)
{
    const RCPtr<LBitmap> image = MakeBitmap(200, 150, Gradient);
    // Both the whole image and the 130 x 130 part reach the pixel count that makes them candidates
    // for copying.
    ASSERT_GE(200 * 150, LGLRenderer::CopyMinPixels);
    const RCPtr<LBitmap> part = image->CreateSubBitmap(60, 15, 130, 130);
    ASSERT_GE(130 * 130, LGLRenderer::CopyMinPixels);

    const auto draw = [&](GLCanvas& c, bool whole)
    {
        c.Start();
        Paint(c);
        c.renderer->FillRect(RectT<int32_t>(0, 0, 120, 90), RGBAColor(0xFFFF0000u), true);
        // Origin (13, 7), clip from (15, 10) to (185, 130) of the window.
        c.renderer->PushClip(RectT<double>(13, 7, 300, 300), RectT<double>(15, 10, 170, 120), nullptr, true);
        if (whole)
            c.renderer->DrawBitmap(image, RectT<int32_t>(5, 4, 200, 150), ResizeTypeStretch);
        else
            for (int32_t y = 0; y < 150; y += 75)
                for (int32_t x = 0; x < 200; x += 100)
                    c.renderer->DrawBitmap(image->CreateSubBitmap(x, y, 100, 75),
                                           RectT<int32_t>(5 + x, 4 + y, 100, 75), ResizeTypeStretch);
        c.renderer->PopClip();
        // Drawn after the clip is popped, this blue fill covers part of the copied image, which
        // checks that the copy keeps drawing order.
        c.renderer->FillRect(RectT<int32_t>(100, 100, 40, 20), RGBAColor(0xFF0000FFu), true);
        if (whole)
            c.renderer->DrawBitmap(part, RectT<int32_t>(210, 20, 130, 130), ResizeTypeStretch);
        else
            for (int32_t y = 0; y < 130; y += 65)
                for (int32_t x = 0; x < 130; x += 65)
                    c.renderer->DrawBitmap(image->CreateSubBitmap(60 + x, 15 + y, 65, 65),
                                           RectT<int32_t>(210 + x, 20 + y, 65, 65), ResizeTypeStretch);
        c.Finish();
    };
    GLCanvas copied(360, 200);
    VX_REQUIRE_GL(copied);
    draw(copied, true);
    GLCanvas drawn(360, 200);
    draw(drawn, false);

    Picture expected(360, 200, kBackground);
    expected.Fill(0, 0, 120, 90, 0xFFFF0000u);
    // The image's corner is at (18, 11); the clip cuts it at the right and the bottom.
    for (int32_t y = 11; y < 130; ++y)
        for (int32_t x = 18; x < 185; ++x)
            expected.At(x, y) = Gradient(x - 18, y - 11);
    expected.Fill(100, 100, 140, 120, 0xFF0000FFu);
    for (int32_t y = 0; y < 130; ++y)
        for (int32_t x = 0; x < 130; ++x)
            expected.At(210 + x, 20 + y) = Gradient(60 + x, 15 + y);
    EXPECT_TRUE(SamePicture(copied.Pixels(), expected));
    EXPECT_TRUE(SamePicture(drawn.Pixels(), expected));
    // The whole image and the part are copied, one count each.
    EXPECT_EQ(copied.renderer->GetStatistics().copiedBitmaps, 2);
    EXPECT_EQ(drawn.renderer->GetStatistics().copiedBitmaps, 0);
}

// What a copy cannot give is drawn: a translucent pixel anywhere in the image, a stretched size,
// or an origin between pixels.
TEST(GLRendererTest, BitmapsACopyWouldChangeAreDrawn)
{
    GLCanvas c(300, 200);
    VX_REQUIRE_GL(c);
    const RCPtr<LBitmap> opaque = MakeBitmap(150, 120, Gradient);
    const RCPtr<LBitmap> translucent = MakeBitmap(
        150, 120, [](int32_t x, int32_t y) { return x == 149 && y == 119 ? 0x80FFFFFFu : Gradient(x, y); });
    c.Start();
    Paint(c);
    // Only the last pixel is translucent, yet the whole bitmap must be drawn and not copied.
    c.renderer->DrawBitmap(translucent, RectT<int32_t>(0, 0, 150, 120), ResizeTypeStretch);
    // 160 wide for a 150-wide bitmap is a stretch, so this draw is not copied.
    c.renderer->DrawBitmap(opaque, RectT<int32_t>(0, 0, 160, 120), ResizeTypeStretch);
    // A half-pixel origin puts the bitmap between pixels, so this draw is not copied either.
    c.renderer->TranslateOrigin(PointT<double>(0.5, 0));
    c.renderer->DrawBitmap(opaque, RectT<int32_t>(0, 0, 150, 120), ResizeTypeStretch);
    c.renderer->TranslateOrigin(PointT<double>(-0.5, 0));
    EXPECT_EQ(c.renderer->GetStatistics().copiedBitmaps, 0);
    // Opaque, one to one, and on a whole-pixel origin: this draw is copied, filling exactly to the
    // canvas's lower-right corner at (299, 199).
    c.renderer->DrawBitmap(opaque, RectT<int32_t>(150, 80, 150, 120), ResizeTypeStretch);
    EXPECT_EQ(c.renderer->GetStatistics().copiedBitmaps, 1);
    c.Finish();
    const Picture pixels = c.Pixels();
    // Both corners of the copy show the image's own corner pixels.
    EXPECT_EQ(pixels.At(150, 80), Gradient(0, 0));
    EXPECT_EQ(pixels.At(299, 199), Gradient(149, 119));
}

} // namespace
} // namespace GLTest
