// A press on a disabled control takes nothing and moves no focus, but it is a press elsewhere for
// an open menu or drop-down panel: that closes, and the focus stays with (or goes back to) the
// control that held it, as Escape leaves it. A press inside the open panel keeps it open.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/ControlBase/Control/MenuDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Values/ComboSlider.h"
#include "VXFramework/Controls/Values/Slider.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// Like At, but also sets the tab stop. The menu title passes -1 to stand outside the tab order.
std::function<void(LLayoutDescriptor&)> Stop(double x, double y, double w, double h, int32_t tabStop)
{
    return [=](LLayoutDescriptor& l)
    {
        Place(l, x, y, w, h);
        l.m_tabStop = tabStop;
    };
}

// A 40 x 20 button with seven numbered looks.
Spec Button(const char* name, double x, double y, int32_t tabStop)
{
    return Make("Framework.Button", name, Stop(x, y, 40, 20, tabStop), {}, NumberedLooks(7));
}

// Buttons a, b, c (tab stops 1-3) and a panel "inner" (tab stop 4) holding x and y; a combo
// slider (5) whose panel holds its slider and a button "inPanel"; the title "menu" (no tab stop)
// with its popup below it.
class DisabledPressTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Spec slider = Make("Framework.Slider", "slider", At(0, 0, 150, 40),
                           {Make("Framework.Button", "thumbStart", At(0, 10, 20, 20), {}, NumberedLooks(14)),
                            Make("Framework.Panel", "thumbEnd", At(130, 10, 20, 20))},
                           NumberedLooks(3));
        // The drop-down sits 20 below the combo's top, with clipping off so it can draw outside
        // the combo's 80 x 20. Placed at (300, 120), it puts inPanel at (460, 130), which the
        // press at (470, 140) hits.
        Spec dropDown = Make(
            "Framework.ComboSlider.DropDownPanel", "dropDownPanel",
            [](LLayoutDescriptor& l)
            {
                Place(l, 0, 20, 200, 40);
                l.m_clipToParent = false;
            },
            {slider, Button("inPanel", 160, 10, 2)}, NumberedLooks(1, false, ChannelColorBase));
        Spec row =
            Make("Framework.MenuItem", "templateItem", At(0, 0, 120, 16),
                 {Make("Framework.Button", "checkBox", At(0, 0, 12, 16), {}, NumberedLooks(14)),
                  Make("Framework.Label", "hotKeyLabel", At(80, 0, 36, 16), {}, NumberedLooks(1, true))},
                 NumberedLooks(14, true));
        // Relative y of 1.0 places the popup at the title's bottom. z order 999 puts it above its
        // siblings, and clipping is off so it can draw outside the 40 x 18 title.
        Spec popup = Make(
            "Framework.PopupMenu", "popupMenu",
            [](LLayoutDescriptor& l)
            {
                Place(l, 0, 0, 120, 80);
                l.m_yPositionRel = 1.0f;
                l.m_clipToParent = false;
                l.m_zOrder = 999;
            },
            {row}, NumberedLooks(1));
        // Absolute places the rows use: x is at (20, 110), under the press at (30, 120); c is at
        // (110, 10), under (130, 20); and the combo's centre (340, 110) opens it.
        Create({Button("a", 10, 10, 1), Button("b", 60, 10, 2), Button("c", 110, 10, 3),
                Make("Framework.Panel", "inner", Stop(10, 100, 200, 100, 4),
                     {Button("x", 10, 10, 1), Button("y", 60, 10, 2)}, NumberedLooks(1)),
                Make("Framework.ComboSlider", "combo", Stop(300, 100, 80, 20, 5), {dropDown},
                     NumberedLooks(7, true)),
                Make("Framework.ComboMenu", "menu", Stop(10, 300, 40, 18, -1), {popup},
                     NumberedLooks(4, true))});
        combo = FindAs<LComboSlider>("combo");
        title = FindAs<LComboMenu>("menu");
        ASSERT_TRUE(combo && title && combo->GetInnerSlider());
        // The popup gets a one-item menu before any row opens it.
        const RCPtr<LMenuDescriptor> items = LMenuDescriptor::Create();
        items->AddItem(0, u"About", u"NID_DISABLED_PRESS_TEST", true, false);
        ASSERT_EQ(title->GetPopupMenu()->SetMenuDescriptor(items), S_OK);
    }
    void TearDown() override
    {
        combo = nullptr;
        title = nullptr;
        ControlsFixture::TearDown();
    }
    std::string FocusName() const
    {
        // "none" when nothing holds the focus.
        const RCPtr<LControl>& focus = window->root->GetFocusControl();
        return focus ? Utf8(focus->GetName()) : std::string("none");
    }

    LComboSlider* combo = nullptr;
    LComboMenu* title = nullptr;
};

TEST_F(DisabledPressTest, APressOnADisabledControlClosesWhatIsOpenElsewhereAndKeepsTheFocus)
{
    enum class Open
    {
        Nothing,
        ComboSlider,
        ComboSliderFromItsSlider,
        Menu
    };
    const struct
    {
        const char* what;
        Open open;
        const char* disabled;
        int32_t x, y; // where the press lands
        bool staysOpen;
        const char* focusAfter; // null: where it was before the press
    } rows[] = {
        {"nothing open, x in the panel pressed", Open::Nothing, "inner/x", 30, 120, false, "b"},
        {"nothing open, c pressed", Open::Nothing, "c", 130, 20, false, "b"},
        {"the combo slider's panel, x pressed", Open::ComboSlider, "inner/x", 30, 120, false, "combo"},
        {"the panel with the focus on its slider, x pressed", Open::ComboSliderFromItsSlider, "inner/x", 30,
         120, false, "combo"},
        {"the panel, a disabled button inside it pressed", Open::ComboSlider, "combo/dropDownPanel/inPanel",
         470, 140, true, nullptr},
        {"the title's menu, x pressed", Open::Menu, "inner/x", 30, 120, false, "b"},
        {"the title's menu, a disabled sibling of b pressed", Open::Menu, "c", 130, 20, false, "b"},
    };
    for (const auto& row : rows)
    {
        // Every row starts from the focus on b and one disabled control, over the same tree.
        Find("b")->SetFocus(true);
        LControl* disabled = Find(row.disabled);
        ASSERT_TRUE(disabled) << row.what;
        disabled->SetEnabled(false);
        switch (row.open)
        {
        case Open::Nothing:
            break;
        case Open::ComboSlider:
        case Open::ComboSliderFromItsSlider:
            // A click on the combo's face opens its panel. The "from its slider" row then moves
            // the focus into the panel, so "combo" as the expected focus shows it returns to the
            // combo.
            Press(340, 110);
            Release(340, 110);
            ASSERT_TRUE(combo->IsDroppedDown()) << row.what;
            if (row.open == Open::ComboSliderFromItsSlider)
                combo->GetInnerSlider()->SetFocus(true);
            break;
        case Open::Menu:
            // Opening the title's menu gives the popup the focus.
            title->ShowDropDown(true);
            ASSERT_TRUE(title->GetPopupMenu()->HasFocus()) << row.what;
            break;
        }
        Move(row.x, row.y);
        // Checks that the press will land on the disabled control and not on an open panel or
        // popup drawn over it.
        ASSERT_EQ(window->root->GetHoverControl().Get(), disabled) << row.what;
        // Taken after opening, so a null focusAfter means the press itself left the focus where it
        // was.
        const std::string before = FocusName();
        Press(row.x, row.y);
        Release(row.x, row.y);
        EXPECT_FALSE(title->IsDroppedDown()) << row.what;
        EXPECT_EQ(combo->IsDroppedDown(), row.staysOpen) << row.what;
        EXPECT_EQ(FocusName(), row.focusAfter ? row.focusAfter : before) << row.what;
        // Closes the combo's panel and re-enables the control, so the next row starts clean. The
        // title's menu needs no reset, since every row expects it closed.
        combo->SetDropDownOpen(false);
        disabled->SetEnabled(true);
    }
}

} // namespace
