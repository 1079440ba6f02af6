/*
 * Implements the placeholder renderer. Every method returns at once: drawing calls ignore their
 * arguments, and queries report success with no data or an empty rectangle. Only
 * InitRenderContextInfo creates an object, while copying or presenting a context reports
 * E_NOTIMPL.
 */
#include "VXFramework/Renderer/D3D9/D3D9Renderer.h"

#include "VXFramework/Renderer/D3D9/D3D9RenderContextInfo.h"

namespace VX
{

VXRESULT LD3D9Renderer::GetFontMetrics(const ConstRCPtr<LFont>&, int32_t&, int32_t&, int32_t&)
{
    // Reports S_OK although the line height, ascent and descent are left unset; a font asking this
    // renderer keeps a height of -1, so LFont::GetHeight asks again on every call.
    return S_OK;
}

RectT<float> LD3D9Renderer::MeasureText(const String&, const ConstRCPtr<LFont>&)
{
    return RectT<float>(0, 0, 0, 0);
}

VXRESULT LD3D9Renderer::InitRenderContextInfo(const RectT<int32_t>& viewport,
                                              const RCPtr<IWindowSurface>& window, int32_t offscreen,
                                              RCPtr<LRenderContextInfo>& out)
{
    // The new context is handed back through out; the viewport, window and offscreen value go to
    // the base constructor, and its GetMaxSize gives 0 x 0.
    out = RCPtr<LRenderContextInfo>(new LD3D9RenderContextInfo(viewport, window, offscreen));
    return S_OK;
}

VXRESULT LD3D9Renderer::RenderStart(const RCPtr<LRenderContextInfo>&)
{
    return S_OK;
}

VXRESULT LD3D9Renderer::RenderFinish(const RCPtr<LRenderContextInfo>&)
{
    return S_OK;
}

void LD3D9Renderer::DrawText(const String&, const ConstRCPtr<LFont>&, const PointT<int32_t>&,
                             const RGBAColor&)
{
}
void LD3D9Renderer::DrawRect(const RectT<int32_t>&, const RGBAColor&, float) {}
void LD3D9Renderer::FillRect(const RectT<int32_t>&, const RGBAColor&, bool) {}
void LD3D9Renderer::DrawFilledRect(const RectT<int32_t>&, const RGBAColor&, const RGBAColor&, float) {}
void LD3D9Renderer::DrawColorRects(ColorRectListT<float>&, const PointT<double>&, bool) {}
void LD3D9Renderer::DrawLine(const PointT<float>&, const PointT<float>&, const RGBAColor&, float) {}
void LD3D9Renderer::DrawLines(PolylineT<float>&, const RGBAColor&, const PointT<float>&, const PointT<float>&,
                              bool)
{
}
void LD3D9Renderer::DrawPolyline(PolylineT<float>&, const RGBAColor&, const PointT<float>&,
                                 const PointT<float>&, bool)
{
}
void LD3D9Renderer::DrawPolygon(PolylineT<float>&, const RGBAColor&, const PointT<float>&,
                                const PointT<float>&, bool)
{
}
void LD3D9Renderer::FillPolygon(PolylineT<float>&, const RGBAColor&, const PointT<float>&,
                                const PointT<float>&, bool)
{
}
void LD3D9Renderer::DrawBitmap(const ConstRCPtr<LBitmap>&, const RectT<int32_t>&, ResizeType) {}

VXRESULT LD3D9Renderer::DrawRenderContext(const RCPtr<LRenderContextInfo>&, const PointT<int32_t>&,
                                          const RectT<int32_t>&)
{
    // Unlike the drawing methods, copying a context reports E_NOTIMPL instead of success.
    return E_NOTIMPL;
}

VXRESULT LD3D9Renderer::PresentRenderContext(const RCPtr<LRenderContextInfo>&, const PointT<int32_t>&)
{
    // Presenting likewise reports E_NOTIMPL for any context and point.
    return E_NOTIMPL;
}

} // namespace VX
