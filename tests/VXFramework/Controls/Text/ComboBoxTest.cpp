// The combo box: where its list opens, how the choice follows the text and the list, its keys.
#include "VXFramework/Controls/Lists/ListsTestSkin.h"

#include "VXFramework/Controls/Text/ComboBox.h"
#include "VXFramework/Controls/Text/TextBox.h"

namespace ListsTest
{
namespace
{

class ComboFixture : public ListsFixture
{
protected:
    void TearDown() override
    {
        combo = nullptr;
        list = nullptr;
        ListsFixture::TearDown();
    }

    // A combo box of the height at y with a list of ten rows' room and the items; a text box when asked.
    // listTabStop: the list's tab stop (a negative one keeps it out of the tab order, as a skin's
    // drop list usually is).
    void MakeCombo(double y, double height, std::vector<std::string> items, bool withTextBox = false,
                   int32_t listTabStop = 1)
    {
        services.topLevel.clear(); // a test may make several windows
        Spec listSpec =
            ListSpec("Framework.ListBox", "listBox", 0, height, 200, 10 * RowHeight + 2, RowTemplate(), true);
        // The list shows outside the combo box, above or below it.
        listSpec.layout = [layout = listSpec.layout, listTabStop](LLayoutDescriptor& l)
        {
            layout(l);
            l.m_clipToParent = false;
            l.m_tabStop = listTabStop;
        };
        std::vector<Spec> children{listSpec};
        if (withTextBox)
            children.push_back(Make(
                "Framework.TextBox", "textBox",
                [=](LLayoutDescriptor& l)
                {
                    Place(l, 0, 0, 180, height);
                    l.m_tabStop = 1;
                },
                {}, NumberedLooks(12, true)));
        Create({Make(
            "Framework.ComboTextBox", "combo",
            [=](LLayoutDescriptor& l)
            {
                Place(l, 20, y, 200, height);
                l.m_tabStop = 1;
            },
            children, NumberedLooks(7, true))});
        combo = RCPtr<LComboBox>(FindAs<LComboBox>("combo"));
        ASSERT_TRUE(combo);
        list = combo->GetListBox();
        ASSERT_TRUE(list);
        for (const std::string& item : items)
            combo->AddItemText(String(item.c_str()));
    }

    static std::vector<std::string> Items(int32_t count)
    {
        std::vector<std::string> items;
        for (int32_t i = 0; i < count; ++i)
            items.push_back("Item " + std::to_string(i));
        return items;
    }

    RCPtr<LComboBox> combo;
    RCPtr<LListBox> list;
};

TEST_F(ComboFixture, OpensWhereThereIsRoomAndNeverWithANegativeSize)
{
    // Near the bottom of the 480-pixel window: 151 below, 295 above, 200 of content: upwards.
    MakeCombo(300, 24, Items(10));
    ASSERT_EQ(combo->SetDropDownOpen(true), S_OK);
    EXPECT_TRUE(combo->IsDroppedDown());
    EXPECT_GT(list->GetRect().height, 0);
    EXPECT_DOUBLE_EQ(list->GetRect().y + list->GetRect().height, 0) << "its bottom at the combo box's top";
    combo->SetDropDownOpen(false);
    EXPECT_FALSE(combo->IsDroppedDown());
    TearDown();
    SetUp();

    // Near the top: downwards.
    MakeCombo(40, 24, Items(10));
    ASSERT_EQ(combo->SetDropDownOpen(true), S_OK);
    EXPECT_DOUBLE_EQ(list->GetRect().y, 24) << "its top at the combo box's bottom";
    TearDown();
    SetUp();

    // A combo box as tall as the window: no room on either side, and none less than none.
    MakeCombo(2, 476, Items(10));
    ASSERT_EQ(combo->SetDropDownOpen(true), S_OK);
    EXPECT_GE(list->GetRect().height, 0);
    LimitSpec minimum;
    LimitSpec maximum;
    list->GetLayout()->GetAxisSizeLimits(1, minimum, maximum);
    EXPECT_GE(maximum.abs, 0);
}

TEST_F(ComboFixture, TheChoiceFollowsTextListAndCount)
{
    MakeCombo(40, 24, {"Alpha", "Beta", "Gamma", "Beta", "Delta"});
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(combo.Get(), u"NID_SELECTION_CHANGE");
    // A text two items share chooses the later; opening the list selects the earlier.
    EXPECT_EQ(combo->SetText(String(u"beta")), S_OK);
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(listener->events.size(), 1u);
    combo->SetTextAndLayout(String(u"Beta"), true);
    combo->SetDropDownOpen(true);
    EXPECT_EQ(Selected(list.Get()), std::vector<uint32_t>{1});
    combo->SetDropDownOpen(false);
    // No match clears the choice.
    combo->SetText(String(u"Omega"));
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    // Keeping two items drops a choice beyond them.
    EXPECT_EQ(combo->SetSelectedIndex(3), 3);
    EXPECT_EQ(combo->GetText(), u"Beta");
    combo->SetItemCount(2);
    EXPECT_EQ(list->GetItemCount(), 2u);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(combo->InsertItem(0, nullptr), E_INVALIDARG);
    listener->UnregisterAll();
    listener->lastData = nullptr;
}

// An item added while nothing is chosen becomes the choice when its text matches the box's, case
// aside, as a text set later would choose it; a choice already made stays.
TEST_F(ComboFixture, AnInsertedItemMatchingTheTextIsChosen)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> before;
        const char16_t* added;
        int32_t chosen;
    } cases[] = {
        {"beta", {"Alpha"}, u"Beta", 1},     {"Beta", {"Alpha"}, u"Beta", 1}, {"BETA", {}, u"beta", 0},
        {"beta", {"Alpha"}, u"Betamax", -1}, {"beta", {"Alpha"}, u"Bet", -1}, {"", {"Alpha"}, u"Beta", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        MakeCombo(40, 24, c.before);
        combo->SetText(String(c.text));
        ASSERT_EQ(combo->GetSelectedIndex(), -1);
        EXPECT_EQ(combo->AddItemText(String(c.added)), int32_t(c.before.size()));
        EXPECT_EQ(combo->GetSelectedIndex(), c.chosen);
        TearDown();
        SetUp();
    }
    // A choice already made is kept (and follows an insert before it).
    MakeCombo(40, 24, {"Alpha", "beta"});
    combo->SetText(String(u"beta"));
    ASSERT_EQ(combo->GetSelectedIndex(), 1);
    combo->InsertItem(0, LListBox::WrapString(String(u"BETA")));
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
}

TEST_F(ComboFixture, KeysOpenAndCloseAndATypedTextChooses)
{
    MakeCombo(40, 24, {"Red", "Green", "Blue"}, true);
    RCPtr<LKeyParam> escape;
    LKeyParam::Create(escape, KeyCode::FromParts(0x201B0000u, 0, 0), 1);
    EXPECT_EQ(combo->ProcessKey(escape), InputUse::NotUsed)
        << "Escape with the list closed is not the combo box's";
    RCPtr<LKeyParam> down;
    LKeyParam::Create(down, KeyCode::FromParts(0x20280000u, 0, 0), 1);
    EXPECT_EQ(combo->ProcessKey(down), InputUse::Used);
    EXPECT_TRUE(combo->IsDroppedDown());
    EXPECT_EQ(combo->ProcessKey(escape), InputUse::Used);
    EXPECT_FALSE(combo->IsDroppedDown());
    // Typed and confirmed in the text box: the first match from the start, ignoring case.
    RCPtr<LTextBox> box = combo->GetTextBox();
    ASSERT_TRUE(box);
    box->SetText(String(u"gREEN"));
    box->Validate();
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(combo->GetText(), u"Green");
    box->SetText(String(u"purple"));
    box->Validate();
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
}

TEST_F(ComboFixture, APressOpensTheListAndAClickOnARowChooses)
{
    MakeCombo(300, 24, Items(6));
    Press(100, 312);
    Release(100, 312);
    ASSERT_TRUE(combo->IsDroppedDown());
    // Six rows fit below (151 pixels of room): the list opens downwards.
    PointT<double> at;
    list->GetWindowPosition(at);
    EXPECT_DOUBLE_EQ(at.y, 324);
    const int32_t y = int32_t(at.y) + 1 + 2 * 20 + 10;
    Press(100, y);
    Release(100, y);
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetText(), u"Item 2");
    EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(ComboFixture, AListOutOfTheTabOrderStillOpensTakesTheFocusAndChooses)
{
    // A skin's drop list is usually no tab stop; the list must open and hold the focus all the same.
    for (const bool byKey : {false, true})
    {
        MakeCombo(300, 24, Items(6), false, -1);
        if (byKey)
        {
            combo->SetFocus(true);
            Key(0x20280000u); // Down
        }
        else
        {
            Press(100, 312);
            Release(100, 312);
        }
        ASSERT_TRUE(combo->IsDroppedDown()) << (byKey ? "Down" : "a click");
        EXPECT_TRUE(list->HasFocus());
        EXPECT_EQ(LookOf(combo.Get()), byKey ? 4 : 5) << "open (and under the pointer after a click)";
        if (byKey)
        {
            Key(0x20280000u);
            Key(0x200D0000u); // Return
        }
        else
        {
            PointT<double> at;
            list->GetWindowPosition(at);
            const int32_t y = int32_t(at.y) + 1 + 1 * 20 + 10;
            Press(100, y);
            Release(100, y);
        }
        EXPECT_EQ(combo->GetSelectedIndex(), 1);
        EXPECT_EQ(combo->GetText(), u"Item 1");
        EXPECT_FALSE(combo->IsDroppedDown());
        TearDown();
        SetUp();
    }
}

TEST_F(ComboFixture, TabLeavesTheTextBoxOfAComboBoxBothWays)
{
    // A combo box with a text box between two buttons: Tab from the text box goes on to the next
    // control, Shift+Tab back to the one before, instead of coming round to the text box again.
    Spec listSpec =
        ListSpec("Framework.ListBox", "listBox", 0, 24, 200, 5 * RowHeight + 2, RowTemplate(), true);
    listSpec.layout = [layout = listSpec.layout](LLayoutDescriptor& l)
    {
        layout(l);
        l.m_clipToParent = false;
        l.m_tabStop = -1;
    };
    const auto stop = [](double x, double width, int32_t tab)
    {
        return [=](LLayoutDescriptor& l)
        {
            Place(l, x, 0, width, 24);
            l.m_tabStop = tab;
        };
    };
    Create(
        {Make("Framework.Button", "before", stop(300, 60, 1), {}, NumberedLooks(14)),
         Make("Framework.ComboTextBox", "combo", stop(20, 200, 2),
              {listSpec, Make("Framework.TextBox", "textBox", stop(0, 180, 1), {}, NumberedLooks(12, true))},
              NumberedLooks(7, true)),
         Make("Framework.Button", "after", stop(400, 60, 3), {}, NumberedLooks(14))});
    combo = RCPtr<LComboBox>(FindAs<LComboBox>("combo"));
    ASSERT_TRUE(combo);
    const RCPtr<LTextBox> box = combo->GetTextBox();
    ASSERT_TRUE(box);
    constexpr uint32_t Tab = 0x20090000u;
    constexpr uint32_t ShiftTab = Tab | 0x02000000u;
    LControl* before = Find("before");
    LControl* after = Find("after");
    before->SetFocus(true);
    const struct
    {
        uint32_t key;
        LControl* focused;
        const char* what;
    } steps[] = {
        {Tab, box.Get(), "Tab enters the text box"},
        {Tab, after, "Tab leaves it forwards"},
        {ShiftTab, box.Get(), "Shift+Tab comes back into it"},
        {ShiftTab, before, "Shift+Tab leaves it backwards"},
    };
    for (const auto& step : steps)
    {
        Key(step.key);
        EXPECT_TRUE(step.focused->HasFocus()) << step.what;
    }
}

TEST_F(ComboFixture, TheFirstChoiceFromTheTableShowsInTheTextBoxToo)
{
    // Items from the combo box's string table: the first is chosen at start-up and, in a box
    // with a text box, is what that box shows (it covers the combo box's own text).
    for (const bool withTextBox : {true, false})
    {
        services.SetString("Framework.Panel|combo", u"ITEM.0", u"Master");
        services.SetString("Framework.Panel|combo", u"ITEM.1", u"Booth");
        MakeCombo(40, 24, {}, withTextBox);
        EXPECT_EQ(combo->GetSelectedIndex(), 0) << "text box: " << withTextBox;
        EXPECT_EQ(combo->GetText(), u"Master");
        if (withTextBox)
        {
            RCPtr<LTextBox> box = combo->GetTextBox();
            ASSERT_TRUE(box);
            EXPECT_EQ(box->GetText(), u"Master");
            // Typed over, the box still chooses by its own text.
            box->SetText(String(u"booth"));
            box->Validate();
            EXPECT_EQ(combo->GetSelectedIndex(), 1);
            EXPECT_EQ(combo->GetText(), u"Booth");
        }
        else
            EXPECT_FALSE(combo->GetTextBox());
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace ListsTest
