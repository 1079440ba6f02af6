#pragma once

#include "VXFramework/Platform/GLContext.h"
#include "VXFramework/Renderer/OpenGL/GLHeaders.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

#include <cstdint>

namespace VX
{

// The OpenGL renderer's drawing target. Every context draws into a framebuffer object of its
// viewport's size, so its pixels persist between frames whatever the window system does with the
// window's buffers; a window's context copies it to the window's back buffer and presents it at
// the end of a frame, an offscreen one keeps it to be drawn from.
class LGLRenderContextInfo : public LRenderContextInfo
{
public:
    // provider gives the GL context that draws it (the renderer's, on this context's window or on
    // the renderer's own); it is window or owner, which are kept as long as this context. Once the
    // provider's window is gone it gives none, and nothing is drawn or freed through it.
    LGLRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                         int32_t offscreen, Platform::IGLContextProvider* provider,
                         const RCPtr<IWindowSurface>& owner);
    ~LGLRenderContextInfo() override;

    // The largest viewport the driver takes (asked when the context is made, with gl current).
    PointT<int32_t> GetMaxSize() const override;

    // Binds the framebuffer object, made or resized to the viewport first; false when there is
    // none (empty viewport, or the driver refuses).
    bool BindFramebuffer();
    // Copies the drawing to the window's back buffer and presents it; nothing for an offscreen
    // context or a context without a window surface.
    void SwapLayerBuffers();
    // Shows the kept drawing again (the window was exposed); false when there is none yet.
    bool PresentAgain() override;
    // Makes the context that draws this one current; false without one.
    bool MakeCurrent();

    GLuint GetFramebuffer() const { return m_framebuffer; }
    GLuint GetColorTexture() const { return m_colorTexture; }
    int32_t GetFramebufferWidth() const { return m_width; }
    int32_t GetFramebufferHeight() const { return m_height; }
    Platform::IGLContext* GetGLContext() const { return m_provider ? m_provider->GetGLContext() : nullptr; }

private:
    void DeleteFramebuffer();

    Platform::IGLContextProvider* m_provider;
    RCPtr<IWindowSurface> m_owner;
    int32_t m_maxWidth = 0;
    int32_t m_maxHeight = 0;
    GLuint m_framebuffer = 0;
    GLuint m_colorTexture = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

} // namespace VX
