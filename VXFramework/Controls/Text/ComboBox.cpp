/*
 * Runs a combo box around a child list "listBox" and an optional child text box "textBox".
 * Initialize caches the list in m_listBox, registers the list and text box handlers, hides the
 * list in drop-down mode and loads its items from the string table. m_selectedIndex mirrors the
 * list's selection. SetSelectedIndex keeps the list, the combo box's text and the text box's text
 * in step and sends NID_SELECTION_CHANGE. SetDropDownOpen sizes the list and places it below or
 * above the box, depending on the room in the root control, and the key handlers open and close
 * it. The index read by ApplyCreateParams takes effect only if that call comes before Initialize.
 */
#include "VXFramework/Controls/Text/ComboBox.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{
// The vertical axis in the layout calls; InitListSizeLimits treats axis 0 as the width.
constexpr int32_t AxisY = 1;
} // namespace

LComboBox::LComboBox(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboBox::~LComboBox() = default;

RCPtr<LListBox> LComboBox::GetListBox() const
{
    // Looked up by part name on each call. The other methods use the pointer that Initialize
    // cached in m_listBox.
    return FindPart<LListBox>(String(u"listBox"));
}

RCPtr<LTextBox> LComboBox::GetTextBox() const
{
    return FindPart<LTextBox>(String(u"textBox"));
}

RCPtr<LTaggableObject> LComboBox::GetItemData(int32_t index) const
{
    // A negative index gives null without asking the list, because cast to uint32_t it would
    // become a huge index.
    if (!m_listBox || index < 0)
        return nullptr;
    return m_listBox->GetItemData(uint32_t(index));
}

int32_t LComboBox::InsertItem(int32_t index, const RCPtr<LTaggableObject>& data)
{
    if (!data)
        return E_INVALIDARG;
    if (!m_listBox)
        return E_FAIL;
    // Holds a reference to the combo box for the whole call, so handlers reached from the insert
    // or from SetSelectedIndex cannot destroy it midway.
    RCPtr<LControl> self(this);
    // A negative index yields E_INVALIDARG, which is negative, so the selection bookkeeping below
    // is skipped.
    const int32_t r = index < 0 ? int32_t(E_INVALIDARG) : m_listBox->InsertItem(uint32_t(index), data);
    if (r >= 0)
    {
        // An insert at or before the chosen item moves that item down one. With item 2 chosen, an
        // insert at 1 or at 2 makes it item 3.
        if (m_selectedIndex >= 0 && r <= m_selectedIndex)
            ++m_selectedIndex;
        // The same match as SetText: ignoring case, so "Beta" added to a box reading "beta" is chosen.
        else if (m_selectedIndex < 0 && WcsICmp(data->ToString().GetData(), GetText().GetData()) == 0)
            SetSelectedIndex(r);
    }
    return r;
}

int32_t LComboBox::AddItemText(const String& text)
{
    // Appends after the last item. Without a list, index 0 is passed and InsertItem returns
    // E_FAIL.
    return InsertItem(m_listBox ? int32_t(m_listBox->GetItemCount()) : 0, LListBox::WrapString(text));
}

int32_t LComboBox::SetItemCount(int32_t count)
{
    if (!m_listBox)
        return E_FAIL;
    RCPtr<LControl> self(this);
    // The list never gets a negative count, but the check below uses the raw count. With -3 the
    // list is emptied, and because every index is at least -1, the selection is cleared.
    const int32_t result = m_listBox->SetItemCount(uint32_t(std::max(0, count)));
    if (m_selectedIndex >= count)
        SetSelectedIndex(-1);
    // Reopening recomputes the open list's height and placement for the new item count.
    if (IsDroppedDown())
        SetDropDownOpen(true);
    return result;
}

int32_t LComboBox::SetSelectedIndex(int32_t index)
{
    if (!m_listBox)
    {
        m_selectedIndex = -1;
        return -1;
    }
    RCPtr<LControl> self(this);
    if (index < 0)
    {
        m_selectedIndex = -1;
        m_listBox->DeselectAll();
        return -1;
    }
    // The list's result, not the requested index, becomes the choice. A negative result leaves
    // nothing chosen.
    const int32_t r = m_listBox->SelectRange(index, index, true);
    // Compared before m_selectedIndex is overwritten on the next line.
    const bool changed = r != m_selectedIndex;
    m_selectedIndex = r >= 0 ? r : -1;
    if (r < 0)
        return -1;
    const String text = m_listBox->GetItemText(uint32_t(r));
    // Both the combo box's own text and the text box receive the item's text, since the text box
    // covers the combo box's text.
    SetTextAndLayout(text, true);
    if (RCPtr<LTextBox> box = GetTextBox())
        box->SetText(text);
    // Choosing the item already chosen refreshes the text but sends no notification.
    if (changed)
        Notify(Nid::SelectionChange, nullptr);
    return m_selectedIndex;
}

int32_t LComboBox::UpdateLook()
{
    if (!IsEnabled(true))
    {
        SetLook(6);
        return 0;
    }
    const bool hot = IsHovered();
    if (IsDroppedDown())
        SetLook(hot ? 5 : 4);
    else
    {
        // ContainsFocus counts the focus held by the text box child. Hot and focused gives look 2
        // + 1 = 3.
        const bool focused = HasFocus() || ContainsFocus();
        SetLook((hot ? 2 : 0) + (focused ? 1 : 0));
    }
    return 0;
}

VXRESULT LComboBox::SetText(const String& text)
{
    // An unchanged text returns S_FALSE and leaves the selection untouched.
    if (!SetTextAndLayout(text, true))
        return S_FALSE;
    // No matching item, or no list, gives -1, which clears the selection.
    SetSelectedIndex(m_listBox ? m_listBox->FindItemByText(text, false) : -1);
    return S_OK;
}

void LComboBox::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    // Only the moment a left drag becomes pending (the bit newly set) is recorded.
    if (conditions && m_listBox &&
        (conditions->newConditions & ~conditions->oldConditions & ConditionLeftDragPending))
    {
        const RectT<double>& list = m_listBox->GetRect();
        // The press point relative to the list's rectangle. For a press at (40, 12) with the list
        // at (0, 30), the offset is (40, -18). SetDropDownOpen starts the list's capture there.
        m_pressOffset = PointT<double>(conditions->pressPoint.x - list.x, conditions->pressPoint.y - list.y);
    }
    LDropDownControl::OnConditionChange(conditions);
    // Runs after the base class so the look reflects the new conditions.
    UpdateLook();
}

VXRESULT LComboBox::SetDropDownOpen(bool open)
{
    if (!m_listBox)
        return E_FAIL;
    RCPtr<LControl> self(this);
    // The local reference keeps the list alive even if a listener of DropDownOpening drops the
    // combo box's own pointer.
    RCPtr<LListBox> list = m_listBox;
    // Geometry is computed only when opening with a parent; closing just hides the list further
    // down.
    if (open && GetParent())
    {
        // Sent before anything is measured, so items that a listener adds are counted in the
        // height.
        Notify(Nid::DropDownOpening, nullptr);
        const double height = GetRect().height;
        PointT<double> position;
        GetWindowPosition(position);
        const RCPtr<LRootWindow> window = GetRootWindow();
        // The root control fills the window's client area.
        const double rootHeight =
            window && window->GetRootControl() ? window->GetRootControl()->GetRect().height : 0.0;
        // The height all rows need: 8 items of 20 pixels need 160.
        const double content = double(list->GetItemCount()) * list->GetRowHeight();
        LimitSpec minimum;
        LimitSpec maximum;
        list->GetLayout()->GetAxisSizeLimits(AxisY, minimum, maximum);
        // A nonzero layout maximum together with a skin maximum switches to the skin rule below.
        const double current = maximum.abs;
        double skinMax = 0;
        if (list->GetDescriptor() && list->GetDescriptor()->GetLayout())
        {
            LimitSpec skinMin;
            LimitSpec skinMaxSpec;
            list->GetDescriptor()->GetLayout()->GetAxisSizeLimits(AxisY, skinMin, skinMaxSpec);
            skinMax = skinMaxSpec.abs;
        }
        // In a window too small for the combo box there is no room on a side, never less than none.
        const double below = std::max(0.0, rootHeight - (position.y + height) - 5);
        const double above = std::max(0.0, position.y - 5);
        // Opens downwards when all rows fit below, or when there is at least as much room below as
        // above. With a root 600 high and the box at y 500, 30 high: below is 600 - 530 - 5 = 65
        // and above is 495. For 160 of content the list opens upwards.
        const bool ruleA = below >= content || below >= above;
        bool down = ruleA;
        if (current != 0 && skinMax > 0)
            down = below >= skinMax ? true : above >= skinMax ? false : ruleA;
        const double available = down ? below : above;
        maximum.named = false;
        maximum.rel = 0;
        // A skin maximum caps the list at the smaller of the room and itself. Without one, the
        // list is limited to the room only when its content overflows it; otherwise 0 leaves the
        // limit unset, as InitListSizeLimits treats it.
        maximum.abs = skinMax > 0 ? std::min(available, skinMax) : (content > available ? available : 0.0);
        list->SetAxisSizeLimits(AxisY, minimum, maximum);
        PositionSpec place;
        SizeSpec size;
        list->GetLayout()->GetAxisSpecs(AxisY, place, size);
        // Down pairs anchor 0 with relative position 1, up pairs anchor 1 with 0. The remaining
        // fields are reset so that only these place the list.
        place.anchor = down ? 0.0f : 1.0f;
        place.rel = down ? 1.0f : 0.0f;
        place.mode = 0;
        place.toControl = String();
        place.abs = 0;
        place.docked = false;
        // The list is never taller than its rows or the room: min(160, 65) gives 65, which
        // SnapHeightToRows then adjusts to whole rows.
        size.abs = std::min(content, available);
        list->SetAxisSpecs(AxisY, place, size);
        list->SnapHeightToRows();
        // The lowest item of the combo box's text ends selected; without one the first.
        bool matched = false;
        // The match is exact and case-sensitive, unlike SetText. Scanning downwards, the last
        // match applied is the lowest index.
        for (int32_t i = int32_t(list->GetItemCount()) - 1; i >= 0; --i)
        {
            const RCPtr<LTaggableObject> data = list->GetItemData(uint32_t(i));
            if (data && data->ToString() == GetText())
            {
                list->SelectRange(i, -1, true);
                list->ScrollToItem(i);
                matched = true;
            }
        }
        if (!matched && list->GetItemCount() > 0)
        {
            list->SelectRange(0, -1, true);
            list->ScrollToItem(0);
        }
    }
    // Reached directly when closing. Opening without a parent shows the list without placing it.
    list->SetVisible(open);
    if (open)
    {
        // A press still waiting to become a drag is handed to the list as a capture at the
        // recorded offset, rounded to whole pixels.
        if (list->IsDropDownMode() && IsDragPending(0))
            list->BeginCapture(1, int32_t(std::lround(m_pressOffset.x)),
                               int32_t(std::lround(m_pressOffset.y)));
        // The open list holds the focus even when its skin keeps it out of the tab order: a list
        // that cannot take it hands it back to the combo box, and a combo box given the focus
        // while open closes its list.
        list->SetNotFocusable(false);
        list->SetFocus(true);
    }
    return S_OK;
}

bool LComboBox::IsDroppedDown()
{
    // A visible list sized to zero in either direction counts as closed.
    return m_listBox && m_listBox->IsVisible(0) && m_listBox->GetRect().width > 0 &&
           m_listBox->GetRect().height > 0;
}

void LComboBox::ShowDropDown(bool open)
{
    SetDropDownOpen(open);
}

InputUse LComboBox::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return InputUse::NotUsed;
    const uint32_t word = key->key.GetWord();
    // Space opens the list too, as a keyboard user expects of a box that only offers a choice (a
    // combo box with a text box never gets it: the text box has the focus and takes the space).
    if (!IsDroppedDown() && (word == KeyWords::Down || word == KeyWords::Return || word == KeyWords::Space))
    {
        SetDropDownOpen(true);
        return InputUse::Used;
    }
    if (IsDroppedDown() && word == KeyWords::Escape)
    {
        // Escape hides the list directly; the visibility notification reaches OnListVisibility,
        // which updates the look.
        RCPtr<LListBox>(m_listBox)->SetVisible(false);
        return InputUse::Used;
    }
    return InputUse::NotUsed;
}

InputUse LComboBox::ProcessShortcutKey(const RCPtr<LKeyParam>& key)
{
    // Escape closes the list. Other keys do not reach the siblings, but the window's and the
    // application's shortcuts still answer: Alt+F4 must end the program with the list open too.
    if (key && key->key.GetWord() == KeyWords::Escape && m_listBox)
    {
        RCPtr<LListBox>(m_listBox)->SetVisible(false);
        return InputUse::Used;
    }
    return key ? ProcessHotKeys(key->key) : InputUse::NotUsed;
}

InputUse LComboBox::ProcessNavigationKey(const RCPtr<LKeyParam>& key)
{
    // The box is one stop of its parent's tab order: wrapping round among its own parts would
    // keep a keyboard user in the text box for good.
    if (!key || (key->key.GetWord() & KeyCode::CtrlBit))
        return LDropDownControl::ProcessNavigationKey(key);
    RCPtr<LControl> self(this);
    // The combo box is added to the key's route before its parent or the root window cycles the
    // focus.
    key->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(this)));
    if (const RCPtr<LControl> parent = GetParent())
        return parent->ProcessNavigationKey(key);
    if (const RCPtr<LRootWindow> window = GetRootWindow())
        window->CycleFocus(key);
    return InputUse::Used;
}

VXRESULT LComboBox::ApplyCreateParams()
{
    const VXRESULT result = LDropDownControl::ApplyCreateParams();
    // Defaults to 0 when the parameter is absent. Initialize then uses it.
    m_initialSelectedIndex = GetCreateParams().Integer(u"INITIAL_SELECTED_INDEX", 0);
    return result;
}

VXRESULT LComboBox::Initialize()
{
    // A failing base initialization stops here, before the list is looked up.
    if (FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    m_listBox = GetListBox();
    if (!m_listBox)
        return E_FAIL;
    // The same notifications are dropped again by UnregisterParts.
    LNotificationHandler<LComboBox>& level = CreateLevel(this);
    level.AddHandler(&LComboBox::OnListVisibility, m_listBox.Get(), Nid::VisibilityConditionChange);
    level.AddHandler(&LComboBox::OnItemActivated, m_listBox.Get(), Nid::ItemActivated);
    if (const RCPtr<LTextBox> box = GetTextBox())
    {
        level.AddHandler(&LComboBox::OnTextBoxPassOn, box.Get(), Nid::TextBoxValidating);
        level.AddHandler(&LComboBox::OnTextBoxValidated, box.Get(), Nid::TextBoxValidated);
        level.AddHandler(&LComboBox::OnTextBoxPassOn, box.Get(), Nid::TextBoxTextChange);
        level.AddHandler(&LComboBox::OnTextBoxFocus, box.Get(), Nid::HasFocusConditionChange);
    }
    // Set before items are loaded, so the list starts hidden and in drop-down mode.
    m_listBox->SetDropDownMode(true);
    m_listBox->SetVisible(false);
    if (const RCPtr<LStringTable> table = GetStringTable())
    {
        m_listBox->LoadItemsFromStringTable(table);
        // Only an index inside the loaded items whose selection the list accepts sets the first
        // choice.
        if (m_initialSelectedIndex >= 0 && m_initialSelectedIndex < int32_t(m_listBox->GetItemCount()) &&
            m_listBox->SelectRange(m_initialSelectedIndex, -1, true) >= 0)
        {
            const String text = m_listBox->GetItemText(uint32_t(m_initialSelectedIndex));
            SetTextAndLayout(text, true);
            // Set directly rather than through SetSelectedIndex, so no NID_SELECTION_CHANGE is
            // sent during initialization.
            m_selectedIndex = m_initialSelectedIndex;
            // The text box covers the combo box's own text: it shows the first choice too, or the
            // box would look empty while an item is chosen.
            if (const RCPtr<LTextBox> box = GetTextBox())
                box->SetText(text);
        }
    }
    return S_OK;
}

void LComboBox::UnregisterParts()
{
    RCPtr<LControl> self(this);
    // Parts are looked up afresh by name here, not through m_listBox.
    if (const RCPtr<LListBox> list = GetListBox())
        for (const char16_t* nid : {Nid::VisibilityConditionChange, Nid::ItemActivated})
            UnregisterNotification(ConstRCPtr<LNotificationDistributor>(list.Get()), NIDTable::Intern(nid));
    if (const RCPtr<LTextBox> box = GetTextBox())
        for (const char16_t* nid : {Nid::TextBoxValidating, Nid::TextBoxValidated, Nid::TextBoxTextChange,
                                    Nid::HasFocusConditionChange})
            UnregisterNotification(ConstRCPtr<LNotificationDistributor>(box.Get()), NIDTable::Intern(nid));
    UnregisterNotification(ConstRCPtr<LNotificationDistributor>(this), NIDTable::Intern(Nid::MouseDown));
}

VXRESULT LComboBox::PostInitialize()
{
    if (m_listBox)
        m_listBox->SetVisible(false);
    // The list is hidden again, then its size limits are filled in.
    return InitListSizeLimits();
}

VXRESULT LComboBox::InitListSizeLimits()
{
    if (!m_listBox)
        return E_FAIL;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        LimitSpec minimum;
        LimitSpec maximum;
        m_listBox->GetLayout()->GetAxisSizeLimits(axis, minimum, maximum);
        // An axis that already has both limits is left alone.
        if (minimum.abs != 0 && maximum.abs != 0)
            continue;
        if (minimum.abs == 0)
        {
            // A missing minimum becomes the combo box's width horizontally and one row vertically.
            // A box 120 wide with 18-pixel rows gets 120 by 18.
            minimum.abs = axis == 0 ? GetRect().width : m_listBox->GetRowHeight();
            if (axis == 1)
                minimum.rel = 0;
        }
        m_listBox->SetAxisSizeLimits(axis, minimum, maximum);
    }
    LimitSpec minimum;
    LimitSpec maximum;
    m_listBox->GetLayout()->GetAxisSizeLimits(AxisY, minimum, maximum);
    // Heights are snapped to whole rows only when a vertical maximum exists.
    if (maximum.abs > 0)
        m_listBox->SnapHeightToRows();
    return S_OK;
}

Handled LComboBox::OnListVisibility(const ConstRCPtr<LNotificationDistributor>&,
                                    const ConstRCPtr<LNotification>&)
{
    // Any show or hide of the list refreshes the look (4 or 5 while open). Returning No lets the
    // notification go on to other handlers.
    UpdateLook();
    return Handled::No;
}

Handled LComboBox::OnItemActivated(const ConstRCPtr<LNotificationDistributor>&,
                                   const ConstRCPtr<LNotification>&)
{
    // The list's caret is the activated item; a caret outside the items chooses nothing.
    const int32_t caret = m_listBox ? m_listBox->GetCaret() : -1;
    SetSelectedIndex(m_listBox && caret >= 0 && caret < int32_t(m_listBox->GetItemCount()) ? caret : -1);
    return Handled::Yes;
}

Handled LComboBox::OnTextBoxPassOn(const ConstRCPtr<LNotificationDistributor>&,
                                   const ConstRCPtr<LNotification>& notification)
{
    // The text box's notification is resent with the same id and data as the combo box's own.
    if (notification)
        Distribute(LNotification::Create(notification->nid, notification->data));
    return Handled::No;
}

Handled LComboBox::OnTextBoxValidated(const ConstRCPtr<LNotificationDistributor>& sender,
                                      const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return Handled::No;
    RCPtr<LControl> self(this);
    // The list's match for the validated text, or -1 without one, becomes the choice before the
    // notification is passed on.
    if (const auto* params = dynamic_cast<const LTextValidationParams*>(notification->data.Get()))
        if (m_listBox)
            SetSelectedIndex(m_listBox->SelectItemByText(params->text, -1, false));
    return OnTextBoxPassOn(sender, notification);
}

Handled LComboBox::OnTextBoxFocus(const ConstRCPtr<LNotificationDistributor>&,
                                  const ConstRCPtr<LNotification>& notification)
{
    const auto* change =
        notification ? dynamic_cast<const LConditionsParam*>(notification->data.Get()) : nullptr;
    // The text box newly gaining the focus closes the open list.
    if (change && (change->newConditions & ~change->oldConditions & ConditionHasFocus) && m_listBox)
        RCPtr<LListBox>(m_listBox)->SetVisible(false);
    return Handled::No;
}

} // namespace VX
