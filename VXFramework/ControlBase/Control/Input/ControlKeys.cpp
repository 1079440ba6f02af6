// The road of a key from the focus control: its own bindings, the control itself, the bindings of
// its siblings, the window's and the application's shortcuts, and Tab navigation.
#include "VXFramework/ControlBase/Control/Control.h"

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Control/SiblingKeyParam.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/Notification.h"

#include <algorithm>
#include <climits>

namespace VX
{

namespace
{

// Selects the navigation branch of HandleKey instead of the shortcut branch; the test is whether
// KeyWords reads the key word as a press of Tab.
bool IsTabKey(const KeyCode& key)
{
    return KeyWords::IsPressOf(key.GetWord(), VirtualKey::Tab);
}

// Reports NotUsed when there is no application instance or it has no hot-key manager; otherwise it
// returns whatever the manager's ProcessKey gives.
InputUse ApplicationShortcut(const KeyCode& key)
{
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        if (const RCPtr<LGlobalHotKeyManager>& keys = app->GetHotKeyManager())
            return keys->ProcessKey(key);
    return InputUse::NotUsed;
}

// The window's shortcuts, then the application's.
InputUse WindowShortcut(const RCPtr<LRootWindow>& window, const KeyCode& key)
{
    // Any answer other than NotUsed from the window's manager becomes Used and ends the search.
    // With no window, no manager, or an unused key, the application's shortcuts decide.
    if (window)
        if (const RCPtr<LGlobalHotKeyManager>& keys = window->GetHotKeyManager())
            if (keys->ProcessKey(key) != InputUse::NotUsed)
                return InputUse::Used;
    return ApplicationShortcut(key);
}

} // namespace

// A null parameter, or a control that is hidden or disabled, drops the key before any handler sees
// it. Otherwise the key goes first to the control's own bindings, then its registered handlers,
// then ProcessKey, and only then up to the parent.
void LControl::HandleKey(const RCPtr<LKeyParam>& param)
{
    if (!param || !IsVisible(1) || !IsEnabled(true))
        return;
    // Handlers may move the focus or change the tree while the key travels.
    RCPtr<LControl> self(this);
    // Keeps the parameter alive for the whole trip, because handlers may release the caller's
    // reference.
    RCPtr<LKeyParam> keep(param);
    RCPtr<LSiblingKeyParam> sibling;
    // The sibling parameter names this control as the sender. Its handledBy field, read after each
    // step, tells whether a binding used the key.
    LSiblingKeyParam::Create(sibling, param->key, self);
    const ConstRCPtr<LNotification> own(
        LNotification::Create(Nid::SiblingKey, RCPtr<LRefCountedObject>(sibling.Get())));
    // Runs the control's own bindings through OnSiblingKey, the same handler that LoadKeyBindings
    // subscribes on the parent. It only runs when bindings were loaded and there is a parent.
    if (GetKeyBindings() && m_parent)
        OnSiblingKey(nullptr, own);
    // Handlers a class registered for its own keys (a scroll bar's, when its list hands it a key).
    if (sibling->handledBy != LSiblingKeyParam::UsedByAReceiver)
        ReceiveNotification(nullptr, own);
    // The key climbs no further once a binding marked it used or ProcessKey reported any use.
    if (sibling->handledBy == LSiblingKeyParam::UsedByAReceiver || ProcessKey(param) != InputUse::NotUsed)
        return;
    // Records this control as the last step on the key's path. ProcessSiblingKey,
    // SortSiblingKeyReceivers and ProcessNavigationKey all read that last route entry as the
    // sender or the start.
    param->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(this)));
    RCPtr<LControl> parent = m_parent;
    // Non-Tab keys go to the parent's shortcut processing. A top-level control goes straight to
    // the window's and then the application's hot keys.
    if (!IsTabKey(param->key))
    {
        if (parent)
            parent->ProcessShortcutKey(param);
        else
            WindowShortcut(GetRootWindow(), param->key);
    }
    else if (!m_wantsTab)
    {
        // A Tab the control does not want for itself moves the focus. The parent picks the next
        // tab stop, or without a parent the root window cycles the focus.
        if (parent)
            parent->ProcessNavigationKey(param);
        else if (RCPtr<LRootWindow> window = GetRootWindow())
            window->CycleFocus(param);
    }
}

// Bindings of the other children come first. Only if none of them uses the key does ProcessHotKeys
// get it.
InputUse LControl::ProcessShortcutKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return InputUse::NotUsed;
    if (ProcessSiblingKey(param) != InputUse::NotUsed)
        return InputUse::Used;
    return ProcessHotKeys(param->key);
}

// Uses the same chain as a top-level control: the root window's hot keys, then the application's.
InputUse LControl::ProcessHotKeys(const KeyCode& key)
{
    return WindowShortcut(GetRootWindow(), key);
}

InputUse LControl::ProcessSiblingKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return InputUse::NotUsed;
    // The receivers are the clients subscribed on this control to the interned SiblingKey
    // notification, that is, children that loaded key bindings.
    const NID nid = NIDTable::Intern(Nid::SiblingKey);
    const RCPtr<LNotificationClientPool> pool = FindClientPool(nid);
    if (!pool || pool->GetCount() == 0)
        return InputUse::NotUsed;
    // The clients are copied once, so the indices that SortSiblingKeyReceivers returns refer to
    // this fixed list.
    std::vector<RCPtr<LNotificationClient>> receivers;
    for (int32_t i = 0; i < pool->GetCount(); ++i)
        receivers.push_back(pool->GetClientAt(i));
    std::vector<uint32_t> order;
    SortSiblingKeyReceivers(param, receivers, order);
    // The sender is the child that passed the key up: the last control on the key's path.
    RCPtr<LControl> sender;
    if (param->route.GetCount() > 0)
        sender =
            RCPtr<LControl>(dynamic_cast<LControl*>(param->route.GetAt(param->route.GetCount() - 1).Get()));
    RCPtr<LSiblingKeyParam> sibling;
    LSiblingKeyParam::Create(sibling, param->key, sender);
    const ConstRCPtr<LNotification> notification(
        LNotification::Create(Nid::SiblingKey, RCPtr<LRefCountedObject>(sibling.Get())));
    RCPtr<LControl> self(this);
    // Walks the sorted order from its end. For tab positions 0 to 4, all focusable, with the
    // sender at 2, the order is 3,4,0,1,2. The receivers are tried as 2 (skipped as the sender),
    // then 1, 0, 4, 3, and any leading non-focusable entries come last.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        const RCPtr<LNotificationClient>& receiver = receivers[*it];
        // The sender is skipped because its own bindings already ran in HandleKey.
        if (!receiver || (sender && receiver.Get() == static_cast<LNotificationClient*>(sender.Get())))
            continue;
        receiver->ReceiveNotification(ConstRCPtr<LNotificationDistributor>(this), notification);
        // The first receiver whose binding set handledBy ends the search.
        if (sibling->handledBy == LSiblingKeyParam::UsedByAReceiver)
            return InputUse::Used;
    }
    return InputUse::NotUsed;
}

int32_t LControl::SortSiblingKeyReceivers(const RCPtr<LKeyParam>& param,
                                          const std::vector<RCPtr<LNotificationClient>>& receivers,
                                          std::vector<uint32_t>& order)
{
    struct Entry
    {
        uint32_t index;
        int64_t position;
        bool focusable;
    };
    std::vector<Entry> entries;
    // Receivers that are not tab-list children get numbers counting up from INT32_MIN. These sort
    // before every real child index (0 or more), keep their pool order, and count as not
    // focusable.
    int64_t counter = INT32_MIN;
    for (uint32_t i = 0; i < receivers.size(); ++i)
    {
        LControl* child = dynamic_cast<LControl*>(receivers[i].Get());
        const int32_t position = child ? IndexOfChild(child, ChildControlList::Tab) : -1;
        if (child && position >= 0)
            entries.push_back({i, position, !child->m_notFocusable});
        else
            entries.push_back({i, counter++, false});
    }
    // Stable sorting keeps the pool order among entries with equal positions.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    // With no sender, every position is greater than INT64_MIN, so the second loop takes all
    // entries. A sender that is not a child gives -1, so every tab child counts as after it.
    int64_t senderPosition = INT64_MIN;
    if (param && param->route.GetCount() > 0)
        if (LControl* sender = dynamic_cast<LControl*>(param->route.GetAt(param->route.GetCount() - 1).Get()))
            senderPosition = IndexOfChild(sender, ChildControlList::Tab);
    order.clear();
    size_t lead = 0;
    // The leading run of non-focusable entries stays at the front of the order, whatever the
    // sender's position.
    while (lead < entries.size() && !entries[lead].focusable)
        order.push_back(entries[lead++].index);
    // Entries after the sender come next, then those at or before it, which wraps the order around
    // the sender.
    for (size_t i = lead; i < entries.size(); ++i)
        if (entries[i].position > senderPosition)
            order.push_back(entries[i].index);
    for (size_t i = lead; i < entries.size(); ++i)
        if (entries[i].position <= senderPosition)
            order.push_back(entries[i].index);
    // Always returns S_OK.
    return S_OK;
}

// Always answers Handled::Yes, even when it ignores the key. Whether the key was used travels back
// in the sibling parameter's handledBy.
Handled LControl::OnSiblingKey(const ConstRCPtr<LNotificationDistributor>&,
                               const ConstRCPtr<LNotification>& notification)
{
    if (!IsVisible(1) || !IsEnabled(true) || !GetKeyBindings() || !notification)
        return Handled::Yes;
    LSiblingKeyParam* sibling = dynamic_cast<LSiblingKeyParam*>(notification->data.Get());
    if (!sibling)
        return Handled::Yes;
    // An empty command means this control has no binding for the key.
    const String command = GetKeyBindings()->GetCommandForKey(sibling->key);
    if (command.IsEmpty())
        return Handled::Yes;
    // The key is marked used before the command is dispatched, so the search stops even if no
    // handler acts on the command.
    sibling->handledBy = LSiblingKeyParam::UsedByAReceiver;
    RCPtr<LControl> self(this);
    ReceiveNotification(nullptr, LNotification::Create(command.GetData(), RCPtr<LRefCountedObject>(sibling)));
    return Handled::Yes;
}

// Builds a fresh Tab key that keeps only the original's Shift bit and drops Ctrl. That way the
// parent does not read it as Ctrl+Tab and pass it up again. The route starts at this control, so
// the parent searches onward from it.
void LControl::PassNavigationUp(const RCPtr<LKeyParam>& param)
{
    RCPtr<LKeyParam> key;
    const bool shift = (param->key.GetWord() & KeyCode::ShiftBit) != 0;
    LKeyParam::Create(key, KeyCode::FromParts(uint32_t(u'\t') | (shift ? KeyCode::ShiftBit : 0u), 0, 0), 0);
    key->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(this)));
    if (m_parent)
        RCPtr<LControl>(m_parent)->ProcessNavigationKey(key);
    else if (RCPtr<LRootWindow> window = GetRootWindow())
        window->CycleFocus(key);
}

InputUse LControl::ProcessNavigationKey(const RCPtr<LKeyParam>& param)
{
    if (!param)
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    const uint32_t word = param->key.GetWord();
    // Ctrl+Tab does not cycle here. It leaves the container and is always reported as used.
    if (word & KeyCode::CtrlBit)
    {
        // Ctrl+Tab leaves this container.
        PassNavigationUp(param);
        return InputUse::Used;
    }
    // Without a route there is no starting control to search from.
    if (param->route.GetCount() == 0)
        return InputUse::NotUsed;
    RCPtr<LControl> start(dynamic_cast<LControl*>(param->route.GetAt(param->route.GetCount() - 1).Get()));
    if (!start)
        return InputUse::NotUsed;
    const bool backward = (word & KeyCode::ShiftBit) != 0;
    RCPtr<LControl> next = GetNextTabStop(start.Get(), backward);
    // The search ends when GetNextTabStop returns null or comes back to start.
    while (next && next != start)
    {
        // With pressState 0, an index that did not move in the key's direction means the search
        // wrapped. Forward from index 3 to index 1 gives to <= from, so the focus leaves this
        // container instead of cycling inside it.
        if (param->pressState == 0)
        {
            const int32_t from = IndexOfChild(start.Get(), ChildControlList::Tab);
            const int32_t to = IndexOfChild(next.Get(), ChildControlList::Tab);
            if ((backward && to >= from) || (!backward && to <= from))
            {
                // Puts this container on the route so the parent continues from it.
                param->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(this)));
                PassNavigationUp(param);
                return InputUse::Used;
            }
        }
        if (next->CanTakeFocus() || next->HasFocusableDescendant())
        {
            next->SetFocus(!backward);
            return InputUse::Used;
        }
        // A start that is not itself a tab stop is replaced by the first stop met. This gives the
        // end test and the wrap test a control the search can come back to.
        if (!start->IsTabStop())
            start = next;
        next = GetNextTabStop(next.Get(), backward);
    }
    // Running out of stops passes the key up, but only with pressState 0. Once a start exists, the
    // key is reported used even if no control took the focus.
    if (!next && param->pressState == 0)
        PassNavigationUp(param);
    return InputUse::Used;
}

// Searches from the end of the given order list, so it returns the highest index holding the
// child, or -1 when it is not a child.
int32_t LControl::IndexOfChild(const LControl* child, int32_t order) const
{
    for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        if (m_children.GetAt(i, order).Get() == child)
            return i;
    return -1;
}

VXRESULT LControl::LoadKeyBindings()
{
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return S_FALSE;
    // Bindings are read from the string table under "LHK" into a fresh manager. The manager is
    // kept only if some value in the table parses to a key that has a command.
    RCPtr<LGlobalHotKeyManager> keys = LGlobalHotKeyManager::Create(RCPtr<LNotificationReceiver>());
    keys->LoadBindings(table.Get(), String(u"LHK"));
    bool any = false;
    IStringPairTable::Pairs pairs;
    table->GetSortedPairs(pairs);
    for (const auto& pair : pairs)
        if (!keys->GetCommandForKey(KeyCode::Parse(pair.second)).IsEmpty())
            any = true;
    // Returns S_FALSE without a string table or when no binding resolves, leaving any stored
    // bindings untouched.
    if (!any)
        return S_FALSE;
    Extras().hotKeys = keys;
    // Subscribes OnSiblingKey to the parent's SiblingKey notifications. This is how the parent's
    // ProcessSiblingKey finds this control as a receiver.
    if (m_parent && m_handler)
        m_handler->AddHandler(&LControl::OnSiblingKey, m_parent.Get(), Nid::SiblingKey);
    return S_OK;
}

} // namespace VX
