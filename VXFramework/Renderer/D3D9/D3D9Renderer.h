/*
 * Declares the placeholder renderer, which overrides each LRenderer hook with a body that does
 * nothing. It reports its kind as RendererTypeD3D9 and makes contexts of type
 * LD3D9RenderContextInfo, whose maximum size is 0 x 0.
 */
#pragma once

#include "VXFramework/Renderer/Renderer.h"

namespace VX
{

// The renderer of kind 2: a placeholder with the whole interface and no drawing. It uses no
// Direct3D; RenderStart and RenderFinish push nothing, so the base's state operations find no
// context and do nothing.
class LD3D9Renderer : public LRenderer
{
public:
    // Leaves the outputs as they are.
    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override;
    // Gives an empty rectangle at the origin for any text and font, so text measured through this
    // renderer takes no space.
    RectT<float> MeasureText(const String& text, const ConstRCPtr<LFont>& font) override;
    RendererType GetRendererType() override { return RendererTypeD3D9; }
    // Always S_OK; out is overwritten even when it already held a context, dropping that
    // reference.
    VXRESULT InitRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                                   int32_t offscreen, RCPtr<LRenderContextInfo>& out) override;
    // Both give S_OK without touching the context, so frames can be started and finished in any
    // order and any number of times.
    VXRESULT RenderStart(const RCPtr<LRenderContextInfo>& context) override;
    VXRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context) override;
    void DrawText(const String& text, const ConstRCPtr<LFont>& font, const PointT<int32_t>& position,
                  const RGBAColor& color) override;
    void DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width) override;
    void FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend) override;
    void DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill, const RGBAColor& border,
                        float width) override;
    // The list and keepCached are left as given: nothing is drawn or cached.
    void DrawColorRects(ColorRectListT<float>& list, const PointT<double>& offset, bool keepCached) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                  float width) override;
    void DrawLines(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                   const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    void DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Ignores the bitmap, rectangle and resize type; the bitmap's pixels are never locked or read.
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect, ResizeType type) override;
    // E_NOTIMPL.
    VXRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& point,
                               const RectT<int32_t>& sourceRect) override;
    VXRESULT PresentRenderContext(const RCPtr<LRenderContextInfo>& context,
                                  const PointT<int32_t>& point) override;
};

} // namespace VX
