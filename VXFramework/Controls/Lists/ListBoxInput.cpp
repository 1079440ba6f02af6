// The list's pointer and keys: the handlers on its rows, drop-down mode and the keys.
#include "VXFramework/Controls/Lists/ListBox.h"

#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/Controls/Lists/DropDownControl.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Controls/Scrollbar.h"

namespace VX
{

namespace
{

// Up and Down with Shift (bit 25), which extend the selection.
constexpr uint32_t KeyShiftUp = KeyWords::Up | KeyCode::ShiftBit;
constexpr uint32_t KeyShiftDown = KeyWords::Down | KeyCode::ShiftBit;

// Gives the notification's data as a P, or null for a missing notification or for data of another
// type. Each handler returns early on null.
template <class P> const P* Payload(const ConstRCPtr<LNotification>& notification)
{
    return notification ? dynamic_cast<const P*>(notification->data.Get()) : nullptr;
}

// Recovers the row that sent a notification by casting away const. The result is null when the
// sender is not a list row.
RCPtr<LListBoxItem> RowOf(const ConstRCPtr<LNotificationDistributor>& sender)
{
    return RCPtr<LListBoxItem>(
        dynamic_cast<LListBoxItem*>(const_cast<LNotificationDistributor*>(sender.Get())));
}

// A row's press or release moved into the list's coordinates.
RCPtr<LMouseButtonParam> InListCoordinates(const LListBoxItem& row, const LMouseButtonParam& param)
{
    PointT<double> position;
    row.GetPositionInParent(position);
    RCPtr<LMouseButtonParam> moved;
    // The row's position in the list is added to the pointer coordinates, and the sums are
    // truncated to int32_t. For example, a press at (5, 3) on a row placed at (0, 40) becomes (5,
    // 43).
    LMouseButtonParam::Create(moved, param.button, int32_t(param.x + position.x),
                              int32_t(param.y + position.y), param.modifiers, param.doubleClick,
                              param.buttons, param.pointerIndex);
    return moved;
}

} // namespace

// Every existing row hands a press's capture to the list while the mode is on, so the list's own
// OnMouseMove and OnLeftButtonUp receive the drag. Rows made later get the same flag from
// AdoptRow, which reads m_dropDownMode.
VXRESULT LListBox::SetDropDownMode(bool on)
{
    for (int32_t r = 0; r < GetRowCount(); ++r)
        if (const RCPtr<LListBoxItem> row = GetRowControl(r))
            row->SetPassCaptureToParent(on);
    m_dropDownMode = on;
    return S_OK;
}

Handled LListBox::OnRowMouseDown(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification)
{
    const RCPtr<LListBoxItem> row = RowOf(sender);
    const auto* param = Payload<LMouseButtonParam>(notification);
    // In drop-down mode, presses are left to the list's capture handlers, so the rows' own presses
    // are ignored here.
    if (!row || !param || m_dropDownMode)
        return Handled::No;
    // Keeps the list referenced while the calls below run and send notifications.
    RCPtr<LControl> self(this);
    if (param->button == MouseButtonLeft)
    {
        const RCPtr<LMouseButtonParam> moved = InListCoordinates(*row, *param);
        // In a single-selection list, the click is applied at the press.
        if (!m_multipleSelection)
        {
            ClickItem(row, moved);
            return Handled::No;
        }
        // A press on a selected item of a multiple selection is applied at the release, so a drag
        // that starts on the selection keeps it.
        const int32_t item = FindRowControl(row);
        // Only a press on an unselected item clicks at once. That item is recorded in
        // m_pressedItem so that OnRowMouseUp does not click it a second time.
        if (item >= 0 && !IsItemSelected(uint32_t(item)))
        {
            ClickItem(row, moved);
            m_pressedItem = item;
        }
    }
    else if (param->button == MouseButtonRight)
    {
        RightClickItem(row, InListCoordinates(*row, *param));
    }
    return Handled::No;
}

Handled LListBox::OnRowMouseUp(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification)
{
    const RCPtr<LListBoxItem> row = RowOf(sender);
    const auto* param = Payload<LMouseButtonParam>(notification);
    // Only a left release in a multiple-selection list outside drop-down mode is handled.
    if (!row || !param || param->button != MouseButtonLeft || m_dropDownMode || !m_multipleSelection)
        return Handled::No;
    RCPtr<LControl> self(this);
    const int32_t item = FindRowControl(row);
    // A press on a selected item was deferred, so the release applies it. For example, a press
    // that selected item 4 set m_pressedItem to 4, and the release on item 4 then clicks nothing.
    if (item >= 0 && IsItemSelected(uint32_t(item)) && item != m_pressedItem)
        ClickItem(row, InListCoordinates(*row, *param));
    // Reset on every handled release, so a stale press never suppresses a later click.
    m_pressedItem = -1;
    return Handled::No;
}

void LListBox::RightClickItem(const RCPtr<LControl>& row, const RCPtr<LMouseButtonParam>& param)
{
    // Double clicks send no right-click notification. Neither does an empty row past the last
    // item, since FindRowControl can return an index at or past the item count.
    if (!row || !param || param->doubleClick)
        return;
    const int32_t item = FindRowControl(row);
    if (item < 0 || item >= int32_t(GetItemCount()))
        return;
    Notify(Nid::ItemRightClick, RCPtr<LRefCountedObject>(LHolder<int>::Create(item).Get()));
}

Handled LListBox::OnRowHoverChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                   const ConstRCPtr<LNotification>& notification)
{
    const RCPtr<LListBoxItem> row = RowOf(sender);
    const auto* conditions = Payload<LConditionsParam>(notification);
    // A disabled row shows no item (RefreshItemRow disables rows without an entry), so its hover
    // changes are not forwarded.
    if (!row || !conditions || !row->IsEnabled(true))
        return Handled::No;
    RCPtr<LControl> self(this);
    const int32_t item = FindRowControl(row);
    // In drop-down mode, the pointer entering a selectable item's row selects it, so the selection
    // follows the pointer. Testing the old conditions makes only the transition into hover count.
    if (m_dropDownMode && (conditions->newConditions & ConditionHoverOrHighlighted) &&
        !(conditions->oldConditions & ConditionHoverOrHighlighted) && item >= 0 &&
        item < int32_t(GetItemCount()) && IsItemSelectable(uint32_t(item)))
        SelectRange(item, -1, true);
    // Each hover change of an enabled row is forwarded with the index found above, without the
    // range check the selection uses.
    Notify(Nid::ItemHoverConditionChange,
           RCPtr<LRefCountedObject>(
               LItemConditionsParam::Create(item, row->GetFirstVisibleLook(), row->IsHovered() ? 1 : 0,
                                            conditions->oldConditions, conditions->newConditions,
                                            conditions->pressPoint)
                   .Get()));
    return Handled::No;
}

Handled LListBox::OnRowLeftDragChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                      const ConstRCPtr<LNotification>& notification)
{
    const RCPtr<LListBoxItem> row = RowOf(sender);
    const auto* conditions = Payload<LConditionsParam>(notification);
    if (!row || !conditions || !row->IsEnabled(true))
        return Handled::No;
    RCPtr<LControl> self(this);
    // The same forwarding for left-drag changes, with no drop-down handling.
    Notify(Nid::ItemLeftDragConditionChange,
           RCPtr<LRefCountedObject>(
               LItemConditionsParam::Create(FindRowControl(row), row->GetFirstVisibleLook(),
                                            row->IsHovered() ? 1 : 0, conditions->oldConditions,
                                            conditions->newConditions, conditions->pressPoint)
                   .Get()));
    return Handled::No;
}

void LListBox::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnMouseMove(param);
    // Acts only in drop-down mode while the list holds the capture its rows passed to it and
    // IsDragging(0) reports a drag.
    if (!param || !m_dropDownMode || !HasCapture() || !IsDragging(0))
        return;
    RCPtr<LControl> self(this);
    const int32_t item = ItemAtPoint(PointT<double>(param->x, param->y));
    // Dragging off every item clears the selection. Over an unselectable item, the selection is
    // left as it was.
    if (item < 0)
        DeselectAll();
    else if (IsItemSelectable(uint32_t(item)))
        SelectRange(item, -1, true);
}

void LListBox::OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftButtonUp(param);
    if (!param || !m_dropDownMode)
        return;
    RCPtr<LControl> self(this);
    const int32_t item = ItemAtPoint(PointT<double>(param->x, param->y));
    const RCPtr<LControl> parent = GetParent();
    // Releasing over an item activates it, even when it cannot be selected. Only a selectable item
    // is selected and becomes the caret first.
    if (item >= 0 && parent)
    {
        // The item under the release is the one activated, also for an owner that acts on the
        // caret (a popup menu): the hover that would have moved it may not have come yet.
        if (IsItemSelectable(uint32_t(item)))
        {
            SelectRange(item, -1, true);
            m_caret = item;
        }
        ActivateItem(item);
        return;
    }
    // Released elsewhere: on the owning drop-down control the list stays open, anywhere else it
    // closes.
    if (!parent || !dynamic_cast<LDropDownControl*>(parent.Get()))
        return;
    PointT<double> point(param->x, param->y);
    PointT<double> position;
    GetPositionInParent(position);
    point.x += position.x;
    point.y += position.y;
    const RectT<double>& rect = parent->GetRect();
    // The release point is moved into the parent's coordinates. For example, with the list at (0,
    // 24) in a parent 24 high, a release at (10, -10) becomes (10, 14), which is inside the
    // parent, so the list stays open.
    if (point.x >= 0 && point.x < rect.width && point.y >= 0 && point.y < rect.height)
        return;
    SetVisible(false);
}

InputUse LListBox::MoveCaretByKey(int32_t step, bool extend)
{
    const int32_t count = int32_t(GetItemCount());
    // The search starts at the item next to the caret in the step's direction. For example, a
    // caret at 3 with step -1 checks 2, 1 and 0 and takes the first selectable, unhidden item.
    // Every path returns Used, so arrow keys at either end are still consumed.
    const int32_t start = m_caret + step;
    if (start < 0 || start >= count)
        return InputUse::Used;
    // Keys skip items that cannot be selected and items that are hidden.
    int32_t found = -1;
    for (int32_t i = start; i >= 0 && i < count; i += step)
        if (IsItemSelectable(uint32_t(i)) && !IsItemHidden(uint32_t(i)))
        {
            found = i;
            break;
        }
    if (found < 0)
        return InputUse::Used;
    // Shift extends from m_anchor to the found item only in a multiple-selection list that has an
    // anchor. Otherwise, the same SelectRange(item, -1, true) call as the pointer handlers is
    // used.
    if (extend && m_multipleSelection && m_anchor >= 0)
        SelectRange(m_anchor, found, false);
    else
        SelectRange(found, -1, true);
    return InputUse::Used;
}

InputUse LListBox::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    // The word carries modifier bits, so Shift+Up is a different case from Up.
    const uint32_t word = key->key.GetWord();
    switch (word)
    {
    case KeyWords::Up:
        return MoveCaretByKey(-1, false);
    case KeyShiftUp:
        return MoveCaretByKey(-1, true);
    case KeyWords::Down:
        return MoveCaretByKey(1, false);
    case KeyShiftDown:
        return MoveCaretByKey(1, true);
    // Left and Right go to the horizontal bar, PageUp and PageDown to the vertical one, and Home
    // and End to both. These keys are consumed even when there is no bar.
    case KeyWords::Left:
    case KeyWords::Right:
        if (const RCPtr<LScrollbar>& bar = GetHorizontalBar())
            bar->HandleKey(key);
        return InputUse::Used;
    case KeyWords::PageUp:
    case KeyWords::PageDown:
        if (const RCPtr<LScrollbar>& bar = GetVerticalBar())
            bar->HandleKey(key);
        return InputUse::Used;
    case KeyWords::Home:
    case KeyWords::End:
        if (const RCPtr<LScrollbar>& bar = GetHorizontalBar())
            bar->HandleKey(key);
        if (const RCPtr<LScrollbar>& bar = GetVerticalBar())
            bar->HandleKey(key);
        return InputUse::Used;
    case KeyWords::Return:
        // A hidden item is not on the screen: Return does not activate it.
        if (m_caret >= 0 && !IsItemHidden(uint32_t(m_caret)))
            ActivateItem(m_caret);
        return InputUse::Used;
    // Other keys report NotUsed, leaving them to the caller.
    default:
        return InputUse::NotUsed;
    }
}

} // namespace VX
