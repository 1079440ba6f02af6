// Drag and drop of a control (drag mode 1): the dragged control floats above its window and
// follows the pointer; the control beneath it that accepts it is told the drag's enter, moves,
// leave and drop, and scrolls while the pointer stays near its edges.
#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VX
{

namespace
{

bool IsInside(const LControl* control, const LControl* ancestor)
{
    for (const LControl* c = control; c; c = c->GetParent().Get())
        if (c == ancestor)
            return true;
    return false;
}

bool ClipsToParent(const LControl& control)
{
    return !control.GetLayout() || control.GetLayout()->m_clipToParent;
}

PointT<int32_t> WholePoint(const PointT<double>& point)
{
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return PointT<int32_t>(static_cast<int32_t>(std::clamp(std::round(point.x), low, high)),
                           static_cast<int32_t>(std::clamp(std::round(point.y), low, high)));
}

// Makes controls transparent to the pointer for the scope's life and restores their flags.
class HitTestHider
{
public:
    void Hide(const RCPtr<LControl>& control)
    {
        m_saved.emplace_back(control, control->IsHitTestDisabled());
        control->SetHitTestDisabled(true);
    }
    ~HitTestHider()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->first->SetHitTestDisabled(it->second);
    }

private:
    std::vector<std::pair<RCPtr<LControl>, bool>> m_saved;
};

// The control under the window point with the dragged control (and all inside it) and the
// visited controls looked through.
RCPtr<LControl> HitBeneath(LRootWindow& window, LControl* dragged,
                           const std::vector<RCPtr<LControl>>& visited, const PointT<double>& windowPoint,
                           PointT<int32_t>& local)
{
    HitTestHider hider;
    std::vector<RCPtr<LControl>> hidden;
    dragged->CollectDescendants(hidden);
    hider.Hide(RCPtr<LControl>(dragged));
    for (const RCPtr<LControl>& control : hidden)
        hider.Hide(control);
    for (const RCPtr<LControl>& control : visited)
        hider.Hide(control);
    return window.HitTest(local, WholePoint(windowPoint), false);
}

} // namespace

RCPtr<LControl> LControl::FindDropTarget(LControl* dragged, const PointT<double>& windowPoint)
{
    RCPtr<LControl> candidate(this);
    std::vector<RCPtr<LControl>> visited;
    // A control is never dropped into itself or into one of its own children.
    while (candidate && (IsInside(candidate.Get(), dragged) || !candidate->CanAcceptDrop(dragged)))
    {
        if (ClipsToParent(*candidate))
        {
            candidate = candidate->GetParent();
            continue;
        }
        // A control outside its parent hands the search to what lies beneath it.
        if (std::find(visited.begin(), visited.end(), candidate) != visited.end())
            return nullptr;
        std::vector<RCPtr<LControl>> inside;
        candidate->CollectDescendants(inside);
        visited.push_back(candidate);
        visited.insert(visited.end(), inside.begin(), inside.end());
        RCPtr<LRootWindow> window = candidate->GetRootWindow();
        if (!window)
            return nullptr;
        PointT<int32_t> local;
        RCPtr<LControl> found = HitBeneath(*window, dragged, visited, windowPoint, local);
        if (found && std::find(visited.begin(), visited.end(), found) != visited.end())
            return nullptr;
        candidate = found;
    }
    return candidate;
}

namespace
{

// The window of the program under a pointer that left the dragged control's window, and the
// pointer in its client coordinates: the active window first, then the later windows first. None
// while a modal window runs (the other windows take no input then).
RCPtr<LRootWindow> FindWindowBeneath(const RCPtr<LRootWindow>& own, const PointT<double>& windowPoint,
                                     PointT<double>& point)
{
    const RectT<int32_t> area = own->GetClientArea();
    if (windowPoint.x >= 0 && windowPoint.y >= 0 && windowPoint.x < area.width && windowPoint.y < area.height)
        return own;
    LControlServices& services = LControlServices::Get();
    std::vector<RCPtr<LRootWindow>> windows = services.GetRootWindows();
    for (const RCPtr<LRootWindow>& window : windows)
        if (window->GetOSWindow() && window->GetOSWindow()->IsModal())
            return own;
    std::reverse(windows.begin(), windows.end());
    if (RCPtr<LRootWindow> active = services.GetActiveRootWindow())
        windows.insert(windows.begin(), active);
    const double screenX = area.x + windowPoint.x;
    const double screenY = area.y + windowPoint.y;
    for (const RCPtr<LRootWindow>& window : windows)
    {
        if (window == own || !window->GetOSWindow())
            continue;
        const RectT<int32_t> other = window->GetClientArea();
        const double x = screenX - other.x;
        const double y = screenY - other.y;
        if (x >= 0 && y >= 0 && x < other.width && y < other.height)
        {
            point = PointT<double>(x, y);
            return window;
        }
    }
    return own;
}

} // namespace

void LControl::TrackDropTarget(const PointT<double>& ownWindowPoint, AutoScrollRequest& request)
{
    RCPtr<LRootWindow> ownWindow = GetRootWindow();
    if (!ownWindow)
        return;
    // The drop may go to another window of the program.
    PointT<double> windowPoint = ownWindowPoint;
    RCPtr<LRootWindow> window = FindWindowBeneath(ownWindow, ownWindowPoint, windowPoint);
    PointT<int32_t> local;
    RCPtr<LControl> under = HitBeneath(*window, this, {}, windowPoint, local);
    RCPtr<LControl> target;
    PointT<double> point(local.x, local.y);
    if (under)
    {
        target = under->FindDropTarget(this, windowPoint);
        if (target && target != under)
            target->GetRelativePosition(under.Get(), point);
    }
    if (target != Motion().dropTarget || !Motion().dropTracked)
    {
        Motion().dropTracked = true;
        if (RCPtr<LControl> old = Motion().dropTarget)
        {
            old->StopScrollAnimation(0);
            old->StopScrollAnimation(1);
            old->OnDragLeave(this);
        }
        Motion().dropTarget = target;
        SetWindowCursor(target ? u"UI_CURSOR_DROP_MOVE" : u"UI_CURSOR_NO_DROP");
        if (target)
            target->OnDragEnter(this);
    }
    // The hooks may have ended the drag.
    if (!target || target != Motion().dropTarget)
        return;
    target->OnDragOver(this, windowPoint.x, windowPoint.y);
    // Near an edge of the target's visible client area, the target scrolls that way.
    const int32_t directions = target->GetDragScrollDirections(this);
    RectT<double> client;
    target->GetLookClientRect(client, -1);
    const double q[2] = {point.x - client.x, point.y - client.y};
    const double extent[2] = {client.width, client.height};
    const int32_t farBits[2] = {0x4, 0x20};
    const int32_t nearBits[2] = {0x8, 0x10};
    constexpr double margin = 30.0;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (q[axis] >= extent[axis] - margin && (directions & farBits[axis]))
        {
            request.direction[axis] = 1;
            request.depth[axis] = q[axis] - (extent[axis] - margin);
        }
        else if (q[axis] <= margin && (directions & nearBits[axis]))
        {
            request.direction[axis] = -1;
            request.depth[axis] = margin - q[axis];
        }
    }
}

void LControl::EndDropDrag()
{
    RCPtr<LControl> self(this);
    Motion().dropDragActive = false;
    SetWindowCursor(u"UI_CURSOR_ARROW");
    if (!Motion().dragSaved[0])
        SetClipToParent(true);
    // The control lands at its new place in the content; the axes the drag docked are undocked.
    if (m_parent && m_layout)
    {
        const PointT<double> scroll = m_parent->GetScrollOffset();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (Motion().dragSaved[1 + axis])
                continue;
            PositionSpec position;
            SizeSpec size;
            m_layout->GetAxisSpecs(axis, position, size);
            position.docked = false;
            position.abs += axis == 0 ? scroll.x : scroll.y;
            SetAxisSpecs(axis, position, size);
        }
    }
    if (RCPtr<LControl> target = Motion().dropTarget)
    {
        target->StopScrollAnimation(0);
        target->StopScrollAnimation(1);
        // A refused drop is not reported further.
        target->OnDrop(this);
        target->OnDragLeave(this);
    }
    Motion().dropTarget = nullptr;
    Motion().dropTracked = false;
}

void LControl::SetWindowCursor(const char16_t* name)
{
    if (RCPtr<LRootWindow> window = GetRootWindow())
        window->SetCursor(LControlServices::Get().GetCursor(String(name)));
}

} // namespace VX
