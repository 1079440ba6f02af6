// The list's rows: the pool made from the template or the numbered children, items mapped to rows,
// scrolling by whole rows, and the sizes that fit a list to its content.
#include "VXFramework/Controls/Lists/ListBox.h"

#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace VX
{

namespace
{

double RoundHalfAway(double v)
{
    // std::round moves halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::round(v);
}

String RowName(int32_t number)
{
    // For example, 3 gives "ItemControl3". AddRowControl uses these names both to name rows and to
    // place each row below the previous one.
    return String(("ItemControl" + std::to_string(number)).c_str());
}

} // namespace

// --- Creation

VXRESULT LListBox::Initialize()
{
    const VXRESULT base = LScrollView::Initialize();
    if (FAILED(base))
        return base;
    // The level must exist before rows are adopted, because AdoptRow looks it up to register the
    // row handlers.
    LNotificationHandler<LListBox>& level = CreateLevel(this);
    (void)level;
    SetAutoClientExtent(0, 0, 0);
    // With a "templateItem" part, the list keeps the part's descriptor for making rows, measures
    // the part through SetItemTemplate and then closes it. Rows are created on demand by
    // EnsureRows.
    if (const RCPtr<LListBoxItem> templateRow = FindPart<LListBoxItem>(String(u"templateItem")))
    {
        m_rowTemplate = templateRow->GetDescriptor();
        SetItemTemplate(templateRow);
        templateRow->Close();
        SetItemStepping(true, m_rowHeight);
        UpdateScrollbars();
        if (const RCPtr<LStringTable> table = GetStringTable())
            LoadItemsFromStringTable(table);
        return base;
    }
    // The skin's numbered rows: exactly those, never more.
    m_rows.clear();
    // Otherwise the parts "item1", "item2" and so on are taken in order until one is missing. Each
    // becomes a row and an item whose data is its text, and "item1" is measured as the template.
    for (int32_t n = 1;; ++n)
    {
        const RCPtr<LListBoxItem> row = FindPart<LListBoxItem>(String(("item" + std::to_string(n)).c_str()));
        if (!row)
            break;
        if (n == 1)
            SetItemTemplate(row);
        // m_rows holds child indices, not pointers. OnChildRemoved keeps them in step when
        // children go away.
        m_rows.push_back(uint32_t(IndexOfChild(row.Get(), 0)));
        InsertItemEntry(uint32_t(n - 1));
        SetItemData(uint32_t(n - 1), WrapString(row->GetText()));
        AdoptRow(row);
    }
    if (!m_rows.empty())
    {
        // Writes each item's state back into the row that now shows it.
        RefreshRows(0);
        if (m_dropDownMode)
            FitHeightToContent(GetContentHeight());
        UpdateClientExtent();
        if (m_autoSort)
            Sort();
    }
    return base;
}

void LListBox::AdoptRow(const RCPtr<LListBoxItem>& row)
{
    if (const RCPtr<LNotificationHandler<LListBox>> level = GetLevel<LListBox>())
    {
        // The four handlers make the list react to presses, releases, drags and hover on this row.
        level->AddHandler(&LListBox::OnRowMouseDown, row.Get(), Nid::MouseDown);
        level->AddHandler(&LListBox::OnRowMouseUp, row.Get(), Nid::MouseUp);
        level->AddHandler(&LListBox::OnRowLeftDragChange, row.Get(), Nid::LeftDragConditionChange);
        level->AddHandler(&LListBox::OnRowHoverChange, row.Get(), Nid::HoverConditionChange);
    }
    // A row made while drop-down mode is on passes captures on from the start, matching
    // SetDropDownMode.
    row->SetPassCaptureToParent(m_dropDownMode);
    row->SetUseParentToolTip(true);
    row->SetDragThreshold(m_rowDragThreshold);
}

VXRESULT LListBox::SetItemTemplate(const RCPtr<LListBoxItem>& templateRow)
{
    if (!templateRow)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    // The width is read before the layout changes below, for the expanding-row minimum.
    const double widthOnEntry = GetRect().width;
    LimitSpec minimum, maximum;
    if (GetLayout())
        GetLayout()->GetAxisSizeLimits(0, minimum, maximum);
    // The minimum is reset, so only the expanding case below sets one.
    minimum = LimitSpec();
    // The margin around the text and the height of a line, measured on the template itself.
    const String text = templateRow->GetText();
    templateRow->SetText(String());
    templateRow->UpdateLayout();
    // With empty text, the template's width is the margin around the text. For example, a template
    // 12 wide gives m_textMargin 12, which MeasureItemWidth adds to each text width.
    m_textMargin = int32_t(RoundHalfAway(templateRow->GetRect().width));
    templateRow->SetText(String(u"{WXyg|}"));
    templateRow->UpdateLayout();
    // The template's height with text becomes the row height. A height that rounds below 1 falls
    // back to DefaultRowHeight, which keeps the row arithmetic free of division by zero.
    m_rowHeight = int32_t(RoundHalfAway(templateRow->GetRect().height));
    if (m_rowHeight < 1)
        m_rowHeight = DefaultRowHeight;
    templateRow->SetText(text);
    templateRow->UpdateLayout();
    // Expanding rows set the list's minimum width to its width on entry, unless a minimum is
    // already set.
    if (RowTemplateExpandsX() && minimum.abs == 0)
        minimum.abs = std::trunc(widthOnEntry);
    SetAxisSizeLimits(0, minimum, maximum);
    PositionSpec position;
    SizeSpec size;
    if (GetLayout())
        GetLayout()->GetAxisSpecs(0, position, size);
    // Size on axis 0 comes from the list's own descriptor when it has a layout; position keeps the
    // current value.
    if (GetDescriptor() && GetDescriptor()->GetLayout())
    {
        PositionSpec ignored;
        GetDescriptor()->GetLayout()->GetAxisSpecs(0, ignored, size);
    }
    SetAxisSpecs(0, position, size);
    // Sized for at least one row. For example, 5 items 18 high give 90.
    if (m_dropDownMode)
        FitHeightToContent(double(m_rowHeight) * std::max<uint32_t>(GetItemCount(), 1));
    // EnsureRows grows rows only once this is set.
    m_templateTaken = true;
    return S_OK;
}

bool LListBox::RowTemplateExpandsX() const
{
    return m_rowTemplate && m_rowTemplate->GetLayout() &&
           m_rowTemplate->GetLayout()->m_textOverflowXType == LLayoutDescriptor::OverflowExpand;
}

VXRESULT LListBox::AddRowControl()
{
    if (!m_rowTemplate || !m_rowTemplate->GetLayout())
        return E_FAIL;
    RCPtr<LControl> self(this);
    const int32_t number = GetRowCount() + 1;
    // The row is built from the template with a cloned layout that is docked vertically and clips
    // its text in x. Row 1 sits at the client's top, and each later row sits at the bottom (rel 1)
    // of the row numbered before it, so rows stack without explicit y values.
    RCPtr<LLayoutDescriptor> layout = m_rowTemplate->GetLayout()->Clone();
    layout->m_yIsDocked = true;
    layout->m_yPlacementAnchor = 0.0f;
    layout->m_yPositionAbs = 0.0;
    layout->m_textOverflowXType = LLayoutDescriptor::OverflowClip;
    if (number == 1)
    {
        layout->m_yPositionMode = LLayoutDescriptor::PositionClient;
        layout->m_yPositionToControl = String();
        layout->m_yPositionRel = 0.0f;
    }
    else
    {
        layout->m_yPositionMode = LLayoutDescriptor::PositionNamed;
        layout->m_yPositionToControl = RowName(number - 1);
        layout->m_yPositionRel = 1.0f;
    }
    const RCPtr<LControlDescriptor> descriptor = m_rowTemplate->Clone(RowName(number));
    descriptor->SetLayout(layout);
    const RCPtr<LControl> created = LControlServices::Get().CreateControl(descriptor, this);
    // A template of another class (a skin error) gives no row: the caller stops growing.
    const RCPtr<LListBoxItem> row(dynamic_cast<LListBoxItem*>(created.Get()));
    if (!row)
    {
        // A created control of the wrong class is closed, so no stray child stays behind.
        if (created)
            created->Close();
        return E_FAIL;
    }
    AdoptRow(row);
    m_rows.push_back(uint32_t(IndexOfChild(row.Get(), 0)));
    int32_t shownRow = -1;
    // The new last row is filled with the item it shows, which is an empty item past the end.
    RefreshItemRow(ShownItemAfter(m_firstVisibleItem, GetRowCount() - 1), shownRow);
    return S_OK;
}

VXRESULT LListBox::EnsureRows()
{
    // UpdateContentExtent and ApplyDescriptor both call this. The flags stop growth while rows are
    // being added or a descriptor is being applied.
    if (m_rowsGrowing || m_applyingDescriptor)
        return S_OK;
    if (!m_templateTaken || !m_rowTemplate)
        return S_FALSE;
    RCPtr<LControl> self(this);
    m_rowsGrowing = true;
    // The visible part of the content (the client rectangle is in content coordinates).
    RectT<double> client;
    GetClientRect(client);
    const double bottom = client.y + client.height;
    // Enough rows to cover the visible height, with one row of height 1 at the least: a row that
    // comes out with no height (or a failed creation) ends the growth instead of repeating forever.
    const int64_t most = int64_t(std::ceil(std::max(0.0, client.height) / std::max(1, m_rowHeight))) + 1;
    double lastBottom = -1e300;
    // For example, a client area 100 high with 18-high rows allows ceil(5.56) + 1 = 7 rows at
    // most.
    while (GetRowCount() < most)
    {
        const RCPtr<LListBoxItem> last = GetRowControl(GetRowCount() - 1);
        if (last)
        {
            const double edge = last->GetRect().y + last->GetRect().height;
            // Growth stops when the last row already reaches the visible bottom, or when its
            // bottom did not move down since the previous pass.
            if (edge >= bottom || edge <= lastBottom)
                break;
            lastBottom = edge;
        }
        if (FAILED(AddRowControl()))
            break;
    }
    m_rowsGrowing = false;
    return S_OK;
}

VXRESULT LListBox::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    RCPtr<LControl> self(this);
    m_applyingDescriptor = true;
    // The template is cleared before the base applies the descriptor; AttachChildControl sets it
    // again for a "templateItem" child.
    m_rowTemplate = nullptr;
    const VXRESULT base = LScrollView::ApplyDescriptor(descriptor);
    m_applyingDescriptor = false;
    // After the descriptor is applied, the rows are grown and refilled. Once created, the widest
    // width is measured again.
    EnsureRows();
    RefreshRows(m_firstVisibleItem);
    if (IsCreated())
        RecomputeWidestItemWidth();
    return base;
}

VXRESULT LListBox::AttachChildControl(const RCPtr<LControl>& child,
                                      const RCPtr<LControlDescriptor>& descriptor)
{
    if (child)
    {
        // A child arriving without a descriptor is accepted as it is.
        if (!descriptor)
            return S_OK;
        return LScrollView::AttachChildControl(child, descriptor);
    }
    // With no child, only a "templateItem" descriptor is accepted. A control is made from it just
    // for measuring and then closed.
    if (!descriptor || descriptor->GetName() != u"templateItem")
        return E_FAIL;
    RCPtr<LControl> self(this);
    m_rowTemplate = descriptor;
    const RCPtr<LControl> created = LControlServices::Get().CreateControl(descriptor, this);
    if (const RCPtr<LListBoxItem> templateRow{dynamic_cast<LListBoxItem*>(created.Get())})
        SetItemTemplate(templateRow);
    if (created)
        created->Close();
    return S_OK;
}

void LListBox::OnChildRemoved(LControl* child, int32_t index)
{
    // Child indices after the removed one shift down by one, and the removed row's own entry is
    // dropped. For example, rows at [2, 3, 5] with child 3 removed become [2, 4].
    for (size_t r = 0; r < m_rows.size();)
    {
        if (int32_t(m_rows[r]) == index && dynamic_cast<LListBoxItem*>(child))
        {
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(r));
            continue;
        }
        if (int32_t(m_rows[r]) > index)
            --m_rows[r];
        ++r;
    }
    LScrollView::OnChildRemoved(child, index);
}

// --- Items and rows

RCPtr<LListBoxItem> LListBox::GetRowControl(int32_t row) const
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    const uint32_t index = m_rows[size_t(row)];
    // An index past the child count, or a child that is not a row, gives null.
    if (int32_t(index) >= GetChildren().GetCount())
        return nullptr;
    return RCPtr<LListBoxItem>(dynamic_cast<LListBoxItem*>(GetChildren().GetAt(int32_t(index), 0).Get()));
}

int32_t LListBox::ShownItemAfter(int32_t first, int32_t n) const
{
    const int32_t count = int32_t(GetItemCount());
    // Without hidden items, this is first + n. Otherwise hidden items are skipped. For example,
    // with item 2 hidden, first 1 and n 2 visit 1 and 3 and return 4. Past the count, the
    // remaining n is added to the count.
    if (m_hiddenCount <= 0)
        return first + n;
    int32_t i = first;
    for (; i < count; ++i)
    {
        if (IsItemHidden(uint32_t(i)))
            continue;
        if (n == 0)
            return i;
        --n;
    }
    // Past the last item every index stands for an empty row.
    return i + n;
}

int32_t LListBox::CountShown(int32_t from, int32_t to) const
{
    if (to <= from)
        return 0;
    // Indices at or past the item count count as shown, matching ShownItemAfter's empty rows.
    if (m_hiddenCount <= 0)
        return to - from;
    const int32_t count = int32_t(GetItemCount());
    int32_t shown = 0;
    for (int32_t i = from; i < to; ++i)
        if (i >= count || !IsItemHidden(uint32_t(i)))
            ++shown;
    return shown;
}

int32_t LListBox::GetRowOfItem(int32_t item) const
{
    // Returns -1 for items above the first row, for hidden items and for items below the last row.
    if (item < m_firstVisibleItem || IsItemHidden(uint32_t(item)))
        return -1;
    const int32_t rows = GetRowCount();
    int32_t n = 0;
    if (m_hiddenCount <= 0)
        n = item - m_firstVisibleItem;
    else
    {
        // Stops as soon as the item is known to lie below the last row.
        const int32_t count = int32_t(GetItemCount());
        for (int32_t i = m_firstVisibleItem; i < item && n < rows; ++i)
            if (i >= count || !IsItemHidden(uint32_t(i)))
                ++n;
    }
    return n < rows ? n : -1;
}

int32_t LListBox::FindRowControl(const RCPtr<LControl>& row) const
{
    if (!row)
        return -1;
    // Maps a row control to the item it shows through its row position. The result can be at or
    // past the item count for an empty row.
    for (int32_t r = GetRowCount() - 1; r >= 0; --r)
    {
        const uint32_t index = m_rows[size_t(r)];
        if (int32_t(index) < GetChildren().GetCount() &&
            GetChildren().GetAt(int32_t(index), 0).Get() == row.Get())
            return ShownItemAfter(m_firstVisibleItem, r);
    }
    return -1;
}

int32_t LListBox::ItemAtPoint(const PointT<double>& point) const
{
    RectT<double> client;
    // The point is in the list's coordinates and is tested against the look's client rectangle
    // first.
    GetLookClientRect(client, -1);
    if (point.x < client.x || point.y < client.y || point.x >= client.x + client.width ||
        point.y >= client.y + client.height)
        return -1;
    // Rows lie in the content of the client area: the point moved by the client's origin and the
    // scroll offset.
    const PointT<double>& scroll = GetScrollOffset();
    // For example, a point at y 20 with client y 2 and scroll y 36 is tested at y 54 against the
    // rows' rectangles.
    const double x = point.x - client.x + scroll.x;
    const double y = point.y - client.y + scroll.y;
    for (int32_t r = GetRowCount() - 1; r >= 0; --r)
    {
        const RCPtr<LListBoxItem> row = GetRowControl(r);
        if (!row)
            continue;
        const RectT<double>& rect = row->GetRect();
        if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height)
        {
            const int32_t item = ShownItemAfter(m_firstVisibleItem, r);
            // An empty row under the point gives -1.
            return item < int32_t(GetItemCount()) ? item : -1;
        }
    }
    return -1;
}

RectT<double> LListBox::GetItemRect(int32_t item) const
{
    const RCPtr<LListBoxItem> row = GetRowControl(GetRowOfItem(item));
    return row ? row->GetRect() : RectT<double>(0, 0, 0, 0);
}

VXRESULT LListBox::RefreshItemRow(int32_t item, int32_t& row)
{
    row = -1;
    const int32_t count = int32_t(GetItemCount());
    // Items past the count are not checked for hiding; their rows show empty.
    if (item < m_firstVisibleItem || (item < count && IsItemHidden(uint32_t(item))))
        return S_FALSE;
    const int32_t n = GetRowOfItem(item);
    if (n < 0)
        return S_FALSE;
    const RCPtr<LListBoxItem> control = GetRowControl(n);
    if (!control)
        return S_FALSE;
    row = n;
    RCPtr<LControl> self(this);
    const LListBoxItemEntry* entry = item < count ? GetItemEntry(uint32_t(item)) : nullptr;
    // With no entry, the row gets empty text and value 0.
    control->SetText(entry && entry->data ? entry->data->ToString() : String());
    control->SetValue(entry ? entry->value : 0.0);
    // SetMark does not repaint, so the look is re-picked here when the mark changed.
    if (control->SetMark(entry && entry->mark))
        control->RefreshLook();
    // A disabled row means the row shows no item; the row handlers skip disabled rows.
    control->SetEnabled(entry != nullptr);
    control->SetSeparator(entry && entry->separator);
    return S_OK;
}

VXRESULT LListBox::RefreshRows(int32_t from)
{
    if (m_rows.empty())
        return S_FALSE;
    const int32_t last = ShownItemAfter(m_firstVisibleItem, GetRowCount() - 1);
    VXRESULT result = 1;
    // Starts at the later of from and the first visible item, runs to the item the last row shows,
    // and stops at the first failure.
    for (int32_t i = std::max(from, m_firstVisibleItem); i <= last; ++i)
    {
        result = RefreshItemRow(i);
        if (FAILED(result))
            break;
    }
    return result;
}

VXRESULT LListBox::RefreshItemText(int32_t item)
{
    if (const RCPtr<LListBoxItem> row = GetRowControl(GetRowOfItem(item)))
    {
        row->SetText(GetItemText(uint32_t(item)));
        RefreshItemRow(item);
    }
    // In drop-down mode, a text change can change the content, so the extent and height are fitted
    // again.
    if (m_dropDownMode)
    {
        UpdateClientExtent();
        FitHeightToContent(GetContentHeight());
    }
    return S_OK;
}

VXRESULT LListBox::SetItemHighlight(int32_t item, bool on)
{
    const RCPtr<LListBoxItem> row = GetRowControl(GetRowOfItem(item));
    if (!row)
        return S_FALSE;
    row->SetHighlighted(on);
    return S_OK;
}

VXRESULT LListBox::SetItemRowLook(int32_t item, int32_t look)
{
    const RCPtr<LListBoxItem> row = GetRowControl(GetRowOfItem(item));
    // A look out of range, or one the row lacks, is refused with S_FALSE.
    if (!row || look < 0 || look >= row->GetLookCount() || !row->GetLook(look))
        return S_FALSE;
    return row->SetLook(look);
}

// --- Scrolling

int32_t LListBox::NearestShownItem(int32_t item) const
{
    const int32_t count = int32_t(GetItemCount());
    // Prefers the item itself, then the nearest shown item before it, then the nearest after it.
    if (item < 0 || item >= count)
        return -1;
    if (m_hiddenCount <= 0)
        return item;
    for (int32_t i = item; i >= 0; --i)
        if (!IsItemHidden(uint32_t(i)))
            return i;
    for (int32_t i = item + 1; i < count; ++i)
        if (!IsItemHidden(uint32_t(i)))
            return i;
    return -1;
}

int32_t LListBox::FullyVisibleRowsMinusOne() const
{
    // The visible part of the content (the client rectangle is in content coordinates).
    RectT<double> client;
    GetClientRect(client);
    const double bottom = client.y + client.height;
    int32_t full = 0;
    for (int32_t r = 0; r < GetRowCount(); ++r)
    {
        const RCPtr<LListBoxItem> row = GetRowControl(r);
        if (!row || row->GetRect().y + row->GetRect().height > bottom)
            break;
        ++full;
    }
    // Counts rows from the top whose bottom stays within the visible bottom, then subtracts one,
    // with 0 as the minimum. For example, a visible bottom of 100 with 18-high rows from 0 gives 5
    // full rows and returns 4.
    return std::max(0, full - 1);
}

void LListBox::OnScrollOffsetChange(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    RCPtr<LControl> self(this);
    const int32_t count = int32_t(GetItemCount());
    // Only vertical scrolling changes which items the rows show.
    if (newOffset.y != oldOffset.y)
    {
        if (count == 0)
            m_firstVisibleItem = 0;
        else
        {
            const int32_t step = std::max(1, m_rowHeight);
            // The offset is converted to whole rows. For example, an offset of 40 with 18-high
            // rows gives r = 2.
            const int32_t r = std::max(0, int32_t(std::trunc(newOffset.y / step)));
            int32_t first;
            if (m_hiddenCount <= 0)
                first = std::min(r, count - 1);
            else
            {
                // The r-th shown item, or the last shown one; with every item hidden, the count.
                first = count;
                int32_t seen = 0;
                for (int32_t i = 0; i < count; ++i)
                {
                    if (IsItemHidden(uint32_t(i)))
                        continue;
                    first = i;
                    // For example, with item 1 hidden and r = 2, shown items 0, 2 and 3 are
                    // counted and the loop stops at 3. An r beyond the shown items leaves the last
                    // shown item.
                    if (seen++ == r)
                        break;
                }
            }
            if (first != m_firstVisibleItem)
            {
                m_firstVisibleItem = first;
                RefreshRows(first);
                // The rows now show other items, so the row under the pointer takes the hover
                // again for its new item.
                RetakeHover();
            }
        }
    }
    LScrollView::OnScrollOffsetChange(oldOffset, newOffset);
}

void LListBox::RetakeHover()
{
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return;
    const RCPtr<LControl> hover = window->GetHoverControl();
    if (!hover || FindRowControl(hover) < 0)
        return;
    // Hidden and shown again, the row takes up the hover for the item it now shows.
    hover->SetVisible(false);
    hover->SetVisible(true);
}

VXRESULT LListBox::ScrollToItem(int32_t item)
{
    const int32_t count = int32_t(GetItemCount());
    if (item < 0 || item >= count)
        return E_INVALIDARG;
    // A hidden item is replaced by the nearest shown item.
    item = NearestShownItem(item);
    if (item < 0 || m_rows.empty())
        return S_FALSE;
    const int32_t c = FullyVisibleRowsMinusOne();
    const int32_t shown = count - m_hiddenCount;
    int32_t target = -1;
    // The first item of the last full page: the shown item with c shown items after it.
    int32_t lastPage = -1;
    // For example, with 20 items and none hidden, c = 4 gives lastPage 15, so scrolling never
    // leaves empty rows at the bottom.
    if (shown >= c + 1)
    {
        if (m_hiddenCount <= 0)
            lastPage = count - 1 - c;
        else
            for (int32_t i = count - 1, after = -1; i >= 0; --i)
                if (!IsItemHidden(uint32_t(i)) && ++after == c)
                {
                    lastPage = i;
                    break;
                }
    }
    if (lastPage >= 0 && lastPage < item)
        target = lastPage;
    else if (item < m_firstVisibleItem)
        target = item;
    else if (ShownItemAfter(m_firstVisibleItem, c) >= item)
        return S_OK;
    else
    {
        // c shown items before the item, or the first shown item.
        target = item;
        // The item is placed on the last full row. For example, item 12 with c = 4 gives a target
        // of 8.
        if (m_hiddenCount <= 0)
            target = std::max(0, item - c);
        else
            for (int32_t i = item - 1, before = 0; i >= 0 && before < c; --i)
                if (!IsItemHidden(uint32_t(i)))
                {
                    target = i;
                    ++before;
                }
    }
    if (target == m_firstVisibleItem)
        return S_OK;
    RCPtr<LControl> self(this);
    // The offset is the number of shown items before the target times the row height. For example,
    // target 8 with 18-high rows gives 144.
    const double y = double(CountShown(0, target)) * m_rowHeight;
    const bool dropDown = m_dropDownMode;
    // m_dropDownMode reads false while SetScrollOffset runs and is restored afterwards.
    m_dropDownMode = false;
    SetScrollOffset(PointT<double>(GetScrollOffset().x, y));
    m_dropDownMode = dropDown;
    return S_OK;
}

void LListBox::EndLayoutUpdate()
{
    RCPtr<LControl> self(this);
    LScrollView::EndLayoutUpdate();
    // After layout, rows are grown for the new height and the first visible item is scrolled to
    // again, clamped to the last item.
    EnsureRows();
    if (GetItemCount() > 0)
        ScrollToItem(std::min(m_firstVisibleItem, int32_t(GetItemCount()) - 1));
}

bool LListBox::UpdateContentExtent(LControl* child)
{
    const bool result = LScrollView::UpdateContentExtent(child);
    EnsureRows();
    return result;
}

// --- Extents and sizes

int32_t LListBox::GetContentHeight() const
{
    // Only shown items take height. For example, 10 items with 2 hidden and 18-high rows give 144.
    return (int32_t(GetItemCount()) - m_hiddenCount) * m_rowHeight;
}

int32_t LListBox::MeasureItemWidth(int32_t item)
{
    if (item < 0 || item >= int32_t(GetItemCount()) || m_rows.empty())
        return 0;
    // Every item is measured with the font of row 0.
    const RCPtr<LListBoxItem> row = GetRowControl(0);
    const RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    if (!row || !renderer || !row->GetFont())
        return m_textMargin;
    const float width =
        renderer->MeasureText(GetItemText(uint32_t(item)), ConstRCPtr<LFont>(row->GetFont().Get())).width;
    // For example, margin 12 and a text width of 40.4 give int(12 + 40.9) = 52. Without a renderer
    // or font, only the margin is returned.
    return int32_t(float(m_textMargin) + (width + 0.5f));
}

VXRESULT LListBox::UpdateClientExtent()
{
    // Skipped during bulk loading, like the other sizing steps below.
    if (m_bulkLoading)
        return S_FALSE;
    RCPtr<LControl> self(this);
    // The width comes from the widest item only when the template sizes itself in x, or has no
    // layout; otherwise the width is 0.
    const bool fromWidest = !m_rowTemplate || !m_rowTemplate->GetLayout() ||
                            m_rowTemplate->GetLayout()->m_xSizeMode == LLayoutDescriptor::SizeSelf;
    const double width = fromWidest ? m_widestItemWidth : 0;
    const VXRESULT result = SetClientExtent(PointT<double>(width, GetContentHeight()));
    if (fromWidest && !m_rows.empty())
    {
        PositionSpec position;
        // Each row is centred in the client with the widest item's width, and its own docking is
        // kept.
        position.anchor = 0.5f;
        position.mode = LLayoutDescriptor::PositionClient;
        position.rel = 0.5f;
        position.abs = 0;
        SizeSpec size;
        size.mode = LLayoutDescriptor::SizeSelf;
        size.abs = width;
        for (int32_t r = 0; r < GetRowCount(); ++r)
            if (const RCPtr<LListBoxItem> row = GetRowControl(r))
            {
                PositionSpec own;
                SizeSpec ownSize;
                if (row->GetLayout())
                    row->GetLayout()->GetAxisSpecs(0, own, ownSize);
                position.docked = own.docked;
                row->SetAxisSpecs(0, position, size);
            }
    }
    return result;
}

VXRESULT LListBox::SetWidestItemWidth(int32_t width)
{
    // An unchanged width, or bulk loading, leaves everything as it is.
    if (m_bulkLoading || width == m_widestItemWidth)
        return S_FALSE;
    m_widestItemWidth = width;
    UpdateClientExtent();
    // Expanding rows widen the list to the scrollbar plus the widest item.
    if (RowTemplateExpandsX())
        SetWidthForContent(GetScrollbarSize().x + width);
    return S_OK;
}

VXRESULT LListBox::RecomputeWidestItemWidth()
{
    if (m_bulkLoading)
        return S_FALSE;
    int32_t widest = 0;
    const int32_t count = int32_t(GetItemCount());
    // Hidden items are measured too.
    for (int32_t i = 0; i < count; ++i)
        widest = std::max(widest, MeasureItemWidth(i));
    return SetWidestItemWidth(widest);
}

void LListBox::OnScrollbarVisibilityChange(int32_t vertical)
{
    if (vertical && RowTemplateExpandsX())
        SetWidthForContent(GetScrollbarSize().x + m_widestItemWidth);
}

bool LListBox::SetWidthForContent(double clientWidth)
{
    RectT<double> client;
    GetClientRect(client);
    PositionSpec position;
    SizeSpec size;
    if (GetLayout())
        GetLayout()->GetAxisSpecs(0, position, size);
    size = SizeSpec();
    size.mode = LLayoutDescriptor::SizeSelf;
    size.rel = 0;
    // The frame is the outer width minus the client width. For example, width 120 with client 100
    // and 150 wanted gives 170.
    size.abs = RoundHalfAway(GetRect().width - client.width + clientWidth);
    return SetAxisSpecs(0, position, size);
}

int32_t LListBox::FitHeightToContent(double contentHeight)
{
    // Returns 1 without resizing during bulk loading.
    if (m_bulkLoading)
        return 1;
    RectT<double> client;
    GetClientRect(client);
    PositionSpec position;
    SizeSpec size;
    if (GetLayout())
        GetLayout()->GetAxisSpecs(1, position, size);
    size = SizeSpec();
    size.mode = LLayoutDescriptor::SizeSelf;
    size.rel = 0;
    // The same frame arithmetic as SetWidthForContent, applied to height.
    size.abs = RoundHalfAway(GetRect().height - client.height + contentHeight);
    return SetAxisSpecs(1, position, size) ? 1 : 0;
}

void LListBox::SnapHeightToRows()
{
    if (!GetLayout() || m_rowHeight < 1)
        return;
    RectT<double> client;
    GetClientRect(client);
    const double frame = std::trunc(GetRect().height - client.height);
    const double row = m_rowHeight;
    LimitSpec minimum, maximum;
    GetLayout()->GetAxisSizeLimits(1, minimum, maximum);
    const auto snapLimit = [&](LimitSpec& limit)
    {
        // A limit at or below the frame is left alone. A larger one is snapped down to the frame
        // plus whole rows, with one row as the minimum. For example, frame 4, rows 18 and limit
        // 100 give 4 + 5 × 18 = 94.
        if (limit.abs > frame)
            limit.abs = std::max(frame + row, frame + row * std::trunc((limit.abs - frame) / row));
    };
    snapLimit(minimum);
    snapLimit(maximum);
    if (minimum.abs > 0 || maximum.abs > 0)
        SetAxisSizeLimits(1, minimum, maximum);
    PositionSpec position;
    SizeSpec size;
    GetLayout()->GetAxisSpecs(1, position, size);
    if (size.abs > 0)
    {
        // The size is snapped to the frame plus whole rows, with one row as the minimum. For
        // example, 100 gives 4 + trunc(100 / 18) × 18 = 94.
        size.abs = std::max(frame + row, frame + row * std::trunc(size.abs / row));
        SetAxisSpecs(1, position, size);
    }
}

void LListBox::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LScrollView::OnConditionChange(conditions);
    if (!conditions)
        return;
    const int32_t changed = conditions->oldConditions ^ conditions->newConditions;
    // Only changes of the enabled or focus condition pick a new look.
    if (!(changed & (ConditionEnabled | ConditionHasFocus)))
        return;
    int32_t look = !IsEnabled(true) ? 1 : (HasFocus() ? 2 : 0);
    // A list with fewer looks falls back to look 0.
    if (look >= GetLookCount())
        look = 0;
    SetLook(look);
}

} // namespace VX
