/*
 * Draws text, rectangles, lines, paths, bitmaps and other contexts with cairo into the drawing
 * surface of the context on top of the renderer's stack. RenderStart takes that context as
 * m_current and prepares its surfaces; every drawing call then adds DeviceOrigin to its
 * coordinates, keeps them finite and inside CoordinateLimit, draws, and has the surface check
 * cairo's status. RenderFinish copies the dirty rectangles to the window, moves m_current to the
 * context now on top and, once per PurgePeriod, purges the bitmap cache. Text takes its metrics
 * and scaled fonts from GDIFontFace, at an em in pixels worked out from points at 96 dpi. Paths
 * are cached per polyline and bitmaps per bitmap, size and resize type, as premultiplied ARGB32
 * cairo surfaces.
 */
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIFontFace.h"
#include "VXFramework/Renderer/RenderHost.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>

namespace VX
{

namespace
{

// The largest device coordinate handed to cairo; far beyond any surface and safely inside cairo's
// 24.8 fixed-point range.
constexpr double CoordinateLimit = 4194304.0;

// NaN and the infinities are turned away here, before cairo is given them.
bool IsUsable(double v)
{
    return std::isfinite(v);
}

// False as soon as one value is NaN or infinite; an empty list gives true.
bool AllUsable(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// NaN passes through std::clamp unchanged, so callers still test the result with IsUsable or
// AllUsable.
double Limit(double v)
{
    return std::clamp(v, -CoordinateLimit, CoordinateLimit);
}

// cairo_set_source_rgba takes straight, not premultiplied, channels from 0 to 1. For example,
// 0x80FF0000 gives red 1.0, green 0, blue 0 and alpha 128/255, about 0.502.
void SetSource(cairo_t* cr, const RGBAColor& color)
{
    const uint32_t argb = color.ToARGB();
    cairo_set_source_rgba(cr, double((argb >> 16) & 0xFF) / 255.0, double((argb >> 8) & 0xFF) / 255.0,
                          double(argb & 0xFF) / 255.0, double(argb >> 24) / 255.0);
}

// Pens narrower than a pixel still draw one pixel wide.
double PenWidth(float width)
{
    // A NaN, zero or negative width fails the test and also gives 1.0.
    return width >= 1.0f ? std::min<double>(width, CoordinateLimit) : 1.0;
}

// cairo's ARGB32 pixels hold colour already multiplied by alpha. Each channel is scaled with
// rounding; for example, 0x80FF8000 gives red (255*128+127)/255 = 128 and green (128*128+127)/255
// = 64, so 0x80804000. Opaque pixels are returned as they are, and a fully transparent one becomes
// 0 whatever its colour.
uint32_t Premultiply(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    const auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale((argb >> 16) & 0xFF) << 16 | scale((argb >> 8) & 0xFF) << 8 | scale(argb & 0xFF);
}

// Half away from zero, as the metrics are rounded.
int32_t Round(double v)
{
    return DoubleToLong(v);
}

// The lines of a text: "\n" separates them, a "\r" before it belongs to the break.
std::vector<std::string> SplitLines(const String& text)
{
    std::vector<std::string> lines;
    const char16_t* data = text.GetData();
    const int32_t length = text.GetLength();
    int32_t start = 0;
    // The loop runs to i == length so that the last line is kept even without a closing "\n". An
    // empty text gives one empty line, and "a\r\nb\n" gives "a", "b" and "".
    for (int32_t i = 0; i <= length; ++i)
    {
        if (i == length || data[i] == u'\n')
        {
            int32_t end = i;
            // end > start keeps an empty line from reading the character before its own start.
            if (end > start && data[end - 1] == u'\r')
                --end;
            // cairo's toy text API takes UTF-8.
            lines.emplace_back(text.Mid(start, end - start).ToUTF8().GetData());
            start = i + 1;
        }
    }
    return lines;
}

// The pixel size of a font's em on a 96-dpi surface: points x 96 / 72.
double EmPixels(float points, float scale)
{
    // For example, 12 points at scale 1 give an em of 16 pixels.
    return double(points) * double(scale) * 96.0 / 72.0;
}

bool IsDrawableEm(double em)
{
    // Zero, negative and NaN ems fail both comparisons, as do ems of 10000 pixels or more, so no
    // scaled font is asked for at such sizes.
    return em > 0.0 && em < 10000.0;
}

// A font's face and its cairo font at the em DrawText uses; no scaled font when it cannot be drawn.
struct ScaledFace
{
    std::shared_ptr<GDIFontFace> face;
    double em = 0.0;
    cairo_scaled_font_t* scaled = nullptr;
};

// face can be null. scaled is null when face is null, when the em is not drawable, or when
// GetScaledFont gives nothing. Callers test only scaled, because a non-null scaled also means a
// non-null face.
ScaledFace ScaleFace(const LFont& font, float scale)
{
    ScaledFace result;
    result.face = GDIFontFace::Get(font.GetName(), font.GetStyle());
    result.em = EmPixels(font.GetSize(), scale);
    if (result.face && IsDrawableEm(result.em))
        result.scaled = result.face->GetScaledFont(result.em);
    return result;
}

} // namespace

// The purge clock starts at construction, so the first bitmap-cache purge comes one PurgePeriod
// after it.
LGDIRenderer::LGDIRenderer() : m_lastPurgeTime(GetRenderMilliseconds()) {}

LGDIRenderer::~LGDIRenderer() = default;

VXRESULT LGDIRenderer::InitRenderContextInfo(const RectT<int32_t>& viewport,
                                             const RCPtr<IWindowSurface>& window, int32_t offscreen,
                                             RCPtr<LRenderContextInfo>& out)
{
    RCPtr<LGDIRenderContextInfo> context(new LGDIRenderContextInfo(viewport, window, offscreen));
    out = context;
    // E_FAIL only when out ends up null.
    return out ? S_OK : E_FAIL;
}

cairo_t* LGDIRenderer::Graphics()
{
    // Null when there is no cairo context on top or its drawing surface has no image. Every
    // drawing method begins by testing this.
    return m_current ? m_current->GetDrawingGraphics() : nullptr;
}

PointT<double> LGDIRenderer::DeviceOrigin()
{
    // The world transform holds the origin as floats.
    const PointT<double>& origin = m_current->GetState().origin;
    // DeviceOrigin reads m_current, so it is called only after m_current or Graphics() has been
    // checked.
    return PointT<double>(double(float(origin.x)), double(float(origin.y)));
}

VXRESULT LGDIRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    LRenderer::RenderStart(context);
    // The top context may belong to another renderer. The cast then leaves m_current null, and
    // every drawing call does nothing.
    m_current = RCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(GetTopContext()));
    if (m_current)
    {
        m_current->Prepare();
        // The text scale undoes the screen's dpi. At 120 dpi it is 0.8, so 12-point text is drawn
        // with a 12.8-pixel em (12 × 0.8 × 96 / 72).
        m_textScale = 96.0f / float(m_screenDpi);
    }
    return S_OK;
}

VXRESULT LGDIRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    if (m_current)
    {
        // The finishing context is flushed while it is still m_current. m_current is cleared
        // before the base call, then set to whatever context GetTopContext reports afterwards, or
        // null.
        m_current->Flush();
        m_current = nullptr;
    }
    LRenderer::RenderFinish(context);
    m_current = RCPtr<LGDIRenderContextInfo>(dynamic_cast<LGDIRenderContextInfo*>(GetTopContext()));

    const uint32_t now = GetRenderMilliseconds();
    // The unsigned difference, taken as int32_t, stays right across the millisecond counter's
    // wrap. For example, 0xFFFFFF00 to 0x100 is 512.
    if (int32_t(now - m_lastPurgeTime) > PurgePeriod)
    {
        // The purge uses the mark taken at the previous purge, and a new mark is then taken from
        // the cache's clock.
        m_bitmapCache.Purge(m_bitmapCache.GetPurgeMark());
        m_bitmapCache.SetPurgeMark(m_bitmapCache.GetClock());
        m_lastPurgeTime = now;
    }
    return S_OK;
}

void LGDIRenderer::SetClipRect(const RectT<double>& rect)
{
    LRenderer::SetClipRect(rect);
    if (!m_current)
        return;
    // Fixed in device pixels at the origin in force now, as the library's clip is.
    const PointT<double> origin = DeviceOrigin();
    // Every part goes through float, as DeviceOrigin does, so the clip lines up with where drawing
    // lands. A later TranslateOrigin does not move it.
    const RectT<double> device(origin.x + double(float(rect.x)), origin.y + double(float(rect.y)),
                               double(float(rect.width)), double(float(rect.height)));
    m_current->GetDrawingSurface()->SetClip(device);
}

void LGDIRenderer::TranslateOrigin(const PointT<double>& delta)
{
    // Coordinates are placed at draw time with the state's origin.
    LRenderer::TranslateOrigin(delta);
}

VXRESULT LGDIRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                                      int32_t& descent)
{
    // A null font gives E_INVALIDARG, and no face at all gives E_FAIL. The outputs are then left
    // as they were.
    if (!font)
        return E_INVALIDARG;
    // An unknown face gets the metrics of the face drawing falls back to.
    const std::shared_ptr<GDIFontFace> face = GDIFontFace::Get(font->GetName(), font->GetStyle());
    if (!face)
        return E_FAIL;
    const GDIFontFace::Metrics& m = face->GetMetrics();
    // The font's point size is used without m_textScale, unlike DrawText.
    const double s = font->GetSize();
    const double em = m.unitsPerEm;
    // The line spacing of a font whose em is s pixels, then taken from 72 to 96 dots per inch.
    const double h = s * m.lineSpacing / em;
    // Adding 0.499, or subtracting it for the negative ascent, before rounding half away from zero
    // sends nearly every fraction outward. With 2048 units per em, lineSpacing 2355, cellAscent
    // 1854, cellDescent 434 and size 12: lineHeight is round(18.398 + 0.499) = 19, ascent is
    // round(-14.484 - 0.499) = -15 (above the baseline), and descent is round(3.391 + 0.499) = 4.
    lineHeight = Round(h * 96.0 / 72.0 + 0.499);
    ascent = Round(m.cellAscent * s * -96.0 / (em * 72.0) - 0.499);
    descent = Round(m.cellDescent * s * 96.0 / (em * 72.0) + 0.499);
    return S_OK;
}

RectT<float> LGDIRenderer::MeasureText(const String& text, const ConstRCPtr<LFont>& font)
{
    if (text.IsEmpty() || !font)
        return RectT<float>(0, 0, 0, 0);
    int32_t lineHeight = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    // The result is not checked. If no face is found, lineHeight and ascent stay 0 and the
    // returned rectangle has no height.
    GetFontMetrics(font, lineHeight, ascent, descent);

    const std::shared_ptr<GDIFontFace> face = GDIFontFace::Get(font->GetName(), font->GetStyle());
    // Widths are measured at scale 1, with the em the font's points give at 96 dpi, and converted
    // to the screen's dpi below.
    const double em = EmPixels(font->GetSize(), 1.0f);
    double k = 0.0;
    if (face && IsDrawableEm(em))
    {
        if (cairo_scaled_font_t* scaled = face->GetScaledFont(em))
        {
            // The text's range starts after the layout's leading padding of 1/6 em.
            double advance = 0.0;
            for (const std::string& line : SplitLines(text))
            {
                cairo_text_extents_t extents;
                cairo_scaled_font_text_extents(scaled, line.c_str(), &extents);
                // Only the widest line counts towards the width.
                advance = std::max(advance, extents.x_advance);
            }
            k = em / 6.0 + advance;
        }
    }
    if (m_screenDpi != 96)
        k = 9600.0 / m_screenDpi * k / 100.0;
    // Adding 0.9999 and truncating rounds up unless the fraction is below 0.0001. The clamp keeps
    // the conversion in int32_t range, negatives included. For example, a 16-pixel em gives a
    // padding of 2.667; with an advance of 50, k = 52.667, the width is 53 at 96 dpi, and then 56
    // after the 3 added below.
    int32_t width = int32_t(std::clamp(k + 0.9999, 0.0, 2147483000.0));
    // A text measured with no scaled font keeps a width of 0, without the 3 extra pixels.
    if (width > 0)
        width += 3;
    return RectT<float>(0.0f, float(ascent), float(width), float(lineHeight));
}

bool LGDIRenderer::MeasureTextInk(const String& text, const ConstRCPtr<LFont>& font, RectT<float>& ink)
{
    // y and height come from MeasureText. x and width hold the ink's extent measured from
    // DrawText's drawing position, at m_textScale.
    ink = RectT<float>(0, 0, 0, 0);
    if (!font)
        return false;
    const RectT<float> box = MeasureText(text, font);
    ink.y = box.y;
    ink.height = box.height;
    if (text.IsEmpty())
        return true;
    // Measured with the font DrawText draws with, at its size, from where it starts the glyphs.
    const ScaledFace sf = ScaleFace(*font, m_textScale);
    if (!sf.scaled)
        return false;
    cairo_scaled_font_t* scaled = sf.scaled;
    // The padding is rounded to a whole pixel, as DrawText rounds where its glyphs start.
    const double start = std::round(sf.em / 6.0);
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    for (const std::string& line : SplitLines(text))
    {
        cairo_text_extents_t extents;
        cairo_scaled_font_text_extents(scaled, line.c_str(), &extents);
        // Lines without ink, such as ones of only spaces, are skipped. If no line has ink, x and
        // width stay 0 and true is still returned.
        if (extents.width <= 0)
            continue;
        left = std::min(left, start + extents.x_bearing);
        right = std::max(right, start + extents.x_bearing + extents.width);
    }
    if (left < right)
    {
        ink.x = float(left);
        ink.width = float(right - left);
    }
    return true;
}

bool LGDIRenderer::MeasureTextPen(const String& text, const ConstRCPtr<LFont>& font, float& start, float& end)
{
    start = end = 0;
    if (!font)
        return false;
    // As DrawText places the glyphs: after the layout's leading padding, in whole pixels.
    const ScaledFace sf = ScaleFace(*font, m_textScale);
    if (!sf.scaled)
        return false;
    cairo_scaled_font_t* scaled = sf.scaled;
    start = end = float(std::round(sf.em / 6.0));
    if (text.IsEmpty())
        return true;
    cairo_text_extents_t extents;
    // end follows the last line only, so for several lines it is the pen position after the last
    // one. An empty text leaves start and end at the padding.
    cairo_scaled_font_text_extents(scaled, SplitLines(text).back().c_str(), &extents);
    end = float(double(start) + extents.x_advance);
    return true;
}

void LGDIRenderer::DrawText(const String& text, const ConstRCPtr<LFont>& font,
                            const PointT<int32_t>& position, const RGBAColor& color)
{
    cairo_t* cr = Graphics();
    if (!cr || !font || text.IsEmpty())
        return;
    const ScaledFace sf = ScaleFace(*font, m_textScale);
    if (!sf.scaled)
        return;
    cairo_scaled_font_t* scaled = sf.scaled;
    const double em = sf.em;
    const GDIFontFace::Metrics& m = sf.face->GetMetrics();
    // unit converts font units to pixels at this em. For example, a 16-pixel em with 2048 units
    // per em gives 0.0078125.
    const double unit = em / m.unitsPerEm;
    const PointT<double> origin = DeviceOrigin();
    // The line's top is one pixel above the position; glyphs start after a padding of 1/6 em.
    const double x = std::round(origin.x + position.x + em / 6.0);
    const double top = origin.y + position.y - 1.0;
    const int32_t style = font->GetStyle();

    cairo_set_scaled_font(cr, scaled);
    SetSource(cr, color);
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Baselines are whole pixels. For example, with top 9, cellAscent 1854 and lineSpacing
        // 2355 at that unit, the first baseline is round(23.48) = 23 and the second round(41.88) =
        // 42.
        const double baseline = std::round(top + m.cellAscent * unit + double(i) * m.lineSpacing * unit);
        // Drawing stops at the first line whose start is not finite or lies beyond
        // CoordinateLimit.
        if (!IsUsable(x) || !IsUsable(baseline) || std::fabs(x) > CoordinateLimit ||
            std::fabs(baseline) > CoordinateLimit)
            break;
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, lines[i].c_str());
        if (style & (LFont::Underline | LFont::StrikeOut))
        {
            cairo_text_extents_t extents;
            cairo_scaled_font_text_extents(scaled, lines[i].c_str(), &extents);
            // The decorations run the line's advance from the pen start, not its ink width.
            const double width = extents.x_advance;
            if (style & LFont::Underline)
            {
                const double thickness = std::max(1.0, std::round(m.underlineThickness * unit));
                // underlinePosition is the centre below the baseline, as a negative number.
                // Subtracting it moves the line down, and subtracting half the thickness gives the
                // rectangle's top.
                const double y = std::round(baseline - m.underlinePosition * unit - thickness / 2.0);
                cairo_rectangle(cr, x, y, width, thickness);
            }
            if (style & LFont::StrikeOut)
            {
                const double thickness = std::max(1.0, std::round(m.strikeoutSize * unit));
                // strikeoutPosition is the stroke's top above the baseline, so no half thickness
                // is taken off.
                const double y = std::round(baseline - m.strikeoutPosition * unit);
                cairo_rectangle(cr, x, y, width, thickness);
            }
            // Both decoration rectangles are in one path, filled once in the text's colour.
            cairo_fill(cr);
        }
    }
    // This clears the current point left by cairo_show_text and any path, so the next primitive
    // starts from nothing.
    cairo_new_path(cr);
    m_current->GetDrawingSurface()->CheckStatus();
}

void LGDIRenderer::DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width)
{
    cairo_t* cr = Graphics();
    // A negative size draws nothing. A zero width or height still draws, as a line.
    if (!cr || rect.width < 0 || rect.height < 0)
        return;
    const PointT<double> origin = DeviceOrigin();
    // Outlines run through pixel centres, so a rectangle of width w covers w + 1 pixel columns.
    const double left = Limit(origin.x + rect.x + 0.5);
    const double top = Limit(origin.y + rect.y + 0.5);
    const double right = Limit(origin.x + rect.x + double(rect.width) + 0.5);
    const double bottom = Limit(origin.y + rect.y + double(rect.height) + 0.5);
    // Limit leaves NaN as it is, so a NaN still fails this test. Such a call only records
    // InvalidParameter.
    if (!AllUsable({left, top, right, bottom}))
    {
        m_current->GetDrawingSurface()->SetLastStatus(GraphicsStatus::InvalidParameter);
        return;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_set_line_width(cr, PenWidth(width));
    SetSource(cr, color);
    cairo_stroke(cr);
    m_current->GetDrawingSurface()->CheckStatus();
}

void LGDIRenderer::FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend)
{
    if (!m_current || rect.width <= 0 || rect.height <= 0)
        return;
    // Without blending, the premultiplied value, alpha included, replaces the pixels. The
    // rectangle is taken in device pixels and cut to the surface.
    if (!blend)
    {
        // Written straight into the pixels: neither origin nor clip applies.
        LGDIRendererOffscreenSurface* surface = m_current->GetDrawingSurface().Get();
        cairo_surface_t* bitmap = surface->GetBitmap();
        if (!bitmap)
            return;
        RectT<int32_t> area;
        const PointT<int32_t> size = surface->GetSize();
        if (!RectT<int32_t>::Intersect(area, rect, RectT<int32_t>(0, 0, size.x, size.y)))
            return;
        // cairo needs a flush before its image memory is written directly, and needs the changed
        // area marked dirty afterwards. Without these, cairo can work from a stale copy of the
        // pixels.
        cairo_surface_flush(bitmap);
        unsigned char* data = cairo_image_surface_get_data(bitmap);
        const int32_t stride = cairo_image_surface_get_stride(bitmap);
        const uint32_t value = Premultiply(color.ToARGB());
        for (int32_t y = area.y; y < area.y + area.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride)) + area.x, area.width,
                        value);
        cairo_surface_mark_dirty_rectangle(bitmap, area.x, area.y, area.width, area.height);
        return;
    }
    cairo_t* cr = Graphics();
    if (!cr)
        return;
    const PointT<double> origin = DeviceOrigin();
    // Fills cover whole pixels, so no half-pixel shift is added, unlike the strokes.
    const double left = Limit(origin.x + rect.x);
    const double top = Limit(origin.y + rect.y);
    const double right = Limit(origin.x + rect.x + double(rect.width));
    const double bottom = Limit(origin.y + rect.y + double(rect.height));
    if (!AllUsable({left, top, right, bottom}))
    {
        m_current->GetDrawingSurface()->SetLastStatus(GraphicsStatus::InvalidParameter);
        return;
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    SetSource(cr, color);
    cairo_fill(cr);
    m_current->GetDrawingSurface()->CheckStatus();
}

void LGDIRenderer::DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill, const RGBAColor& border,
                                  float width)
{
    // The fill goes first, so the border is drawn over its edge. A part with zero alpha is
    // skipped.
    if (fill.alpha > 0)
        FillRect(rect, fill, true);
    if (border.alpha > 0)
        DrawRect(rect, border, width);
}

// The last parameter is not used. Every rectangle is blended.
void LGDIRenderer::DrawColorRects(ColorRectListT<float>& list, const PointT<double>& offset, bool)
{
    // The offset is added to the origin for the whole list and removed with its negation
    // afterwards.
    TranslateOrigin(offset);
    // Rectangles are drawn from the last to the first, so index 0 ends up on top.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
    {
        RectT<float> r = list.GetRect(i);
        r.x *= list.GetScaleX();
        r.width *= list.GetScaleX();
        r.y *= list.GetScaleY();
        r.height *= list.GetScaleY();
        // The list's scale is applied to position and size before ToLong makes them whole pixels.
        FillRect(r.ToLong(), RGBAColor(list.GetColor(i)), true);
    }
    TranslateOrigin(PointT<double>(-offset.x, -offset.y));
}

void LGDIRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                            float width)
{
    cairo_t* cr = Graphics();
    if (!cr)
        return;
    const PointT<double> origin = DeviceOrigin();
    // Finiteness is tested before Limit, on the sums the line is drawn from.
    if (!AllUsable({origin.x + from.x, origin.y + from.y, origin.x + to.x, origin.y + to.y}))
    {
        m_current->GetDrawingSurface()->SetLastStatus(GraphicsStatus::InvalidParameter);
        return;
    }
    cairo_new_path(cr);
    cairo_move_to(cr, Limit(origin.x + from.x + 0.5), Limit(origin.y + from.y + 0.5));
    cairo_line_to(cr, Limit(origin.x + to.x + 0.5), Limit(origin.y + to.y + 0.5));
    cairo_set_line_width(cr, PenWidth(width));
    SetSource(cr, color);
    cairo_stroke(cr);
    m_current->GetDrawingSurface()->CheckStatus();
}

void LGDIRenderer::DrawPath(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached, LGraphicsPath::Kind kind, bool fill)
{
    if (!Graphics())
        return;
    // The cache entry is found for this polyline and its changed flag. Clearing the flag
    // afterwards lets the next call reuse the entry.
    RCPtr<LGraphicsPath>* slot = m_pathCache.GetEntry(polyline, polyline.IsChanged());
    polyline.SetChanged(false);
    // One polyline drawn in two ways (segments and one line) needs a figure list for each.
    if (!*slot || (*slot)->GetKind() != kind)
    {
        const std::vector<PointT<float>>& points = polyline.GetPoints();
        std::vector<std::vector<PointT<float>>> figures;
        if (kind == LGraphicsPath::Segments)
        {
            // Points pair up into separate segments, and an odd last point is dropped. For
            // example, 5 points give 2 segments.
            for (size_t i = 0; i + 1 < points.size(); i += 2)
                figures.push_back({points[i], points[i + 1]});
        }
        else if (!points.empty())
        {
            figures.push_back(points);
        }
        *slot = RCPtr<LGraphicsPath>(new LGraphicsPath(kind, std::move(figures)));
        ++m_statistics.builtPaths;
    }
    const RCPtr<LGraphicsPath> path = *slot;

    // Offsets are clamped to ±limit before being added to the origin, and the same shift is taken
    // off again at the end.
    constexpr double limit = 4503599627370496.0;
    const PointT<double> shift(std::clamp<double>(offset.x, -limit, limit),
                               std::clamp<double>(offset.y, -limit, limit));
    TranslateOrigin(shift);
    // A scale within a small tolerance of 1 is treated as 1, and the points are used as they are.
    const bool scaled =
        std::fabs(scale.x - 1.0f) > 1.1920929e-6f || std::fabs(scale.y - 1.0f) > 1.1920929e-6f;
    cairo_t* cr = Graphics();
    const PointT<double> origin = DeviceOrigin();
    cairo_new_path(cr);
    bool usable = true;
    for (const std::vector<PointT<float>>& figure : path->GetFigures())
    {
        for (size_t i = 0; i < figure.size(); ++i)
        {
            // The path is scaled, the pen is not.
            const double px = scaled ? double(figure[i].x) * scale.x : double(figure[i].x);
            const double py = scaled ? double(figure[i].y) * scale.y : double(figure[i].y);
            const double x = origin.x + px + 0.5;
            const double y = origin.y + py + 0.5;
            // One unusable point discards the whole path; the points are still clamped so that
            // cairo gets valid numbers while it is being built.
            usable = usable && IsUsable(x) && IsUsable(y);
            if (i == 0)
                cairo_move_to(cr, Limit(x), Limit(y));
            else
                cairo_line_to(cr, Limit(x), Limit(y));
        }
        if (kind == LGraphicsPath::ClosedFigure)
            cairo_close_path(cr);
    }
    if (usable)
    {
        SetSource(cr, color);
        if (fill)
        {
            cairo_fill(cr);
        }
        else
        {
            // The pen width comes from the polyline, not from the scale.
            cairo_set_line_width(cr, PenWidth(polyline.GetLineWidth()));
            cairo_stroke(cr);
        }
        m_current->GetDrawingSurface()->CheckStatus();
    }
    else
    {
        cairo_new_path(cr);
        m_current->GetDrawingSurface()->SetLastStatus(GraphicsStatus::InvalidParameter);
    }
    TranslateOrigin(PointT<double>(-shift.x, -shift.y));
    // Without keepCached the entry is emptied, so the next call builds the figures again.
    if (!keepCached)
        *slot = nullptr;
}

void LGDIRenderer::DrawLines(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                             const PointT<float>& scale, bool keepCached)
{
    // Each pair of points is one segment.
    DrawPath(polyline, color, offset, scale, keepCached, LGraphicsPath::Segments, false);
}

void LGDIRenderer::DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color,
                                const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    // One open stroke through all the points.
    DrawPath(polyline, color, offset, scale, keepCached, LGraphicsPath::OpenFigure, false);
}

void LGDIRenderer::DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color,
                               const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    // One stroke through all the points, closed back to the first.
    DrawPath(polyline, color, offset, scale, keepCached, LGraphicsPath::ClosedFigure, false);
}

void LGDIRenderer::FillPolygon(PolylineT<float>& polyline, const RGBAColor& color,
                               const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    // All the points as one closed figure, filled rather than stroked.
    DrawPath(polyline, color, offset, scale, keepCached, LGraphicsPath::ClosedFigure, true);
}

RCPtr<LGDIRenderer::LCachedBitmap> LGDIRenderer::PrepareBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t w,
                                                               int32_t h, ResizeType type)
{
    const RectT<int32_t>& source = bitmap->GetRect();
    const int32_t sw = source.width;
    const int32_t sh = source.height;
    const bool oneToOne = sw == w && sh == h;
    // When the sizes match, any type is accepted. Otherwise only stretch, tile and centre are, and
    // any other type throws.
    if (!oneToOne && type != ResizeTypeStretch && type != ResizeTypeTile && type != ResizeTypeCenter)
        VX_THROW_FROM(std::invalid_argument, "Invalid ResizeType passed to DrawBitmap.",
                      "VX::LGDIRenderer::DrawBitmap");
    Image* image = bitmap->GetImage();
    // A missing image, an empty source rectangle or a target size the image class does not accept
    // gives null, and nothing is drawn.
    if (!image || sw <= 0 || sh <= 0 || !Image::IsAcceptableSize(w, h))
        return nullptr;

    uint32_t* pixels = image->GetPixels();
    const int64_t imageWidth = image->GetWidth();
    const int64_t imageHeight = image->GetHeight();

    // Drawn at its own size from inside its image, with nothing to premultiply (opaque or wholly
    // transparent pixels): the surface shows the image's pixels in place rather than a copy.
    if (oneToOne && source.x >= 0 && source.y >= 0 && source.x + int64_t(sw) <= imageWidth &&
        source.y + int64_t(sh) <= imageHeight)
    {
        // The surface starts at the source rectangle's first pixel, with the image's row length as
        // its stride.
        uint32_t* first = pixels + size_t(source.y) * size_t(imageWidth) + size_t(source.x);
        bool premultiplied = true;
        for (int32_t y = 0; y < sh && premultiplied; ++y)
            premultiplied = std::all_of(first + size_t(y) * size_t(imageWidth),
                                        first + size_t(y) * size_t(imageWidth) + size_t(sw),
                                        [](uint32_t argb) { return argb >> 24 == 255 || argb == 0; });
        if (premultiplied)
        {
            cairo_surface_t* shared = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(first), CAIRO_FORMAT_ARGB32, w, h, int32_t(imageWidth * 4));
            // cairo gives an error surface when it rejects the stride. That surface is destroyed,
            // and the premultiplied copy below is made instead.
            if (cairo_surface_status(shared) == CAIRO_STATUS_SUCCESS)
            {
                ++m_statistics.preparedBitmaps;
                // The bitmap is handed to the cached entry along with the surface, which reads the
                // image's own memory.
                return RCPtr<LCachedBitmap>(new LCachedBitmap(shared, image->GetGeneration(), bitmap));
            }
            cairo_surface_destroy(shared);
        }
    }
    // A strip one pixel across stretched along it shows the same pixel all the way: one pixel of
    // it is prepared and drawn with its edge extended.
    const bool padded = !oneToOne && type == ResizeTypeStretch && (sw == 1 || sh == 1);
    // For example, a 1×20 source stretched to 200×40 is prepared as 1×40, and CAIRO_EXTEND_PAD
    // spreads it across the 200 columns when drawn.
    const int32_t preparedWidth = padded && sw == 1 ? 1 : w;
    const int32_t preparedHeight = padded && sh == 1 ? 1 : h;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, preparedWidth, preparedHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);

    // For each target column and row, the image column and row it shows, or -1 for transparent:
    // outside the centred bitmap, or where the bitmap's rectangle leaves the image.
    const auto sourceIndex = [&](int32_t i, int32_t sourceExtent, int32_t targetExtent, int64_t origin,
                                 int64_t imageExtent) -> int64_t
    {
        // Worked cases: stretching 20 pixels to 40 maps target 5 to floor(5.5 × 20 / 40) = 2.
        // Centring 10 pixels in 15 shifts by floor(2.5) = 2, so targets 0 and 1 give -1 and target
        // 2 gives 0. Tiling maps i to i % sourceExtent.
        int64_t s;
        if (oneToOne)
            s = i;
        else if (type == ResizeTypeStretch)
            // Nearest neighbour: the source pixel under the target pixel's centre.
            s = std::min<int64_t>(int64_t((double(i) + 0.5) * sourceExtent / targetExtent), sourceExtent - 1);
        else if (type == ResizeTypeTile)
            s = i % sourceExtent;
        else
            // Centred, placed at whole pixels rounded down.
            s = i - int64_t(std::floor((double(targetExtent) - sourceExtent) * 0.5));
        if (s < 0 || s >= sourceExtent)
            return -1;
        const int64_t image = origin + s;
        return image >= 0 && image < imageExtent ? image : -1;
    };
    std::vector<int64_t> columns{};
    // Columns are mapped once and shared by every row. Rows are mapped one at a time in the loop.
    columns.resize(size_t(preparedWidth));
    for (int32_t x = 0; x < preparedWidth; ++x)
        columns[size_t(x)] = sourceIndex(x, sw, w, source.x, imageWidth);
    for (int32_t y = 0; y < preparedHeight; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        const int64_t imageRow = sourceIndex(y, sh, h, source.y, imageHeight);
        if (imageRow < 0)
        {
            // A row outside the bitmap or the image is left fully transparent.
            std::fill_n(row, preparedWidth, 0u);
            continue;
        }
        const uint32_t* sourceRow = pixels + size_t(imageRow) * size_t(imageWidth);
        for (int32_t x = 0; x < preparedWidth; ++x)
        {
            const int64_t column = columns[size_t(x)];
            row[x] = column < 0 ? 0u : Premultiply(sourceRow[column]);
        }
    }
    // The pixels were written directly, so cairo is told the whole surface has changed.
    cairo_surface_mark_dirty(surface);
    ++m_statistics.preparedBitmaps;
    // The image's generation is stored so DrawBitmap can tell when its pixels have changed since.
    return RCPtr<LCachedBitmap>(new LCachedBitmap(surface, image->GetGeneration(), nullptr, padded));
}

void LGDIRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect, ResizeType type)
{
    // Drawing a bitmap with no cairo context on top throws.
    if (!m_current)
        VX_THROW(std::runtime_error, "");
    if (!bitmap)
        return;
    CashableBitmapDescriptor<8> key;
    key.bitmap = bitmap;
    key.width = rect.width;
    key.height = rect.height;
    const bool oneToOne = bitmap->GetWidth() == rect.width && bitmap->GetHeight() == rect.height;
    // When the sizes match, the resize type does not change the result, so all types share one
    // cache entry.
    key.resizeType = oneToOne ? 0 : int32_t(type);
    RCPtr<LCachedBitmap>* slot = m_bitmapCache.GetEntry(key, false);
    Image* image = bitmap->GetImage();
    // Pixels changed in place since the copy was prepared: prepare it again.
    if (*slot && image && (*slot)->GetGeneration() != image->GetGeneration())
        *slot = nullptr;
    if (!*slot)
    {
        *slot = PrepareBitmap(bitmap, rect.width, rect.height, type);
        // A failed preparation leaves the entry empty, so the next call tries again.
        if (!*slot)
            return;
    }
    cairo_t* cr = Graphics();
    if (!cr)
        return;
    const PointT<double> origin = DeviceOrigin();
    const double x = origin.x + rect.x;
    const double y = origin.y + rect.y;
    // Not finite, or so far off that cairo could not place it: nothing of it can be seen.
    if (!(std::fabs(x) <= CoordinateLimit) || !(std::fabs(y) <= CoordinateLimit))
        return;
    cairo_new_path(cr);
    cairo_set_source_surface(cr, (*slot)->GetSurface(), x, y);
    // Nearest filtering keeps pixels sharp at fractional origins, and the prepared copy is already
    // at target size.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if ((*slot)->IsPadded())
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // The rectangle is the target size; a padded surface is extended to fill it.
    cairo_rectangle(cr, x, y, rect.width, rect.height);
    cairo_fill(cr);
    m_current->GetDrawingSurface()->CheckStatus();
}

VXRESULT LGDIRenderer::DrawRenderContext(const RCPtr<LRenderContextInfo>& source,
                                         const PointT<int32_t>& point, const RectT<int32_t>& sourceRect)
{
    auto* context = dynamic_cast<LGDIRenderContextInfo*>(source.Get());
    // Only an offscreen cairo context with an image can be drawn from.
    if (!context || context->GetOffscreen() == 0 || !context->GetDrawingSurface()->GetBitmap())
        return E_INVALIDARG;
    cairo_t* cr = Graphics();
    if (!cr)
        return E_FAIL;
    const PointT<double> origin = DeviceOrigin();
    const double x = origin.x + point.x;
    const double y = origin.y + point.y;
    if (!(std::fabs(x) <= CoordinateLimit) || !(std::fabs(y) <= CoordinateLimit) || sourceRect.width <= 0 ||
        sourceRect.height <= 0)
        return E_FAIL;
    cairo_surface_t* bitmap = context->GetDrawingSurface()->GetBitmap();
    // Pending drawing on the source is written out before its pixels are read.
    cairo_surface_flush(bitmap);
    cairo_new_path(cr);
    // The source is shifted so that sourceRect's corner lands at x, y. For example, sourceRect
    // (20, 10, 50, 30) at point (100, 100) with a zero origin places the source at (80, 90) and
    // fills 100..150 × 100..130 with its pixels 20..69 × 10..39.
    cairo_set_source_surface(cr, bitmap, x - sourceRect.x, y - sourceRect.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x, y, Limit(sourceRect.width), Limit(sourceRect.height));
    cairo_fill(cr);
    // cairo's error on a context, once set, stays set, so this reports any failure on this context
    // so far, not only this fill.
    const cairo_status_t status = cairo_status(cr);
    m_current->GetDrawingSurface()->CheckStatus();
    return status == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
}

VXRESULT LGDIRenderer::PresentRenderContext(const RCPtr<LRenderContextInfo>& target,
                                            const PointT<int32_t>& point)
{
    auto* context = dynamic_cast<LGDIRenderContextInfo*>(target.Get());
    // Only an offscreen cairo context can be presented.
    if (!context || context->GetOffscreen() == 0)
        return E_INVALIDARG;
    const RCPtr<LGDIRendererOffscreenSurface> previous = context->GetDrawingSurface();
    // After the swap, the old drawing surface holds the finished frame, and the new one becomes
    // the canvas for the next frame.
    context->Swap();
    const RCPtr<LGDIRendererOffscreenSurface>& drawing = context->GetDrawingSurface();
    cairo_t* cr = drawing->GetGraphics();
    if (!cr || !previous->GetBitmap())
        return E_FAIL;
    cairo_save(cr);
    // The clip is dropped and SOURCE paints transparent over every pixel, so nothing of the older
    // frame survives. save and restore put the clip and operator back afterwards.
    cairo_reset_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_surface_flush(previous->GetBitmap());
    // Painting with OVER onto the cleared surface copies the finished frame, moved by point, as
    // the start of the next frame.
    cairo_set_source_surface(cr, previous->GetBitmap(), Limit(point.x), Limit(point.y));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_restore(cr);
    drawing->CheckStatus();
    return status == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
}

} // namespace VX
