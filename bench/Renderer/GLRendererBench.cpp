// The OpenGL renderer on Mesa's software rasteriser (llvmpipe), through a surfaceless EGL context:
// filling glyph atlases, laying out 10,000 glyphs, and the frame time of one updater-like scene
// drawn by the OpenGL and by the cairo renderer side by side. Both renderers run on the CPU here,
// so the numbers compare software paths, not graphics hardware. Goal, printed at the end (medians
// of 9 repetitions run in turn, with their ranges): the OpenGL frame at most 3x the cairo one. Both draw into
// memory and present nothing; the GL frame waits for llvmpipe (glFinish). cairo draws on the calling thread,
// llvmpipe on as many threads as LP_NUM_THREADS says (default: one per processor; 0: the calling thread only,
// the like-for-like comparison of CPU work). The CPU column counts the whole process (getrusage of the
// process), so llvmpipe's own threads are in it, not the calling thread alone.
#include "VXFramework/Platform/GLContext.h"
#include "VXFramework/Renderer/BitmapData.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/FontRenderer/FontRenderer.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLGlyphRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLRenderer.h"
#include "VXFramework/Renderer/RenderHost.h"
#include "tests/Support/BenchMedians.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace VX;

class EglSurface : public IWindowSurface, public Platform::IGLContextProvider, public Platform::IGLContext
{
public:
    EglSurface()
    {
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay)
            return;
        m_display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr) ||
            !eglBindAPI(EGL_OPENGL_API))
            return;
        const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    }
    PointT<int32_t> GetSize() override { return PointT<int32_t>(0, 0); }
    void Present(const uint32_t*, int32_t, int32_t, int32_t, const RectT<int32_t>*, int32_t) override {}
    Platform::IGLContext* GetGLContext() override { return m_context != EGL_NO_CONTEXT ? this : nullptr; }
    bool MakeCurrent() override
    {
        return eglGetCurrentContext() == m_context ||
               eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }
    void Present() override {}
    bool HasSurface() const override { return false; }
    void GetDrawableSize(int32_t& w, int32_t& h) const override { w = h = 0; }
    std::string GetLastError() const override { return "EGL"; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

class Host : public IRenderHost
{
public:
    RCPtr<LRenderer> GetRenderer() override { return renderer; }
    uint32_t GetMilliseconds() override { return 0; }
    RCPtr<LRenderer> renderer;
};

struct GL
{
    RCPtr<EglSurface> surface{new EglSurface()};
    Host host;
    RCPtr<LGLRenderer> renderer;
    RCPtr<LRenderContextInfo> context;

    GL(int32_t w, int32_t h)
    {
        if (!surface->GetGLContext())
            return;
        RCPtr<LRenderer> made;
        LRenderer::Create(made, RendererTypeOpenGL, RectT<int32_t>(), surface);
        renderer = RCPtr<LGLRenderer>(dynamic_cast<LGLRenderer*>(made.Get()));
        host.renderer = made;
        SetRenderHost(&host);
        renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, w, h), nullptr, 0, context);
    }
    ~GL()
    {
        SetRenderHost(nullptr);
        host.renderer = nullptr;
    }
    LGLGlyphRenderer* Glyphs()
    {
        return dynamic_cast<LGLGlyphRenderer*>(renderer->GetTextEngine()->GetMeasuringProcessor().Get());
    }
};

RCPtr<LFont> Font(float size)
{
    RCPtr<LFont> font;
    return LFont::GetFont(font, u"DejaVu Sans", size, 0);
}

// n distinct characters the face has: Latin, Greek, Cyrillic and CJK-free symbol ranges.
std::u16string Distinct(int32_t n)
{
    std::u16string text;
    for (char16_t ch = 0x21; int32_t(text.size()) < n && ch < 0x2000; ++ch)
        if (ch != 0x7F && !(ch >= 0x80 && ch < 0xA1))
            text += ch;
    return text;
}

void BM_AtlasFill(benchmark::State& state)
{
    GL gl(64, 64);
    if (!gl.renderer)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    const std::u16string text = Distinct(int32_t(state.range(0)));
    const RCPtr<LFont> font = Font(float(state.range(1)));
    for (auto _ : state)
    {
        gl.Glyphs()->Clear();
        gl.renderer->RenderStart(gl.context);
        gl.renderer->DrawText(text.c_str(), font, PointT<int32_t>(0, 0), RGBAColor(0xFFFFFFFFu));
        gl.renderer->RenderFinish(gl.context);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_AtlasFill)
    ->Args({100, 12})
    ->Args({1000, 12})
    ->Args({3000, 12})
    ->Args({1000, 48})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_LayOut10000Glyphs(benchmark::State& state)
{
    GL gl(64, 64);
    if (!gl.renderer)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    std::u16string text;
    const std::u16string words = u"The quick brown fox jumps over the lazy dog. ";
    while (text.size() < 10000)
        text += words;
    text.resize(10000);
    const RCPtr<LFont> font = Font(12.0f);
    const bool cold = state.range(0) != 0;
    gl.renderer->MeasureText(text.c_str(), font);
    for (auto _ : state)
    {
        if (cold)
            gl.Glyphs()->Clear();
        benchmark::DoNotOptimize(gl.renderer->MeasureText(text.c_str(), font));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LayOut10000Glyphs)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// An updater-like screen, 800 x 600: background image, 20 labels, 5 buttons and a progress bar.
void Scene(LRenderer& r, const RCPtr<LBitmap>& background, const RCPtr<LFont>& font)
{
    r.DrawBitmap(background, RectT<int32_t>(0, 0, 800, 600), ResizeTypeStretch);
    for (int32_t i = 0; i < 20; ++i)
        r.DrawText(u"Firmware version 1.10 (device)", font,
                   PointT<int32_t>(20 + (i % 2) * 380, 20 + (i / 2) * 30), RGBAColor(0xFFFFFFFFu));
    for (int32_t i = 0; i < 5; ++i)
    {
        const RectT<int32_t> button(40 + i * 150, 480, 130, 36);
        r.DrawFilledRect(button, RGBAColor(0xFF3A4A5Au), RGBAColor(0xFFC0C0C0u), 1.0f);
        r.DrawText(u"UPDATE", font, PointT<int32_t>(button.x + 30, button.y + 8), RGBAColor(0xFFFFFFFFu));
    }
    r.FillRect(RectT<int32_t>(40, 440, 720, 20), RGBAColor(0xFF202020u), true);
    r.FillRect(RectT<int32_t>(42, 442, 400, 16), RGBAColor(0xC000C040u), true);
}

RCPtr<LBitmap> Background()
{
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(800, 600), RGBAColor(0u));
    LBitmapData data(bitmap, Image::LockReadWrite);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            *data.GetPixelPtr(x, y) =
                0xFF000000u | uint32_t(x * 255 / 800) << 16 | uint32_t(y * 255 / 600) << 8 | 0x40;
    return bitmap;
}

// The scene's frames, repeated in turn with cairo's. Each repetition draws into a new context, and
// the first frame there compiles llvmpipe's shaders (a few hundred milliseconds, which would weigh
// on the few dozen frames a repetition times): one frame is drawn before the timing, for both.
constexpr int Repetitions = 9;

void BM_SceneFrame_GL(benchmark::State& state)
{
    GL gl(800, 600);
    if (!gl.renderer)
    {
        state.SkipWithError("no EGL context");
        return;
    }
    const RCPtr<LBitmap> background = Background();
    const RCPtr<LFont> font = Font(11.0f);
    const auto frame = [&]
    {
        gl.renderer->RenderStart(gl.context);
        Scene(*gl.renderer, background, font);
        gl.renderer->RenderFinish(gl.context);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_SceneFrame_GL)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions);

void BM_SceneFrame_Cairo(benchmark::State& state)
{
    RCPtr<LGDIRenderer> renderer(new LGDIRenderer());
    RCPtr<LRenderContextInfo> context;
    renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 800, 600), nullptr, 1, context);
    const RCPtr<LBitmap> background = Background();
    const RCPtr<LFont> font = Font(11.0f);
    const auto frame = [&]
    {
        renderer->RenderStart(context);
        Scene(*renderer, background, font);
        renderer->RenderFinish(context);
    };
    frame();
    for (auto _ : state)
        frame();
}
BENCHMARK(BM_SceneFrame_Cairo)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions);

} // namespace

int main(int argc, char** argv)
{
    TestSupport::BenchMedians medians;
    if (!medians.RunAll(argc, argv))
        return 1;
    const BenchSupport::Summary gl = BenchSupport::Scaled(medians.Time("BM_SceneFrame_GL"), 1e-6);
    const BenchSupport::Summary cairo = BenchSupport::Scaled(medians.Time("BM_SceneFrame_Cairo"), 1e-6);
    const BenchSupport::Summary ratio = BenchSupport::Ratio(gl, cairo);
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("\n%s at the end; medians of %d repetitions run in turn (ranges)\n",
                BenchSupport::Machine().c_str(), Repetitions);
    std::printf(
        "Scene frame: OpenGL (llvmpipe, LP_NUM_THREADS=%s) %s ms (process CPU %s), cairo %s ms (CPU %s): "
        "%s, 95%% interval %s   goal <= 3x: %s\n",
        threads ? threads : "unset", gl.Text("%.3f").c_str(),
        BenchSupport::Scaled(medians.Cpu("BM_SceneFrame_GL"), 1e-6).Text("%.3f").c_str(),
        cairo.Text("%.3f").c_str(),
        BenchSupport::Scaled(medians.Cpu("BM_SceneFrame_Cairo"), 1e-6).Text("%.3f").c_str(),
        ratio.Text("%.2fx").c_str(), ratio.IntervalText().c_str(),
        BenchSupport::Verdict(ratio, 3.0, true).c_str());
    return 0;
}
