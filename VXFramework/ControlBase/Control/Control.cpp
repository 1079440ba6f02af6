#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/ControlBase/Control/ValueParam.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace VX
{

namespace
{

std::atomic<int32_t> g_liveControls{0};

// Lets go of a counted pointer without giving its reference back: for links into an object that is
// being destroyed, whose count no longer matters.
template <class T> void Relinquish(RCPtr<T>& pointer) noexcept
{
    union Slot
    {
        RCPtr<T> held;
        Slot() {}
        ~Slot() {}
    } slot;
    new (&slot.held) RCPtr<T>(std::move(pointer));
}

// Letting a tree go keeps going when a step of it fails for lack of memory (the owner of a removed
// child taking note, a registration being undone): said once, since the next failure is likely the
// same.
void ReportTeardownFailure() noexcept
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    try
    {
        DebugOutput::Print("LControl: a step of letting a control tree go failed (short of memory); "
                           "the rest was done\n");
    }
    catch (...)
    {
    }
}

} // namespace

// --- Child list

LControl::ChildControlList::~ChildControlList()
{
    // Only the list of a control whose construction failed still has children: their links to the
    // owner go without touching its count, and the children go with the list.
    for (RCPtr<LControl>& child : m_items)
        if (child && child->m_parent.Get() == m_owner)
        {
            Relinquish(child->m_parent);
            m_owner->RemoveInternalReference();
        }
}

const RCPtr<LControl>& LControl::ChildControlList::GetAt(int32_t index, int32_t order) const
{
    if (index < 0 || index >= GetCount())
        VX_THROW(std::runtime_error, "");
    switch (order)
    {
    case Insertion:
        return m_items[size_t(index)];
    case Paint:
        Sort();
        return m_items[m_index->paintOrder[size_t(index)]];
    case Tab:
        Sort();
        return m_items[m_index->tabOrder[size_t(index)]];
    default:
        VX_THROW(std::runtime_error, "");
    }
}

void LControl::ChildControlList::Sort() const
{
    Index& index = *m_index;
    if (index.sortedAt == index.modificationCount && index.paintOrder.size() == m_items.size())
        return;
    const size_t count = m_items.size();
    index.paintOrder.resize(count);
    index.tabOrder.resize(count);
    for (size_t i = 0; i < count; ++i)
        index.paintOrder[i] = index.tabOrder[i] = uint32_t(i);
    const auto clips = [this](uint32_t i)
    {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return !layout || layout->m_clipToParent;
    };
    const auto docked = [this](uint32_t i)
    {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return layout ? int(layout->m_xIsDocked) + int(layout->m_yIsDocked) : 0;
    };
    const auto zOrder = [this](uint32_t i)
    {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return layout ? layout->m_zOrder : 0;
    };
    const auto tabStop = [this](uint32_t i)
    {
        const LLayoutDescriptor* layout = m_items[i]->m_layout.Get();
        return layout ? layout->m_tabStop : 0;
    };
    std::stable_sort(index.paintOrder.begin(), index.paintOrder.end(),
                     [&](uint32_t a, uint32_t b)
                     {
                         if (clips(a) != clips(b))
                             return clips(a);
                         if (docked(a) != docked(b))
                             return docked(a) < docked(b);
                         return zOrder(a) < zOrder(b);
                     });
    std::stable_sort(index.tabOrder.begin(), index.tabOrder.end(),
                     [&](uint32_t a, uint32_t b) { return tabStop(a) < tabStop(b); });
    index.sortedAt = index.modificationCount;
}

VXRESULT LControl::ChildControlList::Reserve(LControl* child, Reservation& reservation)
{
    if (!child)
        return E_INVALIDARG;
    if (!m_index)
        m_index = std::make_unique<Index>();
    if (m_index->byName.count(child->m_name))
        return E_FAIL;
    // Room for one more, growing by doubling so that many insertions stay linear.
    if (m_items.size() == m_items.capacity())
        m_items.reserve(std::max<size_t>(4, m_items.capacity() * 2));
    // Asked again for the same child (its move asks once more after the focus is given up), the
    // name's entry is kept: nothing is allocated unless the room or the name has changed.
    if (reservation.name.size() != 1 || reservation.name.begin()->first != child->m_name ||
        reservation.name.begin()->second != child)
    {
        reservation.name.clear();
        reservation.name.emplace(child->m_name, child);
    }
    reservation.owner = RCPtr<LControl>(m_owner);
    reservation.child = RCPtr<LControl>(child);
    return S_OK;
}

bool LControl::ChildControlList::Link(Reservation& reservation) noexcept
{
    LControl* child = reservation.child.Get();
    // The room reserved may have been taken meanwhile (by what the focus's loss ran): no allocation here.
    if (!child || reservation.name.empty() || m_items.size() == m_items.capacity())
        return false;
    if (!m_index->byName.insert(reservation.name.extract(reservation.name.begin())).inserted)
        return false;
    // A child without layout counts as clipping (its layout comes with its descriptor).
    const bool clips = !child->m_layout || child->m_layout->m_clipToParent;
    const int32_t delta = child->m_unclippedDescendantCount + (clips ? 0 : 1);
    if (delta)
        m_owner->AdjustUnclippedCount(delta);
    child->m_parent = std::move(reservation.owner);
    m_owner->AddInternalReference();
    // The room was reserved: no allocation.
    m_items.push_back(std::move(reservation.child));
    ++m_index->modificationCount;
    return true;
}

VXRESULT LControl::ChildControlList::Add(const RCPtr<LControl>& child)
{
    Reservation reservation;
    const VXRESULT reserved = Reserve(child.Get(), reservation);
    if (FAILED(reserved))
        return reserved;
    return Link(reservation) ? S_OK : E_FAIL;
}

void LControl::ChildControlList::Unlink(LControl* child, int32_t index, RCPtr<LControl>& keep) noexcept
{
    const bool clips = !child->m_layout || child->m_layout->m_clipToParent;
    const int32_t delta = child->m_unclippedDescendantCount + (clips ? 0 : 1);
    if (delta)
        m_owner->AdjustUnclippedCount(-delta);
    // Only the child's own entry: a child of the same name may have taken its place meanwhile.
    if (const auto found = m_index->byName.find(child->m_name);
        found != m_index->byName.end() && found->second == child)
        m_index->byName.erase(found);
    keep = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    ++m_index->modificationCount;
}

void LControl::ChildControlList::Detach(LControl* child, int32_t index)
{
    // Keep the child alive until the owner has heard of its removal.
    RCPtr<LControl> keep;
    Unlink(child, index, keep);
    m_owner->RemoveInternalReference();
    child->m_parent = nullptr;
    m_owner->OnChildRemoved(child, index);
}

void LControl::ChildControlList::Abandon(LControl* child) noexcept
{
    const int32_t index = IndexOf(child);
    if (index < 0)
        return;
    RCPtr<LControl> slot;
    Unlink(child, index, slot);
    // The list's reference is not given back: the object is going already.
    Relinquish(slot);
    m_owner->RemoveInternalReference();
    // The owner stays alive while it hears of the removal; its reference goes last.
    const RCPtr<LControl> owner(std::move(child->m_parent));
    try
    {
        m_owner->OnChildRemoved(child, index);
    }
    catch (...)
    {
        ReportTeardownFailure();
    }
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
    while (!m_items.empty())
    {
        const int32_t index = GetCount() - 1;
        Detach(m_items.back().Get(), index);
    }
}

void LControl::ChildControlList::ReleaseAll() noexcept
{
    while (!m_items.empty())
    {
        const int32_t index = GetCount() - 1;
        try
        {
            Detach(m_items.back().Get(), index);
        }
        catch (...)
        {
            // Detach raises only after the child is out of the list.
            ReportTeardownFailure();
        }
    }
}

VXRESULT LControl::ChildControlList::RenameChild(LControl* child, const String& name)
{
    const int32_t index = IndexOf(child);
    if (index < 0)
        return E_INVALIDARG;
    if (child->m_name == name)
        return S_FALSE;
    if (m_index->byName.count(name))
        return E_FAIL;
    const String old = child->m_name;
    m_index->byName.erase(old);
    child->m_name = name;
    m_index->byName.emplace(name, child);
    for (size_t i = size_t(index) + 1; i < m_items.size(); ++i)
        if (m_items[i]->m_layout)
            m_items[i]->m_layout->RenameReference(old, name);
    return S_OK;
}

LControl* LControl::ChildControlList::Find(const String& name) const
{
    if (!m_index)
        return nullptr;
    const auto found = m_index->byName.find(name);
    return found == m_index->byName.end() ? nullptr : found->second;
}

int32_t LControl::ChildControlList::IndexOf(const LControl* child) const
{
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (m_items[size_t(i)].Get() == child)
            return i;
    return -1;
}

// --- Construction

LControl::LControl(const RCPtr<LControl>& parent, const String& name) : m_name(name), m_children(this)
{
    LConditionsParam::Create(m_conditions, 0, 0, PointT<double>(0, 0));
    // Every control has its conditions: one that cannot have them is not made.
    if (!m_conditions)
        VX_THROW_BAD_ALLOC();
    m_stringTable = LControlServices::Get().GetControlStringTable(parent.Get(), name);
    if (parent)
    {
        parent->ProcessPendingRemovals();
        // Linked last, when nothing of this constructor can fail any more. The list's reference is
        // the object's first one, taken only once the link cannot fail: a refused name or a failed
        // allocation never frees the object under construction.
        ChildControlList::Reservation reservation;
        if (SUCCEEDED(parent->m_children.Reserve(this, reservation)))
            parent->m_children.Link(reservation);
    }
    g_liveControls.fetch_add(1);
}

LControl::~LControl()
{
    g_liveControls.fetch_sub(1);
    // Still linked: the constructor of a derived class failed after this one had put the control
    // in its parent's list. It leaves the list, so that the parent keeps no pointer to freed memory.
    if (m_parent)
        m_parent->m_children.Abandon(this);
}

LControl::MotionState& LControl::Motion()
{
    if (!m_motion)
        m_motion = std::make_unique<MotionState>();
    return *m_motion;
}

LControl::Occasional& LControl::Extras()
{
    if (!m_extras)
        m_extras = std::make_unique<Occasional>();
    return *m_extras;
}

const PointT<double>& LControl::GetScrollOffset() const
{
    static const PointT<double> none;
    return m_extras ? m_extras->scrollOffset : none;
}

const RCPtr<LGlobalHotKeyManager>& LControl::GetKeyBindings() const
{
    static const RCPtr<LGlobalHotKeyManager> none;
    return m_extras ? m_extras->hotKeys : none;
}

const LControl::MotionState& LControl::MotionView() const
{
    static const MotionState none;
    return m_motion ? *m_motion : none;
}

int32_t LControl::GetLiveCount()
{
    return g_liveControls.load();
}

VXRESULT LControl::ReleaseInternalReferences()
{
    // Runs inside a release, often from a destructor: nothing may escape. A registration that
    // cannot be undone for lack of memory stays, and keeps what it links alive.
    try
    {
        DetachAllClients();
    }
    catch (...)
    {
        ReportTeardownFailure();
    }
    // Links a drag may leave between controls of the tree would keep it alive.
    if (m_extras && m_extras->menuItemUpdater)
    {
        // The updater's link back to this control is an internal reference of it.
        RemoveInternalReference();
        m_extras->menuItemUpdater->DetachControl();
        m_extras->menuItemUpdater = nullptr;
    }
    if (m_motion)
    {
        m_motion->dropTarget = nullptr;
        m_motion->scroll[0].root = nullptr;
        m_motion->scroll[1].root = nullptr;
    }
    m_children.ReleaseAll();
    if (m_extras)
        m_extras->pendingRemovals.clear();
    if (m_extras)
        m_extras->contextMenu = nullptr;
    try
    {
        UnregisterAll();
    }
    catch (...)
    {
        ReportTeardownFailure();
    }
    return OnlyCallerReferenceLeft();
}

// --- Lookups

RCPtr<LControl> LControl::FindChild(const String& name) const
{
    return RCPtr<LControl>(m_children.Find(name));
}

RCPtr<LControl> LControl::FindFocusedChild() const
{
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
    if (first->TakesOrPassesFocus())
        return first;
    // A first child that is no tab stop is never walked back to: the round ends after every
    // other child had its turn.
    RCPtr<LControl> next = first;
    for (int32_t step = 1; step < m_children.GetCount(); ++step)
    {
        next = GetNextTabStop(next.Get(), false);
        if (!next || next == first)
            return nullptr;
        if (next->TakesOrPassesFocus())
            return next;
    }
    return nullptr;
}

int32_t LControl::CollectDescendants(std::vector<RCPtr<LControl>>& out) const
{
    out.clear();
    // Iterative pre-order: a deep tree must not exhaust the stack.
    std::vector<std::pair<const LControl*, int32_t>> stack{{this, 0}};
    while (!stack.empty())
    {
        auto& [control, next] = stack.back();
        if (next >= control->m_children.GetCount())
        {
            stack.pop_back();
            continue;
        }
        const RCPtr<LControl>& child = control->m_children.GetAt(next++, 0);
        out.push_back(child);
        stack.emplace_back(child.Get(), 0);
    }
    return static_cast<int32_t>(out.size());
}

RCPtr<LRootWindow> LControl::GetRootWindow() const
{
    const LControl* control = this;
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
        if (!control->m_layout || !control->m_layout->m_isVisible || !(control->m_rect.width > 0) ||
            !(control->m_rect.height > 0))
            return false;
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

VXRESULT LControl::SetName(const String& name)
{
    if (m_parent)
        return m_parent->m_children.RenameChild(this, name);
    if (m_name == name)
        return S_FALSE;
    m_name = name;
    return S_OK;
}

VXRESULT LControl::PerformEdit(int32_t)
{
    VX_THROW(std::logic_error, "LControl::PerformEdit must be overridden");
}

const RCPtr<LMenuItemUpdater>& LControl::GetMenuItemUpdater()
{
    Occasional& extras = Extras();
    if (!extras.menuItemUpdater)
    {
        extras.menuItemUpdater = LMenuItemUpdater::Create(this);
        AddInternalReference();
    }
    return extras.menuItemUpdater;
}

RCPtr<LMenuItemUpdater> LMenuItemUpdater::Create(LControl* control)
{
    return RCPtr<LMenuItemUpdater>(new LMenuItemUpdater(control));
}

LMenuItemUpdater::LMenuItemUpdater(LControl* control) : m_control(control) {}

VXRESULT LMenuItemUpdater::UpdateMenuItemState(const LMenuDescriptor* menu, int32_t item, NID nid,
                                               LMenuItemState& state)
{
    if (!m_control)
        return E_FAIL;
    RCPtr<LControl> control(m_control);
    return control->UpdateMenuItemState(menu, item, nid, state);
}

RCPtr<LControl> LControl::GetEditTarget()
{
    if (IsEditTarget())
        return RCPtr<LControl>(this);
    return m_parent ? m_parent->GetEditTarget() : RCPtr<LControl>();
}

VXRESULT LControl::SetValueRange(double minimum, double maximum, int32_t scale)
{
    if (scale != 0 && scale != 1)
        return E_INVALIDARG;
    if (scale == 1 && !(minimum > 0 && maximum > 0))
        return E_INVALIDARG;
    Occasional& extras = Extras();
    extras.rangeMin = minimum;
    extras.rangeMax = maximum;
    extras.rangeScale = scale;
    return S_OK;
}

void LControl::AdjustUnclippedCount(int32_t delta)
{
    for (LControl* control = this; control; control = control->m_parent.Get())
        control->m_unclippedDescendantCount += delta;
}

bool LControl::SetClipToParent(bool clip)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    if (clip == m_layout->m_clipToParent)
        return clip;
    const RectT<double> whole(0, 0, m_rect.width, m_rect.height);
    if (clip)
    {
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
        m_parent->m_children.Touch();
        m_parent->AdjustUnclippedCount(clip ? -1 : 1);
    }
    return clip;
}

void LControl::SetLayout(const RCPtr<LLayoutDescriptor>& layout)
{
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
    if (m_lookWeights.size() < m_looks.size())
        m_lookWeights.push_back(0.0f);
    return static_cast<int32_t>(m_looks.size()) - 1;
}

VXRESULT LControl::Close()
{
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
    if (m_parent)
        return SetParent(nullptr);
    return AttachToRootWindow(nullptr);
}

void LControl::ProcessRootWindowAquired()
{
    if (m_idleRequestCount > 0 && !m_idleRegistered)
    {
        RCPtr<LRootWindow> window = GetRootWindow();
        if (window && m_handler &&
            SUCCEEDED(m_handler->AddHandler(&LControl::OnIdleNotification, window.Get(), Nid::Idle)))
            m_idleRegistered = true;
        else
        {
            m_idleRequestCount = 0;
            m_idleTimed = false;
        }
    }
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        RCPtr<LControl>(m_children.GetAt(i, 0))->ProcessRootWindowAquired();
}

VXRESULT LControl::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                       const ConstRCPtr<LNotification>& notification)
{
    if (!m_created)
        return S_OK;
    // A handler may drop the last outside reference to this control.
    RCPtr<LControl> self(this);
    for (size_t i = m_levels.size(); i-- > 0;)
    {
        // A handler may run Initialize again and replace its level: the copy keeps it alive.
        const HandlerLevel level = m_levels[i];
        if (const Handled answer = level.offer(level.handler, sender, notification); answer != Handled::No)
            return HandledResult(answer);
        if (i > m_levels.size())
            i = m_levels.size();
    }
    if (!m_handler)
        return S_OK;
    return HandledResult(m_handler->HandleNotification(sender, notification));
}

VXRESULT LControl::UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, NID nid)
{
    RCPtr<LControl> self(this);
    if (nid)
    {
        for (size_t i = m_levels.size(); i-- > 0;)
            m_levels[i].remove(m_levels[i].handler, sender.Get(), nid);
        if (m_handler)
            m_handler->RemoveHandler(sender.Get(), nid);
    }
    if (nid && sender.Get() && NIDTable::Intern(nid) == NIDTable::Intern(Nid::Idle) &&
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
    if (std::isnan(value) || value < 0)
        value = 0;
    else if (value > 1)
        value = 1;
    if (value == m_value)
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_value = value;
    OnValueChange();
    RCPtr<LValueParam> param;
    LValueParam::Create(param, m_value, GetValueScaled());
    Notify(Nid::ValueChange, param);
    return S_OK;
}

double LControl::GetValueScaled(double normalized) const
{
    if (!m_extras)
        return 0.0;
    const Occasional& range = *m_extras;
    if (range.rangeScale == 1)
        return range.rangeMin * std::pow(range.rangeMax / range.rangeMin, normalized);
    return range.rangeMin + (range.rangeMax - range.rangeMin) * normalized;
}

double LControl::NormalizeValue(double scaled) const
{
    const double minimum = GetValueRangeMin();
    const double maximum = GetValueRangeMax();
    // A number that is no number would make every later value NaN as well.
    if (minimum == maximum || std::isnan(scaled))
        return 0.0;
    const double x = std::clamp(scaled, std::min(minimum, maximum), std::max(minimum, maximum));
    if (GetValueRangeScale() == 1)
        return std::log(x / minimum) / std::log(maximum / minimum);
    return (x - minimum) / (maximum - minimum);
}

// --- Idle requests

VXRESULT LControl::AddIdleRequest()
{
    if (m_idleRequestCount++ > 0 || m_idleRegistered)
        return S_OK;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window || !m_handler)
        return S_FALSE; // registered when the tree obtains its window
    if (FAILED(m_handler->AddHandler(&LControl::OnIdleNotification, window.Get(), Nid::Idle)))
    {
        m_idleRequestCount = 0;
        return E_FAIL;
    }
    m_idleRegistered = true;
    return S_OK;
}

VXRESULT LControl::RemoveIdleRequest()
{
    if (m_idleRequestCount - (m_idleTimed ? 1 : 0) <= 0)
        return S_FALSE;
    if (--m_idleRequestCount == 0)
        RemoveAllIdleRequests();
    return S_OK;
}

void LControl::RemoveAllIdleRequests()
{
    m_idleRequestCount = 0;
    m_idleTimed = false;
    if (!m_idleRegistered)
        return;
    m_idleRegistered = false;
    if (RCPtr<LRootWindow> window = GetRootWindow())
    {
        const NID nid = NIDTable::Intern(Nid::Idle);
        if (m_handler)
            m_handler->RemoveHandler(window.Get(), nid);
        Unregister(window.Get(), nid);
    }
}

VXRESULT LControl::SetIdleWakeTime(double time)
{
    m_idleWakeTime = time;
    if (m_idleTimed)
        return S_OK;
    const VXRESULT added = AddIdleRequest();
    if (FAILED(added))
        return added;
    // Not registered yet (no window): AddIdleRequest kept the count, the window's arrival registers.
    m_idleTimed = m_idleRequestCount > 0;
    return added;
}

void LControl::ClearIdleWakeTime()
{
    if (!m_idleTimed)
        return;
    m_idleTimed = false;
    if (--m_idleRequestCount <= 0)
        RemoveAllIdleRequests();
}

double LControl::GetNextIdleTime() const
{
    if (m_idleRequestCount > (m_idleTimed ? 1 : 0))
        return -std::numeric_limits<double>::infinity();
    if (m_idleTimed)
        return m_idleWakeTime;
    return std::numeric_limits<double>::infinity();
}

// --- Parents, root windows and removals

VXRESULT LControl::SetParent(const RCPtr<LControl>& parent)
{
    RCPtr<LControl> self(this);
    // The place in the new list is made before anything changes: a move that is refused, or fails
    // for lack of memory, leaves the control where it was, focus included.
    ChildControlList::Reservation reservation;
    const auto check = [&]() -> VXRESULT
    {
        if (parent.Get() == m_parent.Get() && parent)
            return S_FALSE;
        // The control itself or one of its descendants as parent would make the tree a cycle.
        for (const LControl* ancestor = parent.Get(); ancestor; ancestor = ancestor->m_parent.Get())
            if (ancestor == this)
                return E_INVALIDARG;
        if (!parent)
            return S_OK;
        parent->ProcessPendingRemovals();
        return parent->m_children.Reserve(this, reservation);
    };
    if (const VXRESULT checked = check(); checked != S_OK)
        return checked;
    // A subtree that leaves its tree gives up the focus: the flags of the old ancestors and the
    // window's focus control would otherwise point into a tree the control no longer belongs to.
    if (HoldsFocus() && (m_parent || m_rootWindow))
    {
        RCPtr<LControl> focused(this);
        while (focused && !focused->m_hasFocus)
            focused = focused->FindFocusedChild();
        const RCPtr<LControl> top(GetTopLevelControl());
        top->KillFocus();
        // What ran on the focus's loss may have taken the place (a child of the name, the last
        // free room) or changed the tree: asked again before anything is removed, so that a
        // refused move still changes nothing. The focus goes back unless it went elsewhere.
        const auto restore = [&]
        {
            if (focused && !top->HoldsFocus() && focused->GetTopLevelControl() == top.Get())
                focused->SetFocus(true);
        };
        VXRESULT checked = S_OK;
        try
        {
            checked = check();
        }
        catch (...)
        {
            restore();
            throw;
        }
        if (checked != S_OK)
        {
            restore();
            return checked;
        }
    }
    if (m_parent)
    {
        InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height),
                       !m_layout || m_layout->m_clipToParent);
        RCPtr<LControl> old = m_parent;
        old->m_children.Remove(this);
    }
    else
    {
        m_rootWindow = nullptr;
    }
    if (parent && !parent->m_children.Link(reservation))
        return E_FAIL;
    return S_OK;
}

VXRESULT LControl::AttachToRootWindow(const RCPtr<LRootWindow>& window)
{
    if (m_parent)
        return E_FAIL;
    m_rootWindow = window;
    if (window)
    {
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
    if (child->m_capture)
        child->EndCapture();
    child->SetVisible(false);
    std::vector<RCPtr<LControl>>& pending = Extras().pendingRemovals;
    pending.push_back(child);
    if (pending.size() == 1)
        AddIdleRequest();
    return S_OK;
}

VXRESULT LControl::ProcessPendingRemovals()
{
    if (!m_extras || m_extras->pendingRemovals.empty())
        return S_OK;
    RCPtr<LControl> self(this);
    std::vector<RCPtr<LControl>>& pending = m_extras->pendingRemovals;
    const size_t count = pending.size();
    for (size_t i = 0; i < count && !pending.empty(); ++i)
    {
        RCPtr<LControl> child = pending.front();
        pending.erase(pending.begin());
        child->Close();
    }
    if (pending.empty())
        RemoveIdleRequest();
    return S_OK;
}

void LControl::Require(VXRESULT registration, std::string_view method)
{
    VX_THROW_FAILED_FROM(registration, method);
}

void LControl::RaiseMissingPart(const String& name, bool present, std::string_view method)
{
    // "LClass couldn't find name": the class is the method's, without namespace.
    std::string_view owner(method);
    owner = owner.substr(0, owner.rfind("::") == std::string_view::npos ? owner.size() : owner.rfind("::"));
    if (const size_t colon = owner.rfind("::"); colon != std::string_view::npos)
        owner.remove_prefix(colon + 2);
    const std::string message = std::string(owner) + " couldn't find " + name.ToUTF8().GetData() +
                                (present ? " (a child of another class has the name)" : "");
    VX_THROW_FROM(std::runtime_error, message, method);
}

LCreateParams::LCreateParams(const LControlDescriptor* descriptor)
    : m_table(descriptor ? descriptor->GetCreateParameters().Get() : nullptr)
{
}

bool LCreateParams::Find(const char16_t* id, String& text) const
{
    return m_table && m_table->GetString(String(id), text);
}

bool LCreateParams::IsTrue(const String& text)
{
    return text.Trim().ToLower() == u"true";
}

bool LCreateParams::Has(const char16_t* id) const
{
    String text;
    return Find(id, text);
}

bool LCreateParams::Flag(const char16_t* id, bool fallback) const
{
    String text;
    return Find(id, text) ? IsTrue(text) : fallback;
}

int32_t LCreateParams::Integer(const char16_t* id, int32_t fallback) const
{
    String text;
    return Find(id, text) ? WToI(text.GetData()) : fallback;
}

double LCreateParams::Number(const char16_t* id, double fallback) const
{
    String text;
    return Find(id, text) ? text.ToDouble() : fallback;
}

String LCreateParams::Text(const char16_t* id, const String& fallback) const
{
    String text;
    return Find(id, text) ? text : fallback;
}

} // namespace VX
