// The combo slider: its text in its own range with its decimals, the value kept equal with the
// slider in its drop-down panel both ways, the panel kept inside the window, its looks, and skins
// without panel or slider.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Values/ComboSlider.h"
#include "VXFramework/Controls/Values/Slider.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// A combo slider 80 x 20 at (x, 100); its panel (w x 40) opens below it at the designed x 0.
Spec ComboSpec(const char* name, double x, double panelWidth = 200, bool withPanel = true,
               bool withSlider = true)
{
    // The inner slider fills the panel and its thumb end sits at panelWidth-20, so a 200-wide
    // panel gives a track 0..180. With this track, value 0.5 puts the thumb at x 90.
    std::vector<Spec> panelChildren;
    if (withSlider)
        panelChildren.push_back(Make("Framework.Slider", "slider", At(0, 0, panelWidth, 40),
                                     {Make("Framework.Button", "thumbStart", At(0, 10, 20, 20), {},
                                           NumberedLooks(14, false, ThumbColorBase)),
                                      Make("Framework.Panel", "thumbEnd", At(panelWidth - 20, 10, 20, 20))},
                                     NumberedLooks(3)));
    std::vector<Spec> children;
    if (withPanel)
        children.push_back(Make(
            "Framework.ComboSlider.DropDownPanel", "dropDownPanel",
            [panelWidth](LLayoutDescriptor& l)
            {
                // The panel sits at y 20, directly under the 80 by 20 combo. It is not clipped, so
                // it can extend beyond the combo.
                Place(l, 0, 20, panelWidth, 40);
                l.m_clipToParent = false;
            },
            panelChildren, NumberedLooks(1, false, ChannelColorBase)));
    // Seven looks, whose indices LooksFollowFocusHoverOpenAndEnabled checks.
    return Make("Framework.ComboSlider", name, At(x, 100, 80, 20), children, NumberedLooks(7, true));
}

class ValuesComboSliderTest : public ControlsFixture
{
protected:
    // Adds an "away" button at (10,400) as a focus target outside the combo. Every test must name
    // one spec "combo", because this helper looks it up by that name.
    void Build(std::vector<Spec> specs)
    {
        specs.push_back(Make("Framework.Button", "away", At(10, 400, 40, 20), {}, NumberedLooks(7)));
        Create(std::move(specs));
        combo = FindAs<LComboSlider>("combo");
        ASSERT_TRUE(combo);
    }
    LComboSlider* combo = nullptr;
};

// Range 0..10. Value 0.27 scales to 2.7, which is "3" with no decimals and "2.70" with two.
// Negative decimals act as none, and 1000 decimals give fifteen.
TEST_F(ValuesComboSliderTest, TheTextIsTheScaledValueWithItsDecimals)
{
    Build({ComboSpec("combo", 100)});
    ASSERT_EQ(combo->SetValueRange(0, 10, 0), S_OK);
    const struct
    {
        int32_t decimals;
        double value;
        const char* text;
    } rows[] = {{0, 0.27, "3"},
                {2, 0.27, "2.70"},
                {1, 1.0, "10.0"},
                {-3, 0.27, "3"},
                {1000, 0.5, "5.000000000000000"}};
    for (const auto& row : rows)
    {
        combo->m_decimals = row.decimals;
        // Setting 0.9 first makes the row's value a change from the current one, so the text is
        // recomputed every time.
        combo->SetValue(0.9);
        combo->SetValue(row.value);
        EXPECT_EQ(Utf8(combo->GetText()), row.text) << row.decimals;
    }
}

// With range 0..180, a press at (140,110) lands inside the combo (100..180 by 100..120) and opens
// it. Look 5 means open and hovered.
TEST_F(ValuesComboSliderTest, ThePanelOpensOnAPressAndItsSliderKeepsTheValueEqualBothWays)
{
    Build({ComboSpec("combo", 100)});
    ASSERT_TRUE(combo->GetDropDownPanel());
    RCPtr<LSlider> slider = combo->GetInnerSlider();
    ASSERT_TRUE(slider);
    EXPECT_FALSE(combo->IsDroppedDown());
    combo->SetValueRange(0, 180, 0);
    Press(140, 110);
    Release(140, 110);
    ASSERT_TRUE(combo->IsDroppedDown());
    EXPECT_EQ(LookOf(combo), 5) << "open, with the pointer over it";
    combo->SetValue(0.5);
    EXPECT_EQ(slider->GetThumb()->GetRect().x, 90) << "the combo's value moves the inner thumb";
    // The inner thumb dragged (panel at window (100, 120), thumb 90..110 at y 10).
    RCPtr<Listener> listener = Listener::Create();
    // The listener starts after SetValue(0.5), so only the drag's two moves are counted.
    listener->Listen(combo, u"NID_VALUE_CHANGE");
    // The panel is at window (100,120) and the thumb at 90..110, so x 195 is 5 into the thumb.
    // Moving to 215 puts the thumb at 110, giving 110/180 both in the slider and in the combo, and
    // the text shows 110 in the combo's own 0..180 range.
    Press(100 + 95, 120 + 20);
    Move(100 + 115, 120 + 20);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 110.0 / 180);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 110.0 / 180);
    EXPECT_EQ(Utf8(combo->GetText()), "110") << "its own range";
    Move(100 + 135, 120 + 20);
    EXPECT_DOUBLE_EQ(combo->GetValue(), 130.0 / 180);
    EXPECT_EQ(listener->events.size(), 2u) << "one notice a move";
    Release(100 + 135, 120 + 20);
    EXPECT_TRUE(combo->IsDroppedDown()) << "using the panel keeps it open";
    // Opening the panel did not take the focus from the combo, so giving it to "away" is the focus
    // leaving, which closes the panel and returns the combo to look 0.
    FindAs<LControl>("away")->SetFocus(true);
    EXPECT_FALSE(combo->IsDroppedDown()) << "the focus leaving closes it";
    EXPECT_EQ(LookOf(combo), 0);
}

TEST_F(ValuesComboSliderTest, APanelOpenedNearTheRightEdgeEndsThereButNeverLeftOfTheWindow)
{
    // With the 640-wide window, "combo" at 560 with a 200 panel would end at 760, so the panel
    // moves to -120 and ends at 640. "wide" at 300 would need window x -60, so it is held at
    // window 0, relative -300. "left" at 20 fits and stays at 0.
    Build({ComboSpec("combo", 560), ComboSpec("wide", 300, 700), ComboSpec("left", 20)});
    const struct
    {
        const char* name;
        double x;
    } rows[] = {{"combo", -120}, {"wide", -300}, {"left", 0}};
    for (const auto& row : rows)
    {
        auto* c = FindAs<LComboSlider>(row.name);
        EXPECT_EQ(c->SetDropDownOpen(true), S_OK);
        // Both the layout's absolute x and the computed rect must show the shifted position.
        EXPECT_EQ(c->GetDropDownPanel()->GetLayout()->m_xPositionAbs, row.x) << row.name;
        EXPECT_EQ(c->GetDropDownPanel()->GetRect().x, row.x) << row.name;
        c->SetDropDownOpen(false);
        EXPECT_FALSE(c->IsDroppedDown());
    }
}

// Traced looks: 0 is idle, 2 is hovered, 3 is focused and hovered, 1 is focused without the
// pointer, 4 is open, and 6 is disabled.
TEST_F(ValuesComboSliderTest, LooksFollowFocusHoverOpenAndEnabled)
{
    Build({ComboSpec("combo", 100)});
    FindAs<LControl>("away")->SetFocus(true);
    EXPECT_EQ(LookOf(combo), 0);
    Move(140, 110);
    EXPECT_EQ(LookOf(combo), 2);
    combo->SetFocus(true);
    EXPECT_EQ(LookOf(combo), 3);
    Move(10, 300);
    EXPECT_EQ(LookOf(combo), 1);
    combo->SetDropDownOpen(true);
    EXPECT_EQ(LookOf(combo), 4);
    combo->SetDropDownOpen(false);
    combo->SetEnabled(false);
    EXPECT_EQ(LookOf(combo), 6);
}

TEST_F(ValuesComboSliderTest, WithoutPanelOrSliderTheValueAndTextStillWork)
{
    // "combo" has no panel and "noslider" has a panel with no slider. In both, the value 0.5 still
    // scales to "5" in range 0..10.
    Build({ComboSpec("combo", 100, 200, false), ComboSpec("noslider", 300, 200, true, false)});
    for (const char* name : {"combo", "noslider"})
    {
        auto* c = FindAs<LComboSlider>(name);
        EXPECT_FALSE(c->GetInnerSlider()) << name;
        c->SetValueRange(0, 10, 0);
        EXPECT_NO_THROW(c->SetValue(0.5)) << name;
        EXPECT_EQ(c->GetValue(), 0.5) << name;
        EXPECT_EQ(Utf8(c->GetText()), "5") << name;
    }
    // Without a panel, opening fails with E_FAIL, and a press on the combo leaves it closed.
    EXPECT_EQ(combo->SetDropDownOpen(true), E_FAIL);
    Press(140, 110);
    Release(140, 110);
    EXPECT_FALSE(combo->IsDroppedDown());
}

} // namespace

// The open panel is left with Escape (from the combo slider or from the slider inside the panel:
// the focus comes back to the combo slider) or with Tab from inside it (the focus moves on from the
// combo slider, not round the panel), and a press on a disabled control closes it as a press
// anywhere else does.
TEST_F(ValuesComboSliderTest, ThePanelClosesOnEscapeTabAndAPressOnADisabledControl)
{
    // "next" is where Tab from the panel's slider should move the focus. "disabled" is pressed at
    // (310,310), inside its 300..340 by 300..320 area.
    Build({ComboSpec("combo", 100),
           Make("Framework.Button", "next", At(300, 100, 40, 20), {}, NumberedLooks(7)),
           Make("Framework.Button", "disabled", At(300, 300, 40, 20), {}, NumberedLooks(7))});
    LControl* next = Find("next");
    LControl* disabled = Find("disabled");
    ASSERT_TRUE(next && disabled);
    disabled->SetEnabled(false);
    RCPtr<LSlider> slider = combo->GetInnerSlider();
    ASSERT_TRUE(slider);
    enum class Way
    {
        EscapeOnCombo,
        EscapeInPanel,
        TabInPanel,
        PressOnDisabled
    };
    const struct
    {
        Way way;
        const char* what;
    } rows[] = {{Way::EscapeOnCombo, "Escape with the focus on the combo slider"},
                {Way::EscapeInPanel, "Escape with the focus on the panel's slider"},
                {Way::TabInPanel, "Tab with the focus on the panel's slider"},
                {Way::PressOnDisabled, "a press on a disabled button"}};
    for (const auto& row : rows)
    {
        // Each row starts with the focus on the combo, so a press opens the panel from the same
        // state.
        combo->SetFocus(true);
        Press(140, 110);
        Release(140, 110);
        ASSERT_TRUE(combo->IsDroppedDown()) << row.what;
        if (row.way == Way::EscapeInPanel || row.way == Way::TabInPanel)
        {
            // Moving the focus into the panel's slider keeps the panel open. The assertion on the
            // next line makes sure Escape and Tab really start from inside the panel.
            slider->SetFocus(true);
            ASSERT_TRUE(combo->GetDropDownPanel()->ContainsFocus()) << row.what;
        }
        switch (row.way)
        {
        case Way::EscapeOnCombo:
        case Way::EscapeInPanel:
            Key(KeyWords::Escape);
            break;
        case Way::TabInPanel:
            Key(KeyWords::Pressed(VirtualKey::Tab));
            break;
        case Way::PressOnDisabled:
            Press(310, 310);
            Release(310, 310);
            break;
        }
        EXPECT_FALSE(combo->IsDroppedDown()) << row.what;
        if (row.way == Way::TabInPanel)
            EXPECT_TRUE(next->HasFocus()) << row.what << ": the focus moves on from the combo slider";
        else
            EXPECT_TRUE(combo->HasFocus()) << row.what << ": the focus is the combo slider's";
        // Closed by the key, the next press opens the panel again.
        combo->SetFocus(true);
        Press(140, 110);
        Release(140, 110);
        EXPECT_TRUE(combo->IsDroppedDown()) << row.what << ": a press opens it again";
        // Closes the panel reopened above, so the next row's press opens it from closed.
        Key(KeyWords::Escape);
    }
}
