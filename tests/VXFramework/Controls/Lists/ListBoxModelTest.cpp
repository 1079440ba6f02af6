// The list's items and selection: ranges, removal with anchor and caret, sorting, text search, items
// from a string table, and indices out of range answered without touching memory.
#include "ListsTestSkin.h"

#include "VXFramework/ControlBase/Skin/StringTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace
{

using namespace ListsTest;

using Indices = std::vector<uint32_t>;

// Adds only the Texts helper to the shared fixture. Every test here builds its list through
// MakeList or MakeRecordingList.
class ListModelTest : public ListsFixture
{
protected:
    // Reads the items by index rather than the rows that show them, so items scrolled out of view
    // are included. Each text is converted to UTF-8 so that a whole list can be compared with one
    // vector.
    std::vector<std::string> Texts(LListBox* list)
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < list->GetItemCount(); ++i)
            texts.push_back(Utf8(list->GetItemText(i)));
        return texts;
    }
};

// SelectRange returns its first argument on success. For example, (2, -1) returns 2 and (3, 1)
// returns 3. A -1 end selects that single item.
TEST_F(ListModelTest, ExclusiveSelectionMovesAnchorCaretAndSaysSoOnce)
{
    LListBox* list = MakeList(8);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_SELECTION_CHANGE");
    EXPECT_EQ(list->SelectRange(2, -1, true), 2);
    EXPECT_EQ(list->SelectRange(5, -1, true), 5);
    EXPECT_EQ(Selected(list), Indices{5});
    EXPECT_EQ(list->GetAnchor(), 5);
    EXPECT_EQ(list->GetCaret(), 5);
    // One event for each of the two exclusive selections. The second selection replaced the first,
    // leaving only item 5.
    EXPECT_EQ(heard->events.size(), 2u);
    // The same single item again: nothing changes, nothing is said.
    EXPECT_EQ(list->SelectRange(5, 5, true), 5);
    EXPECT_EQ(heard->events.size(), 2u);
    // A range not exclusive adds and walks the caret to its end.
    EXPECT_EQ(list->SelectRange(3, 1, false), 3);
    // The range runs from 3 down to 1 and is taken in that direction. Items 1, 2 and 3 join the 5
    // kept from before, so four items are selected. The anchor stays at the range's start (3) and
    // the caret at its end (1).
    EXPECT_EQ(Selected(list), (Indices{1, 2, 3, 5}));
    EXPECT_EQ(list->GetAnchor(), 3);
    EXPECT_EQ(list->GetCaret(), 1);
    EXPECT_EQ(list->GetSelectedCount(), 4);
    list->DeselectAll();
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(list->GetAnchor(), -1);
    // The added range made event 3 and DeselectAll made event 4. A call that changes several items
    // is announced only once.
    EXPECT_EQ(heard->events.size(), 4u);
    list->DeselectAll();
    EXPECT_EQ(heard->events.size(), 4u) << "nothing was selected: nothing to say";
}

// Each row starts from eight fresh items with anchor..caret selected, then removes one item.
// RemoveItem returns 7 in every row, which is the number of items left. In the first row, removing
// item 1 shifts items 4..6 to 3..5. In the second row, removing 4 from inside 2..6 resets both the
// anchor and the caret to -1.
TEST_F(ListModelTest, RemovingItemsKeepsAnchorAndCaretOnTheirItems)
{
    const struct
    {
        int32_t anchor;
        int32_t caret;
        uint32_t removed;
        int32_t anchorAfter;
        int32_t caretAfter;
    } rows[] = {
        {4, 6, 1, 3, 5},   // below both: both move down
        {2, 6, 4, -1, -1}, // between them: both reset
        {2, 3, 7, 2, 3},   // above both: they stay
        {3, 3, 3, -1, -1}, // the only selected item
    };
    LListBox* list = MakeList(0);
    list->SetMultipleSelection(true);
    for (const auto& row : rows)
    {
        // Clearing and refilling gives every row the same items "Item 0" to "Item 7", whatever the
        // previous row removed.
        list->RemoveAllItems();
        Fill(list, 8);
        list->SelectRange(row.anchor, row.caret, true);
        EXPECT_EQ(list->RemoveItem(row.removed), 7);
        EXPECT_EQ(list->GetAnchor(), row.anchorAfter) << "removed " << row.removed;
        EXPECT_EQ(list->GetCaret(), row.caretAfter) << "removed " << row.removed;
        // The selected count is kept in step with the per-item flags after each removal.
        EXPECT_EQ(list->GetSelectedCount(), int32_t(Selected(list).size()));
    }
}

TEST_F(ListModelTest, SetItemCountGrowsAndShrinksFromTheEnd)
{
    LListBox* list = MakeList(5);
    list->SelectRange(4, -1, true);
    // SetItemCount returns the new count. Shrinking to zero also drops the selected item 4, so the
    // selected count falls to 0.
    EXPECT_EQ(list->SetItemCount(0), 0);
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetSelectedCount(), 0);
    // Growing appends items whose text reads empty.
    EXPECT_EQ(list->SetItemCount(3), 3);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(list->RemoveAllItems(), S_OK);
    // A second RemoveAllItems on the now empty list returns 1 instead of S_OK, because there was
    // nothing to remove.
    EXPECT_EQ(list->RemoveAllItems(), 1);
}

TEST_F(ListModelTest, SortOrdersByTextWithoutCaseAndTheCaretFollowsItsItem)
{
    LListBox* list = MakeList(0);
    for (const char16_t* text : {u"b", u"A", u"c", u"a2"})
        list->InsertItem(list->GetItemCount(), LListBox::WrapString(String(text)));
    // Item 0 ("b") becomes the caret and the only selected item before sorting.
    list->SelectRange(0, -1, true); // "b"
    EXPECT_TRUE(list->Sort());
    // The comparison ignores case, so "A" sorts before "a2" (a shorter equal prefix comes first),
    // then "b", then "c". The selected "b" lands at index 2.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "a2", "b", "c"}));
    EXPECT_EQ(list->GetCaret(), 2);
    EXPECT_TRUE(list->IsItemSelected(2));
    EXPECT_EQ(RowTexts(list)[0], "A") << "the rows show the new order";
}

TEST_F(ListModelTest, SortRangeIsCheckedWithoutWrappingRound)
{
    LListBox* list = MakeList(4);
    // A count of 0 sorts nothing and returns 1.
    EXPECT_EQ(list->SortItems(1, 0), 1);
    // 2 + 3 = 5 passes the four items, so the range is refused.
    EXPECT_EQ(list->SortItems(2, 3), E_INVALIDARG);
    // start + count wraps round to 2 in 32 bits: still refused.
    EXPECT_EQ(list->SortItems(UINT32_MAX - 1, 4), E_INVALIDARG);
    // 1 + 3 = 4 equals the item count, so the end of the range may reach the count but not pass
    // it.
    EXPECT_EQ(list->SortItems(1, 3), S_OK);
}

TEST_F(ListModelTest, TextSearchTakesTheLastMatchAndWrapsRound)
{
    LListBox* list = MakeList(0);
    for (const char16_t* text : {u"Alpha", u"beta", u"ALPHA"})
        list->InsertItem(list->GetItemCount(), LListBox::WrapString(String(text)));
    list->InsertItem(list->GetItemCount(), RCPtr<LTaggableObject>()); // null data never matches
    // With false, "alpha" matches items 0 and 2, and the later match (2) is returned. With true,
    // only the exact "Alpha" at 0 matches, so the flag decides whether case counts.
    EXPECT_EQ(list->FindItemByText(String(u"alpha"), false), 2);
    EXPECT_EQ(list->FindItemByText(String(u"Alpha"), true), 0);
    EXPECT_EQ(list->FindItemByText(String(u""), false), -1);
    // From item 1: 2 first, then round to 0.
    EXPECT_EQ(list->SelectItemByText(String(u"alpha"), 1, false), 2);
    EXPECT_EQ(list->SelectItemByText(String(u"alpha"), 2, false), 0);
    EXPECT_EQ(list->SelectItemByText(String(u"BETA"), 99, false), 1)
        << "a start past the end starts at the top";
    // No item matches, so the result is -1 and no item is selected.
    EXPECT_EQ(list->SelectItemByText(String(u"gamma"), 0, false), -1);
}

TEST_F(ListModelTest, ItemsFromAStringTableKeepGapsAndIgnoreNumbersOutsideTheTable)
{
    const struct
    {
        std::vector<std::pair<const char16_t*, const char16_t*>> ids;
        std::vector<std::string> items;
    } rows[] = {
        {{{u"ITEM.1", u"one"}, {u"ITEM.3", u"three"}, {u"LABEL", u"not an item"}}, {"", "one", "", "three"}},
        {{{u"ITEM.0", u"zero"}, {u"ITEM.2", u"two"}}, {"zero", "", "two"}},
        // A negative number would write before the texts; a huge one would make billions of them.
        {{{u"ITEM.-1", u"before"}, {u"ITEM.0", u"zero"}, {u"ITEM.2000000000", u"far"}}, {"zero"}},
        {{{u"ITEM.x", u"not a number is 0"}}, {"not a number is 0"}},
    };
    // The list starts with two items. Because Texts must equal each row's items exactly, every
    // load replaces all current items, including those left by the previous row.
    LListBox* list = MakeList(2);
    for (const auto& row : rows)
    {
        RCPtr<LStringTable> table = LStringTable::Create();
        for (const auto& [id, text] : row.ids)
            table->SetString(String(id), String(text));
        // Load returns S_OK even when some ids were skipped.
        EXPECT_EQ(list->LoadItemsFromStringTable(table), S_OK);
        EXPECT_EQ(Texts(list), row.items);
        for (uint32_t i = 0; i < list->GetItemCount(); ++i)
            EXPECT_TRUE(list->GetItemData(i)) << "gap items hold an empty text, not null data";
    }
    // A null table is refused outright.
    EXPECT_EQ(list->LoadItemsFromStringTable(nullptr), E_INVALIDARG);
}

// The refusals differ by call. Most return E_INVALIDARG, DeselectItem returns 1, and SetItemMarked
// and SetItemSeparator return 0. SetItemData returns S_OK without adding an item.
TEST_F(ListModelTest, IndicesOutOfRangeAreRefusedEverywhere)
{
    LListBox* list = MakeList(3);
    EXPECT_EQ(list->InsertItem(5, LListBox::WrapString(String(u"x"))), E_INVALIDARG);
    EXPECT_EQ(list->GetItemCount(), 3u);
    EXPECT_EQ(list->GetItemEntry(3), nullptr);
    EXPECT_EQ(list->InsertItemEntry(4), E_INVALIDARG);
    EXPECT_EQ(list->EraseItemEntry(3), E_INVALIDARG);
    EXPECT_EQ(list->SwapItems(0, 3), E_INVALIDARG);
    EXPECT_EQ(list->SetItemSelected(3, 1.0), E_INVALIDARG);
    // The refused SetItemSelected left no item selected.
    EXPECT_EQ(list->GetSelectedCount(), 0);
    EXPECT_EQ(list->RemoveItem(3), E_INVALIDARG);
    EXPECT_EQ(list->SelectRange(3, -1, true), E_INVALIDARG);
    EXPECT_EQ(list->SelectRange(-1, 1, true), E_INVALIDARG);
    EXPECT_EQ(list->DeselectItem(7), 1);
    EXPECT_EQ(list->SetItemHidden(3, true), E_INVALIDARG);
    EXPECT_EQ(list->SetItemMarked(3, true), 0);
    EXPECT_EQ(list->SetItemSeparator(3, true), 0);
    EXPECT_EQ(list->ScrollToItem(3), E_INVALIDARG);
    EXPECT_FALSE(list->GetItemData(3));
    EXPECT_EQ(list->GetItemValue(3), 0.0);
    // Index 3 is not appended: the count stays at 3 after the call.
    EXPECT_EQ(list->SetItemData(3, LListBox::WrapString(String(u"x"))), S_OK);
    EXPECT_EQ(list->GetItemCount(), 3u);
}

// A list whose items at the given indices cannot be selected, counting the calls of its hooks.
class RecordingList : public LListBox
{
public:
    using LListBox::LListBox;
    // Items whose index is in the unselectable set report false. ActivateItem then refuses them.
    bool IsItemSelectable(uint32_t index) override { return unselectable.count(index) == 0; }
    void OnSelectionChange() override { ++selectionHooks; }
    void OnItemActivate() override { ++activationHooks; }

    // Filled by each test before it acts. It is empty by default, so every item is selectable.
    std::set<uint32_t> unselectable;
    int selectionHooks = 0;
    int activationHooks = 0;
};

// Registers RecordingList under a class name so that the skin factory can build it through
// MakeList.
class RecordingListTest : public ListModelTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the services are in place before the registration.
        ListModelTest::SetUp();
        services.Register("Test.RecordingList", &CreateControlOfClass<RecordingList>);
    }
    RecordingList* MakeRecordingList(int32_t count)
    {
        // The cast gives null if the factory built some other class. Each test asserts the result
        // is non-null before using it.
        return dynamic_cast<RecordingList*>(MakeList(count, 10, "Test.RecordingList"));
    }
};

TEST_F(RecordingListTest, ActivationNeedsASelectableItemAndAParent)
{
    RecordingList* list = MakeRecordingList(3);
    ASSERT_NE(list, nullptr);
    list->unselectable = {2};
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_ACTIVATED");
    // Index 3 is past the end, -1 is negative, and 2 is marked unselectable. None of them fires
    // the hook or the notification.
    for (int32_t refused : {3, -1, 2})
    {
        list->ActivateItem(refused);
        EXPECT_TRUE(heard->events.empty()) << "item " << refused;
        EXPECT_EQ(list->activationHooks, 0) << "item " << refused;
    }
    list->ActivateItem(1);
    // The notification is recorded with the list's name as a prefix.
    EXPECT_EQ(heard->events, std::vector<std::string>{"list:NID_ITEM_ACTIVATED"});
    EXPECT_EQ(list->activationHooks, 1);

    // Without a parent the item is still activated (the hook runs), but nobody is told.
    RCPtr<RecordingList> alone(new RecordingList(RCPtr<LControl>(), String(u"alone")));
    Fill(alone.Get(), 3);
    RCPtr<Listener> aloneHeard = Listener::Create();
    aloneHeard->Listen(alone.Get(), u"NID_ITEM_ACTIVATED");
    alone->ActivateItem(1);
    EXPECT_EQ(alone->activationHooks, 1);
    EXPECT_TRUE(aloneHeard->events.empty());
}

TEST_F(RecordingListTest, DropDownModeRunsTheHookButSaysNothing)
{
    RecordingList* list = MakeRecordingList(3);
    ASSERT_NE(list, nullptr);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_SELECTION_CHANGE");
    list->SelectRange(0, -1, true);
    EXPECT_EQ(list->selectionHooks, 1);
    EXPECT_EQ(heard->events.size(), 1u) << "outside drop-down mode a change is announced";

    list->SetDropDownMode(true);
    list->SelectRange(1, -1, true);
    EXPECT_TRUE(list->IsItemSelected(1));
    // The hook runs on every change, while the notification count stays at the 1 from before
    // drop-down mode.
    EXPECT_EQ(list->selectionHooks, 2);
    EXPECT_EQ(heard->events.size(), 1u) << "nothing said in drop-down mode";
}

} // namespace
