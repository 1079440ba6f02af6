/*
 * Keeps checked-item entries and a checked count beside the list box's own state, binds each row's
 * check box to a handler level, and writes item state into the rows on refresh. Initialize creates
 * the level and registers the rows that already exist; for an exact LCheckedListBox it also
 * collects icons from the fourth look. Rows added later register in AddRowControl. A check-box
 * notification maps back to its item through the row, updates the entry and count, selects the
 * item and sends an item notification. SetAutoCheck rebinds every row's check box from one
 * notification to the other.
 */
#include "VXFramework/Controls/Lists/CheckedListBox.h"

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/Control/VisualPart.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Lists/ItemEntries.h"
#include "VXFramework/Notification/AutoNotificationDisabler.h"
#include "VXFramework/Notification/NIDTable.h"

#include <typeinfo>
#include <utility>

namespace VX
{

String LIndexedDataParam::ToString() const
{
    // Example: index 3 with no data gives "LIndexedDataParam: Index = 3, Data = ".
    String text = String::FromFormat(u"LIndexedDataParam: Index = %d, Data = ", index);
    if (data)
        text += data->ToString();
    return text;
}

RCPtr<LIndexedDataWithValueParam> LIndexedDataWithValueParam::Create(const RCPtr<LRefCountedObject>& data,
                                                                     int32_t index, double value)
{
    return RCPtr<LIndexedDataWithValueParam>(new LIndexedDataWithValueParam(data, index, value));
}

String LIndexedDataWithValueParam::ToString() const
{
    return LIndexedDataParam::ToString() + String(u" Value = ") + String::FromFormat(u"%lf", value);
}

LCheckedListBox::LCheckedListBox(const RCPtr<LControl>& parent, const String& name) : LListBox(parent, name)
{
}

LCheckedListBox::~LCheckedListBox() = default;

// --- Entries

uint32_t LCheckedListBox::GetItemCount() const
{
    return ItemEntries::Count(m_checkedEntries);
}

LCheckedListBoxItemEntry* LCheckedListBox::GetCheckedItemEntry(uint32_t index)
{
    return ItemEntries::At(m_checkedEntries, index);
}

LListBoxItemEntry* LCheckedListBox::GetItemEntry(uint32_t index)
{
    // Routes the base list's entry lookup through the virtual GetCheckedItemEntry, so a subclass
    // that stores its entries elsewhere is seen by LListBox too.
    return GetCheckedItemEntry(index);
}

VXRESULT LCheckedListBox::InsertItemEntry(uint32_t index)
{
    return ItemEntries::Insert(m_checkedEntries, index);
}

VXRESULT LCheckedListBox::EraseItemEntry(uint32_t index)
{
    return ItemEntries::Erase(m_checkedEntries, index);
}

VXRESULT LCheckedListBox::SwapItems(uint32_t a, uint32_t b)
{
    return ItemEntries::Swap(m_checkedEntries, a, b);
}

int32_t LCheckedListBox::SetItemCount(uint32_t count)
{
    const int32_t result = LListBox::SetItemCount(count);
    // After the base changes the item count, the running count may no longer match the entries, so
    // it is rebuilt from them.
    CountCheckedItems();
    return result;
}

void LCheckedListBox::CountCheckedItems()
{
    // A single pass over all items; a null entry counts as unchecked.
    m_checkedCount = 0;
    for (uint32_t i = 0, count = GetItemCount(); i < count; ++i)
        if (const LCheckedListBoxItemEntry* entry = GetCheckedItemEntry(i); entry && entry->checked)
            ++m_checkedCount;
}

bool LCheckedListBox::IsItemChecked(uint32_t index) const
{
    // GetCheckedItemEntry is a non-const virtual, so it is reached through const_cast; the entry
    // is only read.
    const LCheckedListBoxItemEntry* entry = const_cast<LCheckedListBox*>(this)->GetCheckedItemEntry(index);
    return entry && entry->checked;
}

void LCheckedListBox::SetItemChecked(uint32_t index, bool on)
{
    LCheckedListBoxItemEntry* entry = GetCheckedItemEntry(index);
    // A null entry (out of range) or an unchanged state leaves the count alone and refreshes
    // nothing.
    if (!entry || entry->checked == on)
        return;
    entry->checked = on;
    // The count is kept incrementally; only this one row is refreshed.
    m_checkedCount += on ? 1 : -1;
    RefreshItemRow(int32_t(index));
}

RCPtr<LBitmap> LCheckedListBox::GetItemIcon(uint32_t index) const
{
    const LCheckedListBoxItemEntry* entry = const_cast<LCheckedListBox*>(this)->GetCheckedItemEntry(index);
    if (!entry)
        return nullptr;
    // A non-empty icon list replaces each entry's own icon and repeats: with 3 icons, item 7 shows
    // icon 1.
    if (!m_icons.empty())
        return m_icons[index % m_icons.size()];
    return entry->icon;
}

RCPtr<LCheckedListBoxItem> LCheckedListBox::GetCheckedRowControl(int32_t row) const
{
    return RCPtr<LCheckedListBoxItem>(dynamic_cast<LCheckedListBoxItem*>(GetRowControl(row).Get()));
}

// --- Creation and rows

VXRESULT LCheckedListBox::Initialize()
{
    // If the base fails, this returns before the level exists, so no check box gets bound.
    const VXRESULT base = LListBox::Initialize();
    if (FAILED(base))
        return base;
    // The level must exist before RegisterCheckBox runs: BindCheckBox returns without binding when
    // GetLevel finds none.
    CreateLevel(this);
    // Rows the skin numbered were adopted by the list before this level existed.
    for (int32_t r = 0; r < GetRowCount(); ++r)
        RegisterCheckBox(GetCheckedRowControl(r));
    // Only this class collects icons, not the lists built on it (popup menus, tree views).
    if (typeid(*this) != typeid(LCheckedListBox) || GetLookCount() < 4 || !GetLook(3))
        return base;
    // The look-count check guarantees index 3 exists. A look without a descriptor adds no icons,
    // but the check boxes below are still made passive.
    if (const RCPtr<LLookDescriptor>& look = GetLook(3)->GetDescriptor())
    {
        // Takes the bitmap of one docked part's visual part. A part missing its part, visual part
        // or bitmap adds nothing, so icon indices count only the parts that have one.
        const auto take = [this](const RCPtr<LDockedPart>& docked)
        {
            if (!docked || !docked->GetPart())
                return;
            if (const RCPtr<LVisualPart> part = docked->GetPart()->GetVisualPart(); part && part->GetBitmap())
                m_icons.push_back(part->GetBitmap());
        };
        // The client part comes first, then the non-client parts in order; this is the index order
        // GetItemIcon uses.
        take(look->GetClientPart());
        for (int32_t i = 0; i < look->GetNonClientParts().GetCount(); ++i)
            take(look->GetNonClientParts().GetAt(uint32_t(i)));
    }
    // In an icon list the check boxes pass clicks through; the repaint from the first visible item
    // puts the icons on the rows.
    SetCheckBoxesPassive(true);
    RefreshRows(GetFirstVisibleItem());
    return base;
}

void LCheckedListBox::RegisterCheckBox(const RCPtr<LCheckedListBoxItem>& row)
{
    if (!row)
        return;
    const RCPtr<LButton> checkBox = row->GetCheckBoxChild();
    if (!checkBox)
        return;
    // Applies the list's current modes, so a row registered late matches the rows registered
    // earlier.
    checkBox->SetPassThrough(m_passiveCheckBoxes);
    row->SetMirrorLookOnCheckBox(m_mirrorLookOnCheckBox);
    checkBox->SetAutoValueSet(m_autoCheck);
    // BindCheckBox is virtual, so a subclass may route the check box to its own level.
    BindCheckBox(checkBox, m_autoCheck, true);
}

void LCheckedListBox::BindCheckBox(const RCPtr<LButton>& checkBox, bool autoCheck, bool bind)
{
    const RCPtr<LNotificationHandler<LCheckedListBox>> level = GetLevel<LCheckedListBox>();
    if (!level)
        return;
    // In auto-check mode the handler follows the value change the box makes itself; otherwise it
    // follows the left click. A removal must name the mode the handler was bound with.
    const char16_t* nid = autoCheck ? Nid::ValueChange : Nid::LeftClick;
    if (!bind)
        level->RemoveHandler(checkBox.Get(), nid);
    else if (autoCheck)
        level->AddHandler(&LCheckedListBox::OnCheckBoxValueChange, checkBox.Get(), nid);
    else
        level->AddHandler(&LCheckedListBox::OnCheckBoxClick, checkBox.Get(), nid);
}

VXRESULT LCheckedListBox::AddRowControl()
{
    const VXRESULT base = LListBox::AddRowControl();
    // Only a row that was added successfully is registered, and it is taken to be the last row.
    if (SUCCEEDED(base))
        RegisterCheckBox(GetCheckedRowControl(GetRowCount() - 1));
    return base;
}

void LCheckedListBox::WriteCheckBox(const RCPtr<LCheckedListBoxItem>& row, double value)
{
    const RCPtr<LButton> checkBox = row->GetCheckBoxChild();
    if (!checkBox)
        return;
    const RCPtr<LNotificationHandler<LCheckedListBox>> level = GetLevel<LCheckedListBox>();
    // The handler is disabled only when it is actually bound; otherwise the value is written
    // directly. Either way, 0.5 and above counts as checked.
    if (m_autoCheck && level && level->FindHandler(checkBox.Get(), Nid::ValueChange))
    {
        // The list's own write is not a user's check: its handler is away for the write.
        CAutoNotificationDisabler<LCheckedListBox> quiet(level, checkBox.Get(), Nid::ValueChange);
        row->SetChecked(value >= 0.5);
    }
    else
    {
        row->SetChecked(value >= 0.5);
    }
}

VXRESULT LCheckedListBox::RefreshItemRow(int32_t item, int32_t& row)
{
    const VXRESULT base = LListBox::RefreshItemRow(item, row);
    // The follow-up runs only for an S_OK refresh that landed on a row; any other result is
    // returned unchanged.
    if (base != S_OK || row < 0)
        return base;
    const RCPtr<LCheckedListBoxItem> control = GetCheckedRowControl(row);
    if (!control)
        return base;
    RCPtr<LControl> self(this);
    // A row past the last item is blanked: it is unchecked, has no icon and hides its check box.
    if (item < int32_t(GetItemCount()))
    {
        WriteCheckBox(control, IsItemChecked(uint32_t(item)) ? 1.0 : 0.0);
        control->SetIcon(GetItemIcon(uint32_t(item)));
        control->ShowCheckBox(true);
    }
    else
    {
        WriteCheckBox(control, 0.0);
        control->SetIcon(nullptr);
        control->ShowCheckBox(false);
    }
    return base;
}

// --- Check boxes

int32_t LCheckedListBox::ItemOfCheckBox(const ConstRCPtr<LNotificationDistributor>& sender,
                                        double& value) const
{
    // Only a control sender with a parent counts, and that parent is taken as the row.
    const auto* checkBox = dynamic_cast<const LControl*>(sender.Get());
    if (!checkBox || !checkBox->GetParent())
        return -1;
    value = checkBox->GetValue();
    const int32_t item = FindRowControl(checkBox->GetParent());
    // FindRowControl's result is used as the item index; a value not below the item count becomes
    // -1.
    return item < int32_t(GetItemCount()) ? item : -1;
}

Handled LCheckedListBox::OnCheckBoxValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                               const ConstRCPtr<LNotification>&)
{
    double value = 0.0;
    const int32_t item = ItemOfCheckBox(sender, value);
    // Without an item the notification is still handled, but nothing changes and nothing is sent.
    if (item < 0)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    const RCPtr<LIndexedDataWithValueParam> param = LIndexedDataWithValueParam::Create(nullptr, item, value);
    LCheckedListBoxItemEntry* entry = GetCheckedItemEntry(uint32_t(item));
    // The count moves only when the state does: the same value written twice changes nothing.
    const bool checked = value >= 0.5;
    if (entry && entry->checked != checked)
    {
        entry->checked = checked;
        m_checkedCount += checked ? 1 : -1;
    }
    // Selects just this item, clearing the others unless multiple selection is on. The check
    // change then goes out with the item and the value.
    SelectRange(item, item, !GetMultipleSelection());
    Notify(Nid::ItemCheckChange, RCPtr<LRefCountedObject>(param.Get()));
    return Handled::Yes;
}

Handled LCheckedListBox::OnCheckBoxClick(const ConstRCPtr<LNotificationDistributor>& sender,
                                         const ConstRCPtr<LNotification>&)
{
    double value = 0.0;
    const int32_t item = ItemOfCheckBox(sender, value);
    if (item < 0)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    const RCPtr<LIndexedDataWithValueParam> param = LIndexedDataWithValueParam::Create(nullptr, item, value);
    if (LCheckedListBoxItemEntry* entry = GetCheckedItemEntry(uint32_t(item)))
    {
        // The check box did not toggle itself: the value is the state the list wrote.
        const bool checked = value >= 0.5;
        if (entry->checked != checked)
        {
            entry->checked = checked;
            m_checkedCount += checked ? 1 : -1;
        }
    }
    // This is the same selection as the auto-check path; only the notification sent differs.
    SelectRange(item, item, !GetMultipleSelection());
    Notify(Nid::ItemCheckBoxClicked, RCPtr<LRefCountedObject>(param.Get()));
    return Handled::Yes;
}

void LCheckedListBox::SetAutoCheck(bool on)
{
    // An unchanged mode needs no rebinding.
    if (m_autoCheck == on)
        return;
    m_autoCheck = on;
    for (int32_t r = 0; r < GetRowCount(); ++r)
    {
        const RCPtr<LCheckedListBoxItem> row = GetCheckedRowControl(r);
        const RCPtr<LButton> checkBox = row ? row->GetCheckBoxChild() : nullptr;
        if (!checkBox)
            continue;
        checkBox->SetAutoValueSet(on);
        // Drops the handler registered for the old mode's notification, then moves the level's
        // binding from the old mode to the new one.
        Unregister(checkBox.Get(), NIDTable::Intern(on ? Nid::LeftClick : Nid::ValueChange));
        BindCheckBox(checkBox, !on, false);
        BindCheckBox(checkBox, on, true);
    }
}

void LCheckedListBox::SetCheckBoxesPassive(bool on)
{
    // Stored for rows registered later, and applied now to every existing row's check box.
    m_passiveCheckBoxes = on;
    for (int32_t r = 0; r < GetRowCount(); ++r)
        if (const RCPtr<LCheckedListBoxItem> row = GetCheckedRowControl(r))
            if (const RCPtr<LButton> checkBox = row->GetCheckBoxChild())
                checkBox->SetPassThrough(on);
}

} // namespace VX
