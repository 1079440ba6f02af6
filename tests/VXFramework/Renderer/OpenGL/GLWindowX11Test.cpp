/*
 * Drives the native window path under X11. An OpenGL window is created and waited on until
 * exposed, then drawn through LGLWindowSurface with the OpenGL renderer and read back from the X
 * server. The second test shows that a window made without OpenGL gives no context, that renderer
 * creation on it throws, and that an OpenGL window refuses CPU pictures. Both tests skip through
 * VX_REQUIRE_X11 when no X server is available.
 */
#include "GLTestSupport.h"

#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Platform/WindowEvent.h"
#include "VXFramework/Platform/X11/X11TestSupport.h"
#include "VXFramework/Renderer/OpenGL/GLWindowSurface.h"

#include <gtest/gtest.h>

namespace GLTest
{
namespace
{

// Latches true once an Exposed event has arrived and ignores every other event.
class ExposeSink : public Platform::IWindowEventSink
{
public:
    void OnWindowEvent(const Platform::WindowEvent& event) override
    {
        exposed = exposed || event.type == Platform::WindowEvent::Type::Exposed;
    }
    bool exposed = false;
};

// A window of the program's own kind, drawn with renderer kind 0 through its SDL OpenGL context
// under the test program's Xvfb, and read back from the X server.
TEST(GLWindowX11Test, RendererKindZeroDrawsIntoAWindow)
{
    VX_REQUIRE_X11();
    // Kept alive for the whole test so "DejaVu Sans" resolves from the linked files.
    FontFolder fonts;
    constexpr int32_t W = 120;
    constexpr int32_t H = 80;
    Platform::NativeWindowOptions options;
    options.title = "OpenGL";
    options.x = 40;
    options.y = 30;
    options.width = W;
    options.height = H;
    options.resizable = false;
    options.visible = true;
    options.openGL = true;
    std::unique_ptr<Platform::INativeWindow> window = Platform::CreateNativeWindow(options);
    ASSERT_TRUE(window);
    ExposeSink sink;
    window->SetEventSink(&sink);
    // Waits for exposure so the window is on screen before it is drawn and read back.
    ASSERT_TRUE(VX::Test::PumpUntil([&] { return sink.exposed; }));
    {
        // The inner scope releases the surface and renderer before the window is reset below.
        RCPtr<LGLWindowSurface> surface(new LGLWindowSurface(window.get()));
        ASSERT_TRUE(surface->GetGLContext()) << "no GL context for an OpenGL window";
        RenderTest::FakeRenderHost host;
        RCPtr<LRenderer> renderer;
        ASSERT_EQ(LRenderer::Create(renderer, RendererTypeOpenGL, RectT<int32_t>(0, 0, W, H), surface), S_OK);
        host.renderer = renderer;
        RCPtr<LRenderContextInfo> context;
        ASSERT_EQ(renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, W, H), surface, 0, context), S_OK);
        RCPtr<LFont> font;
        LFont::GetFont(font, u"DejaVu Sans", 14.0f, 0);

        renderer->RenderStart(context);
        renderer->FillRect(RectT<int32_t>(0, 0, W, H), RGBAColor(0xFF2080C0u), true);
        renderer->FillRect(RectT<int32_t>(10, 12, 30, 20), RGBAColor(0xFFE04010u), true);
        renderer->DrawText(u"GL", font, PointT<int32_t>(60, 40), RGBAColor(0xFFFFFFFFu));
        renderer->RenderFinish(context);

        // The X server gives pixels without alpha, hence the 0xRRGGBB comparisons.
        const std::vector<uint32_t> pixels = VX::Test::ReadPixels(window->GetX11WindowId(), 0, 0, W, H);
        ASSERT_EQ(pixels.size(), size_t(W) * H);
        VX::Test::Screenshot("gl_window", pixels, W, H);
        const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * W + size_t(x)]; };
        EXPECT_EQ(at(0, 0), 0x2080C0u);
        EXPECT_EQ(at(W - 1, H - 1), 0x2080C0u);
        EXPECT_EQ(at(10, 12), 0xE04010u);
        // The rectangle at (10, 12) sized 30 x 20 covers x 10..39 and y 12..31, so (39, 31) is its
        // last pixel and (40, 31) is background.
        EXPECT_EQ(at(39, 31), 0xE04010u);
        EXPECT_EQ(at(40, 31), 0x2080C0u);
        int32_t white = 0;
        // Counts white pixels in the area around the text origin, to show the glyphs left ink.
        for (int32_t y = 40; y < 70; ++y)
            for (int32_t x = 60; x < 100; ++x)
                white += at(x, y) == 0xFFFFFFu;
        EXPECT_GT(white, 20) << "the text's ink";
        host.renderer = nullptr;
    }
    window.reset();
}

TEST(GLWindowX11Test, AWindowNotMadeForOpenGLGivesNoContext)
{
    VX_REQUIRE_X11();
    Platform::NativeWindowOptions options;
    options.width = 40;
    options.height = 30;
    std::unique_ptr<Platform::INativeWindow> window = Platform::CreateNativeWindow(options);
    ASSERT_TRUE(window);
    // A window made without the OpenGL option gives no context.
    EXPECT_FALSE(window->CreateGLContext());
    {
        RCPtr<LGLWindowSurface> surface(new LGLWindowSurface(window.get()));
        RCPtr<LRenderer> renderer;
        // Renderer creation throws and leaves the pointer empty.
        EXPECT_THROW(LRenderer::Create(renderer, RendererTypeOpenGL, RectT<int32_t>(), surface),
                     std::runtime_error);
        EXPECT_FALSE(renderer);
    }
    // And an OpenGL window presents no pictures: its context shows what is drawn.
    options.openGL = true;
    std::unique_ptr<Platform::INativeWindow> gl = Platform::CreateNativeWindow(options);
    ASSERT_TRUE(gl);
    const std::vector<uint32_t> picture(40 * 30, 0xFF000000u);
    // An OpenGL window's Present refuses a CPU picture and returns false.
    EXPECT_FALSE(gl->Present(picture.data(), 40, 40, 30, nullptr, 0));
}

} // namespace
} // namespace GLTest
