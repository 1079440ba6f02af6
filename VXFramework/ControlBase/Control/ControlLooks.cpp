// A control's looks and their weights, its text and its font.
#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Renderer/Font.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// The empty pointer GetLook returns by reference when no look qualifies; its static storage keeps
// that reference valid after the call.
const RCPtr<LLook> NoLook;

// Font sizes from a skin are kept to what a font can be: finite, above 0 and at most 2^23 points.
float SaneFontSize(float size)
{
    // NaN, infinities, zero and negative sizes all come out as 0, which callers read as "no usable
    // size".
    if (!std::isfinite(size) || size <= 0)
        return 0.0f;
    // Example: 1e9 becomes 8388608 (2^23) while 12 stays 12.
    return std::min(size, 8388608.0f);
}

} // namespace

// Resolves an index in three steps: an in-range index returns that slot even if it is empty;
// otherwise the first non-null look with a positive weight; otherwise the first non-null look;
// finally the static empty pointer. Example: looks in both slots, weights {0, 0.5} and index -1
// give the second look.
const RCPtr<LLook>& LControl::GetLook(int32_t index) const
{
    if (index >= 0 && index < GetLookCount())
        return m_looks[size_t(index)];
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (m_looks[i] && m_lookWeights[i] > 0)
            return m_looks[i];
    for (const RCPtr<LLook>& look : m_looks)
        if (look)
            return look;
    return NoLook;
}

float LControl::GetLookWeight(int32_t index) const
{
    // An out-of-range index reads as weight 0 instead of failing.
    return index >= 0 && index < GetLookCount() ? m_lookWeights[size_t(index)] : 0.0f;
}

// Applies the same test as GetLook's second step but returns the slot number, or -1 when no look
// has both an object and a positive weight. SetLookImage compares against it to decide whether to
// repaint.
int32_t LControl::GetFirstVisibleLook() const
{
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (m_looks[i] && m_lookWeights[i] > 0)
            return static_cast<int32_t>(i);
    return -1;
}

void LControl::RepaintWhole()
{
    // Invalidates the whole rectangle in the control's own coordinates. The flag is true when
    // there is no layout or the layout clips to its parent.
    InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), !m_layout || m_layout->m_clipToParent);
}

// Repaints only when some weight actually changed. Example: weights {1, 0.3, 0} and
// SetLookWeight(2, 1, true) give {0, 0, 1} with one repaint.
VXRESULT LControl::SetLookWeight(int32_t index, float weight, bool exclusive)
{
    if (index < 0 || index >= GetLookCount())
        return E_INVALIDARG;
    bool changed = false;
    // A weight outside [0, 1], including NaN, is not stored, yet the call still returns S_OK. With
    // exclusive set it still zeroes the other weights.
    if (weight >= 0 && weight <= 1)
    {
        changed = m_lookWeights[size_t(index)] != weight;
        m_lookWeights[size_t(index)] = weight;
    }
    if (exclusive)
        for (int32_t i = GetLookCount() - 1; i >= 0; --i)
            if (i != index && m_lookWeights[size_t(i)] != 0)
            {
                m_lookWeights[size_t(i)] = 0;
                changed = true;
            }
    if (changed)
        RepaintWhole();
    return S_OK;
}

// The second argument is ignored: the look is shown alone at full weight.
VXRESULT LControl::SetLook(int32_t index, int32_t)
{
    return SetLookWeight(index, 1.0f, true);
}

VXRESULT LControl::SetLookRegion(int32_t index, const RectRegion& region)
{
    // Through GetLook's fallback an out-of-range index edits the look currently drawn. The call
    // fails only when no look exists at all.
    const RCPtr<LLook>& look = GetLook(index);
    if (!look)
        return E_INVALIDARG;
    look->GetRegion() = region;
    RepaintWhole();
    return S_OK;
}

// Sets look to's region to the control's rounded bounds minus look from's region. Example: a width
// of 99.6 becomes 100. When both indexes resolve to the same look, the region ends empty.
VXRESULT LControl::SetLookRegionComplement(int32_t to, int32_t from)
{
    const RCPtr<LLook>& target = GetLook(to);
    const RCPtr<LLook>& source = GetLook(from);
    if (!target || !source)
        return E_INVALIDARG;
    // A reference into the target look, so the region is edited in place.
    RectRegion& region = target->GetRegion();
    region.Clear();
    region.AddRect(RectEdges(0, 0, int32_t(m_rect.width + 0.5), int32_t(m_rect.height + 0.5)));
    if (target.Get() != source.Get())
        region.SubtractRegion(source->GetRegion());
    else
        region.Clear();
    region.Normalize();
    RepaintWhole();
    return S_OK;
}

void LControl::ClearLookRegion(int32_t index)
{
    // Unlike SetLookRegion this has no index fallback and does not repaint.
    if (index >= 0 && index < GetLookCount() && m_looks[size_t(index)])
        m_looks[size_t(index)]->GetRegion().Clear();
}

void LControl::ClearLookRegions()
{
    for (auto it = m_looks.rbegin(); it != m_looks.rend(); ++it)
        if (*it)
            (*it)->GetRegion().Clear();
}

VXRESULT LControl::SetLookImage(const RCPtr<LBitmap>& bitmap, int32_t resizeType, int32_t index,
                                bool replacesClient)
{
    const RCPtr<LLook>& look = GetLook(index);
    if (!look)
        return E_FAIL;
    const VXRESULT result = look->SetImagePart(bitmap, resizeType, replacesClient);
    // An S_FALSE result from the look skips the repaint. Other results repaint only when index
    // names the first visible look.
    if (result != S_FALSE && index == GetFirstVisibleLook())
        RepaintWhole();
    return result;
}

VXRESULT LControl::SetLookTextForegroundPart(const RCPtr<LVisualPart>& part, int32_t index)
{
    const RCPtr<LLook>& look = GetLook(index);
    if (!look)
        return E_FAIL;
    return look->SetTextForegroundPart(part);
}

bool LControl::SetTextAndLayout(const String& text, bool relayout)
{
    // Returns false for the same buffer or equal text, so nothing is updated or repainted.
    if (text.GetData() == m_text.GetData() || text == m_text)
        return false;
    // Keeps the control alive while the window title, looks and layout are updated.
    RCPtr<LControl> self(this);
    // A control with no parent inside a root window mirrors its text to the OS window title.
    if (!m_parent && m_rootWindow)
        if (IWindowOSServices* os = m_rootWindow->GetOSWindow())
            os->SetTitle(text);
    m_text = text;
    for (auto it = m_looks.rbegin(); it != m_looks.rend(); ++it)
        if (*it)
            (*it)->SetText(text);
    // Layout is redone only on an axis with no named minimum size and a nonzero text overflow
    // type.
    if (relayout && m_layout &&
        ((!m_layout->m_xMinSizeNamed && m_layout->m_textOverflowXType != 0) ||
         (!m_layout->m_yMinSizeNamed && m_layout->m_textOverflowYType != 0)))
        UpdateLayout();
    RepaintWhole();
    return true;
}

VXRESULT LControl::SetText(const String& text)
{
    return SetTextAndLayout(text, true) ? S_OK : S_FALSE;
}

bool LControl::IsTextTruncated() const
{
    // Measures against the look GetLook picks for -1, normally the first visible one.
    const RCPtr<LLook>& look = GetLook(-1);
    if (!look)
        return false;
    // The width is clamped to ±2^23 before it becomes a float.
    const float w = float(std::clamp(m_rect.width, -8388608.0, 8388608.0));
    float available = 0;
    if (look->GetDescriptor() && look->GetDescriptor()->HasTextPlacement())
    {
        const TextPlacement& tp = look->GetDescriptor()->GetTextPlacement();
        // Right edge minus left edge, each a fraction of the width plus a fixed offset. Example:
        // width 200 with left 0·200+4 and right 1·200−4 leaves 192. Without a placement available
        // stays 0.
        available = (tp.rightRel * w + float(tp.rightAbs)) - (tp.leftRel * w + float(tp.leftAbs));
    }
    LFontText* text = look->GetFontText();
    // Without font text, any non-empty text counts as cut.
    if (!text)
        return !m_text.IsEmpty();
    // The measured width carries layout padding that draws nothing: the text is cut only when its
    // drawn ink leaves the text box (whole pixels: a fraction is one antialiased column).
    float left = 0;
    float right = 0;
    if (text->GetLineCount() > 0 && text->GetLineInk(0, left, right))
        return right > left && (std::floor(left) < 0 || std::ceil(right) > available);
    // Fallback when ink cannot be measured: the first line's measured width.
    const float needed = text->GetLineCount() > 0 ? text->GetLineRect(0).width : 0.0f;
    return needed > available;
}

VXRESULT LControl::SetFont(const RCPtr<LFont>& font)
{
    if (!font)
        return E_INVALIDARG;
    // Looks receive the font even when it equals the current one.
    for (auto it = m_looks.rbegin(); it != m_looks.rend(); ++it)
        if (*it)
            (*it)->SetFont(font);
    // The same object, or the same name, size and style, counts as unchanged and returns S_FALSE.
    if (m_font && (m_font.Get() == font.Get() ||
                   (m_font->GetName() == font->GetName() && m_font->GetSize() == font->GetSize() &&
                    m_font->GetStyle() == font->GetStyle())))
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_font = font;
    // A font set here is the control's own, so all three inherited flags are cleared.
    m_fontAttributes.nameInherited = m_fontAttributes.sizeInherited = m_fontAttributes.styleInherited = false;
    OnFontChange();
    // Each child rebuilds its inherited attributes from the new font before this control lays out
    // and repaints.
    for (int32_t i = 0; i < m_children.GetCount(); ++i)
        RCPtr<LControl>(m_children.GetAt(i, 0))->UpdateFont();
    UpdateLayout();
    RepaintWhole();
    return S_OK;
}

VXRESULT LControl::ApplyFontAttributes(const String& name, float size, int32_t style, bool relative)
{
    // The base is the parent's font when inheriting and a parent exists, else the application
    // font.
    RCPtr<LFont> base = m_fontAttributes.inheritsFromParent && m_parent ? m_parent->m_font : RCPtr<LFont>();
    if (!base)
        base = LControlServices::Get().GetApplicationFont();
    if (!base)
        return E_FAIL;
    size = std::isfinite(size) ? std::min(size, 8388608.0f) : 0.0f;
    const bool nameInherited = name.IsEmpty();
    // The size also counts as inherited whenever the stored sizeIsRelative flag is set, not only
    // when the given size is zero or less.
    const bool sizeInherited = size <= 0 || m_fontAttributes.sizeIsRelative;
    const bool styleInherited = style == -1;
    float factor = 1.0f;
    String faceName = nameInherited ? base->GetName() : name;
    float points = size;
    if (sizeInherited)
    {
        // In relative mode the size is a factor. Example: a base of 8.25 points with size 1.5
        // gives 12.375 points and factor 1.5.
        if (relative && size > 0)
        {
            factor = size;
            points = base->GetSize() * factor;
        }
        else
        {
            points = base->GetSize();
        }
    }
    points = SaneFontSize(points);
    // A size that comes out unusable falls back to the base font's size.
    if (points <= 0)
        points = base->GetSize();
    const int32_t fontStyle = styleInherited ? base->GetStyle() : style;
    RCPtr<LFont> font;
    // When nothing differs, the base object is reused and no font lookup happens.
    if (faceName == base->GetName() && points == base->GetSize() && fontStyle == base->GetStyle())
        font = base;
    else
        LFont::GetFont(font, faceName, points, fontStyle);
    if (!font)
        return E_FAIL;
    const VXRESULT result = SetFont(font);
    if (result == S_OK || result == S_FALSE)
    {
        // These flags are written after SetFont because SetFont clears them. Reversing the order
        // would lose them.
        m_fontAttributes.nameInherited = nameInherited;
        m_fontAttributes.sizeInherited = sizeInherited;
        m_fontAttributes.styleInherited = styleInherited;
        m_fontAttributes.sizeIsRelative = relative;
        m_fontAttributes.relativeFactor = factor;
    }
    return result;
}

void LControl::UpdateFont()
{
    const FontAttributes& fa = m_fontAttributes;
    // Runs only for a control that inherits, has at least one inherited attribute and already has
    // a font. The parent's SetFont calls it for each child.
    if (!fa.inheritsFromParent || !(fa.nameInherited || fa.sizeInherited || fa.styleInherited) || !m_font)
        return;
    // Inherited attributes are passed as "not given" (empty name, size 0 or the stored factor,
    // style -1) so they come from the new base. Own attributes are passed back unchanged. Example:
    // an own size of 10 with an inherited name gives the parent's face at 10 points.
    const String name = fa.nameInherited ? String() : m_font->GetName();
    const float size = fa.sizeInherited ? (fa.sizeIsRelative ? fa.relativeFactor : 0.0f) : m_font->GetSize();
    const int32_t style = fa.styleInherited ? -1 : m_font->GetStyle();
    ApplyFontAttributes(name, size, style, fa.sizeInherited && fa.sizeIsRelative);
}

void LControl::SetFontInheritance(bool inheritsFromParent, bool sizeIsRelative)
{
    // Only stores the flags; they take effect at the next ApplyFontAttributes or UpdateFont.
    m_fontAttributes.inheritsFromParent = inheritsFromParent;
    m_fontAttributes.sizeIsRelative = sizeIsRelative;
}

} // namespace VX
