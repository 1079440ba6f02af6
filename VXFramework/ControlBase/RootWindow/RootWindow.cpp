/*
 * Connects one native window to one control tree. Invalidations from any thread collect in a
 * mutex-guarded region that TakeDirtyRegion empties and merges. Paint then clips to the root
 * control and draws the tree in passes, with floating controls last by z-order. While a root
 * control is installed the window holds one internal reference. SetRootControl and
 * ReleaseInternalReferences return that reference and clear the focus, hover, capture and tool-tip
 * pointers.
 */
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Renderer/AutoClip.h"
#include "VXFramework/Renderer/RenderContextInfo.h"
#include "VXFramework/Renderer/Renderer.h"

#include <algorithm>
#include <climits>

namespace VX
{

namespace
{

// True when control is ancestor itself or lies anywhere below it, found by climbing parents.
bool IsWithin(const LControl* control, const LControl* ancestor)
{
    for (; control; control = control->GetParent().Get())
        if (control == ancestor)
            return true;
    return false;
}

} // namespace

LRootWindow::LRootWindow(const RCPtr<LRenderer>& renderer, IWindowOSServices* osWindow)
    : m_renderer(renderer), m_osWindow(osWindow)
{
    // The window distributes its own queue's notifications and registers with the control
    // services; the destructor unregisters.
    SetDistributor(this);
    LControlServices::Get().AddRootWindow(this);
}

LRootWindow::~LRootWindow()
{
    LControlServices::Get().RemoveRootWindow(this);
}

VXRESULT LRootWindow::ReleaseInternalReferences()
{
    // Runs inside a release, often from a destructor: every step is taken even when one before it
    // fails for lack of memory, and nothing escapes.
    LControlServices::Get().RemoveRootWindow(this);
    try
    {
        Shutdown();
    }
    catch (...)
    {
    }
    try
    {
        SetRootControl(nullptr);
    }
    catch (...)
    {
    }
    m_osWindow = nullptr;
    m_focusControl = m_lastFocusControl = m_hoverControl = m_captureControl = nullptr;
    m_toolTipOwner = nullptr;
    try
    {
        DetachAllClients();
    }
    catch (...)
    {
    }
    return OnlyCallerReferenceLeft();
}

// --- Painting and dirty regions

RectT<int32_t> LRootWindow::GetClientArea()
{
    // Invalidations come from any thread and read the client area on their way.
    MutexLock lock(m_dirtyLock);
    // Refreshed from the native window on each call; without one, the last stored rectangle is
    // returned, which starts as 1024 by 768.
    if (m_osWindow)
    {
        const RectT<int32_t> client = m_osWindow->GetClientRect();
        const PointT<int32_t> origin = m_osWindow->ClientToScreen(PointT<int32_t>(0, 0));
        m_clientRect = {origin.x, origin.y, client.width, client.height};
    }
    return m_clientRect;
}

void LRootWindow::Invalidate(const RectT<int32_t>& rect)
{
    const RectT<int32_t> area = GetClientArea();
    RectT<int32_t> cut;
    // Clipped in client coordinates (origin 0, 0): an area of 800 by 600 and a rect of (790, 10,
    // 20, 20) give (790, 10, 10, 20); no overlap returns.
    if (!RectT<int32_t>::Intersect(cut, rect, RectT<int32_t>(0, 0, area.width, area.height)))
        return;
    {
        MutexLock lock(m_dirtyLock);
        m_dirtyRegion.AddRect(RectEdges(cut.x, cut.y, cut.x + cut.width, cut.y + cut.height));
    }
    if (m_osWindow)
        m_osWindow->InvalidateRect(cut);
}

VXRESULT LRootWindow::InvalidateAll()
{
    const RectT<int32_t> area = GetClientArea();
    Invalidate(RectT<int32_t>(0, 0, area.width, area.height));
    return m_osWindow ? m_osWindow->Redraw() : S_OK;
}

void LRootWindow::TakeDirtyRegion(RectRegion& out)
{
    // exchange clears the flag as it reads it, so one request causes one full invalidation.
    // Invalidate locks on its own, so this runs before the lock below is taken.
    if (m_repaintAll.exchange(false))
    {
        const RectT<int32_t> area = GetClientArea();
        Invalidate(RectT<int32_t>(0, 0, area.width, area.height));
    }
    MutexLock lock(m_dirtyLock);
    // Taken and cleared under one lock: an invalidation arriving meanwhile lands in the next take.
    out.Clear();
    out.AppendRegion(m_dirtyRegion);
    m_dirtyRegion.Clear();
    // Rectangles added one by one fragment each other; merged into bands, a part is drawn once per
    // band instead of once per fragment. Every control is tested against every rectangle, so past
    // a few dozen rectangles one rectangle around them all is cheaper to draw.
    out.Normalize();
    // Example: 40 rectangles left after normalizing exceed 32 and become their one bounding
    // rectangle.
    if (out.GetCount() > MaxDirtyRectangles)
    {
        RectEdges bounds;
        out.GetBounds(bounds);
        out.Clear();
        out.AddRect(bounds);
    }
}

void LRootWindow::Paint(const RectRegion& region)
{
    if (!m_rootControl || region.IsEmpty() || !m_renderer)
        return;
    LRenderContextInfo* context = m_renderer->GetTopContext();
    if (!context)
        return;
    // Never drawn re-entrantly: a paint asked for during a drawing comes later, whole.
    if (m_painting || !context->GetSavedStates().empty())
    {
        // The whole window is invalidated so the skipped area is drawn on a later paint.
        if (m_osWindow)
            m_osWindow->InvalidateAll();
        return;
    }
    // Held so that drawing which releases the window or swaps the root control cannot destroy
    // either mid-paint.
    RCPtr<LRootWindow> self(this);
    RCPtr<LControl> root = m_rootControl;
    const RectT<int32_t> rootRect = root->GetRect().ToLong();
    // 64-bit edges keep x + width from overflowing. Example: root (0, 0, 800, 600) cut by bounds
    // (100, 50)-(300, 900) clips to (100, 50, 200, 550).
    int64_t left = rootRect.x;
    int64_t top = rootRect.y;
    int64_t right = int64_t(rootRect.x) + rootRect.width;
    int64_t bottom = int64_t(rootRect.y) + rootRect.height;
    RectEdges bounds;
    if (region.GetBounds(bounds))
    {
        left = std::max<int64_t>(left, bounds.left);
        top = std::max<int64_t>(top, bounds.top);
        right = std::min<int64_t>(right, bounds.right);
        bottom = std::min<int64_t>(bottom, bounds.bottom);
    }
    const RectT<int32_t> area = GetClientArea();
    m_painting = true;
    {
        CAutoClip clip(m_renderer, RectT<double>(0, 0, area.width, area.height),
                       RectT<double>(double(left), double(top), double(right - left), double(bottom - top)),
                       nullptr, false);
        DrawPass(root, region, false);
    }
    m_painting = false;
}

void LRootWindow::DrawPass(const RCPtr<LControl>& control, const RectRegion& region, bool pass)
{
    // A list per pass: the nested passes of floating controls need lists of their own.
    std::vector<RCPtr<LControl>> floating;
    // Floating controls collected by Draw are drawn after it returns, over what it drew.
    control->Draw(m_renderer, region, floating, pass);
    // Stable sort by ascending z-order: higher values draw later and so on top, and equal values
    // keep their collected order.
    std::stable_sort(floating.begin(), floating.end(),
                     [](const RCPtr<LControl>& a, const RCPtr<LControl>& b)
                     { return a->GetLayout()->m_zOrder < b->GetLayout()->m_zOrder; });
    for (const RCPtr<LControl>& child : floating)
    {
        const LControl* parent = child->GetParent().Get();
        PointT<double> origin;
        if (parent)
        {
            // The origin is the parent's root origin plus its look client corner, both in whole
            // pixels, minus its scroll offset. Example: (10, 20) + (5, 5) - (0, 30) gives (15,
            // -5).
            parent->GetRootOrigin(origin);
            RectT<double> client;
            parent->GetLookClientRect(client, -1);
            const PointT<int32_t> at = origin.ToLong();
            const PointT<int32_t> corner = PointT<double>(client.x, client.y).ToLong();
            origin = {double(at.x) + corner.x - parent->GetScrollOffset().x,
                      double(at.y) + corner.y - parent->GetScrollOffset().y};
        }
        const RectT<double>& rect = child->GetRect();
        // Clips to the child's rectangle placed at that origin; the PopClip after the nested pass
        // restores the parent's clip.
        m_renderer->PushClip(RectT<double>(origin.x, origin.y, rect.width, rect.height), rect, nullptr,
                             false);
        if (LRenderContextInfo* context = m_renderer->GetTopContext())
        {
            // The floating control starts from full opacity; its own alpha applies in its Draw.
            context->GetState().factor = 1.0f;
            context->GetState().stencilActive = false;
        }
        // A floating control's own floating children get a nested pass with a fresh list.
        DrawPass(child, region, true);
        m_renderer->PopClip();
    }
}

VXRESULT LRootWindow::SetRootControl(const RCPtr<LControl>& control)
{
    // Keeps the window alive: removing the internal reference below may drop the last other one.
    RCPtr<LRootWindow> self(this);
    // Cleared first: these may point into the tree about to be closed.
    m_focusControl = m_lastFocusControl = m_hoverControl = m_captureControl = nullptr;
    m_toolTipOwner = nullptr;
    if (RCPtr<LControl> old = m_rootControl)
    {
        m_rootControl = nullptr;
        // The reference counted while a root control is installed is returned before Close,
        // whether Close succeeds or not.
        RemoveInternalReference();
        try
        {
            old->Close();
        }
        catch (...)
        {
            // Closing failed half-way (short of memory): the control lets go of the window all the
            // same, or the two would keep each other alive.
            if (!old->GetParent() && old->GetRootWindow().Get() == this)
                old->AttachToRootWindow(nullptr);
            throw;
        }
        if (m_hotKeyManager)
            m_hotKeyManager->RemoveAllBindings();
    }
    if (!control)
        return S_OK;
    m_rootControl = control;
    bool counted = false;
    try
    {
        // The window's shortcuts come with its control.
        if (const RCPtr<LStringTable> table = control->GetStringTable())
            GetHotKeyManager()->LoadBindings(table.Get(), String(u"GHK"));
        if (!control->GetRootWindow())
            control->AttachToRootWindow(self);
        control->FillClientArea();
        // With no focused control yet, the root control takes the focus if the native window has
        // it; otherwise the native window is asked for the focus.
        if (!m_focusControl && m_osWindow)
        {
            if (m_osWindow->HasFocus())
                control->SetFocus(true);
            else
                m_osWindow->SetFocus();
        }
        // counted records whether the reference was added, so the handler below removes it only
        // then.
        AddInternalReference();
        counted = true;
        const RectT<int32_t> area = GetClientArea();
        Invalidate(RectT<int32_t>(0, 0, area.width, area.height));
    }
    catch (...)
    {
        // A control that could not be set up (short of memory) does not stay half in the window:
        // the window is left without one, as before.
        m_focusControl = m_lastFocusControl = m_hoverControl = m_captureControl = nullptr;
        m_toolTipOwner = nullptr;
        m_rootControl = nullptr;
        if (counted)
            RemoveInternalReference();
        // Only a top-level control attached to this window is detached, leaving a control owned
        // elsewhere untouched.
        if (!control->GetParent() && control->GetRootWindow().Get() == this)
            control->AttachToRootWindow(nullptr);
        // A failure while removing bindings is swallowed so the original exception is the one
        // rethrown.
        if (m_hotKeyManager)
            try
            {
                m_hotKeyManager->RemoveAllBindings();
            }
            catch (...)
            {
            }
        throw;
    }
    return S_OK;
}

VXRESULT LRootWindow::CreateRootControl(const String& name)
{
    RCPtr<LControl> control;
    // An empty name leaves control null, so any current root control is removed.
    if (!name.IsEmpty())
        control = LControlServices::Get().CreateNamedControl(name, this);
    return SetRootControl(control);
}

void LRootWindow::SetClientRect(const RectT<int32_t>& rect)
{
    if (!m_osWindow)
        return;
    const RectT<int32_t> area = GetClientArea();
    if (rect == area)
        return;
    m_osWindow->SetClientRect(rect);
    if (m_rootControl)
        m_rootControl->InvalidateRect(
            RectT<double>(0, 0, m_rootControl->GetRect().width, m_rootControl->GetRect().height), true);
}

void LRootWindow::OnSize(const PointT<int32_t>& size)
{
    if (RCPtr<LControl> root = m_rootControl)
        root->HandleWindowResize(size);
}

bool LRootWindow::ConstrainClientSize(PointT<int32_t>& size)
{
    const PointT<int32_t> proposal = size;
    if (RCPtr<LControl> root = m_rootControl; root && root->GetLayout())
    {
        const RectT<int32_t> area = GetClientArea();
        LControlServices& services = LControlServices::Get();
        const RectT<int32_t> work = services.GetWorkArea();
        const PointT<int32_t> cursor = services.GetCursorPos();
        RectT<double> rect;
        // Layout runs over a work-area-sized rectangle placed at minus the client origin, with the
        // cursor in client coordinates. Minimum and then maximum sizes are applied to the result.
        root->ComputeLayout(root->GetLayout().Get(),
                            RectT<double>(-double(area.x), -double(area.y), work.width, work.height),
                            PointT<double>(proposal.x, proposal.y), PointT<double>(0, 0), true,
                            PointT<double>(double(cursor.x) - area.x, double(cursor.y) - area.y), rect);
        rect.Normalize();
        PointT<double> position(rect.x, rect.y);
        PointT<double> extent(rect.width, rect.height);
        root->ApplyMinimumSize(position, extent);
        root->ApplyMaximumSize(position, extent);
        size = extent.ToLong();
    }
    // Example: with no root control, a proposal of (0, 300) becomes (1, 300) and the call returns
    // true.
    size.x = std::max(size.x, 1);
    size.y = std::max(size.y, 1);
    return !(size == proposal);
}

// --- What controls ask

RCPtr<LControl> LRootWindow::HitTest(PointT<int32_t>& local, const PointT<int32_t>& point, bool updateHover)
{
    RCPtr<LControl> found;
    if (RCPtr<LControl> root = m_rootControl)
    {
        // The point is shifted into the root's coordinates in 64 bits and saturated, so a point
        // far outside cannot wrap.
        const PointT<int32_t> at = PointT<double>(root->GetRect().x, root->GetRect().y).ToLong();
        int32_t bestZ = INT_MIN;
        found = root->HitTest(
            PointT<int32_t>(SaturateToLong(int64_t(point.x) - at.x), SaturateToLong(int64_t(point.y) - at.y)),
            true, local, bestZ);
    }
    if (updateHover)
        SetHoverControl(found);
    return found;
}

VXRESULT LRootWindow::SetHoverControl(const RCPtr<LControl>& control)
{
    RCPtr<LControl> target = control;
    // While a control holds the capture, only it can be the hover control; any other candidate
    // becomes none.
    if (m_captureControl && target.Get() != m_captureControl.Get())
        target = nullptr;
    if (target.Get() == m_hoverControl.Get())
        return S_OK;
    UpdateToolTipOwner(target);
    RCPtr<LControl> old = m_hoverControl;
    m_hoverControl = target;
    // A control no longer in any tree is not told it lost the hover.
    if (old && (old->GetParent() || old->GetRootWindow()))
        old->SetHover(false);
    if (target)
        target->SetHover(true);
    return S_OK;
}

VXRESULT LRootWindow::SetCaptureControl(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    // A different previous capturer is told its capture ended; setting the same control again does
    // nothing more.
    if (RCPtr<LControl> old = m_captureControl; old && old.Get() != control.Get())
        old->EndCapture();
    m_captureControl = control;
    return S_OK;
}

VXRESULT LRootWindow::ReleaseCaptureControl()
{
    m_captureControl = nullptr;
    return S_OK;
}

void LRootWindow::SetFocusControl(const RCPtr<LControl>& control)
{
    m_focusControl = control;
}

void LRootWindow::ClearFocusControl()
{
    // The last focus is overwritten only by a real control, so clearing twice keeps it.
    if (m_focusControl)
        m_lastFocusControl = m_focusControl;
    m_focusControl = nullptr;
}

PointT<int32_t> LRootWindow::GetCursorPosition()
{
    if (!m_osWindow)
        return PointT<int32_t>(0, 0);
    if (m_osWindow->IsActive())
        return m_osWindow->GetCursorPos();
    // An inactive window is not told where the pointer is: the application knows.
    return m_osWindow->ScreenToClient(LControlServices::Get().GetCursorPos());
}

int32_t LRootWindow::GetMouseButtons()
{
    if (!m_osWindow)
        return 0;
    if (m_osWindow->IsActive())
        return m_osWindow->GetMouseButtons();
    LFrameworkApp* app = LFrameworkApp::Instance;
    return app ? app->GetMouseButtons() : 0;
}

intptr_t LRootWindow::SetCursor(intptr_t cursor)
{
    return m_osWindow ? m_osWindow->SetCursor(cursor) : 0;
}

void LRootWindow::ForgetControl(LControl* control)
{
    // Each held pointer is dropped when it is control or lies inside its subtree.
    for (RCPtr<LControl>* held :
         {&m_focusControl, &m_lastFocusControl, &m_hoverControl, &m_captureControl, &m_toolTipOwner})
        if (*held && IsWithin(held->Get(), control))
            *held = nullptr;
}

bool LRootWindow::ProcessEvents(bool sendIdle)
{
    RCPtr<LRootWindow> self(this);
    return Process(sendIdle);
}

namespace
{
// The focus control's edit target counts only when it declares itself one.
RCPtr<LControl> EditTargetOf(const RCPtr<LControl>& focus)
{
    RCPtr<LControl> target = focus ? focus->GetEditTarget() : RCPtr<LControl>();
    return target && target->IsEditTarget() ? target : RCPtr<LControl>();
}
} // namespace

bool LRootWindow::CanPerformEdit(int32_t operation)
{
    RCPtr<LControl> target = EditTargetOf(m_focusControl);
    return target && target->CanPerformEdit(operation);
}

VXRESULT LRootWindow::PerformEdit(int32_t operation)
{
    RCPtr<LControl> target = EditTargetOf(m_focusControl);
    // Checked again before performing, so an unsupported operation returns S_FALSE instead of
    // reaching the target.
    if (!target || !target->CanPerformEdit(operation))
        return S_FALSE;
    return target->PerformEdit(operation);
}

void LRootWindow::SetTextInputFocus(bool enabled, LControl* control, intptr_t data)
{
    if (!m_osWindow)
        return;
    // Turning input on is ignored unless the control is the focus control and visible; turning it
    // off always reaches the native window.
    if (enabled && (!control || control != m_focusControl.Get() || !control->IsVisible(1)))
        return;
    m_osWindow->SetTextInputFocus(enabled, data);
}

} // namespace VX
