#include "VXFramework/Controls/Menus/ComboMenu.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"

#include <cmath>
#include <utility>

namespace VX
{

LComboMenu::LComboMenu(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name) {}

LComboMenu::~LComboMenu() = default;

RCPtr<LPopupMenu> LComboMenu::GetPopupMenu() const
{
    return FindPart<LPopupMenu>(u"popupMenu");
}

RCPtr<LMenuDescriptor> LComboMenu::GetMenuDescriptor() const
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    return popup ? popup->GetMenuDescriptor() : nullptr;
}

VXRESULT LComboMenu::Initialize()
{
    if (FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    LNotificationHandler<LComboMenu>& level = CreateLevel(this);
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
    {
        level.AddHandler(&LComboMenu::OnPopupVisibilityChange, popup.Get(), Nid::VisibilityConditionChange);
        level.AddHandler(&LComboMenu::OnPopupItemActivated, popup.Get(), Nid::ItemActivated);
        popup->SetAutoDismiss(false);
    }
    return S_OK;
}

VXRESULT LComboMenu::PostInitialize()
{
    const VXRESULT result = LDropDownControl::PostInitialize();
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu(); popup && popup->GetLayout())
        m_popupOffsetX = popup->GetLayout()->m_xPositionAbs;
    return result;
}

bool LComboMenu::IsDroppedDown()
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    return popup && popup->IsVisible(0);
}

void LComboMenu::ShowRestingLook()
{
    SetLook(IsHovered() ? LookHover : LookNormal);
}

void LComboMenu::ShowDropDown(bool open)
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    if (!popup)
        return;
    RCPtr<LControl> self(this);
    if (open)
    {
        // At the skin's offset, pushed left to end at the right edge of the window's top control,
        // never left of its left edge.
        LControl* top = GetTopLevelControl();
        if (top && popup->GetLayout())
        {
            PointT<double> point(m_popupOffsetX, 0);
            top->GetRelativePosition(this, point);
            double x = point.x;
            const double width = popup->GetRect().width;
            if (width + x > top->GetRect().width)
                x = std::max(0.0, top->GetRect().width - width);
            PointT<double> back(x, 0);
            GetRelativePosition(top, back);
            PositionSpec position;
            SizeSpec size;
            popup->GetLayout()->GetAxisSpecs(0, position, size);
            if (position.abs != back.x)
            {
                position.abs = back.x;
                popup->SetAxisSpecs(0, position, size);
            }
        }
    }
    const bool heldFocus = !open && (popup->HasFocus() || popup->ContainsFocus());
    const RCPtr<LControl> before = open ? nullptr : std::exchange(m_focusBefore, nullptr);
    popup->SetVisible(open);
    if (heldFocus)
        ReturnFocus(before);
    if (open)
    {
        // A title outside a menu bar keeps the focus it takes from the keys' control itself, to give
        // it back when the menu closes (a bar remembers it for its titles).
        if (!FindMenuBar())
            if (const RCPtr<LRootWindow> window = GetRootWindow())
                if (const RCPtr<LControl>& focus = window->GetFocusControl(); focus && !Encloses(focus.Get()))
                    m_focusBefore = focus;
        popup->SetFocus(true);
        SetLook(LookOpen);
        // The press that opened the menu can be dragged into it and released over an entry.
        if (IsDragPending(0))
            popup->BeginCapture(MouseButtonLeft, int32_t(std::lround(m_pressOffset.x)),
                                int32_t(std::lround(m_pressOffset.y)));
    }
    else
        ShowRestingLook();
}

bool LComboMenu::Encloses(const LControl* control) const
{
    for (const LControl* up = control; up; up = up->GetParent().Get())
        if (up == this)
            return true;
    return false;
}

void LComboMenu::CloseForPressElsewhere()
{
    if (!IsDroppedDown())
        return;
    const RCPtr<LRootWindow> window = GetRootWindow();
    // A press on the title itself closes the menu through the title's own press.
    if (window && Encloses(window->GetHoverControl().Get()))
        return;
    RCPtr<LControl> self(this);
    ShowDropDown(false);
}

LMainMenu* LComboMenu::FindMenuBar() const
{
    for (LControl* ancestor = GetParent().Get(); ancestor; ancestor = ancestor->GetParent().Get())
        if (auto* bar = dynamic_cast<LMainMenu*>(ancestor))
            return bar;
    return nullptr;
}

void LComboMenu::ReturnFocus(const RCPtr<LControl>& before)
{
    const LMainMenu* bar = FindMenuBar();
    const RCPtr<LControl> focus = bar ? bar->GetRememberedFocus() : before;
    if (focus && focus->GetRootWindow() && !Encloses(focus.Get()))
        focus->SetFocus(true);
    // Nothing to go back to: no control keeps the keys, rather than a hidden menu taking them.
    if (const RCPtr<LPopupMenu> popup = GetPopupMenu();
        popup && (popup->HasFocus() || popup->ContainsFocus()))
        KillFocus();
}

void LComboMenu::ProcessRootWindowAquired()
{
    LDropDownControl::ProcessRootWindowAquired();
    const RCPtr<LRootWindow> window = GetRootWindow();
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    if (window && popup)
        popup->SetNotificationQueue(RCPtr<LNotificationQueue>(window.Get()));
}

void LComboMenu::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
    {
        LDropDownControl::OnConditionChange(conditions);
        return;
    }
    RCPtr<LControl> self(this);
    if (!IsEnabled(true))
        SetLook(LookDisabled);
    else if (IsDroppedDown())
        SetLook(LookOpen);
    else
        ShowRestingLook();
    const int32_t changed = conditions->oldConditions ^ conditions->newConditions;
    // A disabled title never opens, not even by the pointer passing over it.
    if ((changed & ConditionHover) && (conditions->newConditions & ConditionHover) && GetParent() &&
        IsEnabled(true))
    {
        // Another title of the bar is open: the menu moves to this title without a press.
        const LControl::ChildControlList& titles = GetParent()->GetChildren();
        for (int32_t i = titles.GetCount() - 1; i >= 0; --i)
        {
            auto* title =
                dynamic_cast<LComboMenu*>(titles.GetAt(i, LControl::ChildControlList::Insertion).Get());
            if (!title || !title->IsDroppedDown())
                continue;
            if (title != this)
            {
                RCPtr<LControl> keep(title);
                if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu())
                    popup->SetVisible(false);
                title->ShowRestingLook();
                ShowDropDown(true);
            }
            break;
        }
    }
    if ((changed & ConditionLeftDragPending) && (conditions->newConditions & ConditionLeftDragPending))
        if (const RCPtr<LPopupMenu> popup = GetPopupMenu())
        {
            PointT<double> position;
            popup->GetPositionInParent(position);
            m_pressOffset =
                PointT<double>(conditions->pressPoint.x - position.x, conditions->pressPoint.y - position.y);
        }
    LDropDownControl::OnConditionChange(conditions);
}

Handled LComboMenu::OnPopupVisibilityChange(const ConstRCPtr<LNotificationDistributor>&,
                                            const ConstRCPtr<LNotification>&)
{
    if (IsDroppedDown())
        SetLook(LookOpen);
    else
    {
        // Held only while the menu shows: the control it names may hold this title in its tree.
        m_focusBefore = nullptr;
        ShowRestingLook();
    }
    return Handled::No;
}

Handled LComboMenu::OnPopupItemActivated(const ConstRCPtr<LNotificationDistributor>&,
                                         const ConstRCPtr<LNotification>&)
{
    const RCPtr<LPopupMenu> popup = GetPopupMenu();
    // An entry that opened a submenu keeps the menu open.
    if (!popup || popup->GetOpenSubmenu())
        return Handled::Yes;
    popup->SetVisible(false);
    ShowRestingLook();
    return Handled::Yes;
}

} // namespace VX
