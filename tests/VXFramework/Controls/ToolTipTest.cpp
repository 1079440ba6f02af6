// The tool tip: its timed showing against the fake millisecond clock, its placement below the
// pointer inside the window, its width cap and its leaving.
#include "ControlsFixture.h"

#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/ToolTip.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

class ToolTipTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Spec label = Make("Framework.Label", "owner", At(100, 100, 60, 20), {}, NumberedLooks(1, true));
        // The owner's tip text is stored under this key. LabelShowsItsWholeTextOnlyWhenCutOff
        // expects "tip text" from it while the label's text fits.
        services.SetString("Framework.Panel|owner", u"TOOLTIP", u"tip text");
        Create({label});
        owner = Find("owner");
        // Far from any dismissal an earlier test left behind.
        services.milliseconds = 5000000;
        // The last dismiss time is static and shared by every tip. Resetting it keeps the 50 ms
        // follow-on rule from carrying over into this test.
        LToolTip::SetLastDismissTime(0);
    }

    // Builds a tool tip whose create parameters and layout (NOT_FOCUSABLE false, tab stop 1, no
    // clipping, a high z-order) ask for the opposite of what a tip keeps;
    // IgnoresItsCreateParametersAndIsHitEverywhere checks that these are overridden. The parent
    // may be null. The dynamic_cast gives a null pointer if the created control is not an
    // LToolTip, which is why callers assert on the result.
    RCPtr<LToolTip> MakeTip(double width, double height, LControl* parent)
    {
        Spec spec = Make("Framework.ToolTip", "toolTip", At(0, 0, width, height), {}, NumberedLooks(1, true));
        spec.params[u"NOT_FOCUSABLE"] = u"false";
        spec.layout = [=](LLayoutDescriptor& l)
        {
            Place(l, 0, 0, width, height);
            l.m_clipToParent = false;
            l.m_zOrder = 9999;
            l.m_tabStop = 1;
        };
        RCPtr<LControl> created = services.CreateControl(Build(spec), parent);
        return RCPtr<LToolTip>(dynamic_cast<LToolTip*>(created.Get()));
    }

    LControl* owner = nullptr;
};

// Timing traced from PlaceAtCursor: after 500 ms the tip is still waiting, and at 501 it is shown.
// It then stays shown through 5000 ms more, and at 5001 its state is none. Removal from the parent
// waits for one further idle pass, and after that no idle request is left open.
TEST_F(ToolTipTest, ShowsOnlyOnceMoreThanHalfASecondHasPassed)
{
    RCPtr<LToolTip> tip = MakeTip(50, 22, owner);
    ASSERT_TRUE(tip);
    EXPECT_FALSE(tip->IsVisible(0)) << "a new tip starts hidden";
    tip->PlaceAtCursor();
    EXPECT_EQ(tip->GetShowState(), LToolTip::StateWaiting);
    Advance(500);
    Idle();
    EXPECT_EQ(tip->GetShowState(), LToolTip::StateWaiting) << "exactly 500 ms does not show it";
    Advance(1);
    Idle();
    EXPECT_EQ(tip->GetShowState(), LToolTip::StateShown);
    EXPECT_TRUE(tip->IsVisible(0));
    Advance(5000);
    Idle();
    EXPECT_EQ(tip->GetShowState(), LToolTip::StateShown);
    Advance(1);
    Idle();
    EXPECT_EQ(tip->GetShowState(), LToolTip::StateNone) << "more than five seconds on view";
    Idle();
    EXPECT_FALSE(owner->FindChild(u"toolTip")) << "gone from its parent at the next idle pass";
    EXPECT_EQ(OpenIdleRequests(), 0);
}

// Each row resets the dismiss time and optionally shows the first tip (501 ms) before dismissing
// it. A second tip placed within 49 ms of a shown tip's dismissal is shown at once. At 50 ms it
// waits as usual. A first tip that never showed records no dismissal, so the second tip waits.
TEST_F(ToolTipTest, FollowsAtOnceWithin50MsOfATipOnView)
{
    const struct
    {
        const char* what;
        bool firstOnView;
        uint32_t gap;
        int32_t state;
    } rows[] = {
        {"49 ms after a tip on view", true, 49, LToolTip::StateShown},
        {"50 ms after a tip on view", true, 50, LToolTip::StateWaiting},
        {"right after a tip still waiting", false, 0, LToolTip::StateWaiting},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        LToolTip::SetLastDismissTime(0);
        RCPtr<LToolTip> first = MakeTip(50, 22, owner);
        first->PlaceAtCursor();
        if (row.firstOnView)
        {
            Advance(501);
            Idle();
        }
        first->Dismiss();
        Idle();
        Advance(row.gap);
        RCPtr<LToolTip> second = MakeTip(50, 22, owner);
        second->PlaceAtCursor();
        EXPECT_EQ(second->GetShowState(), row.state);
        second->Dismiss();
        Idle();
        // Moves the clock well past this row's tips before the next row.
        Advance(1000);
    }
    EXPECT_EQ(OpenIdleRequests(), 0);
}

// The expected positions fit a 640 by 480 window. (200,150) gives (200,170), 20 below the pointer.
// For (620,150) the tip would end at 670, so it is moved to 640-50=590. For (200,470) it would end
// at 512, so it is moved to 480-22=458. A tip 500 high cannot fit, so it starts at y 0.
TEST_F(ToolTipTest, SitsBelowThePointerInsideTheWindow)
{
    const struct
    {
        PointT<int32_t> pointer;
        double width, height;
        double x, y; // in the window
    } rows[] = {
        {{200, 150}, 50, 22, 200, 170},
        {{620, 150}, 50, 22, 590, 170}, // pushed left to end at the right edge
        {{200, 470}, 50, 22, 200, 458}, // pushed up to end at the bottom
        {{10, 10}, 50, 500, 10, 0},     // taller than the window: starts at 0
    };
    for (const auto& row : rows)
    {
        // The fake window's cursor is set before PlaceAtCursor, which places the tip relative to
        // the pointer.
        window->os.cursor = row.pointer;
        RCPtr<LToolTip> tip = MakeTip(row.width, row.height, owner);
        tip->PlaceAtCursor();
        Advance(501);
        Idle();
        PointT<double> at;
        tip->GetWindowPosition(at);
        EXPECT_EQ(at.x, row.x) << row.pointer.x << "," << row.pointer.y;
        EXPECT_EQ(at.y, row.y) << row.pointer.x << "," << row.pointer.y;
        tip->Dismiss();
        Idle();
        Advance(1000);
    }
}

// The 2000-wide tip is cut to the window width less 8 (632) as soon as it is placed, before it is
// ever shown.
TEST_F(ToolTipTest, IsNeverWiderThanTheWindowLess8Pixels)
{
    RCPtr<LToolTip> tip = MakeTip(2000, 22, owner);
    tip->PlaceAtCursor();
    EXPECT_EQ(tip->GetRect().width, 640 - 8);
    tip->Dismiss();
    Idle();
}

TEST_F(ToolTipTest, IgnoresItsCreateParametersAndIsHitEverywhere)
{
    RCPtr<LToolTip> tip = MakeTip(50, 22, owner);
    EXPECT_TRUE(tip->IsNotFocusableFlag()) << "NOT_FOCUSABLE=false and TabStop 1 do not make it focusable";
    EXPECT_FALSE(tip->IsTransparentAt(PointT<int32_t>(1, 1)));
    tip->Dismiss();
    Idle();
}

// A tip dismissed while still waiting leaves the shared dismiss time at 0. This is the same rule
// the third row of FollowsAtOnceWithin50MsOfATipOnView relies on.
TEST_F(ToolTipTest, DismissingAWaitingTipEndsItsIdleRequestAndNeverShowsIt)
{
    RCPtr<LToolTip> tip = MakeTip(50, 22, owner);
    tip->PlaceAtCursor();
    tip->Dismiss();
    EXPECT_EQ(LToolTip::GetLastDismissTime(), 0u) << "a tip not on view does not count as dismissed";
    Advance(1000);
    Idle();
    EXPECT_FALSE(tip->IsVisible(0));
    EXPECT_EQ(OpenIdleRequests(), 0);
}

TEST_F(ToolTipTest, ATipWithoutParentCanBePlacedAndDismissed)
{
    // With no parent there is nothing for an idle pass to remove it from, so the test closes it
    // directly.
    RCPtr<LToolTip> tip = MakeTip(50, 22, nullptr);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->PlaceAtCursor(), S_OK);
    EXPECT_EQ(tip->Dismiss(), S_OK);
    tip->Close();
}

// While the text fits, the label's tip is the registered "tip text". Once SetText makes the text
// too long for the 60-pixel label, the tip becomes the whole text.
TEST_F(ToolTipTest, LabelShowsItsWholeTextOnlyWhenCutOff)
{
    LLabel* label = dynamic_cast<LLabel*>(owner);
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->IsNotFocusableFlag());
    label->SetText(u"ok");
    EXPECT_EQ(Utf8(label->GetToolTipText()), "tip text");
    label->SetText(u"a text far too long to fit into sixty pixels");
    ASSERT_TRUE(label->IsTextTruncated());
    EXPECT_EQ(Utf8(label->GetToolTipText()), "a text far too long to fit into sixty pixels");
}

} // namespace
