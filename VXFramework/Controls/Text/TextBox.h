#pragma once

#include "VXFramework/Controls/ScrollView.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>

namespace VX
{

// What the validation of a text box hands its listeners ("NID_TEXTBOX_VALIDATING", then
// "NID_TEXTBOX_VALIDATED"): the text to apply (a listener may correct it), the text as entered
// and whether it is accepted.
class LTextValidationParams : public virtual LRefCountedObject
{
public:
    static RCPtr<LTextValidationParams> Create(const String& text);
    // The text to apply.
    String ToString() const override { return text; }

    String text;
    String enteredText;
    bool valid = true;

private:
    explicit LTextValidationParams(const String& t) : text(t), enteredText(t) {}
};

// The framework's one-line text entry ("Framework.TextBox"). The text is the control's own text;
// caret and selection count UTF-16 units, but no key or click ever stands between the two units
// of a character beyond U+FFFF. Every change of the text, whatever its cause, tells
// "NID_TEXTBOX_TEXT_CHANGE"; Return, a focus about to leave and a second SetFocus validate it.
// The skin's "LABEL" is the placeholder shown while the box is empty and unfocused. The view
// follows the caret (scrollToCaret, on unless the owner turns it off); a paste into a one-line
// box has its line breaks and tabs turned into spaces.
//
// Looks: 0 normal (it also gives the text geometry), 1 hot, 2 under the placeholder, 3 focused,
// 4 focused and hot, 6 disabled, 9 the placeholder, 10 and 11 the selection (focused, hot).
class LTextBox : public LScrollView
{
public:
    // Edits never make a text longer than this (a paste of a huge clipboard text is refused), so
    // that measuring and drawing stay bounded.
    static constexpr int32_t MaxEditLength = 65536;

    LTextBox(const RCPtr<LControl>& parent, const String& name);
    ~LTextBox() override;

    // --- Text
    // ApplyText(text, true).
    VXRESULT SetText(const String& text) override;
    VXRESULT SetTextNotify(const String& text, bool resetCaret) { return ApplyText(text, resetCaret); }
    // 0 when the text changed (then "NID_TEXTBOX_TEXT_CHANGE" was told), 1 when it was equal.
    // Every edit goes through here; the selection is emptied and the caret kept within the text.
    VXRESULT ApplyText(const String& text, bool resetCaret);
    int32_t GetTextLength() const { return GetText().GetLength(); }
    String GetPlaceholderText() const { return m_placeholderText; }

    // --- Caret and selection
    // 0 moved, 1 the same index, E_INVALIDARG outside 0 .. length.
    VXRESULT SetCaretPosition(int32_t index, bool force);
    int32_t GetCaretPosition() const { return m_caretPosition; }
    int32_t GetSelectionStart() const { return m_selectionStart; }
    int32_t GetSelectionLength() const { return m_selectionLength; }
    int32_t GetSelectionAnchor() const { return m_selectionAnchor; }
    bool HasSelection() const { return m_selectionLength > 0; }
    void ClearSelection();
    void SetSelection(int32_t start, int32_t length, int32_t anchor);
    // Inclusive indexes; (0, -1) selects all, (-1, any) empties the selection.
    void SelectRange(int32_t first, int32_t last);
    VXRESULT ExtendSelectionTo(int32_t index);
    int32_t FindWordStart() const;
    int32_t FindNextWordStart() const;

    // --- Editing
    VXRESULT InsertCharacter(char16_t character);
    // One typed character, one or two UTF-16 units: 0 when the text changed.
    VXRESULT InsertUnits(const String& units);
    VXRESULT DeleteRange(int32_t start, int32_t count);
    void DeleteSelection();
    // 0 changed, 1 unchanged, E_FAIL without a selection or over the length limit.
    VXRESULT ReplaceSelection(const String& text);
    bool IsEditTarget() override { return true; }
    bool CanPerformEdit(int32_t operation) override;
    VXRESULT PerformEdit(int32_t operation) override;
    VXRESULT UpdateMenuItemState(const LMenuDescriptor* menu, int32_t item, NID nid,
                                 LMenuItemState& state) override;
    // In a root window, with the framework's string table: the context menu Cut, Copy, Paste,
    // Delete, each enabled when the menu opens as the edit applies.
    void ProcessRootWindowAquired() override;
    // The listeners' verdict, after both notifications ran. A listener that validates the box
    // again meanwhile gets the validation under way.
    RCPtr<LTextValidationParams> Validate();

    // --- Configuration, written by the owning control after creation
    String characterFilter;
    bool filterIsAllowList = true;
    int32_t maxLength = 0;
    // On by default: a box that lets the caret leave its view hides what the user types.
    bool scrollToCaret = true;
    bool multiLine = false;

    // --- Geometry (content coordinates unless said otherwise)
    RectT<float> GetTextArea() const;
    RectT<float> GetCharRect(int32_t index) const;
    RectT<float> GetRangeRect(int32_t first, int32_t last) const;
    // The caret index for a point in control coordinates: the nearer edge of a character.
    int32_t GetIndexFromPoint(const PointT<double>& point) const;
    // The text of one laid-out line of look 0; E_INVALIDARG for a line past the last (an empty
    // text has no line: callers take that as an empty line).
    VXRESULT GetLineText(int32_t line, String& out) const;
    void UpdateCaretRect();
    const RectT<float>& GetCaretRect() const { return m_caretRect; }
    bool IsCaretVisible() const { return m_caretVisible; }
    int32_t ScrollToCaret();
    int32_t UpdateStateLooks();

    // --- Overrides
    const PointT<double>& SetScrollOffset(const PointT<double>& offset) override;
    VXRESULT SetFocus(bool forward) override;
    bool CanLoseFocus() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& change) override;
    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    void OnLeftButtonDown(const RCPtr<LMouseButtonParam>& param) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    void ProcessLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    InputUse ProcessKey(const RCPtr<LKeyParam>& param) override;
    void OnIdle() override;
    VXRESULT DrawContent(const RCPtr<LRenderer>& renderer) override;
    VXRESULT Initialize() override;
    String GetToolTipText() const override;

private:
    // The width of the text's first count units in the control's font.
    float MeasurePrefix(int32_t count) const;
    // Where the pen stands after the text's first count units, from the text's origin: the edge
    // between two characters, where the caret and the selection band go.
    float MeasurePen(int32_t count) const;
    float MeasureText(const String& text) const;
    PointT<float> GetTextOrigin() const;
    float GetLineHeight() const;
    // The unit indexes next to index that do not split a character.
    int32_t PreviousBoundary(int32_t index) const;
    int32_t NextBoundary(int32_t index) const;
    bool IsWhite(int32_t index) const;
    InputUse ProcessCharacter(const RCPtr<LKeyParam>& param);
    // The edits of the key table.
    void MoveCaret(int32_t index);
    void ShiftLeft();
    void ShiftRight();
    void DeleteBackward();
    // Inserts at the caret; a text passing the length limits is refused (E_FAIL).
    VXRESULT InsertAtCaret(const String& units);
    bool IsDragSelecting() const;
    double ScrollLimit() const;
    double ClampScrollX(double x) const;
    // Pulls a horizontal offset left beyond the content back to it, whatever moved the text.
    void KeepScrollInContent();
    // The caret's next blink, and the loop's wake for it while the box has the focus.
    void ScheduleCaretToggle(double at);
    // A lone surrogate becomes U+FFFD.
    static String Sanitized(const String& text);
    // Limit (maxLength, else MaxEditLength) for a text of that many units; int64 so that no sum
    // of lengths overflows.
    bool FitsLength(int64_t length) const;

    String m_placeholderText;
    int32_t m_caretPosition = 0;
    int32_t m_selectionStart = 0;
    int32_t m_selectionLength = 0;
    int32_t m_selectionAnchor = 0;
    RectT<float> m_caretRect{0, 0, 0, 0};
    bool m_inScrollUpdate = false;
    bool m_caretVisible = true;
    double m_nextCaretToggle = 0.0;
    bool m_idleRequested = false;
    RCPtr<LTextValidationParams> m_validation;
};

} // namespace VX
