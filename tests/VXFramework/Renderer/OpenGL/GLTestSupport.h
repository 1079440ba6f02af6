/*
 * Shared fixtures for the OpenGL renderer tests. EglContext and EglSurface supply a headless
 * surfaceless EGL context, and GLCanvas creates an OpenGL renderer on it with a render context of
 * the requested size. GLCanvas also registers that renderer with a FakeRenderHost and reads the
 * framebuffer back as a Picture. When no context can be made, GLCanvas builds nothing, IsReady is
 * false and VX_REQUIRE_GL skips the test. FontFolder points the font catalogue at a temporary
 * folder of linked DejaVu files through an environment variable, and the bitmap helpers build test
 * images pixel by pixel.
 */
#pragma once

#include "../RenderTestSupport.h"
#include "Support/ScopedEnv.h"
#include "Support/TempFolder.h"
#include "VXFramework/Platform/GLContext.h"
#include "VXFramework/Renderer/BitmapData.h"
#include "VXFramework/Renderer/FontRenderer/FontFileInfo.h"
#include "VXFramework/Renderer/OpenGL/GLRenderContextInfo.h"
#include "VXFramework/Renderer/OpenGL/GLRenderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace GLTest
{

using namespace VX;
using RenderTest::Picture;

// The system folder that FontFolder links DejaVu files from.
inline const std::string DejaVuDir = "/usr/share/fonts/truetype/dejavu";

// A compatibility-profile context of Mesa's surfaceless EGL platform: no window system, no display
// server, drawing into framebuffer objects only. One display for the process.
class EglContext : public Platform::IGLContext
{
public:
    // When the display or the OpenGL API binding is unavailable, m_context stays EGL_NO_CONTEXT
    // and IsValid reports false. The context is created without a config because nothing is drawn
    // to an EGL surface.
    EglContext()
    {
        EGLDisplay display = Display();
        if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
            return;
        const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        m_context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    }
    // Unbinds the context first if it is current, then destroys it on the shared display.
    ~EglContext() override
    {
        if (m_context != EGL_NO_CONTEXT)
        {
            if (eglGetCurrentContext() == m_context)
                eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(Display(), m_context);
        }
    }
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool IsValid() const { return m_context != EGL_NO_CONTEXT; }
    bool MakeCurrent() override
    {
        if (m_context == EGL_NO_CONTEXT)
            return false;
        // Skips eglMakeCurrent when this context is already current.
        if (eglGetCurrentContext() == m_context)
            return true;
        return eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
    }
    void Present() override {}
    bool HasSurface() const override { return false; }
    void GetDrawableSize(int32_t& width, int32_t& height) const override { width = height = 0; }
    std::string GetLastError() const override { return "EGL error " + std::to_string(eglGetError()); }

    // Made once per process by a function-local static and never terminated. It is EGL_NO_DISPLAY
    // when the platform-display extension is missing or initialisation fails.
    static EGLDisplay Display()
    {
        static EGLDisplay display = []
        {
            auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (!getDisplay)
                return EGL_NO_DISPLAY;
            EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr))
                return EGL_NO_DISPLAY;
            return d;
        }();
        return display;
    }

private:
    EGLContext m_context = EGL_NO_CONTEXT;
};

// The window the renderer is given: it provides the EGL context.
class EglSurface : public IWindowSurface, public Platform::IGLContextProvider
{
public:
    // No window size and no presenting: all drawing stays in framebuffer objects.
    PointT<int32_t> GetSize() override { return PointT<int32_t>(0, 0); }
    void Present(const uint32_t*, int32_t, int32_t, int32_t, const RectT<int32_t>*, int32_t) override {}
    // Null when the context could not be created, which GLCanvas takes as the signal to build
    // nothing.
    Platform::IGLContext* GetGLContext() override { return context.IsValid() ? &context : nullptr; }

    EglContext context;
};

// Font files for the tests: the chosen DejaVu files linked into a folder of their own, which the
// catalogue scans instead of fontconfig's list.
class FontFolder
{
public:
    // The m_env initialiser reads m_folder's path, which works because m_folder is declared before
    // m_env. Each name is linked once; an existing name makes create_symlink throw.
    explicit FontFolder(const std::vector<std::string>& dejavuFiles = DefaultFiles())
        : m_env("VX_FONTS_DIR", m_folder.Path().c_str())
    {
        for (const std::string& f : dejavuFiles)
            Link(DejaVuDir + "/" + f, f);
    }
    static std::vector<std::string> DefaultFiles()
    {
        return {"DejaVuSans.ttf",         "DejaVuSans-Bold.ttf",
                "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                "DejaVuSansMono.ttf",     "DejaVuSerif.ttf",
                "DejaVuSerif-Italic.ttf"};
    }
    void Link(const std::string& target, const std::string& name)
    {
        std::filesystem::create_symlink(target, m_folder.File(name));
    }
    // Writes the bytes under the folder and returns the full path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_folder.File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    const std::string& Path() const { return m_folder.Path(); }

private:
    TestSupport::TempFolder m_folder{"vxfonts"};
    TestSupport::ScopedEnv m_env;
};

// A file that cannot be opened yields an empty vector.
inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An OpenGL renderer on an EGL context, made with renderer kind 0 as the program makes it, and
// installed as the application's renderer (fonts take their metrics from it).
struct GLCanvas
{
    RCPtr<EglSurface> surface{new EglSurface()};
    RenderTest::FakeRenderHost host;
    RCPtr<LGLRenderer> renderer;
    RCPtr<LRenderContextInfo> context;

    // Without a GL context it returns before making a renderer, leaving IsReady false.
    GLCanvas(int32_t width, int32_t height, int32_t offscreen = 0)
    {
        if (!surface->GetGLContext())
            return;
        RCPtr<LRenderer> made;
        LRenderer::Create(made, RendererTypeOpenGL, RectT<int32_t>(), surface);
        renderer = RCPtr<LGLRenderer>(dynamic_cast<LGLRenderer*>(made.Get()));
        host.renderer = made;
        renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, width, height), nullptr, offscreen, context);
    }
    // Drops the host's reference first, then the context and the renderer. The surface member is
    // destroyed last, so the EGL context outlives them.
    ~GLCanvas()
    {
        host.renderer = nullptr;
        context = nullptr;
        renderer = nullptr;
    }
    bool IsReady() const { return renderer && context; }
    void Start() { renderer->RenderStart(context); }
    void Finish() { renderer->RenderFinish(context); }
    LGLRenderContextInfo& GL() { return *static_cast<LGLRenderContextInfo*>(context.Get()); }

    // The drawing as 0xAARRGGBB, top row first.
    Picture Pixels()
    {
        LGLRenderContextInfo& gl = GL();
        gl.GetGLContext()->MakeCurrent();
        const int32_t w = gl.GetFramebufferWidth();
        const int32_t h = gl.GetFramebufferHeight();
        Picture picture(w, h);
        std::vector<uint32_t> rows(size_t(w) * size_t(h));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.GetFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.At(x, y) = rows[size_t(h - 1 - y) * size_t(w) + size_t(x)];
        return picture;
    }
};

// The do/while(0) makes the macro a single statement, and GTEST_SKIP returns from the test body.
#define VX_REQUIRE_GL(canvas)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(canvas).IsReady())                                                                             \
            GTEST_SKIP() << "no EGL surfaceless OpenGL context (libegl-mesa0, libgl1-mesa-dri)";             \
    } while (0)

// A bitmap of the size whose pixel (x, y) is pixel(x, y) (straight ARGB).
template <class F> RCPtr<LBitmap> MakeBitmap(int32_t w, int32_t h, F pixel)
{
    // Starts transparent, then sets every pixel from the callback through a read-write lock that
    // is released on return.
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(w, h), RGBAColor(0u));
    LBitmapData data(bitmap, Image::LockReadWrite);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            *data.GetPixelPtr(x, y) = pixel(x, y);
    return bitmap;
}

// Opaque colours that differ from pixel to pixel.
inline uint32_t Checker(int32_t x, int32_t y)
{
    // Red grows with x, green with y, and blue alternates with the parity of x + y: Checker(1, 2)
    // is 0xFF1428FF.
    return 0xFF000000u | uint32_t(x * 20) << 16 | uint32_t(y * 20) << 8 | uint32_t((x + y) % 2 ? 0xFF : 0);
}

// Drops alpha, for comparing against colours read back without it.
inline uint32_t Rgb(uint32_t argb)
{
    return argb & 0xFFFFFF;
}

} // namespace GLTest
