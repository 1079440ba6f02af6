/*
 * Implements the control tree. Each control owns its children through a ChildControlList, which
 * indexes them by name and keeps paint and tab orders that are rebuilt lazily when its
 * modification count moves. Adding a child, detaching one or changing clipping keeps
 * m_unclippedDescendantCount current on every ancestor. A control reaches its root window through
 * the top of its tree, and its idle requests become one NID_IDLE registration with that window,
 * deferred until the tree has one. Child removals can be queued, and ProcessPendingRemovals
 * carries them out, including before a child is added to that parent.
 */
#include "VXFramework/ControlBase/Control.h"

#include "VXFramework/ControlBase/ControlServices.h"
#include "VXFramework/ControlBase/Look.h"
#include "VXFramework/ControlBase/RootWindow.h"
#include "VXFramework/ControlBase/StringTable.h"
#include "VXFramework/ControlBase/ValueParam.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/ObjectBase/Exception.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace VX
{

namespace
{

// Counts controls constructed and not yet destroyed, across threads.
std::atomic<int32_t> g_liveControls{0};

} // namespace

// --- Child list

LControl::ChildControlList::~ChildControlList() = default;

const RCPtr<LControl>& LControl::ChildControlList::GetAt(int32_t index, int32_t order) const
{
    // An out-of-range index throws, since the result is a reference and there is nothing to
    // return.
    if (index < 0 || index >= GetCount())
        VX_THROW(std::runtime_error, "", "VX::LControl::ChildControlList::GetAt");
    switch (order)
    {
    case Insertion:
        return m_items[size_t(index)];
    case Paint:
        // Paint and tab orders are tables of indexes into m_items, rebuilt on demand by Sort.
        Sort();
        return m_items[m_paintOrder[size_t(index)]];
    case Tab:
        Sort();
        return m_items[m_tabOrder[size_t(index)]];
    default:
        VX_THROW(std::runtime_error, "", "VX::LControl::ChildControlList::GetAt");
    }
}

void LControl::ChildControlList::Sort() const
{
    // Rebuilt when the list has changed since the last sort (Add, Detach and Touch raise the
    // count) or the tables no longer match the item count.
    if (m_sortedAt == m_modificationCount && m_paintOrder.size() == m_items.size())
        return;
    const size_t count = m_items.size();
    m_paintOrder.resize(count);
    m_tabOrder.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_paintOrder[i] = m_tabOrder[i] = uint32_t(i);
    // A child without layout counts as clipping, with no docked axes, z order 0 and tab stop 0.
    const auto clips = [this](uint32_t i) {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return !layout || layout->m_clipToParent;
    };
    const auto docked = [this](uint32_t i) {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return layout ? int(layout->m_xIsDocked) + int(layout->m_yIsDocked) : 0;
    };
    const auto zOrder = [this](uint32_t i) {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return layout ? layout->m_zOrder : 0;
    };
    const auto tabStop = [this](uint32_t i) {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return layout ? layout->m_tabStop : 0;
    };
    // Clipping children paint first, then children with fewer docked axes, then those with lower z
    // order; the stable sort keeps insertion order among equals. An unclipped child therefore
    // paints after every clipping one, whatever its z order.
    std::stable_sort(m_paintOrder.begin(), m_paintOrder.end(), [&](uint32_t a, uint32_t b) {
        if (clips(a) != clips(b))
            return clips(a);
        if (docked(a) != docked(b))
            return docked(a) < docked(b);
        return zOrder(a) < zOrder(b);
    });
    // Ascending tab stop, with ties kept in insertion order.
    std::stable_sort(m_tabOrder.begin(), m_tabOrder.end(),
                     [&](uint32_t a, uint32_t b) { return tabStop(a) < tabStop(b); });
    m_sortedAt = m_modificationCount;
}

VXRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child)
{
    if (!child)
        return E_INVALIDARG;
    // Names are unique among siblings, and a duplicate is refused before anything changes.
    if (m_byName.count(child->m_name))
        return E_FAIL;
    // A child without layout counts as clipping (its layout comes with its descriptor).
    const bool clips = !child->m_layout || child->m_layout->m_clipToParent;
    // The child's unclipped descendants, plus one for the child itself when it is unclipped, are
    // added to the owner and every ancestor: an unclipped child with 2 unclipped descendants adds
    // 3.
    const int32_t delta = child->m_unclippedDescendantCount + (clips ? 0 : 1);
    if (delta)
        m_owner->AdjustUnclippedCount(delta);
    child->m_parent = m_owner;
    // Each child entry holds one internal reference on the owner, which Detach gives back.
    m_owner->AddInternalReference();
    m_items.push_back(child);
    m_byName.emplace(child->m_name, child.Get());
    ++m_modificationCount;
    return S_OK;
}

void LControl::ChildControlList::Detach(LControl* child, int32_t index)
{
    const bool clips = !child->m_layout || child->m_layout->m_clipToParent;
    const int32_t delta = child->m_unclippedDescendantCount + (clips ? 0 : 1);
    if (delta)
        m_owner->AdjustUnclippedCount(-delta);
    m_byName.erase(child->m_name);
    // Keep the child alive until the owner has heard of its removal.
    RCPtr<LControl> keep(child);
    m_items.erase(m_items.begin() + index);
    ++m_modificationCount;
    m_owner->RemoveInternalReference();
    child->m_parent = nullptr;
    // The owner hears of the removal only after the child has left the list and has no parent,
    // with the index it had; keep still holds it.
    m_owner->OnChildRemoved(child, index);
}

int32_t LControl::ChildControlList::Remove(LControl* child)
{
    const int32_t index = IndexOf(child);
    if (index < 0)
        return -1;
    Detach(child, index);
    return index;
}

void LControl::ChildControlList::RemoveAll()
{
    // Detaches from the back so each index stays valid and matches the position the child had.
    while (!m_items.empty())
    {
        const int32_t index = GetCount() - 1;
        Detach(m_items.back().Get(), index);
    }
}

VXRESULT LControl::ChildControlList::RenameChild(LControl* child, const String& name)
{
    const int32_t index = IndexOf(child);
    if (index < 0)
        return E_INVALIDARG;
    // Renaming to the same name returns S_FALSE; renaming to a sibling's name returns E_FAIL and
    // changes nothing.
    if (child->m_name == name)
        return S_FALSE;
    if (m_byName.count(name))
        return E_FAIL;
    const String old = child->m_name;
    m_byName.erase(old);
    child->m_name = name;
    m_byName.emplace(name, child);
    // Only siblings after the child have their layout references renamed.
    for (size_t i = size_t(index) + 1; i < m_items.size(); ++i)
        if (m_items[i]->m_layout)
            m_items[i]->m_layout->RenameReference(old, name);
    return S_OK;
}

LControl* LControl::ChildControlList::Find(const String& name) const
{
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

int32_t LControl::ChildControlList::IndexOf(const LControl* child) const
{
    // Linear search from the back.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (m_items[size_t(i)].Get() == child)
            return i;
    return -1;
}

// --- Construction

LControl::LControl(const RCPtr<LControl>& parent, const String& name) : m_name(name), m_children(this)
{
    g_liveControls.fetch_add(1);
    LConditionsParam::Create(m_conditions, 0, 0, PointT<double>(0, 0));
    if (parent)
    {
        // The list's reference is the object's first one. A name already present is refused
        // before any reference is taken, so the refusal cannot free the object under construction.
        parent->ProcessPendingRemovals();
        if (!parent->m_children.Find(name))
            parent->m_children.Add(RCPtr<LControl>(this));
    }
    m_stringTable = LControlServices::Get().GetControlStringTable(parent.Get(), name);
}

LControl::~LControl()
{
    g_liveControls.fetch_sub(1);
}

int32_t LControl::GetLiveCount()
{
    return g_liveControls.load();
}

VXRESULT LControl::ReleaseInternalReferences()
{
    DetachAllClients();
    // Links a drag may leave between controls of the tree would keep it alive.
    m_dropTarget = nullptr;
    m_scroll[0].root = nullptr;
    m_scroll[1].root = nullptr;
    // Detaching every child gives back each child's reference on this control.
    m_children.RemoveAll();
    m_pendingRemovals.clear();
    UnregisterAll();
    return OnlyCallerReferenceLeft();
}

// --- Lookups

RCPtr<LControl> LControl::FindChild(const String& name) const
{
    // An unknown name gives an empty pointer.
    return RCPtr<LControl>(m_children.Find(name));
}

RCPtr<LControl> LControl::FindFocusedChild() const
{
    // Scans from the last child to the first and returns the first one that has or contains focus.
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
    {
        const RCPtr<LControl>& child = m_children.GetAt(i, 0);
        if (child->m_hasFocus || child->m_containsFocus)
            return child;
    }
    return nullptr;
}

RCPtr<LControl> LControl::GetFirstFocusableChild()
{
    if (m_children.GetCount() == 0)
        return nullptr;
    RCPtr<LControl> first = m_children.GetAt(0, ChildControlList::Tab);
    // Starts at the lowest tab stop and follows GetNextTabStop until a child takes or passes
    // focus; coming back to the start or reaching null ends the walk with null.
    if (first->TakesOrPassesFocus())
        return first;
    RCPtr<LControl> next = first;
    for (;;)
    {
        next = GetNextTabStop(next.Get(), false);
        if (!next || next == first)
            return nullptr;
        if (next->TakesOrPassesFocus())
            return next;
    }
}

int32_t LControl::CollectDescendants(std::vector<RCPtr<LControl>>& out) const
{
    out.clear();
    // Iterative pre-order: a deep tree must not exhaust the stack.
    std::vector<std::pair<const LControl*, int32_t>> stack{{this, 0}};
    while (!stack.empty())
    {
        auto& [control, next] = stack.back();
        // A finished control is popped; otherwise its next child is output and pushed, so each
        // child comes directly before its own descendants.
        if (next >= control->m_children.GetCount())
        {
            stack.pop_back();
            continue;
        }
        const RCPtr<LControl>& child = control->m_children.GetAt(next++, 0);
        out.push_back(child);
        stack.emplace_back(child.Get(), 0);
    }
    // The count does not include this control.
    return static_cast<int32_t>(out.size());
}

RCPtr<LRootWindow> LControl::GetRootWindow() const
{
    const LControl* control = this;
    // Only the top-level control's m_rootWindow is read.
    while (control->m_parent)
        control = control->m_parent.Get();
    return control->m_rootWindow;
}

LControl* LControl::GetTopLevelControl()
{
    LControl* control = this;
    while (control->m_parent)
        control = control->m_parent.Get();
    return control;
}

bool LControl::IsVisible(int32_t recursive) const
{
    for (const LControl* control = this; control; control = control->m_parent.Get())
    {
        // The negated comparisons also treat a NaN width or height as not visible.
        if (!control->m_layout || !control->m_layout->m_isVisible || !(control->m_rect.width > 0) ||
            !(control->m_rect.height > 0))
            return false;
        // Any value of recursive other than 1 checks only this control.
        if (recursive != 1)
            break;
    }
    return true;
}

String LControl::GetString(const String& id) const
{
    String text;
    if (m_stringTable)
        m_stringTable->GetString(id, text);
    return text;
}

RCPtr<LControl> LControl::GetEditTarget()
{
    if (IsEditTarget())
        return RCPtr<LControl>(this);
    // Climbs through the parents to the nearest edit target; null when there is none.
    return m_parent ? m_parent->GetEditTarget() : RCPtr<LControl>();
}

VXRESULT LControl::SetValueRange(double minimum, double maximum, int32_t scale)
{
    if (scale != 0 && scale != 1)
        return E_INVALIDARG;
    // Scale 1 is logarithmic (see GetValueScaled) and needs both ends above 0: (1, 1000) is
    // accepted, (0, 1000) gives E_INVALIDARG.
    if (scale == 1 && !(minimum > 0 && maximum > 0))
        return E_INVALIDARG;
    m_rangeMin = minimum;
    m_rangeMax = maximum;
    m_rangeScale = scale;
    return S_OK;
}

void LControl::AdjustUnclippedCount(int32_t delta)
{
    // Adds the delta to this control and to every ancestor up to the top.
    for (LControl* control = this; control; control = control->m_parent.Get())
        control->m_unclippedDescendantCount += delta;
}

bool LControl::SetClipToParent(bool clip)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    // An unchanged state returns at once, with no invalidation and no count change.
    if (clip == m_layout->m_clipToParent)
        return clip;
    const RectT<double> whole(0, 0, m_rect.width, m_rect.height);
    if (clip)
    {
        // The area is invalidated before the flag changes when clipping turns on, and after it
        // when clipping turns off, so both calls pass false.
        InvalidateRect(whole, m_layout->m_clipToParent);
        m_layout->m_clipToParent = true;
    }
    else
    {
        m_layout->m_clipToParent = false;
        InvalidateRect(whole, false);
    }
    if (m_parent)
    {
        // Touch makes the parent's next Sort rebuild the paint order, which depends on clipping.
        m_parent->m_children.Touch();
        // Turning clipping on takes one from the parent's and ancestors' unclipped counts; turning
        // it off adds one.
        m_parent->AdjustUnclippedCount(clip ? -1 : 1);
    }
    return clip;
}

void LControl::SetLayout(const RCPtr<LLayoutDescriptor>& layout)
{
    // A null layout counts as clipping, as in Add and Detach.
    const bool wasClipped = !m_layout || m_layout->m_clipToParent;
    m_layout = layout;
    const bool clips = !m_layout || m_layout->m_clipToParent;
    if (m_parent)
    {
        m_parent->m_children.Touch();
        if (wasClipped != clips)
            m_parent->AdjustUnclippedCount(clips ? -1 : 1);
    }
}

int32_t LControl::AddLook(const RCPtr<LLook>& look)
{
    m_looks.push_back(look);
    // Weights only grow, so weights kept from earlier looks keep their values; the result is the
    // new look's index.
    if (m_lookWeights.size() < m_looks.size())
        m_lookWeights.push_back(0.0f);
    return static_cast<int32_t>(m_looks.size()) - 1;
}

VXRESULT LControl::Close()
{
    // self keeps the control alive while leaving its parent drops the list's reference.
    RCPtr<LControl> self(this);
    SetVisible(false);
    SetClipToParent(true);
    if (m_capture)
        EndCapture();
    // A running scroll animation holds the dragged control; a closed control scrolls no more.
    StopScrollAnimation(0);
    StopScrollAnimation(1);
    RemoveAllIdleRequests();
    // A control that leaves its window must not stay its focus, hover or capture control.
    if (RCPtr<LRootWindow> window = GetRootWindow())
        window->ForgetControl(this);
    // A child leaves its parent; a top-level control is detached from its window instead.
    if (m_parent)
        return SetParent(nullptr);
    return AttachToRootWindow(nullptr);
}

void LControl::ProcessRootWindowAquired()
{
    // Requests made before the tree had a window are registered here; if registration fails they
    // are dropped.
    if (m_idleRequestCount > 0 && !m_idleRegistered)
    {
        RCPtr<LRootWindow> window = GetRootWindow();
        if (window && m_handler &&
            SUCCEEDED(m_handler->AddHandler(&LControl::OnIdleNotification, window.Get(), u"NID_IDLE")))
            m_idleRegistered = true;
        else
            m_idleRequestCount = 0;
    }
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        RCPtr<LControl>(m_children.GetAt(i, 0))->ProcessRootWindowAquired();
}

VXRESULT LControl::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                       const ConstRCPtr<LNotification>& notification)
{
    // Nothing is delivered without a handler or before the control is created, and S_OK is
    // returned either way.
    if (!m_handler || !m_created)
        return S_OK;
    // The handler may close or release this control; self keeps it alive until the call returns.
    RCPtr<LControl> self(this);
    return m_handler->HandleNotification(sender, notification);
}

VXRESULT LControl::UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid)
{
    if (m_handler && nid)
        m_handler->RemoveHandler(sender.Get(), nid);
    // Unregistering NID_IDLE from a root window clears the flag, so a later AddIdleRequest
    // registers again.
    if (nid && sender.Get() && NIDTable::Intern(nid) == NIDTable::Intern(u"NID_IDLE") &&
        dynamic_cast<const LRootWindow*>(sender.Get()))
        m_idleRegistered = false;
    return LNotificationClient::Unregister(const_cast<LNotificationDistributor*>(sender.Get()), nid);
}

void LControl::Notify(const char16_t* nid, const RCPtr<LRefCountedObject>& data)
{
    Distribute(LNotification::Create(nid, data));
}

// --- Value

VXRESULT LControl::SetValue(double value)
{
    // Values are kept in [0, 1]: -0.5 and NaN become 0, and 1.7 becomes 1.
    if (std::isnan(value) || value < 0)
        value = 0;
    else if (value > 1)
        value = 1;
    // The comparison follows the clamping, so 1.7 with a value already at 1 returns S_FALSE and
    // notifies nothing.
    if (value == m_value)
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_value = value;
    OnValueChange();
    RCPtr<LValueParam> param;
    LValueParam::Create(param, m_value, GetValueScaled());
    Notify(u"NID_VALUE_CHANGE", param);
    return S_OK;
}

double LControl::GetValueScaled() const
{
    if (m_rangeScale == 1)
        return m_rangeMin * std::pow(m_rangeMax / m_rangeMin, m_value);
    // Linear: a range of 0 to 10 at value 0.3 gives 3.
    return m_rangeMin + (m_rangeMax - m_rangeMin) * m_value;
}

// --- Idle requests

VXRESULT LControl::AddIdleRequest()
{
    // Only the first outstanding request registers; later ones only raise the count.
    if (m_idleRequestCount++ > 0 || m_idleRegistered)
        return S_OK;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window || !m_handler)
        return S_FALSE; // registered when the tree obtains its window
    if (FAILED(m_handler->AddHandler(&LControl::OnIdleNotification, window.Get(), u"NID_IDLE")))
    {
        // A failed registration forgets every request.
        m_idleRequestCount = 0;
        return E_FAIL;
    }
    m_idleRegistered = true;
    return S_OK;
}

VXRESULT LControl::RemoveIdleRequest()
{
    if (m_idleRequestCount <= 0)
        return S_FALSE;
    // The last outstanding request also unregisters from the window.
    if (--m_idleRequestCount == 0)
        RemoveAllIdleRequests();
    return S_OK;
}

void LControl::RemoveAllIdleRequests()
{
    m_idleRequestCount = 0;
    if (!m_idleRegistered)
        return;
    m_idleRegistered = false;
    if (RCPtr<LRootWindow> window = GetRootWindow())
    {
        const NID nid = NIDTable::Intern(u"NID_IDLE");
        // Both the handler's entry and the client registration are removed.
        if (m_handler)
            m_handler->RemoveHandler(window.Get(), nid);
        Unregister(window.Get(), nid);
    }
}

// --- Parents, root windows and removals

VXRESULT LControl::SetParent(const RCPtr<LControl>& parent)
{
    // Setting the same parent again returns S_FALSE; a null parent on a top-level control still
    // goes on and clears its root window.
    if (parent.Get() == m_parent.Get() && parent)
        return S_FALSE;
    RCPtr<LControl> self(this);
    // A subtree that leaves its tree gives up the focus first: the flags of the old ancestors and
    // the window's focus control would otherwise point into a tree the control no longer belongs to.
    if (HoldsFocus() && (m_parent || m_rootWindow))
        RCPtr<LControl>(GetTopLevelControl())->KillFocus();
    if (m_parent)
    {
        // Invalidated while still in the old parent, so the area it covered there is redrawn.
        InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), !m_layout || m_layout->m_clipToParent);
        // old holds the parent, because Detach clears m_parent, which could otherwise drop the
        // parent's last reference during the call.
        RCPtr<LControl> old = m_parent;
        old->m_children.Remove(this);
    }
    else
    {
        m_rootWindow = nullptr;
    }
    if (parent)
    {
        // Pending removals are carried out first, so a child waiting to leave does not hold on to
        // its name.
        parent->ProcessPendingRemovals();
        const VXRESULT added = parent->m_children.Add(self);
        // When the add is refused, the control is left without a parent.
        if (FAILED(added))
            return added;
    }
    return S_OK;
}

VXRESULT LControl::AttachToRootWindow(const RCPtr<LRootWindow>& window)
{
    // Only a top-level control can hold a root window.
    if (m_parent)
        return E_FAIL;
    m_rootWindow = window;
    if (window)
    {
        // A different control already rooted in the window takes this control's text, and the OS
        // window's title follows.
        if (window->GetRootControl() && window->GetRootControl().Get() != this)
            window->GetRootControl()->SetText(m_text);
        if (IWindowOSServices* os = window->GetOSWindow())
            os->SetTitle(m_text);
        ProcessRootWindowAquired();
    }
    return S_OK;
}

VXRESULT LControl::ScheduleChildRemoval(const RCPtr<LControl>& child)
{
    if (!child || child->m_parent.Get() != this)
        return E_INVALIDARG;
    // Capture ends and the child is hidden at once, but it stays in the child list until it is
    // processed.
    if (child->m_capture)
        child->EndCapture();
    child->SetVisible(false);
    m_pendingRemovals.push_back(child);
    // Only the first pending removal raises an idle request; ProcessPendingRemovals gives it back
    // once the list is empty.
    if (m_pendingRemovals.size() == 1)
        AddIdleRequest();
    return S_OK;
}

VXRESULT LControl::ProcessPendingRemovals()
{
    if (m_pendingRemovals.empty())
        return S_OK;
    RCPtr<LControl> self(this);
    const size_t count = m_pendingRemovals.size();
    // Only the removals queued at entry are handled here; any that a Close queues wait for a later
    // call.
    for (size_t i = 0; i < count && !m_pendingRemovals.empty(); ++i)
    {
        // The child is taken off the queue before Close, and child keeps it alive through the
        // call.
        RCPtr<LControl> child = m_pendingRemovals.front();
        m_pendingRemovals.erase(m_pendingRemovals.begin());
        child->Close();
    }
    if (m_pendingRemovals.empty())
        RemoveIdleRequest();
    return S_OK;
}

} // namespace VX
