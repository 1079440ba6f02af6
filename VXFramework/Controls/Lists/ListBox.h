#pragma once

#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/ControlBase/Control/ConditionsParam.h"
#include "VXFramework/Controls/Lists/ListBoxItem.h"
#include "VXFramework/Controls/ScrollView.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LStringTable;

// One item of a list, kept by value in display order.
struct LListBoxItemEntry
{
    // The item's payload; its ToString is the item's text (null: empty text).
    RCPtr<LTaggableObject> data;
    // Selected at 0.5 and above; 1 when selected through the list, 0 when deselected.
    double value = 0.0;
    // The row showing the item uses its alternate looks (popup menus: an item with a sub-menu).
    bool mark = false;
    // The row shows look 13 and no text (popup menus: a separator).
    bool separator = false;
    // The item takes no row and is skipped when rows are filled and when the list scrolls.
    bool hidden = false;
};

// The payload of "NID_ITEM_HOVER_CONDITION_CHANGE" and "NID_ITEM_LEFT_DRAG_CONDITION_CHANGE": the
// row's condition change, the item it shows and the row's look and hover flag at that moment. It
// comes from the same allocator as LConditionsParam and goes back to it.
class LItemConditionsParam : public LConditionsParam
{
public:
    static RCPtr<LItemConditionsParam> Create(int32_t item, int32_t rowLook, int32_t rowHover,
                                              int32_t oldMask, int32_t newMask, const PointT<double>& point);
    LItemConditionsParam(int32_t i, int32_t look, int32_t hover, int32_t o, int32_t n,
                         const PointT<double>& p)
        : LConditionsParam(o, n, p), item(i), rowLook(look), rowHover(hover)
    {
    }

    int32_t item = -1;
    int32_t rowLook = -1;
    int32_t rowHover = 0;
};

// The framework's list of items ("Framework.ListBox", "Framework.listboxNoScroll"): an ordered set of
// item entries shown through a small pool of row controls (LListBoxItem) stacked from the top of
// the client area; scrolling changes which item each row shows, by whole rows. The rows come from
// the skin's "templateItem" child (cloned as the visible height needs) or from numbered children
// "item1", "item2"... (exactly those). Items may come from the list's string table ("ITEM.<n>").
//
// Selection: anchor (the fixed end of a range) and caret (the moving end, the item the keys move
// from and that Return activates). Extended style: Ctrl and Shift modify a click; any other style
// toggles. In drop-down mode (the open part of a combo box or popup menu) the pointer selects and the
// release activates, and selection changes are not announced.
//
// Sends from its own distributor: "NID_SELECTION_CHANGE" (not in drop-down mode), "NID_ITEM_ACTIVATED"
// (only with a parent), "NID_ITEM_DOUBLE_CLICKED", "NID_ITEM_RIGHT_CLICK" (LHolder<int>: the item),
// "NID_ITEM_HOVER_CONDITION_CHANGE" and "NID_ITEM_LEFT_DRAG_CONDITION_CHANGE" (LItemConditionsParam).
//
// Indices are checked everywhere: an operation given an index out of range does nothing and says so
// in its result. A subclass with a larger entry overrides GetItemCount, GetItemEntry,
// InsertItemEntry, EraseItemEntry and SwapItems; every other operation reaches entries through them.
class LListBox : public LScrollView
{
public:
    // Selection styles.
    static constexpr int32_t SelectionExtended = 1;
    static constexpr int32_t SelectionToggle = 0;
    // Row height when the template's text measures nothing.
    static constexpr int32_t DefaultRowHeight = 14;
    // Items read from a string table: "ITEM.<n>" with 0 <= n < this, and n below 16 times the number
    // of "ITEM." ids plus 16 (gaps stay bounded by the table's size).
    static constexpr int32_t MaxItemsFromTable = 1 << 20;

    LListBox(const RCPtr<LControl>& parent, const String& name);
    ~LListBox() override;

    // --- Items (entries)
    virtual uint32_t GetItemCount() const;
    // Grows with empty items or removes from the end: count, or minus the count reached.
    virtual int32_t SetItemCount(uint32_t count);
    // The new count; E_INVALIDARG out of range.
    virtual int32_t RemoveItem(uint32_t index);
    // 0; 1 when already empty; E_FAIL when an entry could not be erased.
    virtual VXRESULT RemoveAllItems();
    // Sorts every item by text.
    virtual bool Sort();
    // The entry of an item, null out of range.
    virtual LListBoxItemEntry* GetItemEntry(uint32_t index);
    const LListBoxItemEntry* GetItemEntry(uint32_t index) const
    {
        return const_cast<LListBox*>(this)->GetItemEntry(index);
    }
    // Inserts an empty entry before index (index == count appends); E_INVALIDARG beyond the count.
    virtual VXRESULT InsertItemEntry(uint32_t index);
    // E_INVALIDARG out of range.
    virtual VXRESULT EraseItemEntry(uint32_t index);
    // Exchanges two entries whole; E_INVALIDARG when either is out of range.
    virtual VXRESULT SwapItems(uint32_t a, uint32_t b);
    // Sorts a range by text (case-insensitive, unstable): 0; 1 for an empty range; E_INVALIDARG when
    // the range does not lie within the items.
    virtual VXRESULT SortItems(uint32_t start, uint32_t count);
    // True for every item here (popup menus refuse separators).
    virtual bool IsItemSelectable(uint32_t index);

    // Inserts an item before index (at most the count): the index, or E_INVALIDARG.
    int32_t InsertItem(uint32_t index, const RCPtr<LTaggableObject>& data);
    RCPtr<LTaggableObject> GetItemData(uint32_t index) const;
    // Out of range: nothing (0).
    VXRESULT SetItemData(uint32_t index, const RCPtr<LTaggableObject>& data);
    // The data of every item at once (a reordering, a reload), widths measured once at the end;
    // E_INVALIDARG unless there is one for each item.
    VXRESULT SetAllItemData(const std::vector<RCPtr<LTaggableObject>>& data);
    // Replaces data, value, mark and separator (the hidden flag stays); out of range: nothing.
    VXRESULT SetItemEntry(uint32_t index, const RCPtr<LTaggableObject>& data, double value, bool mark,
                          bool separator);
    // The item's text: its data's ToString, empty for null data or out of range.
    String GetItemText(uint32_t index) const;
    double GetItemValue(uint32_t index) const;
    bool IsItemSelected(uint32_t index) const;
    bool IsItemMarked(uint32_t index) const;
    // 1, or 0 out of range.
    int32_t SetItemMarked(uint32_t index, bool mark);
    int32_t SetItemSeparator(uint32_t index, bool separator);
    bool IsItemHidden(uint32_t index) const;
    // 0; 1 unchanged; E_INVALIDARG out of range. Rows and extent are the caller's to refresh.
    virtual VXRESULT SetItemHidden(uint32_t index, bool hidden);
    // A new text object: the data of items made from texts.
    static RCPtr<LTaggableObject> WrapString(const String& text);

    // --- Selection
    // 0; E_INVALIDARG out of range (nothing changes). Sends nothing.
    VXRESULT SetItemSelected(uint32_t index, double value);
    // Selects first..last (last < 0: first alone); exclusive deselects every other item. first, or
    // E_INVALIDARG.
    int32_t SelectRange(int32_t first, int32_t last, bool exclusive);
    // 0; 1 when out of range or not selected.
    VXRESULT DeselectItem(uint32_t index);
    void DeselectAll();
    // The selected items in ascending order (refilled on every call).
    const std::vector<uint32_t>& GetSelectedIndices();
    int32_t GetSelectedCount() const { return m_selectedCount; }
    int32_t GetAnchor() const { return m_anchor; }
    int32_t GetCaret() const { return m_caret; }
    // The last item whose text equals the text; -1 when none (null data never matches).
    int32_t FindItemByText(const String& text, bool caseSensitive) const;
    // The first match after start, wrapping round, selected exclusively: SelectRange's result, -1
    // when none.
    int32_t SelectItemByText(const String& text, int32_t start, bool caseSensitive);
    // "ITEM.<n>" entries (see MaxItemsFromTable): 0; E_INVALIDARG for a null table.
    VXRESULT LoadItemsFromStringTable(const RCPtr<LStringTable>& table);
    // OnSelectionChange, then "NID_SELECTION_CHANGE" unless in drop-down mode.
    void NotifySelectionChange();
    // OnItemActivate, hides the list in drop-down mode, then "NID_ITEM_ACTIVATED" when it has a
    // parent; nothing for an item out of range or not selectable.
    void ActivateItem(int32_t index);
    // The selection rules of a left click on a row (param in the list's coordinates).
    void ClickItem(const RCPtr<LControl>& row, const RCPtr<LMouseButtonParam>& param);
    virtual void OnSelectionChange() {}
    virtual void OnItemActivate() {}

    bool GetMultipleSelection() const { return m_multipleSelection; }
    void SetMultipleSelection(bool on) { m_multipleSelection = on; }
    int32_t GetSelectionStyle() const { return m_selectionStyle; }
    void SetSelectionStyle(int32_t style) { m_selectionStyle = style; }
    bool GetAutoSort() const { return m_autoSort; }
    void SetAutoSort(bool on) { m_autoSort = on; }

    // --- Rows, scrolling and sizing
    // Takes a created row as the template: text margin, row height, width rules. 0.
    virtual VXRESULT SetItemTemplate(const RCPtr<LListBoxItem>& templateRow);
    // Creates one more row from the template. 0; E_FAIL when none could be made.
    virtual VXRESULT AddRowControl();
    // Writes an item into its row: 0, or 1 when the item has no row; row gets the row or -1.
    virtual VXRESULT RefreshItemRow(int32_t item, int32_t& row);
    VXRESULT RefreshItemRow(int32_t item)
    {
        int32_t row = -1;
        return RefreshItemRow(item, row);
    }
    // The item a row control shows (may be the count or more for an empty row); -1 for a stranger.
    virtual int32_t FindRowControl(const RCPtr<LControl>& row) const;
    int32_t GetItemOfRow(const RCPtr<LControl>& row) const { return FindRowControl(row); }
    // The row showing the item, -1 when none.
    virtual int32_t GetRowOfItem(int32_t item) const;
    virtual int32_t MeasureItemWidth(int32_t item);
    // Shown items x row height.
    virtual int32_t GetContentHeight() const;
    RCPtr<LListBoxItem> GetRowControl(int32_t row) const;
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    // The item under a point of the list's coordinates, -1 when none.
    int32_t ItemAtPoint(const PointT<double>& point) const;
    // The rectangle of the row showing the item, zero when none.
    RectT<double> GetItemRect(int32_t item) const;
    // Grows the pool of rows until they fill the visible height. 0; 1 without template.
    VXRESULT EnsureRows();
    // Refreshes the rows from the one showing the item on: the last result; 1 without rows.
    VXRESULT RefreshRows(int32_t from);
    VXRESULT RefreshItemText(int32_t item);
    // Scrolls by whole rows so that the item shows: 0; 1 when nothing can be shown; E_INVALIDARG.
    VXRESULT ScrollToItem(int32_t item);
    VXRESULT SetItemHighlight(int32_t item, bool on);
    VXRESULT SetItemRowLook(int32_t item, int32_t look);
    VXRESULT UpdateClientExtent();
    VXRESULT SetWidestItemWidth(int32_t width);
    VXRESULT RecomputeWidestItemWidth();
    bool SetWidthForContent(double clientWidth);
    // 1 while loading in bulk; else 0 when the height spec is as asked (SetAxisSpecs' result).
    int32_t FitHeightToContent(double contentHeight);
    void SnapHeightToRows();
    int32_t GetRowHeight() const { return m_rowHeight; }
    int32_t GetFirstVisibleItem() const { return m_firstVisibleItem; }
    int32_t GetWidestItemWidth() const { return m_widestItemWidth; }
    int32_t GetTextMargin() const { return m_textMargin; }
    const RCPtr<LControlDescriptor>& GetRowTemplate() const { return m_rowTemplate; }
    void SetRowDragThreshold(int32_t pixels) { m_rowDragThreshold = pixels; }

    // --- Input
    VXRESULT SetDropDownMode(bool on);
    bool IsDropDownMode() const { return m_dropDownMode; }
    // "NID_ITEM_RIGHT_CLICK" for the row's item (not for the second press of a double click).
    void RightClickItem(const RCPtr<LControl>& row, const RCPtr<LMouseButtonParam>& param);
    Handled OnRowMouseDown(const ConstRCPtr<LNotificationDistributor>& sender,
                           const ConstRCPtr<LNotification>& notification);
    Handled OnRowMouseUp(const ConstRCPtr<LNotificationDistributor>& sender,
                         const ConstRCPtr<LNotification>& notification);
    Handled OnRowHoverChange(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);
    Handled OnRowLeftDragChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);
    void OnLeftButtonUp(const RCPtr<LMouseButtonParam>& param) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;

    // --- Overrides of the control and the scroll view
    VXRESULT Initialize() override;
    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT AttachChildControl(const RCPtr<LControl>& child,
                                const RCPtr<LControlDescriptor>& descriptor) override;
    void OnChildRemoved(LControl* child, int32_t index) override;
    void EndLayoutUpdate() override;
    bool UpdateContentExtent(LControl* child) override;
    void OnScrollOffsetChange(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    void OnScrollbarVisibilityChange(int32_t vertical) override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;

protected:
    // Registers the four row handlers on a row and sets its flags as the list's.
    void AdoptRow(const RCPtr<LListBoxItem>& row);
    // The n-th shown item counted from first (n = 0: first itself when shown); the count when none.
    int32_t ShownItemAfter(int32_t first, int32_t n) const;
    // The number of shown items in [from, to).
    int32_t CountShown(int32_t from, int32_t to) const;
    bool IsBulkLoading() const { return m_bulkLoading; }
    // Keeps the hidden-item count when a subclass changes entries itself.
    void AdjustHiddenCount(int32_t delta) { m_hiddenCount += delta; }
    // For a subclass whose removals take more than one entry (the caller keeps both in range or -1).
    void SetAnchorAndCaret(int32_t anchor, int32_t caret)
    {
        m_anchor = anchor;
        m_caret = caret;
    }

private:
    void ApplySelectionOfClick(int32_t item, const LMouseButtonParam& param);
    int32_t NearestShownItem(int32_t item) const;
    // The rows whose bottom edge lies inside the visible client area, minus one (at least 0).
    int32_t FullyVisibleRowsMinusOne() const;
    void RetakeHover();
    InputUse MoveCaretByKey(int32_t step, bool extend);
    bool RowTemplateExpandsX() const;

    std::vector<LListBoxItemEntry> m_entries;
    // For each row, its index in the child list (insertion order).
    std::vector<uint32_t> m_rows;
    RCPtr<LControlDescriptor> m_rowTemplate;
    std::vector<uint32_t> m_selectedIndices;
    int32_t m_textMargin = 0;
    int32_t m_widestItemWidth = 0;
    int32_t m_anchor = -1;
    int32_t m_caret = -1;
    int32_t m_selectionStyle = SelectionExtended;
    int32_t m_pressedItem = -1;
    int32_t m_rowHeight = DefaultRowHeight;
    int32_t m_selectedCount = 0;
    int32_t m_rowDragThreshold = 1;
    int32_t m_firstVisibleItem = 0;
    // Hidden entries: with none, the item of a row and the offset of an item need no walk.
    int32_t m_hiddenCount = 0;
    bool m_multipleSelection = false;
    bool m_dropDownMode = false;
    bool m_autoSort = false;
    bool m_rowsGrowing = false;
    bool m_applyingDescriptor = false;
    bool m_templateTaken = false;
    bool m_bulkLoading = false;
};

} // namespace VX
