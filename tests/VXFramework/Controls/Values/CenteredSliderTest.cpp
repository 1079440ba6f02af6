// The centred slider: its two indicators follow the thumb's centre on horizontal and vertical
// tracks, by value, drag, keys and wheel, let presses through, and a slider without thumb is quiet.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Controls/Values/CenteredSlider.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// Indicators 30 long: the low one ends at its position (anchor 1), the high one starts there.
Spec CentredSpec(const char* name, double x, double y, double ex, double ey, bool withStart = true,
                 bool withFill = true)
{
    // Builds one indicator 30 by 4 at y 18 with the given x anchor, and with an optional "fill"
    // child of the same size.
    const auto bounds = [&](const char* part, float anchor)
    {
        std::vector<Spec> fill;
        if (withFill)
            fill.push_back(Make("Framework.Panel", "fill", At(0, 0, 30, 4)));
        return Make(
            "Framework.CenteredSliderBounds", part,
            [anchor](LLayoutDescriptor& l)
            {
                Place(l, 0, 18, 30, 4);
                // Anchor 1 makes the absolute position the right end. A low indicator at absolute
                // x 50 therefore has rect x 50-30=20, while the high one (anchor 0) starts at 50.
                l.m_xPlacementAnchor = anchor;
            },
            fill, NumberedLooks(1, false, ChannelColorBase));
    };
    std::vector<Spec> children;
    if (withStart)
        children.push_back(Make("Framework.Button", "thumbStart", At(0, 10, 20, 20), {},
                                NumberedLooks(14, false, ThumbColorBase)));
    // The thumb end's position relative to thumbStart at (0,10) fixes the track. (100,10) gives a
    // horizontal track, (0,110) a vertical one, and (100,60) a slanted one.
    children.push_back(Make("Framework.Panel", "thumbEnd", At(ex, ey, 20, 20)));
    children.push_back(bounds("lowRangeBounds", 1.0f));
    children.push_back(bounds("highRangeBounds", 0.0f));
    return Make("Framework.CenteredSlider", name, At(x, y, 160, 140), children, NumberedLooks(3));
}

class ValuesCentredSliderTest : public ControlsFixture
{
protected:
    static double AbsX(LControl* c) { return c->GetLayout()->m_xPositionAbs; }
    static double AbsY(LControl* c) { return c->GetLayout()->m_yPositionAbs; }
};

// The track runs 0..100 on x with a thumb 20 wide. Value 0.4 puts the thumb at 40, whose centre at
// 50 becomes both indicators' absolute x. Value 0.6 puts the centre at 70.
TEST_F(ValuesCentredSliderTest, IndicatorsFollowTheThumbCentreOnAHorizontalTrack)
{
    Create({CentredSpec("c", 100, 100, 100, 10)});
    auto* slider = FindAs<LCenteredSlider>("c");
    ASSERT_TRUE(slider);
    LControl* low = slider->GetLowRangeBounds().Get();
    LControl* high = slider->GetHighRangeBounds().Get();
    ASSERT_TRUE(low && high);
    EXPECT_EQ(AbsX(low), 10) << "placed at creation";
    slider->SetValue(0.4); // thumb 20 wide at x 40
    EXPECT_EQ(slider->GetThumb()->GetRect().x, 40);
    EXPECT_EQ(AbsX(low), 50);
    EXPECT_EQ(AbsX(high), 50);
    EXPECT_EQ(low->GetRect().x, 20) << "the low one reaches back from the centre";
    EXPECT_EQ(high->GetRect().x, 50);
    EXPECT_EQ(AbsY(low), 18) << "a horizontal track moves them on x only";
    slider->SetValue(0.6);
    EXPECT_EQ(AbsX(high), 70);
    // Keys, wheel and a drag move them too.
    slider->GetThumb()->SetFocus(true);
    // One key press moves the thumb from 60 to 61, which takes the centre, and so the low
    // indicator, to 71.
    Key(0x20270000u);
    EXPECT_EQ(slider->GetThumb()->GetRect().x, 61);
    EXPECT_EQ(AbsX(low), 71);
    // The wheel brings the thumb back to 60, so the high indicator is at centre 70 again.
    Wheel(100 + 150, 100 + 100, 0, 0);
    EXPECT_EQ(AbsX(high), 70);
    // The thumb sits at slider x 60..80, so slider x 65 presses 5 into it. Moving 20 right puts
    // the thumb at 80 and the centre at 90, and on release the value is 80/100=0.8.
    Press(100 + 65, 100 + 20); // on the thumb, 5 into it
    Move(100 + 85, 100 + 20);
    EXPECT_EQ(slider->GetThumb()->GetRect().x, 80);
    EXPECT_EQ(AbsX(low), 90);
    EXPECT_EQ(AbsX(high), 90);
    Release(100 + 85, 100 + 20);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.8);
}

// At value 0 the thumb centre is 10, so the high indicator covers x 10..40. Because it and its
// fill are not hit-tested, the press at x 35 reaches the channel, which pages the value to 0.1.
TEST_F(ValuesCentredSliderTest, IndicatorsLetPressesThroughToTheChannel)
{
    Create({CentredSpec("c", 100, 100, 100, 10)});
    auto* slider = FindAs<LCenteredSlider>("c");
    slider->SetValue(0.0);
    EXPECT_TRUE(slider->GetHighRangeBounds()->IsHitTestDisabled());
    EXPECT_TRUE(slider->GetHighRangeBounds()->FindChild(String(u"fill"))->IsHitTestDisabled());
    // The high indicator covers x 10..40 at y 18..22: a press there pages the slider.
    Press(100 + 35, 100 + 20);
    Release(100 + 35, 100 + 20);
    EXPECT_DOUBLE_EQ(slider->GetValue(), 0.1);
}

TEST_F(ValuesCentredSliderTest, VerticalTracksMoveYAndSlantedOnesNothing)
{
    // Vertical track: y runs 10..110, so value 0.5 puts the thumb at y 60 and the indicators at
    // its centre y 70, with x left at 0. Slanted track: the indicators keep the skin's 0 and 18.
    Create({CentredSpec("v", 100, 100, 0, 110), CentredSpec("s", 300, 100, 100, 60)});
    auto* vertical = FindAs<LCenteredSlider>("v");
    auto* slanted = FindAs<LCenteredSlider>("s");
    vertical->SetValue(0.5); // thumb at y 60, 20 high
    EXPECT_EQ(vertical->GetThumb()->GetRect().y, 60);
    EXPECT_EQ(AbsY(vertical->GetLowRangeBounds().Get()), 70);
    EXPECT_EQ(AbsX(vertical->GetLowRangeBounds().Get()), 0);
    slanted->SetValue(0.5);
    EXPECT_EQ(AbsX(slanted->GetHighRangeBounds().Get()), 0);
    EXPECT_EQ(AbsY(slanted->GetHighRangeBounds().Get()), 18);
}

TEST_F(ValuesCentredSliderTest, WithoutThumbOrFillNothingRaises)
{
    Create({CentredSpec("c", 100, 100, 100, 10, false), CentredSpec("f", 300, 100, 100, 10, true, false)});
    auto* bare = FindAs<LCenteredSlider>("c");
    EXPECT_FALSE(bare->GetThumb());
    EXPECT_NO_THROW(bare->SetValue(0.7));
    bare->SetFocus(true);
    EXPECT_NO_THROW(Key(0x20270000u));
    EXPECT_NO_THROW(Wheel(100 + 50, 100 + 50, 0, 1));
    EXPECT_NO_THROW(Press(100 + 150, 100 + 100));
    for (int i = 0; i < 50; ++i)
    {
        Advance(10);
        EXPECT_NO_THROW(Idle());
    }
    Release(100 + 150, 100 + 100);
    EXPECT_EQ(AbsX(bare->GetLowRangeBounds().Get()), 0) << "the indicators stay where the skin put them";
    auto* noFill = FindAs<LCenteredSlider>("f");
    EXPECT_TRUE(noFill->GetLowRangeBounds()->IsHitTestDisabled());
    noFill->SetValue(1.0);
    EXPECT_EQ(AbsX(noFill->GetLowRangeBounds().Get()), 110);
}

} // namespace
