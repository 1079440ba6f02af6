#pragma once

#include "VXFramework/Controls/Lists/ListBox.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LBitmap;
class LButton;

// An item of a checked list: the list entry, its checked state and its icon.
struct LCheckedListBoxItemEntry : LListBoxItemEntry
{
    bool checked = false;
    RCPtr<LBitmap> icon;
};

// The payload of a checked list's item notifications: the item (and data, may be null).
class LIndexedDataParam : public virtual LRefCountedObject
{
public:
    LIndexedDataParam(const RCPtr<LRefCountedObject>& d, int32_t i) : data(d), index(i) {}
    // "LIndexedDataParam: Index = <index>, Data = " and the data's text.
    String ToString() const override;

    RCPtr<LRefCountedObject> data;
    int32_t index = 0;
};

// The same with the check box's value.
class LIndexedDataWithValueParam : public LIndexedDataParam
{
public:
    static RCPtr<LIndexedDataWithValueParam> Create(const RCPtr<LRefCountedObject>& data, int32_t index,
                                                    double value);
    LIndexedDataWithValueParam(const RCPtr<LRefCountedObject>& d, int32_t i, double v)
        : LIndexedDataParam(d, i), value(v)
    {
    }
    // The LIndexedDataParam text, then " Value = " and the value ("%lf").
    String ToString() const override;

    double value = 0.0;
};

// A list whose rows (LCheckedListBoxItem) carry a check box and, optionally, an icon
// ("Framework.CheckedListBox", "Framework.ListBoxWithIcons"). Each item has a checked state beside
// its selection. With auto-check (the default) the check boxes toggle themselves, the list follows
// and says "NID_ITEM_CHECK_CHANGE"; without, a click only says "NID_ITEM_CHECKBOX_CLICKED" and the
// receiver decides (SetItemChecked). Both select the item. A skin that gives the list a fourth look
// makes it an icon list: the pictures of that look's parts are the icons (item i shows icon
// i mod count) and the check boxes only display.
class LCheckedListBox : public LListBox
{
public:
    LCheckedListBox(const RCPtr<LControl>& parent, const String& name);
    ~LCheckedListBox() override;

    uint32_t GetItemCount() const override;
    int32_t SetItemCount(uint32_t count) override;
    LListBoxItemEntry* GetItemEntry(uint32_t index) override;
    VXRESULT InsertItemEntry(uint32_t index) override;
    VXRESULT EraseItemEntry(uint32_t index) override;
    VXRESULT SwapItems(uint32_t a, uint32_t b) override;
    VXRESULT AddRowControl() override;
    VXRESULT RefreshItemRow(int32_t item, int32_t& row) override;
    using LListBox::RefreshItemRow;
    VXRESULT Initialize() override;

    virtual void SetAutoCheck(bool on);
    bool GetAutoCheck() const { return m_autoCheck; }
    // Recounts the checked items.
    virtual void CountCheckedItems();
    // Null out of range.
    virtual LCheckedListBoxItemEntry* GetCheckedItemEntry(uint32_t index);

    bool IsItemChecked(uint32_t index) const;
    // Sends nothing; nothing out of range or unchanged.
    void SetItemChecked(uint32_t index, bool on);
    int32_t GetCheckedCount() const { return m_checkedCount; }
    RCPtr<LBitmap> GetItemIcon(uint32_t index) const;
    RCPtr<LCheckedListBoxItem> GetCheckedRowControl(int32_t row) const;
    void SetCheckBoxesPassive(bool on);
    bool GetCheckBoxesPassive() const { return m_passiveCheckBoxes; }
    const std::vector<RCPtr<LBitmap>>& GetIcons() const { return m_icons; }

    Handled OnCheckBoxValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                  const ConstRCPtr<LNotification>& notification);
    Handled OnCheckBoxClick(const ConstRCPtr<LNotificationDistributor>& sender,
                            const ConstRCPtr<LNotification>& notification);

protected:
    // Adds (bind) or removes the list's handler for a check box in the given auto-check mode. A list
    // built on this one routes its check boxes to a level of its own.
    virtual void BindCheckBox(const RCPtr<LButton>& checkBox, bool autoCheck, bool bind);
    void RegisterCheckBox(const RCPtr<LCheckedListBoxItem>& row);
    // Keeps the checked count when a subclass changes checked states or erases entries itself.
    void AdjustCheckedCount(int32_t delta) { m_checkedCount += delta; }

private:
    // The item of the row holding the check box, -1 when none; value: the check box's value.
    int32_t ItemOfCheckBox(const ConstRCPtr<LNotificationDistributor>& sender, double& value) const;
    void WriteCheckBox(const RCPtr<LCheckedListBoxItem>& row, double value);

    std::vector<LCheckedListBoxItemEntry> m_checkedEntries;
    std::vector<RCPtr<LBitmap>> m_icons;
    int32_t m_checkedCount = 0;
    bool m_mirrorLookOnCheckBox = false;
    bool m_passiveCheckBoxes = false;
    bool m_autoCheck = true;
};

} // namespace VX
