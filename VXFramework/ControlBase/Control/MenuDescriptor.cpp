/*
 * Builds and copies menu trees. Entries join a menu only through InsertItem, which sets the parent
 * link that the destructor and RemoveAllItems clear again. Copy recurses through each entry's own
 * Copy, so submenus are copied whole. CreateFromStringTable first sorts the pairs into a top list
 * and named groups, each kept in numbered order, then Build expands group references into
 * submenus.
 */
#include "VXFramework/ControlBase/Control/MenuDescriptor.h"

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Utilities/Storage/StringArray.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <map>
#include <set>

namespace VX
{

RCPtr<LMenuDescriptor> LMenuDescriptor::Create()
{
    return RCPtr<LMenuDescriptor>(new LMenuDescriptor());
}

LMenuDescriptor::~LMenuDescriptor()
{
    // Entries held elsewhere outlive their menu: they must not point at it any more.
    for (int32_t i = 0; i < m_items.GetCount(); ++i)
        if (LMenuItemDescriptor* item = m_items.GetAt(uint32_t(i)).Get())
            item->m_parent = nullptr;
}

RCPtr<LMenuItemDescriptor> LMenuDescriptor::GetItem(int32_t index) const
{
    if (index < 0 || index >= m_items.GetCount())
        return nullptr;
    return m_items.GetAt(uint32_t(index));
}

RCPtr<LMenuDescriptor> LMenuDescriptor::GetParent() const
{
    // Wraps the uncounted back link in a counted pointer, so the caller holds the parent while
    // using it; null when there is none.
    return RCPtr<LMenuDescriptor>(m_parent);
}

VXRESULT LMenuDescriptor::InsertItem(int32_t index, const RCPtr<LMenuItemDescriptor>& item)
{
    // Rejects a null item, one already linked to a menu, and this menu itself, since an item is a
    // menu and could otherwise become its own entry.
    if (!item || item->m_parent || static_cast<const LMenuDescriptor*>(item.Get()) == this)
        return E_INVALIDARG;
    if (index < 0 || index > m_items.GetCount())
        return E_INVALIDARG;
    // The parent link is set only after the array accepts the item, so a failed insert leaves it
    // unlinked and passes the array's error on.
    const int32_t result = m_items.InsertAt(uint32_t(index), item);
    if (result < 0)
        return result;
    item->m_parent = this;
    return S_OK;
}

VXRESULT LMenuDescriptor::AddItem(int32_t index, const String& label, const String& nid, bool enabled,
                                  bool checked)
{
    return InsertItem(index, LMenuItemDescriptor::Create(label, nid, enabled, checked));
}

VXRESULT LMenuDescriptor::InsertSeparator(int32_t index)
{
    return InsertItem(index, LMenuItemDescriptor::CreateSeparator());
}

VXRESULT LMenuDescriptor::RemoveAllItems()
{
    // Holds this menu for the whole loop, so it stays alive even if letting go of an entry drops
    // the last other reference to it.
    RCPtr<LMenuDescriptor> self(this);
    for (int32_t i = m_items.GetCount() - 1; i >= 0; --i)
    {
        RCPtr<LMenuItemDescriptor> item;
        m_items.RemoveItem(uint32_t(i), item);
        if (item)
            item->m_parent = nullptr;
    }
    return S_OK;
}

VXRESULT LMenuDescriptor::ReleaseInternalReferences()
{
    return RemoveAllItems();
}

VXRESULT LMenuDescriptor::GetItemState(int32_t index, LMenuItemState& state) const
{
    // Reset before the lookup, so a caller sees the defaults when the index fails.
    state = LMenuItemState();
    const RCPtr<LMenuItemDescriptor> item = GetItem(index);
    if (!item)
        return E_INVALIDARG;
    state.enabled = item->enabled;
    state.checked = item->checked;
    state.label = item->label;
    return S_OK;
}

void LMenuDescriptor::CopyItemsInto(LMenuDescriptor& target) const
{
    for (int32_t i = 0; i < m_items.GetCount(); ++i)
        if (const LMenuItemDescriptor* item = m_items.GetAt(uint32_t(i)).Get())
            target.InsertItem(target.GetItemCount(), item->Copy());
}

RCPtr<LMenuDescriptor> LMenuDescriptor::Copy() const
{
    RCPtr<LMenuDescriptor> copy = Create();
    CopyItemsInto(*copy);
    return copy;
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::Create(const String& label, const String& nid, bool enabled,
                                                       bool checked)
{
    RCPtr<LMenuItemDescriptor> item(new LMenuItemDescriptor());
    item->label = label;
    item->nid = nid;
    item->enabled = enabled;
    item->checked = checked;
    return item;
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::CreateSeparator()
{
    // A separator is an enabled entry with empty label and NID, told apart only by the flag set
    // below.
    RCPtr<LMenuItemDescriptor> item = Create(String(), String(), true, false);
    item->separator = true;
    return item;
}

RCPtr<LMenuItemDescriptor> LMenuItemDescriptor::Copy() const
{
    RCPtr<LMenuItemDescriptor> copy(new LMenuItemDescriptor());
    copy->label = label;
    copy->hotKeyText = hotKeyText;
    copy->statusText = statusText;
    copy->nid = nid;
    copy->enabled = enabled;
    copy->checked = checked;
    copy->separator = separator;
    // Copies the entry's own entries too, so a submenu is copied to any depth and linked to the
    // new entry.
    CopyItemsInto(*copy);
    return copy;
}

// --- Building from a string table

namespace
{

using Entry = std::pair<String, String>; // (NID, text)
using EntryList = std::vector<Entry>;
using Groups = std::map<String, EntryList>;

void SplitLabel(const String& text, String& label, String& status)
{
    // Only the first bar splits: "Open|Opens a file" gives label "Open" and status "Opens a file";
    // without a bar the status is empty.
    const int32_t bar = text.FindChar(u'|', 0);
    if (bar < 0)
    {
        label = text;
        status = String();
        return;
    }
    label = text.Left(bar);
    status = text.Mid(bar + 1);
}

bool EndsWithDot(const String& text)
{
    const int32_t length = text.GetLength();
    return length > 0 && text.GetData()[length - 1] == u'.';
}

String WithoutTrailingDots(const String& text)
{
    int32_t length = text.GetLength();
    while (length > 0 && text.GetData()[length - 1] == u'.')
        --length;
    return text.Left(length);
}

bool IsDecimalDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// The groups on the way from the top menu to the list being built: a group met again there would
// contain itself and is left out.
void Build(const EntryList& list, const Groups& groups, LMenuDescriptor& target, std::set<String>& path)
{
    for (const Entry& entry : list)
    {
        const String& nid = entry.first;
        String label;
        String status;
        SplitLabel(entry.second, label, status);
        const int32_t end = target.GetItemCount();
        // A NID ending in a dot names a group to show as a submenu; the dots are stripped to find
        // it, and a missing group or one already on the path is skipped along with its label.
        if (EndsWithDot(nid))
        {
            const String name = WithoutTrailingDots(nid);
            const auto group = groups.find(name);
            if (group == groups.end() || path.count(name))
                continue;
            RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(label, String(), true, false);
            if (!status.IsEmpty())
                item->statusText = status;
            if (target.InsertItem(end, item) < 0)
                continue;
            // The group stays on the path only while its own list is built, so the same group may
            // still appear in sibling branches.
            path.insert(name);
            Build(group->second, groups, *item, path);
            path.erase(name);
        }
        else if (nid == u"-")
            target.InsertSeparator(end);
        else
        {
            RCPtr<LMenuItemDescriptor> item = LMenuItemDescriptor::Create(label, nid, true, false);
            item->statusText = status;
            target.InsertItem(end, item);
        }
    }
}

} // namespace

RCPtr<LMenuDescriptor> LMenuDescriptor::CreateFromStringTable(const Pairs& pairs)
{
    EntryList top;
    Groups groups;
    for (const auto& [key, text] : pairs)
    {
        // "2.Open" gives number 2 and NID "Open" in the top list; "File.0.Save" gives group
        // "File", number 0 and NID "Save"; a key with no dot is ignored.
        const StringArray pieces = key.Split(u".");
        if (pieces.GetCount() < 2)
            continue;
        const String& first = pieces.GetAt(0);
        String group;
        int32_t number = -1;
        bool grouped = false;
        // An empty first piece leaves the number at -1, which never matches a list size, so the
        // pair is dropped.
        if (!first.IsEmpty())
        {
            if (IsDecimalDigit(first.GetData()[0]))
                number = WToI(first.GetData());
            else
            {
                grouped = true;
                group = first;
                number = WToI(pieces.GetAt(1).GetData());
            }
        }
        const int32_t nidPiece = grouped ? 2 : 1;
        String nid;
        if (nidPiece < pieces.GetCount())
        {
            nid = pieces.GetAt(nidPiece);
            // The trailing dot of a key like "3.File." is put back on the NID, marking it as a
            // group reference for Build.
            if (EndsWithDot(key))
                nid += String(u".");
        }
        EntryList& list = grouped ? groups[group] : top;
        // A pair is kept only when its number equals the list's current size: after entries 0 and
        // 1, only a number 2 is accepted.
        if (number == static_cast<int32_t>(list.size()))
            list.emplace_back(nid, text);
    }
    RCPtr<LMenuDescriptor> menu = Create();
    std::set<String> path;
    Build(top, groups, *menu, path);
    return menu;
}

} // namespace VX
