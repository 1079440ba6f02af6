#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"

#include "VXFramework/Utilities/Storage/Array.h"

#include <algorithm>
#include <vector>

namespace VX
{

LGDIRenderContextInfo::LGDIRenderContextInfo(const RectT<int32_t>& viewport,
                                             const RCPtr<IWindowSurface>& window, int32_t offscreen)
    : LRenderContextInfo(viewport, window, offscreen)
{
    const PointT<int32_t> size(viewport.width, viewport.height);
    m_drawingSurface = LGDIRendererOffscreenSurface::Create(size, window);
    // Only an offscreen context is presented, which swaps its surfaces: a window's context makes its
    // second surface when it is first asked for, so a window holds one image of its size, not two.
    if (offscreen != 0)
        m_secondSurface = LGDIRendererOffscreenSurface::Create(size, window);
}

const RCPtr<LGDIRendererOffscreenSurface>& LGDIRenderContextInfo::GetSecondSurface() const
{
    if (!m_secondSurface)
        m_secondSurface = LGDIRendererOffscreenSurface::Create(m_drawingSurface->GetSize(), GetWindow());
    return m_secondSurface;
}

PointT<int32_t> LGDIRenderContextInfo::GetMaxSize() const
{
    return PointT<int32_t>(4096, 4096);
}

void LGDIRenderContextInfo::Prepare()
{
    const RectT<int32_t>& viewport = GetViewport();
    const PointT<int32_t> size(viewport.width, viewport.height);
    bool wholeViewport = false;
    const RectRegionNode* head = GetDirtyRegion().GetHead();
    if (head && !head->next)
        wholeViewport = head->left == viewport.x && head->top == viewport.y &&
                        int64_t(head->right) - head->left == viewport.width &&
                        int64_t(head->bottom) - head->top == viewport.height;
    if (m_drawingSurface->GetSize() == size && !wholeViewport)
        return;
    m_drawingSurface->Resize(size);
    if (m_secondSurface)
        m_secondSurface->Resize(size);
    ++m_surfaceGeneration;
}

void LGDIRenderContextInfo::Flush()
{
    cairo_surface_t* bitmap = m_drawingSurface->GetBitmap();
    if (!bitmap)
        return;
    cairo_surface_flush(bitmap);
    const RCPtr<IWindowSurface>& window = GetWindow();
    if (GetOffscreen() != 0 || !window)
        return;

    Array<RectT<int32_t>> dirty;
    GetDirtyRegion().GetRects(dirty);
    const PointT<int32_t> drawing = m_drawingSurface->GetSize();
    const PointT<int32_t> shown = window->GetSize();
    // Only what lies on both the drawing and the window is copied: after a resize either can be
    // the smaller one, and the dirty rectangles can reach beyond both.
    const RectT<int32_t> limit(0, 0, std::min(drawing.x, shown.x), std::min(drawing.y, shown.y));
    std::vector<RectT<int32_t>> rects;
    for (int32_t i = dirty.GetCount() - 1; i >= 0; --i)
    {
        RectT<int32_t> r;
        if (RectT<int32_t>::Intersect(r, dirty.GetAt(uint32_t(i)), limit))
            rects.push_back(r);
    }
    if (rects.empty())
        return;
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bitmap));
    window->Present(pixels, cairo_image_surface_get_stride(bitmap), drawing.x, drawing.y, rects.data(),
                    int32_t(rects.size()));
}

const RCPtr<LGDIRendererOffscreenSurface>& LGDIRenderContextInfo::Swap()
{
    GetSecondSurface();
    m_drawingSurface.Swap(m_secondSurface);
    return m_secondSurface;
}

} // namespace VX
