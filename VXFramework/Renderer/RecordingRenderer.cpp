/*
 * Logs each renderer call as a named line of text for tests to query afterward. Record stamps each
 * line with the top context's origin and clip at that moment. Drawing calls are only logged, while
 * viewport, stencil, frame, clip and origin calls are also forwarded to the base renderer so its
 * state follows them. Text metrics are computed from the font size alone with fixed ratios.
 * GetCalls, CountCalls and GetCallNames read the log back by name.
 */
#include "VXFramework/Renderer/RecordingRenderer.h"

#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/RecordingRenderContextInfo.h"

#include <algorithm>
#include <cstdio>

namespace VX
{

namespace
{

// %g uses six significant digits and drops trailing zeros, so 0.1f prints as 0.1 and 2.0 as 2.
std::string Number(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string PairText(double x, double y)
{
    return Number(x) + "," + Number(y);
}

int32_t EmOf(const ConstRCPtr<LFont>& font)
{
    // Converts points to pixels at 96 per inch, with a minimum of 1: a 12-point font gives 16, and
    // a null font gives 1.
    return font ? std::max(1, DoubleToLong(double(font->GetSize()) * 96.0 / 72.0)) : 1;
}

std::string FontText(const ConstRCPtr<LFont>& font)
{
    if (!font)
        return "(no font)";
    // Name, size and style number, so a 12-point font with style 1 reads as its name followed by
    // 12/1.
    return std::string(font->GetName().ToUTF8().GetData()) + " " + Number(font->GetSize()) + "/" +
           std::to_string(font->GetStyle());
}

std::string PolylineText(const PolylineT<float>& polyline, const RGBAColor& color,
                         const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    std::string points;
    for (const PointT<float>& p : polyline.GetPoints())
        points += (points.empty() ? "" : " ") + PairText(p.x, p.y);
    // The points are space-separated x,y pairs; "keep" is appended only when keepCached is set.
    return "#" + std::to_string(polyline.GetHandle()) + " [" + points + "] width " +
           Number(polyline.GetLineWidth()) + " " + LRecordingRenderer::Format(color) + " offset " +
           PairText(offset.x, offset.y) + " scale " + PairText(scale.x, scale.y) +
           (keepCached ? " keep" : "");
}

} // namespace

LRecordingRenderer::LRecordingRenderer(RendererType reportedType) : m_reportedType(reportedType) {}

std::string LRecordingRenderer::Format(const RectT<int32_t>& rect)
{
    // Integer rectangles read x,y,width,height.
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
           std::to_string(rect.height);
}

std::string LRecordingRenderer::Format(const RectT<double>& rect)
{
    return PairText(rect.x, rect.y) + "," + PairText(rect.width, rect.height);
}

std::string LRecordingRenderer::Format(const RGBAColor& color)
{
    char text[16];
    // A # followed by eight upper-case hex digits of the ARGB value.
    std::snprintf(text, sizeof text, "#%08X", color.ToARGB());
    return text;
}

void LRecordingRenderer::Record(const char* name, std::string arguments)
{
    Call call{name, std::move(arguments), {}, {}};
    // Without a top context, the origin and clip keep their default values.
    if (LRenderContextInfo* context = GetTopContext())
    {
        call.origin = context->GetState().origin;
        call.clip = context->GetState().clip;
    }
    m_calls.push_back(std::move(call));
}

std::vector<LRecordingRenderer::Call> LRecordingRenderer::GetCalls(std::string_view name) const
{
    // Copies of the matching calls, in the order they were recorded.
    std::vector<Call> calls;
    for (const Call& call : m_calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

int32_t LRecordingRenderer::CountCalls(std::string_view name) const
{
    return int32_t(
        std::count_if(m_calls.begin(), m_calls.end(), [name](const Call& c) { return c.name == name; }));
}

std::string LRecordingRenderer::GetCallNames() const
{
    std::string names;
    for (const Call& call : m_calls)
        names += (names.empty() ? "" : " ") + call.name;
    return names;
}

VXRESULT LRecordingRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight,
                                            int32_t& ascent, int32_t& descent)
{
    Record("GetFontMetrics", FontText(font));
    const int32_t em = EmOf(font);
    // Ascent is negative, above the baseline. For em 16: ascent is -(68/5) = -13, descent is 20/5
    // = 4, and line height is 17.
    ascent = -((em * 4 + 4) / 5);
    descent = (em + 4) / 5;
    lineHeight = descent - ascent;
    return S_OK;
}

RectT<float> LRecordingRenderer::MeasureText(const String& text, const ConstRCPtr<LFont>& font)
{
    Record("MeasureText", "\"" + std::string(text.ToUTF8().GetData()) + "\" " + FontText(font));
    // The call is logged before this check, so empty text still shows in the log.
    if (text.IsEmpty())
        return RectT<float>(0, 0, 0, 0);
    int32_t longest = 0;
    int32_t current = 0;
    // Finds the longest line in UTF-16 units: a newline restarts the count and carriage returns
    // are skipped.
    for (int32_t i = 0; i < text.GetLength(); ++i)
    {
        const char16_t unit = text.GetData()[i];
        if (unit == u'\n')
            current = 0;
        else if (unit != u'\r')
            longest = std::max(longest, ++current);
    }
    const int32_t em = EmOf(font);
    const int32_t ascent = -((em * 4 + 4) / 5);
    const int32_t descent = (em + 4) / 5;
    // Each unit is half an em rounded up, and any non-zero width gets 3 more: "abc" at em 16 is
    // 3*8+3 = 27 wide and 17 tall, with its top at -13.
    const int32_t width = longest * ((em + 1) / 2);
    return RectT<float>(0.0f, float(ascent), float(width > 0 ? width + 3 : 0), float(descent - ascent));
}

bool LRecordingRenderer::MeasureTextPen(const String& text, const ConstRCPtr<LFont>& font, float& start,
                                        float& end)
{
    start = end = 0;
    // A negative pen start means none is set: the answer is false and both ends are 0.
    if (m_penStart < 0)
        return false;
    int32_t last = 0;
    // Counts only the last line's units, since each newline resets the count; the end lies that
    // many half-ems, rounded up, past the start.
    for (int32_t i = 0; i < text.GetLength(); ++i)
        last = text.GetData()[i] == u'\n' ? 0 : last + (text.GetData()[i] != u'\r' ? 1 : 0);
    start = m_penStart;
    end = start + float(last * ((EmOf(font) + 1) / 2));
    return true;
}

RendererType LRecordingRenderer::GetRendererType()
{
    return m_reportedType;
}

VXRESULT LRecordingRenderer::InitRenderContextInfo(const RectT<int32_t>& viewport,
                                                   const RCPtr<IWindowSurface>& window, int32_t offscreen,
                                                   RCPtr<LRenderContextInfo>& out)
{
    Record("InitRenderContextInfo", Format(viewport) + " offscreen " + std::to_string(offscreen));
    // Always succeeds, and the context reports 4096 x 4096 as its maximum size.
    out = RCPtr<LRenderContextInfo>(new LRecordingRenderContextInfo(viewport, window, offscreen));
    return S_OK;
}

VXRESULT LRecordingRenderer::SetViewport(const RectT<int32_t>& rect)
{
    Record("SetViewport", Format(rect));
    // Logged before forwarding, so the line appears even when the base renderer rejects the call.
    return LRenderer::SetViewport(rect);
}

VXRESULT LRecordingRenderer::SetStencil(const RCPtr<LStencil>& stencil)
{
    Record("SetStencil",
           stencil ? std::to_string(stencil->GetWidth()) + "x" + std::to_string(stencil->GetHeight())
                   : std::string("none"));
    return LRenderer::SetStencil(stencil);
}

VXRESULT LRecordingRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    Record("RenderStart", "");
    return LRenderer::RenderStart(context);
}

VXRESULT LRecordingRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    Record("RenderFinish", "");
    return LRenderer::RenderFinish(context);
}

void LRecordingRenderer::DrawText(const String& text, const ConstRCPtr<LFont>& font,
                                  const PointT<int32_t>& position, const RGBAColor& color)
{
    Record("DrawText", "\"" + std::string(text.ToUTF8().GetData()) + "\" " + FontText(font) + " at " +
                           PairText(position.x, position.y) + " " + Format(color));
}

void LRecordingRenderer::DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width)
{
    Record("DrawRect", Format(rect) + " " + Format(color) + " width " + Number(width));
}

void LRecordingRenderer::FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend)
{
    Record("FillRect", Format(rect) + " " + Format(color) + (blend ? " blend" : " write"));
}

void LRecordingRenderer::DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill,
                                        const RGBAColor& border, float width)
{
    Record("DrawFilledRect",
           Format(rect) + " " + Format(fill) + " " + Format(border) + " width " + Number(width));
}

void LRecordingRenderer::DrawColorRects(ColorRectListT<float>& list, const PointT<double>& offset,
                                        bool keepCached)
{
    Record("DrawColorRects", "#" + std::to_string(list.GetHandle()) + " count " +
                                 std::to_string(list.GetCount()) + " offset " + PairText(offset.x, offset.y) +
                                 (keepCached ? " keep" : ""));
}

void LRecordingRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                                  float width)
{
    Record("DrawLine", PairText(from.x, from.y) + " " + PairText(to.x, to.y) + " " + Format(color) +
                           " width " + Number(width));
}

void LRecordingRenderer::DrawLines(PolylineT<float>& polyline, const RGBAColor& color,
                                   const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    Record("DrawLines", PolylineText(polyline, color, offset, scale, keepCached));
}

void LRecordingRenderer::DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color,
                                      const PointT<float>& offset, const PointT<float>& scale,
                                      bool keepCached)
{
    Record("DrawPolyline", PolylineText(polyline, color, offset, scale, keepCached));
}

void LRecordingRenderer::DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color,
                                     const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    Record("DrawPolygon", PolylineText(polyline, color, offset, scale, keepCached));
}

void LRecordingRenderer::FillPolygon(PolylineT<float>& polyline, const RGBAColor& color,
                                     const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    Record("FillPolygon", PolylineText(polyline, color, offset, scale, keepCached));
}

void LRecordingRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect,
                                    ResizeType type)
{
    // A null bitmap logs "(no bitmap)" and an empty name logs "(unnamed)"; the resize type is
    // logged as its integer value.
    std::string name = "(no bitmap)";
    if (bitmap)
        name = bitmap->GetName().IsEmpty() ? std::string("(unnamed)")
                                           : std::string(bitmap->GetName().ToUTF8().GetData());
    Record("DrawBitmap", name + " " + Format(rect) + " type " + std::to_string(int32_t(type)));
}

VXRESULT LRecordingRenderer::DrawRenderContext(const RCPtr<LRenderContextInfo>&, const PointT<int32_t>& point,
                                               const RectT<int32_t>& sourceRect)
{
    // The source context is not looked at; only the point and source rectangle are logged, and the
    // result is always S_OK.
    Record("DrawRenderContext", PairText(point.x, point.y) + " " + Format(sourceRect));
    return S_OK;
}

VXRESULT LRecordingRenderer::PresentRenderContext(const RCPtr<LRenderContextInfo>&,
                                                  const PointT<int32_t>& point)
{
    Record("PresentRenderContext", PairText(point.x, point.y));
    return S_OK;
}

void LRecordingRenderer::PushClip(const PointT<double>& offset)
{
    // Record runs before the push, so this line carries the origin and clip from before it, and
    // only the following calls see the new state.
    Record("PushClip", "offset " + PairText(offset.x, offset.y));
    LRenderer::PushClip(offset);
}

void LRecordingRenderer::PushClip(const RectT<double>& frame, const RectT<double>& clip,
                                  const RCPtr<LStencil>& stencil, bool relative)
{
    // "stencil" and "relative" are appended only when a stencil is given or relative is set.
    Record("PushClip", "frame " + Format(frame) + " clip " + Format(clip) + (stencil ? " stencil" : "") +
                           (relative ? " relative" : ""));
    LRenderer::PushClip(frame, clip, stencil, relative);
}

void LRecordingRenderer::PushClip()
{
    Record("PushClip", "");
    LRenderer::PushClip();
}

void LRecordingRenderer::PopClip()
{
    Record("PopClip", "");
    LRenderer::PopClip();
}

void LRecordingRenderer::SetClipRect(const RectT<double>& rect)
{
    Record("SetClipRect", Format(rect));
    LRenderer::SetClipRect(rect);
}

void LRecordingRenderer::TranslateOrigin(const PointT<double>& delta)
{
    // This line carries the origin from before the move; later lines carry the moved origin.
    Record("TranslateOrigin", PairText(delta.x, delta.y));
    LRenderer::TranslateOrigin(delta);
}

} // namespace VX
