#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

// The base of the controls that show a drop-down part beside themselves (combo boxes, the combo
// slider, the combo menu); no type name of its own. A left press opens the drop-down, a left press
// while it is open closes it (and does not open it again), and the focus leaving the control and
// its drop part closes it. What opening means is the derived class's (IsDroppedDown, ShowDropDown).
//
// A derived class runs this class's Initialize and OnConditionChange (first), and overrides neither
// SetFocus nor KillFocus.
class LDropDownControl : public LControl
{
public:
    LDropDownControl(const RCPtr<LControl>& parent, const String& name);
    ~LDropDownControl() override;

    // The drop-down part is shown.
    virtual bool IsDroppedDown() = 0;
    virtual void ShowDropDown(bool open) = 0;
    // The drop part when it lives outside this control's children (a popup of its own): its taking
    // the focus does not close it. Null by default.
    virtual RCPtr<LControl> GetDropPart() const { return nullptr; }

    // The focus step of a press: an open drop-down closes, and the press that follows does not
    // open it again.
    VXRESULT SetFocus(bool forward) override;
    // The base's, then closes the drop-down unless the focus went into a drop part outside the
    // children.
    int32_t KillFocus() override;
    // The left press turning on opens the drop-down (unless the same press closed it).
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    VXRESULT Initialize() override;

    Handled OnOwnMouseDown(const ConstRCPtr<LNotificationDistributor>& sender,
                           const ConstRCPtr<LNotification>& notification);

    bool IsClosedByFocus() const { return m_closedByFocus; }
    bool IsSkippingNextOpen() const { return m_skipNextOpen; }

private:
    bool IsInSubtree(const LControl& control) const;

    // The drop-down was open when the control last took the focus, and that focus step closed it.
    bool m_closedByFocus = false;
    // The next left press must not open the drop-down.
    bool m_skipNextOpen = false;
};

} // namespace VX
