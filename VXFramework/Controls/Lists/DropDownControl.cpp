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
    Require(level.AddHandler(&LDropDownControl::OnOwnMouseDown, this, Nid::MouseDown), VX_FUNCTION);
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
    // A drop part of its own outside this control's children that now holds the focus is still
    // this control's: it stays open. One among the children loses the focus with this control.
    const RCPtr<LControl> dropPart = GetDropPart();
    const bool intoDropPart =
        dropPart && !IsInSubtree(*dropPart) && (dropPart->HasFocus() || dropPart->ContainsFocus());
    const bool wasOpen = IsDroppedDown();
    // The focus leaves first: hiding a drop part that still held it would pull the focus back.
    const int32_t result = LControl::KillFocus();
    if (!intoDropPart)
        ShowDropDown(false);
    // The focus step of a left press on this very control (one that cannot take the focus hands it
    // to a container, which may give it to another control): the press that follows must not open
    // the drop-down again.
    if (wasOpen && !intoDropPart && IsHovered())
        if (const RCPtr<LRootWindow> window = GetRootWindow();
            window && (window->GetMouseButtons() & MouseButtonLeft))
            m_closedByFocus = true;
    return result;
}

bool LDropDownControl::IsInSubtree(const LControl& control) const
{
    for (const LControl* up = &control; up; up = up->GetParent().Get())
        if (up == this)
            return true;
    return false;
}

Handled LDropDownControl::OnOwnMouseDown(const ConstRCPtr<LNotificationDistributor>&,
                                         const ConstRCPtr<LNotification>& notification)
{
    // Only the left press opens, so only a left press may be kept from opening: a right press on
    // an open drop-down must not swallow the next left press.
    const auto* param =
        notification ? dynamic_cast<const LMouseButtonParam*>(notification->data.Get()) : nullptr;
    if (!param || param->button != MouseButtonLeft)
        return Handled::No;
    // Still open here: the focus step closed nothing (the control and its container kept the
    // focus). The press closes it all the same, and the same press must not open it again.
    if (IsDroppedDown())
    {
        RCPtr<LControl> self(this);
        ShowDropDown(false);
        m_skipNextOpen = true;
    }
    else if (m_closedByFocus)
        m_skipNextOpen = true;
    // One press's worth of memory: a later press on the closed control opens it.
    m_closedByFocus = false;
    return Handled::No;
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
