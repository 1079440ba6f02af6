#pragma once

#include "VXFramework/Renderer/Renderer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VX
{

// A renderer for tests: it draws nothing and records every call with its arguments as text, and
// the origin and clip in force when it came. The context stack and the clip states are the base's.
// Text is measured without fonts: with em = size x 96 / 72 rounded (at least 1), every character
// is (em + 1) / 2 pixels wide, the ascent is -(4 em + 4) / 5, the descent (em + 4) / 5 and the line
// height their difference; a measured width gets 3 more pixels, as the cairo renderer's does.
class LRecordingRenderer : public LRenderer
{
public:
    struct Call
    {
        std::string name;
        std::string arguments;
        PointT<double> origin;
        RectT<double> clip;
    };

    explicit LRecordingRenderer(RendererType reportedType = RendererTypeGDIPlus);

    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override;
    RectT<float> MeasureText(const String& text, const ConstRCPtr<LFont>& font) override;
    // Answered only once a pen start is set (as a renderer whose box carries padding answers):
    // the glyphs start there and each character moves the pen by the measured character width.
    bool MeasureTextPen(const String& text, const ConstRCPtr<LFont>& font, float& start, float& end) override;
    void SetPenStart(float start) { m_penStart = start; }
    RendererType GetRendererType() override;
    VXRESULT InitRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                                   int32_t offscreen, RCPtr<LRenderContextInfo>& out) override;
    VXRESULT SetViewport(const RectT<int32_t>& rect) override;
    VXRESULT SetStencil(const RCPtr<LStencil>& stencil) override;
    VXRESULT RenderStart(const RCPtr<LRenderContextInfo>& context) override;
    VXRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context) override;
    void DrawText(const String& text, const ConstRCPtr<LFont>& font, const PointT<int32_t>& position,
                  const RGBAColor& color) override;
    void DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width) override;
    void FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend) override;
    void DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill, const RGBAColor& border,
                        float width) override;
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
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect, ResizeType type) override;
    VXRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& point,
                               const RectT<int32_t>& sourceRect) override;
    VXRESULT PresentRenderContext(const RCPtr<LRenderContextInfo>& context,
                                  const PointT<int32_t>& point) override;
    void PushClip(const PointT<double>& offset) override;
    void PushClip(const RectT<double>& frame, const RectT<double>& clip, const RCPtr<LStencil>& stencil,
                  bool relative) override;
    void PushClip() override;
    void PopClip() override;
    void SetClipRect(const RectT<double>& rect) override;
    void TranslateOrigin(const PointT<double>& delta) override;

    const std::vector<Call>& GetCalls() const { return m_calls; }
    // The calls of one name, in order.
    std::vector<Call> GetCalls(std::string_view name) const;
    int32_t CountCalls(std::string_view name) const;
    // The names of all calls, joined with " ".
    std::string GetCallNames() const;
    void ClearCalls() { m_calls.clear(); }

    // The text forms the arguments use.
    static std::string Format(const RectT<int32_t>& rect);
    static std::string Format(const RectT<double>& rect);
    static std::string Format(const RGBAColor& color);

private:
    void Record(const char* name, std::string arguments);

    RendererType m_reportedType;
    std::vector<Call> m_calls;
    float m_penStart = -1.0f;
};

} // namespace VX
