/*
 * Stores the window, the offscreen value and the viewport; the remaining members start
 * default-constructed.
 */
#include "VXFramework/Renderer/RenderContextInfo.h"

namespace VX
{

LRenderContextInfo::LRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                                       int32_t offscreen)
    : m_window(window), m_offscreen(offscreen), m_viewport(viewport)
{
}

} // namespace VX
