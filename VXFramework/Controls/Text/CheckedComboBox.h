#pragma once

#include "VXFramework/Controls/Text/ComboBox.h"

namespace VX
{

class LButton;
class LCheckedListBox;

// A combo box whose list is a checked list, each item with a check mark and perhaps an icon
// ("Framework.CheckedComboBox", "Framework.ComboBoxWithIcons"). Its child button "checkBox" shows
// the chosen item's check state and icon; the list's check changes are sent again as its own
// "NID_ITEM_CHECK_CHANGE".
//
// Looks: those of the combo box (0 to 6) while nothing is checked, 7 to 13 for the same states
// while any item is checked.
class LCheckedComboBox : public LComboBox
{
public:
    LCheckedComboBox(const RCPtr<LControl>& parent, const String& name);
    ~LCheckedComboBox() override;

    RCPtr<LCheckedListBox> GetCheckedList() const { return m_checkedList; }
    RCPtr<LButton> GetCheckBoxChild() const;
    // On: the "checkBox" child lets the pointer through to the combo box.
    void SetIconMode(bool on);
    bool GetIconMode() const { return m_iconMode; }

    int32_t SetItemCount(int32_t count) override;
    int32_t SetSelectedIndex(int32_t index) override;
    int32_t UpdateLook() override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

    Handled OnItemCheckChange(const ConstRCPtr<LNotificationDistributor>& sender,
                              const ConstRCPtr<LNotification>& notification);

private:
    // The icon of the item on each of the check box's looks; none for no item.
    void ShowIcon(int32_t index);

    RCPtr<LCheckedListBox> m_checkedList;
    bool m_iconMode = false;
};

} // namespace VX
