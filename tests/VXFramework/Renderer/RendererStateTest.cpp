/*
 * Tests the renderer's context stack and clip state through LRecordingRenderer, which records the
 * back-end calls it receives, on a 200 by 100 offscreen context. RenderStart and RenderFinish must
 * pair on the top context. The PushClip forms save state that PopClip restores, covering origin,
 * clip, factor and stencil, and CAutoClip ties a push and its pop to a scope. Errors are checked
 * by the start of their what() text, which Head cuts before the source location. The last test
 * checks which renderer Create makes for each type.
 */
#include "VXFramework/Renderer/AutoClip.h"
#include "VXFramework/Renderer/D3D9/D3D9Renderer.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/RecordingRenderer.h"
#include "VXFramework/Renderer/Renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

using namespace VX;

// Each test gets its own recording renderer and one context; State is that context's current
// RenderState, which pushes replace and pops restore.
struct Fixture
{
    RCPtr<LRecordingRenderer> renderer{new LRecordingRenderer()};
    RCPtr<LRenderContextInfo> context;

    Fixture() { renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 200, 100), nullptr, 1, context); }
    RenderState& State() { return context->GetState(); }
};

// The error text's kind, message and method, without the source and line.
std::string Head(const std::exception& e, int parts)
{
    std::string text = e.what();
    size_t at = 0;
    // Each pass finds the next " : " after the previous one. With parts 3, "Kind : message :
    // Method : file : Line n" is cut before the third separator, leaving "Kind : message :
    // Method". With fewer separators the whole text is returned.
    for (int i = 0; i < parts && at != std::string::npos; ++i)
        at = text.find(" : ", i == 0 ? 0 : at + 3);
    return at == std::string::npos ? text : text.substr(0, at);
}

TEST(RendererStateTest, RenderStartAndFinishKeepAStack)
{
    Fixture f;
    RCPtr<LRenderContextInfo> second;
    f.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 10, 10), nullptr, 1, second);
    f.renderer->RenderStart(f.context);
    f.renderer->RenderStart(second);
    EXPECT_EQ(f.renderer->GetContextCount(), 2);
    // The context started last is the top.
    EXPECT_EQ(f.renderer->GetTopContext(), second.Get());

    // Re-entering a context below the top throws and leaves the stack alone.
    try
    {
        // f.context is already on the stack, below second.
        f.renderer->RenderStart(f.context);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(Head(e, 3), "Runtime Error : Render context reentered. : VX::LRenderer::RenderStart");
    }
    EXPECT_EQ(f.renderer->GetContextCount(), 2);

    // Finishing another context than the top one throws, stack unchanged.
    try
    {
        f.renderer->RenderFinish(f.context);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(Head(e, 3), "Runtime Error : RenderFinish context does not match RenderStart context : "
                              "VX::LRenderer::RenderFinish");
    }
    EXPECT_EQ(f.renderer->GetContextCount(), 2);

    EXPECT_EQ(f.renderer->RenderFinish(second), S_OK);
    EXPECT_EQ(f.renderer->RenderFinish(f.context), S_OK);
    EXPECT_EQ(f.renderer->GetContextCount(), 0);
    // With the stack empty, one more finish throws.
    EXPECT_THROW(f.renderer->RenderFinish(f.context), std::runtime_error);

    try
    {
        f.renderer->RenderStart(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(Head(e, 3), "Runtime Error : Render context is NULL : VX::LRenderer::RenderStart");
        // The full text also names the source file and line after the part Head keeps.
        EXPECT_NE(std::string(e.what()).find("VXFramework/Renderer/Renderer : Line "), std::string::npos)
            << e.what();
    }
}

TEST(RendererStateTest, OffsetPushWithoutSavedStateDoesNothing)
{
    Fixture f;
    f.renderer->RenderStart(f.context);
    // The offset form only moves the origin of a state that is already saved; with none it is
    // ignored, and no TranslateOrigin reaches the back end.
    f.renderer->PushClip(PointT<double>(5, 5));
    EXPECT_TRUE(f.context->GetSavedStates().empty());
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));
    f.renderer->PopClip(); // nothing to restore: harmless
    f.renderer->PopClip();
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));
    EXPECT_EQ(f.renderer->CountCalls("TranslateOrigin"), 0);

    // With a saved state, the offset is rounded and the clip stays where it was.
    f.renderer->PushClip();
    f.renderer->SetClipRect(RectT<double>(10, 10, 50, 50));
    // The offset rounds half away from zero to (3, -4), and the clip moves into the new
    // coordinates: 10 - 3 = 7 and 10 + 4 = 14.
    f.renderer->PushClip(PointT<double>(2.5, -3.5));
    EXPECT_EQ(f.State().origin, PointT<double>(3, -4));
    EXPECT_EQ(f.State().clip, RectT<double>(7, 14, 50, 50));
    f.renderer->PopClip();
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));
    EXPECT_EQ(f.State().clip, RectT<double>(10, 10, 50, 50));
    f.renderer->PopClip();
    f.renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, RelativeFramePushMovesOriginAndClip)
{
    Fixture f;
    f.renderer->RenderStart(f.context);
    f.renderer->SetClipRect(RectT<double>(0, 0, 200, 100));
    // Clearing here leaves only this push's calls in the list checked below.
    f.renderer->ClearCalls();
    // Relative form: the frame's corner rounds to the new origin, 10.4 to 10 and 20.6 to 21.
    f.renderer->PushClip(RectT<double>(10.4, 20.6, 50, 30), RectT<double>(0, 0, 1000, 1000), nullptr, true);
    EXPECT_EQ(f.State().origin, PointT<double>(10, 21));
    // The clip is the frame (within the old clip), snapped down to whole pixels, in the new origin's
    // coordinates.
    RectT<double> expected(10.4, 20.6, 50, 30);
    expected.Normalize();
    expected.x -= 10;
    expected.y -= 21;
    EXPECT_EQ(f.State().clip, expected);
    // The back end sees the clip first (in the old coordinates), then the move.
    EXPECT_EQ(f.renderer->GetCallNames(), "PushClip SetClipRect TranslateOrigin");
    // The clip's corner reaches the back end snapped down to 10, 20, while the origin was rounded
    // to 21, so in new coordinates the clip starts one row above the origin.
    EXPECT_EQ(f.renderer->GetCalls()[1].arguments, "10,20,50,30");
    EXPECT_EQ(f.renderer->GetCalls()[2].arguments, "10,21");

    f.renderer->PopClip();
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));
    EXPECT_EQ(f.State().clip, RectT<double>(0, 0, 200, 100));
    f.renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, AbsoluteFramePushIsInTheOriginsCoordinates)
{
    Fixture f;
    f.renderer->RenderStart(f.context);
    f.renderer->PushClip();
    f.renderer->TranslateOrigin(PointT<double>(100, 50));
    // The frame is given in the same coordinates as the translated origin, so the new origin is
    // its corner (130, 70), and the clip (5.5, 6.5) is only floored to (5, 6).
    f.renderer->PushClip(RectT<double>(130, 70, 10, 10), RectT<double>(5.5, 6.5, 20, 20), nullptr, false);
    // The frame's corner relative to the origin: (30, 20).
    EXPECT_EQ(f.State().origin, PointT<double>(130, 70));
    // Not relative: the clip is only normalised and stays as set.
    EXPECT_EQ(f.State().clip, RectT<double>(5, 6, 20, 20));
    f.renderer->PopClip();
    EXPECT_EQ(f.State().origin, PointT<double>(100, 50));
    f.renderer->PopClip();
    f.renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, FrameOutsideTheClipLeavesAnEmptyClip)
{
    Fixture f;
    f.renderer->RenderStart(f.context);
    f.renderer->SetClipRect(RectT<double>(10, 0, 5, 10));
    // Frame 20..25 lies right of the clip 10..15: nothing may be drawn, not the gap 15..20.
    f.renderer->PushClip(RectT<double>(20, 0, 5, 10), RectT<double>(-100, -100, 1000, 1000), nullptr, true);
    const RectT<double> clip = f.State().clip;
    EXPECT_EQ(clip.width, 0.0);
    EXPECT_GE(clip.height, 0.0);
    f.renderer->PopClip();
    f.renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, NestedStencilIsAFreshCloneAndPopRestoresTheEarlierOne)
{
    Fixture f;
    f.renderer->RenderStart(f.context);
    const RCPtr<LStencil> outer = LStencil::Create(PointT<int32_t>(40, 30));
    const RCPtr<LStencil> inner = LStencil::Create(PointT<int32_t>(8, 6));
    inner->SetRect(RectT<int32_t>(2, 2, 4, 4));
    const RectT<double> frame(0, 0, 100, 100);

    // The first stencil is used as given: the state holds that very object.
    f.renderer->PushClip(frame, frame, outer, true);
    EXPECT_TRUE(f.State().stencilActive);
    EXPECT_EQ(f.State().stencil.Get(), outer.Get());

    // Under an active stencil, the pushed stencil is replaced by a new one of its size whose rect
    // is the whole 8 by 6, so inner's own rect (2, 2, 4, 4) is not carried over.
    f.renderer->PushClip(frame, frame, inner, true);
    ASSERT_TRUE(f.State().stencil);
    EXPECT_NE(f.State().stencil.Get(), inner.Get());
    EXPECT_EQ(f.State().stencil->GetWidth(), 8);
    EXPECT_EQ(f.State().stencil->GetHeight(), 6);
    EXPECT_EQ(f.State().stencil->GetRect(), RectT<int32_t>(0, 0, 8, 6));
    EXPECT_TRUE(f.State().stencilActive);

    // Popping brings back the outer stencil object itself.
    f.renderer->PopClip();
    EXPECT_EQ(f.State().stencil.Get(), outer.Get());
    EXPECT_TRUE(f.State().stencilActive);
    f.renderer->PopClip();
    EXPECT_FALSE(f.State().stencil);
    EXPECT_FALSE(f.State().stencilActive);
    f.renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, PopRestoresFactorAndState)
{
    Fixture f;
    f.renderer->RenderStart(f.context);
    f.renderer->PushClip();
    // The factor is written straight into the state, yet PopClip must still restore it to 1.
    f.State().factor = 0.5f;
    f.renderer->TranslateOrigin(PointT<double>(3, 4));
    f.renderer->SetClipRect(RectT<double>(1, 2, 3, 4));
    f.renderer->PopClip();
    EXPECT_EQ(f.State().factor, 1.0f);
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));
    // After the only push is popped, the clip is back to the default full extent.
    EXPECT_EQ(f.State().clip, RectT<double>(RenderState::DefaultClipStart, RenderState::DefaultClipStart,
                                            RenderState::DefaultClipExtent, RenderState::DefaultClipExtent));
    EXPECT_TRUE(f.context->GetSavedStates().empty());
    f.renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, StateOperationsWithoutAContextDoNothing)
{
    Fixture f;
    // With no RenderStart these calls report success but leave the viewport, the saved states and
    // the origin untouched.
    EXPECT_EQ(f.renderer->SetViewport(RectT<int32_t>(1, 2, 3, 4)), S_OK);
    EXPECT_EQ(f.renderer->SetStencil(LStencil::Create(PointT<int32_t>(1, 1))), S_OK);
    f.renderer->PushClip();
    f.renderer->PushClip(RectT<double>(0, 0, 5, 5), RectT<double>(0, 0, 5, 5), nullptr, true);
    f.renderer->PushClip(PointT<double>(1, 1));
    f.renderer->SetClipRect(RectT<double>(0, 0, 1, 1));
    f.renderer->TranslateOrigin(PointT<double>(1, 1));
    f.renderer->PopClip();
    EXPECT_EQ(f.context->GetViewport(), RectT<int32_t>(0, 0, 200, 100));
    EXPECT_TRUE(f.context->GetSavedStates().empty());
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));
}

TEST(RendererStateTest, AutoClipPushesOneFlavourAndPops)
{
    Fixture f;
    const RCPtr<LRenderer> renderer = f.renderer;
    renderer->RenderStart(f.context);
    {
        // Each CAutoClip pushes in its constructor and pops in its destructor, so inner scopes
        // unwind first.
        CAutoClip plain(renderer);
        EXPECT_EQ(f.context->GetSavedStates().size(), 1u);
        PushClipParams offset;
        // Flavour 2 selects the offset push.
        offset.flavor = 2;
        offset.offset = PointT<double>(4, 5);
        CAutoClip moved(renderer, offset);
        EXPECT_EQ(f.State().origin, PointT<double>(4, 5));
        {
            // The frame corner (1, 1) under origin (4, 5) makes the origin (5, 6).
            CAutoClip framed(renderer, RectT<double>(1, 1, 10, 10), RectT<double>(0, 0, 50, 50), nullptr);
            EXPECT_EQ(f.State().origin, PointT<double>(5, 6));
        }
        EXPECT_EQ(f.State().origin, PointT<double>(4, 5));
    }
    EXPECT_TRUE(f.context->GetSavedStates().empty());
    EXPECT_EQ(f.State().origin, PointT<double>(0, 0));

    // The count is taken first to show that a throwing constructor leaves no extra reference
    // behind.
    const int32_t referencesBefore = renderer->GetRefCount();
    PushClipParams unknown;
    unknown.flavor = 7;
    try
    {
        CAutoClip bad(renderer, unknown);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(Head(e, 3), "Runtime Error : Unknown PushClip flavor : VX::CAutoClip::CAutoClip");
    }
    EXPECT_TRUE(f.context->GetSavedStates().empty());
    // Three pops come from the three clips above; the failed construction added none.
    EXPECT_EQ(f.renderer->CountCalls("PopClip"), 3);
    EXPECT_EQ(renderer->GetRefCount(), referencesBefore);
    renderer->RenderFinish(f.context);
}

TEST(RendererStateTest, CreateMakesEachKind)
{
    RCPtr<LRenderer> renderer;
    const RCPtr<IWindowSurface> noWindow;
    // The GDIPlus type yields an LGDIRenderer.
    EXPECT_EQ(LRenderer::Create(renderer, RendererTypeGDIPlus, RectT<int32_t>(), noWindow), S_OK);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->GetRendererType(), RendererTypeGDIPlus);
    EXPECT_NE(dynamic_cast<LGDIRenderer*>(renderer.Get()), nullptr);

    EXPECT_EQ(LRenderer::Create(renderer, RendererTypeD3D9, RectT<int32_t>(), noWindow), S_OK);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->GetRendererType(), RendererTypeD3D9);

    // The OpenGL renderer needs a window with a GL context (its own suite draws with one).
    try
    {
        // Without a window, the OpenGL renderer's constructor throws runtime_error instead of
        // Create returning an error code.
        LRenderer::Create(renderer, RendererTypeOpenGL, RectT<int32_t>(), noWindow);
        ADD_FAILURE() << "no exception without a GL window";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(Head(e, 3),
                  "Runtime Error : The window has no OpenGL context. : VX::LGLRenderer::LGLRenderer");
    }

    // Type values that are not known throw domain_error; that message has only kind and method
    // before the location, so Head keeps 2 parts.
    for (int32_t kind : {3, -1})
    {
        try
        {
            LRenderer::Create(renderer, kind, RectT<int32_t>(), noWindow);
            ADD_FAILURE() << "no exception for " << kind;
        }
        catch (const std::domain_error& e)
        {
            EXPECT_EQ(Head(e, 2), "Domain Error : VX::LRenderer::Create");
        }
    }
}

} // namespace
