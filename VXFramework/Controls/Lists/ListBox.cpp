// The list's items and selection; rows and scrolling are ListBoxRows.cpp, input ListBoxInput.cpp.
#include "VXFramework/Controls/Lists/ListBox.h"

#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Lists/ItemEntries.h"
#include "VXFramework/ObjectBase/StringObject.h"
#include "VXFramework/Platform/KeyModifiers.h"

#include <algorithm>

namespace VX
{

namespace
{

// Only the ASCII capitals A to Z are folded; every other unit, including letters outside ASCII,
// passes through unchanged, so u'Q' becomes u'q' and u'É' stays as it is.
char16_t LowerUnit(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') ? char16_t(unit - u'A' + u'a') : unit;
}

// Case-insensitive order of two texts, unit by unit with ASCII letters folded.
int32_t CompareNoCase(const String& a, const String& b)
{
    const char16_t* p = a.GetData();
    const char16_t* q = b.GetData();
    // Both buffers are read up to their terminating zero. A text that is a prefix of the other
    // orders first: for "ab" against "abc" the third step compares 0 with 'c' and gives -1.
    for (;; ++p, ++q)
    {
        const char16_t x = LowerUnit(*p);
        const char16_t y = LowerUnit(*q);
        if (x != y)
            return x < y ? -1 : 1;
        // The units are equal here, so a zero means both texts ended at the same place.
        if (x == 0)
            return 0;
    }
}

bool TextsMatch(const String& a, const String& b, bool caseSensitive)
{
    // Two texts sharing one buffer are equal without a comparison.
    if (a.GetData() == b.GetData())
        return true;
    return caseSensitive ? a == b : CompareNoCase(a, b) == 0;
}

// ItemPrefixLength must stay equal to the number of units in ItemPrefix, because
// Mid(ItemPrefixLength) cuts exactly that many units off an id before its number is read.
constexpr const char16_t* ItemPrefix = u"ITEM.";
constexpr int32_t ItemPrefixLength = 5;

} // namespace

RCPtr<LItemConditionsParam> LItemConditionsParam::Create(int32_t item, int32_t rowLook, int32_t rowHover,
                                                         int32_t oldMask, int32_t newMask,
                                                         const PointT<double>& point)
{
    // Made and freed through LConditionsParam's allocator, like every conditions payload.
    return RCPtr<LItemConditionsParam>(
        new LItemConditionsParam(item, rowLook, rowHover, oldMask, newMask, point));
}

LListBox::LListBox(const RCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LListBox::~LListBox() = default;

// --- Entries

uint32_t LListBox::GetItemCount() const
{
    return ItemEntries::Count(m_entries);
}

LListBoxItemEntry* LListBox::GetItemEntry(uint32_t index)
{
    // The const overload in the header const_casts to this virtual, so a subclass's override also
    // serves every const reader below.
    return ItemEntries::At(m_entries, index);
}

VXRESULT LListBox::InsertItemEntry(uint32_t index)
{
    return ItemEntries::Insert(m_entries, index);
}

VXRESULT LListBox::EraseItemEntry(uint32_t index)
{
    return ItemEntries::Erase(m_entries, index);
}

VXRESULT LListBox::SwapItems(uint32_t a, uint32_t b)
{
    return ItemEntries::Swap(m_entries, a, b);
}

bool LListBox::IsItemSelectable(uint32_t)
{
    return true;
}

RCPtr<LTaggableObject> LListBox::WrapString(const String& text)
{
    return RCPtr<LTaggableObject>(NewStringObject(text).Get());
}

String LListBox::GetItemText(uint32_t index) const
{
    const LListBoxItemEntry* entry = GetItemEntry(index);
    return entry && entry->data ? entry->data->ToString() : String();
}

RCPtr<LTaggableObject> LListBox::GetItemData(uint32_t index) const
{
    const LListBoxItemEntry* entry = GetItemEntry(index);
    return entry ? entry->data : RCPtr<LTaggableObject>();
}

double LListBox::GetItemValue(uint32_t index) const
{
    const LListBoxItemEntry* entry = GetItemEntry(index);
    return entry ? entry->value : 0.0;
}

bool LListBox::IsItemSelected(uint32_t index) const
{
    const LListBoxItemEntry* entry = GetItemEntry(index);
    // The same 0.5 threshold as everywhere in this file: a value of 0.4 reads as not selected.
    return entry && entry->value >= 0.5;
}

bool LListBox::IsItemMarked(uint32_t index) const
{
    const LListBoxItemEntry* entry = GetItemEntry(index);
    return entry && entry->mark;
}

bool LListBox::IsItemHidden(uint32_t index) const
{
    const LListBoxItemEntry* entry = GetItemEntry(index);
    return entry && entry->hidden;
}

int32_t LListBox::SetItemMarked(uint32_t index, bool mark)
{
    LListBoxItemEntry* entry = GetItemEntry(index);
    if (!entry)
        return 0;
    entry->mark = mark;
    // When the item has no row, the refresh returns 1 and draws nothing, but the mark is still
    // stored and 1 is returned.
    RefreshItemRow(int32_t(index));
    return 1;
}

int32_t LListBox::SetItemSeparator(uint32_t index, bool separator)
{
    LListBoxItemEntry* entry = GetItemEntry(index);
    if (!entry)
        return 0;
    entry->separator = separator;
    RefreshItemRow(int32_t(index));
    return 1;
}

int32_t LListBox::InsertItem(uint32_t index, const RCPtr<LTaggableObject>& data)
{
    // A counted reference keeps the list alive until return while rows refresh and notifications
    // run during the call.
    RCPtr<LControl> self(this);
    if (index > GetItemCount())
        return E_INVALIDARG;
    const VXRESULT inserted = InsertItemEntry(index);
    if (FAILED(inserted))
        return inserted;
    if (LListBoxItemEntry* entry = GetItemEntry(index))
        entry->data = data;
    // New rows must exist before they are filled. The refresh starts at the inserted index because
    // every item from there on moved down one place.
    EnsureRows();
    RefreshRows(int32_t(index));
    UpdateClientExtent();
    // While loading in bulk the widths are measured once at the end.
    if (!m_bulkLoading)
    {
        // An insertion can only widen the list, so it is measured alone and compared with the
        // widest width.
        const int32_t width = MeasureItemWidth(int32_t(index));
        if (width > m_widestItemWidth)
            SetWidestItemWidth(width);
    }
    if (m_dropDownMode)
        FitHeightToContent(GetContentHeight());
    // The sort runs after the insertion, so the index returned is where the item was inserted, not
    // necessarily where it ends up.
    if (m_autoSort)
        Sort();
    return int32_t(index);
}

VXRESULT LListBox::SetItemData(uint32_t index, const RCPtr<LTaggableObject>& data)
{
    LListBoxItemEntry* entry = GetItemEntry(index);
    if (!entry)
        return S_OK;
    // While loading in bulk no width is measured: the load measures every item once at its end
    // (measuring here made a load of n items cost n x n measurements).
    const int32_t before = m_bulkLoading ? 0 : MeasureItemWidth(int32_t(index));
    entry->data = data;
    RefreshItemText(int32_t(index));
    if (m_bulkLoading)
        return S_OK;
    // When the replaced item was the widest, a shorter text may shrink the list, so every item is
    // measured again. Otherwise only growth matters: with a widest width of 120, an item going
    // from 50 to 130 sets 130, and no recount is needed.
    if (before == m_widestItemWidth)
        RecomputeWidestItemWidth();
    else if (const int32_t after = MeasureItemWidth(int32_t(index)); after > m_widestItemWidth)
        SetWidestItemWidth(after);
    return S_OK;
}

VXRESULT LListBox::SetAllItemData(const std::vector<RCPtr<LTaggableObject>>& data)
{
    if (data.size() != GetItemCount())
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    // One item at a time, a replaced widest item would measure every item again.
    const bool wasBulk = m_bulkLoading;
    // The previous flag is restored rather than cleared, so a caller that is already loading in
    // bulk stays in bulk mode after this call.
    m_bulkLoading = true;
    for (uint32_t i = 0; i < data.size(); ++i)
        SetItemData(i, data[i]);
    m_bulkLoading = wasBulk;
    RefreshRows(m_firstVisibleItem);
    UpdateClientExtent();
    return RecomputeWidestItemWidth();
}

VXRESULT LListBox::SetItemEntry(uint32_t index, const RCPtr<LTaggableObject>& data, double value, bool mark,
                                bool separator)
{
    LListBoxItemEntry* entry = GetItemEntry(index);
    if (!entry)
        return S_OK;
    // The selected count changes only when the value crosses 0.5: going from 0.3 to 0.7 adds one,
    // going from 0.6 to 0.9 adds nothing.
    if ((entry->value >= 0.5) != (value >= 0.5))
        m_selectedCount += value >= 0.5 ? 1 : -1;
    entry->data = data;
    entry->value = value;
    entry->mark = mark;
    entry->separator = separator;
    return RefreshItemText(int32_t(index));
}

int32_t LListBox::RemoveItem(uint32_t index)
{
    RCPtr<LControl> self(this);
    if (index >= GetItemCount())
        return E_INVALIDARG;
    // The width and the hidden flag are read while the entry still exists. The deselection runs
    // first so that the count, anchor and caret are settled, and any selection change is sent,
    // while the index is still valid.
    const int32_t width = MeasureItemWidth(int32_t(index));
    DeselectItem(index);
    const bool wasHidden = IsItemHidden(index);
    const VXRESULT erased = EraseItemEntry(index);
    if (FAILED(erased))
        return erased;
    if (wasHidden)
        --m_hiddenCount;
    const int32_t i = int32_t(index);
    // Both ends below the removed item move up one place. When it lies between them, no range
    // survives and both are cleared: anchor 2 and caret 5 with item 3 removed give -1 and -1,
    // while removing item 1 gives 1 and 4.
    const bool anchorAbove = m_anchor > i;
    const bool caretAbove = m_caret > i;
    if (anchorAbove && caretAbove)
    {
        --m_anchor;
        --m_caret;
    }
    else if (anchorAbove != caretAbove)
    {
        m_anchor = m_caret = -1;
    }
    const int32_t count = int32_t(GetItemCount());
    // The first visible item may equal the count but not exceed it.
    if (m_firstVisibleItem > count)
        m_firstVisibleItem = count;
    EnsureRows();
    RefreshRows(i);
    if (width == m_widestItemWidth)
        RecomputeWidestItemWidth();
    if (m_dropDownMode)
        FitHeightToContent(GetContentHeight());
    // The scroll keeps the first visible item on an item that still exists, which is at most count
    // - 1.
    if (count > 0)
        ScrollToItem(std::min(m_firstVisibleItem, count - 1));
    UpdateClientExtent();
    return count;
}

VXRESULT LListBox::RemoveAllItems()
{
    RCPtr<LControl> self(this);
    const uint32_t count = GetItemCount();
    // An empty list returns S_FALSE and sends nothing.
    if (count == 0)
        return S_FALSE;
    // Deselecting first sends at most one selection change for the whole removal.
    DeselectAll();
    VXRESULT result = S_OK;
    // Erasing from the last index down leaves the indices still to be erased in place.
    for (uint32_t i = count; i-- > 0;)
    {
        const bool wasHidden = IsItemHidden(i);
        if (FAILED(EraseItemEntry(i)))
        {
            result = E_FAIL;
            break;
        }
        if (wasHidden)
            --m_hiddenCount;
    }
    // After a failed erase some items remain, so the first visible item is clamped. Only a fully
    // emptied list resets it and the hidden count to zero.
    m_firstVisibleItem = std::min(m_firstVisibleItem, int32_t(GetItemCount()));
    if (GetItemCount() == 0)
    {
        m_firstVisibleItem = 0;
        m_hiddenCount = 0;
    }
    EnsureRows();
    RefreshRows(0);
    RecomputeWidestItemWidth();
    UpdateClientExtent();
    if (m_dropDownMode)
        FitHeightToContent(GetContentHeight());
    return result;
}

int32_t LListBox::SetItemCount(uint32_t count)
{
    RCPtr<LControl> self(this);
    if (count == GetItemCount())
        return int32_t(count);
    const bool wasBulk = m_bulkLoading;
    m_bulkLoading = true;
    // The list grows by appending items with null data and shrinks by removing from the end. While
    // the bulk flag is set, insertions skip measuring, and the widest width is recomputed once
    // afterwards.
    while (GetItemCount() < count)
        if (FAILED(InsertItem(GetItemCount(), RCPtr<LTaggableObject>())))
            break;
    while (GetItemCount() > count)
        if (FAILED(RemoveItem(GetItemCount() - 1)))
            break;
    m_bulkLoading = wasBulk;
    UpdateClientExtent();
    RecomputeWidestItemWidth();
    if (m_dropDownMode)
        FitHeightToContent(GetContentHeight());
    const uint32_t reached = GetItemCount();
    // A partial result is negated: asked for 10 and stopped at 7, the call returns -7.
    return reached == count ? int32_t(count) : -int32_t(reached);
}

VXRESULT LListBox::SetItemHidden(uint32_t index, bool hidden)
{
    RCPtr<LControl> self(this);
    LListBoxItemEntry* entry = GetItemEntry(index);
    if (!entry)
        return E_INVALIDARG;
    if (entry->hidden == hidden)
        return S_FALSE;
    entry->hidden = hidden;
    m_hiddenCount += hidden ? 1 : -1;
    // Showing an item needs nothing more here; refreshing rows and the extent is left to the
    // caller.
    if (!hidden)
        return S_OK;
    // A hidden item cannot stay selected.
    DeselectItem(index);
    if (int32_t(index) == m_firstVisibleItem)
    {
        const PointT<double> before = GetScrollOffset();
        // Setting the first visible item past the end drops the stale value before ScrollToItem
        // places the view from the hidden index.
        m_firstVisibleItem = int32_t(GetItemCount());
        if (ScrollToItem(int32_t(index)) != S_OK || GetScrollOffset().y == before.y)
        {
            // The offset did not move, so no scroll step chose the first item: choose it here.
            const int32_t shown = NearestShownItem(int32_t(index));
            m_firstVisibleItem = shown >= 0 ? shown : 0;
            RefreshRows(m_firstVisibleItem);
        }
    }
    return S_OK;
}

// --- Selection

VXRESULT LListBox::SetItemSelected(uint32_t index, double value)
{
    LListBoxItemEntry* entry = GetItemEntry(index);
    if (!entry)
        return E_INVALIDARG;
    if ((entry->value >= 0.5) != (value >= 0.5))
        m_selectedCount += value >= 0.5 ? 1 : -1;
    entry->value = value;
    // Only the item's row is redrawn; no notification is sent from here.
    RefreshItemRow(int32_t(index));
    return S_OK;
}

int32_t LListBox::SelectRange(int32_t first, int32_t last, bool exclusive)
{
    RCPtr<LControl> self(this);
    const int32_t count = int32_t(GetItemCount());
    if (last < 0)
        last = first;
    if (first < 0 || first >= count || last >= count)
        return E_INVALIDARG;
    // An item that is already selected, and is either added to the selection or is the only
    // selected item, changes nothing: the call only scrolls to it, and no selection change is
    // sent.
    if (first == last && IsItemSelected(uint32_t(first)) && (!exclusive || m_selectedCount == 1))
    {
        ScrollToItem(first);
        return first;
    }
    m_anchor = first;
    m_caret = last;
    bool changed = false;
    const int32_t low = std::min(first, last);
    const int32_t high = std::max(first, last);
    if (exclusive)
    {
        // Every item is visited once, and only those whose state differs are changed. With 5
        // items, first 3 and last 1, and only item 0 selected, items 1 to 3 become selected and
        // item 0 is deselected.
        for (int32_t i = count - 1; i >= 0; --i)
        {
            const bool inside = i >= low && i <= high;
            const bool selected = IsItemSelected(uint32_t(i));
            if (inside != selected)
            {
                SetItemSelected(uint32_t(i), inside ? 1.0 : 0.0);
                changed = true;
            }
        }
    }
    else
    {
        // Without exclusive, items are only added, walking from first toward last in either
        // direction. The caret follows the walk and ends on last.
        const int32_t step = last >= first ? 1 : -1;
        for (int32_t i = first;; i += step)
        {
            m_caret = i;
            if (!IsItemSelected(uint32_t(i)))
            {
                SetItemSelected(uint32_t(i), 1.0);
                changed = true;
            }
            if (i == last)
                break;
        }
    }
    ScrollToItem(m_caret);
    if (changed)
        NotifySelectionChange();
    // first is returned even when no item changed.
    return first;
}

VXRESULT LListBox::DeselectItem(uint32_t index)
{
    RCPtr<LControl> self(this);
    // An item that is out of range or not selected gives S_FALSE, and nothing is sent.
    if (!IsItemSelected(index))
        return S_FALSE;
    SetItemSelected(index, 0.0);
    const int32_t i = int32_t(index);
    const int32_t count = int32_t(GetItemCount());
    if (m_selectedCount <= 0)
    {
        m_anchor = m_caret = -1;
    }
    else if (m_caret == i)
    {
        // When the caret moves off the deselected item, it prefers the next selected item, then
        // the previous one, then the anchor, then the last selected item anywhere in the list. An
        // anchor that sat with the caret moves with it: with {2,3,4} selected and both on 3,
        // deselecting 3 puts both on 4.
        const bool anchorFollows = m_anchor == m_caret;
        if (i + 1 < count && IsItemSelected(uint32_t(i + 1)))
        {
            m_caret = i + 1;
            if (anchorFollows)
                m_anchor = m_caret;
        }
        else if (i > 0 && IsItemSelected(uint32_t(i - 1)))
        {
            m_caret = i - 1;
            if (anchorFollows)
                m_anchor = m_caret;
        }
        else if (m_anchor < count && m_anchor != i)
        {
            m_caret = m_anchor;
        }
        else
        {
            int32_t lastSelected = -1;
            for (int32_t k = count - 1; k >= 0 && lastSelected < 0; --k)
                if (IsItemSelected(uint32_t(k)))
                    lastSelected = k;
            m_anchor = m_caret = lastSelected;
            // No selected item was found, so the count is set to zero to match the entries.
            if (lastSelected < 0)
                m_selectedCount = 0;
        }
    }
    else if (m_anchor == i)
    {
        // An anchor on the deselected item moves to a selected neighbour, or to -1 when neither
        // neighbour is selected.
        if (i + 1 < count && IsItemSelected(uint32_t(i + 1)))
            m_anchor = i + 1;
        else if (i > 0 && IsItemSelected(uint32_t(i - 1)))
            m_anchor = i - 1;
        else
            m_anchor = -1;
    }
    NotifySelectionChange();
    return S_OK;
}

void LListBox::DeselectAll()
{
    RCPtr<LControl> self(this);
    bool any = false;
    // The walk stops as soon as the selected count reaches zero, since each SetItemSelected call
    // lowers it by one.
    for (uint32_t i = GetItemCount(); i-- > 0 && m_selectedCount > 0;)
        if (IsItemSelected(i))
        {
            SetItemSelected(i, 0.0);
            any = true;
        }
    // The anchor and caret are cleared even when nothing was selected, but the notification is
    // sent only if something changed.
    m_anchor = m_caret = -1;
    if (any)
        NotifySelectionChange();
}

const std::vector<uint32_t>& LListBox::GetSelectedIndices()
{
    // The reference returned is to a member, so the next call refills the same vector under a
    // caller that still holds it.
    m_selectedIndices.clear();
    const uint32_t count = GetItemCount();
    for (uint32_t i = 0; i < count; ++i)
        if (IsItemSelected(i))
            m_selectedIndices.push_back(i);
    return m_selectedIndices;
}

void LListBox::NotifySelectionChange()
{
    RCPtr<LControl> self(this);
    OnSelectionChange();
    if (!m_dropDownMode)
        Notify(Nid::SelectionChange, nullptr);
}

void LListBox::ActivateItem(int32_t index)
{
    RCPtr<LControl> self(this);
    // An item out of range or not selectable is ignored: no callback, no hiding, no notification.
    if (index < 0 || index >= int32_t(GetItemCount()) || !IsItemSelectable(uint32_t(index)))
        return;
    OnItemActivate();
    if (m_dropDownMode)
        SetVisible(false);
    if (GetParent())
        Notify(Nid::ItemActivated, nullptr);
}

void LListBox::ClickItem(const RCPtr<LControl>& row, const RCPtr<LMouseButtonParam>& param)
{
    if (!row || !param)
        return;
    // A row may show an index at or beyond the count, for an empty row; the range check rejects
    // that.
    const int32_t item = FindRowControl(row);
    if (item < 0 || item >= int32_t(GetItemCount()))
        return;
    RCPtr<LControl> self(this);
    ApplySelectionOfClick(item, *param);
    // The selection rules run on the second press of a double click too, before the double-click
    // notification is sent.
    if (param->doubleClick)
        Notify(Nid::ItemDoubleClicked, nullptr);
}

void LListBox::ApplySelectionOfClick(int32_t item, const LMouseButtonParam& param)
{
    const bool ctrl = (param.modifiers & KeyModifiers::Ctrl) != 0;
    const bool shift = (param.modifiers & KeyModifiers::Shift) != 0;
    const auto toggle = [&]
    {
        if (IsItemSelected(uint32_t(item)))
            DeselectItem(uint32_t(item));
        else
            SelectRange(item, item, false);
    };
    // The case is chosen from the options and the keys. Single selection, or a plain click in
    // extended style, selects the item alone. Other styles, and Ctrl in extended style, toggle it.
    // Shift selects a range from the anchor, replacing the rest. Ctrl+Shift adds the item.
    if (!m_multipleSelection)
        SelectRange(item, item, true);
    else if (m_selectionStyle != SelectionExtended)
        toggle();
    else if (!ctrl && !shift)
        SelectRange(item, item, true);
    else if (!ctrl && shift)
    {
        // Without an anchor (nothing clicked yet) the range starts at the clicked item.
        const int32_t anchor = m_anchor >= 0 && m_anchor < int32_t(GetItemCount()) ? m_anchor : item;
        // SelectRange sets the caret itself, but its early return for an item that is already
        // selected alone skips that, so the caret is set here first. With anchor 2, a Shift-click
        // on 5 leaves exactly items 2 to 5 selected.
        m_caret = item;
        SelectRange(anchor, item, true);
    }
    else if (ctrl && !shift)
        toggle();
    else
    {
        // The anchor and caret are moved before the call for the same reason: the early return
        // would leave them on the old items.
        m_anchor = m_caret = item;
        SelectRange(item, item, false);
    }
}

int32_t LListBox::FindItemByText(const String& text, bool caseSensitive) const
{
    // The walk runs from the end, so the last matching item is the one found.
    for (int32_t i = int32_t(GetItemCount()) - 1; i >= 0; --i)
    {
        const LListBoxItemEntry* entry = GetItemEntry(uint32_t(i));
        if (entry && entry->data && TextsMatch(entry->data->ToString(), text, caseSensitive))
            return i;
    }
    return -1;
}

int32_t LListBox::SelectItemByText(const String& text, int32_t start, bool caseSensitive)
{
    const int32_t count = int32_t(GetItemCount());
    // A start outside -1 to count - 1 becomes -1, so the search begins at item 0.
    if (start >= count || start < -1)
        start = -1;
    for (int32_t k = 1; k <= count; ++k)
    {
        // The search wraps round and checks the start item last: with 4 items and start 2, the
        // order is 3, 0, 1, 2. An empty list never reaches the modulo.
        const int32_t i = (start + k) % count;
        const LListBoxItemEntry* entry = GetItemEntry(uint32_t(i));
        if (entry && entry->data && TextsMatch(entry->data->ToString(), text, caseSensitive))
            return SelectRange(i, -1, true);
    }
    return -1;
}

VXRESULT LListBox::SortItems(uint32_t start, uint32_t count)
{
    RCPtr<LControl> self(this);
    if (count == 0)
        return S_FALSE;
    // In 64 bits: start + count must not wrap round to pass the check.
    if (uint64_t(start) + uint64_t(count) > uint64_t(GetItemCount()))
        return E_INVALIDARG;
    struct Record
    {
        uint32_t former;
        String text;
    };
    std::vector<Record> records;
    records.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
        records.push_back(Record{start + k, GetItemText(start + k)});
    // Texts sharing a buffer are never "less", which keeps the order strict. std::sort is
    // unstable, so items with equal texts may change places.
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b)
              { return a.text.GetData() != b.text.GetData() && CompareNoCase(a.text, b.text) < 0; });
    // Where each former index lands, for the anchor and the caret.
    std::vector<uint32_t> position(count);
    // position is the inverse of the sorted order: with start 0 and former indices [2,0,1],
    // position[2]=0, position[0]=1 and position[1]=2.
    for (uint32_t k = 0; k < count; ++k)
        position[records[k].former - start] = start + k;
    if (m_anchor >= int32_t(start) && m_anchor < int32_t(start + count))
        m_anchor = int32_t(position[uint32_t(m_anchor) - start]);
    if (m_caret >= int32_t(start) && m_caret < int32_t(start + count))
        m_caret = int32_t(position[uint32_t(m_caret) - start]);
    // Apply the permutation by swaps: where the item now at p came from is tracked.
    std::vector<uint32_t> current(count); // current[i - start]: the former index of the item at i
    std::vector<uint32_t> where(count);   // where[former - start]: its current index
    for (uint32_t k = 0; k < count; ++k)
        current[k] = where[k] = start + k;
    // Each target place p receives its item by one swap from wherever that item now lies, and both
    // maps are updated. Whole entries move, so value, mark and hidden travel with the text. For
    // [2,0,1]: swap 0 and 2, then 1 and 2, and the last place is already right.
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t p = start + k;
        const uint32_t from = where[records[k].former - start];
        if (from == p)
            continue;
        SwapItems(p, from);
        const uint32_t displaced = current[k];
        current[from - start] = displaced;
        where[displaced - start] = from;
        current[k] = records[k].former;
        where[records[k].former - start] = p;
    }
    RefreshRows(m_firstVisibleItem);
    if (m_caret >= 0)
        ScrollToItem(m_caret);
    return S_OK;
}

bool LListBox::Sort()
{
    // Both S_OK and S_FALSE (an empty list) count as success.
    return SortItems(0, GetItemCount()) >= 0;
}

VXRESULT LListBox::LoadItemsFromStringTable(const RCPtr<LStringTable>& table)
{
    RCPtr<LControl> self(this);
    if (!table)
        return E_INVALIDARG;
    // A load replaces the items; it does not add to them.
    RemoveAllItems();
    IStringPairTable::Pairs pairs;
    table->GetEntriesWithPrefix(String(ItemPrefix), pairs);
    // A number from the table may be anything: a negative one or one far beyond the table's size
    // would write outside the texts or allocate billions of them. Such ids are ignored.
    const int64_t limit = std::min<int64_t>(MaxItemsFromTable, int64_t(pairs.size()) * 16 + 16);
    std::vector<int32_t> numbers(pairs.size());
    int32_t size = 0;
    for (size_t k = 0; k < pairs.size(); ++k)
    {
        const int32_t n = pairs[k].first.Mid(ItemPrefixLength).ToInt();
        numbers[k] = n >= 0 && n < limit ? n : -1;
        // The item count is the highest kept number plus one; dropped ids hold -1 and add nothing.
        // With only ITEM.0 and ITEM.3, there are 4 items, and items 1 and 2 get empty texts.
        size = std::max(size, numbers[k] + 1);
    }
    // In id order, so a later id of the same number replaces the earlier text.
    std::vector<String> texts(static_cast<size_t>(size));
    for (size_t k = 0; k < pairs.size(); ++k)
        if (numbers[k] >= 0)
            texts[size_t(numbers[k])] = pairs[k].second;
    const bool wasBulk = m_bulkLoading;
    m_bulkLoading = true;
    SetItemCount(uint32_t(size));
    for (int32_t i = 0; i < size; ++i)
        SetItemData(uint32_t(i), WrapString(texts[size_t(i)]));
    m_bulkLoading = wasBulk;
    // Rows, extent, widths and the drop-down height are brought up to date once, after every item
    // has been written.
    RefreshRows(m_firstVisibleItem);
    UpdateClientExtent();
    RecomputeWidestItemWidth();
    if (m_dropDownMode)
        FitHeightToContent(GetContentHeight());
    return S_OK;
}

} // namespace VX
