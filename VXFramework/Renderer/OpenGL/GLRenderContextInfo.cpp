/*
 * Keeps one GL render context's state for a viewport. Construction queries the largest drawable
 * size, and BindFramebuffer draws into a framebuffer object whose single colour texture is sized
 * to the clamped viewport. For on-screen contexts, SwapLayerBuffers blits that texture to the
 * window's back buffer and presents. The framebuffer is rebuilt when the size changes and deleted
 * with the object, with the context made current first.
 */
#include "VXFramework/Renderer/OpenGL/GLRenderContextInfo.h"

#include <algorithm>

namespace VX
{

LGLRenderContextInfo::LGLRenderContextInfo(const RectT<int32_t>& viewport,
                                           const RCPtr<IWindowSurface>& window, int32_t offscreen,
                                           Platform::IGLContextProvider* provider,
                                           const RCPtr<IWindowSurface>& owner)
    : LRenderContextInfo(viewport, window, offscreen), m_provider(provider), m_owner(owner)
{
    // Without a current context, the size limits are not queried.
    if (MakeCurrent())
    {
        GLint dims[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
        GLint texture = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
        DrainGLErrors();
        // The limit is the smaller of the viewport maximum and the texture maximum, since drawing
        // goes into a texture. For example, 16384 and 8192 give 8192.
        m_maxWidth = std::min(dims[0], texture);
        m_maxHeight = std::min(dims[1], texture);
    }
}

LGLRenderContextInfo::~LGLRenderContextInfo()
{
    // Deletion needs the owning context current and happens only when a name exists.
    if ((m_framebuffer || m_colorTexture) && MakeCurrent())
        DeleteFramebuffer();
}

bool LGLRenderContextInfo::MakeCurrent()
{
    Platform::IGLContext* gl = GetGLContext();
    return gl && gl->MakeCurrent();
}

PointT<int32_t> LGLRenderContextInfo::GetMaxSize() const
{
    return PointT<int32_t>(m_maxWidth, m_maxHeight);
}

void LGLRenderContextInfo::DeleteFramebuffer()
{
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colorTexture)
        glDeleteTextures(1, &m_colorTexture);
    m_framebuffer = 0;
    m_colorTexture = 0;
    m_width = m_height = 0;
    DrainGLErrors();
}

bool LGLRenderContextInfo::BindFramebuffer()
{
    const RectT<int32_t>& viewport = GetViewport();
    // Clamped to the limits; for example, a viewport 10000 wide with limit 8192 gives 8192.
    const int32_t width = std::min(viewport.width, m_maxWidth);
    const int32_t height = std::min(viewport.height, m_maxHeight);
    if (width <= 0 || height <= 0)
        return false;
    // A size change rebuilds the framebuffer; at the same size the existing one is just rebound.
    if (m_framebuffer && (width != m_width || height != m_height))
        DeleteFramebuffer();
    if (!m_framebuffer)
    {
        glGenTextures(1, &m_colorTexture);
        glBindTexture(GL_TEXTURE_2D, m_colorTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // On an incomplete framebuffer both names are deleted, so the next call tries again from
        // scratch.
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            DeleteFramebuffer();
            return false;
        }
        m_width = width;
        m_height = height;
        // A new drawing starts transparent, whatever the scissor box is.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        DrainGLErrors();
        return true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

void LGLRenderContextInfo::SwapLayerBuffers()
{
    Platform::IGLContext* gl = GetGLContext();
    if (GetOffscreen() != 0 || !gl || !gl->HasSurface() || !m_framebuffer || !gl->MakeCurrent())
        return;
    int32_t drawableWidth = 0;
    int32_t drawableHeight = 0;
    gl->GetDrawableSize(drawableWidth, drawableHeight);
    const RectT<int32_t>& viewport = GetViewport();
    // The viewport's place in the window, counted from the window's bottom as GL counts.
    const int32_t x = viewport.x;
    // For example, drawable height 800, viewport y 100 and height 300 give y 400.
    const int32_t y = drawableHeight - viewport.y - m_height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    // The scissor test would clip the blit, so it is switched off and later restored as it was.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, m_width, m_height, x, y, x + m_width, y + m_height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    DrainGLErrors();
    gl->Present();
    // The framebuffer is bound again so the next drawing goes offscreen.
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    DrainGLErrors();
}

bool LGLRenderContextInfo::PresentAgain()
{
    Platform::IGLContext* gl = GetGLContext();
    // These match SwapLayerBuffers' checks except MakeCurrent, so true can be returned even when
    // no blit happened.
    if (GetOffscreen() != 0 || !gl || !gl->HasSurface() || !m_framebuffer)
        return false;
    SwapLayerBuffers();
    return true;
}

} // namespace VX
