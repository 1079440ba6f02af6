// The level meter: its bar along the long side, the peak marker, the clip light with and without
// its latch (clicked through the root window), and levels or skins that would give NaN or runaway
// sizes.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Values/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace ControlsTest;

// The children are an active overlay over the whole meter and two 2 x 2 peak markers. peakLo sits
// at the origin and peakHi 20 short of the far end of the long side. A 10 x 10 clip button sits at
// the right of a horizontal meter or the top of a vertical one. Each part can be left out.
Spec MeterSpec(const char* name, double x, double y, double w, double h, bool withPeak = true,
               const char* overlayClass = "Framework.Panel", bool withClip = true)
{
    std::vector<Spec> children;
    if (overlayClass)
        children.push_back(Make(overlayClass, "activeOverlay", At(0, 0, w, h), {},
                                NumberedLooks(1, false, ChannelColorBase)));
    if (withPeak)
    {
        children.push_back(
            Make("Framework.Panel", "peakLo", At(0, 0, 2, 2), {}, NumberedLooks(1, false, ThumbColorBase)));
        children.push_back(
            Make("Framework.Panel", "peakHi", At(w > h ? w - 20 : 0, w > h ? 0 : h - 20, 2, 2)));
    }
    if (withClip)
        children.push_back(Make("Framework.Button", "clipButton", At(w > h ? w - 10 : 0, 0, 10, 10), {},
                                NumberedLooks(14, false, StepButtonColorBase)));
    return Make("Framework.LevelMeter", name, At(x, y, w, h), children, NumberedLooks(1));
}

class ValuesLevelMeterTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // "bare" has no overlay, peak or clip button. "odd" has an overlay of another class and no
        // peak or clip. Both are later expected to have no bar.
        Create({MeterSpec("h", 50, 50, 200, 20), MeterSpec("v", 300, 50, 20, 200),
                MeterSpec("bare", 50, 300, 100, 10, false, nullptr, false),
                MeterSpec("odd", 50, 350, 100, 10, false, "Test.Control", false)});
        h = FindAs<LLevelMeter>("h");
        v = FindAs<LLevelMeter>("v");
        ASSERT_TRUE(h && v);
    }
    // A hidden bar counts as length 0. Otherwise the length is its size along the long side.
    static double BarLength(LLevelMeter* meter)
    {
        LControl* bar = meter->GetBar().Get();
        if (!bar->IsVisible(1))
            return 0;
        return meter->IsVertical() ? bar->GetRect().height : bar->GetRect().width;
    }

    LLevelMeter* h = nullptr;
    LLevelMeter* v = nullptr;
};

TEST_F(ValuesLevelMeterTest, TheBarGrowsAlongTheLongSideAndCoversTheTopOfAVerticalMeter)
{
    EXPECT_FALSE(h->IsVertical());
    EXPECT_TRUE(v->IsVertical());
    EXPECT_TRUE(h->IsNotFocusableFlag());
    EXPECT_TRUE(h->GetClipLight()->IsNotFocusableFlag());
    const struct
    {
        double level, horizontal, vertical;
    } rows[] = {{0.25, 50, 150}, {0.0, 0, 200},   {1.0, 200, 0},
                {0.5, 100, 100}, {0.005, 1, 199}, {0.995, 199, 1}};
    for (const auto& row : rows)
    {
        h->SetLevels(row.level, 0);
        v->SetLevels(row.level, 0);
        EXPECT_EQ(BarLength(h), row.horizontal) << row.level;
        EXPECT_EQ(BarLength(v), row.vertical) << row.level;
        EXPECT_DOUBLE_EQ(h->GetValue(), row.level);
    }
    // Each meter hides a bar that would have no length: level 0 for the horizontal one, level 1
    // for the vertical one.
    h->SetLevels(0.0, 0);
    EXPECT_FALSE(h->GetBar()->IsVisible(1)) << "level 0 hides a horizontal bar";
    v->SetLevels(1.0, 0);
    EXPECT_FALSE(v->GetBar()->IsVisible(1)) << "level 1 hides a vertical one";
}

TEST_F(ValuesLevelMeterTest, ThePeakMarkerTravelsTowardsPeakHiAndTheValueHidesIt)
{
    LPanel* peak = h->GetPeakMarker().Get();
    ASSERT_TRUE(peak);
    EXPECT_FALSE(peak->IsVisible(1));
    EXPECT_FALSE(h->FindChild(String(u"peakHi"))->IsVisible(1));
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(h, u"NID_VALUE_CHANGE");
    // Peak 0.5 between peakLo at 0 and peakHi at 180 puts the marker at x 90. One value notice
    // follows.
    h->SetLevels(0.25, 0.5);
    EXPECT_TRUE(peak->IsVisible(1));
    EXPECT_EQ(peak->GetRect().x, 90) << "half of the 180 between the two";
    EXPECT_EQ(listener->events, (std::vector<std::string>{"h:NID_VALUE_CHANGE"}));
    // SetValue moves the bar, hides the peak marker and sends the second notice.
    h->SetValue(0.5);
    EXPECT_EQ(BarLength(h), 100) << "the value moves the bar like SetLevels(0.5, 0)";
    EXPECT_FALSE(peak->IsVisible(1));
    EXPECT_EQ(listener->events.size(), 2u) << "announced once";
    // The vertical meter never got a peak, so its marker stays hidden.
    EXPECT_FALSE(v->GetPeakMarker()->IsVisible(1));
}

TEST_F(ValuesLevelMeterTest, TheClipLightLightsOnAModeChangeAndTheLatchKeepsItUntilClicked)
{
    EXPECT_FALSE(h->IsClipLatched());
    // A change of mode lights the clip. Without the latch, repeating the same mode puts it out.
    h->SetLevelsWithMode(0.5, 0, 1);
    EXPECT_TRUE(h->IsClipLatched()) << "a new mode lights it";
    EXPECT_EQ(h->GetMeterMode(), 1);
    h->SetLevelsWithMode(0.5, 0, 1);
    EXPECT_FALSE(h->IsClipLatched()) << "the same mode, no latch: out";
    h->SetLevelsWithMode(0.5, 0, 0);
    EXPECT_TRUE(h->IsClipLatched()) << "whichever the direction";

    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(h, u"NID_CLIPLIGHT_UNLATCHED");
    EXPECT_EQ(h->SetClipLatchEnabled(true), S_OK);
    EXPECT_FALSE(h->IsClipLatched()) << "turning the latch on puts the light out";
    h->SetLevelsWithMode(0.5, 0, 2);
    h->SetLevels(0.3, 0);
    h->SetLevels(0.2, 0);
    EXPECT_TRUE(h->IsClipLatched()) << "latched through later levels";
    // The clip button of "h" is at content (190, 0), 10 x 10, and the meter is at (50, 50). Window
    // point (245, 55) lies inside the button.
    const int32_t lx = 50 + 195, ly = 50 + 5;
    Press(lx, ly);
    Release(lx, ly);
    EXPECT_FALSE(h->IsClipLatched());
    EXPECT_EQ(listener->events, (std::vector<std::string>{"h:NID_CLIPLIGHT_UNLATCHED"}));
    Press(lx, ly);
    Release(lx, ly);
    EXPECT_EQ(listener->events.size(), 1u) << "a dark light sends nothing";
    EXPECT_EQ(h->SetClipLatchEnabled(false), S_OK);
    // With the latch off, the light comes on again from mode 3 and a click leaves it lit.
    h->SetLevelsWithMode(0.5, 0, 3);
    Press(lx, ly);
    Release(lx, ly);
    EXPECT_TRUE(h->IsClipLatched()) << "without the latch a click does nothing";
    EXPECT_EQ(listener->events.size(), 1u);
    // "bare" has no clip button, so turning on its latch returns E_FAIL.
    EXPECT_EQ(FindAs<LLevelMeter>("bare")->SetClipLatchEnabled(true), E_FAIL);
}

TEST_F(ValuesLevelMeterTest, LevelsBeyondTheScaleOrNaNStayWithinTheMeter)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double level, peak, horizontal, vertical;
    } rows[] = {{1e12, 1e12, 200, 0}, {-1e12, -1e12, 0, 200}, {std::nan(""), std::nan(""), 0, 200},
                {inf, -inf, 200, 0},  {1.5, 0.5, 200, 0},     {-0.5, 2.0, 0, 200}};
    for (const auto& row : rows)
    {
        h->SetLevels(row.level, row.peak);
        v->SetLevels(row.level, row.peak);
        EXPECT_EQ(BarLength(h), row.horizontal) << row.level;
        EXPECT_EQ(BarLength(v), row.vertical) << row.level;
        EXPECT_FALSE(std::isnan(h->GetValue()));
        EXPECT_TRUE(h->GetValue() >= 0 && h->GetValue() <= 1);
        LControl* peak = h->GetPeakMarker().Get();
        EXPECT_TRUE(peak->GetRect().x >= 0 && peak->GetRect().x <= 180) << row.peak;
    }
    // Without a bar, SetLevels still returns S_OK and keeps the level as the value.
    for (const char* name : {"bare", "odd"})
    {
        auto* meter = FindAs<LLevelMeter>(name);
        ASSERT_TRUE(meter) << name;
        EXPECT_FALSE(meter->GetBar()) << name;
        EXPECT_EQ(meter->SetLevels(0.7, 0.9), S_OK) << name;
        EXPECT_DOUBLE_EQ(meter->GetValue(), 0.7);
    }
}

} // namespace
