// The slider through the root window: the thumb made from the start marker, its drag with the
// deferred value, paging on the fake clock, keys, wheel, looks, and skins that lack parts.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/ControlBase/Control/ValueParam.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Values/Slider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace ControlsTest;

// SliderRight and SliderLeft are passed to Key() as presses of Right and Left, and SliderRightUp
// ends a held Right.
constexpr uint32_t SliderRight = 0x20270000u;
constexpr uint32_t SliderLeft = 0x20250000u;
constexpr uint32_t SliderRightUp = 0x00270000u;

// A slider at (100, 100) of the window, 200 x 40; markers 20 x 20 at content (sx, sy) and (ex, ey).
Spec SliderSpec(const char* name, double sx, double sy, double ex, double ey, bool withStart = true,
                bool withEnd = true, const char* startClass = "Framework.Button")
{
    // The start marker is a button with 14 looks unless startClass names another class. The end
    // marker is a plain panel.
    std::vector<Spec> children;
    if (withStart)
        children.push_back(
            Make(startClass, "thumbStart", At(sx, sy, 20, 20), {}, NumberedLooks(14, false, ThumbColorBase)));
    if (withEnd)
        children.push_back(Make("Framework.Panel", "thumbEnd", At(ex, ey, 20, 20)));
    // The slider sits at (100, 100) of the window, so WX and WY add 100 to content points.
    return Make("Framework.Slider", name, At(100, 100, 200, 140), children, NumberedLooks(3));
}

class ValuesSliderTest : public ControlsFixture
{
protected:
    void Build(Spec spec)
    {
        // The "other" button gives the focus somewhere else to go.
        Create(
            {std::move(spec), Make("Framework.Button", "other", At(400, 400, 40, 20), {}, NumberedLooks(7))});
        slider = FindAs<LSlider>("s");
        ASSERT_TRUE(slider);
    }
    // The markers at (10, 10) and (110, 10) give a horizontal track 100 long, so the thumb's x is
    // 10 + 100 * value.
    void SetUpHorizontal() { Build(SliderSpec("s", 10, 10, 110, 10)); }
    LControl* Thumb() const { return slider->GetThumb().Get(); }
    double ThumbX() const { return Thumb()->GetRect().x; }
    double ThumbY() const { return Thumb()->GetRect().y; }
    // Window point of a content point of the slider.
    static int32_t WX(double x) { return int32_t(100 + x); }
    static int32_t WY(double y) { return int32_t(100 + y); }

    LSlider* slider = nullptr;
};

TEST_F(ValuesSliderTest, TheThumbIsMadeFromTheStartMarkerAndTheMarkersHide)
{
    SetUpHorizontal();
    ASSERT_TRUE(Thumb());
    EXPECT_EQ(Utf8(Thumb()->GetName()), "thumb");
    auto* button = dynamic_cast<LButton*>(Thumb());
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->GetKeepPressedLook());
    EXPECT_TRUE(Thumb()->IsVisible(1));
    EXPECT_FALSE(slider->GetThumbStart()->IsVisible(1));
    EXPECT_FALSE(slider->GetThumbEnd()->IsVisible(1));
    // The centre is the offset inside the 20 x 20 thumb, not a place on the track. A pointer at
    // content x maps to track x - 10.
    EXPECT_EQ(slider->GetThumbCentre().x, 10);
    EXPECT_EQ(slider->GetThumbCentre().y, 10);
    // GetValueScaled reports on 0..127, so one key or wheel step is 1/127.
    EXPECT_EQ(slider->GetValueRangeMin(), 0.0);
    EXPECT_EQ(slider->GetValueRangeMax(), 127.0);
    EXPECT_EQ(RectText(Thumb()->GetRect()), RectText(RectT<double>(10, 10, 20, 20)));
}

TEST_F(ValuesSliderTest, ValuesPlaceTheThumbAndTheSquareLawBendsTheTrack)
{
    SetUpHorizontal();
    const struct
    {
        bool squareLaw;
        double value, x;
    } rows[] = {{false, 0.25, 35}, {false, 1.0, 110}, {false, 0.0, 10}, {false, 7.0, 110},
                {false, -3, 10},   {true, 0.25, 60},  {true, 1.0, 110}, {true, 0.0, 10}};
    for (const auto& row : rows)
    {
        slider->m_squareLaw = row.squareLaw;
        // Setting 0.5 first makes each row a real change.
        slider->SetValue(0.5);
        slider->SetValue(row.value);
        EXPECT_EQ(ThumbX(), row.x) << row.squareLaw << " " << row.value;
        EXPECT_EQ(ThumbY(), 10);
    }
    slider->m_squareLaw = true;
    // ValueFromPoint inverts the placing: half the track, squared, reads 0.25. It does not clamp,
    // so x 0, 10 before the start, reads -0.1.
    EXPECT_DOUBLE_EQ(slider->ValueFromPoint(60, 10), 0.25) << "a thumb half-way reads a quarter";
    slider->m_squareLaw = false;
    EXPECT_DOUBLE_EQ(slider->ValueFromPoint(60, 10), 0.5);
    EXPECT_DOUBLE_EQ(slider->ValueFromPoint(0, 10), -0.1) << "before the start reads below 0";
}

TEST_F(ValuesSliderTest, DraggingTheThumbFollowsThePointerAlongTheTrackOnly)
{
    SetUpHorizontal();
    RCPtr<Listener> listener = Listener::Create();
    for (const char16_t* nid : {u"NID_VALUE_CHANGE", u"NID_VALUE_CHANGE_CAPTURE"})
        listener->Listen(slider, nid);
    slider->SetValue(0.25); // thumb at 35
    listener->events.clear();
    // The grab offset is kept, so a pointer at 55 puts the thumb at 45, which is value (45 - 10) /
    // 100 = 0.35.
    Press(WX(45), WY(20)); // grabbed 10 right of the thumb's corner
    EXPECT_EQ(Thumb()->GetConditions()->newConditions & ConditionCapture, ConditionCapture);
    Move(WX(55), WY(70)); // 10 to the right, far below the track
    EXPECT_TRUE(slider->IsThumbDragging());
    EXPECT_EQ(ThumbX(), 45);
    EXPECT_EQ(ThumbY(), 10) << "a horizontal track keeps the thumb's height";
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.35);
    // A pointer far to the right stops at the end marker with value 1.
    Move(WX(400), WY(20));
    EXPECT_EQ(ThumbX(), 110) << "the end marker stops the thumb";
    EXPECT_EQ(slider->GetValue(), 1.0);
    EXPECT_EQ(LookOf(Thumb()), LButton::LookPressed + LButton::LookFocusOffset)
        << "pressed look off the thumb";
    Move(WX(-300), WY(20));
    EXPECT_EQ(ThumbX(), 10);
    EXPECT_EQ(slider->GetValue(), 0.0);
    Release(WX(-300), WY(20));
    EXPECT_FALSE(slider->IsThumbDragging());
    // One capture notice at the press and one at the release, with a value notice for each of the
    // three moves that changed the value.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"s:NID_VALUE_CHANGE_CAPTURE", "s:NID_VALUE_CHANGE",
                                                          "s:NID_VALUE_CHANGE", "s:NID_VALUE_CHANGE",
                                                          "s:NID_VALUE_CHANGE_CAPTURE"}));
    // The last notice carries a bool, false at the end of the capture.
    auto* holder = dynamic_cast<LHolder<bool>*>(listener->lastData.Get());
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->Value());
}

TEST_F(ValuesSliderTest, AValueSetDuringADragWaitsForTheReleaseAndComesBeforeTheCaptureEnds)
{
    SetUpHorizontal();
    // With m_notifyValueOnRelease, SetValue during a drag returns S_FALSE and keeps the value
    // pending.
    slider->m_notifyValueOnRelease = true;
    RCPtr<Listener> listener = Listener::Create();
    std::vector<double> values;
    listener->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        if (auto* value = dynamic_cast<LValueParam*>(n->data.Get()))
            values.push_back(value->scaled);
    };
    for (const char16_t* nid : {u"NID_VALUE_CHANGE", u"NID_VALUE_CHANGE_CAPTURE"})
        listener->Listen(slider, nid);
    // The press at 15 grabs the thumb at 10 with an offset of 5. Moving to 25 puts the thumb at
    // 20, value 0.1.
    Press(WX(15), WY(20));
    Move(WX(25), WY(20));
    ASSERT_TRUE(slider->IsThumbDragging());
    EXPECT_EQ(ThumbX(), 20);
    listener->events.clear();
    values.clear();
    EXPECT_EQ(slider->SetValue(0.75), S_FALSE);
    EXPECT_DOUBLE_EQ(slider->GetPendingValue(), 0.75);
    EXPECT_EQ(ThumbX(), 20) << "nothing visible changes during the drag";
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.1);
    Release(WX(25), WY(20));
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.75);
    // The pending 0.75 places the thumb at 10 + 75 = 85.
    EXPECT_EQ(ThumbX(), 85);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"s:NID_VALUE_CHANGE", "s:NID_VALUE_CHANGE_CAPTURE",
                                                          "s:NID_VALUE_CHANGE"}))
        << "the stored value, the end of the capture, the release's own notice";
    // Both value notices carry 0.75 * 127 scaled. The capture notice carries no LValueParam.
    EXPECT_EQ(values, (std::vector<double>{0.75 * 127, 0.75 * 127}));
    EXPECT_EQ(slider->GetPendingValue(), -1.0);
}

TEST_F(ValuesSliderTest, HoldingTheButtonInTheChannelPagesAfterThreeTenthsThenEveryTenthUpToThePointer)
{
    SetUpHorizontal();
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(slider, u"NID_VALUE_CHANGE");
    std::vector<std::pair<uint32_t, double>> steps;
    const uint32_t start = services.milliseconds;
    // Each value notice records the time since the press and the value rounded to three places.
    listener->onReceive = [&](const ConstRCPtr<LNotification>&) {
        steps.push_back({services.milliseconds - start, std::round(slider->GetValue() * 1000) / 1000});
    };
    // Pointer at content x 95: less the thumb's centre, 85 on the track, value 0.75.
    Press(WX(95), WY(20));
    // A press in the channel, away from the thumb, starts paging with one open idle request.
    EXPECT_TRUE(slider->IsPaging());
    EXPECT_EQ(slider->GetIdleRequestCount(), 1);
    // 120 ticks of 10 ms cover 1.2 s. The first step comes at 300 ms and then one every 100 ms,
    // each 0.1, until the step at 1000 ms stops at the pointer's 0.75.
    for (int i = 0; i < 120; ++i)
    {
        Advance(10);
        Idle();
    }
    const std::vector<std::pair<uint32_t, double>> expected = {
        {300, 0.1}, {400, 0.2}, {500, 0.3}, {600, 0.4}, {700, 0.5}, {800, 0.6}, {900, 0.7}, {1000, 0.75}};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ThumbX(), 85);
    Release(WX(95), WY(20));
    EXPECT_EQ(steps.size(), expected.size()) << "the thumb is at the pointer: the release click adds nothing";
    EXPECT_FALSE(slider->IsPaging());
    // The release closes the idle request.
    EXPECT_EQ(OpenIdleRequests(), 0);

    // Released before the second step, the click adds one.
    slider->SetValue(0.0);
    steps.clear();
    Press(WX(95), WY(20));
    // 35 ticks are 350 ms, so only the 300 ms step to 0.1 happens. The release's click then adds a
    // step to 0.2.
    for (int i = 0; i < 35; ++i)
    {
        Advance(10);
        Idle();
    }
    Release(WX(95), WY(20));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.2);
}

TEST_F(ValuesSliderTest, PagingGoesTowardsThePointerOnEitherSideOfTheThumb)
{
    SetUpHorizontal();
    const struct
    {
        double value, clickX, step, after;
    } rows[] = {
        {0.5, 190, 0.1, 0.6},  // beyond the thumb: one step up
        {0.5, 25, 0.1, 0.4},   // between start and thumb: one step down
        {0.5, 90, 0.3, 0.7},   // beyond the thumb: up to the pointer, not past it
        {0.3, 35, 0.3, 0.15},  // down to the pointer
        {0.05, 5, 0.1, 0.0},   // before the track's start (the thumb near it): towards the start
        {0.95, 195, 0.1, 1.0}, // beyond the end
    };
    for (const auto& row : rows)
    {
        slider->m_pageStep = row.step;
        slider->SetValue(row.value);
        Press(WX(row.clickX), WY(130));
        Release(WX(row.clickX), WY(130));
        EXPECT_NEAR(slider->GetValue(), row.after, 1e-12) << row.value << " click at " << row.clickX;
    }
}

TEST_F(ValuesSliderTest, ArrowKeysStepOneUnitAndTellTheirDownAndUpOnce)
{
    SetUpHorizontal();
    RCPtr<Listener> listener = Listener::Create();
    for (const char16_t* nid : {u"NID_VALUE_CHANGE_KEY_DOWN", u"NID_VALUE_CHANGE_KEY_UP"})
        listener->Listen(slider, nid);
    // Clicking the thumb gives it the focus, and the slider then shows its focused look.
    Press(WX(20), WY(20)); // the thumb takes the focus
    Release(WX(20), WY(20));
    ASSERT_TRUE(Thumb()->HasFocus());
    EXPECT_EQ(LookOf(slider), LSlider::LookFocused);
    Key(SliderRight);
    Key(SliderRight);
    EXPECT_DOUBLE_EQ(slider->GetValueScaled(), 2.0);
    // Two units are 2/127, which puts the thumb at 10 + round(1.57) = 12.
    EXPECT_EQ(ThumbX(), 10 + std::round(100 * 2.0 / 127));
    Key(SliderRightUp);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"s:NID_VALUE_CHANGE_KEY_DOWN", "s:NID_VALUE_CHANGE_KEY_UP"}));
    Key(SliderLeft);
    Key(SliderLeft);
    Key(SliderLeft);
    // From 2, three Left presses would go below 0, so the value stops at 0.
    EXPECT_EQ(slider->GetValue(), 0.0) << "clamped at the range's start";
    // Ending the held Left lets the next Right start a new key-down and key-up pair.
    Key(0x00250000u);
    listener->events.clear();
    Key(SliderRight);
    // lastData is set beforehand so the check below shows the key-up notice replaced it with no
    // data.
    listener->lastData = LHolder<bool>::Create(true);
    FindAs<LButton>("other")->SetFocus(true);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"s:NID_VALUE_CHANGE_KEY_DOWN", "s:NID_VALUE_CHANGE_KEY_UP"}))
        << "the focus leaving while the key is held ends it";
    EXPECT_FALSE(listener->lastData);
    EXPECT_EQ(LookOf(slider), LSlider::LookNormal);
    // Disabling shows the disabled look, and enabling returns the normal one.
    slider->SetEnabled(false);
    EXPECT_EQ(LookOf(slider), LSlider::LookDisabled);
    slider->SetEnabled(true);
    EXPECT_EQ(LookOf(slider), LSlider::LookNormal);
}

TEST_F(ValuesSliderTest, TheWheelStepsOneUnitAndIsNeverPassedOn)
{
    SetUpHorizontal();
    const struct
    {
        int32_t code;
        double scaled;
    } rows[] = {{1, 1}, {1, 2}, {0, 1}, {3, 2}, {2, 1}, {2, 0}, {0, 0}};
    for (const auto& row : rows)
    {
        Wheel(WX(150), WY(50), 0, row.code);
        EXPECT_DOUBLE_EQ(slider->GetValueScaled(), row.scaled) << row.code;
    }
    RCPtr<LMouseWheelParam> turn;
    LMouseWheelParam::Create(turn, 10, 10, 0, 1);
    // The slider handles a wheel turn sent straight to its thumb, so the thumb reports it used.
    EXPECT_EQ(Thumb()->HandleMouseWheel(turn), InputUse::Used)
        << "the slider used the turn its thumb passed up";
}

TEST_F(ValuesSliderTest, ADoubleClickOrCtrlClickResetsWhenAsked)
{
    SetUpHorizontal();
    slider->SetValue(0.6);
    RCPtr<LMouseButtonParam> ctrlClick;
    // A left click with modifiers 0x1, the Ctrl of the test's name, made directly on the thumb.
    LMouseButtonParam::Create(ctrlClick, MouseButtonLeft, 100, 20, 0x1, 0, 0, 0);
    Thumb()->OnLeftClick(ctrlClick);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.6) << "no reset unless asked";
    // With m_resetOnDoubleClick, the same Ctrl-click now sets the value to m_resetValue.
    slider->m_resetOnDoubleClick = true;
    Thumb()->OnLeftClick(ctrlClick);
    EXPECT_EQ(slider->GetValue(), 0.0) << "the reset value starts at 0";
    slider->m_resetValue = 0.5;
    slider->SetValue(0.9);
    // A single click in the channel from 0.9 only pages towards the pointer and reaches 1.0.
    Press(WX(150), WY(130));
    Release(WX(150), WY(130));
    EXPECT_EQ(slider->GetValue(), 1.0) << "a single click only pages";
    // The fake OS marks the button as down for the double-click, which resets the value to 0.5.
    window->os.buttons = 1;
    window->root->ProcessMouseButton(MouseDoubleClick, MouseButtonLeft, 0, PointT<int32_t>(WX(150), WY(130)),
                                     0);
    Release(WX(150), WY(130));
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.5);
}

TEST_F(ValuesSliderTest, SlantedAndVerticalTracks)
{
    // "slant" runs from (10, 10) to (110, 60), and "vertical" from (10, 10) to (10, 110).
    Create({SliderSpec("slant", 10, 10, 110, 60), SliderSpec("vertical", 10, 10, 10, 110)});
    auto* slant = FindAs<LSlider>("slant");
    auto* vertical = FindAs<LSlider>("vertical");
    // Half-way along the slant puts the thumb at (60, 35).
    slant->SetValue(0.5);
    EXPECT_EQ(slant->GetThumb()->GetRect().x, 60);
    EXPECT_EQ(slant->GetThumb()->GetRect().y, 35);
    // The perpendicular foot of a point beside the track.
    const PointT<double> foot = slant->GetTrack(40, 75);
    EXPECT_EQ(foot.x, 60);
    EXPECT_EQ(foot.y, 35);
    // A point far beyond the end projects onto the end marker.
    EXPECT_EQ(slant->GetTrack(500, 500).x, 110) << "stopped at the end";
    vertical->SetValue(0.25);
    EXPECT_EQ(vertical->GetThumb()->GetRect().x, 10);
    EXPECT_EQ(vertical->GetThumb()->GetRect().y, 35);
    // Dragged sideways, a vertical thumb keeps its x.
    Press(100 + 20, 100 + 45);
    Move(100 + 90, 100 + 95);
    EXPECT_EQ(vertical->GetThumb()->GetRect().x, 10);
    EXPECT_EQ(vertical->GetThumb()->GetRect().y, 85);
    EXPECT_DOUBLE_EQ(vertical->GetValue(), 0.75);
    Release(100 + 90, 100 + 95);
}

// Skins a slider must survive: no value is ever NaN, the thumb stays at a whole, finite place.
TEST_F(ValuesSliderTest, DegenerateSkinsNeverGiveNaN)
{
    // "same" has both markers at one point, "nostart" and "noend" each lack one marker,
    // "paneltype" has a panel as its start marker, and "bare" has no children or looks.
    Create({SliderSpec("same", 30, 10, 30, 10), SliderSpec("nostart", 10, 10, 110, 10, false),
            SliderSpec("noend", 10, 10, 110, 10, true, false),
            SliderSpec("paneltype", 10, 10, 110, 10, true, true, "Framework.Panel"),
            Make("Framework.Slider", "bare", At(100, 300, 100, 20))});
    for (const char* name : {"same", "nostart", "noend", "paneltype", "bare"})
    {
        auto* s = FindAs<LSlider>(name);
        ASSERT_TRUE(s) << name;
        PointT<double> origin;
        s->GetWindowPosition(origin);
        const int32_t x = int32_t(origin.x), y = int32_t(origin.y);
        // NaN and huge values of either sign must never leave a NaN value.
        for (double value : {0.3, std::nan(""), 1e300, -1e300})
        {
            s->SetValue(value);
            EXPECT_FALSE(std::isnan(s->GetValue())) << name;
        }
        s->SetValue(0.5);
        // Page clicks, a drag from the thumb's place, wheel and keys.
        for (int32_t dx : {0, 5, 60, 95})
        {
            Press(x + dx, y + 15);
            Move(x + dx + 30, y + 15);
            Move(x + dx - 80, y + 15);
            Release(x + dx - 80, y + 15);
        }
        Wheel(x + 5, y + 5, 0, 1);
        s->SetFocus(true);
        Key(SliderRight);
        Key(SliderRightUp);
        const double v = s->GetValue();
        EXPECT_TRUE(v >= 0 && v <= 1) << name << " " << v;
        // Only a slider that has a thumb is checked for a finite, whole-numbered thumb place.
        if (const RCPtr<LControl>& thumb = s->GetThumb())
        {
            EXPECT_TRUE(std::isfinite(thumb->GetRect().x) && std::isfinite(thumb->GetRect().y)) << name;
            EXPECT_EQ(thumb->GetRect().x, std::round(thumb->GetRect().x)) << name;
        }
    }
    EXPECT_EQ(FindAs<LSlider>("same")->GetThumb()->GetRect().x, 30) << "a track of no length holds the thumb";
    auto* panelType = FindAs<LSlider>("paneltype");
    auto* thumb = dynamic_cast<LButton*>(panelType->GetThumb().Get());
    ASSERT_TRUE(thumb) << "a marker of another type still gives a button thumb";
    EXPECT_TRUE(thumb->GetKeepPressedLook());
    auto* noStart = FindAs<LSlider>("nostart");
    // Without a start marker there is no thumb, so focus and arrow keys go to the slider itself.
    EXPECT_FALSE(noStart->GetThumb());
    noStart->SetValue(0.0);
    noStart->SetFocus(true);
    ASSERT_TRUE(noStart->HasFocus());
    Key(SliderRight);
    EXPECT_DOUBLE_EQ(noStart->GetValueScaled(), 1.0) << "without thumb the slider itself takes the arrows";
}

} // namespace
