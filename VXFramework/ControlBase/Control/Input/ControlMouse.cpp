// Pointer input of a control: presses become a capture, a drag or a click; the wheel climbs until
// some control uses the turn.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/Application/MouseWheelParam.h"
#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Extents.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// Button code to the index of the pending and dragging flags; -1 for no button.
int32_t ButtonIndex(int32_t button)
{
    switch (button)
    {
    case MouseButtonLeft:
        return 0;
    case MouseButtonMiddle:
        return 1;
    case MouseButtonRight:
        return 2;
    default:
        return -1;
    }
}

bool ShownAndEnabled(const LControl& control)
{
    return control.IsVisible(1) && control.IsEnabled(true);
}

bool Encloses(const LControl* outer, const LControl* inner)
{
    for (const LControl* up = inner; up; up = up->GetParent().Get())
        if (up == outer)
            return true;
    return false;
}

// A press that a disabled control ignores is still a press elsewhere for an open menu, list or
// panel, but it takes no focus. The focus is asked for again where it already is, as a press on a
// control that cannot hold it asks its container: an open menu or drop-down on the focus's way
// closes on that request (giving the focus back as Escape does), and the focus moves nowhere else.
// Only the part of that way outside the pressed control's own containers counts: a press inside an
// open panel is no press elsewhere for it.
void AskForTheFocusAgain(LControl& pressed)
{
    const RCPtr<LRootWindow> window = pressed.GetRootWindow();
    const RCPtr<LControl> focus = window ? window->GetFocusControl() : nullptr;
    if (!focus || Encloses(focus.Get(), &pressed) || !Encloses(pressed.GetTopLevelControl(), focus.Get()))
        return;
    // Up from the focus while each step hands the request straight back down the same way (a
    // container that holds no focusable control would give the focus to another child).
    RCPtr<LControl> from = focus;
    for (RCPtr<LControl> up = from->GetParent(); up && !Encloses(up.Get(), &pressed); up = up->GetParent())
    {
        if (!from->TakesOrPassesFocus() || !up->TakesOrPassesFocus())
            break;
        from = up;
    }
    from->SetFocus(true);
}

} // namespace

VXRESULT LControl::HandleMouseEnter()
{
    SetHover(true);
    return S_OK;
}

VXRESULT LControl::HandleMouseLeave()
{
    SetHover(false);
    return S_OK;
}

VXRESULT LControl::HandleMouseDown(const RCPtr<LMouseButtonParam>& param)
{
    if (!param || ButtonIndex(param->button) < 0)
        return E_INVALIDARG;
    const bool hadCapture = m_capture;
    if (!hadCapture && !ShownAndEnabled(*this))
    {
        if (IsVisible(1))
        {
            RCPtr<LControl> self(this);
            AskForTheFocusAgain(*this);
        }
        return S_FALSE;
    }
    // Handlers may change the tree while the press is told.
    RCPtr<LControl> self(this);
    RCPtr<LMouseButtonParam> keep(param);
    if (!hadCapture)
    {
        // The press moves the keyboard focus: to this control, or to the container that takes it
        // for controls that cannot hold it themselves.
        bool askParent = m_notFocusable;
        if (!askParent && !m_independentFocus && m_parent)
        {
            for (LControl* c = m_parent.Get(); c; c = c->m_parent.Get())
            {
                if (c->m_notFocusable)
                {
                    askParent = true;
                    break;
                }
                if (c->m_independentFocus)
                    break;
            }
        }
        if (askParent)
        {
            if (m_parent)
                m_parent->RequestFocus(this);
        }
        else
        {
            SetFocus(true);
        }
    }
    switch (param->button)
    {
    case MouseButtonLeft:
        Motion().lastLeftPress = param;
        OnLeftButtonDown(param);
        break;
    case MouseButtonMiddle:
        OnMiddleButtonDown(param);
        break;
    default:
        OnRightButtonDown(param);
        break;
    }
    Notify(Nid::MouseDown, RCPtr<LRefCountedObject>(param.Get()));
    if (!hadCapture)
        BeginCapture(param->button, param->x, param->y);
    return S_OK;
}

VXRESULT LControl::BeginCapture(int32_t button, int32_t x, int32_t y)
{
    if (!ShownAndEnabled(*this) || m_capture)
        return S_FALSE;
    const int32_t index = ButtonIndex(button);
    RCPtr<LRootWindow> window = GetRootWindow();
    if (button != 0)
    {
        if (index < 0 || !window || (window->GetMouseButtons() & button) == 0)
            return S_FALSE;
        Motion().pressPoint = PointT<double>(Saturate(x) + m_rect.x, Saturate(y) + m_rect.y);
        Motion().dragDelta = PointT<double>(0, 0);
    }
    RCPtr<LControl> self(this);
    // A press stops a fling of this control; a left press that catches one drags at once.
    bool caughtFling = false;
    StopKineticScrolling(caughtFling);
    Motion().previousMoveTime = LControlServices::Get().GetMilliseconds();
    Motion().dragSpeed = PointT<double>(0, 0);
    Motion().dragStarted = false;
    // The capture and the pending drag are announced together below.
    if (FAILED(TakeCapture()))
        return S_FALSE;
    if (index == 0)
    {
        Motion().dragPending[0] = true;
        Motion().dragMode = DragNone;
    }
    else if (index > 0)
    {
        Motion().dragPending[index] = true;
    }
    UpdateConditions();
    if (index >= 0 && (Motion().dragThreshold == 0 || (index == 0 && caughtFling)) && m_capture)
    {
        StartDragging(index);
        if (index == 0 && Motion().dragMode != DragNone && Motion().dragging[0])
        {
            RCPtr<LPointWithModifiersParam> move;
            LPointWithModifiersParam::Create(move, x, y, 0, 0);
            ProcessDrag(move);
        }
    }
    return S_OK;
}

void LControl::StartDragging(int32_t buttonIndex)
{
    for (bool& pending : Motion().dragPending)
        pending = false;
    Motion().dragging[buttonIndex] = true;
    UpdateConditions();
    if (buttonIndex == 0 && Motion().dragMode != DragNone && Motion().dragging[0] && !Motion().dragStarted)
    {
        Motion().dragStarted = true;
        BeginDrag();
    }
}

VXRESULT LControl::HandleMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    RCPtr<LPointWithModifiersParam> keep(param);
    Motion().moveTime = LControlServices::Get().GetMilliseconds();
    if (Motion().dragPending[0] || Motion().dragPending[1] || Motion().dragPending[2])
    {
        const double pressX = std::round(Motion().pressPoint.x - m_rect.x);
        const double pressY = std::round(Motion().pressPoint.y - m_rect.y);
        const double distance = std::max(std::abs(param->x - pressX), std::abs(param->y - pressY));
        if (distance >= Motion().dragThreshold)
        {
            // The drag starts from the press point, so the control first sees the pointer there.
            RCPtr<LPointWithModifiersParam> atPress;
            LPointWithModifiersParam::Create(atPress, static_cast<int32_t>(pressX),
                                             static_cast<int32_t>(pressY), param->modifiers, 0);
            HandleMouseMove(atPress);
            for (int32_t b = 0; b < 3; ++b)
            {
                if (Motion().dragPending[b])
                {
                    StartDragging(b);
                    break;
                }
            }
        }
    }
    OnMouseMove(param);
    Notify(Nid::MouseMove, RCPtr<LRefCountedObject>(param.Get()));
    if (Motion().dragging[0] && Motion().dragMode != DragNone)
        ProcessDrag(param);
    Motion().previousMoveTime = Motion().moveTime;
    return S_OK;
}

VXRESULT LControl::HandleMouseUp(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    const int32_t index = ButtonIndex(param->button);
    if (index < 0)
        return E_INVALIDARG;
    if (!ShownAndEnabled(*this) && !m_capture)
        return S_FALSE;
    RCPtr<LControl> self(this);
    RCPtr<LMouseButtonParam> keep(param);
    const bool click =
        (Motion().dragPending[index] || (Motion().dragging[index] && Motion().dragMode == DragNone)) &&
        m_hover;
    switch (param->button)
    {
    case MouseButtonLeft:
        OnLeftButtonUp(param);
        if (Motion().dragging[0] && Motion().dragMode == DragScrollContent)
            StartKineticScrolling();
        break;
    case MouseButtonMiddle:
        OnMiddleButtonUp(param);
        break;
    default:
        OnRightButtonUp(param);
        break;
    }
    Notify(Nid::MouseUp, RCPtr<LRefCountedObject>(param.Get()));
    if (m_capture && param->buttons == 0)
        EndCapture();
    // The click comes after the release and after the capture has ended.
    if (click && (!m_layout || m_layout->m_enabled) && (!m_parent || m_parent->IsEnabled(true)))
        OnMouseClick(param);
    return S_OK;
}

InputUse LControl::HandleMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    if (!param)
        return InputUse::BadParameter;
    const bool horizontal = param->code != WheelCode::Down && param->code != WheelCode::Up;
    RCPtr<LControl> control(this);
    std::vector<RCPtr<LControl>> tried;
    InputUse answer = InputUse::NotUsed;
    while (control)
    {
        // A disabled control takes no turn that could change it: the wheel goes on as if it were not
        // there.
        if (!control->IsEnabled(true))
            answer = InputUse::NotUsed;
        else
            answer = horizontal ? control->OnMouseHWheel(param) : control->OnMouseWheel(param);
        if (answer != InputUse::NotUsed)
            break;
        // A control that may lie outside its parent passes the turn to what is under the pointer
        // beneath it, not to its parent.
        bool unclipped = false;
        for (LControl* c = control.Get(); c; c = c->m_parent.Get())
        {
            if (c->m_layout && !c->m_layout->m_clipToParent)
            {
                unclipped = true;
                break;
            }
        }
        RCPtr<LControl> next;
        if (unclipped)
        {
            tried.push_back(control);
            if (RCPtr<LRootWindow> window = control->GetRootWindow())
            {
                for (const RCPtr<LControl>& t : tried)
                    t->SetHitTestDisabled(true);
                PointT<int32_t> local;
                next = window->HitTest(local, PointT<int32_t>(param->x, param->y), false);
                for (const RCPtr<LControl>& t : tried)
                    t->SetHitTestDisabled(false);
            }
        }
        else
        {
            next = control->m_parent;
        }
        control = next;
    }
    return answer;
}

InputUse LControl::HandleMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return HandleMouseWheel(param);
}

VXRESULT LControl::OnMouseClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    switch (param->button)
    {
    case MouseButtonLeft:
        return OnLeftClick(param);
    case MouseButtonMiddle:
        return OnMiddleClick(param);
    case MouseButtonRight:
        return OnRightClick(param);
    default:
        return E_INVALIDARG;
    }
}

VXRESULT LControl::OnLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    ProcessLeftClick(param);
    Notify(Nid::LeftClick, RCPtr<LRefCountedObject>(param.Get()));
    return S_OK;
}

VXRESULT LControl::OnMiddleClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    ProcessMiddleClick(param);
    Notify(Nid::MiddleClick, RCPtr<LRefCountedObject>(param.Get()));
    return S_OK;
}

VXRESULT LControl::OnRightClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    ProcessRightClick(param);
    Notify(Nid::RightClick, RCPtr<LRefCountedObject>(param.Get()));
    if (LMenuDescriptor* menu = GetContextMenu())
        ShowContextMenu(RCPtr<LMenuDescriptor>(menu));
    return S_OK;
}

void LControl::SetCursor(intptr_t cursor)
{
    if (cursor == GetCursor())
        return;
    Occasional& extras = Extras();
    const bool hadOwn = extras.cursor != 0;
    extras.cursor = cursor;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!m_hover || !window)
        return;
    // Over the control: at once. The window's cursor from before the control's first one comes
    // back when the control has none any more (and when the pointer leaves it).
    if (cursor == 0)
        window->SetCursor(extras.savedCursor);
    else if (!hadOwn)
        extras.savedCursor = window->SetCursor(cursor);
    else
        window->SetCursor(cursor);
}

VXRESULT LControl::SetDragThreshold(int32_t pixels)
{
    if (pixels < 0)
        return E_INVALIDARG;
    Motion().dragThreshold = pixels;
    return S_OK;
}

} // namespace VX
