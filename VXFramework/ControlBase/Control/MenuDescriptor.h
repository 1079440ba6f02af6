#pragma once

// Menus as data: a menu is an ordered list of entries, and every entry is itself a menu whose own
// entries form its submenu. Controls keep these trees (their context menus), popup menus show a
// copy of one, and the control that owns a menu sets its entries' states through LMenuItemState.

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <utility>
#include <vector>

namespace VX
{

struct LMenuItemState;
class LMenuItemDescriptor;

// A menu. An entry's link to its parent is not counted, so a tree has no reference cycle: it goes
// as soon as nothing outside holds its top, and an entry kept alone after its menu went answers a
// null parent. A parent unlinks its entries when it lets go of them or is destroyed.
class LMenuDescriptor : public LTaggableObject
{
public:
    using String = VX::String;
    using Items = RCPtrArray<LMenuItemDescriptor, 1, 0>;
    using Pairs = std::vector<std::pair<String, String>>;

    static RCPtr<LMenuDescriptor> Create();
    ~LMenuDescriptor() override;

    const Items& GetItems() const { return m_items; }
    int32_t GetItemCount() const { return m_items.GetCount(); }
    // Null beyond the entries.
    RCPtr<LMenuItemDescriptor> GetItem(int32_t index) const;
    // The menu whose entry this is; null for a top menu (or once that menu is gone).
    RCPtr<LMenuDescriptor> GetParent() const;

    // Inserts at the index (0 to the entry count); on success the item's parent is this menu and
    // the result is 0; an index the array refuses, or an item that is null or already an entry
    // somewhere, gives an error and the item stays unlinked.
    VXRESULT InsertItem(int32_t index, const RCPtr<LMenuItemDescriptor>& item);
    VXRESULT AddItem(int32_t index, const String& label, const String& nid, bool enabled, bool checked);
    VXRESULT InsertSeparator(int32_t index);
    // Unlinks the entries from the last to the first, then leaves its own parent's list of links.
    VXRESULT RemoveAllItems();
    VXRESULT ReleaseInternalReferences() override;

    // (false, false, empty) first; E_INVALIDARG beyond the entries, else the entry's state and 0.
    VXRESULT GetItemState(int32_t index, LMenuItemState& state) const;

    // A deep copy: every entry copied, recursively, linked to the copy; the copy has no parent.
    RCPtr<LMenuDescriptor> Copy() const;

    // A menu from string-table pairs in id order: "nn.NID" top entries, "group.nn.NID" entries of
    // the submenu "group", "nn.Group." a submenu entry showing group "Group", "nn.-" a separator;
    // the text is the label, or the label, "|" and a status text. Numbers must run 0, 1, 2... in
    // each list; a pair out of sequence, and everything after it in that list, is dropped. A group
    // that contains itself, directly or through other groups, is not shown again inside itself.
    static RCPtr<LMenuDescriptor> CreateFromStringTable(const Pairs& pairs);

protected:
    LMenuDescriptor() = default;
    // Copies of this menu's entries appended to the target.
    void CopyItemsInto(LMenuDescriptor& target) const;

private:
    Items m_items;
    LMenuDescriptor* m_parent = nullptr;
};

// One entry of a menu; its own entries form its submenu.
class LMenuItemDescriptor : public LMenuDescriptor
{
public:
    static RCPtr<LMenuItemDescriptor> Create(const String& label, const String& nid, bool enabled,
                                             bool checked);
    static RCPtr<LMenuItemDescriptor> CreateSeparator();

    bool HasSubmenu() const { return GetItemCount() > 0; }
    // The label: a list that holds entries as item data shows their labels.
    String ToString() const override { return label; }
    RCPtr<LMenuItemDescriptor> Copy() const;

    String label;
    // The shortcut shown at the right of the row.
    String hotKeyText;
    // The help line shown while the pointer is on the row.
    String statusText;
    // The notification a choice sends; empty for a submenu entry and a separator.
    String nid;
    bool enabled = true;
    bool checked = false;
    // Never selectable; its label is not shown.
    bool separator = false;

protected:
    LMenuItemDescriptor() = default;
};

} // namespace VX
