#pragma once

#include "VXFramework/Controls/Lists/CheckedListBox.h"

#include <cstdint>
#include <vector>

namespace VX
{

// A node of a tree view: a checked-list item and the index of its parent (-1 at the top level).
struct LTreeViewNode : LCheckedListBoxItemEntry
{
    int32_t parent = -1;
};

// A checked list whose items form a tree ("Framework.TreeView"; rows "Framework.TreeViewItem"). The
// nodes stay one flat list in pre-order, each node followed by its descendants; a node's checked
// state means expanded, and its row's check box is the expand box. A node shows only while every
// ancestor is expanded. Rows are indented by depth.
//
// Parent indexes may be written by the owner through GetNode, so every walk up the parents stops
// at an index out of range and after at most the item count steps: a bad link cannot hang it.
class LTreeView : public LCheckedListBox
{
public:
    LTreeView(const RCPtr<LControl>& parent, const String& name);
    ~LTreeView() override;

    uint32_t GetItemCount() const override;
    LCheckedListBoxItemEntry* GetCheckedItemEntry(uint32_t index) override;
    // Removes the node with its subtree. Anchor and caret stay on their items when these survive
    // (one on each side of the subtree: both -1, as for a single item); one left on a removed node
    // goes to the row where the subtree was, clamped to the last.
    int32_t RemoveItem(uint32_t index) override;
    // A new top-level node; parents at or after the index follow their nodes.
    VXRESULT InsertItemEntry(uint32_t index) override;
    // Erases the node and its whole subtree; parents after it follow their nodes.
    VXRESULT EraseItemEntry(uint32_t index) override;
    // Exchanges two nodes whole; the links other nodes hold to them follow.
    VXRESULT SwapItems(uint32_t a, uint32_t b) override;
    // A tree keeps its order: false, nothing moves (auto-sort never reorders a tree).
    bool Sort() override;
    VXRESULT SortItems(uint32_t start, uint32_t count) override;
    VXRESULT RefreshItemRow(int32_t item, int32_t& row) override;
    using LListBox::RefreshItemRow;
    VXRESULT Initialize() override;
    void OnIdle() override;

    // Makes the item (with its subtree) the last child of the parent (parent < 0: the last top-level
    // node): the item's new index. Unchanged for an item out of range or 0, a parent out of range,
    // the item itself or one of its descendants, or the parent it already has.
    virtual int32_t MoveItemUnder(int32_t item, int32_t parent);
    // -1 for the top level or out of range.
    virtual int32_t GetParentItem(int32_t item) const;
    // The number of ancestors; 0 out of range.
    virtual int32_t GetItemDepth(int32_t item) const;
    // The number of following items deeper than the item (up to the first that is not).
    virtual int32_t GetDescendantCount(int32_t item) const;
    // No range check.
    virtual LTreeViewNode* GetNode(int32_t item);
    // Shows the item's descendants whose ancestors are all expanded and hides the others. Rows are
    // the caller's to refresh.
    virtual void UpdateChildVisibility(int32_t item);

    // False when either is out of range.
    bool IsAncestorOf(int32_t a, int32_t b) const;
    void ExpandItem(int32_t item);
    RCPtr<LTreeViewItem> GetTreeRowControl(int32_t row) const;

    Handled OnCheckBoxValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                  const ConstRCPtr<LNotification>& notification);
    Handled OnCheckBoxClick(const ConstRCPtr<LNotificationDistributor>& sender,
                            const ConstRCPtr<LNotification>& notification);

protected:
    void BindCheckBox(const RCPtr<LButton>& checkBox, bool autoCheck, bool bind) override;

private:
    // The parent when it is a valid link (in range, not the node itself), else -1.
    int32_t ValidParent(int32_t item) const;
    bool AllAncestorsExpanded(int32_t item) const;
    // The item of the row holding the check box, -1 when none.
    int32_t ItemOfCheckBox(const ConstRCPtr<LNotificationDistributor>& sender, double& value) const;
    // The common steps of a check-box change: the item's state, its subtree, rows and selection.
    void FollowCheckBox(int32_t item);
    // Rebuilds the node list in the order given (old indices), remapping the parent links.
    void Reorder(const std::vector<uint32_t>& order);

    // Where the last erase left an anchor or caret: kept on a surviving item, or on a removed one.
    struct ErasedMark
    {
        int32_t item = -1;      // the new index; for a removed item, the row where the subtree was
        bool afterNode = false; // a surviving item that came after the erased node
    };
    struct EraseRecord
    {
        bool made = false;
        ErasedMark anchor;
        ErasedMark caret;
    };

    std::vector<LTreeViewNode> m_nodes;
    EraseRecord m_lastErase;
    bool m_refreshing = false;
};

} // namespace VX
