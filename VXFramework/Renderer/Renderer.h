#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Renderer/MeasurementRenderer.h"
#include "VXFramework/Renderer/RenderContextInfo.h"
#include "VXFramework/Renderer/RendererType.h"
#include "VXFramework/Renderer/ResizeType.h"
#include "VXFramework/Renderer/Stencil.h"
#include "VXFramework/Utilities/Graphics/WindowSurface.h"
#include "VXFramework/Utilities/Graphics/Color.h"
#include "VXFramework/Utilities/Graphics/ColorRectList.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Polyline.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LBitmap;

// The one drawing interface of windows, controls and looks. The base keeps the stack of render
// contexts between RenderStart and RenderFinish and the drawing state of the context on top: origin,
// clip and stencil, saved and restored around nested drawing by PushClip and PopClip. It changes
// them only through the virtual SetClipRect, TranslateOrigin and SetStencil, so a back end that
// overrides them follows every change. State operations without a context on the stack do nothing.
class LRenderer : public LMeasurementRenderer
{
public:
    using String = VX::String;

    // Makes a renderer of the kind (the client rectangle is not used). Kind 0, the OpenGL renderer,
    // needs a window that provides a GL context (Platform::IGLContextProvider) and raises a Runtime
    // Error without one. An unknown kind raises a Domain Error.
    static VXRESULT Create(RCPtr<LRenderer>& out, int32_t type, const RectT<int32_t>& clientRect,
                           const RCPtr<IWindowSurface>& window);

    virtual RendererType GetRendererType() = 0;
    virtual VXRESULT InitRenderContextInfo(const RectT<int32_t>& viewport,
                                           const RCPtr<IWindowSurface>& window, int32_t offscreen,
                                           RCPtr<LRenderContextInfo>& out) = 0;
    virtual VXRESULT SetViewport(const RectT<int32_t>& rect);
    virtual VXRESULT SetStencil(const RCPtr<LStencil>& stencil);
    // Pushes the context; a null context, or one already anywhere on the stack, raises.
    virtual VXRESULT RenderStart(const RCPtr<LRenderContextInfo>& context);
    // Pops the context; raises (stack unchanged) when it is not the one on top.
    virtual VXRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context);

    // The position is the top-left corner of the line of text.
    virtual void DrawText(const String& text, const ConstRCPtr<LFont>& font, const PointT<int32_t>& position,
                          const RGBAColor& color) = 0;
    virtual void DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width) = 0;
    // blend false writes the colour instead of blending it over what is there.
    virtual void FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend) = 0;
    virtual void DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill, const RGBAColor& border,
                                float width) = 0;
    virtual void DrawColorRects(ColorRectListT<float>& list, const PointT<double>& offset,
                                bool keepCached) = 0;
    virtual void DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                          float width) = 0;
    // Each pair of consecutive points (first and second, third and fourth...) is a segment. The
    // points are scaled, then moved by the offset; the polyline's own line width is used.
    virtual void DrawLines(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                           const PointT<float>& scale, bool keepCached) = 0;
    // One open line through all points.
    virtual void DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached) = 0;
    // The outline through all points.
    virtual void DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    virtual void FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached) = 0;
    // A bitmap whose size equals the target's is drawn one to one whatever the type.
    virtual void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect,
                            ResizeType type) = 0;
    virtual VXRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& point,
                                       const RectT<int32_t>& sourceRect) = 0;
    virtual VXRESULT PresentRenderContext(const RCPtr<LRenderContextInfo>& context,
                                          const PointT<int32_t>& point) = 0;

    // Saves the state and moves the origin by the offset rounded to whole pixels, keeping the clip
    // where it was; does nothing at all while no state is saved.
    virtual void PushClip(const PointT<double>& offset);
    // Saves the state, moves the origin to the frame's corner (relative: in the current
    // coordinates; else the frame is in the origin's own coordinates) and clips to the clip
    // rectangle, intersected with the frame and the current clip when relative.
    virtual void PushClip(const RectT<double>& frame, const RectT<double>& clip,
                          const RCPtr<LStencil>& stencil, bool relative);
    // Saves a copy of the current state.
    virtual void PushClip();
    // Restores the last saved state; nothing when none is saved.
    virtual void PopClip();
    virtual void SetClipRect(const RectT<double>& rect);
    virtual void TranslateOrigin(const PointT<double>& delta);

    // The context on top of the stack, null when none.
    LRenderContextInfo* GetTopContext() const;
    int32_t GetContextCount() const { return static_cast<int32_t>(m_contexts.size()); }
    const RCPtr<LRenderContextInfo>& GetContext(int32_t index) const { return m_contexts[size_t(index)]; }

private:
    std::vector<RCPtr<LRenderContextInfo>> m_contexts;
};

} // namespace VX
