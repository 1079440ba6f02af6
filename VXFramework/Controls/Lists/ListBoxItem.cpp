/*
 * Implements the rows a list shows its items through. A plain row maps its selection value,
 * enabled state, pointer conditions, mark and separator flag to one look, and repaints on every
 * value or condition change. A checked row looks up its "checkBox" child button on each call and
 * forwards looks, value, image and visibility to it, so a row without one ignores these calls. A
 * tree row is a checked row indented by multiples of the check box's width. In pass-capture mode,
 * a press's capture is begun on the parent instead of the row.
 */
#include "VXFramework/Controls/Lists/ListBoxItem.h"

#include "VXFramework/Controls/Button.h"

#include <cmath>

namespace VX
{

LListBoxItem::LListBoxItem(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LListBoxItem::~LListBoxItem() = default;

int32_t LListBoxItem::GetLookIndex() const
{
    // A value of 0.5 or more counts as selected.
    const bool selected = GetValue() >= 0.5;
    if (m_separator)
        return LookSeparator;
    if (!IsEnabled(true))
        return selected ? LookSeparator : LookDisabled;
    const int32_t conditions = ComputeConditions();
    // The row is hot when either hover condition is set.
    const bool hot = (conditions & (ConditionHover | ConditionHoverOrHighlighted)) != 0;
    const bool capture = (conditions & ConditionCapture) != 0;
    const bool dragging = (conditions & ConditionLeftDragging) != 0;
    int32_t look = LookNormal;
    // While captured and dragging, the row looks pressed only with the pointer over it and hovered
    // when dragged off. When captured without dragging, it stays normal.
    if (capture && dragging)
        look = hot ? LookPressed : LookHover;
    else if (hot && !capture)
        look = LookHover;
    // Offsets add up. For example, a hovered, selected and marked row gets 1 + 7 + 3 = 11.
    return look + (selected ? LookSelectedOffset : 0) + (m_mark ? LookMarkOffset : 0);
}

VXRESULT LListBoxItem::RefreshLook()
{
    SetLook(GetLookIndex());
    const RectT<double>& r = GetRect();
    // Rows without a layout clip to the parent.
    const bool clip = GetLayout() ? GetLayout()->m_clipToParent : true;
    InvalidateRect(RectT<double>(0, 0, r.width, r.height), clip);
    return S_OK;
}

void LListBoxItem::SetSeparator(bool on)
{
    if (m_separator == on)
        return;
    m_separator = on;
    // Turning the separator on clears the text, and turning it off does not bring the text back.
    if (on)
        SetText(String());
    RefreshLook();
}

bool LListBoxItem::SetMark(bool on)
{
    // Reports a change but does not repaint; RefreshItemRow re-picks the look only when this
    // returns true.
    if (m_mark == on)
        return false;
    m_mark = on;
    return true;
}

void LListBoxItem::OnValueChange()
{
    RefreshLook();
}

void LListBoxItem::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionChange(conditions);
    // The base handler runs first, so the look is picked from the updated conditions.
    RefreshLook();
}

VXRESULT LListBoxItem::PostInitialize()
{
    SetNotFocusable(true);
    return S_OK;
}

String LListBoxItem::GetToolTipText() const
{
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

VXRESULT LListBoxItem::BeginCapture(int32_t button, int32_t x, int32_t y)
{
    const RCPtr<LControl> parent = GetParent();
    // The row takes the capture itself unless it passes capture on and has a parent.
    if (!m_passCaptureToParent || !parent)
        return LControl::BeginCapture(button, x, y);
    PointT<double> position;
    GetPositionInParent(position);
    // The point is moved into the parent's coordinates and rounded. For example, a press at (4, 7)
    // on a row at (0, 20.5) starts the parent's capture at (4, 28).
    return parent->BeginCapture(button, static_cast<int32_t>(std::round(x + position.x)),
                                static_cast<int32_t>(std::round(y + position.y)));
}

LCheckedListBoxItem::LCheckedListBoxItem(const RCPtr<LControl>& parent, const String& name)
    : LListBoxItem(parent, name)
{
}

LCheckedListBoxItem::~LCheckedListBoxItem() = default;

RCPtr<LButton> LCheckedListBoxItem::GetCheckBoxChild() const
{
    return FindPart<LButton>(String(u"checkBox"));
}

VXRESULT LCheckedListBoxItem::Initialize()
{
    const VXRESULT base = LListBoxItem::Initialize();
    if (FAILED(base))
        return base;
    LNotificationHandler<LCheckedListBoxItem>& level = CreateLevel(this);
    // The hover handler and the check box settings apply only when the skin gave a check box by
    // the time Initialize runs.
    if (const RCPtr<LButton> checkBox = GetCheckBoxChild())
    {
        level.AddHandler(&LCheckedListBoxItem::OnCheckBoxHoverChange, checkBox.Get(),
                         Nid::HoverConditionChange);
        checkBox->SetNotFocusable(true);
        checkBox->SetUseParentToolTip(true);
    }
    return base;
}

Handled LCheckedListBoxItem::OnCheckBoxHoverChange(const ConstRCPtr<LNotificationDistributor>&,
                                                   const ConstRCPtr<LNotification>& notification)
{
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->data.Get()) : nullptr;
    if (!conditions)
        return Handled::No;
    // The row is highlighted only on the change into hover. Any later change of the check box's
    // conditions, even while still hovered, clears it.
    SetHighlighted((conditions->newConditions & ConditionHover) &&
                   !(conditions->oldConditions & ConditionHover));
    return Handled::No;
}

bool LCheckedListBoxItem::SetItemLook(int32_t look, int32_t arg)
{
    // The row's own look comes first; if it fails, the check box is left untouched.
    if (FAILED(SetLookWeight(look, 1.0f, true)))
        return false;
    // Without creation or mirroring, the row's look alone decides the result.
    if (!IsCreated() || !m_mirrorLookOnCheckBox)
        return true;
    return SUCCEEDED(SetCheckBoxLook(look, arg));
}

VXRESULT LCheckedListBoxItem::SetCheckBoxLook(int32_t look, int32_t arg)
{
    if (!IsCreated())
        return S_FALSE;
    const RCPtr<LButton> checkBox = GetCheckBoxChild();
    // Returns the check box's result, or 1 when there is none.
    return checkBox ? checkBox->SetLook(look, arg) : 1;
}

void LCheckedListBoxItem::SetChecked(bool on)
{
    if (const RCPtr<LButton> checkBox = GetCheckBoxChild())
        checkBox->SetValue(on ? 1.0 : 0.0);
}

void LCheckedListBoxItem::SetIcon(const RCPtr<LBitmap>& bitmap)
{
    const RCPtr<LButton> checkBox = GetCheckBoxChild();
    if (!checkBox)
        return;
    // Only looks the check box actually has receive the image.
    for (int32_t i = checkBox->GetLookCount() - 1; i >= 0; --i)
        if (checkBox->GetLook(i))
            checkBox->SetLookImage(bitmap, 0, i, true);
}

void LCheckedListBoxItem::ShowCheckBox(bool show)
{
    if (const RCPtr<LButton> checkBox = GetCheckBoxChild())
        checkBox->SetVisible(show);
}

LTreeViewItem::LTreeViewItem(const RCPtr<LControl>& parent, const String& name)
    : LCheckedListBoxItem(parent, name)
{
}

LTreeViewItem::~LTreeViewItem() = default;

bool LTreeViewItem::SetIndent(int32_t depth)
{
    const RCPtr<LButton> checkBox = GetCheckBoxChild();
    // The indent step is the check box's current width, or 0 without one.
    const double step = checkBox ? checkBox->GetRect().width : 0.0;
    PositionSpec position;
    SizeSpec size;
    if (GetLayout())
        GetLayout()->GetAxisSpecs(0, position, size);
    // Only the absolute offset on axis 0 is replaced; the rest of the current spec is kept. For
    // example, depth 2 with a 16-wide check box gives 32.
    position.abs = depth * step;
    return SetAxisSpecs(0, position, size);
}

} // namespace VX
