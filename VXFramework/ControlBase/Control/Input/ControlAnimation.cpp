// Scroll animations of a control: the fling after a content drag and the automatic scrolling of a
// container while a dragged control stays near its edge. Each running axis holds one idle request;
// the window's idle pass ("NID_IDLE") moves the content by the time passed on the application clock.
#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include <algorithm>
#include <cmath>

namespace VX
{

// Fills the animation slot for axis & 1 (0 for x, 1 for y). A call on a running axis only replaces
// its speed, bounds and root. Only the first start resets the fractional remainder, stamps the
// clock and adds an idle request, so a running axis holds exactly one request however often it is
// restarted.
VXRESULT LControl::StartScrollAnimation(int32_t axis, double speed, double maximum, double minimum,
                                        const RCPtr<LControl>& root)
{
    MotionState::ScrollAnimation& a = Motion().scroll[axis & 1];
    a.speed = speed;
    a.maximum = maximum;
    a.minimum = minimum;
    a.root = root;
    if (!a.animating)
    {
        a.animating = true;
        a.remainder = 0.0;
        a.stepTime = LControlServices::Get().GetTime();
        AddIdleRequest();
    }
    return S_OK;
}

// Reads m_motion directly and returns S_FALSE when it is null. The root is cleared even on an idle
// axis. The idle request is removed only when the axis was running, which matches the single
// request added by StartScrollAnimation.
VXRESULT LControl::StopScrollAnimation(int32_t axis)
{
    if (!m_motion)
        return S_FALSE;
    MotionState::ScrollAnimation& a = m_motion->scroll[axis & 1];
    a.root = nullptr;
    if (!a.animating)
        return S_FALSE;
    a.animating = false;
    a.kinetic = false;
    RemoveIdleRequest();
    return S_OK;
}

// Stops only axes flagged as a fling. An automatic scroll started by ApplyAutoScroll keeps
// running.
void LControl::StopKineticScrolling(bool& wasRunning)
{
    wasRunning = false;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (Motion().scroll[axis].kinetic)
        {
            wasRunning = true;
            StopScrollAnimation(axis);
        }
    }
}

// The int32 cast keeps the tick difference right across a wrap. An axis flings only when dragAxes
// is exactly 1 (x), 2 (y) or 3 (both) and its drag speed is at least 1000. For example, a
// dragSpeed.x of -1500 starts x at -1500, bounded by 0 and range.width.
void LControl::StartKineticScrolling()
{
    LControlServices& services = LControlServices::Get();
    Motion().releaseTime = services.GetMilliseconds();
    // Only a release right after the last move flings.
    if (static_cast<int32_t>(Motion().releaseTime - Motion().previousMoveTime) >= 100)
        return;
    RectT<double> range;
    GetScrollRange(range, this);
    const double speeds[2] = {Motion().dragSpeed.x, Motion().dragSpeed.y};
    const double extents[2] = {range.width, range.height};
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const bool enabled = axis == 0 ? (Motion().dragAxes == 1 || Motion().dragAxes == 3)
                                       : (Motion().dragAxes == 2 || Motion().dragAxes == 3);
        if (!enabled || std::abs(speeds[axis]) < 1000.0)
            continue;
        StartScrollAnimation(axis, speeds[axis], extents[axis], 0.0, nullptr);
        Motion().scroll[axis].kinetic = true;
    }
}

// The keep reference holds the subject alive while StartScrollAnimation runs. Speed grows with how
// deep the pointer is in the edge margin: depth 15 with direction 1 gives (15+1)*15 = 240. This
// control becomes the animation's root, so each step replays its drag.
void LControl::ApplyAutoScroll(LControl* subject, const AutoScrollRequest& request)
{
    if (!subject)
        return;
    RCPtr<LControl> keep(subject);
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (request.direction[axis] == 0)
        {
            subject->StopScrollAnimation(axis);
            continue;
        }
        RectT<double> range;
        subject->GetScrollRange(range, this);
        const double start = axis == 0 ? range.x : range.y;
        const double extent = axis == 0 ? range.width : range.height;
        const double speed = (request.depth[axis] + 1.0) * 15.0 * request.direction[axis];
        subject->StartScrollAnimation(axis, speed, start + extent, start, RCPtr<LControl>(this));
    }
}

void LControl::StepScrollAnimations()
{
    LControlServices& services = LControlServices::Get();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        MotionState::ScrollAnimation& a = Motion().scroll[axis];
        if (!a.animating)
            continue;
        const double now = services.GetTime();
        const double elapsed = now - a.stepTime;
        a.stepTime = now;
        // The fractional remainder carries over so slow speeds still move. Speed 165 over 0.01
        // gives 1.65, so a step of 2 and a remainder of -0.35. The next 1.65 becomes 1.3, so a
        // step of 1 and a remainder of 0.3.
        const double exact = a.speed * elapsed + a.remainder;
        const double step = std::round(exact);
        a.remainder = exact - step;
        if (step != 0)
        {
            PointT<double> offset = GetScrollOffset();
            double& value = axis == 0 ? offset.x : offset.y;
            // Taking the max of the two bounds keeps std::clamp's requirement that the low bound
            // is not above the high one when the maximum lies below the minimum.
            value = std::clamp(value + step, a.minimum, std::max(a.minimum, a.maximum));
            SetScrollOffset(offset);
            // The dragged control keeps following the pointer over the content that moved.
            RCPtr<LControl> root = Motion().scroll[axis].root;
            if (root && root->MotionView().dragging[0] && root->MotionView().dragMode != DragNone)
            {
                if (RCPtr<LRootWindow> window = root->GetRootWindow())
                {
                    PointT<double> origin;
                    root->GetWindowPosition(origin);
                    const PointT<int32_t> pointer = window->GetCursorPosition();
                    RCPtr<LPointWithModifiersParam> move;
                    LPointWithModifiersParam::Create(
                        move, static_cast<int32_t>(std::round(pointer.x - origin.x)),
                        static_cast<int32_t>(std::round(pointer.y - origin.y)), window->GetModifierKeys(), 0);
                    root->ProcessDrag(move);
                }
            }
        }
        // The drag step above may have stopped or restarted this axis.
        if (!Motion().scroll[axis].animating || !Motion().scroll[axis].kinetic)
            continue;
        // A fling keeps its speed for a second, then slows down.
        if (static_cast<int32_t>(services.GetMilliseconds() - Motion().releaseTime) > 1000)
        {
            // A step of 40 makes a speed of 1500 drop to 1460. The axis stops when the speed
            // reaches zero or would change sign.
            const double drop = std::round(Motion().kineticFactor * elapsed);
            const double slower = a.speed > 0 ? a.speed - drop : a.speed + drop;
            if (slower == 0 || (slower > 0) != (a.speed > 0))
                StopScrollAnimation(axis);
            else
                a.speed = slower;
        }
    }
}

Handled LControl::OnIdleNotification(const ConstRCPtr<LNotificationDistributor>&,
                                     const ConstRCPtr<LNotification>&)
{
    // Keeps this control alive while the steps and removals run, since they may release it.
    RCPtr<LControl> self(this);
    StepScrollAnimations();
    ProcessPendingRemovals();
    // OnIdle runs only if a request is still left after the animations had their chance to stop.
    if (m_idleRequestCount > 0)
        OnIdle();
    return Handled::No;
}

} // namespace VX
