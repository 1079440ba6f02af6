// The list's rows: the pool made from the template or the skin's numbered rows, items mapped to
// rows with hidden items, scrolling by whole rows, the row's look table, and the growth of the pool
// stopping on a bad template.
#include "ListsTestSkin.h"

#include "VXFramework/Controls/Scrollbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

using namespace ListsTest;

class ListRowsTest : public ListsFixture
{
protected:
    // Counts the renderer's recorded "MeasureText" calls since the last ClearCalls.
    int32_t CountMeasures() const { return services.renderer->CountCalls("MeasureText"); }
};

TEST_F(ListRowsTest, RowsFillTheHeightAndEmptyOnesAreDisabled)
{
    // Ten rows of 20 pixels plus the two frame pixels give a list 202 pixels high.
    LListBox* list = MakeList(3, 10);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetRowHeight(), int32_t(RowHeight));
    EXPECT_FALSE(list->FindChild(String(u"templateItem"))) << "the template is never shown";
    // The pool holds 10 or 11 rows, so one row past the visible height is allowed.
    ASSERT_GE(list->GetRowCount(), 10);
    EXPECT_LE(list->GetRowCount(), 11);
    const std::vector<std::string> texts = RowTexts(list);
    EXPECT_EQ(texts[0], "Item 0");
    EXPECT_EQ(texts[2], "Item 2");
    for (int32_t r = 0; r < list->GetRowCount(); ++r)
    {
        // Only the rows that show one of the three items are enabled.
        EXPECT_EQ(list->GetRowControl(r)->IsEnabled(false), r < 3) << "row " << r;
        // Row controls are named from 1, so row 0 is "ItemControl1".
        EXPECT_EQ(list->GetRowControl(r)->GetName(), String(("ItemControl" + std::to_string(r + 1)).c_str()));
    }
    // Row r sits under row r - 1.
    EXPECT_EQ(list->GetRowControl(1)->GetRect().y, list->GetRowControl(0)->GetRect().y + RowHeight);
    // Only the three items count toward the content height: 3 × 20 = 60.
    EXPECT_EQ(list->GetContentHeight(), 3 * int32_t(RowHeight));
}

TEST_F(ListRowsTest, ATemplateWithoutHeightGivesRowsOfFourteen)
{
    Create({ListSpec("Framework.ListBox", "list", 10, 10, 200, 102,
                     RowTemplate("Framework.ListBoxItem", {}, 0))});
    auto* list = FindAs<LListBox>("list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetRowHeight(), LListBox::DefaultRowHeight);
    // Its rows have no height: the pool stops growing instead of adding rows for ever.
    Fill(list, 50);
    // With 14-pixel rows in a 102-pixel list, 102 / 14 = 7, so the pool stays at or under 9 rows.
    EXPECT_LE(list->GetRowCount(), 102 / LListBox::DefaultRowHeight + 2);
}

TEST_F(ListRowsTest, ATemplateOfAnotherClassMakesNoRowsAndNoCrash)
{
    Spec wrong = RowTemplate();
    wrong.className = "Framework.Label";
    Create({ListSpec("Framework.ListBox", "list", 10, 10, 200, 102, wrong)});
    auto* list = FindAs<LListBox>("list");
    ASSERT_TRUE(list);
    Fill(list, 20);
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->GetItemCount(), 20u);
    // EnsureRows returns 1 when there is no usable template to make rows from.
    EXPECT_EQ(list->EnsureRows(), 1) << "no template was taken";
}

TEST_F(ListRowsTest, NumberedRowsAreTheOnlyRows)
{
    std::vector<Spec> rows;
    for (int32_t n = 1; n <= 3; ++n)
        rows.push_back(Make("Framework.ListBoxItem", ("item" + std::to_string(n)).c_str(),
                            At(0, (n - 1) * RowHeight, 180, RowHeight), {}, NumberedLooks(14, true)));
    // The text is keyed by the list's class and the row's name. It becomes the LABEL of row item2.
    services.SetString("Framework.ListBox|item2", u"LABEL", u"Second");
    Create({Make("Framework.ListBox", "list", At(10, 10, 200, 300), rows, NumberedLooks(3))});
    auto* list = FindAs<LListBox>("list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->GetItemCount(), 3u);
    // The numbered rows create the items themselves, so item 1 takes "Second" from row item2's
    // string.
    EXPECT_EQ(Utf8(list->GetItemText(1)), "Second");
    Fill(list, 5);
    EXPECT_EQ(list->GetRowCount(), 3) << "whatever the height and the items";
}

TEST_F(ListRowsTest, HiddenItemsTakeNoRow)
{
    LListBox* list = MakeList(6, 4);
    EXPECT_EQ(list->SetItemHidden(0, true), S_OK);
    // Hiding an item that is already hidden returns 1 instead of S_OK.
    EXPECT_EQ(list->SetItemHidden(0, true), 1);
    EXPECT_EQ(list->SetItemHidden(2, true), S_OK);
    EXPECT_EQ(list->GetFirstVisibleItem(), 1) << "the first visible item was hidden";
    list->RefreshRows(0);
    list->UpdateClientExtent();
    // Items 0 and 2 are hidden, so the rows show 1, 3, 4 and 5, and row 1 holds item 3.
    const std::vector<std::string> texts = RowTexts(list);
    EXPECT_EQ(texts[0], "Item 1");
    EXPECT_EQ(texts[1], "Item 3");
    EXPECT_EQ(list->GetRowOfItem(2), -1);
    EXPECT_EQ(list->GetRowOfItem(3), 1);
    EXPECT_EQ(list->FindRowControl(RCPtr<LControl>(list->GetRowControl(1).Get())), 3);
    // Four items stay visible (1, 3, 4 and 5): 4 × 20 = 80.
    EXPECT_EQ(list->GetContentHeight(), 4 * int32_t(RowHeight));
    PointT<double> origin;
    list->GetWindowPosition(origin);
    const PointT<int32_t> row1 = RowPoint(list, 1);
    // ItemAtPoint takes a point relative to the list, so the list's window origin is subtracted
    // from the window point of row 1.
    EXPECT_EQ(list->ItemAtPoint(PointT<double>(row1.x - origin.x, row1.y - origin.y)), 3);
    // Keys skip hidden items (Down from 1 lands on 3), and Return never activates a hidden one.
    list->SelectRange(1, -1, true);
    Key(0x20280000);
    // The key press moves the caret from item 1 to item 3, past the hidden item 2.
    EXPECT_EQ(list->GetCaret(), 3);
    EXPECT_EQ(list->SetItemHidden(0, false), S_OK);
    Key(0x20260000);
    // With item 0 shown again, the next key press moves the caret from 3 to 1, not to the hidden
    // item 2.
    EXPECT_EQ(list->GetCaret(), 1);
}

TEST_F(ListRowsTest, EveryItemHiddenLeavesTheFirstVisibleItemInRange)
{
    LListBox* list = MakeList(3, 4);
    for (uint32_t i = 0; i < 3; ++i)
        list->SetItemHidden(i, true);
    EXPECT_GE(list->GetFirstVisibleItem(), 0);
    EXPECT_LE(list->GetFirstVisibleItem(), 3);
    // ScrollToItem of a hidden item returns 1 instead of S_OK.
    EXPECT_EQ(list->ScrollToItem(1), 1);
    EXPECT_EQ(list->GetContentHeight(), 0);
    list->SetScrollOffset(PointT<double>(0, 40));
    // Scrolling a list with no visible item still keeps the first visible item within the three
    // items.
    EXPECT_LE(list->GetFirstVisibleItem(), 3);
}

TEST_F(ListRowsTest, ScrollToItemShowsItByWholeRows)
{
    LListBox* list = MakeList(100, 5);
    const int32_t visible = 5;
    // The last item becomes the last fully visible row.
    EXPECT_EQ(list->ScrollToItem(99), S_OK);
    // With 5 rows showing, item 99 is last when item 95 is first. The offset is 95 × 20 = 1900.
    EXPECT_EQ(list->GetFirstVisibleItem(), 100 - visible);
    EXPECT_EQ(list->GetScrollOffset().y, (100 - visible) * RowHeight);
    // An item above the first visible one becomes row 0.
    EXPECT_EQ(list->ScrollToItem(40), S_OK);
    EXPECT_EQ(list->GetFirstVisibleItem(), 40);
    // A visible item: nothing moves.
    EXPECT_EQ(list->ScrollToItem(42), S_OK);
    EXPECT_EQ(list->GetFirstVisibleItem(), 40);
    // Below: it becomes the last fully visible row.
    EXPECT_EQ(list->ScrollToItem(60), S_OK);
    // Item 60 becomes the fifth row, so 60 - 4 = 56 is first and row 0 shows "Item 56".
    EXPECT_EQ(list->GetFirstVisibleItem(), 60 - (visible - 1));
    EXPECT_EQ(RowTexts(list)[0], "Item 56");
}

TEST_F(ListRowsTest, TheWheelAndTheBarMoveTheItemsThroughTheRows)
{
    LListBox* list = MakeList(1000, 10);
    const PointT<int32_t> at = RowPoint(list, 3);
    Wheel(at.x, at.y, 0, 0);
    const int32_t first = list->GetFirstVisibleItem();
    EXPECT_GT(first, 0);
    EXPECT_EQ(RowTexts(list)[0], "Item " + std::to_string(first));
    ASSERT_TRUE(list->GetVerticalBar());
    list->GetVerticalBar()->SetValue(1.0);
    // With 10 rows, the bar's maximum puts item 1000 - 10 = 990 first, and row 9 shows item 999.
    EXPECT_EQ(list->GetFirstVisibleItem(), 990);
    EXPECT_EQ(RowTexts(list)[9], "Item 999");
    // A click on a row after scrolling selects the item it now shows.
    Click(RowPoint(list, 2));
    // Row 2 now shows item 990 + 2 = 992, so the click puts the caret there.
    EXPECT_EQ(list->GetCaret(), 992);
}

TEST_F(ListRowsTest, AtTheEndOfAListOfSevenAndAHalfRowsTheLastItemIsOnTheLastFullRow)
{
    // 150 pixels of rows: seven whole rows and half of an eighth.
    Create(
        {ListSpec("Framework.ListBox", "list", 10, 10, 200, 7.5 * RowHeight + 2 * ListFrame, RowTemplate())});
    auto* list = FindAs<LListBox>("list");
    ASSERT_TRUE(list);
    Fill(list, 20);
    // Focus is set because one of the ways below uses key presses.
    list->SetFocus(true);
    const struct
    {
        const char* what;
        std::function<void()> act;
    } ways[] = {
        {"the bar's value 1", [&] { list->GetVerticalBar()->SetValue(1.0); }},
        {"ScrollToItem of the last item", [&] { list->ScrollToItem(19); }},
        {"the End key", [&] { Key(0x20230000); }},
        {"the wheel",
         [&]
         {
             for (int32_t i = 0; i < 30; ++i)
                 Wheel(RowPoint(list, 1).x, RowPoint(list, 1).y, 0, 0);
         }},
        {"the Down key",
         [&]
         {
             for (int32_t i = 0; i < 30; ++i)
                 Key(0x20280000);
         }},
    };
    for (const auto& way : ways)
    {
        // Labels any failure with the way that was tried.
        SCOPED_TRACE(way.what);
        // Every way starts from the top, so each one must reach the end by itself.
        list->SetScrollOffset(PointT<double>(0, 0));
        way.act();
        // Only seven rows are wholly shown, so 20 - 7 = 13 is the first item and the offset is 13
        // × 20 = 260. The half eighth row stays empty.
        EXPECT_EQ(list->GetFirstVisibleItem(), 13);
        EXPECT_EQ(list->GetScrollOffset().y, 13 * RowHeight);
        const std::vector<std::string> rows = RowTexts(list);
        ASSERT_GE(rows.size(), 8u);
        EXPECT_EQ(rows[6], "Item 19") << "the last item on the seventh row, wholly shown";
        EXPECT_EQ(rows[7], "") << "the half row below it is the only one left empty";
    }
}

TEST_F(ListRowsTest, ARowUnderThePointerShowsTheHoverOfItsNewItemAfterAScroll)
{
    LListBox* list = MakeList(50, 5);
    const PointT<int32_t> at = RowPoint(list, 1);
    Move(at.x, at.y);
    // Keeps the row control itself. After scrolling three rows, that same row shows item 1 + 3 =
    // 4.
    LListBoxItem* row = list->GetRowControl(1).Get();
    EXPECT_EQ(LookOf(row), LListBoxItem::LookHover);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_HOVER_CONDITION_CHANGE");
    list->SetScrollOffset(PointT<double>(0, 3 * RowHeight));
    EXPECT_EQ(Utf8(row->GetText()), "Item 4");
    EXPECT_EQ(LookOf(row), LListBoxItem::LookHover);
    EXPECT_FALSE(heard->events.empty()) << "the hover is told again for the new item";
}

TEST_F(ListRowsTest, LoadingManyItemsMeasuresEachAboutOnce)
{
    LListBox* list = MakeList(0, 5);
    RCPtr<LStringTable> table = LStringTable::Create();
    const int32_t count = 2000;
    for (int32_t i = 0; i < count; ++i)
        table->SetString(String(("ITEM." + std::to_string(i)).c_str()),
                         String(("Text " + std::to_string(i)).c_str()));
    // Clears the earlier recorded calls so that only the load is counted.
    services.renderer->ClearCalls();
    list->LoadItemsFromStringTable(table);
    EXPECT_EQ(list->GetItemCount(), uint32_t(count));
    // Each item measured a small number of times, not once per item already loaded.
    EXPECT_LE(CountMeasures(), 3 * count);
    // The widest item is wider than the margin alone, so the texts were measured.
    EXPECT_GT(list->GetWidestItemWidth(), list->GetTextMargin());
}

TEST_F(ListRowsTest, TheRowPicksItsLookFromItsState)
{
    LListBox* list = MakeList(3, 4);
    LListBoxItem* row = list->GetRowControl(0).Get();
    const struct
    {
        bool selected;
        bool mark;
        bool hot;
        bool separator;
        bool enabled;
        int32_t look;
    } rows[] = {
        {false, false, false, false, true, 0},  {false, false, true, false, true, 1},
        {false, true, false, false, true, 3},   {true, false, false, false, true, 7},
        {true, true, true, false, true, 11},    {false, false, false, false, false, 6},
        {true, false, false, false, false, 13}, {false, false, true, true, true, 13},
    };
    // Each case sets all five states before reading the look. For example, selected alone gives 7,
    // and a separator overrides hot and gives 13.
    for (const auto& c : rows)
    {
        row->SetValue(c.selected ? 1.0 : 0.0);
        row->SetMark(c.mark);
        row->SetHighlighted(c.hot);
        row->SetSeparator(c.separator);
        row->SetEnabled(c.enabled);
        EXPECT_EQ(row->GetLookIndex(), c.look) << c.selected << c.mark << c.hot << c.separator << c.enabled;
        // Resets the three states that not every case needs, before the next case. Value and mark
        // are set by every case.
        row->SetSeparator(false);
        row->SetEnabled(true);
        row->SetHighlighted(false);
    }
    row->SetText(String(u"text"));
    row->SetSeparator(true);
    // Setting the separator hides text that was already set.
    EXPECT_EQ(Utf8(row->GetText()), "") << "a separator shows no text";
}

TEST_F(ListRowsTest, APressedSelectedMarkedRowShowsTwelve)
{
    LListBox* list = MakeList(3, 4);
    list->SetItemMarked(1, true);
    list->SelectRange(1, -1, true);
    LListBoxItem* row = list->GetRowControl(1).Get();
    const PointT<int32_t> at = RowPoint(list, 1);
    Move(at.x, at.y);
    // Selected, marked and hovered together give look 11, as in the table test.
    EXPECT_EQ(LookOf(row), 11);
    window->os.buttons = 1;
    window->root->ProcessMouseButton(0, 1, 0, at, 0);
    Move(at.x + 3, at.y);
    // Moving three pixels while the button is held turns look 11 into 12.
    EXPECT_EQ(LookOf(row), 12);
    // Releases the button so that no press stays held when the test ends.
    Release(at.x + 3, at.y);
}

TEST_F(ListRowsTest, SizesFollowTheContentAndWholeRows)
{
    LListBox* list = MakeList(3, 5);
    // The frame is one pixel on each side: 2 pixels of height outside the client area.
    EXPECT_EQ(list->FitHeightToContent(60), 0);
    list->UpdateLayout();
    // 60 content pixels plus the one-pixel frame on each side give 62.
    EXPECT_EQ(list->GetRect().height, 62);
    SizeSpec size;
    PositionSpec position;
    list->GetLayout()->GetAxisSpecs(1, position, size);
    size.abs = 105;
    list->SetAxisSpecs(1, position, size);
    list->UpdateLayout();
    list->SnapHeightToRows();
    list->GetLayout()->GetAxisSpecs(1, position, size);
    // 105 less the 2 frame pixels leaves 103, which holds five whole rows of 20. Adding the frame
    // back gives 102.
    EXPECT_EQ(size.abs, 2 + 5 * RowHeight) << "the size spec is divided without the frame";
    size.abs = 10;
    list->SetAxisSpecs(1, position, size);
    list->UpdateLayout();
    list->SnapHeightToRows();
    list->GetLayout()->GetAxisSpecs(1, position, size);
    // 10 pixels hold no whole row, so the height is raised to one row: 2 + 20 = 22.
    EXPECT_EQ(size.abs, 2 + RowHeight) << "one row at the least";
}

TEST_F(ListRowsTest, AnIndentMovesATreeRowByCheckBoxWidths)
{
    services.Register("Framework.TreeViewItem", &CreateControlOfClass<LTreeViewItem>);
    Create({Make("Framework.TreeViewItem", "row", At(0, 0, 200, 20),
                 {Make("Framework.Button", "checkBox", At(0, 0, 16, 16), {}, NumberedLooks(14))},
                 NumberedLooks(14, true))});
    auto* row = FindAs<LTreeViewItem>("row");
    ASSERT_TRUE(row);
    row->SetIndent(3);
    // Indent 3 times the 16-pixel check box width gives an x position of 48.
    EXPECT_EQ(row->GetLayout()->m_xPositionAbs, 48);
}

} // namespace
