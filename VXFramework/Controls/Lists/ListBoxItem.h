#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

class LBitmap;
class LButton;

// A row through which a list shows an item ("Framework.ListBoxItem", "Framework.OverlayButton"). It
// knows no item: the list writes its text, value (selected at 0.5 and above), mark and separator
// and listens to its notifications. The row picks its look among 14: 0 normal, 1 pointer over it,
// 2 pressed, 3 to 5 the same marked, 6 disabled, 7 to 12 the same selected, 13 separator (and
// disabled selected). Its enabled flag says whether it shows an item.
class LListBoxItem : public LControl
{
public:
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookHover = 1;
    static constexpr int32_t LookPressed = 2;
    static constexpr int32_t LookMarkOffset = 3;
    static constexpr int32_t LookDisabled = 6;
    static constexpr int32_t LookSelectedOffset = 7;
    static constexpr int32_t LookSeparator = 13;

    LListBoxItem(const RCPtr<LControl>& parent, const String& name);
    ~LListBoxItem() override;

    // The look the row's state calls for (table above).
    virtual int32_t GetLookIndex() const;
    // Takes that look and repaints the row.
    VXRESULT RefreshLook();
    // A separator shows look 13 and no text.
    void SetSeparator(bool on);
    bool IsSeparator() const { return m_separator; }
    // The alternate look set; true when it changed (the caller then re-picks the look).
    bool SetMark(bool on);
    bool IsMarked() const { return m_mark; }
    // A list in drop-down mode takes the capture of a press on its rows.
    void SetPassCaptureToParent(bool on) { m_passCaptureToParent = on; }
    bool GetPassCaptureToParent() const { return m_passCaptureToParent; }

    void OnValueChange() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    // Not focusable, whatever the skin says.
    VXRESULT PostInitialize() override;
    // The own text when it is cut off, else the "TOOLTIP" text.
    String GetToolTipText() const override;
    // With pass-capture-to-parent, the parent becomes the capture control instead.
    VXRESULT BeginCapture(int32_t button, int32_t x, int32_t y) override;

private:
    bool m_mark = false;
    bool m_passCaptureToParent = false;
    bool m_separator = false;
};

// A row with a check box: the child "checkBox", a button ("Framework.CheckedListBoxItem"). A row
// whose skin gives no check box works as a plain row; every check-box operation then does nothing.
class LCheckedListBoxItem : public LListBoxItem
{
public:
    LCheckedListBoxItem(const RCPtr<LControl>& parent, const String& name);
    ~LCheckedListBoxItem() override;

    // The child "checkBox", null when the skin gives none (or not a button).
    RCPtr<LButton> GetCheckBoxChild() const;
    // Exclusive look of the row and, when the row is created and mirrors its look on the check box,
    // of the check box; true when every call succeeded.
    virtual bool SetItemLook(int32_t look, int32_t arg);
    // The check box's SetLook; 1 before the row is created or without a check box.
    VXRESULT SetCheckBoxLook(int32_t look, int32_t arg);
    void SetChecked(bool on);
    // The picture of every look of the check box (null clears it).
    void SetIcon(const RCPtr<LBitmap>& bitmap);
    void ShowCheckBox(bool show);
    void SetMirrorLookOnCheckBox(bool on) { m_mirrorLookOnCheckBox = on; }
    bool GetMirrorLookOnCheckBox() const { return m_mirrorLookOnCheckBox; }

    VXRESULT Initialize() override;
    // The pointer entering the check box lights the row up; its next change of state puts it out.
    Handled OnCheckBoxHoverChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                  const ConstRCPtr<LNotification>& notification);

private:
    bool m_mirrorLookOnCheckBox = false;
};

// A checked row that can be indented ("Framework.TreeViewItem"): a tree view's row.
class LTreeViewItem : public LCheckedListBoxItem
{
public:
    LTreeViewItem(const RCPtr<LControl>& parent, const String& name);
    ~LTreeViewItem() override;

    // Moves the row right by depth check-box widths (0 without a check box); SetAxisSpecs' result.
    bool SetIndent(int32_t depth);
};

} // namespace VX
