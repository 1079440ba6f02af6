/*
 * Runs a set of list boxes as the columns of one table. Initialize collects the numbered column
 * and header parts and registers handlers on them. The handlers do several jobs: they mirror hover
 * and selection from the column that changed to the others, send the columns' item notifications
 * again from the table, follow the first column's scrolling and extent, and sort on a header
 * click. m_linking is raised while the table itself changes the columns, so the notifications
 * those changes cause are ignored instead of being mirrored again. PostInitialize then sets focus
 * and size limits and takes the first column's extent as the table's.
 */
#include "VXFramework/Controls/Containers/MultiColumnListBox.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <algorithm>
#include <string>

namespace VX
{

namespace
{

// The item condition bit whose rise and fall OnColumnHover turns into highlight on and off in the
// other columns.
constexpr int32_t HoverOrHighlighted = 0x1000;

// Clears the flag when the scope ends, also when a handler raises.
struct LinkScope
{
    // Saves the value seen at entry before raising the flag.
    explicit LinkScope(bool& flag) : flag(flag), was(flag) { flag = true; }
    // Restores the saved value instead of clearing it, so an inner scope ends without lowering the
    // flag an outer scope still holds.
    ~LinkScope() { flag = was; }
    bool& flag;
    bool was;
};

// The control keeps its place on Y while the table scrolls: the table scrolls the columns' rows.
void DockOnY(LControl& control)
{
    // A control without a layout keeps its place as it is.
    if (!control.GetLayout())
        return;
    PositionSpec position;
    SizeSpec size;
    // Axis 1 is Y. Only the docked mark changes; the rest of the position and size specs are
    // written back unchanged.
    control.GetLayout()->GetAxisSpecs(1, position, size);
    position.docked = true;
    control.SetAxisSpecs(1, position, size);
}

// For example, Numbered("listboxNoScroll", 3) gives "listboxNoScroll3".
String Numbered(const char* prefix, int32_t n)
{
    return String((std::string(prefix) + std::to_string(n)).c_str());
}

} // namespace

LMultiColumnListBox::LMultiColumnListBox(const RCPtr<LControl>& parent, const String& name)
    : LPanel(parent, name)
{
}

LMultiColumnListBox::~LMultiColumnListBox() = default;

// The shortest column decides. Counts 5, 3 and 4 give 3 rows, and no columns give 0.
uint32_t LMultiColumnListBox::GetRowCount() const
{
    if (m_columns.empty())
        return 0;
    uint32_t rows = m_columns.front()->GetItemCount();
    for (const RCPtr<LListBox>& column : m_columns)
        rows = std::min(rows, column->GetItemCount());
    return rows;
}

String LMultiColumnListBox::GetCellText(int32_t column, int32_t row) const
{
    // Each column by its own count: a shorter one has no text for rows it lacks.
    if (column < 0 || column >= GetColumnCount() || row < 0 ||
        uint32_t(row) >= m_columns[size_t(column)]->GetItemCount())
        return String();
    // The cell text is the ToString of the item's data.
    const RCPtr<LTaggableObject> data = m_columns[size_t(column)]->GetItemData(uint32_t(row));
    return data ? data->ToString() : String();
}

// Compares object addresses. Any sender that is not one of the columns gives -1.
int32_t LMultiColumnListBox::IndexOfColumn(const LNotificationDistributor* sender) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (static_cast<const LNotificationDistributor*>(m_columns[i].Get()) == sender)
            return int32_t(i);
    return -1;
}

VXRESULT LMultiColumnListBox::PerformSort(int32_t column)
{
    if (column < 0 || column >= GetColumnCount())
        return E_INVALIDARG;
    // Holds a reference to the table for the whole sort.
    RCPtr<LControl> self(this);
    const uint32_t count = GetRowCount();
    struct Record
    {
        uint32_t row;
        String text;
    };
    std::vector<Record> records;
    records.reserve(count);
    // Marks are read from the first column only and later written to every column. Selection is
    // read from the sorted column.
    std::vector<bool> marked(count);
    std::vector<bool> selected(count);
    const RCPtr<LListBox>& sorted = m_columns[size_t(column)];
    for (uint32_t row = 0; row < count; ++row)
    {
        records.push_back({row, GetCellText(column, int32_t(row))});
        // Only rows every column has are sorted; row i of the record list starts as row i of the
        // table.
        marked[row] = m_columns.front()->IsItemMarked(row);
        selected[row] = sorted->IsItemSelected(row);
    }
    // The columns' selection changes during the sort are the table's own: nothing is mirrored or
    // announced.
    LinkScope linking(m_linking);
    // Deselection inside the linking scope raises no mirrored changes and no SelectionChange from
    // the table.
    for (const RCPtr<LListBox>& each : m_columns)
        each->DeselectAll();
    // The flags start true in Initialize, so the first click on a column sorts ascending, the next
    // descending, and so on.
    const bool ascending = m_sortAscending[size_t(column)];
    std::sort(records.begin(), records.end(),
              [ascending](const Record& a, const Record& b)
              {
                  // A case-insensitive compare of the two cell texts; descending order just
                  // reverses the test.
                  const int order = WcsICmp(a.text.GetData(), b.text.GetData());
                  return ascending ? order < 0 : order > 0;
              });
    m_sortAscending[size_t(column)] = !ascending;
    for (const RCPtr<LListBox>& each : m_columns)
    {
        // Rows beyond the shortest column stay where they are.
        std::vector<RCPtr<LTaggableObject>> data(each->GetItemCount());
        for (uint32_t row = 0; row < data.size(); ++row)
            data[row] = each->GetItemData(row);
        // The copy keeps the data of rows at or past the sorted count. With 5 items and 3 sorted
        // rows, items 3 and 4 stay put.
        std::vector<RCPtr<LTaggableObject>> reordered(data);
        // Row i receives the data of the row that sorted into place i; if records[0].row is 2, old
        // row 2 becomes row 0.
        for (uint32_t i = 0; i < count; ++i)
            reordered[i] = data[records[i].row];
        each->SetAllItemData(reordered);
    }
    // Each new row takes the mark and the selection its source row had before the sort.
    for (uint32_t i = 0; i < count; ++i)
        for (const RCPtr<LListBox>& each : m_columns)
        {
            each->SetItemMarked(i, marked[records[i].row]);
            if (selected[records[i].row])
                each->SelectRange(int32_t(i), -1, false);
        }
    return S_OK;
}

// Sends the same notification id from the table, without the column's data, so listeners see which
// event happened but not the column's payload.
Handled LMultiColumnListBox::OnColumnItemNotification(const ConstRCPtr<LNotificationDistributor>&,
                                                      const ConstRCPtr<LNotification>& notification)
{
    if (notification)
        Notify(notification->nid, nullptr);
    return Handled::Yes;
}

Handled LMultiColumnListBox::OnColumnHover(const ConstRCPtr<LNotificationDistributor>& sender,
                                           const ConstRCPtr<LNotification>& notification)
{
    // Acts only in row link mode 1, for a sender that is a column, with item-condition data naming
    // a row, and only when the table is not already changing the columns.
    const int32_t from = IndexOfColumn(sender.Get());
    const auto* param =
        notification ? dynamic_cast<const LItemConditionsParam*>(notification->data.Get()) : nullptr;
    if (rowLinkMode != 1 || from < 0 || !param || param->item < 0 || m_linking)
        return Handled::Yes;
    LinkScope linking(m_linking);
    // Rising bit is on, falling bit is off; neither means only other conditions changed.
    const bool on =
        (param->newConditions & HoverOrHighlighted) && !(param->oldConditions & HoverOrHighlighted);
    const bool off =
        !(param->newConditions & HoverOrHighlighted) && (param->oldConditions & HoverOrHighlighted);
    for (size_t i = 0; i < m_columns.size(); ++i)
    {
        // Skips the column the change came from and columns too short to have the row.
        if (int32_t(i) == from || uint32_t(param->item) >= m_columns[i]->GetItemCount())
            continue;
        // A hover that starts with rowHover set highlights the row, and a hover that ends clears
        // it. Anything else, including a hover that starts without rowHover, only copies the row
        // look.
        if (on && param->rowHover)
            m_columns[i]->SetItemHighlight(param->item, true);
        else if (off)
            m_columns[i]->SetItemHighlight(param->item, false);
        else
            m_columns[i]->SetItemRowLook(param->item, param->rowLook);
    }
    return Handled::Yes;
}

Handled LMultiColumnListBox::OnColumnSelection(const ConstRCPtr<LNotificationDistributor>& sender,
                                               const ConstRCPtr<LNotification>&)
{
    // A change made by the table itself, or by a sender that is not a column, is not handled
    // again.
    const int32_t from = IndexOfColumn(sender.Get());
    if (from < 0 || m_linking)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    {
        LinkScope linking(m_linking);
        const RCPtr<LListBox>& source = m_columns[size_t(from)];
        // Any mode other than 0 mirrors the selection, while hover is mirrored only in mode 1.
        if (rowLinkMode != 0)
        {
            // Whether several rows may be selected is read from the first column. Without it,
            // selecting a row in a column replaces that column's selection.
            const bool multi = m_columns.front()->GetMultipleSelection();
            for (int32_t n = int32_t(GetRowCount()) - 1; n >= 0; --n)
                for (int32_t e = GetColumnCount() - 1; e >= 0; --e)
                {
                    const RCPtr<LListBox>& other = m_columns[size_t(e)];
                    // Only rows whose selection differs from the source column are touched, so
                    // matching rows raise no changes.
                    if (e == from ||
                        other->IsItemSelected(uint32_t(n)) == source->IsItemSelected(uint32_t(n)))
                        continue;
                    if (source->IsItemSelected(uint32_t(n)))
                        other->SelectRange(n, -1, !multi);
                    else
                        other->DeselectItem(uint32_t(n));
                }
        }
        else
        {
            // Mode 0: the column just selected in keeps its selection and every other column is
            // cleared.
            for (int32_t e = 0; e < GetColumnCount(); ++e)
                if (e != from)
                    m_columns[size_t(e)]->DeselectAll();
        }
    }
    // Sent once per change, after mirroring, and outside the linking scope.
    Notify(Nid::SelectionChange, nullptr);
    return Handled::Yes;
}

// While the table scrolls the columns itself, their scroll notifications are ignored, which stops
// the loop back into SetScrollOffset.
Handled LMultiColumnListBox::OnFirstColumnScroll(const ConstRCPtr<LNotificationDistributor>&,
                                                 const ConstRCPtr<LNotification>&)
{
    // The table takes the first column's offset; OnScrollOffsetChange then passes its Y on to
    // every column.
    if (!m_linking && !m_columns.empty())
        SetScrollOffset(m_columns.front()->GetScrollOffset());
    return Handled::Yes;
}

// Each column keeps its own X offset and takes the table's Y. The linking scope ends before the
// base class is told.
void LMultiColumnListBox::OnScrollOffsetChange(const PointT<double>& oldOffset,
                                               const PointT<double>& newOffset)
{
    {
        LinkScope linking(m_linking);
        for (const RCPtr<LListBox>& column : m_columns)
            column->SetScrollOffset(PointT<double>(column->GetScrollOffset().x, newOffset.y));
    }
    LPanel::OnScrollOffsetChange(oldOffset, newOffset);
}

Handled LMultiColumnListBox::OnHeaderClick(const ConstRCPtr<LNotificationDistributor>& sender,
                                           const ConstRCPtr<LNotification>&)
{
    // Only a header that has a column sorts; the lookup stops at the end of either list.
    const int32_t count = std::min(GetColumnCount(), GetHeaderCount());
    // A header past the last column matches nothing and does not sort.
    for (int32_t k = count - 1; k >= 0; --k)
        if (static_cast<const LNotificationDistributor*>(m_headerButtons[size_t(k)].Get()) == sender.Get())
        {
            PerformSort(k);
            break;
        }
    return Handled::Yes;
}

VXRESULT LMultiColumnListBox::Initialize()
{
    // The base result is kept, but the parts are still searched for even when it failed.
    const VXRESULT base = LPanel::Initialize();
    LNotificationHandler<LMultiColumnListBox>& level = CreateLevel(this);
    // Clearing first keeps a repeated Initialize from listing the same parts twice.
    m_columns.clear();
    m_headerButtons.clear();
    try
    {
        // Numbering starts at 1 and stops at the first name not found. Columns 1, 2 and 4 give two
        // columns.
        for (int32_t n = 1;; ++n)
        {
            const RCPtr<LListBox> column = FindPart<LListBox>(Numbered("listboxNoScroll", n));
            if (!column)
                break;
            m_columns.push_back(column);
            for (const char16_t* nid : {Nid::ItemActivated, Nid::ItemDoubleClicked, Nid::ItemRightClick})
                Require(level.AddHandler(&LMultiColumnListBox::OnColumnItemNotification, column.Get(), nid),
                        VX_FUNCTION);
            Require(level.AddHandler(&LMultiColumnListBox::OnColumnHover, column.Get(),
                                     Nid::ItemHoverConditionChange),
                    VX_FUNCTION);
            Require(
                level.AddHandler(&LMultiColumnListBox::OnColumnSelection, column.Get(), Nid::SelectionChange),
                VX_FUNCTION);
            // Only the first column's scrolling and extent are followed; the other columns are
            // kept in line by the table.
            if (n == 1)
            {
                Require(level.AddHandler(&LMultiColumnListBox::OnFirstColumnScroll, column.Get(),
                                         Nid::ScrollOffsetChange),
                        VX_FUNCTION);
                Require(level.AddHandler(&LMultiColumnListBox::OnFirstColumnExtent, column.Get(),
                                         Nid::ClientExtentChange),
                        VX_FUNCTION);
            }
            DockOnY(*column);
        }
        for (int32_t n = 1;; ++n)
        {
            const RCPtr<LButton> header = FindPart<LButton>(Numbered("buttonColumnHeader", n));
            if (!header)
                break;
            m_headerButtons.push_back(header);
            DockOnY(*header);
            Require(level.AddHandler(&LMultiColumnListBox::OnHeaderClick, header.Get(), Nid::LeftClick),
                    VX_FUNCTION);
        }
    }
    catch (const FailedResultException&)
    {
        // A failure raised by Require ends the search; the columns and headers found up to then
        // stay in the lists.
        return E_FAIL;
    }
    // One direction flag per column, all starting ascending.
    m_sortAscending.assign(m_columns.size(), true);
    SetAutoClientExtent(0, 0, 0);
    if (FAILED(base))
        return base;
    if (m_headerButtons.empty())
        return base;
    return m_headerButtons.size() == m_columns.size() ? S_FALSE : S_OK;
}

// Only the first column takes keyboard focus; the others are marked not focusable.
VXRESULT LMultiColumnListBox::PostInitialize()
{
    // The keyboard works in the first column only.
    for (size_t i = 1; i < m_columns.size(); ++i)
        m_columns[i]->SetNotFocusable(true);
    // A column the layout sizes never shrinks below one row; limits its skin does not give are
    // cleared.
    for (const RCPtr<LListBox>& column : m_columns)
    {
        const LLayoutDescriptor* layout = column->GetLayout().Get();
        if (!layout)
            continue;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            LimitSpec minimum;
            LimitSpec maximum;
            layout->GetAxisSizeLimits(axis, minimum, maximum);
            // A maximum of 0 is replaced by a default LimitSpec.
            if (maximum.abs == 0)
                maximum = LimitSpec();
            // A height minimum of 0 becomes one row: with a row height of 18, the column keeps at
            // least 18.
            if (axis == 1 && minimum.abs == 0)
            {
                minimum.abs = column->GetRowHeight();
                minimum.rel = 0;
            }
            column->SetAxisSizeLimits(axis, minimum, maximum);
        }
    }
    // The table's extent is set before the base PostInitialize runs.
    TakeColumnExtent();
    return LPanel::PostInitialize();
}

// Does nothing without columns.
void LMultiColumnListBox::TakeColumnExtent()
{
    if (m_columns.empty())
        return;
    SetItemStepping(true, m_columns.front()->GetRowHeight());
    UpdateScrollbars();
    const RectT<double>& last = m_columns.back()->GetRect();
    // The width reaches the last column's right edge: a last column at x 200 and 120 wide gives
    // 320. The height is the first column's content height.
    SetClientExtent(PointT<double>(last.x + last.width, m_columns.front()->GetClientExtent().y));
}

Handled LMultiColumnListBox::OnFirstColumnExtent(const ConstRCPtr<LNotificationDistributor>&,
                                                 const ConstRCPtr<LNotification>&)
{
    TakeColumnExtent();
    return Handled::Yes;
}

// Only a change in the last column sets a new extent, since that column's right edge gives the
// width.
bool LMultiColumnListBox::UpdateContentExtent(LControl* child)
{
    if (!m_columns.empty() && child == m_columns.back().Get())
        TakeColumnExtent();
    return false;
}

void LMultiColumnListBox::GetViewportRect(RectT<double>& out) const
{
    // Without columns the viewport is an empty rectangle.
    out = RectT<double>();
    if (m_columns.empty())
        return;
    RectT<double> client;
    GetClientRect(client);
    RectT<double> columnClient;
    m_columns.front()->GetClientRect(columnClient);
    const RectT<double>& first = m_columns.front()->GetRect();
    // The viewport starts at the first column's position, is as wide as the table's client area
    // less the scroll bar, and as high as the first column's client area.
    out = RectT<double>(first.x, first.y, client.width - GetScrollbarSize().x, columnClient.height);
}

} // namespace VX
