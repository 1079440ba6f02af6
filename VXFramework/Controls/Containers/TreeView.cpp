#include "VXFramework/Controls/Containers/TreeView.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Lists/ItemEntries.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Notification/NIDTable.h"

#include <algorithm>
#include <utility>

namespace VX
{

LTreeView::LTreeView(const RCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name) {}

LTreeView::~LTreeView() = default;

// --- Nodes

uint32_t LTreeView::GetItemCount() const
{
    return ItemEntries::Count(m_nodes);
}

LCheckedListBoxItemEntry* LTreeView::GetCheckedItemEntry(uint32_t index)
{
    return ItemEntries::At(m_nodes, index);
}

LTreeViewNode* LTreeView::GetNode(int32_t item)
{
    return &m_nodes[size_t(item)];
}

VXRESULT LTreeView::InsertItemEntry(uint32_t index)
{
    const bool beforeANode = index < m_nodes.size();
    const VXRESULT inserted = ItemEntries::Insert(m_nodes, index);
    if (FAILED(inserted) || !beforeANode)
        return inserted;
    // The new node is top-level; links to the nodes it pushed down follow them.
    for (uint32_t i = 0; i < m_nodes.size(); ++i)
        if (i != index && m_nodes[i].parent >= int32_t(index))
            ++m_nodes[i].parent;
    return inserted;
}

VXRESULT LTreeView::EraseItemEntry(uint32_t index)
{
    const size_t count = m_nodes.size();
    if (index >= count)
        return E_INVALIDARG;
    // The subtree by its links, without recursion: a deep chain cannot exhaust the stack and a
    // wide one costs one pass.
    std::vector<int32_t> firstChild(count, -1);
    std::vector<int32_t> nextSibling(count, -1);
    for (size_t j = count; j-- > 0;)
        if (const int32_t p = ValidParent(int32_t(j)); p >= 0)
        {
            nextSibling[j] = firstChild[size_t(p)];
            firstChild[size_t(p)] = int32_t(j);
        }
    std::vector<bool> removed(count, false);
    std::vector<int32_t> pending{int32_t(index)};
    removed[index] = true;
    while (!pending.empty())
    {
        const int32_t n = pending.back();
        pending.pop_back();
        for (int32_t c = firstChild[size_t(n)]; c >= 0; c = nextSibling[size_t(c)])
            if (!removed[size_t(c)])
            {
                removed[size_t(c)] = true;
                pending.push_back(c);
            }
    }
    // The list's counts follow the descendants that go with the node (the list itself accounts
    // for the node's own hidden flag and selection).
    int32_t hidden = 0;
    int32_t checked = 0;
    for (size_t j = 0; j < count; ++j)
    {
        if (!removed[j])
            continue;
        if (m_nodes[j].checked)
            ++checked;
        if (j == index)
            continue;
        if (m_nodes[j].hidden)
            ++hidden;
        if (m_nodes[j].value >= 0.5)
            DeselectItem(uint32_t(j));
    }
    std::vector<uint32_t> order;
    order.reserve(count);
    for (size_t j = 0; j < count; ++j)
        if (!removed[j])
            order.push_back(uint32_t(j));
    // Anchor and caret as the deselections above left them, in the indices after the erase.
    const auto mark = [&](int32_t old)
    {
        ErasedMark m;
        if (old < 0 || size_t(old) >= count)
            return m;
        // A removed one stands where the subtree was: on the first survivor after the node.
        const uint32_t at = removed[size_t(old)] ? index : uint32_t(old);
        m.item = int32_t(std::lower_bound(order.begin(), order.end(), at) - order.begin());
        m.afterNode = !removed[size_t(old)] && old > int32_t(index);
        return m;
    };
    m_lastErase.made = true;
    m_lastErase.anchor = mark(GetAnchor());
    m_lastErase.caret = mark(GetCaret());
    Reorder(order);
    AdjustHiddenCount(-hidden);
    AdjustCheckedCount(-checked);
    return S_OK;
}

int32_t LTreeView::RemoveItem(uint32_t index)
{
    if (index >= m_nodes.size())
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    m_lastErase = EraseRecord();
    const int32_t result = LListBox::RemoveItem(index);
    const EraseRecord erase = std::exchange(m_lastErase, EraseRecord());
    if (result < 0 || !erase.made)
        return result;
    // The list moved anchor and caret by one entry; the subtree may have taken many.
    const int32_t count = int32_t(m_nodes.size());
    const auto place = [this, count](const ErasedMark& m)
    {
        if (m.item < 0 || count == 0)
            return -1;
        if (m.item < count)
            return m.item;
        // Past the end: the last row, which is the last item shown.
        int32_t last = count - 1;
        while (last > 0 && IsItemHidden(uint32_t(last)))
            --last;
        return IsItemHidden(uint32_t(last)) ? count - 1 : last;
    };
    if (erase.anchor.afterNode != erase.caret.afterNode)
        SetAnchorAndCaret(-1, -1);
    else
        SetAnchorAndCaret(place(erase.anchor), place(erase.caret));
    return result;
}

void LTreeView::Reorder(const std::vector<uint32_t>& order)
{
    std::vector<int32_t> newIndex(m_nodes.size(), -1);
    for (size_t k = 0; k < order.size(); ++k)
        newIndex[order[k]] = int32_t(k);
    std::vector<LTreeViewNode> nodes;
    nodes.reserve(order.size());
    for (const uint32_t old : order)
    {
        const int32_t p = ValidParent(int32_t(old));
        nodes.push_back(std::move(m_nodes[old]));
        nodes.back().parent = p >= 0 ? newIndex[size_t(p)] : -1;
    }
    m_nodes = std::move(nodes);
}

VXRESULT LTreeView::SwapItems(uint32_t a, uint32_t b)
{
    const VXRESULT swapped = ItemEntries::Swap(m_nodes, a, b);
    if (FAILED(swapped) || a == b)
        return swapped;
    // Links to the two positions follow the nodes, so no node can become its own ancestor.
    for (LTreeViewNode& node : m_nodes)
        if (node.parent == int32_t(a))
            node.parent = int32_t(b);
        else if (node.parent == int32_t(b))
            node.parent = int32_t(a);
    return S_OK;
}

bool LTreeView::Sort()
{
    return false;
}

VXRESULT LTreeView::SortItems(uint32_t, uint32_t)
{
    return E_NOTIMPL;
}

// --- Structure

int32_t LTreeView::ValidParent(int32_t item) const
{
    if (item < 0 || item >= int32_t(m_nodes.size()))
        return -1;
    const int32_t p = m_nodes[size_t(item)].parent;
    return p >= 0 && p < int32_t(m_nodes.size()) && p != item ? p : -1;
}

int32_t LTreeView::GetParentItem(int32_t item) const
{
    return ValidParent(item);
}

int32_t LTreeView::GetItemDepth(int32_t item) const
{
    // A cycle written through GetNode ends the walk after as many steps as there are nodes.
    const int32_t limit = int32_t(m_nodes.size());
    int32_t depth = 0;
    for (int32_t p = ValidParent(item); p >= 0 && depth < limit; p = ValidParent(p))
        ++depth;
    return depth;
}

int32_t LTreeView::GetDescendantCount(int32_t item) const
{
    const int32_t count = int32_t(m_nodes.size());
    if (item < 0 || item + 1 >= count)
        return 0;
    // In pre-order the subtree runs on while each node's parent lies inside it: one pass, however
    // deep the tree.
    int32_t j = item + 1;
    while (j < count)
    {
        const int32_t p = ValidParent(j);
        if (p < item || p >= j)
            break;
        ++j;
    }
    return j - item - 1;
}

bool LTreeView::IsAncestorOf(int32_t a, int32_t b) const
{
    const int32_t count = int32_t(m_nodes.size());
    if (a < 0 || a >= count || b < 0 || b >= count)
        return false;
    int32_t steps = 0;
    for (int32_t p = ValidParent(b); p >= 0 && steps < count; p = ValidParent(p), ++steps)
        if (p == a)
            return true;
    return false;
}

bool LTreeView::AllAncestorsExpanded(int32_t item) const
{
    const int32_t limit = int32_t(m_nodes.size());
    int32_t steps = 0;
    for (int32_t p = ValidParent(item); p >= 0 && steps < limit; p = ValidParent(p), ++steps)
        if (!m_nodes[size_t(p)].checked)
            return false;
    return true;
}

void LTreeView::UpdateChildVisibility(int32_t item)
{
    if (item < 0 || item >= int32_t(m_nodes.size()))
        return;
    RCPtr<LControl> self(this);
    const int32_t last = item + GetDescendantCount(item);
    // open[k]: every ancestor of item + k is expanded, taken from its parent in one pass.
    std::vector<bool> open(size_t(last - item + 1), false);
    open[0] = AllAncestorsExpanded(item);
    for (int32_t i = item + 1; i <= last; ++i)
    {
        const int32_t p = ValidParent(i);
        open[size_t(i - item)] = open[size_t(p - item)] && m_nodes[size_t(p)].checked;
        SetItemHidden(uint32_t(i), !open[size_t(i - item)]);
    }
}

int32_t LTreeView::MoveItemUnder(int32_t item, int32_t parent)
{
    const int32_t count = int32_t(m_nodes.size());
    if (item <= 0 || item >= count || item == parent || parent >= count)
        return item;
    if (parent < 0)
        parent = -1;
    if (ValidParent(item) == parent)
        return item;
    const int32_t last = item + GetDescendantCount(item);
    // Under itself or one of its descendants would make the item its own ancestor.
    if (parent >= 0 && (IsAncestorOf(item, parent) || (parent > item && parent <= last)))
        return item;
    RCPtr<LControl> self(this);
    // The item moves with its subtree, so the list stays in pre-order: it becomes the parent's last
    // child (the last top-level node for no parent).
    int32_t after = count - 1;
    if (parent >= 0)
    {
        after = parent + GetDescendantCount(parent);
        if (after >= item && after <= last)
            after = item - 1;
    }
    std::vector<uint32_t> order;
    order.reserve(size_t(count));
    const auto appendBlock = [&]
    {
        for (int32_t k = item; k <= last; ++k)
            order.push_back(uint32_t(k));
    };
    for (int32_t k = 0; k < count; ++k)
    {
        if (k >= item && k <= last)
            continue;
        order.push_back(uint32_t(k));
        if (k == after)
            appendBlock();
    }
    if (int32_t(order.size()) < count)
        appendBlock();
    const int32_t newItem = int32_t(std::find(order.begin(), order.end(), uint32_t(item)) - order.begin());
    const int32_t newParent =
        parent < 0 ? -1 : int32_t(std::find(order.begin(), order.end(), uint32_t(parent)) - order.begin());
    Reorder(order);
    m_nodes[size_t(newItem)].parent = newParent;
    if (newParent >= 0)
    {
        if (GetDescendantCount(newParent) != 0)
            ExpandItem(newParent);
        UpdateChildVisibility(newParent);
    }
    else
    {
        SetItemHidden(uint32_t(newItem), false);
        UpdateChildVisibility(newItem);
    }
    RefreshRows(GetFirstVisibleItem());
    UpdateClientExtent();
    return newItem;
}

void LTreeView::ExpandItem(int32_t item)
{
    if (item < 0 || item >= int32_t(m_nodes.size()))
        return;
    RCPtr<LControl> self(this);
    const int32_t row = GetRowOfItem(item);
    const RCPtr<LTreeViewItem> control = row >= 0 ? GetTreeRowControl(row) : nullptr;
    const RCPtr<LButton> checkBox = control ? control->GetCheckBoxChild() : nullptr;
    if (checkBox && GetAutoCheck() && !GetCheckBoxesPassive())
    {
        // The check box reports the change as a user's check would.
        checkBox->SetValue(1.0);
        return;
    }
    SetItemChecked(uint32_t(item), true);
    UpdateChildVisibility(item);
    RefreshRows(GetFirstVisibleItem());
    UpdateClientExtent();
}

// --- Rows and check boxes

RCPtr<LTreeViewItem> LTreeView::GetTreeRowControl(int32_t row) const
{
    return RCPtr<LTreeViewItem>(dynamic_cast<LTreeViewItem*>(GetRowControl(row).Get()));
}

VXRESULT LTreeView::Initialize()
{
    const VXRESULT base = LCheckedListBox::Initialize();
    if (FAILED(base))
        return base;
    CreateLevel(this);
    // Rows made before this level existed are bound to it now.
    for (int32_t r = 0; r < GetRowCount(); ++r)
        RegisterCheckBox(GetCheckedRowControl(r));
    RefreshRows(GetFirstVisibleItem());
    return base;
}

void LTreeView::BindCheckBox(const RCPtr<LButton>& checkBox, bool autoCheck, bool bind)
{
    const RCPtr<LNotificationHandler<LTreeView>> level = GetLevel<LTreeView>();
    if (!level)
        return;
    const char16_t* nid = autoCheck ? Nid::ValueChange : Nid::LeftClick;
    if (!bind)
        level->RemoveHandler(checkBox.Get(), nid);
    else if (autoCheck)
        level->AddHandler(&LTreeView::OnCheckBoxValueChange, checkBox.Get(), nid);
    else
        level->AddHandler(&LTreeView::OnCheckBoxClick, checkBox.Get(), nid);
}

void LTreeView::OnIdle()
{
    RemoveIdleRequest();
}

VXRESULT LTreeView::RefreshItemRow(int32_t item, int32_t& row)
{
    // What the refresh writes into a check box is not a user's click.
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    const VXRESULT base = LCheckedListBox::RefreshItemRow(item, row);
    if (base == S_OK && row >= 0)
        if (const RCPtr<LTreeViewItem> control = GetTreeRowControl(row))
        {
            const bool isItem = item >= 0 && item < int32_t(m_nodes.size());
            if (const RCPtr<LButton> checkBox = control->GetCheckBoxChild())
                checkBox->SetEnabled(isItem && GetDescendantCount(item) != 0);
            control->SetIndent(isItem ? GetItemDepth(item) : 0);
        }
    m_refreshing = wasRefreshing;
    return base;
}

int32_t LTreeView::ItemOfCheckBox(const ConstRCPtr<LNotificationDistributor>& sender, double& value) const
{
    const auto* checkBox = dynamic_cast<const LControl*>(sender.Get());
    if (!checkBox || !checkBox->GetParent())
        return -1;
    value = checkBox->GetValue();
    const int32_t item = FindRowControl(checkBox->GetParent());
    return item >= 0 && item < int32_t(m_nodes.size()) ? item : -1;
}

void LTreeView::FollowCheckBox(int32_t item)
{
    UpdateChildVisibility(item);
    RefreshRows(item);
    UpdateClientExtent();
    SelectRange(item, item, !GetMultipleSelection());
}

Handled LTreeView::OnCheckBoxValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                         const ConstRCPtr<LNotification>&)
{
    if (m_refreshing)
        return Handled::Yes;
    double value = 0.0;
    const int32_t item = ItemOfCheckBox(sender, value);
    if (item < 0)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    const RCPtr<LIndexedDataWithValueParam> param = LIndexedDataWithValueParam::Create(nullptr, item, value);
    LTreeViewNode& node = m_nodes[size_t(item)];
    const bool checked = value >= 0.5;
    if (node.checked != checked)
    {
        node.checked = checked;
        AdjustCheckedCount(checked ? 1 : -1);
    }
    FollowCheckBox(item);
    Notify(Nid::ItemCheckChange, RCPtr<LRefCountedObject>(param.Get()));
    return Handled::Yes;
}

Handled LTreeView::OnCheckBoxClick(const ConstRCPtr<LNotificationDistributor>& sender,
                                   const ConstRCPtr<LNotification>&)
{
    if (m_refreshing)
        return Handled::Yes;
    double value = 0.0;
    const int32_t item = ItemOfCheckBox(sender, value);
    if (item < 0)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    const RCPtr<LIndexedDataWithValueParam> param = LIndexedDataWithValueParam::Create(nullptr, item, value);
    // The box did not toggle: the node keeps its state until the receiver sets it.
    FollowCheckBox(item);
    Notify(Nid::ItemCheckBoxClicked, RCPtr<LRefCountedObject>(param.Get()));
    return Handled::Yes;
}

} // namespace VX
