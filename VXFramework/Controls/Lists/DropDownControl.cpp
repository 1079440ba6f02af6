#include "VXFramework/Controls/Lists/DropDownControl.h"

#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

namespace VX
{

LDropDownControl::LDropDownControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LDropDownControl::~LDropDownControl() = default;

VXRESULT LDropDownControl::Initialize()
{
    const VXRESULT base = LControl::Initialize();
    if (FAILED(base))
        return base;
    LNotificationHandler<LDropDownControl>& level = CreateLevel(this);
    Require(level.AddHandler(&LDropDownControl::OnOwnMouseDown, this, Nid::MouseDown),
            "VX::LDropDownControl::Initialize");
    return base;
}

VXRESULT LDropDownControl::SetFocus(bool forward)
{
    RCPtr<LControl> self(this);
    const VXRESULT result = LControl::SetFocus(forward);
    if (IsDroppedDown())
    {
        ShowDropDown(false);
        m_closedByFocus = true;
    }
    else
    {
        m_closedByFocus = false;
    }
    return result;
}

int32_t LDropDownControl::KillFocus()
{
    RCPtr<LControl> self(this);
    // A drop part of its own that now holds the focus is still this control's: it stays open.
    const RCPtr<LControl> dropPart = GetDropPart();
    const bool intoDropPart = dropPart && (dropPart->HasFocus() || dropPart->ContainsFocus());
    if (!intoDropPart)
        ShowDropDown(false);
    return LControl::KillFocus();
}

int32_t LDropDownControl::OnOwnMouseDown(const ConstRCPtr<LNotificationDistributor>&,
                                         const ConstRCPtr<LNotification>& notification)
{
    // Only the left press opens, so only a left press may be kept from opening: a right press on
    // an open drop-down must not swallow the next left press.
    const auto* param =
        notification ? dynamic_cast<const LMouseButtonParam*>(notification->data.Get()) : nullptr;
    if (m_closedByFocus && param && param->button == MouseButtonLeft)
        m_skipNextOpen = true;
    return 0;
}

void LDropDownControl::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionChange(conditions);
    if (!conditions)
        return;
    const bool pressTurnsOn = (conditions->newConditions & ConditionLeftDragPending) &&
                              !(conditions->oldConditions & ConditionLeftDragPending);
    if (!pressTurnsOn)
        return;
    if (m_skipNextOpen)
    {
        m_skipNextOpen = false;
        return;
    }
    RCPtr<LControl> self(this);
    ShowDropDown(true);
}

} // namespace VX
