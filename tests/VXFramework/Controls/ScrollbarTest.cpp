// The scroll bar: thumb geometry, steps, paging against the fake clock, the thumb drag with its
// pending value, the keys, and bars too short for their thumbs.
#include "ScrollTestSkin.h"

#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/SiblingKeyParam.h"
#include "VXFramework/Controls/Scrollbar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace ControlsTest;

// "vbar" sits at (300, 20), is 10 wide and has a travel of 200, so it is 240 long. "tiny" has a
// travel of 4, which is shorter than its 10-pixel thumb.
class ScrollbarTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // Vertical: 10 wide, travel 200 (channel at y 20 in the bar, the bar at (300, 20)).
        Create({VerticalBar("vbar", 300, 20, 10, 200), HorizontalBar("hbar", 20, 400, 10, 200),
                VerticalBar("tiny", 500, 20, 10, 4)});
        bar = FindAs<LScrollbar>("vbar");
        ASSERT_TRUE(bar);
        channel = Find("vbar/channel");
        thumb = Find("vbar/channel/thumb");
        ASSERT_TRUE(thumb);
    }

    // Builds the drag-condition notification the bar's thumb and channel handlers take, from the
    // old and new condition masks and the press point.
    static RCPtr<LNotification> ConditionChange(int32_t oldMask, int32_t newMask, PointT<double> press)
    {
        RCPtr<LConditionsParam> param;
        LConditionsParam::Create(param, oldMask, newMask, press);
        return LNotification::Create(u"NID_LEFT_DRAG_CONDITION_CHANGE", param);
    }

    // The thumb grabbed at a point of the channel and moved to another (channel coordinates).
    void BeginDrag(LScrollbar* target, LControl* targetThumb, double grabAt)
    {
        // The change from a pending drag to dragging starts the drag; grabAt is the press's y
        // position.
        target->OnThumbLeftDragChange(targetThumb,
                                      ConditionChange(ConditionCapture | ConditionLeftDragPending,
                                                      ConditionCapture | ConditionLeftDragging,
                                                      PointT<double>(2, grabAt)));
    }
    void MoveTo(LScrollbar* target, LControl* targetThumb, double channelY)
    {
        RCPtr<LPointWithModifiersParam> move;
        // The move point is relative to the thumb's top, so the thumb's y is subtracted from the
        // channel position. The int32_t conversion drops fractional pixels.
        LPointWithModifiersParam::Create(move, 2, int32_t(channelY - targetThumb->GetRect().y), 0, 0);
        target->OnThumbMouseMove(targetThumb, LNotification::Create(u"NID_MOUSE_MOVE", move));
    }
    void EndDrag(LScrollbar* target, LControl* targetThumb)
    {
        // Going from dragging to no conditions ends the drag.
        target->OnThumbLeftDragChange(
            targetThumb, ConditionChange(ConditionCapture | ConditionLeftDragging, 0, PointT<double>(2, 0)));
    }

    LScrollbar* bar = nullptr;
    LControl* channel = nullptr;
    LControl* thumb = nullptr;
};

// The travel end is the channel's 200 pixels. The minimum thumb length equals the thumb's
// thickness. The default key mask is 0xFF. The bar and its thumb are both marked as not focusable.
TEST_F(ScrollbarTest, FindsItsPartsAndOrientation)
{
    EXPECT_EQ(bar->GetOrientation(), LScrollbar::Vertical);
    EXPECT_EQ(FindAs<LScrollbar>("hbar")->GetOrientation(), LScrollbar::Horizontal);
    EXPECT_EQ(bar->GetTravelEnd(), 200);
    EXPECT_EQ(bar->GetMinimumThumbLength(), 10) << "as thick as the thumb";
    EXPECT_EQ(bar->GetKeyMask(), 255);
    EXPECT_TRUE(bar->IsNotFocusableFlag());
    EXPECT_TRUE(thumb->IsNotFocusableFlag());
}

// The length is the fraction of 200, but at least 10: 0.1 gives 20, and 0.01 would give 2, so it
// becomes 10. The position is the value times the remaining room: 0.5 × 180 = 90, 1.0 × 180 = 180,
// 0.5 × 190 = 95. A fraction of 1 leaves no room, so the position is 0.
TEST_F(ScrollbarTest, ThumbGeometryFollowsFractionAndValue)
{
    const struct
    {
        double fraction, value, length, position;
    } rows[] = {
        {0.1, 0.0, 20, 0}, {0.1, 0.5, 20, 90}, {0.1, 1.0, 20, 180}, {0.01, 0.5, 10, 95}, {1.0, 0.5, 200, 0},
    };
    for (const auto& row : rows)
    {
        bar->m_thumbFraction = row.fraction;
        // The tests call UpdateThumbSize after writing the field directly, so the thumb is resized
        // before the value is set.
        bar->UpdateThumbSize();
        bar->SetValue(row.value);
        EXPECT_EQ(thumb->GetRect().height, row.length) << row.fraction << " " << row.value;
        EXPECT_EQ(thumb->GetRect().y, row.position) << row.fraction << " " << row.value;
    }
}

// One line step here is 0.02: a step down from 0.5 gives 0.48, and two steps up give 0.52. Values
// outside 0..1 are clamped.
TEST_F(ScrollbarTest, StepButtonsAndValueClamping)
{
    bar->SetValue(0.5);
    bar->OnStepButtonRepeat(Find("vbar/dec"), LNotification::Create(u"NID_BUTTON_AUTOREPEAT"));
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.48);
    bar->OnStepButtonRepeat(Find("vbar/inc"), LNotification::Create(u"NID_BUTTON_AUTOREPEAT"));
    bar->OnStepButtonRepeat(Find("vbar/inc"), LNotification::Create(u"NID_BUTTON_AUTOREPEAT"));
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.52);
    bar->SetValue(7);
    EXPECT_EQ(bar->GetValue(), 1.0);
    bar->SetValue(-1);
    EXPECT_EQ(bar->GetValue(), 0.0);
}

// The default range is 0..100, so 0.5 is 50. Switching to 0..200 keeps 50, which is 0.25. A log
// range with a minimum of 0 is rejected and the scaled value stays 50. On the log range 10..1000,
// 50 gives log(50/10)/log(1000/10) = 0.5·log5/log10.
TEST_F(ScrollbarTest, RangeChangeKeepsTheScaledValue)
{
    bar->SetValue(0.5); // 50 of 0..100
    EXPECT_EQ(bar->SetValueRange(0, 200, 0), S_OK);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.25);
    EXPECT_EQ(bar->SetValueRange(0, 10, 1), E_INVALIDARG) << "a log range needs min and max above 0";
    EXPECT_DOUBLE_EQ(bar->GetValueScaled(), 50.0);
    EXPECT_EQ(bar->SetValueRange(10, 1000, 1), S_OK);
    EXPECT_NEAR(bar->GetValue(), 0.5 * std::log(5.0) / std::log(10.0), 1e-12);
}

// The 20-pixel thumb starts at 0, and the press at channel y 190 is past it, so paging heads
// towards the end. The cursor x of 305 is the bar's 300 plus 5. There is one step at once, one
// after 400 ms, then one every 200 ms. At 0.8 the thumb covers 144..164, which is short of 190, so
// paging continues. At 1.0 it covers 180..200, and paging stops there. The loop runs 150 × 10 ms
// of fake time.
TEST_F(ScrollbarTest, PagingStepsAtOnceThenAfter400MsThenEvery200MsUntilTheThumbCoversThePointer)
{
    bar->m_thumbFraction = 0.1;
    bar->UpdateThumbSize();
    bar->SetValue(0.0);
    channel->SetHover(true);
    window->os.cursor = {305, 20 + 20 + 190}; // the channel's y 190, in the window
    std::vector<std::pair<uint32_t, double>> steps;
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(bar, u"NID_VALUE_CHANGE");
    const uint32_t start = services.milliseconds;
    // Each value is rounded to two decimals so floating-point noise does not break the comparison.
    listener->onReceive = [&](const ConstRCPtr<LNotification>&) {
        steps.push_back({services.milliseconds - start, std::round(bar->GetValue() * 100) / 100});
    };
    bar->OnChannelLeftDragChange(channel,
                                 ConditionChange(ConditionCapture | ConditionHover,
                                                 ConditionCapture | ConditionHover | ConditionLeftDragPending,
                                                 PointT<double>(5, 20 + 190)));
    EXPECT_EQ(bar->GetPagingDirection(), LScrollbar::PagingTowardsEnd);
    EXPECT_EQ(bar->GetIdleRequestCount(), 1);
    for (int i = 0; i < 150; ++i)
    {
        Advance(10);
        Idle();
    }
    EXPECT_EQ(steps, (std::vector<std::pair<uint32_t, double>>{
                         {0, 0.2}, {400, 0.4}, {600, 0.6}, {800, 0.8}, {1000, 1.0}}));
    // Releasing ends paging and leaves no idle request open, and the channel's look weights fall
    // back to look 0 only.
    bar->OnChannelLeftDragChange(
        channel, ConditionChange(ConditionCapture | ConditionLeftDragPending, 0, PointT<double>()));
    EXPECT_EQ(bar->GetPagingDirection(), LScrollbar::PagingNone);
    EXPECT_EQ(OpenIdleRequests(), 0);
    EXPECT_EQ(channel->GetLookWeight(0), 1.0f);
    EXPECT_EQ(channel->GetLookWeight(1), 0.0f);
}

// With the thumb at 90..110, HitTestChannel returns 1 up to and including the top edge at 90. It
// returns 0 strictly inside the thumb, 2 from the bottom edge at 110 through the channel end at
// 200, and 0 past the channel at 201.
TEST_F(ScrollbarTest, APressOnTheThumbsTopEdgePagesUpAndOnTheThumbNowhere)
{
    bar->SetValue(0.5); // thumb at 90..110
    const struct
    {
        double y;
        int32_t direction;
    } rows[] = {{0, 1}, {89, 1}, {90, 1}, {91, 0}, {109, 0}, {110, 2}, {200, 2}, {201, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(bar->HitTestChannel(PointT<double>(5, row.y)), row.direction) << row.y;
}

// The thumb is grabbed 5 pixels in. Moving to channel y 95 puts its top at 90, and 90/180 gives
// 0.5. SetValue during the drag returns S_FALSE and the value waits. A move to 1000 clamps at 180,
// giving 1.0. Ending the drag applies the waiting 0.8, which puts the thumb at 0.8 × 180 = 144.
TEST_F(ScrollbarTest, DragMovesTheValueAndAppliesThePendingValueAtTheEnd)
{
    bar->SetValue(0.0);
    BeginDrag(bar, thumb, 5); // grabbed 5 pixels into the thumb
    EXPECT_TRUE(bar->IsDragging());
    MoveTo(bar, thumb, 95); // thumb to 90: value 0.5
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5);
    EXPECT_EQ(thumb->GetRect().y, 90);
    EXPECT_EQ(bar->SetValue(0.8), S_FALSE);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5) << "a value asked for during the drag waits";
    MoveTo(bar, thumb, 1000); // clamped to the travel end
    EXPECT_EQ(thumb->GetRect().y, 180);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 1.0);
    EndDrag(bar, thumb);
    EXPECT_DOUBLE_EQ(bar->GetValue(), 0.8) << "the pending value comes after the drag's own";
    EXPECT_EQ(thumb->GetRect().y, 144);
}

// A fraction of 1 makes the thumb fill all 200 pixels, leaving zero room. The drag must then yield
// value 0 and position 0, not NaN.
TEST_F(ScrollbarTest, AThumbFillingTheTravelGivesValueZeroInsteadOfDividingByZero)
{
    bar->m_thumbFraction = 1.0;
    bar->UpdateThumbSize();
    BeginDrag(bar, thumb, 5);
    MoveTo(bar, thumb, 50);
    EndDrag(bar, thumb);
    EXPECT_EQ(bar->GetValue(), 0.0);
    EXPECT_FALSE(std::isnan(thumb->GetRect().y));
    EXPECT_EQ(thumb->GetRect().y, 0);
}

// With a travel of 4 and a thumb of 10 the room is negative. The thumb stays at 0 for any set
// value and for drags past either end, and a drag keeps the value at 0.
TEST_F(ScrollbarTest, ABarShorterThanItsThumbKeepsTheThumbAtTheStart)
{
    LScrollbar* tiny = FindAs<LScrollbar>("tiny");
    LControl* tinyThumb = Find("tiny/channel/thumb");
    ASSERT_EQ(tiny->GetTravelEnd(), 4);
    EXPECT_EQ(tiny->GetThumbLength(), 10);
    for (double value : {0.0, 0.5, 1.0})
    {
        tiny->SetValue(value);
        EXPECT_EQ(tinyThumb->GetRect().y, 0) << value;
    }
    tiny->SetValue(0.0);
    BeginDrag(tiny, tinyThumb, 2);
    for (double y : {-50.0, 3.0, 50.0})
    {
        MoveTo(tiny, tinyThumb, y);
        EXPECT_EQ(tinyThumb->GetRect().y, 0) << y;
        EXPECT_EQ(tiny->GetValue(), 0.0);
    }
    EndDrag(tiny, tinyThumb);
}

// Arrows for the bar's own axis move by the 0.02 line step and Page keys by 0.2, on the vertical
// bar. Home goes to 0 and End to 1. Keys for the other axis, Page Down on the horizontal bar, the
// Shift and Ctrl combinations and the released key are not taken, and they leave 0.5 unchanged.
TEST_F(ScrollbarTest, KeysByMaskAndOrientation)
{
    LScrollbar* hbar = FindAs<LScrollbar>("hbar");
    const uint32_t shift = KeyCode::ShiftBit;
    const struct
    {
        const char* what;
        bool vertical;
        uint32_t word;
        double expected; // from 0.5; -1: not taken
    } rows[] = {
        {"Up", true, 0x20260000u, 0.48},
        {"Down", true, 0x20280000u, 0.52},
        {"Left on vertical", true, 0x20250000u, -1},
        {"Left", false, 0x20250000u, 0.48},
        {"Right", false, 0x20270000u, 0.52},
        {"Up on horizontal", false, 0x20260000u, -1},
        {"Page Up", true, 0x20210000u, 0.3},
        {"Page Down", true, 0x20220000u, 0.7},
        {"Page Down on horizontal", false, 0x20220000u, -1},
        {"Home", true, 0x20240000u, 0.0},
        {"End", false, 0x20230000u, 1.0},
        {"Shift+Down", true, 0x20280000u | shift, -1},
        {"Ctrl+Home", true, 0x20240000u | KeyCode::CtrlBit, -1},
        {"Down released", true, 0x00280000u, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        LScrollbar* target = row.vertical ? bar : hbar;
        target->SetValue(0.5);
        RCPtr<LSiblingKeyParam> key;
        LSiblingKeyParam::Create(key, KeyCode::FromParts(row.word, 0, 1), top);
        // The key goes in as an NID_SIBLING_KEY notification with a null sender. handledBy records
        // whether the bar took it.
        target->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIBLING_KEY", key));
        if (row.expected < 0)
        {
            EXPECT_EQ(key->handledBy, LSiblingKeyParam::NotUsedYet);
            EXPECT_DOUBLE_EQ(target->GetValue(), 0.5);
        }
        else
        {
            EXPECT_EQ(key->handledBy, LSiblingKeyParam::UsedByAReceiver);
            EXPECT_NEAR(target->GetValue(), row.expected, 1e-12);
        }
    }
}

TEST_F(ScrollbarTest, AZeroMaskKeepsTheRegistrationAndTakesNoKey)
{
    // 0x1FF sets a bit above the eight mask bits and is rejected, and the mask stays 0xFF.
    EXPECT_EQ(bar->SetKeyMask(0x1FF), E_INVALIDARG);
    EXPECT_EQ(bar->GetKeyMask(), 0xFF);
    bar->SetKeyMask(0);
    bar->SetValue(0.5);
    RCPtr<LSiblingKeyParam> key;
    LSiblingKeyParam::Create(key, KeyCode::FromParts(0x20240000u, 0, 1), top);
    bar->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIBLING_KEY", key));
    EXPECT_EQ(key->handledBy, LSiblingKeyParam::NotUsedYet);
    // The same key parameter is reused. Its handledBy is still NotUsedYet from the refused
    // attempt, and with only KeyHome enabled, Home now moves the value to 0.
    bar->SetKeyMask(LScrollbar::KeyHome);
    bar->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIBLING_KEY", key));
    EXPECT_EQ(bar->GetValue(), 0.0);
}

TEST_F(ScrollbarTest, AHiddenBarTakesNoKey)
{
    // A hidden bar ignores keys even with its full default mask.
    bar->SetVisible(false);
    bar->SetValue(0.5);
    RCPtr<LSiblingKeyParam> key;
    LSiblingKeyParam::Create(key, KeyCode::FromParts(0x20240000u, 0, 1), top);
    bar->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIBLING_KEY", key));
    EXPECT_EQ(key->handledBy, LSiblingKeyParam::NotUsedYet);
    EXPECT_EQ(bar->GetValue(), 0.5);
}

} // namespace
