// Condition flags and their notifications, the keyboard focus, enabling and showing.
#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Notification/Notification.h"

namespace VX
{

// --- Conditions

int32_t LControl::ComputeConditions() const
{
    // Builds the mask from the flags alone. Mouse button b sets the left-button bit shifted left
    // by b.
    int32_t mask = 0;
    if (m_hasFocus)
        mask |= ConditionHasFocus;
    if (m_containsFocus)
        mask |= ConditionContainsFocus;
    if (m_hover)
        mask |= ConditionHover;
    if (m_capture)
        mask |= ConditionCapture;
    for (int32_t b = 0; b < 3; ++b)
    {
        if (MotionView().dragPending[b])
            mask |= ConditionLeftDragPending << b;
        if (MotionView().dragging[b])
            mask |= ConditionLeftDragging << b;
    }
    if (IsEnabled(true))
        mask |= ConditionEnabled;
    if (IsVisible(1))
        mask |= ConditionVisible;
    // One bit covers both hover and highlight, so HoverConditionChange fires for either.
    if (m_hover || m_highlighted)
        mask |= ConditionHoverOrHighlighted;
    return mask;
}

void LControl::UpdateConditions()
{
    const int32_t now = ComputeConditions();
    // Compared with the last stored mask; without a conditions object, nothing is recorded or
    // announced.
    if (!m_conditions || now == m_conditions->newConditions)
        return;
    // Listeners run synchronously and may release the control.
    RCPtr<LControl> self(this);
    // The shared conditions object itself is the payload: it is updated in place and holds old and
    // new masks.
    RCPtr<LConditionsParam> payload = m_conditions;
    payload->oldConditions = payload->newConditions;
    payload->newConditions = now;
    payload->pressPoint = MotionView().pressPoint;
    // Bits that differ; on() means a bit turned on now, off() means it turned off.
    const int32_t changed = payload->oldConditions ^ now;
    const auto on = [&](int32_t bit) { return (changed & bit) && (now & bit); };
    const auto off = [&](int32_t bit) { return (changed & bit) && !(now & bit); };
    RCPtr<LRootWindow> window = GetRootWindow();
    // The cursor is saved when hover begins without capture, and restored when hover ends without
    // capture or capture ends away from the control.
    if (m_extras && m_extras->cursor && window)
    {
        if (on(ConditionHover) && !m_capture)
            m_extras->savedCursor = window->SetCursor(m_extras->cursor);
        else if ((off(ConditionHover) && !m_capture) || (off(ConditionCapture) && !m_hover))
            window->SetCursor(m_extras->savedCursor);
    }
    // A started drag ends before anyone hears of the release, so listeners see it finished.
    if (off(ConditionLeftDragging) && MotionView().dragStarted)
    {
        Motion().dragStarted = false;
        EndDrag();
    }
    OnConditionChange(payload);
    // The ~0 row fires on any change. Every other row fires at most once per call; for example,
    // hover alone turning on sends ConditionChange and then HoverConditionChange.
    static const struct
    {
        const char16_t* nid;
        int32_t bits;
    } table[] = {
        {Nid::ConditionChange, ~0},
        {Nid::HasFocusConditionChange, ConditionHasFocus},
        {Nid::ContainsFocusConditionChange, ConditionContainsFocus},
        {Nid::HoverConditionChange, ConditionHoverOrHighlighted},
        {Nid::CaptureConditionChange, ConditionCapture},
        {Nid::LeftDragConditionChange, ConditionLeftDragPending | ConditionLeftDragging},
        {Nid::MiddleDragConditionChange, ConditionMiddleDragPending | ConditionMiddleDragging},
        {Nid::RightDragConditionChange, ConditionRightDragPending | ConditionRightDragging},
        {Nid::EnabledConditionChange, ConditionEnabled},
        {Nid::VisibilityConditionChange, ConditionVisible},
    };
    for (const auto& row : table)
        if (changed & row.bits)
            Notify(row.nid, payload);
    // Hover repair: the control under the pointer changes when this one disappears or lets go.
    const bool hiddenWhileHovered =
        m_hover && (changed & ConditionVisible) && !(now & ConditionVisible) && !m_capture;
    if (window && (hiddenWhileHovered || (off(ConditionCapture) && !m_hover)))
    {
        PointT<int32_t> local;
        // A fresh hit test at the cursor hands hover to whatever control is now beneath it.
        window->HitTest(local, window->GetCursorPosition(), true);
    }
    // Children are updated from the last index down because their masks read the enabled state
    // through their ancestors.
    if (changed & (ConditionEnabled | ConditionVisible))
        for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
            RCPtr<LControl>(m_children.GetAt(i, 0))->UpdateConditions();
}

void LControl::SetHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    // Repeated values return early, so no notification fires.
    m_highlighted = highlighted;
    UpdateConditions();
}

void LControl::SetHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    UpdateConditions();
}

// Only sets the flag once the window accepts; conditions are not updated here, which
// BeginCaptureFlag does afterwards.
VXRESULT LControl::TakeCapture()
{
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return E_FAIL;
    const VXRESULT result = window->SetCaptureControl(RCPtr<LControl>(this));
    if (FAILED(result))
        return result;
    m_capture = true;
    return S_OK;
}

VXRESULT LControl::BeginCaptureFlag()
{
    const VXRESULT result = TakeCapture();
    if (FAILED(result))
        return result;
    UpdateConditions();
    return S_OK;
}

VXRESULT LControl::EndCapture()
{
    // S_FALSE when there was no capture.
    if (!m_capture)
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_capture = false;
    for (bool& pending : Motion().dragPending)
        pending = false;
    for (bool& dragging : Motion().dragging)
        dragging = false;
    // The window's capture is released only if it still points at this control.
    if (RCPtr<LRootWindow> window = GetRootWindow())
        if (window->GetCaptureControl().Get() == this)
            window->ReleaseCaptureControl();
    // The drag ends inside UpdateConditions, before the release is announced.
    UpdateConditions();
    // However the capture ends (release, capture lost, close), a started drag ends with it, also
    // when no condition change was seen.
    if (MotionView().dragStarted)
    {
        Motion().dragStarted = false;
        EndDrag();
    }
    // Cleared last, after listeners have run.
    Motion().lastLeftPress = nullptr;
    return S_OK;
}

// --- Focus

bool LControl::IsEnabled(bool withAncestors) const
{
    // Without ancestors, only the control's own flag counts; a missing layout counts as enabled.
    for (const LControl* control = this; control; control = control->m_parent.Get())
    {
        if (control->m_layout && !control->m_layout->m_enabled)
            return false;
        if (!withAncestors)
            break;
    }
    return true;
}

// The walk stops at the first control with independent focus, after checking that control's own
// flag.
bool LControl::IsNotFocusable(bool withAncestors) const
{
    if (!withAncestors)
        return m_notFocusable;
    for (const LControl* control = this; control; control = control->m_parent.Get())
    {
        if (control->m_notFocusable)
            return true;
        if (control->m_independentFocus)
            return false;
    }
    return false;
}

bool LControl::HasFocusableDescendant()
{
    // A subtree counts only if this control is itself visible, enabled and focusable.
    if (!IsVisible(1) || !IsEnabled(true) || m_notFocusable)
        return false;
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        if (m_children.GetAt(i, 0)->TakesOrPassesFocus())
            return true;
    return false;
}

bool LControl::CanTakeFocus()
{
    // The cheap tests first; the subtree walk last.
    if (!IsVisible(1) || !IsEnabled(true) || m_notFocusable ||
        (m_parent && !m_independentFocus && m_parent->IsNotFocusable(true)) || !TakesFocusItself())
        return false;
    // A control with a focusable descendant passes focus down instead of taking it.
    return !HasFocusableDescendant();
}

bool LControl::TakesOrPassesFocus()
{
    // Asking a child both questions separately asks its subtree twice at every level, which
    // grows with two to the power of the depth.
    if (HasFocusableDescendant())
        return true;
    return IsVisible(1) && IsEnabled(true) && !m_notFocusable &&
           (!m_parent || m_independentFocus || !m_parent->IsNotFocusable(true)) && TakesFocusItself();
}

bool LControl::IsTabStop() const
{
    // The control's own enabled flag, plus the parent's whole ancestor chain.
    return IsVisible(1) && (!m_layout || m_layout->m_enabled) && (!m_parent || m_parent->IsEnabled(true));
}

RCPtr<LControl> LControl::GetNextTabStop(LControl* current, bool backward)
{
    // current must be a direct child.
    if (!current || current->m_parent.Get() != this)
        return nullptr;
    const int32_t count = m_children.GetCount();
    int32_t pos = -1;
    for (int32_t i = count - 1; i >= 0; --i)
        if (m_children.GetAt(i, ChildControlList::Tab).Get() == current)
        {
            pos = i;
            break;
        }
    if (pos < 0)
        return nullptr;
    const int32_t step = backward ? -1 : 1;
    // Wraps around; for example, count 3, pos 0 and backward give (0 - 1 + 3) % 3 = 2. With a
    // single child, the candidate equals pos.
    int32_t candidate = (pos + step + count) % count;
    if (candidate == pos)
        return current->IsTabStop() ? RCPtr<LControl>(current) : RCPtr<LControl>();
    for (; candidate != pos; candidate = (candidate + step + count) % count)
    {
        const RCPtr<LControl>& child = m_children.GetAt(candidate, ChildControlList::Tab);
        if (child->IsTabStop())
            return child;
    }
    return nullptr;
}

RCPtr<LControl> LControl::GetLastTabStopChild()
{
    const int32_t count = m_children.GetCount();
    if (count == 0)
        return nullptr;
    RCPtr<LControl> last = m_children.GetAt(count - 1, ChildControlList::Tab);
    // GetNextTabStop picks only tab stops, and each pick is also checked for focus here.
    if (last->TakesOrPassesFocus())
        return last;
    // A last child that is no tab stop is never walked back to: the round ends after every
    // other child had its turn.
    RCPtr<LControl> next = last;
    for (int32_t step = 1; step < count; ++step)
    {
        next = GetNextTabStop(next.Get(), true);
        if (!next || next == last)
            return nullptr;
        if (next->TakesOrPassesFocus())
            return next;
    }
    return nullptr;
}

VXRESULT LControl::SetFocus(bool forward)
{
    RCPtr<LControl> self(this);
    RCPtr<LRootWindow> window = GetRootWindow();
    // A focus holder that refuses to give focus up blocks every other control.
    if (!HoldsFocus() && window && window->GetFocusControl() && !window->GetFocusControl()->CanLoseFocus())
        return E_FAIL;
    // Already focused and still able to take focus.
    if (m_hasFocus && CanTakeFocus())
        return S_OK;
    const bool focusableBelow = HasFocusableDescendant();
    if (focusableBelow && m_containsFocus)
    {
        // Focus stays inside the subtree: the child holding it takes it again, or else the first
        // or last focusable child.
        RCPtr<LControl> child = FindFocusedChild();
        if (child && (child->TakesOrPassesFocus()))
            return child->SetFocus(forward);
        child = forward ? GetFirstFocusableChild() : GetLastTabStopChild();
        return child ? child->SetFocus(forward) : E_FAIL;
    }
    // This control takes focus itself. Focus moving up from a child is cleared below; otherwise
    // the ancestors are told through SetFocusedChild.
    if (!focusableBelow && CanTakeFocus())
    {
        VXRESULT result = S_OK;
        if (m_containsFocus)
        {
            m_hasFocus = true;
            m_containsFocus = false;
            RCPtr<LControl> child = FindFocusedChild();
            result = child ? child->KillFocus() : 0;
        }
        else
        {
            m_hasFocus = true;
            result = m_parent ? RCPtr<LControl>(m_parent)->SetFocusedChild(this) : 0;
        }
        if (window)
            window->SetFocusControl(self);
        UpdateConditions();
        return result;
    }
    if (!focusableBelow)
    {
        // Nothing here can be focused, so the top-level control is tried if it holds focus;
        // otherwise S_FALSE.
        LControl* top = GetTopLevelControl();
        if (HoldsFocus() || !top)
            return E_FAIL;
        if (top != this && top->HoldsFocus())
            return RCPtr<LControl>(top)->SetFocus(true);
        return S_FALSE;
    }
    // Focusable descendants exist but none holds focus yet.
    RCPtr<LControl> child = forward ? GetFirstFocusableChild() : GetLastTabStopChild();
    return child ? child->SetFocus(forward) : E_FAIL;
}

// Returns 1 when this control gave up its own focus. Otherwise it returns the killed sibling's
// result, or the value from further up.
int32_t LControl::SetFocusedChild(LControl* child)
{
    RCPtr<LControl> self(this);
    if (m_containsFocus)
    {
        // Already containing focus: the sibling that held it loses it.
        for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        {
            RCPtr<LControl> other = m_children.GetAt(i, 0);
            if (other.Get() != child && other->HoldsFocus())
                return other->KillFocus();
        }
        return 0;
    }
    m_containsFocus = true;
    if (m_hasFocus)
    {
        m_hasFocus = false;
        UpdateConditions();
        // Ancestors already contain focus, so the walk stops here.
        return 1;
    }
    const int32_t result = m_parent ? RCPtr<LControl>(m_parent)->SetFocusedChild(this) : 0;
    UpdateConditions();
    return result;
}

int32_t LControl::KillFocus()
{
    RCPtr<LControl> self(this);
    // Only the control that holds focus itself clears the window's focus control.
    if (m_hasFocus)
    {
        m_hasFocus = false;
        UpdateConditions();
        if (RCPtr<LRootWindow> window = GetRootWindow())
            window->ClearFocusControl();
        return 1;
    }
    m_containsFocus = false;
    RCPtr<LControl> child = FindFocusedChild();
    const int32_t result = child ? child->KillFocus() : -1;
    UpdateConditions();
    // Any focused child gives 1, because KillFocus never returns a negative value.
    return result >= 0 && child ? 1 : 0;
}

VXRESULT LControl::RequestFocus(LControl* requester)
{
    (void)requester;
    // Climbs until a control whose focus isn't blocked by itself or its ancestors takes it.
    if (!m_notFocusable && (!m_parent || m_independentFocus || !m_parent->IsNotFocusable(true)))
        SetFocus(true);
    else if (m_parent)
        RCPtr<LControl>(m_parent)->RequestFocus(this);
    return S_OK;
}

void LControl::SetNotFocusable(bool notFocusable)
{
    const int32_t tabStop = m_layout ? m_layout->m_tabStop : 0;
    // The sign of the tab stop mirrors the flag: negative means not focusable.
    if (m_notFocusable == notFocusable && (tabStop < 0) == notFocusable)
        return;
    m_notFocusable = notFocusable;
    if (m_layout && (tabStop < 0) != notFocusable)
    {
        // Kept away from the edge of the int range, so that negating can never overflow.
        const int32_t safe = tabStop == INT32_MIN ? INT32_MIN + 1 : tabStop;
        // For example, 3 becomes -3, 0 becomes -1, and -3 becomes 3 when the control is made
        // focusable again.
        m_layout->m_tabStop = safe == 0 ? -1 : -safe;
        if (m_parent)
            m_parent->m_children.Touch();
    }
    RCPtr<LControl> self(this);
    // A newly focusable control takes focus if its parent has it. A control that loses
    // focusability while focused hands focus to its parent.
    const bool focusable = TakesOrPassesFocus();
    if (focusable && m_parent && m_parent->m_hasFocus)
        SetFocus(true);
    else if (!focusable && m_notFocusable && m_hasFocus && m_parent)
        RCPtr<LControl>(m_parent)->SetFocus(true);
}

void LControl::SetEnabled(bool enabled)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    if (m_layout->m_enabled == enabled)
        return;
    RCPtr<LControl> self(this);
    m_layout->m_enabled = enabled;
    // A disabled control that holds focus hands it to its parent.
    if (!enabled && HoldsFocus() && m_parent)
        RCPtr<LControl>(m_parent)->SetFocus(true);
    if ((TakesOrPassesFocus()) && m_parent && m_parent->m_hasFocus)
        SetFocus(true);
    UpdateConditions();
    InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), m_layout->m_clipToParent);
    InvalidateOutsideParent();
}

bool LControl::SetVisible(bool visible)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    if (m_layout->m_isVisible != visible)
    {
        RCPtr<LControl> self(this);
        const RectT<double> whole(0, 0, m_rect.width, m_rect.height);
        // Invalidated before hiding and after showing, while the control is visible, so its area
        // is repainted both times.
        if (!visible)
        {
            InvalidateRect(whole, m_layout->m_clipToParent);
            InvalidateOutsideParent();
        }
        m_layout->m_isVisible = visible;
        if (visible)
        {
            if ((TakesOrPassesFocus()) && m_parent && m_parent->m_hasFocus)
                SetFocus(true);
            InvalidateRect(whole, m_layout->m_clipToParent);
            InvalidateOutsideParent();
        }
        else if (HoldsFocus() && m_parent)
        {
            RCPtr<LControl>(m_parent)->SetFocus(true);
        }
        UpdateConditions();
    }
    // Returns the result of IsVisible(1), not the flag just set.
    return IsVisible(1);
}

} // namespace VX
