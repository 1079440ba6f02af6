/*
 * Hands the renderer's finished pixels and dirty rectangles to the native window, and keeps
 * running totals: presented area, present count, and a bounding rectangle that TakePresentedBounds
 * returns and resets. The window's GL context is made on first request, or shared from another
 * context once; Detach drops the context before the window pointer.
 */
#include "VXFramework/Windows/NativeWindowSurface.h"

#include <algorithm>
#include <vector>

namespace VX
{

LNativeWindowSurface::~LNativeWindowSurface() = default;

void LNativeWindowSurface::Detach()
{
    // The context is released first, while the window it came from still exists.
    m_gl.reset();
    m_sharedFrom = nullptr;
    m_window = nullptr;
}

Platform::IGLContext* LNativeWindowSurface::GetGLContext()
{
    if (!m_gl && m_window)
        m_gl = m_window->CreateGLContext();
    return m_gl.get();
}

Platform::IGLContext* LNativeWindowSurface::ShareGLContext(Platform::IGLContext& context)
{
    // A surface draws with one context: the one it was first given.
    if (m_gl)
        return m_sharedFrom == &context ? m_gl.get() : nullptr;
    if (m_window)
        m_gl = m_window->ShareGLContext(context);
    // Only a successful share is recorded, so after a failed share a later call may try again.
    m_sharedFrom = m_gl ? &context : nullptr;
    return m_gl.get();
}

PointT<int32_t> LNativeWindowSurface::GetSize()
{
    int32_t width = 0;
    int32_t height = 0;
    if (m_window)
        m_window->GetClientSize(width, height);
    return PointT<int32_t>(width, height);
}

void LNativeWindowSurface::Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                                   const RectT<int32_t>* rects, int32_t count)
{
    if (!m_window || !pixels || count <= 0)
        return;
    std::vector<Platform::PresentRect> list;
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        list.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
        // Area is summed in 64 bits; rectangles are copied and counted before the empty check,
        // which only keeps them out of the bounds.
        m_presentedArea += int64_t(rects[i].width) * rects[i].height;
        if (rects[i].IsEmpty())
            continue;
        if (m_bounds.IsEmpty())
        {
            m_bounds = rects[i];
            continue;
        }
        // Example: bounds (10,10,20,20) and rect (25,5,10,10) give right 35, bottom 30, x 10, y 5,
        // so (10,5,25,25).
        const int32_t right = std::max(m_bounds.x + m_bounds.width, rects[i].x + rects[i].width);
        const int32_t bottom = std::max(m_bounds.y + m_bounds.height, rects[i].y + rects[i].height);
        m_bounds.x = std::min(m_bounds.x, rects[i].x);
        m_bounds.y = std::min(m_bounds.y, rects[i].y);
        m_bounds.width = right - m_bounds.x;
        m_bounds.height = bottom - m_bounds.y;
    }
    // Counted only for presents that pass the early return above.
    ++m_presentCount;
    // The renderer's stride is in bytes; the native window counts pixels.
    m_window->Present(pixels, stride / 4, width, height, list.data(), count);
}

RectT<int32_t> LNativeWindowSurface::TakePresentedBounds()
{
    const RectT<int32_t> bounds = m_bounds;
    m_bounds = RectT<int32_t>();
    return bounds;
}

} // namespace VX
