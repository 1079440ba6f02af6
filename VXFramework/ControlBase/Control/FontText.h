#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <vector>

namespace VX
{

// A text laid out in a box for one font: broken into lines at "\n" and, with wrap, at the box width,
// each line measured by the application's renderer and placed by a horizontal and a vertical
// alignment. Lines are rebuilt lazily after a change.
class LFontText : public virtual LRefCountedObject
{
public:
    static RCPtr<LFontText> Create(const String& text, const RCPtr<LFont>& font);

    // Each answers whether anything changed.
    bool SetText(const String& text);
    bool SetFont(const RCPtr<LFont>& font);
    bool SetWrap(bool wrap);
    void SetAlignment(float horizontal, float vertical);
    void SetBox(const PointT<int32_t>& size);

    const String& GetText() const { return m_text; }
    const RCPtr<LFont>& GetFont() const { return m_font; }
    bool GetWrap() const { return m_wrap; }
    const PointT<int32_t>& GetBox() const { return m_box; }

    int32_t GetLineCount();
    const String& GetLine(int32_t index);
    const RectT<float>& GetLineRect(int32_t index);
    // Where the line's glyphs put ink across the box when drawn at its rectangle (box coordinates);
    // false when the renderer cannot say.
    bool GetLineInk(int32_t index, float& left, float& right);
    PointT<int32_t> GetTextBounds();
    // Lines the text has when broken for the width, times the line height; the stored lines stay.
    int32_t GetTextHeight(int32_t width);
    // The widest "\n" line, plus 0.99, truncated.
    int32_t GetNaturalWidth();

    // The width of a text as the layout counts it (a left bearing included).
    float Measure(const String& text) const;
    // The characters of the first line of text within the limit.
    int32_t FitLine(int32_t limit, const String& text) const;
    std::vector<String> WrapLines(int32_t width) const;

private:
    LFontText(const String& text, const RCPtr<LFont>& font) : m_text(text), m_font(font) {}
    void Layout();
    int32_t LineHeight() const;

    String m_text;
    RCPtr<LFont> m_font;
    float m_hAlign = 0.0f;
    float m_vAlign = 0.0f;
    bool m_wrap = false;
    PointT<int32_t> m_box;
    std::vector<String> m_lines;
    bool m_haveLines = false;
    std::vector<RectT<float>> m_lineRects;
    bool m_haveRects = false;
};

} // namespace VX
