#pragma once

#include "VXFramework/Controls/Lists/DropDownControl.h"

#include <cstdint>

namespace VX
{

class LListBox;
class LTaggableObject;
class LTextBox;

// Shows the text of one chosen item and drops down the child list "listBox" to choose from
// ("Framework.ComboBox", "Framework.ComboTextBox"), below itself or, with more room there, above;
// an optional child "textBox" takes a typed value, matched against the items ignoring case. The
// text box's notifications are sent again as the combo box's own. Items come from its string
// table ("ITEM.<n>"); the create parameter "INITIAL_SELECTED_INDEX" chooses the first (default 0).
//
// Looks: 0 normal, 1 with the focus, 2 hot, 3 hot with the focus, 4 open, 5 open and hot, 6 disabled.
class LComboBox : public LDropDownControl
{
public:
    LComboBox(const RCPtr<LControl>& parent, const String& name);
    ~LComboBox() override;

    RCPtr<LListBox> GetListBox() const;
    RCPtr<LTextBox> GetTextBox() const;
    RCPtr<LTaggableObject> GetItemData(int32_t index) const;
    // The list's index of the new item, E_INVALIDARG for null data, E_FAIL without list.
    int32_t InsertItem(int32_t index, const RCPtr<LTaggableObject>& data);
    int32_t AddItemText(const String& text);
    VXRESULT SetDropDownOpen(bool open);
    // The list keeps its first count items; the list's result, E_FAIL without list.
    virtual int32_t SetItemCount(int32_t count);
    // The chosen item (-1: none); "NID_SELECTION_CHANGE" when it changed.
    virtual int32_t SetSelectedIndex(int32_t index);
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    virtual int32_t UpdateLook();

    // 0 when the text changed (the item of that text is chosen, or none), 1 when the same.
    VXRESULT SetText(const String& text) override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;
    InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& key) override;
    // Tab from the text box or the list goes on to the next control of the parent.
    InputUse ProcessNavigationKey(const RCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT ApplyCreateParams() override;
    VXRESULT PostInitialize() override;
    bool IsDroppedDown() override;
    void ShowDropDown(bool open) override;

    Handled OnListVisibility(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);
    Handled OnItemActivated(const ConstRCPtr<LNotificationDistributor>& sender,
                            const ConstRCPtr<LNotification>& notification);
    Handled OnTextBoxPassOn(const ConstRCPtr<LNotificationDistributor>& sender,
                            const ConstRCPtr<LNotification>& notification);
    Handled OnTextBoxValidated(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);
    Handled OnTextBoxFocus(const ConstRCPtr<LNotificationDistributor>& sender,
                           const ConstRCPtr<LNotification>& notification);

protected:
    // Drops what Initialize registered on the list, the text box and the combo box itself.
    void UnregisterParts();

private:
    VXRESULT InitListSizeLimits();

    RCPtr<LListBox> m_listBox;
    int32_t m_selectedIndex = -1;
    int32_t m_initialSelectedIndex = 0;
    PointT<double> m_pressOffset{0, 0};
};

} // namespace VX
