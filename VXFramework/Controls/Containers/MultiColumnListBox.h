#pragma once

#include "VXFramework/Controls/Panel.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LButton;
class LListBox;

// A table shown as list boxes side by side, one per column ("Framework.listbox2ColumnSortable"):
// the children "listboxNoScroll1", "listboxNoScroll2"... are the columns, "buttonColumnHeader1"...
// the headers whose click sorts the table by their column, ascending then descending. Row n is
// item n of every column; the columns scroll together, and hover, row looks and selection are
// mirrored across them. The columns' item notifications are sent again from the table.
// A column shorter than the others takes part only in the rows it has.
class LMultiColumnListBox : public LPanel
{
public:
    LMultiColumnListBox(const RCPtr<LControl>& parent, const String& name);
    ~LMultiColumnListBox() override;

    // Sorts all rows by the texts of one column (case-insensitive), the other way at the next call
    // for the same column; E_INVALIDARG for a column that does not exist.
    VXRESULT PerformSort(int32_t column);
    // The text of a cell; empty outside the table or without item data.
    String GetCellText(int32_t column, int32_t row) const;

    int32_t GetColumnCount() const { return static_cast<int32_t>(m_columns.size()); }
    const RCPtr<LListBox>& GetColumn(int32_t index) const { return m_columns[size_t(index)]; }
    int32_t GetHeaderCount() const { return static_cast<int32_t>(m_headerButtons.size()); }
    // The rows every column has.
    uint32_t GetRowCount() const;
    // 1: hover, row looks and selection mirrored across the columns; 0: selecting in one column
    // clears the others.
    int32_t rowLinkMode = 1;

    void OnScrollOffsetChange(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    bool UpdateContentExtent(LControl* child) override;
    void GetViewportRect(RectT<double>& out) const override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

private:
    Handled OnColumnItemNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                     const ConstRCPtr<LNotification>& notification);
    Handled OnColumnHover(const ConstRCPtr<LNotificationDistributor>& sender,
                          const ConstRCPtr<LNotification>& notification);
    Handled OnColumnSelection(const ConstRCPtr<LNotificationDistributor>& sender,
                              const ConstRCPtr<LNotification>& notification);
    Handled OnFirstColumnScroll(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);
    Handled OnHeaderClick(const ConstRCPtr<LNotificationDistributor>& sender,
                          const ConstRCPtr<LNotification>& notification);
    Handled OnFirstColumnExtent(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);
    int32_t IndexOfColumn(const LNotificationDistributor* sender) const;
    // Rows step by the first column's row height; the extent reaches the last column's right edge.
    void TakeColumnExtent();

    std::vector<RCPtr<LListBox>> m_columns;
    std::vector<RCPtr<LButton>> m_headerButtons;
    std::vector<bool> m_sortAscending;
    // Set while the table itself changes the columns, so their notifications are not mirrored back.
    bool m_linking = false;
};

} // namespace VX
