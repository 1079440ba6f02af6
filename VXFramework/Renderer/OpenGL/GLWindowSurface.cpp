/*
 * Wraps a native window for the OpenGL renderer: creates the window's GL context once, reports its
 * client size, and presents nothing itself.
 */
#include "VXFramework/Renderer/OpenGL/GLWindowSurface.h"

namespace VX
{

// A null window leaves the context null and the size 0 x 0.
LGLWindowSurface::LGLWindowSurface(Platform::INativeWindow* window) : m_window(window)
{
    if (m_window)
        m_context = m_window->CreateGLContext();
}

LGLWindowSurface::~LGLWindowSurface() = default;

PointT<int32_t> LGLWindowSurface::GetSize()
{
    int32_t width = 0;
    int32_t height = 0;
    if (m_window)
        m_window->GetClientSize(width, height);
    return PointT<int32_t>(width, height);
}

void LGLWindowSurface::Present(const uint32_t*, int32_t, int32_t, int32_t, const RectT<int32_t>*, int32_t)
{
    // The renderer shows its drawing through the GL context.
}

} // namespace VX
