// The checked combo box: its looks follow the checked count, the check box shows the choice's
// check, the list's checks are sent on, and a list that is no checked list is refused.
#include "VXFramework/Controls/Lists/ListsTestSkin.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Text/CheckedComboBox.h"

namespace ListsTest
{
namespace
{

// Keeps ref-counted handles to the combo box and its checked list so each test can reach them
// after the window is built; both stay empty when creation fails.
class CheckedComboTest : public ListsFixture
{
protected:
    void TearDown() override
    {
        // The fixture's references are dropped before the base fixture tears down the window and
        // its controls.
        combo = nullptr;
        list = nullptr;
        ListsFixture::TearDown();
    }

    // A checked combo box of the type name at (20, 40) with a check box and five items.
    void MakeCheckedCombo(const char* className, const char* listClass = "Framework.CheckedListBox")
    {
        // The list is ten rows plus 2 pixels tall, and each row is built from a CheckedListBoxItem
        // template that holds a check box.
        Spec listSpec = ListSpec(listClass, "listBox", 0, 24, 200, 10 * RowHeight + 2,
                                 RowTemplate("Framework.CheckedListBoxItem", {CheckBox()}), true);
        // Wraps the layout from ListSpec, captured by value, so the list keeps its placement but
        // may draw outside the combo box and has a negative tab stop.
        listSpec.layout = [layout = listSpec.layout](LLayoutDescriptor& l)
        {
            layout(l);
            l.m_clipToParent = false;
            l.m_tabStop = -1;
        };
        // The check box sits 4 pixels in from the combo box's corner and is 16 by 16, so it spans
        // window points (24, 44) to (40, 60).
        Spec checkBox = Make("Framework.Button", "checkBox", At(4, 4, 16, 16), {}, NumberedLooks(14));
        Create({Make(
            className, "combo",
            [](LLayoutDescriptor& l)
            {
                Place(l, 20, 40, 200, 24);
                l.m_tabStop = 1;
            },
            {listSpec, checkBox}, NumberedLooks(14, true))});
        combo = RCPtr<LCheckedComboBox>(FindAs<LCheckedComboBox>("combo"));
        // When the combo box is missing, the list handle stays empty, and the test's own ASSERTs
        // report the failure.
        if (!combo)
            return;
        // This comes back empty when the list child is no checked list; the refusal test relies on
        // that.
        list = combo->GetCheckedList();
        // Adds five items, "Item 0" to "Item 4", through the combo box rather than the list.
        for (int32_t i = 0; i < 5; ++i)
            combo->AddItemText(String(("Item " + std::to_string(i)).c_str()));
    }

    // The checked combo box between two buttons in the tab order.
    void MakeBetweenButtons()
    {
        Spec listSpec = ListSpec("Framework.CheckedListBox", "listBox", 0, 24, 200, 5 * RowHeight + 2,
                                 RowTemplate("Framework.CheckedListBoxItem", {CheckBox()}), true);
        listSpec.layout = [layout = listSpec.layout](LLayoutDescriptor& l)
        {
            layout(l);
            l.m_clipToParent = false;
            l.m_tabStop = -1;
        };
        // Builds a layout at y 40 that is 60 by 24, with the given tab stop. The buttons get stops
        // 1 and 3, and the combo box gets 2, so it sits between them.
        const auto stop = [](double x, int32_t tab)
        {
            return [x, tab](LLayoutDescriptor& l)
            {
                Place(l, x, 40, 60, 24);
                l.m_tabStop = tab;
            };
        };
        Create(
            {Make("Framework.Button", "before", stop(300, 1), {}, NumberedLooks(14)),
             Make(
                 "Framework.CheckedComboBox", "combo",
                 [](LLayoutDescriptor& l)
                 {
                     Place(l, 20, 40, 200, 24);
                     l.m_tabStop = 2;
                 },
                 {listSpec, Make("Framework.Button", "checkBox", At(176, 4, 16, 16), {}, NumberedLooks(14))},
                 NumberedLooks(14, true)),
             Make("Framework.Button", "after", stop(400, 3), {}, NumberedLooks(14))});
        combo = RCPtr<LCheckedComboBox>(FindAs<LCheckedComboBox>("combo"));
        if (!combo)
            return;
        list = combo->GetCheckedList();
        for (int32_t i = 0; i < 3; ++i)
            combo->AddItemText(String(("Item " + std::to_string(i)).c_str()));
    }

    // What a user's tick in the open list does: the row's check box takes the value.
    void Tick(int32_t item, double value)
    {
        // Opens the drop-down first and scrolls the item into view, because a check box can only
        // be reached through the row that currently shows the item.
        combo->SetDropDownOpen(true);
        list->ScrollToItem(item);
        const int32_t row = list->GetRowOfItem(item);
        // ASSERT_GE leaves only Tick on failure; the calling test runs on.
        ASSERT_GE(row, 0);
        // Setting the row's check box value stands in for the user's click, and the change travels
        // from there to the list and the combo box.
        list->GetCheckedRowControl(row)->GetCheckBoxChild()->SetValue(value);
        combo->SetDropDownOpen(false);
    }

    RCPtr<LCheckedComboBox> combo;
    RCPtr<LCheckedListBox> list;
};

TEST_F(CheckedComboTest, TheLookSetFollowsTheCheckedCountAndChecksAreSentOn)
{
    MakeCheckedCombo("Framework.CheckedComboBox");
    ASSERT_TRUE(combo);
    ASSERT_TRUE(list);
    RCPtr<Listener> heard = Listener::Create();
    heard->Listen(combo.Get(), u"NID_ITEM_CHECK_CHANGE");
    // The window's one tab stop has the focus: look 1 (8 with an item checked).
    EXPECT_EQ(LookOf(combo.Get()), 1);
    // Ticking item 1 moves the look from 1 to 8 and sends one notification, whose data carries
    // index 1 and value 1.
    Tick(1, 1.0);
    EXPECT_EQ(LookOf(combo.Get()), 8) << "the first check switches to the second look set";
    ASSERT_EQ(heard->events, std::vector<std::string>{"combo:NID_ITEM_CHECK_CHANGE"});
    EXPECT_EQ(Utf8(heard->lastData->ToString()), "LIndexedDataParam: Index = 1, Data =  Value = 1.000000");
    Tick(3, 1.0);
    Tick(1, 0.0);
    EXPECT_EQ(LookOf(combo.Get()), 8) << "one item is still checked";
    // Three ticks so far, so three notifications: one per tick, whether it checks or unchecks.
    EXPECT_EQ(heard->events.size(), 3u);
    Tick(3, 0.0);
    EXPECT_EQ(LookOf(combo.Get()), 1) << "the last uncheck switches back";
    combo->SetEnabled(false);
    list->SetItemChecked(0, true);
    // The item is checked on the list directly, so UpdateLook is called before the look is read.
    combo->UpdateLook();
    EXPECT_EQ(LookOf(combo.Get()), 13) << "disabled, with an item checked";
    // Stops listening and clears the kept data, so the listener holds no reference to the combo
    // box after the test.
    heard->UnregisterAll();
    heard->lastData = nullptr;
}

TEST_F(CheckedComboTest, TheCheckBoxShowsTheChoicesCheckAndWithIconsPassesThePointer)
{
    MakeCheckedCombo("Framework.ComboBoxWithIcons");
    ASSERT_TRUE(combo);
    const RCPtr<LButton> checkBox = combo->GetCheckBoxChild();
    ASSERT_TRUE(checkBox);
    // The check box shows its parent's tool tip instead of one of its own.
    EXPECT_TRUE(checkBox->UsesParentToolTip());
    list->SetItemChecked(2, true);
    EXPECT_EQ(combo->SetSelectedIndex(2), 2);
    EXPECT_EQ(checkBox->GetValue(), 1.0);
    EXPECT_EQ(combo->GetText(), u"Item 2");
    EXPECT_EQ(combo->SetSelectedIndex(4), 4);
    EXPECT_EQ(checkBox->GetValue(), 0.0) << "an unchecked choice";
    // No choice (-1) is no item: nothing wraps round to an icon.
    EXPECT_EQ(combo->SetSelectedIndex(-1), -1);
    // uint32_t(-1) is 4294967295, far past the five items, so the list returns no icon.
    EXPECT_FALSE(list->GetItemIcon(uint32_t(-1)));
    // This list has no icons; in icon mode a press on the check box reaches the combo box.
    EXPECT_FALSE(combo->GetIconMode());
    combo->SetIconMode(true);
    // The point (32, 52) lies inside the check box (24–40, 44–60). The press still opens the list,
    // so in icon mode it reaches the combo box.
    Press(32, 52);
    Release(32, 52);
    EXPECT_TRUE(combo->IsDroppedDown());
}

TEST_F(CheckedComboTest, TabPassesThroughAndTheKeysOfAComboBoxOpenIt)
{
    MakeBetweenButtons();
    ASSERT_TRUE(combo);
    constexpr uint32_t Tab = 0x20090000u;
    // Shift+Tab is the Tab code with bit 0x02000000u added.
    constexpr uint32_t ShiftTab = Tab | 0x02000000u;
    LControl* before = Find("before");
    LControl* after = Find("after");
    before->SetFocus(true);
    struct Step
    {
        uint32_t key;
        LControl* focused;
        const char* what;
    } steps[] = {
        {Tab, combo.Get(), "Tab reaches the combo box itself, not its check box"},
        {Tab, after, "Tab leaves it forwards"},
        {ShiftTab, combo.Get(), "Shift+Tab comes back"},
        {ShiftTab, before, "Shift+Tab leaves it backwards"},
    };
    // Each key acts on the focus the previous step left, so the steps must run in this order.
    for (const Step& step : steps)
    {
        Key(step.key);
        EXPECT_TRUE(step.focused->HasFocus()) << step.what;
    }
    EXPECT_FALSE(combo->GetCheckBoxChild()->HasFocus());
    struct Opener
    {
        uint32_t key;
        const char* name;
    } openers[] = {{0x20280000u, "Down"}, {0x20200000u, "Space"}, {0x200D0000u, "Return"}};
    for (const Opener& opener : openers)
    {
        // The focus is set again before each opener, because the Escape of the previous round may
        // have moved it.
        combo->SetFocus(true);
        ASSERT_TRUE(combo->HasFocus()) << opener.name;
        Key(opener.key);
        EXPECT_TRUE(combo->IsDroppedDown()) << opener.name << " opens the list";
        Key(0x201B0000u);
        EXPECT_FALSE(combo->IsDroppedDown()) << "Escape after " << opener.name;
    }
}

TEST_F(CheckedComboTest, AListThatIsNoCheckedListIsRefusedAndLeavesNothingRegistered)
{
    // A plain ListBox is given where the combo box expects a checked list, so its Initialize
    // fails.
    MakeCheckedCombo("Framework.CheckedComboBox", "Framework.ListBox");
    ASSERT_TRUE(combo) << "the window keeps the control whose Initialize failed";
    EXPECT_FALSE(list);
    LListBox* plain = combo->GetListBox().Get();
    ASSERT_TRUE(plain);
    // The combo box's handlers are gone: an activated item chooses nothing.
    plain->InsertItem(0, LListBox::WrapString(String(u"Only")));
    plain->SelectRange(0, -1, true);
    // A hand-made activation of the only item stands in for a user's double click. The choice
    // stays at -1 because the combo box's handlers were removed.
    plain->Distribute(LNotification::Create(NIDTable::Intern(u"NID_ITEM_ACTIVATED"), nullptr));
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
}

} // namespace
} // namespace ListsTest
