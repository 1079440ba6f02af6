/*
 * Runs a tool tip through three states timed by the control millisecond clock. PlaceAtCursor caps
 * the width to the window, stamps the time, and either shows the tip at once or leaves it waiting.
 * OnIdle, kept running by the idle request, shows a waiting tip after the delay and dismisses a
 * shown one after its show time. Dismiss works once: it drops the idle request, records the shared
 * dismiss time if the tip was on view, and asks the parent to remove it. MoveToCursor turns the
 * pointer position into a layout position inside the client area.
 */
#include "VXFramework/Controls/ToolTip.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/ControlTime.h"

#include <cmath>

namespace VX
{

namespace
{
// Shared by every tip: the millisecond reading of the last dismissal of a tip that was on view.
uint32_t s_lastDismissTime = 0;

// Nearest integer, halves away from zero (std::lround): 2.5 gives 3 and -2.5 gives -3.
int32_t RoundToPixel(double v)
{
    return static_cast<int32_t>(std::lround(v));
}
} // namespace

LToolTip::LToolTip(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LToolTip::~LToolTip() = default;

uint32_t LToolTip::GetLastDismissTime()
{
    return s_lastDismissTime;
}

void LToolTip::SetLastDismissTime(uint32_t time)
{
    s_lastDismissTime = time;
}

VXRESULT LToolTip::PlaceAtCursor()
{
    RCPtr<LControl> self(this);
    // The window is found through the parent when there is one, else through the tip itself.
    RCPtr<LRootWindow> window = GetParent() ? GetParent()->GetRootWindow() : GetRootWindow();
    if (window && GetLayout())
    {
        LimitSpec minimum;
        LimitSpec maximum;
        GetLayout()->GetAxisSizeLimits(0, minimum, maximum);
        // The width maximum becomes an absolute value 8 pixels under the window's client width, so
        // an 800-pixel client area gives 792.
        maximum.named = false;
        maximum.abs = window->GetClientArea().width - 8.0;
        SetAxisSizeLimits(0, minimum, maximum);
    }
    const uint32_t now = GetControlMilliseconds();
    m_stateTime = now;
    // The unsigned difference stays right across a wrap of the clock. A tip placed 30 ms after the
    // last dismissal (30 < 50) shows at once; one placed 200 ms after it waits.
    m_showState = static_cast<uint32_t>(now - s_lastDismissTime) < QuickFollowMs ? StateShown : StateWaiting;
    if (m_showState == StateShown)
    {
        MoveToCursor();
        SetVisible(true);
    }
    // Both states need OnIdle: one to appear, the other to leave. Dismiss removes this request.
    AddIdleRequest();
    return S_OK;
}

VXRESULT LToolTip::Dismiss()
{
    RCPtr<LControl> self(this);
    // Once is enough: the owner may send it away again before it has left.
    if (m_dismissed)
        return S_OK;
    m_dismissed = true;
    // Only PlaceAtCursor and OnIdle set a state other than StateNone, and both do so with the idle
    // request in place, so it is removed only then.
    if (m_showState != StateNone)
    {
        m_showState = StateNone;
        RemoveIdleRequest();
    }
    // Only a tip laid out visible with a non-empty rect moves the quick-follow clock; a tip
    // dismissed while still waiting leaves it alone.
    const bool onView =
        GetLayout() && GetLayout()->m_isVisible && GetRect().width > 0 && GetRect().height > 0;
    if (onView)
        s_lastDismissTime = GetControlMilliseconds();
    // A tip may have been placed without a parent; then there is nothing to leave.
    if (RCPtr<LControl> parent = GetParent())
        parent->ScheduleChildRemoval(self);
    return S_OK;
}

void LToolTip::MoveToCursor()
{
    RCPtr<LControl> parent = GetParent();
    if (!parent || !GetLayout())
        return;
    RCPtr<LRootWindow> window = parent->GetRootWindow();
    if (!window)
        return;
    const PointT<int32_t> pointer = window->GetCursorPosition();
    PointT<double> parentPosition;
    parent->GetWindowPosition(parentPosition);
    // The parent's window position less its scroll offset. Subtracting it below turns a window
    // coordinate into the tip's layout position.
    const int32_t base[2] = {RoundToPixel(parentPosition.x) - RoundToPixel(parent->GetScrollOffset().x),
                             RoundToPixel(parentPosition.y) - RoundToPixel(parent->GetScrollOffset().y)};
    const RectT<int32_t> client = window->GetClientArea();
    const int32_t clientSize[2] = {client.width, client.height};
    const int32_t ownSize[2] = {RoundToPixel(GetRect().width), RoundToPixel(GetRect().height)};
    // 20 pixels below the pointer; x stays at the pointer.
    const int32_t pointerAt[2] = {pointer.x, pointer.y + 20};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        PositionSpec position;
        SizeSpec size;
        GetLayout()->GetAxisSpecs(axis, position, size);
        int32_t v = pointerAt[axis];
        // The far edge is pushed back to the client edge, then the start is kept at 0 or more.
        // With a 400-pixel client width, a 150-pixel tip and the pointer at 300, x becomes 250; a
        // tip wider than the client starts at 0.
        if (v + ownSize[axis] > clientSize[axis])
            v = clientSize[axis] - ownSize[axis];
        if (v < 0)
            v = 0;
        // Mode and relative part are zeroed, so abs carries the whole position.
        position.mode = 0;
        position.rel = 0;
        position.abs = v - base[axis];
        SetAxisSpecs(axis, position, size);
    }
}

bool LToolTip::IsTransparentAt(const PointT<int32_t>&) const
{
    return false;
}

void LToolTip::OnIdle()
{
    RCPtr<LControl> self(this);
    const uint32_t now = GetControlMilliseconds();
    // The unsigned difference holds across a wrap of the millisecond clock.
    const uint32_t elapsed = now - m_stateTime;
    // The clock restarts on showing, so the 5000 ms on view count from the moment the tip appears.
    if (m_showState == StateWaiting && elapsed > ShowDelayMs)
    {
        m_stateTime = now;
        m_showState = StateShown;
        MoveToCursor();
        SetVisible(true);
    }
    else if (m_showState == StateShown && elapsed > ShowTimeMs)
    {
        Dismiss();
    }
}

VXRESULT LToolTip::ApplyCreateParams()
{
    SetNotFocusable(true);
    return S_OK;
}

VXRESULT LToolTip::PostInitialize()
{
    // Hidden from the start; only PlaceAtCursor or OnIdle makes it visible.
    SetVisible(false);
    return S_OK;
}

} // namespace VX
