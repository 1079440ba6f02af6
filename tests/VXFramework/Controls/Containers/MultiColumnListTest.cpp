// The multi-column list: columns sorted together by their headers, selection and hover mirrored
// across the columns, and columns of different lengths.
#include "../Lists/ListsTestSkin.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Containers/MultiColumnListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace ListsTest;

// Fixture helpers build the two-column table from specs, fill its columns, read them back through
// the table, and click its headers by position.
class MultiColumnTableTest : public ListsFixture
{
protected:
    // A table at (10, 10) of two columns 200 wide under the given number of headers.
    LMultiColumnListBox* MakeTable(int32_t headers, const std::vector<std::string>& first,
                                   const std::vector<std::string>& second)
    {
        // Column lists come first and header buttons after. Each list is 200 wide at y 20, below
        // the 20-high headers, and tall enough for ten rows plus two frames.
        std::vector<Spec> children;
        // The names are 1-based, listboxNoScroll1 and listboxNoScroll2. Column 0 spans x 0..200
        // and column 1 spans x 200..400 inside the table.
        for (int32_t i = 0; i < 2; ++i)
            children.push_back(ListSpec("Framework.listboxNoScroll",
                                        ("listboxNoScroll" + std::to_string(i + 1)).c_str(), i * 200, 20, 200,
                                        10 * RowHeight + 2 * ListFrame, RowTemplate(), true));
        // One 200-wide button is placed over each column, starting from the first. With headers =
        // 1 nothing sits over the second column, which the shorter-column test relies on.
        for (int32_t i = 0; i < headers; ++i)
            children.push_back(Make("Framework.Button",
                                    ("buttonColumnHeader" + std::to_string(i + 1)).c_str(),
                                    At(i * 200, 0, 200, 20), {}, NumberedLooks(14)));
        // The table is 400 wide, so both 200-wide columns fit side by side.
        Create({Make("Framework.listbox2ColumnSortable", "table", At(10, 10, 400, 230), children,
                     NumberedLooks(1))});
        auto* table = FindAs<LMultiColumnListBox>("table");
        // Callers check this with ASSERT_TRUE before using the table.
        if (!table)
            return nullptr;
        // Pointers let the loop pick each column's texts by index. Item i goes in at position i,
        // so each column keeps its vector's order, and the columns may differ in length.
        const std::vector<std::string>* texts[] = {&first, &second};
        for (int32_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < texts[c]->size(); ++i)
                table->GetColumn(c)->InsertItem(uint32_t(i),
                                                LListBox::WrapString(String((*texts[c])[i].c_str())));
        return table;
    }
    // Texts are read through the table's GetCellText, so the table's own cell lookup is what gets
    // checked. The column's item count bounds the loop.
    static std::vector<std::string> Column(LMultiColumnListBox* table, int32_t column)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < table->GetColumn(column)->GetItemCount(); ++i)
            texts.push_back(Utf8(table->GetCellText(column, int32_t(i))));
        return texts;
    }
    // Clicks the middle of a header. x is the table's left 10 plus index * 200 plus half of 200,
    // and y is 10 + 10. For example, header 1 is clicked at (310, 20).
    void ClickHeader(int32_t index) { Click(PointT<int32_t>(10 + index * 200 + 100, 20)); }
};

TEST_F(MultiColumnTableTest, HeadersSortEveryColumnAndTheSelectionMovesWithItsRow)
{
    // The rows are (b, 2), (A, 3) and (c, 1). The checks below follow these pairs through every
    // sort.
    LMultiColumnListBox* table = MakeTable(2, {"b", "A", "c"}, {"2", "3", "1"});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetColumnCount(), 2);
    // Only the first column takes focus.
    EXPECT_TRUE(table->GetColumn(1)->IsNotFocusable(false)) << "the keyboard works in the first column";
    EXPECT_FALSE(table->GetColumn(0)->IsNotFocusable(false));

    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(table, u"NID_SELECTION_CHANGE");
    // Row 0 ("b") selected in the second column: every column selects it, one notification.
    Click(RowPoint(table->GetColumn(1).Get(), 0));
    EXPECT_EQ(Selected(table->GetColumn(0).Get()), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Selected(table->GetColumn(1).Get()), (std::vector<uint32_t>{0}));
    EXPECT_EQ(heard->events, (std::vector<std::string>{"table:NID_SELECTION_CHANGE"}));

    // Cleared so that any notification the sort sends would show up on its own.
    heard->events.clear();
    // The first click sorts ascending by column 0. The pairs move together, giving (A, 3), (b, 2),
    // (c, 1). The selected row b goes from 0 to 1 in both columns.
    ClickHeader(0);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(Selected(table->GetColumn(0).Get()), (std::vector<uint32_t>{1}));
    EXPECT_EQ(Selected(table->GetColumn(1).Get()), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(heard->events.empty()) << "a sort announces no selection change";

    // A second click on the same header reverses the order.
    ClickHeader(0);
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"c", "b", "A"}));
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"1", "2", "3"}));
    // This sorts ascending by the second column. Column 1 was already 1, 2, 3, so the order stays.
    ClickHeader(1);
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"1", "2", "3"}));
    // The second click descends to 3, 2, 1. Column 0 follows as A, b, c, and the selection on b
    // stays at row 1.
    ClickHeader(1);
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Selected(table->GetColumn(0).Get()), (std::vector<uint32_t>{1}));
}

TEST_F(MultiColumnTableTest, AColumnTheLayoutSizesNeverShrinksBelowOneRow)
{
    // Both columns take the table's height less the headers; the second one's skin gives its own
    // minimum height and maximum width, which stay.
    std::vector<Spec> children;
    for (int32_t i = 0; i < 2; ++i)
    {
        Spec column =
            ListSpec("Framework.listboxNoScroll", ("listboxNoScroll" + std::to_string(i + 1)).c_str(),
                     i * 200, 20, 200, 100, RowTemplate(), true);
        // The spec's own layout runs first, and the height settings are then overridden. Relative
        // size 1 with -20 absolute makes the height the table's client height less the 20-high
        // headers.
        column.layout = [layout = column.layout, i](LLayoutDescriptor& l)
        {
            layout(l);
            l.m_ySizeMode = LLayoutDescriptor::SizeClient;
            l.m_ySizeRel = 1;
            l.m_ySizeAbs = -20;
            // Only the second column gets skin limits: a minimum height of 50 and a maximum width
            // of 150.
            if (i == 1)
            {
                l.m_yMinSizeAbs = 50;
                l.m_xMaxSizeAbs = 150;
            }
        };
        children.push_back(column);
    }
    Create({Make("Framework.listbox2ColumnSortable", "table", At(10, 10, 400, 230), children,
                 NumberedLooks(1))});
    auto* table = FindAs<LMultiColumnListBox>("table");
    ASSERT_TRUE(table);
    LListBox* first = table->GetColumn(0).Get();
    LListBox* second = table->GetColumn(1).Get();
    ASSERT_EQ(first->GetRowHeight(), int32_t(RowHeight));
    LimitSpec minimum;
    LimitSpec maximum;
    // Axis 1 is height and axis 0 is width.
    first->GetLayout()->GetAxisSizeLimits(1, minimum, maximum);
    EXPECT_EQ(minimum.abs, RowHeight) << "no minimum height in the skin: one row";
    EXPECT_EQ(minimum.rel, 0.0f);
    EXPECT_EQ(maximum, LimitSpec()) << "no maximum height in the skin: none";
    first->GetLayout()->GetAxisSizeLimits(0, minimum, maximum);
    EXPECT_EQ(maximum, LimitSpec()) << "no maximum width in the skin: none";
    second->GetLayout()->GetAxisSizeLimits(1, minimum, maximum);
    EXPECT_EQ(minimum.abs, 50.0) << "the skin's own minimum stays";
    second->GetLayout()->GetAxisSizeLimits(0, minimum, maximum);
    EXPECT_EQ(maximum.abs, 150.0) << "the skin's own maximum stays";

    // The table made 30 high leaves 10 for the columns: the first keeps one whole row.
    PositionSpec position;
    SizeSpec size;
    // Only the table's absolute height changes; its position and relative size are left as read.
    table->GetLayout()->GetAxisSpecs(1, position, size);
    size.abs = 30;
    table->SetAxisSpecs(1, position, size);
    EXPECT_EQ(first->GetRect().height, RowHeight);
    EXPECT_EQ(second->GetRect().height, 50.0);
}

TEST_F(MultiColumnTableTest, AShorterColumnAndFewerHeadersStayWithinTheirLists)
{
    // The first column has three rows and the second has two, under one header.
    LMultiColumnListBox* table = MakeTable(1, {"b", "A", "c"}, {"2", "3"});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetHeaderCount(), 1);
    // The row count is 2 here, the length of the shorter column.
    EXPECT_EQ(table->GetRowCount(), 2u);
    // A cell past a column's end reads as empty text.
    EXPECT_EQ(Utf8(table->GetCellText(1, 2)), "") << "the second column has no third row";
    // Column index 2 lies past both columns and also reads as empty.
    EXPECT_EQ(Utf8(table->GetCellText(2, 0)), "");
    ClickHeader(0);
    // The rows both columns have are sorted together; the first column's third row stays.
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"3", "2"}));
    // Sorting by a column the table lacks is rejected.
    EXPECT_EQ(table->PerformSort(2), E_INVALIDARG);
    // No header for the second column: a click where it would be sorts nothing.
    ClickHeader(1);
    EXPECT_EQ(Column(table, 1), (std::vector<std::string>{"3", "2"}));
}

// Sorting reorders every column in one pass: each item is measured a few times, not once per item
// already in its column (many items as wide as the widest made every replacement measure them all).
TEST_F(MultiColumnTableTest, SortingMeasuresEachItemAboutOnce)
{
    // (i * 7) % 300 visits 0..299 once each because 7 and 300 share no factor. The first column
    // therefore holds "Item 100".."Item 399" once each, in shuffled order. Every number has three
    // digits, so text order matches numeric order.
    constexpr int32_t rows = 300;
    std::vector<std::string> first, second;
    for (int32_t i = 0; i < rows; ++i)
    {
        first.push_back("Item " + std::to_string(100 + (i * 7) % rows));
        second.push_back(std::to_string(500 + i));
    }
    LMultiColumnListBox* table = MakeTable(2, first, second);
    ASSERT_TRUE(table);
    // The count is taken after filling, so only the sort's measurements are counted.
    const int32_t before = services.renderer->CountCalls("MeasureText");
    ASSERT_EQ(table->PerformSort(0), S_OK);
    // The bound is 4 measurements per item times 2 columns times 300 rows, which is 2400.
    EXPECT_LE(services.renderer->CountCalls("MeasureText") - before, 4 * 2 * rows);
    // "Item 100" came from i = 0, whose second-column text is 500. The next check shows that the
    // second column's item moved with it.
    EXPECT_EQ(Utf8(table->GetCellText(0, 0)), "Item 100");
    EXPECT_EQ(Utf8(table->GetCellText(1, 0)), "500");
    EXPECT_EQ(Utf8(table->GetCellText(0, rows - 1)), "Item 399");
}

} // namespace
