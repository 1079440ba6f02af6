// The tree view: nodes expanded and collapsed by their rows' boxes, rows indented by depth, keys that
// skip collapsed nodes, subtrees removed and moved whole, and parent links that cannot hang a walk.
#include "../Lists/ListsTestSkin.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Containers/TreeView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace ListsTest;

constexpr double TreeBoxWidth = 14;

class TreeViewSuite : public ListsFixture
{
protected:
    LTreeView* MakeTree(int32_t rows = 8)
    {
        Create({ListSpec("Framework.TreeView", "tree", 10, 10, 200, rows * RowHeight + 2 * ListFrame,
                         RowTemplate("Framework.TreeViewItem", {CheckBox()}))});
        return FindAs<LTreeView>("tree");
    }
    // Appends a node under the parent (-1: top level).
    static void AddTreeNode(LTreeView* tree, const char* text, int32_t parent)
    {
        const int32_t at = tree->InsertItem(tree->GetItemCount(), LListBox::WrapString(String(text)));
        tree->GetNode(at)->parent = parent;
    }
    // A (B (C)), D: A expanded, B collapsed, as an owner builds it.
    LTreeView* MakeAbcdTree()
    {
        LTreeView* tree = MakeTree();
        if (!tree)
            return nullptr;
        AddTreeNode(tree, "A", -1);
        AddTreeNode(tree, "B", 0);
        AddTreeNode(tree, "C", 1);
        AddTreeNode(tree, "D", -1);
        tree->SetItemChecked(0, true);
        Settle(tree);
        return tree;
    }
    static void Settle(LTreeView* tree)
    {
        for (int32_t i = 0; i < int32_t(tree->GetItemCount()); ++i)
            if (tree->GetParentItem(i) < 0)
                tree->UpdateChildVisibility(i);
        tree->RefreshRows(0);
        tree->UpdateClientExtent();
    }
    PointT<int32_t> BoxPoint(const LTreeView* tree, int32_t row) const
    {
        const RCPtr<LButton> box = tree->GetTreeRowControl(row)->GetCheckBoxChild();
        PointT<double> origin;
        box->GetWindowPosition(origin);
        return {int32_t(origin.x + 7), int32_t(origin.y + 7)};
    }
    static std::vector<std::string> Shown(const LTreeView* tree)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
            if (!tree->IsItemHidden(i))
                texts.push_back(Utf8(tree->GetItemText(i)));
        return texts;
    }
    static std::vector<int32_t> Parents(const LTreeView* tree)
    {
        std::vector<int32_t> parents;
        for (int32_t i = 0; i < int32_t(tree->GetItemCount()); ++i)
            parents.push_back(tree->GetParentItem(i));
        return parents;
    }
    static void ExpectNoNodeItsOwnAncestor(const LTreeView* tree)
    {
        for (int32_t i = 0; i < int32_t(tree->GetItemCount()); ++i)
            EXPECT_FALSE(tree->IsAncestorOf(i, i)) << i;
    }
};

TEST_F(TreeViewSuite, ClickingBoxesExpandsAndCollapsesSubtrees)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(RowTexts(tree), (std::vector<std::string>{"A", "B", "D", "", "", "", "", ""}));
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(tree, u"NID_ITEM_CHECK_CHANGE");

    Click(BoxPoint(tree, 1));
    EXPECT_EQ(Shown(tree), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(RowTexts(tree), (std::vector<std::string>{"A", "B", "C", "D", "", "", "", ""}));
    ASSERT_EQ(heard->events, std::vector<std::string>{"tree:NID_ITEM_CHECK_CHANGE"});
    EXPECT_EQ(Utf8(heard->lastData->ToString()), "LIndexedDataParam: Index = 1, Data =  Value = 1.000000");
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{1});
    EXPECT_EQ(tree->GetCheckedCount(), 2);

    // Collapsing A hides B and C although B stays expanded; expanding A brings both back.
    Click(BoxPoint(tree, 0));
    EXPECT_EQ(RowTexts(tree), (std::vector<std::string>{"A", "D", "", "", "", "", "", ""}));
    EXPECT_TRUE(tree->IsItemChecked(1));
    EXPECT_EQ(tree->GetContentHeight(), 2 * RowHeight);
    Click(BoxPoint(tree, 0));
    EXPECT_EQ(Shown(tree), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(heard->events.size(), 3u);
}

TEST_F(TreeViewSuite, BoxesOnlyForParentsAndRowsIndentedByDepth)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    tree->ExpandItem(1);
    ASSERT_EQ(RowTexts(tree)[2], "C");
    const struct
    {
        int32_t row;
        bool enabled;
        bool visible;
        double indent;
    } cases[] = {
        {0, true, true, 0},                 // A: has B and C
        {1, true, true, TreeBoxWidth},      // B: has C
        {2, false, true, 2 * TreeBoxWidth}, // C: a leaf
        {3, false, true, 0},                // D: a leaf
        {4, false, false, 0},               // an empty row
    };
    const double left = tree->GetTreeRowControl(0)->GetRect().x;
    for (const auto& c : cases)
    {
        const RCPtr<LTreeViewItem> row = tree->GetTreeRowControl(c.row);
        const RCPtr<LButton> box = row->GetCheckBoxChild();
        EXPECT_EQ(box->IsEnabled(false), c.enabled) << c.row;
        EXPECT_EQ(box->IsVisible(0), c.visible) << c.row;
        EXPECT_DOUBLE_EQ(row->GetRect().x - left, c.indent) << c.row;
    }
    // A disabled box does not toggle its leaf.
    Click(BoxPoint(tree, 3));
    EXPECT_FALSE(tree->IsItemChecked(3));
}

TEST_F(TreeViewSuite, KeysSkipCollapsedNodes)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    Click(RowPoint(tree, 0));
    ASSERT_EQ(Selected(tree), std::vector<uint32_t>{0});
    Key(0x20280000); // Down
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{1});
    Key(0x20280000); // Down over the hidden C
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{3});
    // Expanding through the box selects B, as a user's click does.
    tree->ExpandItem(1);
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{1});
    Key(0x20280000); // Down: C shows now
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{2});
    // Collapsing C's parent deselects the hidden C.
    Click(BoxPoint(tree, 1));
    EXPECT_TRUE(tree->IsItemHidden(2));
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{1});
}

TEST_F(TreeViewSuite, WithoutAutoCheckABoxClickIsOnlyReported)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    tree->SetAutoCheck(false);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(tree, u"NID_ITEM_CHECKBOX_CLICKED");
    heard->Listen(tree, u"NID_ITEM_CHECK_CHANGE");
    Click(BoxPoint(tree, 1));
    EXPECT_EQ(heard->events, std::vector<std::string>{"tree:NID_ITEM_CHECKBOX_CLICKED"});
    EXPECT_FALSE(tree->IsItemChecked(1)) << "the receiver decides";
    EXPECT_EQ(Selected(tree), std::vector<uint32_t>{1});
    // ExpandItem works without the box's help in this mode.
    tree->ExpandItem(1);
    EXPECT_TRUE(tree->IsItemChecked(1));
    EXPECT_FALSE(tree->IsItemHidden(2));
}

TEST_F(TreeViewSuite, RemovingANodeTakesItsSubtreeAndTheCountsFollow)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    tree->SelectRange(1, -1, true);
    // B selected, C hidden, A and C... checked: A only.
    ASSERT_EQ(tree->GetCheckedCount(), 1);
    EXPECT_EQ(tree->RemoveItem(0), 1);
    EXPECT_EQ(Shown(tree), std::vector<std::string>{"D"});
    EXPECT_EQ(tree->GetParentItem(0), -1);
    EXPECT_EQ(tree->GetSelectedCount(), 0);
    EXPECT_EQ(tree->GetCheckedCount(), 0);
    EXPECT_EQ(tree->GetContentHeight(), RowHeight) << "the hidden C left the hidden count";
    EXPECT_EQ(RowTexts(tree), (std::vector<std::string>{"D", "", "", "", "", "", "", ""}));
}

// After a subtree goes, the keys go on from the item they were on: anchor and caret follow their
// items over the whole subtree, one left on a removed node stands where the subtree was (at most
// the last row), and the selected count stays that of the selected items.
TEST_F(TreeViewSuite, RemovingASubtreeKeepsTheCaretOnItsItem)
{
    constexpr uint32_t Up = 0x20260000, Down = 0x20280000, ShiftDown = 0x22280000;
    constexpr int32_t Ctrl = 0x1, Shift = 0x8;
    const struct
    {
        const char* what;
        bool multiple;
        std::vector<std::pair<int32_t, int32_t>> clicks; // (row, modifiers)
        int32_t unselected;                              // an item the owner deselects itself, or -1
        uint32_t removed;
        int32_t anchor;
        int32_t caret;
        std::vector<uint32_t> selected;
        uint32_t key;
        std::vector<uint32_t> selectedAfterKey;
    } cases[] = {
        // A (B (C)), D, E (F), every node shown: rows 0..5 are items 0..5.
        {"caret after the subtree", false, {{3, 0}}, -1, 0, 0, 0, {0}, Down, {1}},
        {"caret further on", false, {{4, 0}}, -1, 0, 1, 1, {1}, Up, {0}},
        {"caret handed on to the next selected item", true, {{3, 0}, {2, Ctrl}}, -1, 0, 0, 0, {0}, Down, {1}},
        {"a range after the subtree", true, {{3, 0}, {4, Shift}}, -1, 0, 0, 1, {0, 1}, ShiftDown, {0, 1, 2}},
        {"caret on a removed node", false, {{2, 0}}, 2, 0, 0, 0, {}, Down, {1}},
        {"caret on the removed last node", false, {{5, 0}}, 5, 4, 3, 3, {}, Up, {2}},
        // As for a single item: a removal between anchor and caret ends both, the only selected
        // item removed leaves none.
        {"anchor and caret on either side", true, {{0, 0}, {4, Shift}}, -1, 1, -1, -1, {0, 1, 2}, Down, {0}},
        {"the only selected node", false, {{0, 0}}, -1, 0, -1, -1, {}, Down, {0}},
    };
    LTreeView* tree = MakeTree();
    ASSERT_TRUE(tree);
    for (const auto& c : cases)
    {
        tree->RemoveAllItems();
        AddTreeNode(tree, "A", -1);
        AddTreeNode(tree, "B", 0);
        AddTreeNode(tree, "C", 1);
        AddTreeNode(tree, "D", -1);
        AddTreeNode(tree, "E", -1);
        AddTreeNode(tree, "F", 4);
        for (const uint32_t parent : {0u, 1u, 4u})
            tree->SetItemChecked(parent, true);
        Settle(tree);
        ASSERT_EQ(RowTexts(tree), (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "", ""}));
        tree->SetMultipleSelection(c.multiple);
        for (const auto& [row, modifiers] : c.clicks)
        {
            // On the text, right of the deepest expand box.
            PointT<int32_t> at = RowPoint(tree, row);
            at.x += 60;
            Click(at, modifiers);
        }
        if (c.unselected >= 0)
            tree->SetItemSelected(uint32_t(c.unselected), 0.0);

        tree->RemoveItem(c.removed);
        EXPECT_EQ(tree->GetAnchor(), c.anchor) << c.what;
        EXPECT_EQ(tree->GetCaret(), c.caret) << c.what;
        EXPECT_EQ(Selected(tree), c.selected) << c.what;
        EXPECT_EQ(tree->GetSelectedCount(), int32_t(c.selected.size())) << c.what;
        Key(c.key);
        EXPECT_EQ(Selected(tree), c.selectedAfterKey) << c.what;
        EXPECT_EQ(tree->GetSelectedCount(), int32_t(c.selectedAfterKey.size())) << c.what;
    }
}

TEST_F(TreeViewSuite, InsertingKeepsParentsOnTheirNodesAndNothingSorts)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    tree->InsertItem(1, LListBox::WrapString(String(u"N")));
    EXPECT_EQ(Parents(tree), (std::vector<int32_t>{-1, -1, 0, 2, -1}));
    EXPECT_EQ(Utf8(tree->GetItemText(3)), "C");
    tree->SetAutoSort(true);
    EXPECT_FALSE(tree->Sort());
    EXPECT_EQ(tree->SortItems(0, tree->GetItemCount()), E_NOTIMPL);
    tree->InsertItem(0, LListBox::WrapString(String(u"Z")));
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
        texts.push_back(Utf8(tree->GetItemText(i)));
    EXPECT_EQ(texts, (std::vector<std::string>{"Z", "A", "N", "B", "C", "D"}));
}

TEST_F(TreeViewSuite, HandWrittenCyclesAndBadLinksEndEveryWalk)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    tree->GetNode(0)->parent = 2; // A -> C -> B -> A
    EXPECT_FALSE(tree->IsAncestorOf(3, 0));
    EXPECT_LE(tree->GetItemDepth(0), int32_t(tree->GetItemCount()));
    tree->UpdateChildVisibility(0);
    tree->RefreshRows(0);
    tree->GetNode(3)->parent = 3; // itself
    EXPECT_EQ(tree->GetParentItem(3), -1);
    EXPECT_EQ(tree->GetItemDepth(3), 0);
    tree->GetNode(3)->parent = 99; // beyond the list
    EXPECT_EQ(tree->GetParentItem(3), -1);
    EXPECT_FALSE(tree->IsAncestorOf(3, 99));
    // Removing a member of the cycle takes the cycle and leaves D.
    tree->RemoveItem(1);
    EXPECT_EQ(Shown(tree), std::vector<std::string>{"D"});
    EXPECT_EQ(tree->GetParentItem(0), -1);
}

TEST_F(TreeViewSuite, SwapsAndMovesKeepEveryLinkOnItsNode)
{
    LTreeView* tree = MakeAbcdTree();
    ASSERT_TRUE(tree);
    AddTreeNode(tree, "E", -1);
    // A swap moves the links held to both positions with the nodes.
    ASSERT_EQ(tree->SwapItems(0, 1), S_OK);
    EXPECT_EQ(Parents(tree), (std::vector<int32_t>{1, -1, 0, -1, -1})); // B under A, C under B
    ExpectNoNodeItsOwnAncestor(tree);
    ASSERT_EQ(tree->SwapItems(0, 1), S_OK);
    EXPECT_EQ(Parents(tree), (std::vector<int32_t>{-1, 0, 1, -1, -1}));

    const struct
    {
        int32_t item;
        int32_t parent;
        int32_t result;
        const char* order;
        std::vector<int32_t> parents;
    } moves[] = {
        {4, 1, 3, "ABCED", {-1, 0, 1, 1, -1}},   // E below: the last child of B
        {1, 2, 1, "ABCED", {-1, 0, 1, 1, -1}},   // under its own child: refused
        {1, 1, 1, "ABCED", {-1, 0, 1, 1, -1}},   // under itself: refused
        {0, 4, 0, "ABCED", {-1, 0, 1, 1, -1}},   // the first node stays
        {1, 4, 2, "ADBCE", {-1, -1, 1, 2, 2}},   // B above D: its subtree follows it under D
        {2, -1, 2, "ADBCE", {-1, -1, -1, 2, 2}}, // to the top level
        {3, 0, 1, "ACDBE", {-1, 0, -1, -1, 3}},  // C under A, which had no children
    };
    for (const auto& m : moves)
    {
        EXPECT_EQ(tree->MoveItemUnder(m.item, m.parent), m.result) << m.item << " under " << m.parent;
        std::string order;
        for (uint32_t i = 0; i < tree->GetItemCount(); ++i)
            order += Utf8(tree->GetItemText(i));
        EXPECT_EQ(order, m.order) << m.item << " under " << m.parent;
        EXPECT_EQ(Parents(tree), m.parents) << m.item << " under " << m.parent;
        ExpectNoNodeItsOwnAncestor(tree);
    }
    EXPECT_TRUE(tree->IsItemChecked(0));
    EXPECT_FALSE(tree->IsItemHidden(1));
}

TEST_F(TreeViewSuite, ADeepChainIsRemovedWithoutRecursion)
{
    LTreeView* tree = MakeTree();
    ASSERT_TRUE(tree);
    constexpr int32_t depth = 200000;
    tree->SetItemCount(uint32_t(depth) + 1);
    for (int32_t i = 1; i < depth; ++i)
        tree->GetNode(i)->parent = i - 1; // node depth: a sibling of node 0
    tree->SetItemChecked(0, true);
    tree->UpdateChildVisibility(0);
    EXPECT_EQ(tree->GetDescendantCount(0), depth - 1);
    EXPECT_TRUE(tree->IsItemHidden(2));
    EXPECT_EQ(tree->RemoveItem(0), 1);
    EXPECT_EQ(tree->GetItemCount(), 1u);
    EXPECT_EQ(tree->GetContentHeight(), RowHeight);
}

} // namespace
