// The checked list: check boxes that check their items (or only report the click), the checked
// count, the payload's text, and a row without a check box.
#include "ListsTestSkin.h"

#include "VXFramework/Controls/Button.h"

#include <gtest/gtest.h>

namespace
{

using namespace ListsTest;

class CheckedListTest : public ListsFixture
{
protected:
    // Returns a window point inside a row's check box: 8 pixels past the list frame on x, and 10
    // pixels into the row on y. For row 2 that is origin.y + ListFrame + 2 * RowHeight + 10.
    PointT<int32_t> CheckBoxPoint(const LListBox* list, int32_t row) const
    {
        PointT<double> origin;
        list->GetWindowPosition(origin);
        return {int32_t(origin.x + ListFrame + 8), int32_t(origin.y + ListFrame + row * RowHeight + 10)};
    }
};

TEST_F(CheckedListTest, ACheckBoxClickChecksSelectsAndTellsTheValue)
{
    LCheckedListBox* list = MakeCheckedList(5);
    ASSERT_TRUE(list);
    // Item 0 is selected first, so the click must also replace the existing selection.
    list->SelectRange(0, -1, true);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_CHECK_CHANGE");
    Click(CheckBoxPoint(list, 2));
    EXPECT_TRUE(list->IsItemChecked(2));
    EXPECT_EQ(list->GetCheckedCount(), 1);
    EXPECT_EQ(Selected(list), std::vector<uint32_t>{2}) << "single selection: the others go";
    ASSERT_EQ(heard->events, std::vector<std::string>{"list:NID_ITEM_CHECK_CHANGE"});
    // The payload carries the row index and the new check value, 1.
    EXPECT_EQ(Utf8(heard->lastData->ToString()), "LIndexedDataParam: Index = 2, Data =  Value = 1.000000");
    Click(CheckBoxPoint(list, 2));
    EXPECT_FALSE(list->IsItemChecked(2));
    EXPECT_EQ(list->GetCheckedCount(), 0);
}

TEST_F(CheckedListTest, TheListsOwnWritesAreNotChecksAndTheCountNeverDrifts)
{
    LCheckedListBox* list = MakeCheckedList(5);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_CHECK_CHANGE");
    // The repeated write and the write to row 9, outside the 5 items, must leave the count at 1.
    // No check-change notification follows any of these programmatic writes.
    list->SetItemChecked(1, true);
    list->SetItemChecked(1, true);
    list->SetItemChecked(9, true);
    EXPECT_EQ(list->GetCheckedCount(), 1);
    EXPECT_TRUE(heard->events.empty());
    EXPECT_GE(list->GetCheckedRowControl(1)->GetCheckBoxChild()->GetValue(), 0.5);
    // The same value written twice by the check box itself moves the count once.
    const RCPtr<LButton> box = list->GetCheckedRowControl(3)->GetCheckBoxChild();
    box->SetValue(1.0);
    box->SetValue(1.0);
    EXPECT_EQ(list->GetCheckedCount(), 2);
    box->SetValue(0.0);
    box->SetValue(0.0);
    EXPECT_EQ(list->GetCheckedCount(), 1);
    // Cutting the items down to one drops checked item 1, and the count is recomputed to 0.
    list->SetItemCount(1);
    EXPECT_EQ(list->GetCheckedCount(), 0) << "recounted";
}

TEST_F(CheckedListTest, WithoutAutoCheckAClickIsOnlyReported)
{
    LCheckedListBox* list = MakeCheckedList(5);
    list->SetAutoCheck(false);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(list, u"NID_ITEM_CHECKBOX_CLICKED");
    heard->Listen(list, u"NID_ITEM_CHECK_CHANGE");
    // With auto-check off, the click reports only the check-box click. It still selects the row.
    Click(CheckBoxPoint(list, 1));
    EXPECT_EQ(heard->events, std::vector<std::string>{"list:NID_ITEM_CHECKBOX_CLICKED"});
    EXPECT_FALSE(list->IsItemChecked(1)) << "the receiver decides";
    EXPECT_EQ(Selected(list), std::vector<uint32_t>{1});
}

TEST_F(CheckedListTest, EmptyRowsHideTheirCheckBoxes)
{
    LCheckedListBox* list = MakeCheckedList(2, 4);
    // Only rows that hold an item show a check box, and an icon asked for past the items is null.
    EXPECT_TRUE(list->GetCheckedRowControl(1)->GetCheckBoxChild()->IsVisible(0));
    EXPECT_FALSE(list->GetCheckedRowControl(2)->GetCheckBoxChild()->IsVisible(0));
    EXPECT_FALSE(list->GetItemIcon(5));
}

TEST_F(CheckedListTest, ARowWithoutACheckBoxIsToleratedEverywhere)
{
    // The row template has no check-box child. Every call below must cope with a row that lacks
    // one, including a click.
    Create({ListSpec("Framework.CheckedListBox", "list", 10, 10, 200, 102,
                     RowTemplate("Framework.CheckedListBoxItem"))});
    auto* list = FindAs<LCheckedListBox>("list");
    ASSERT_TRUE(list);
    Fill(list, 4);
    list->SetItemChecked(1, true);
    list->SetAutoCheck(false);
    list->SetCheckBoxesPassive(true);
    LCheckedListBoxItem* row = list->GetCheckedRowControl(0).Get();
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->GetCheckBoxChild());
    row->SetChecked(true);
    row->SetIcon(nullptr);
    row->ShowCheckBox(false);
    EXPECT_EQ(row->SetCheckBoxLook(1, 0), 1);
    EXPECT_TRUE(row->SetItemLook(1, 0));
    Click(RowPoint(list, 1));
    EXPECT_EQ(Selected(list), std::vector<uint32_t>{1});
}

} // namespace
