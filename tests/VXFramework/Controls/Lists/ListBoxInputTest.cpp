// The list's pointer and keys through the root window: clicks with Shift and Ctrl, right and double
// clicks, drop-down mode's hover and release, and the keys.
#include "ListsTestSkin.h"

#include <gtest/gtest.h>

namespace
{

using namespace ListsTest;

using Indices = std::vector<uint32_t>;

class ListInputTest : public ListsFixture
{
};

// Modifier 0x8 is Shift, 0x1 is Ctrl and 0x9 is both. For example, the sixth step shift-clicks row
// 1 while the anchor is 9: the selection becomes 1 through 9, replacing the earlier set, with the
// caret on 1 and the anchor still on 9.
TEST_F(ListInputTest, ClicksSelectByTheExtendedRules)
{
    LListBox* list = MakeList(20);
    ASSERT_TRUE(list);
    list->SetMultipleSelection(true);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_SELECTION_CHANGE");
    const struct
    {
        int32_t row;
        int32_t modifiers;
        Indices selected;
        int32_t anchor;
        int32_t caret;
    } steps[] = {
        {2, 0, {2}, 2, 2},
        {5, 0x8, {2, 3, 4, 5}, 2, 5},                // Shift: the range from the anchor
        {7, 0x1, {2, 3, 4, 5, 7}, 7, 7},             // Ctrl: adds the item
        {3, 0x1, {2, 4, 5, 7}, 7, 7},                // Ctrl on a selected item: takes it out
        {9, 0x9, {2, 4, 5, 7, 9}, 9, 9},             // Ctrl+Shift: adds it as the new anchor
        {1, 0x8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 1}, // Shift upwards from the anchor
        {6, 0, {6}, 6, 6},                           // plain: this one alone
    };
    for (const auto& step : steps)
    {
        Click(RowPoint(list, step.row), step.modifiers);
        EXPECT_EQ(Selected(list), step.selected) << "row " << step.row << " modifiers " << step.modifiers;
        EXPECT_EQ(list->GetAnchor(), step.anchor) << "row " << step.row;
        EXPECT_EQ(list->GetCaret(), step.caret) << "row " << step.row;
    }
    // Every click in the table changes the selection, so exactly one selection change is heard per
    // step.
    EXPECT_EQ(heard->events.size(), std::size(steps));
}

TEST_F(ListInputTest, ShiftClickBeforeAnyAnchorSelectsTheClickedItem)
{
    LListBox* list = MakeList(10);
    list->SetMultipleSelection(true);
    // With no anchor yet, Shift selects only the clicked row and makes it the anchor.
    Click(RowPoint(list, 4), 0x8);
    EXPECT_EQ(Selected(list), Indices{4});
    EXPECT_EQ(list->GetAnchor(), 4);
}

TEST_F(ListInputTest, ToggleStyleAndSingleSelection)
{
    LListBox* list = MakeList(10);
    list->SetMultipleSelection(true);
    // In toggle style, plain clicks add and remove items without Ctrl.
    list->SetSelectionStyle(LListBox::SelectionToggle);
    Click(RowPoint(list, 1));
    Click(RowPoint(list, 3));
    EXPECT_EQ(Selected(list), (Indices{1, 3}));
    Click(RowPoint(list, 1));
    EXPECT_EQ(Selected(list), Indices{3});
    list->SetMultipleSelection(false);
    Click(RowPoint(list, 5), 0x1);
    EXPECT_EQ(Selected(list), Indices{5}) << "one item at a time, whatever the modifiers";
}

TEST_F(ListInputTest, APressOnASelectedItemOfManyActsAtTheRelease)
{
    LListBox* list = MakeList(10);
    list->SetMultipleSelection(true);
    list->SelectRange(2, 5, true);
    const PointT<int32_t> at = RowPoint(list, 3);
    Move(at.x, at.y);
    window->os.buttons = 1;
    // A press without a release, so that the selection between the two can be checked.
    window->root->ProcessMouseButton(0, 1, 0, at, 0);
    EXPECT_EQ(Selected(list), (Indices{2, 3, 4, 5})) << "a drag may start on the selection";
    Release(at.x, at.y);
    EXPECT_EQ(Selected(list), Indices{3});
}

TEST_F(ListInputTest, RightAndDoubleClicks)
{
    LListBox* list = MakeList(10);
    RCPtr<Listener> heard = Listener::Create();
    for (const char16_t* nid : {u"NID_ITEM_RIGHT_CLICK", u"NID_ITEM_DOUBLE_CLICKED", u"NID_SELECTION_CHANGE"})
        heard->Listen(list, nid);
    // Row 1 is selected before the test, and the events are cleared so that this selection change
    // is not counted.
    list->SelectRange(1, -1, true);
    heard->events.clear();
    RightClick(RowPoint(list, 4));
    EXPECT_EQ(heard->events, std::vector<std::string>{"list:NID_ITEM_RIGHT_CLICK"});
    // The right-click payload holds the row index as an int.
    auto* item = dynamic_cast<LHolder<int>*>(heard->lastData.Get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Value(), 4);
    EXPECT_EQ(Selected(list), Indices{1}) << "a right click leaves the selection";
    heard->events.clear();
    DoubleClick(RowPoint(list, 6));
    // The double click selects row 6, notifying a selection change first and then the double
    // click.
    EXPECT_EQ(heard->events,
              (std::vector<std::string>{"list:NID_SELECTION_CHANGE", "list:NID_ITEM_DOUBLE_CLICKED"}));
    EXPECT_EQ(Selected(list), Indices{6});
}

TEST_F(ListInputTest, KeysMoveTheCaretAndReturnActivates)
{
    LListBox* list = MakeList(6);
    list->SetMultipleSelection(true);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_ACTIVATED");
    list->SetFocus(true);
    // With no caret, Up is handled but selects nothing, while Down selects the first item.
    Key(0x20260000); // Up without a caret: handled, nothing
    EXPECT_TRUE(Selected(list).empty());
    Key(0x20280000); // Down without a caret: the first item
    EXPECT_EQ(Selected(list), Indices{0});
    Key(0x20260000); // Up on item 0: nothing
    EXPECT_EQ(list->GetCaret(), 0);
    list->SelectRange(2, -1, true);
    // Shift+Down extends from anchor 2 by one row per press.
    Key(0x22280000);
    Key(0x22280000); // Shift+Down twice from 2
    EXPECT_EQ(Selected(list), (Indices{2, 3, 4}));
    Key(0x20280000);
    Key(0x20280000);
    Key(0x20280000); // stops at the last item
    EXPECT_EQ(list->GetCaret(), 5);
    // The same word as Return in the road test: it activates the caret item.
    Key(0x200D0000);
    EXPECT_EQ(heard->events, std::vector<std::string>{"list:NID_ITEM_ACTIVATED"});
}

TEST_F(ListInputTest, PageAndEndKeysScrollThroughTheBarWithoutMovingTheCaret)
{
    // A page here is the 10 visible rows. End stops at first visible item 90, which is 100 − 10,
    // and Page Down cannot go past it. The caret stays on 3 throughout.
    LListBox* list = MakeList(100, 10);
    list->SetFocus(true);
    list->SelectRange(3, -1, true);
    const struct
    {
        const char* what;
        uint32_t word;
        int32_t first;
    } rows[] = {
        {"Page Down", 0x20220000, 10}, {"Page Down again", 0x20220000, 20},      {"Page Up", 0x20210000, 10},
        {"End", 0x20230000, 90},       {"Page Down at the end", 0x20220000, 90}, {"Home", 0x20240000, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Key(row.word);
        EXPECT_EQ(list->GetFirstVisibleItem(), row.first);
        EXPECT_EQ(RowTexts(list)[0], "Item " + std::to_string(row.first));
        EXPECT_EQ(list->GetCaret(), 3);
    }
}

TEST_F(ListInputTest, DropDownHoverSelectsQuietlyAndTheReleaseActivatesTheItemUnderIt)
{
    LListBox* list = MakeList(6);
    list->SetDropDownMode(true);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_SELECTION_CHANGE");
    heard->Listen(list, u"NID_ITEM_ACTIVATED");
    Move(RowPoint(list, 1).x, RowPoint(list, 1).y);
    EXPECT_EQ(Selected(list), Indices{1});
    Move(RowPoint(list, 3).x, RowPoint(list, 3).y);
    EXPECT_EQ(Selected(list), Indices{3});
    EXPECT_TRUE(heard->events.empty()) << "the pointer selects without a selection change";
    // The press passes the capture to the list; the release over item 4 activates item 4, with
    // the caret on it, even when no hover told the list first.
    const PointT<int32_t> at = RowPoint(list, 3);
    // The press goes straight to the root at row 3, but the release is sent at row 4 with no move
    // in between.
    window->os.buttons = 1;
    window->root->ProcessMouseButton(0, 1, 0, at, 0);
    EXPECT_TRUE(list->HasCapture());
    window->os.buttons = 0;
    const PointT<int32_t> release = RowPoint(list, 4);
    window->root->ProcessMouseButton(1, 1, 0, release, 0);
    EXPECT_EQ(heard->events, std::vector<std::string>{"list:NID_ITEM_ACTIVATED"});
    EXPECT_EQ(list->GetCaret(), 4);
    // Activation hides a list in drop-down mode.
    EXPECT_FALSE(list->IsVisible(0)) << "an activated drop-down list hides itself";
}

TEST_F(ListInputTest, HoverAndDragOfRowsAreToldWithTheItem)
{
    LListBox* list = MakeList(3, 5);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_HOVER_CONDITION_CHANGE");
    // Pointer over row 2 reports item 2 with its row-hover flag set.
    Move(RowPoint(list, 2).x, RowPoint(list, 2).y);
    ASSERT_FALSE(heard->events.empty());
    auto* param = dynamic_cast<LItemConditionsParam*>(heard->lastData.Get());
    ASSERT_TRUE(param);
    EXPECT_EQ(param->item, 2);
    EXPECT_EQ(param->rowHover, 1);
    heard->events.clear();
    // Rows 3 and 4 hold no item. Moving onto row 4 sends only row 2's loss of the pointer.
    Move(RowPoint(list, 4).x, RowPoint(list, 4).y); // an empty row: disabled, nothing told
    EXPECT_EQ(heard->events.size(), 1u) << "only row 2 losing the pointer";
    // The payload comes from and goes back to the conditions' allocator (a sanitizer build checks).
    for (int32_t i = 0; i < 10; ++i)
        RCPtr<LItemConditionsParam> made = LItemConditionsParam::Create(i, 0, 0, 0, 4, PointT<double>(1, 2));
}

} // namespace
