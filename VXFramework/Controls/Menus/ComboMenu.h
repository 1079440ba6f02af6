#pragma once

#include "VXFramework/ControlBase/Control/MenuDescriptor.h"
#include "VXFramework/Controls/Lists/DropDownControl.h"

namespace VX
{

class LMainMenu;
class LPopupMenu;

// One title of a menu bar ("Framework.ComboMenu"): pressing it drops down its child popup menu
// "popupMenu" below it; a choice or a second press closes it; while one title of the bar is open,
// the pointer moving onto another title opens that one instead. Looks: 0 normal, 1 pointer over
// it, 2 open, 3 disabled. A title whose skin gives no "popupMenu" is a title that never opens.
class LComboMenu : public LDropDownControl
{
public:
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookHover = 1;
    static constexpr int32_t LookOpen = 2;
    static constexpr int32_t LookDisabled = 3;

    LComboMenu(const RCPtr<LControl>& parent, const String& name);
    ~LComboMenu() override;

    // The child "popupMenu"; null when there is none.
    RCPtr<LPopupMenu> GetPopupMenu() const;
    // The menu the popup shows; null without popup.
    RCPtr<LMenuDescriptor> GetMenuDescriptor() const;

    // The control is this title or lies within it (its popup, rows and submenus).
    bool Encloses(const LControl* control) const;
    // The focus came back to the open popup from a press elsewhere: the menu closes.
    void CloseForPressElsewhere();

    bool IsDroppedDown() override;
    void ShowDropDown(bool open) override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;
    // A title outside a menu bar sends its choices to its window too (a bar does it for its own).
    void ProcessRootWindowAquired() override;

    Handled OnPopupVisibilityChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                    const ConstRCPtr<LNotification>& notification);
    Handled OnPopupItemActivated(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification);

private:
    void ShowRestingLook();
    // The hidden popup held the keys: they go back to where they were before the menu opened.
    void ReturnFocus(const RCPtr<LControl>& before);
    LMainMenu* FindMenuBar() const;

    double m_popupOffsetX = 0.0;
    PointT<double> m_pressOffset;
    // Outside a menu bar: the control that held the focus when the menu opened.
    RCPtr<LControl> m_focusBefore;
};

} // namespace VX
