/*
 * A scroll view whose keys climb the panel nesting. Tab navigation looks for the next focusable
 * tab stop among its children; when none is found, the panel adds itself to the key's route and
 * hands the key to its parent. Shortcut keys go to the siblings first, then up the chain, and the
 * top panel passes them to the hot keys. A nested panel subscribes in Initialize to its parent's
 * sibling-key notifications and marks them when it uses one.
 */
#include "VXFramework/Controls/Panel.h"

#include "VXFramework/ControlBase/Control/SiblingKeyParam.h"
#include "VXFramework/ObjectBase/Exception.h"

#include <typeinfo>

namespace VX
{

namespace
{
// Modifier bits of the key word: Ctrl skips the search among the children, and Shift reverses the
// direction.
constexpr uint32_t CtrlBit = 1u << 24;
constexpr uint32_t ShiftBit = 1u << 25;
} // namespace

LPanel::LPanel(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LPanel::~LPanel() = default;

bool LPanel::TakesFocusItself()
{
    // True only for a subclass; a plain LPanel does not take the focus itself.
    return typeid(*this) != typeid(LPanel);
}

int32_t LPanel::TabIndexOf(const LControl* child) const
{
    const ChildControlList& children = GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (children.GetAt(i, ChildControlList::Tab).Get() == child)
            return i;
    return -1;
}

RCPtr<LControl> LPanel::GetNextTabStop(LControl* current, bool backward)
{
    RCPtr<LControl> next = LControl::GetNextTabStop(current, backward);
    // A nested panel never wraps around. For example, going forward from tab index 3 to index 0
    // gives null, so the key climbs to the parent instead.
    if (!next || !GetParent())
        return next;
    const int32_t i = TabIndexOf(current);
    const int32_t j = TabIndexOf(next.Get());
    if ((!backward && j <= i) || (backward && j >= i))
        return nullptr;
    return next;
}

InputUse LPanel::ProcessNavigationKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    const uint32_t word = key->key.GetWord();
    const bool backward = (word & ShiftBit) != 0;
    if (!(word & CtrlBit))
    {
        RCPtr<LControl> start;
        // The last control on the route is the one the key came up from, so the search starts
        // after it.
        if (key->route.GetCount() > 0)
            start =
                RCPtr<LControl>(dynamic_cast<LControl*>(key->route.GetAt(key->route.GetCount() - 1).Get()));
        RCPtr<LControl> next = GetNextTabStop(start.Get(), backward);
        // Each child is looked at once at most: a tab order that never comes back to the start
        // (a start that is no tab stop itself) still ends.
        int32_t budget = GetChildren().GetCount() + 1;
        while (next && next.Get() != start.Get() && budget-- > 0)
        {
            if (next->CanTakeFocus() || next->HasFocusableDescendant())
            {
                next->SetFocus(!backward);
                return InputUse::Used;
            }
            // A start that is null, hidden or disabled cannot mark the loop's end, so the last
            // stop looked at takes its place.
            if (!start || !start->IsVisible(1) || !start->IsEnabled(true))
                start = next;
            next = GetNextTabStop(next.Get(), backward);
        }
    }
    // The route tells the parent which child the search resumes after.
    key->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(this)));
    if (RCPtr<LControl> parent = GetParent())
        return parent->ProcessNavigationKey(key);
    // At the top, the key is used even when no stop took the focus.
    return InputUse::Used;
}

InputUse LPanel::ProcessShortcutKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    if (ProcessSiblingKey(key) != InputUse::NotUsed)
        return InputUse::Used;
    if (RCPtr<LControl> parent = GetParent())
    {
        key->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(this)));
        return parent->ProcessShortcutKey(key);
    }
    // The top panel: the window's shortcuts, then the application's, as for any other top control.
    return ProcessHotKeys(key->key);
}

Handled LPanel::OnParentSiblingKey(const ConstRCPtr<LNotificationDistributor>&,
                                   const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* sibling =
        notification ? dynamic_cast<LSiblingKeyParam*>(notification->data.Get()) : nullptr;
    if (!sibling)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    RCPtr<LKeyParam> inner;
    LKeyParam::Create(inner, sibling->key, 1);
    if (ProcessSiblingKey(inner) == InputUse::Used)
        sibling->handledBy = LSiblingKeyParam::UsedByAReceiver;
    return Handled::Yes;
}

InputUse LPanel::ProcessKey(const RCPtr<LKeyParam>&)
{
    return InputUse::NotUsed;
}

VXRESULT LPanel::Initialize()
{
    const VXRESULT base = LScrollView::Initialize();
    if (FAILED(base))
        return base;
    // Only a nested panel passes its parent's sibling keys on.
    if (!GetParent())
        return base;
    LNotificationHandler<LPanel>& level = CreateLevel(this);
    try
    {
        Require(level.AddHandler(&LPanel::OnParentSiblingKey, GetParent().Get(), Nid::SiblingKey),
                VX_FUNCTION);
    }
    catch (const FailedResultException&)
    {
        // A failed subscription fails Initialize.
        return E_FAIL;
    }
    return S_OK;
}

} // namespace VX
