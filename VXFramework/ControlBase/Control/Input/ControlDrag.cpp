// Drags of a left press: moving or sizing the control inside its parent's visible area (with the
// parent scrolling near its edges), dragging it onto a drop target, or scrolling its own content.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/Extents.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include <algorithm>
#include <cmath>

namespace VX
{

// Only stores the values; ProcessDrag reads them. Axis bits: 1 moves x, 2 moves y, 4 and 8 size
// the far and near x edges, 0x20 and 0x10 size the far and near y edges. ScrollContent and
// StartKineticScrolling accept only the exact values 1, 2 or 3.
VXRESULT LControl::SetDragMode(int32_t mode, int32_t axes)
{
    Motion().dragMode = mode;
    Motion().dragAxes = axes;
    return S_OK;
}

// Snapshots the size, the parent scroll and the four absolute layout specs. ProcessDrag adds each
// drag offset to this start state instead of to the current state.
void LControl::BeginDrag()
{
    if (Motion().dragging[0] && m_parent)
    {
        Motion().dragStartSize = PointT<double>(m_rect.width, m_rect.height);
        Motion().dragStartParentScroll = m_parent->GetScrollOffset();
    }
    if (Motion().dragMode == DragAndDrop && m_parent && m_layout)
        BeginDropDrag();
    if (m_layout)
    {
        Motion().dragStartSpecs[0] = m_layout->m_xPositionAbs;
        Motion().dragStartSpecs[1] = m_layout->m_yPositionAbs;
        Motion().dragStartSpecs[2] = m_layout->m_xSizeAbs;
        Motion().dragStartSpecs[3] = m_layout->m_ySizeAbs;
    }
}

void LControl::BeginDropDrag()
{
    Motion().dropTarget = nullptr;
    Motion().dropTracked = false;
    Motion().dropDragActive = true;
    // The control floats above everything and stays under the pointer whatever the parent scrolls.
    Motion().dragSaved[0] = !m_layout->m_clipToParent;
    SetClipToParent(false);
    const PointT<double>& scroll = m_parent->GetScrollOffset();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        PositionSpec position;
        SizeSpec size;
        m_layout->GetAxisSpecs(axis, position, size);
        Motion().dragSaved[1 + axis] = position.docked;
        if (!position.docked)
        {
            position.docked = true;
            // Docking pins the control to the visible area. With rect.x 120 and scroll.x 40, abs
            // becomes 80.
            position.abs = axis == 0 ? m_rect.x - scroll.x : m_rect.y - scroll.y;
            SetAxisSpecs(axis, position, size);
        }
    }
}

void LControl::RebaseDrag()
{
    // Folds the delta so far into the press point and snapshots again, so later deltas measure
    // from the current state. A pressPoint of 10 with a delta of 25 becomes 35 with a delta of 0.
    Motion().pressPoint = PointT<double>(Motion().pressPoint.x + Motion().dragDelta.x,
                                         Motion().pressPoint.y + Motion().dragDelta.y);
    Motion().dragDelta = PointT<double>(0, 0);
    if (m_parent)
    {
        Motion().dragStartSize = PointT<double>(m_rect.width, m_rect.height);
        Motion().dragStartParentScroll = m_parent->GetScrollOffset();
    }
    if (m_layout)
    {
        Motion().dragStartSpecs[0] = m_layout->m_xPositionAbs;
        Motion().dragStartSpecs[1] = m_layout->m_yPositionAbs;
        Motion().dragStartSpecs[2] = m_layout->m_xSizeAbs;
        Motion().dragStartSpecs[3] = m_layout->m_ySizeAbs;
    }
}

void LControl::ProcessDrag(const RCPtr<LPointWithModifiersParam>& param)
{
    if (!param || Motion().dragMode < DragAndDrop || Motion().dragMode > DragScrollContent)
        return;
    if (Motion().dragMode == DragScrollContent)
    {
        ScrollContent(param);
        return;
    }
    // Move and size drags need a parent and a layout. A drop-mode drag also needs BeginDropDrag to
    // have activated it.
    if (!m_parent || !m_layout || (Motion().dragMode == DragAndDrop && !Motion().dropDragActive))
        return;
    RCPtr<LControl> self(this);
    RCPtr<LControl> parent = m_parent;
    Motion().inProcessDrag = true;
    const PointT<double> p(Saturate(param->x), Saturate(param->y));
    PointT<double> origin;
    GetWindowPosition(origin);
    const PointT<double> w(p.x + origin.x, p.y + origin.y);
    // The pointer's offset since the press, in parent coordinates. A control at x 100, a local
    // pointer at 5 and a press at 102 give 3.
    double d[2] = {m_rect.x + p.x - Motion().pressPoint.x, m_rect.y + p.y - Motion().pressPoint.y};
    AutoScrollRequest request;
    const PointT<double> scroll = parent->GetScrollOffset();
    if (Motion().dragMode != DragAndDrop)
    {
        // The grabbed point stays inside the parent's visible area.
        RectT<double> area;
        parent->GetViewportRect(area);
        area.x += scroll.x;
        area.y += scroll.y;
        const RectT<double> visible = area;
        ConstrainDragRect(area);
        // The bounds keep pressPoint plus d inside the constrained area. An area spanning 0 to 300
        // with pressPoint.x 50 allows d from -50 to 250.
        double lower[2] = {area.x - Motion().pressPoint.x, area.y - Motion().pressPoint.y};
        double upper[2] = {area.x + area.width - Motion().pressPoint.x,
                           area.y + area.height - Motion().pressPoint.y};
        if (Motion().dragMode == DragSize || Motion().dragMode == DragSizeScrolling)
        {
            // A sized control keeps at least one pixel.
            if (Motion().dragAxes & 0x4)
                lower[0] = std::max(lower[0], 1 - Motion().dragStartSize.x);
            if (Motion().dragAxes & 0x8)
                upper[0] = std::min(upper[0], Motion().dragStartSize.x - 1);
            if (Motion().dragAxes & 0x20)
                lower[1] = std::max(lower[1], 1 - Motion().dragStartSize.y);
            if (Motion().dragAxes & 0x10)
                upper[1] = std::min(upper[1], Motion().dragStartSize.y - 1);
        }
        if (Motion().dragMode == DragMoveScrolling || Motion().dragMode == DragSizeScrolling)
            RequestParentScroll(request, visible, area, lower, upper, d);
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            const double clamped = std::clamp(d[axis], lower[axis], std::max(lower[axis], upper[axis]));
            // An axis pinned at a bound asks for no scroll.
            if (clamped != d[axis])
                request.direction[axis] = 0;
            d[axis] = clamped;
        }
        Motion().dragDelta = PointT<double>(d[0], d[1]);
    }
    const bool sizing = Motion().dragMode == DragSize || Motion().dragMode == DragSizeScrolling;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const bool docked = axis == 0 ? m_layout->m_xIsDocked : m_layout->m_yIsDocked;
        // A docked axis does not move with the parent's scroll, so the scroll gained since the
        // drag began is subtracted. After 20 pixels of scroll, position = start + d - 20.
        const double c = docked ? (axis == 0 ? scroll.x - Motion().dragStartParentScroll.x
                                             : scroll.y - Motion().dragStartParentScroll.y)
                                : 0.0;
        PositionSpec position;
        SizeSpec size;
        m_layout->GetAxisSpecs(axis, position, size);
        bool changed = false;
        if (sizing)
        {
            const int32_t farEdge = axis == 0 ? 0x4 : 0x20;
            const int32_t nearEdge = axis == 0 ? 0x8 : 0x10;
            if (Motion().dragAxes & farEdge)
            {
                size.abs = Motion().dragStartSpecs[2 + axis] + d[axis];
                changed = true;
            }
            else if (Motion().dragAxes & nearEdge)
            {
                // Moving the near edge shifts the position and shrinks the size by the same d, so
                // the far edge stays put.
                position.abs = Motion().dragStartSpecs[axis] + d[axis] - c;
                size.abs = Motion().dragStartSpecs[2 + axis] - d[axis];
                changed = true;
            }
        }
        else if (Motion().dragAxes & (axis == 0 ? 0x1 : 0x2))
        {
            position.abs = Motion().dragStartSpecs[axis] + d[axis] - c;
            changed = true;
        }
        if (changed)
            SetAxisSpecs(axis, position, size);
    }
    if (Motion().dragMode == DragAndDrop)
    {
        TrackDropTarget(w, request);
        ApplyAutoScroll(Motion().dropTarget.Get(), request);
    }
    else if (Motion().dragMode == DragMoveScrolling || Motion().dragMode == DragSizeScrolling)
    {
        // Plain move and size modes reach neither call, so they never scroll the parent.
        ApplyAutoScroll(parent.Get(), request);
    }
    ApplyDragDelta(param);
    Motion().inProcessDrag = false;
}

// Only axes with one of their move or size bits are checked. The side of the visible centre the
// pointer is on decides whether the far or the near margin applies.
void LControl::RequestParentScroll(AutoScrollRequest& request, const RectT<double>& visible,
                                   const RectT<double>& area, const double (&lower)[2],
                                   const double (&upper)[2], const double (&delta)[2])
{
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const int32_t bits = axis == 0 ? (0x1 | 0x4 | 0x8) : (0x2 | 0x10 | 0x20);
        if (!(Motion().dragAxes & bits))
            continue;
        const double vNear = axis == 0 ? visible.x : visible.y;
        const double vSize = axis == 0 ? visible.width : visible.height;
        const double aNear = axis == 0 ? area.x : area.y;
        const double aSize = axis == 0 ? area.width : area.height;
        // The pointer in the parent's content decides which edge counts.
        const double pointer = (axis == 0 ? Motion().pressPoint.x : Motion().pressPoint.y) + delta[axis];
        if (pointer > vNear + vSize * 0.5)
        {
            const double margin =
                std::clamp(30.0 + (std::trunc(vNear + vSize) - std::trunc(aNear + aSize)), 0.0, 30.0);
            if (delta[axis] >= upper[axis] - margin)
            {
                request.direction[axis] = 1;
                request.depth[axis] = delta[axis] - (upper[axis] - margin);
            }
        }
        else
        {
            const double margin = std::clamp(30.0 - (std::trunc(vNear) - std::trunc(aNear)), 0.0, 30.0);
            if (delta[axis] <= lower[axis] + margin)
            {
                request.direction[axis] = -1;
                request.depth[axis] = (lower[axis] + margin) - delta[axis];
            }
        }
    }
}

void LControl::EndDrag()
{
    // Drop drags leave the stopping of scrolls to EndDropDrag. The other modes stop the parent's
    // automatic scrolling on both axes.
    if (Motion().dragMode == DragAndDrop)
    {
        if (Motion().dropDragActive)
            EndDropDrag();
        return;
    }
    if (RCPtr<LControl> parent = m_parent)
    {
        parent->StopScrollAnimation(0);
        parent->StopScrollAnimation(1);
    }
}

void LControl::ScrollContent(const RCPtr<LPointWithModifiersParam>& param)
{
    RCPtr<LControl> self(this);
    Motion().inProcessDrag = true;
    // The tick wraps every 49.7 days: the difference of two ticks is taken modulo 2^32.
    const double elapsed = static_cast<int32_t>(Motion().moveTime - Motion().previousMoveTime) / 1000.0;
    // A zero or negative interval skips the speed and offset update, but ApplyDragDelta still
    // runs.
    if (elapsed > 0)
    {
        const PointT<double> d(m_rect.x + param->x - Motion().pressPoint.x,
                               m_rect.y + param->y - Motion().pressPoint.y);
        // The content follows the pointer.
        const PointT<double> m(Motion().dragDelta.x - d.x, Motion().dragDelta.y - d.y);
        double speed[2] = {m.x / elapsed, m.y / elapsed};
        double* stored[2] = {&Motion().dragSpeed.x, &Motion().dragSpeed.y};
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // The speed is averaged with the previous one if that is nonzero and the moves came
            // within 0.2 s. -12 pixels over 0.02 s gives -600; with a previous -800 it becomes
            // -700.
            if (*stored[axis] != 0 && elapsed < 0.2)
                speed[axis] = 0.5 * speed[axis] + 0.5 * *stored[axis];
            *stored[axis] = speed[axis];
        }
        RectT<double> range;
        GetScrollRange(range, nullptr);
        PointT<double> offset = GetScrollOffset();
        if ((Motion().dragAxes == 1 || Motion().dragAxes == 3) && m.x != 0)
            offset.x = std::clamp(offset.x + m.x, range.x, range.x + range.width);
        if ((Motion().dragAxes == 2 || Motion().dragAxes == 3) && m.y != 0)
            offset.y = std::clamp(offset.y + m.y, range.y, range.y + range.height);
        SetScrollOffset(offset);
        Motion().dragDelta = d;
    }
    ApplyDragDelta(param);
    Motion().inProcessDrag = false;
}

const PointT<double>& LControl::SetScrollOffset(const PointT<double>& offset)
{
    // Offsets are kept in whole pixels. A request that rounds to the current offset returns early
    // and notifies no one.
    const PointT<double> rounded(std::round(offset.x), std::round(offset.y));
    if (rounded.x == GetScrollOffset().x && rounded.y == GetScrollOffset().y)
        return GetScrollOffset();
    RCPtr<LControl> self(this);
    // Children moved by the scroll are not new content: the extent stays as it is meanwhile.
    struct ScrollingScope
    {
        bool& flag;
        bool before;
        ~ScrollingScope() { flag = before; }
    } scrolling{m_scrollingNow, m_scrollingNow};
    m_scrollingNow = true;
    InvalidateOutsideParent();
    const PointT<double> old = GetScrollOffset();
    Extras().scrollOffset = rounded;
    // Children are told in reverse insertion order, with the old and the new offset.
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        RCPtr<LControl>(m_children.GetAt(i, ChildControlList::Insertion))->OnParentScroll(old, rounded);
    InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), !m_layout || m_layout->m_clipToParent);
    OnScrollOffsetChange(old, rounded);
    Notify(Nid::ScrollOffsetChange, RCPtr<LRefCountedObject>());
    // The hover follows the content that moved under the pointer.
    if (RCPtr<LRootWindow> window = GetRootWindow(); window && window->GetHoverControl())
    {
        PointT<double> origin;
        GetWindowPosition(origin);
        const PointT<int32_t> pointer = window->GetCursorPosition();
        const double x = pointer.x - origin.x;
        const double y = pointer.y - origin.y;
        // The hit test is redone only while the pointer is inside this control. It refreshes the
        // hover, and its local result is unused.
        if (x >= 0 && y >= 0 && x < m_rect.width && y < m_rect.height)
        {
            PointT<int32_t> local;
            window->HitTest(local, pointer, true);
        }
    }
    return GetScrollOffset();
}

void LControl::OnParentScroll(const PointT<double>&, const PointT<double>&)
{
    // Docked children are positioned against the visible area, so a scroll moves them and their
    // layout is redone.
    if (m_layout && (m_layout->m_xIsDocked || m_layout->m_yIsDocked))
        UpdateLayout();
}

void LControl::GetScrollRange(RectT<double>& out, LControl*)
{
    // An effectively unbounded range with whole numbers that a double still holds exactly. With
    // it, the clamps in ScrollContent only stop negative offsets.
    constexpr double unbounded = 4503599627370496.0; // 2^52
    out = RectT<double>(0, 0, unbounded, unbounded);
}

} // namespace VX
