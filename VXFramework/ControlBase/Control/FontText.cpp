/*
 * Lays out a string in a font inside a box: the text is split at newlines, word-wrapped to the box
 * width when wrap is on, and each line gets a rectangle placed by the alignment fractions. Lines
 * and rectangles are cached separately. Changing text, font, wrap or box drops both caches;
 * changing alignment drops only the rectangles. Every line getter runs Layout first to rebuild
 * what was dropped, and widths come from whichever renderer the services return at that moment.
 */
#include "VXFramework/ControlBase/Control/FontText.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/Utilities/Storage/StringArray.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

constexpr float Limit23 = 8388608.0f;

// Null matches only null; otherwise the same object or the same name, size and style count as
// equal.
bool SameFont(const RCPtr<LFont>& a, const RCPtr<LFont>& b)
{
    if (!a || !b)
        return a.Get() == b.Get();
    return a.Get() == b.Get() ||
           (a->GetName() == b->GetName() && a->GetSize() == b->GetSize() && a->GetStyle() == b->GetStyle());
}

std::vector<String> SplitLines(const String& text)
{
    const StringArray pieces = text.Split(u"\n");
    std::vector<String> lines;
    for (int32_t i = 0; i < pieces.GetCount(); ++i)
        lines.push_back(pieces.GetAt(uint32_t(i)));
    return lines;
}

} // namespace

RCPtr<LFontText> LFontText::Create(const String& text, const RCPtr<LFont>& font)
{
    return RCPtr<LFontText>(new LFontText(text, font));
}

bool LFontText::SetText(const String& text)
{
    // The buffer comparison is a shortcut before the full string compare.
    if (text.GetData() == m_text.GetData() || text == m_text)
        return false;
    m_text = text;
    m_haveLines = m_haveRects = false;
    return true;
}

bool LFontText::SetFont(const RCPtr<LFont>& font)
{
    const bool differs = !SameFont(font, m_font);
    if (differs)
        m_haveLines = m_haveRects = false;
    // The font is stored even when it counts as the same.
    m_font = font;
    return differs;
}

bool LFontText::SetWrap(bool wrap)
{
    if (wrap == m_wrap)
        return false;
    m_wrap = wrap;
    m_haveLines = m_haveRects = false;
    return true;
}

void LFontText::SetAlignment(float horizontal, float vertical)
{
    if (horizontal != m_hAlign || vertical != m_vAlign)
        m_haveRects = false;
    m_hAlign = horizontal;
    m_vAlign = vertical;
}

void LFontText::SetBox(const PointT<int32_t>& size)
{
    if (size == m_box)
        return;
    m_box = size;
    // Wrapping depends on the box width, so the lines are dropped as well as the rectangles.
    m_haveLines = m_haveRects = false;
}

float LFontText::Measure(const String& text) const
{
    RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    if (!renderer || text.IsEmpty())
        return 0.0f;
    const RectT<float> r = renderer->MeasureText(text, m_font);
    // When the measured rectangle does not start at 0, its right edge is used. Example: x 1.5 and
    // width 40 give 41.5. Non-finite widths give 0.
    const float width = r.x != 0 ? r.x + r.width : r.width;
    return std::isfinite(width) ? std::clamp(width, -Limit23, Limit23) : 0.0f;
}

int32_t LFontText::LineHeight() const
{
    return m_font ? m_font->GetHeight() : 0;
}

// Returns how many leading characters fit within limit. If the whole text is strictly narrower,
// its full length is returned; otherwise it breaks after the last space or hyphen. Example: "alpha
// beta-gamma" too wide with "alpha" fitting gives 11 if "alpha beta-" fits, else 5. A word with no
// space or hyphen is returned whole and overflows.
int32_t LFontText::FitLine(int32_t limit, const String& text) const
{
    const float max = float(limit);
    if (Measure(text) < max)
        return text.GetLength();
    String candidate = text;
    for (;;)
    {
        const int32_t space = candidate.ReverseFind(char16_t(u' '));
        int32_t result = 0;
        if (space > 0)
        {
            const String head = candidate.Left(space);
            // The head before the last space is still too wide, so the search repeats on that
            // head.
            if (Measure(head) > max)
            {
                candidate = head;
                continue;
            }
            const int32_t hyphen = candidate.ReverseFind(char16_t(u'-')) + 1;
            result = hyphen > space && Measure(candidate.Left(hyphen)) <= max ? hyphen : space;
        }
        else
        {
            const String shorter = candidate.Left(candidate.GetLength() - 1);
            const int32_t hyphen = shorter.ReverseFind(char16_t(u'-'));
            if (hyphen < 0)
            {
                result = candidate.GetLength();
            }
            else
            {
                const String head = candidate.Left(hyphen + 1);
                if (Measure(head) > max)
                {
                    candidate = head;
                    continue;
                }
                result = hyphen + 1;
            }
        }
        return result > 0 ? result : candidate.GetLength();
    }
}

std::vector<String> LFontText::WrapLines(int32_t width) const
{
    std::vector<String> lines;
    for (const String& paragraph : SplitLines(m_text))
    {
        String rest = paragraph;
        if (rest.IsEmpty())
        {
            lines.push_back(rest);
            continue;
        }
        // Keeps breaking while the rest is not strictly narrower than width. Continuation lines
        // lose leading whitespace, and a remainder FitLine cannot shorten stays as one overlong
        // line.
        while (!rest.IsEmpty() && !(Measure(rest) < float(width)))
        {
            const int32_t n = FitLine(width, rest);
            if (n >= rest.GetLength())
                break;
            lines.push_back(rest.Left(n));
            rest = rest.Mid(n).TrimLeft(u" \t\r\n");
        }
        // An empty remainder is kept only when no line at all has been collected, so trailing
        // spaces do not add a blank line.
        if (!rest.IsEmpty() || lines.empty())
            lines.push_back(rest);
    }
    return lines;
}

void LFontText::Layout()
{
    if (!m_haveLines)
    {
        m_lines = m_wrap ? WrapLines(m_box.x) : SplitLines(m_text);
        m_haveLines = true;
        m_haveRects = false;
    }
    if (m_haveRects)
        return;
    // There is always at least one line, so count and rectangle queries have something to return.
    if (m_lines.empty())
        m_lines.push_back(String());
    const float height = float(LineHeight());
    const float n = float(m_lines.size());
    // Example: a box 100 high, two lines of 20 and vAlign 0.5 give a top of (100 − 40) · 0.5 = 30.
    const float top = (float(m_box.y) - height * n) * m_vAlign;
    m_lineRects.clear();
    RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        const float w = Measure(m_lines[i]);
        float h = height;
        if (renderer && !m_lines[i].IsEmpty())
            h = renderer->MeasureText(m_lines[i], m_font).height;
        // x is (box width − line width) · hAlign. Rows step by the font's line height, while each
        // rectangle's height is its text's measured height (line height for an empty line).
        m_lineRects.emplace_back((float(m_box.x) - w) * m_hAlign, height * float(i) + top, w, h);
    }
    m_haveRects = true;
}

int32_t LFontText::GetLineCount()
{
    Layout();
    return static_cast<int32_t>(m_lineRects.size());
}

const String& LFontText::GetLine(int32_t index)
{
    Layout();
    // at() throws on an index outside the laid-out lines.
    return m_lines.at(size_t(index));
}

const RectT<float>& LFontText::GetLineRect(int32_t index)
{
    Layout();
    return m_lineRects.at(size_t(index));
}

bool LFontText::GetLineInk(int32_t index, float& left, float& right)
{
    left = right = 0;
    RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    if (!renderer || index < 0 || index >= GetLineCount())
        return false;
    RectT<float> ink;
    if (!renderer->MeasureTextInk(GetLine(index), m_font, ink))
        return false;
    // The look draws the line at its rectangle's corner in whole pixels.
    const RectT<float>& r = GetLineRect(index);
    // Rounds the line's x to a whole pixel, as the look draws it, before adding the ink's offset.
    const float x = float(PointT<double>(double(r.x), double(r.y)).ToLong().x);
    left = x + ink.x;
    right = left + ink.width;
    return true;
}

PointT<int32_t> LFontText::GetTextBounds()
{
    Layout();
    float right = 0;
    float bottom = 0;
    float left = 0;
    float top = 0;
    for (const RectT<float>& r : m_lineRects)
    {
        // The extents start at 0, so the size runs from the origin. Example: one rectangle at x 10
        // with width 50 reports width 60.
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return {DoubleToLong(std::clamp(double(right - left), -8388608.0, 8388608.0)),
            DoubleToLong(std::clamp(double(bottom - top), -8388608.0, 8388608.0))};
}

int32_t LFontText::GetTextHeight(int32_t width)
{
    // Wraps at the given width without touching the cache. The count times the line height is
    // taken in 64 bits and then saturated.
    const size_t count = m_wrap ? WrapLines(width).size() : SplitLines(m_text).size();
    return SaturateToLong(int64_t(count) * LineHeight());
}

int32_t LFontText::GetNaturalWidth()
{
    float widest = 0;
    for (const String& line : SplitLines(m_text))
        widest = std::max(widest, Measure(line));
    // Ignores wrap and box. Adding 0.99 rounds up any fraction above 0.01: 40.2 gives 41, while
    // 40.005 gives 40.
    return int32_t(widest + 0.99f);
}

} // namespace VX
