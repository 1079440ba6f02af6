/*
 * A text box over a scroll view that holds UTF-16 text and keeps the caret and selection on whole
 * characters. Each edit copies the text into a std::u16string, changes the copy and passes it to
 * ApplyText. ApplyText replaces lone surrogates, lays out the text, clamps the caret, scrolls,
 * refreshes the looks and sends NID_TEXTBOX_TEXT_CHANGE. The caret position, selection start,
 * length and anchor are unit indices shared by the key, mouse and clipboard paths. Validate sends
 * the validating and then the validated notification; it runs on Return, on SetFocus while focused
 * and from CanLoseFocus. UpdateStateLooks draws the placeholder and selection as look regions, and
 * the caret blinks through idle wake times while the box has the focus.
 */
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Controls/Text/TextClipboard.h"

#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/FontText.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/Control/MenuDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/FrameworkStrings.h"
#include "VXFramework/ObjectBase/StringObject.h"
#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Platform/VirtualKeys.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VX
{

namespace
{

using KeyWords::Pressed;

// Look indices chosen by UpdateStateLooks. A hot selection uses LookSelection + 1.
constexpr int32_t LookNormal = 0;
constexpr int32_t LookHot = 1;
constexpr int32_t LookUnderPlaceholder = 2;
constexpr int32_t LookFocused = 3;
constexpr int32_t LookFocusedHot = 4;
constexpr int32_t LookDisabled = 6;
constexpr int32_t LookPlaceholder = 9;
constexpr int32_t LookSelection = 10;

// Blink timing in seconds: the caret is shown for 0.5 and hidden for 0.3.
constexpr double CaretShownSeconds = 0.5;
constexpr double CaretHiddenSeconds = 0.3;
constexpr float ClampExtent = 4503599627370496.0f; // 2^52
// Bounds the width and height that GetCharRect returns.
constexpr float ClampCharSize = 8388608.0f;
// A clipped selection rectangle must exceed this in both directions to be drawn.
constexpr float EmptyArea = 1.1920929e-7f;

bool IsLead(char16_t unit)
{
    // UTF-16 high (lead) surrogates; IsTrail below checks the low (trail) range.
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsTrail(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

String FromUnits(const std::u16string& units)
{
    String text;
    text.Assign(units.data(), int32_t(units.size()));
    return text;
}

std::u16string Units(const String& text)
{
    return std::u16string(text.GetData(), size_t(text.GetLength()));
}

RCPtr<LClipboard> Clipboard()
{
    // The shared text clipboard used by copy, cut, paste and the menu state.
    return TextClipboard::Get();
}

// The clipboard's text, or false when it holds none.
bool ClipboardText(String& out)
{
    const RCPtr<LClipboard> clipboard = Clipboard();
    if (!clipboard)
        return false;
    const RCPtr<LRefCountedObject> data = clipboard->GetData();
    const auto* text = dynamic_cast<const LStringObject*>(data.Get());
    if (!text)
        return false;
    // The clipboard's string object is copied out into out.
    out = static_cast<const String&>(*text);
    return true;
}

// A one-line box shows a pasted text on its one line: each line break (CR LF as one) and each tab
// or other break becomes a space, so the box holds nothing it cannot show and hands nothing on
// that the user did not see.
String OneLine(const String& text)
{
    std::u16string units = Units(text);
    std::u16string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t unit = units[i];
        switch (unit)
        {
        case u'\r':
            // CR LF becomes one space, so "a\r\nb" gives "a b", while "a\n\nb" gives two spaces.
            if (i + 1 < units.size() && units[i + 1] == u'\n')
                ++i;
            out += u' ';
            break;
        case u'\n':
        case u'\t':
        case u'\v':
        case u'\f':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
            out += u' ';
            break;
        default:
            out += unit;
        }
    }
    return FromUnits(out);
}

int32_t Round(float value)
{
    // Rounds halves upwards for the positive coordinates of the placeholder region: 2.5 gives 3.
    return int32_t(value + 0.5f);
}

} // namespace

RCPtr<LTextValidationParams> LTextValidationParams::Create(const String& text)
{
    return RCPtr<LTextValidationParams>(new LTextValidationParams(text));
}

LTextBox::LTextBox(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LTextBox::~LTextBox() = default;

// --- Text

VXRESULT LTextBox::SetText(const String& text)
{
    // Setting the text from outside moves the caret to the start; edits use ApplyText and keep it.
    return ApplyText(text, true);
}

VXRESULT LTextBox::ApplyText(const String& given, bool resetCaret)
{
    // The box holds whole characters only: a lone surrogate (from a caller) becomes U+FFFD, so
    // nothing ever measures or draws half a character.
    const String text = Sanitized(given);
    // An unchanged text returns S_FALSE with no layout, no caret change and no notification.
    if (!SetTextAndLayout(text, true))
        return S_FALSE;
    RCPtr<LControl> self(this);
    if (GetLookCount() > 0 && GetLook(0) && GetLook(0)->GetFontText())
    {
        // The laid-out text's size becomes the scrollable extent.
        const PointT<int32_t> bounds = GetLook(0)->GetFontText()->GetTextBounds();
        SetClientExtent(PointT<double>(std::clamp(float(bounds.x), -ClampExtent, ClampExtent),
                                       std::clamp(float(bounds.y), -ClampExtent, ClampExtent)));
    }
    // Every applied text drops the selection.
    ClearSelection();
    // A shorter text must not leave the caret behind its end (nor inside a character).
    const int32_t length = GetTextLength();
    if (m_caretPosition > length)
        m_caretPosition = length;
    if (m_caretPosition > 0 && m_caretPosition < length && IsTrail(GetText().GetData()[m_caretPosition]) &&
        IsLead(GetText().GetData()[m_caretPosition - 1]))
        --m_caretPosition;
    if (!HasSelection())
        m_selectionAnchor = m_caretPosition;
    // Forced so that the caret rectangle and blink are refreshed even when the caret is already at
    // 0.
    if (resetCaret)
        SetCaretPosition(0, true);
    else
        UpdateCaretRect();
    ScrollToCaret();
    KeepScrollInContent();
    // The placeholder look is given its text again, and the looks are redone for the new length.
    if (!m_placeholderText.IsEmpty() && GetLookCount() > LookPlaceholder && GetLook(LookPlaceholder))
    {
        GetLook(LookPlaceholder)->SetText(m_placeholderText);
        UpdateStateLooks();
    }
    Notify(Nid::TextBoxTextChange, RCPtr<LRefCountedObject>(static_cast<LControl*>(this)));
    return S_OK;
}

// --- Caret and selection

VXRESULT LTextBox::SetCaretPosition(int32_t index, bool force)
{
    // Valid positions run from 0 to the length inclusive; 0 to 5 for "hello".
    if (index < 0 || index > GetTextLength())
        return E_INVALIDARG;
    // An unforced move to the same place changes nothing but the anchor, which follows the caret
    // while nothing is selected.
    if (index == m_caretPosition && !force)
    {
        if (!HasSelection())
            m_selectionAnchor = index;
        return S_FALSE;
    }
    const bool moved = index != m_caretPosition;
    m_caretPosition = index;
    if (!HasSelection())
        m_selectionAnchor = index;
    UpdateCaretRect();
    ScrollToCaret();
    // Any move shows the caret and restarts its blink.
    m_caretVisible = true;
    ScheduleCaretToggle(LControlServices::Get().GetTime() + CaretShownSeconds);
    InvalidateRect(RectT<double>(0, 0, GetRect().width, GetRect().height), true);
    // S_OK when the caret moved, 1 when it was forced without moving.
    return moved ? S_OK : 1;
}

void LTextBox::ClearSelection()
{
    // Looks are updated only when a selection existed.
    const bool had = m_selectionStart != 0 || m_selectionLength != 0;
    m_selectionStart = m_selectionLength = m_selectionAnchor = 0;
    if (had)
        UpdateStateLooks();
}

void LTextBox::SelectRange(int32_t first, int32_t last)
{
    const int32_t length = GetTextLength();
    // -1 clears. Any other negative first is ignored.
    if (first == -1)
    {
        ClearSelection();
        return;
    }
    if (first < 0)
        return;
    int32_t start = 0;
    int32_t count = 0;
    // (0, -1) selects everything, even an empty text, which gives length 0.
    if (first == 0 && last == -1)
        count = length;
    else
    {
        // Otherwise both ends must be inside the text. The ends may come in either order: (5, 2)
        // gives start 2, length 4.
        if (first >= length || last < 0 || last >= length)
            return;
        start = std::min(first, last);
        count = std::max(first, last) - start + 1;
    }
    const bool changed = start != m_selectionStart || count != m_selectionLength;
    m_selectionStart = start;
    m_selectionLength = count;
    m_selectionAnchor = start;
    if (changed)
        UpdateStateLooks();
}

void LTextBox::SetSelection(int32_t start, int32_t length, int32_t anchor)
{
    // A length is turned into the inclusive last index that SelectRange expects.
    if (length > 0)
        SelectRange(start, start + length - 1);
    else if (start != m_selectionStart || HasSelection())
    {
        // A zero length collapses the selection at start.
        m_selectionStart = start;
        m_selectionLength = 0;
        UpdateStateLooks();
    }
    // Set last, overriding the anchor that SelectRange stored.
    m_selectionAnchor = anchor;
}

VXRESULT LTextBox::ExtendSelectionTo(int32_t index)
{
    const int32_t anchor = m_selectionAnchor;
    // The selection spans from the anchor to index, in either direction. Anchor 3 to index 7 gives
    // start 3, length 4; anchor 3 to index 1 gives start 1, length 2.
    SetSelection(std::min(anchor, index), std::abs(index - anchor), anchor);
    return SetCaretPosition(index, false);
}

bool LTextBox::IsWhite(int32_t index) const
{
    return Platform::IsWhiteSpaceCharacter(char32_t(GetText().GetData()[index]));
}

// Skips whitespace, a word, then whitespace. In "  ab cd" from 0 it reaches 5.
int32_t LTextBox::FindNextWordStart() const
{
    const int32_t length = GetTextLength();
    int32_t i = std::clamp(m_caretPosition, 0, length);
    while (i < length && IsWhite(i))
        ++i;
    while (i < length && !IsWhite(i))
        ++i;
    while (i < length && IsWhite(i))
        ++i;
    return i;
}

int32_t LTextBox::FindWordStart() const
{
    // Steps back over whitespace, then over the word before the caret. In "ab cd" with the caret
    // at 5 it returns 3; in "ab" with the caret at 2 it returns 0.
    int32_t i = std::min(m_caretPosition, GetTextLength());
    if (i <= 0)
        return 0;
    --i;
    while (i > 0 && IsWhite(i))
        --i;
    while (i > 0 && !IsWhite(i))
        --i;
    return IsWhite(i) ? i + 1 : 0;
}

int32_t LTextBox::PreviousBoundary(int32_t index) const
{
    if (index <= 0)
        return 0;
    const char16_t* text = GetText().GetData();
    // A surrogate pair is stepped over as one character.
    if (index >= 2 && IsTrail(text[index - 1]) && IsLead(text[index - 2]))
        return index - 2;
    return index - 1;
}

int32_t LTextBox::NextBoundary(int32_t index) const
{
    const int32_t length = GetTextLength();
    if (index >= length)
        return length;
    const char16_t* text = GetText().GetData();
    if (index + 1 < length && IsLead(text[index]) && IsTrail(text[index + 1]))
        return index + 2;
    return index + 1;
}

// --- Editing

bool LTextBox::FitsLength(int64_t length) const
{
    // A positive maxLength is the limit; otherwise MaxEditLength is.
    return length <= (maxLength > 0 ? int64_t(maxLength) : int64_t(MaxEditLength));
}

String LTextBox::Sanitized(const String& text)
{
    std::u16string units = Units(text);
    for (size_t i = 0; i < units.size(); ++i)
    {
        // Valid pairs are kept; any lone lead or trail becomes U+FFFD.
        if (IsLead(units[i]) && i + 1 < units.size() && IsTrail(units[i + 1]))
            ++i;
        else if (IsLead(units[i]) || IsTrail(units[i]))
            units[i] = 0xFFFD;
    }
    return FromUnits(units);
}

VXRESULT LTextBox::DeleteRange(int32_t start, int32_t count)
{
    std::u16string copy = Units(GetText());
    const int64_t length = int64_t(copy.size());
    // A range outside the text leaves the copy as it was. The unchanged text is then not applied,
    // so the call returns S_FALSE and the caret stays.
    if (start >= 0 && count >= 0 && start < length && int64_t(start) + count <= length)
        copy.erase(size_t(start), size_t(count));
    if (ApplyText(FromUnits(copy), false) != S_OK)
        return S_FALSE;
    SetCaretPosition(start, true);
    return S_OK;
}

void LTextBox::DeleteSelection()
{
    if (HasSelection())
        DeleteRange(m_selectionStart, m_selectionLength);
}

VXRESULT LTextBox::InsertCharacter(char16_t character)
{
    // One unit only; ProcessCharacter passes pairs to InsertUnits.
    return InsertUnits(FromUnits(std::u16string(1, character)));
}

VXRESULT LTextBox::InsertUnits(const String& units)
{
    RCPtr<LControl> self(this);
    std::u16string copy = Units(GetText());
    // A box at its length limit takes no character, even over a selection (which is still
    // deleted); without a limit of its own the text stays within MaxEditLength.
    const bool fits = maxLength > 0
                          ? int64_t(copy.size()) + units.GetLength() <= maxLength
                          : int64_t(copy.size()) - m_selectionLength + units.GetLength() <= MaxEditLength;
    if (HasSelection())
    {
        const int32_t start = m_selectionStart;
        copy.erase(size_t(start), size_t(m_selectionLength));
        // The caret stands where the selection began (the text is not applied yet).
        m_caretPosition = start;
        m_selectionStart = m_selectionLength = m_selectionAnchor = 0;
        UpdateStateLooks();
    }
    // The caret is held inside the shortened copy.
    const int32_t caret = std::min(m_caretPosition, int32_t(copy.size()));
    if (fits)
        copy.insert(size_t(caret), units.GetData(), size_t(units.GetLength()));
    if (ApplyText(FromUnits(copy), false) != S_OK)
        return S_FALSE;
    // Text that did not fit leaves the caret where the insert would have gone.
    SetCaretPosition(fits ? caret + units.GetLength() : caret, true);
    return S_OK;
}

VXRESULT LTextBox::ReplaceSelection(const String& text)
{
    if (!HasSelection())
        return E_FAIL;
    const String units = Sanitized(text);
    // The selected units are subtracted before the length check, unlike in InsertAtCaret.
    if (!FitsLength(int64_t(GetTextLength()) + units.GetLength() - m_selectionLength))
        return E_FAIL;
    RCPtr<LControl> self(this);
    const int32_t start = m_selectionStart;
    std::u16string copy = Units(GetText());
    copy.erase(size_t(start), size_t(m_selectionLength));
    copy.insert(size_t(start), units.GetData(), size_t(units.GetLength()));
    const VXRESULT result = ApplyText(FromUnits(copy), false);
    SetCaretPosition(start + units.GetLength(), true);
    // Runs after the caret move, so no selection is left.
    ClearSelection();
    return result;
}

VXRESULT LTextBox::InsertAtCaret(const String& text)
{
    const String units = Sanitized(text);
    // Also E_FAIL when nothing is inserted, because an unchanged text is not applied.
    if (!FitsLength(int64_t(GetTextLength()) + units.GetLength()))
        return E_FAIL;
    RCPtr<LControl> self(this);
    const int32_t caret = m_caretPosition;
    std::u16string copy = Units(GetText());
    copy.insert(size_t(caret), units.GetData(), size_t(units.GetLength()));
    if (ApplyText(FromUnits(copy), false) != S_OK)
        return E_FAIL;
    SetCaretPosition(caret + units.GetLength(), true);
    return S_OK;
}

bool LTextBox::CanPerformEdit(int32_t operation)
{
    switch (operation)
    {
    case LClipboard::EditDelete:
    case LClipboard::EditCut:
    case LClipboard::EditCopy:
        return HasSelection();
    case LClipboard::EditPaste:
    {
        String clip;
        if (!ClipboardText(clip))
            return false;
        // Paste is offered only when the clipboard holds text and the text, flattened to one line
        // for a one-line box, fits with the selection replaced.
        if (!multiLine)
            clip = OneLine(clip);
        return FitsLength(int64_t(GetTextLength()) + clip.GetLength() - m_selectionLength);
    }
    default:
        return false;
    }
}

VXRESULT LTextBox::PerformEdit(int32_t operation)
{
    RCPtr<LControl> self(this);
    switch (operation)
    {
    case LClipboard::EditCopy:
    case LClipboard::EditCut:
    {
        if (!HasSelection())
            return E_FAIL;
        if (const RCPtr<LClipboard> clipboard = Clipboard())
            clipboard->SetData(RCPtr<LRefCountedObject>(
                NewStringObject(Sanitized(GetText().Mid(m_selectionStart, m_selectionLength))).Get()));
        if (operation == LClipboard::EditCut)
            DeleteSelection();
        return S_OK;
    }
    case LClipboard::EditDelete:
        if (!HasSelection())
            return E_FAIL;
        DeleteSelection();
        return S_OK;
    case LClipboard::EditPaste:
    {
        String clip;
        if (!ClipboardText(clip))
            return E_FAIL;
        if (!multiLine)
            clip = OneLine(clip);
        // Pasted text passes the same filter as typed text: it would otherwise let in what the
        // owner refuses (letters into a number box).
        if (!characterFilter.IsEmpty())
        {
            // One refused unit fails the whole paste. With the allow list "0123456789", "12a" is
            // refused.
            for (int32_t i = 0; i < clip.GetLength(); ++i)
                if ((characterFilter.FindChar(clip.GetData()[i], 0) >= 0) != filterIsAllowList)
                    return E_FAIL;
        }
        if (HasSelection())
            return ReplaceSelection(clip);
        return InsertAtCaret(clip);
    }
    default:
        return E_FAIL;
    }
}

void LTextBox::ProcessRootWindowAquired()
{
    LScrollView::ProcessRootWindowAquired();
    const RCPtr<LStringTable> strings = FrameworkStrings::Get();
    if (!strings)
        return;
    // Four context menu items, each with its text from the framework string table and the request
    // it sends.
    static const char16_t* const items[][2] = {{u"EDIT_CUT", Nid::EditCutRequest},
                                               {u"EDIT_COPY", Nid::EditCopyRequest},
                                               {u"EDIT_PASTE", Nid::EditPasteRequest},
                                               {u"EDIT_DELETE", Nid::EditDeleteRequest}};
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    for (const auto& item : items)
        menu->AddItem(menu->GetItemCount(), FrameworkStrings::Lookup(strings.Get(), String(item[0])),
                      String(item[1]), true, false);
    SetContextMenu(menu);
}

VXRESULT LTextBox::UpdateMenuItemState(const LMenuDescriptor*, int32_t, NID nid, LMenuItemState& state)
{
    static const struct
    {
        const char16_t* nid;
        int32_t operation;
    } items[] = {{Nid::EditCopyRequest, LClipboard::EditCopy},
                 {Nid::EditCutRequest, LClipboard::EditCut},
                 {Nid::EditDeleteRequest, LClipboard::EditDelete},
                 {Nid::EditPasteRequest, LClipboard::EditPaste}};
    if (!nid)
        return S_FALSE;
    for (const auto& item : items)
    {
        if (String(nid) == item.nid)
        {
            const RCPtr<LClipboard> clipboard = Clipboard();
            // The clipboard object decides, not this box.
            state.enabled = clipboard && clipboard->CanPerformEdit(item.operation);
            return S_OK;
        }
    }
    return S_FALSE;
}

RCPtr<LTextValidationParams> LTextBox::Validate()
{
    // A listener that validates again (by focusing the box, say) gets the validation under way
    // instead of starting one without end.
    if (m_validation)
        return m_validation;
    RCPtr<LControl> self(this);
    const RCPtr<LTextValidationParams> params = LTextValidationParams::Create(GetText());
    m_validation = params;
    Notify(Nid::TextBoxValidating, RCPtr<LRefCountedObject>(params.Get()));
    // A listener may rewrite the text. The rewrite is applied without resetting the caret, and
    // NID_TEXTBOX_VALIDATED follows only for a valid text.
    if (params->valid && params->text != GetText())
        ApplyText(params->text, false);
    if (params->valid)
        Notify(Nid::TextBoxValidated, RCPtr<LRefCountedObject>(params.Get()));
    m_validation = nullptr;
    return params;
}

VXRESULT LTextBox::SetFocus(bool forward)
{
    RCPtr<LControl> self(this);
    // When the box already holds the focus, the text is validated before the base class handles
    // the request.
    if (HasFocus())
        Validate();
    return LScrollView::SetFocus(forward);
}

bool LTextBox::CanLoseFocus()
{
    // False when a listener marks the text invalid.
    return Validate()->valid;
}

// --- Keys

void LTextBox::MoveCaret(int32_t index)
{
    // Clearing first makes SetCaretPosition move the anchor too.
    ClearSelection();
    SetCaretPosition(index, false);
}

void LTextBox::ShiftLeft()
{
    if (m_caretPosition == 0)
        return;
    const int32_t to = PreviousBoundary(m_caretPosition);
    const int32_t step = m_caretPosition - to;
    if (HasSelection())
    {
        // The caret is the moving end. With the anchor at 2 and the caret at 5, the selection
        // shrinks to length 2. With the caret at 2 and the anchor at 5, it grows to start 1,
        // length 4.
        if (m_caretPosition > m_selectionAnchor)
            SetSelection(m_selectionStart, m_selectionLength - step, m_selectionAnchor);
        else
            SetSelection(m_selectionStart - step, m_selectionLength + step, m_selectionAnchor);
    }
    else
        SetSelection(to, step, m_caretPosition);
    SetCaretPosition(to, false);
}

void LTextBox::ShiftRight()
{
    if (m_caretPosition >= GetTextLength())
        return;
    const int32_t to = NextBoundary(m_caretPosition);
    const int32_t step = to - m_caretPosition;
    if (HasSelection())
    {
        // The mirror of ShiftLeft: a caret left of the anchor shrinks the selection from its
        // start.
        if (m_caretPosition < m_selectionAnchor)
            SetSelection(m_selectionStart + step, m_selectionLength - step, m_selectionAnchor);
        else
            SetSelection(m_selectionStart, m_selectionLength + step, m_selectionAnchor);
    }
    else
        SetSelection(m_caretPosition, step, m_caretPosition);
    SetCaretPosition(to, false);
}

void LTextBox::DeleteBackward()
{
    if (HasSelection())
        DeleteSelection();
    else if (m_caretPosition > 0)
    {
        // A surrogate pair is deleted as one character.
        const int32_t from = PreviousBoundary(m_caretPosition);
        DeleteRange(from, m_caretPosition - from);
    }
}

InputUse LTextBox::ProcessKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    const uint32_t word = param->key.GetWord();
    const int32_t length = GetTextLength();
    using namespace Platform;
    if (word == Pressed(VirtualKey::KeyA, KeyCode::CtrlBit))
    {
        // Select all, and still unused, so that a binding of Ctrl+A also fires.
        const bool changed = m_selectionStart != 0 || m_selectionLength != length;
        m_selectionStart = 0;
        m_selectionLength = length;
        m_selectionAnchor = 0;
        if (changed)
            UpdateStateLooks();
        return InputUse::NotUsed;
    }
    switch (word)
    {
    case Pressed(VirtualKey::Left):
        // Left and Right drop any selection and move by one whole character; at either end the
        // caret stays.
        MoveCaret(m_caretPosition > 0 ? PreviousBoundary(m_caretPosition) : m_caretPosition);
        return InputUse::Used;
    case Pressed(VirtualKey::Right):
        MoveCaret(m_caretPosition < length ? NextBoundary(m_caretPosition) : m_caretPosition);
        return InputUse::Used;
    case Pressed(VirtualKey::Up):
    case Pressed(VirtualKey::Down):
    case Pressed(VirtualKey::Up, KeyCode::ShiftBit):
    case Pressed(VirtualKey::Down, KeyCode::ShiftBit):
    case Pressed(VirtualKey::Up, KeyCode::CtrlBit):
    case Pressed(VirtualKey::Down, KeyCode::CtrlBit):
    case Pressed(VirtualKey::Up, KeyCode::CtrlBit | KeyCode::ShiftBit):
    case Pressed(VirtualKey::Down, KeyCode::CtrlBit | KeyCode::ShiftBit):
        // Only a multi-line box uses the vertical keys. In a one-line box they stay unused for an
        // enclosing control.
        return multiLine ? InputUse::Used : InputUse::NotUsed;
    case Pressed(VirtualKey::Left, KeyCode::ShiftBit):
        ShiftLeft();
        return InputUse::Used;
    case Pressed(VirtualKey::Right, KeyCode::ShiftBit):
        ShiftRight();
        return InputUse::Used;
    case Pressed(VirtualKey::Left, KeyCode::CtrlBit):
        MoveCaret(FindWordStart());
        return InputUse::Used;
    case Pressed(VirtualKey::Right, KeyCode::CtrlBit):
        MoveCaret(FindNextWordStart());
        return InputUse::Used;
    case Pressed(VirtualKey::Left, KeyCode::CtrlBit | KeyCode::ShiftBit):
        ExtendSelectionTo(FindWordStart());
        return InputUse::Used;
    case Pressed(VirtualKey::Right, KeyCode::CtrlBit | KeyCode::ShiftBit):
        ExtendSelectionTo(FindNextWordStart());
        return InputUse::Used;
    case Pressed(VirtualKey::Home):
        MoveCaret(0);
        return InputUse::Used;
    case Pressed(VirtualKey::End):
        MoveCaret(length);
        return InputUse::Used;
    case Pressed(VirtualKey::Home, KeyCode::ShiftBit):
        if (m_caretPosition != 0)
        {
            // Selects from 0 up to the anchor: with the anchor at 4, start 0, length 4.
            SetSelection(0, m_selectionAnchor, m_selectionAnchor);
            SetCaretPosition(0, false);
        }
        return InputUse::Used;
    case Pressed(VirtualKey::End, KeyCode::ShiftBit):
        if (m_caretPosition != length)
        {
            // Selects from the anchor to the end: with the anchor at 4 in 10 units, length 6.
            SetSelection(m_selectionAnchor, length - m_selectionAnchor, m_selectionAnchor);
            SetCaretPosition(length, false);
        }
        return InputUse::Used;
    case Pressed(VirtualKey::Back):
    // Shift+Delete deletes backwards like Backspace.
    case Pressed(VirtualKey::Delete, KeyCode::ShiftBit):
        DeleteBackward();
        return InputUse::Used;
    case Pressed(VirtualKey::Delete):
        if (HasSelection())
            DeleteSelection();
        else if (m_caretPosition < length)
            DeleteRange(m_caretPosition, NextBoundary(m_caretPosition) - m_caretPosition);
        return InputUse::Used;
    // Ctrl+Delete deletes from the caret to the end when nothing is selected.
    case Pressed(VirtualKey::Delete, KeyCode::CtrlBit):
        if (HasSelection())
            DeleteSelection();
        else
            DeleteRange(m_caretPosition, length - m_caretPosition);
        return InputUse::Used;
    case Pressed(VirtualKey::Return):
        // A valid text leaves Return unused so it can go on. An invalid one swallows it.
        return Validate()->valid ? InputUse::NotUsed : InputUse::Used;
    default:
        break;
    }
    if ((word & KeyCode::InvalidBit) || (word & KeyCode::VirtualKeyBits))
    {
        // Key-ups of virtual keys, and invalid keys, are used.
        if ((word & KeyCode::InvalidBit) || !(word & KeyCode::KeyDownBit))
            return InputUse::Used;
        const int32_t key = param->key.GetVirtualKey();
        // Plain key-downs of Space, digits and letters are used. With Ctrl, Alt or Cmd they stay
        // unused, as do other virtual keys.
        const bool typing =
            key == VirtualKey::Space || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
        if (typing)
            return (word & (KeyCode::CtrlBit | KeyCode::AltBit | KeyCode::CmdBit)) ? InputUse::NotUsed
                                                                                   : InputUse::Used;
        return InputUse::NotUsed;
    }
    return ProcessCharacter(param);
}

InputUse LTextBox::ProcessCharacter(const RCPtr<LKeyParam>& param)
{
    const char16_t unit = param->key.GetCharacter();
    const char16_t trail = param->trailSurrogate;
    char32_t codePoint = unit;
    if (IsLead(unit) && IsTrail(trail))
        codePoint = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(trail) - 0xDC00);
    // A backspace character is used without inserting, since the Back key already deleted. Tab and
    // unprintable characters stay unused.
    if (unit == 8)
        return InputUse::Used;
    if (unit == 9 || !Platform::IsPrintableCharacter(codePoint))
        return InputUse::NotUsed;
    if (!characterFilter.IsEmpty())
    {
        // A pair is matched as a whole: a filter lists single units only.
        const bool listed = codePoint == unit && characterFilter.FindChar(unit, 0) >= 0;
        // A pair is never listed, so an allow list refuses it and a deny list lets it in.
        if (listed != filterIsAllowList)
            return InputUse::Used;
    }
    std::u16string units(1, unit);
    if (codePoint != unit)
        units += trail;
    InsertUnits(FromUnits(units));
    return InputUse::Used;
}

// --- Geometry

float LTextBox::MeasureText(const String& text) const
{
    if (text.IsEmpty())
        return 0.0f;
    const RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    if (!renderer)
        return 0.0f;
    return renderer->MeasureText(text, ConstRCPtr<LFont>(GetFont().Get())).width;
}

float LTextBox::MeasurePrefix(int32_t count) const
{
    // Half a character is never measured (a lone surrogate is no text a renderer takes).
    if (count > 0 && count < GetTextLength() && IsTrail(GetText().GetData()[count]) &&
        IsLead(GetText().GetData()[count - 1]))
        --count;
    // A renderer whose measured box carries layout padding says where its pen stands; without
    // padding the box's width is the pen's place plus one.
    const RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    float start = 0.0f;
    float end = 0.0f;
    if (renderer && renderer->MeasureTextPen(count > 0 ? GetText().Left(count) : String(),
                                             ConstRCPtr<LFont>(GetFont().Get()), start, end))
        return (count > 0 ? end : start) + 1.0f;
    // Without pen measures, the width of the first count units is used.
    return count > 0 ? MeasureText(GetText().Left(count)) : 0.0f;
}

float LTextBox::MeasurePen(int32_t count) const
{
    const RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    float start = 0.0f;
    float end = 0.0f;
    if (count <= 0 &&
        !(renderer && renderer->MeasureTextPen(String(), ConstRCPtr<LFont>(GetFont().Get()), start, end)))
        return 0.0f;
    // The pen's place one pixel left of the measured prefix. With no text and no pen measures, 0.
    return MeasurePrefix(count) - 1.0f;
}

float LTextBox::GetLineHeight() const
{
    return GetFont() ? float(GetFont()->GetHeight()) : 0.0f;
}

RectT<float> LTextBox::GetTextArea() const
{
    if (GetLookCount() == 0 || !GetLook(0))
        return {0, 0, 0, 0};
    // Look 0's text rectangle at the box's current size.
    return GetLook(0)->GetTextRect(float(GetRect().width), float(GetRect().height));
}

PointT<float> LTextBox::GetTextOrigin() const
{
    const RectT<float> area = GetTextArea();
    PointT<float> origin(area.x, area.y);
    // The first laid-out line's offset moves the origin onto the text itself.
    if (GetLookCount() > 0 && GetLook(0))
        if (LFontText* text = GetLook(0)->GetFontText(); text && text->GetLineCount() > 0)
        {
            const RectT<float>& line = text->GetLineRect(0);
            origin.x += line.x;
            origin.y += line.y;
        }
    return origin;
}

RectT<float> LTextBox::GetCharRect(int32_t index) const
{
    const int32_t length = GetTextLength();
    if (index < 0 || index > length)
        return {0, 0, 0, 0};
    // Either unit of a character beyond U+FFFF has the whole character's box.
    const int32_t first = index > 0 && index < length && IsTrail(GetText().GetData()[index]) &&
                                  IsLead(GetText().GetData()[index - 1])
                              ? index - 1
                              : index;
    // 2 for a surrogate pair, 1 otherwise.
    const int32_t units = NextBoundary(first) - first;
    const PointT<float> origin = GetTextOrigin();
    const float x = origin.x + MeasurePrefix(first);
    float width = 0.0f;
    float height = 0.0f;
    if (index < length)
    {
        const RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
        if (renderer)
        {
            const RectT<float> box =
                renderer->MeasureText(GetText().Mid(first, units), ConstRCPtr<LFont>(GetFont().Get()));
            width = box.width;
            height = box.height;
            // Padded boxes would overlap the next character: the pen's step across it instead.
            float start = 0.0f;
            float end = 0.0f;
            if (renderer->MeasureTextPen(String(), ConstRCPtr<LFont>(GetFont().Get()), start, end))
                width = MeasurePrefix(first + units) - MeasurePrefix(first) + 1.0f;
        }
    }
    return {x, origin.y, std::clamp(width - 1.0f, -ClampCharSize, ClampCharSize),
            std::clamp(height, -ClampCharSize, ClampCharSize)};
}

RectT<float> LTextBox::GetRangeRect(int32_t first, int32_t last) const
{
    const int32_t length = GetTextLength();
    if (first < 0 || first > length || last < 0 || last > length)
        return {0, 0, 0, 0};
    if (first == last)
        return GetCharRect(first);
    const RectT<float> lo = GetCharRect(std::min(first, last));
    const RectT<float> hi = GetCharRect(std::max(first, last));
    // From the left edge of the first character to the right edge of the last, as high as the
    // first.
    return {lo.x, lo.y, hi.x + hi.width - lo.x, lo.height};
}

VXRESULT LTextBox::GetLineText(int32_t line, String& out) const
{
    out = String();
    LFontText* text = GetLookCount() > 0 && GetLook(0) ? GetLook(0)->GetFontText() : nullptr;
    if (!text || line < 0 || line >= text->GetLineCount())
        return E_INVALIDARG;
    out = text->GetLine(line);
    return S_OK;
}

int32_t LTextBox::GetIndexFromPoint(const PointT<double>& point) const
{
    const RectT<float> area = GetTextArea();
    const PointT<double>& scroll = GetScrollOffset();
    // The point is held inside the text area, then moved by the scroll offset into text
    // coordinates.
    const double x = std::clamp(point.x, double(area.x), double(area.x + area.width)) + scroll.x;
    const double y = std::clamp(point.y, double(area.y), double(area.y + area.height)) + scroll.y;
    int32_t line = 0;
    LFontText* text = GetLookCount() > 0 && GetLook(0) ? GetLook(0)->GetFontText() : nullptr;
    const int32_t lineCount = text ? text->GetLineCount() : 0;
    const double firstBottom = area.y + (lineCount > 0 ? text->GetLineRect(0).height : 0.0f);
    const float lineHeight = GetLineHeight();
    if (y > firstBottom && lineHeight > 0)
    {
        line = int32_t((y - firstBottom) / lineHeight) + 1;
        if (line >= lineCount)
            line = std::max(0, lineCount - 1);
    }
    String lineText;
    GetLineText(line, lineText); // an empty text has no line: an empty one
    const int32_t lineLength = std::min(lineText.GetLength(), GetTextLength());
    int32_t lo = 0;
    int32_t hi = lineLength - 1;
    int32_t index = -1;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) / 2;
        const RectT<float> r = GetCharRect(mid);
        if (x > r.x + r.width)
            lo = mid + 1;
        else if (x < r.x)
            hi = mid - 1;
        else
        {
            // A point on a character's left half gives the edge before it. For a box from x 10 to
            // 18, x 12 gives mid and x 15 gives mid + 1.
            index = x < r.x + r.width * 0.5 ? mid : mid + 1;
            break;
        }
    }
    // No character under the point: left of the text (lo 0), right of it (the length), or in the
    // pixel between two characters' boxes, which is the edge before character lo.
    if (index < 0)
        index = std::min(lo, lineLength);
    // Never between the two units of one character: the nearer of its edges.
    const char16_t* units = GetText().GetData();
    if (index > 0 && index < GetTextLength() && IsTrail(units[index]) && IsLead(units[index - 1]))
    {
        const float before = GetTextOrigin().x + MeasurePrefix(index - 1);
        const float after = GetTextOrigin().x + MeasurePrefix(index + 1);
        index = x - before < after - x ? index - 1 : index + 1;
    }
    return index;
}

void LTextBox::UpdateCaretRect()
{
    const PointT<float> origin = GetTextOrigin();
    // A one-pixel column just left of the end of the prefix, one line high.
    m_caretRect = RectT<float>(origin.x + MeasurePrefix(std::min(m_caretPosition, GetTextLength())) - 1.0f,
                               origin.y, 1.0f, GetLineHeight());
}

int32_t LTextBox::ScrollToCaret()
{
    // Always returns 1. Nothing happens while disabled, while a scroll animates, or inside
    // SetScrollOffset.
    if (!scrollToCaret || IsScrollAnimating(0) || IsScrollAnimating(1) || m_inScrollUpdate)
        return 1;
    const RectT<float> area = GetTextArea();
    const PointT<double> scroll = GetScrollOffset();
    const double s = m_caretRect.x - scroll.x;
    double x = scroll.x;
    // A 3-pixel margin is kept. With the caret at 250 in an area from 0, 200 wide, unscrolled: x =
    // 250 + 1 + 3 - 200 = 54.
    if (s < area.x)
        x = std::max(0.0, double(m_caretRect.x) - 3.0);
    else if (s + m_caretRect.width > area.x + area.width)
        x = double(m_caretRect.x) + m_caretRect.width + 3.0 - (area.x + area.width);
    // Never past the content: a text that shrank or a caret near its end would otherwise leave
    // the view scrolled over empty space.
    x = ClampScrollX(x);
    if (x != scroll.x)
    {
        SetScrollOffset(PointT<double>(x, scroll.y));
        UpdateCaretRect();
        UpdateStateLooks();
    }
    return 1;
}

bool LTextBox::IsDragSelecting() const
{
    return IsDragging(0);
}

int32_t LTextBox::UpdateStateLooks()
{
    if (GetLookCount() == 0)
        return 0;
    if (!IsEnabled(true))
    {
        // A disabled box drops every region and shows only the disabled look.
        ClearLookRegions();
        SetLook(LookDisabled);
        return 0;
    }
    const bool hot = IsHovered() || IsDragSelecting();
    const bool focused = HasFocus();
    // An unfocused, empty box with a placeholder shows the placeholder look over the first line's
    // width and look 2 everywhere else.
    if (!focused && GetTextLength() == 0 && !m_placeholderText.IsEmpty())
    {
        if (GetLookCount() <= LookPlaceholder || !GetLook(LookPlaceholder))
            return 0;
        LFontText* text = GetLook(LookPlaceholder)->GetFontText();
        if (!text || text->GetLineCount() == 0)
            return 0;
        const RectT<float> area = GetTextArea();
        const int32_t x = Round(area.x);
        const int32_t y = Round(area.y);
        RectRegion region;
        region.AddRect(RectEdges(x, y, x + Round(text->GetLineRect(0).width), y + Round(area.height)));
        SetLookRegion(LookPlaceholder, region);
        SetLookRegionComplement(LookUnderPlaceholder, LookPlaceholder);
        SetLook(LookUnderPlaceholder);
        SetLookWeight(LookPlaceholder, 1.0f, false);
        return 0;
    }
    const int32_t base = focused ? (hot ? LookFocusedHot : LookFocused) : (hot ? LookHot : LookNormal);
    // The selection overlay is look 10, or 11 while hot.
    const int32_t overlay = LookSelection + (hot ? 1 : 0);
    if (focused && HasSelection() && GetLookCount() > overlay && GetLook(overlay))
    {
        RectT<float> range = GetRangeRect(m_selectionStart, m_selectionStart + m_selectionLength - 1);
        // Across exactly the selected glyphs: from the pen's place before the first to after the last.
        const float origin = GetTextOrigin().x;
        // The range's edges are replaced by pen places, moved by the scroll and clipped to the
        // text area. A selection scrolled out of view gives an empty region.
        range.x = origin + MeasurePen(m_selectionStart);
        range.width = origin + MeasurePen(m_selectionStart + m_selectionLength) - range.x;
        range.x -= float(GetScrollOffset().x);
        range.y -= float(GetScrollOffset().y);
        const RectT<float> area = GetTextArea();
        const float left = std::max(range.x, area.x);
        const float top = std::max(range.y, area.y);
        const float right = std::min(range.x + range.width, area.x + area.width);
        const float bottom = std::min(range.y + range.height, area.y + area.height);
        RectRegion region;
        if (right - left > EmptyArea && bottom - top > EmptyArea)
            region.AddRect(RectEdges(int32_t(left + 0.5f), int32_t(top + 0.5f), int32_t(right + 0.5f),
                                     int32_t(bottom + 0.5f)));
        SetLookRegion(overlay, region);
        SetLookRegionComplement(base, overlay);
        SetLook(base);
        SetLookWeight(overlay, 1.0f, false);
        return 0;
    }
    ClearLookRegions();
    SetLook(base);
    return 0;
}

double LTextBox::ScrollLimit() const
{
    const double content = GetClientExtent().x;
    const double area = GetTextArea().width;
    // The furthest horizontal scroll: 500 of content in 200 of area gives 303.
    return content > area ? content - area + 3.0 : 0.0;
}

double LTextBox::ClampScrollX(double x) const
{
    // Offsets are whole pixels: the limit rounded down keeps the last one inside it.
    return std::clamp(x, 0.0, std::floor(ScrollLimit()));
}

void LTextBox::KeepScrollInContent()
{
    const PointT<double> scroll = GetScrollOffset();
    const double x = ClampScrollX(scroll.x);
    // An offset already inside the content, or one that is animating, is left alone.
    if (x == scroll.x || IsScrollAnimating(0))
        return;
    SetScrollOffset(PointT<double>(x, scroll.y));
    UpdateCaretRect();
    UpdateStateLooks();
}

const PointT<double>& LTextBox::SetScrollOffset(const PointT<double>& offset)
{
    // Reentry guard. The flag also stops ScrollToCaret from scrolling inside this call.
    if (m_inScrollUpdate)
        return GetScrollOffset();
    RCPtr<LControl> self(this);
    m_inScrollUpdate = true;
    LScrollView::SetScrollOffset(offset);
    // A horizontal animation stops at either end of the scroll range.
    if (IsScrollAnimating(0) && (GetScrollOffset().x <= 0 || GetScrollOffset().x >= ScrollLimit()))
        StopScrollAnimation(0);
    RCPtr<LRootWindow> window = GetRootWindow();
    // While a drag selects, scrolling moves the selection's end under the pointer.
    if (IsDragSelecting() && window)
    {
        PointT<double> pointer(window->GetCursorPosition().x, window->GetCursorPosition().y);
        GetRelativePosition(nullptr, pointer);
        pointer.x = std::round(pointer.x);
        pointer.y = std::round(pointer.y);
        ExtendSelectionTo(GetIndexFromPoint(pointer));
    }
    else
        UpdateStateLooks();
    m_inScrollUpdate = false;
    return GetScrollOffset();
}

// --- Focus, mouse and drawing

void LTextBox::OnConditionChange(const RCPtr<LConditionsParam>& change)
{
    LScrollView::OnConditionChange(change);
    if (!change)
        return;
    const int32_t before = change->oldConditions;
    const int32_t after = change->newConditions;
    const int32_t changed = before ^ after;
    const auto turnedOn = [&](int32_t bit) { return (changed & bit) && (after & bit); };
    const auto turnedOff = [&](int32_t bit) { return (changed & bit) && (before & bit); };
    RCPtr<LRootWindow> window = LControlServices::Get().GetFirstRootWindow();
    // The box's own root window gets text input when it has one, otherwise the first root window.
    if (turnedOn(ConditionHasFocus))
    {
        if (RCPtr<LRootWindow> own = GetRootWindow())
            window = own;
        if (window)
            window->SetTextInputFocus(true, this, 0);
        ScrollToCaret();
        UpdateStateLooks();
        m_caretVisible = true;
        m_nextCaretToggle = LControlServices::Get().GetTime() + CaretShownSeconds;
        InvalidateRect(RectT<double>(0, 0, GetRect().width, GetRect().height), true);
        // The caret needs the loop only at its toggles: a timed request lets the window sleep
        // in between.
        if (!m_idleRequested && SUCCEEDED(SetIdleWakeTime(m_nextCaretToggle)))
            m_idleRequested = true;
    }
    else if (turnedOff(ConditionHasFocus))
    {
        if (RCPtr<LRootWindow> own = GetRootWindow())
            window = own;
        if (window)
            window->SetTextInputFocus(false, this, 0);
        if (m_idleRequested)
        {
            ClearIdleWakeTime();
            m_idleRequested = false;
        }
        m_caretVisible = false;
        // Losing the focus scrolls the text back to its start.
        SetScrollOffset(PointT<double>(0, 0));
        UpdateStateLooks();
        InvalidateRect(RectT<double>(0, 0, GetRect().width, GetRect().height), true);
    }
    else if (turnedOn(ConditionHoverOrHighlighted))
        SetCursor(LControlServices::Get().GetCursor(String(u"UI_CURSOR_IBEAM")));
    else if (turnedOff(ConditionLeftDragging))
    {
        StopScrollAnimation(0);
        StopScrollAnimation(1);
    }
    // Focus, enabled and hover changes, and the end of a drag, refresh the looks.
    if (changed & (ConditionHasFocus | ConditionEnabled | ConditionHoverOrHighlighted) ||
        turnedOff(ConditionLeftDragging))
        UpdateStateLooks();
}

void LTextBox::OnLeftButtonDown(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return;
    const int32_t index = GetIndexFromPoint(PointT<double>(param->x, param->y));
    // Shift extends from the anchor. A plain press drops the selection and puts the caret and
    // anchor at the point.
    if (param->modifiers & KeyModifiers::Shift)
        ExtendSelectionTo(index);
    else
    {
        ClearSelection();
        SetCaretPosition(index, false);
        m_selectionAnchor = index;
    }
}

void LTextBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param || !IsDragSelecting())
        return;
    const RectT<float> area = GetTextArea();
    const double left = int32_t(area.x);
    const double right = int32_t(area.x + area.width);
    const double x = param->x;
    // Held to whole-pixel area bounds, so dragging outside still picks the first or last
    // character.
    const PointT<double> clamped(
        std::clamp(x, left, std::max(left, right)),
        std::clamp(double(param->y), double(int32_t(area.y)),
                   std::max(double(int32_t(area.y)), double(int32_t(area.y + area.height)))));
    ExtendSelectionTo(GetIndexFromPoint(clamped));
    if (!scrollToCaret)
        return;
    const double areaRight = area.x + area.width;
    double edge = 0;
    // Within 20 pixels of either edge, the text scrolls at a speed set by the distance past that
    // line. At the right edge minus 10 the speed is (10 + 1) * 5 = 55; at the left edge plus 5 it
    // is (5 - 20 + 1) * 5 = -70.
    if (x > areaRight - 20)
        edge = areaRight - 20;
    else if (x < area.x + 20)
        edge = area.x + 20;
    else
    {
        StopScrollAnimation(0);
        return;
    }
    StartScrollAnimation(0, (x - edge + 1) * 5, ScrollLimit(), 0, RCPtr<LControl>());
}

void LTextBox::ProcessLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    // Double-click or Ctrl+click selects a word without its trailing whitespace. In "ab cd", a
    // click in "ab" selects 0 to 2.
    if (!param || !(param->doubleClick || (param->modifiers & KeyModifiers::Ctrl)))
        return;
    ClearSelection();
    SetCaretPosition(FindWordStart(), false);
    int32_t end = FindNextWordStart();
    while (end > 0 && IsWhite(end - 1))
        --end;
    ExtendSelectionTo(std::max(end, m_caretPosition));
}

void LTextBox::ScheduleCaretToggle(double at)
{
    m_nextCaretToggle = at;
    // Wake times are set only while the focus holds an idle request; otherwise only the time is
    // stored.
    if (m_idleRequested)
        SetIdleWakeTime(at);
}

void LTextBox::OnIdle()
{
    const double now = LControlServices::Get().GetTime();
    if (now < m_nextCaretToggle)
        return;
    m_caretVisible = !m_caretVisible;
    // Each toggle flips the caret and schedules the next: 0.5 s after showing, 0.3 s after hiding.
    ScheduleCaretToggle(now + (m_caretVisible ? CaretShownSeconds : CaretHiddenSeconds));
    InvalidateRect(RectT<double>(0, 0, GetRect().width, GetRect().height), true);
}

VXRESULT LTextBox::DrawContent(const RCPtr<LRenderer>& renderer)
{
    if (!renderer || !HasFocus() || !m_caretVisible)
        return S_OK;
    const PointT<double>& scroll = GetScrollOffset();
    const float x = m_caretRect.x - float(scroll.x);
    const float y = m_caretRect.y - float(scroll.y);
    const uint32_t under = GetColorAtPoint(PointT<int32_t>(int32_t(x), int32_t(y)), GetFirstVisibleLook());
    // The mean of the three low bytes of the pixel under the caret's top. Above 128 the first
    // colour is used, otherwise the second.
    const uint32_t mean = (((under >> 16) & 0xFF) + ((under >> 8) & 0xFF) + (under & 0xFF)) / 3;
    const RGBAColor color(mean > 128 ? 0xFF000000u : 0xFFFFFFFFu);
    renderer->DrawLine(PointT<float>(x, y), PointT<float>(x, y + m_caretRect.height), color, 1.0f);
    return S_OK;
}

VXRESULT LTextBox::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const String kept = GetText();
    const VXRESULT result = LScrollView::ApplyDescriptor(descriptor);
    const RCPtr<LStringTable> table = GetStringTable();
    // Only with a LABEL string is the text kept across the descriptor restored, with the caret at
    // 0, and LABEL made the placeholder.
    if (table && table->HasString(String(u"LABEL")))
    {
        SetText(kept);
        m_placeholderText = GetString(String(u"LABEL"));
        if (!m_placeholderText.IsEmpty() && GetLookCount() > LookPlaceholder && GetLook(LookPlaceholder))
        {
            GetLook(LookPlaceholder)->SetText(m_placeholderText);
            UpdateStateLooks();
        }
    }
    return result;
}

VXRESULT LTextBox::Initialize()
{
    if (SUCCEEDED(LScrollView::Initialize()))
    {
        // Layout and caret rectangle are set up only when the base class succeeded; S_OK is
        // returned either way.
        SetTextScrolls(true);
        UpdateCaretRect();
    }
    return S_OK;
}

String LTextBox::GetToolTipText() const
{
    // A truncated one-line text shows in full as its tooltip.
    if (IsTextTruncated() && !multiLine)
        return GetText();
    return LScrollView::GetToolTipText();
}

} // namespace VX
