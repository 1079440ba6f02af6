/*
 * Checks that the D3D9 renderer answers every call without drawing anything. Setting up a context
 * succeeds with a zero maximum size and the given viewport. Font metrics leave their outputs
 * alone, and measuring gives an empty rectangle. Clip and origin calls change no state. Drawing
 * calls return without touching their inputs, and drawing from or presenting a context reports
 * E_NOTIMPL.
 */
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/D3D9/D3D9Renderer.h"
#include "VXFramework/Renderer/Font.h"

#include <gtest/gtest.h>

namespace
{

using namespace VX;

TEST(D3D9RendererTest, EveryOperationAnswersWithoutDrawing)
{
    const RCPtr<LD3D9Renderer> renderer(new LD3D9Renderer());
    EXPECT_EQ(renderer->GetRendererType(), RendererTypeD3D9);

    RCPtr<LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 64, 32), nullptr, 0, context), S_OK);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->GetMaxSize(), PointT<int32_t>(0, 0));
    EXPECT_EQ(context->GetViewport(), RectT<int32_t>(0, 0, 64, 32));

    RCPtr<LFont> font;
    LFont::GetFont(font, u"D3D9 Test Face", 9.0f, 0);
    // Each output starts at -7, so the checks after the call show that GetFontMetrics wrote
    // nothing into them.
    int32_t height = -7, ascent = -7, descent = -7;
    EXPECT_EQ(renderer->GetFontMetrics(font, height, ascent, descent), S_OK);
    EXPECT_EQ(height, -7);
    EXPECT_EQ(ascent, -7);
    EXPECT_EQ(descent, -7);
    EXPECT_EQ(renderer->MeasureText(u"text", font), RectT<float>(0, 0, 0, 0));

    // Nothing is pushed, so the state operations find no context and change nothing.
    EXPECT_EQ(renderer->RenderStart(context), S_OK);
    EXPECT_EQ(renderer->GetContextCount(), 0);
    renderer->PushClip();
    renderer->PushClip(RectT<double>(1, 1, 5, 5), RectT<double>(0, 0, 9, 9), nullptr, true);
    renderer->TranslateOrigin(PointT<double>(3, 3));
    renderer->PopClip();
    EXPECT_EQ(context->GetState().origin, PointT<double>(0, 0));
    EXPECT_TRUE(context->GetSavedStates().empty());

    PolylineT<float> line({{0, 0}, {5, 5}});
    // The polyline is marked changed before drawing, so the later IsChanged check shows that
    // DrawLines neither cleared the mark nor built a figure from the points.
    line.SetChanged(true);
    ColorRectListT<float> rects;
    renderer->DrawText(u"x", font, PointT<int32_t>(0, 0), RGBAColor(1, 1, 1, 1));
    renderer->FillRect(RectT<int32_t>(0, 0, 5, 5), RGBAColor(1, 0, 0, 1), false);
    renderer->DrawLines(line, RGBAColor(1, 0, 0, 1), PointT<float>(0, 0), PointT<float>(1, 1), true);
    renderer->DrawColorRects(rects, PointT<double>(0, 0), false);
    // ResizeType(9) is none of the named types; with a null bitmap as well, the call is still
    // expected to return without raising.
    renderer->DrawBitmap(nullptr, RectT<int32_t>(0, 0, 5, 5), ResizeType(9));
    EXPECT_TRUE(line.IsChanged()); // untouched: nothing is cached either
    EXPECT_EQ(renderer->DrawRenderContext(context, PointT<int32_t>(0, 0), RectT<int32_t>(0, 0, 5, 5)),
              E_NOTIMPL);
    EXPECT_EQ(renderer->PresentRenderContext(context, PointT<int32_t>(0, 0)), E_NOTIMPL);
    EXPECT_EQ(renderer->RenderFinish(context), S_OK);
    // A null context is accepted by RenderFinish too and still gives S_OK.
    EXPECT_EQ(renderer->RenderFinish(nullptr), S_OK);
}

} // namespace
