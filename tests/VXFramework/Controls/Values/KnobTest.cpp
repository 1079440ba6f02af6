// The knob through the root window: its film strip, linear and radial drags (with Ctrl for fine
// steps), the deferred value, keys, wheel, overlays, and create parameters that would give NaN.
#include "VXFramework/Controls/ControlsFixture.h"

#include "VXFramework/Controls/Values/Knob.h"

#include <gtest/gtest.h>

#include "Support/PngEncode.h"
#include "Support/TempFolder.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{

using namespace ControlsTest;

// KnobUp and KnobDown are passed to Key() as presses of Up and Down. The tests use KnobUpReleased
// to end a held Up, which closes the key-down and key-up notice pair.
constexpr uint32_t KnobUp = 0x20260000u;
constexpr uint32_t KnobDown = 0x20280000u;
constexpr uint32_t KnobUpReleased = 0x00260000u;

// n position looks, then (when overlays) an empty entry, a focus and a disabled overlay with
// pictures of their own.
RCPtr<LLookList> KnobLooks(int32_t positions, bool overlays = false)
{
    // Without overlays the list holds only the position looks, so the look count equals positions.
    if (!overlays)
        return NumberedLooks(positions);
    // With overlays, three slots follow the positions. Slot positions stays empty, and positions +
    // 1 and positions + 2 take the two pictures. With 4 positions, the overlay test expects the
    // focus overlay at 5 and the disabled one at 6.
    RCPtr<LLookList> list = CreateLookList(uint32_t(positions + 3));
    RCPtr<LLookList> plain = NumberedLooks(positions);
    for (int32_t i = 0; i < positions; ++i)
        list->GetAt(uint32_t(i)) = plain->GetAt(uint32_t(i));
    // The overlays' pictures: one PNG of two 8 x 8 cells, written for the test.
    static const TestSupport::TempFolder folder("knobtest");
    // The folder is static, so the PNG is written once and reused by every later Build. The exists
    // check stops it being written again.
    const std::string source = folder.Path() + "/overlays.png";
    if (!std::filesystem::exists(source))
    {
        // 16 x 8 pixels, all with the same value, give the two 8 x 8 cells side by side.
        const std::vector<unsigned char> png =
            TestSupport::EncodePng(16, 8, std::vector<uint32_t>(16 * 8, 0x80FFFFFFu));
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // i = 0 takes the left cell (x 0) into slot positions + 1. i = 1 takes the right cell (x 8)
    // into slot positions + 2.
    for (int32_t i = 0; i < 2; ++i)
    {
        const std::string name = "knob.overlay." + std::to_string(i);
        ImageSourceRect image;
        image.file = String(source.c_str());
        image.x = 8 * i;
        image.width = 8;
        image.height = 8;
        list->GetAt(uint32_t(positions + 1 + i)) =
            MakeLook(name.c_str(), LVisualPartDescriptor::CreateFromImage(String(name.c_str()), image, 0,
                                                                          nullptr, 1.0f, ImageSourceRect()));
    }
    return list;
}

// Every knob sits at (100, 100), 40 x 40, so its centre is (120, 120) in the window, where Drag
// presses. The params become create parameters.
Spec KnobSpec(const char* name, RCPtr<LLookList> looks, std::map<std::u16string, std::u16string> params = {})
{
    Spec spec = Make("Framework.Knob", name, At(100, 100, 40, 40), {}, looks);
    spec.params = std::move(params);
    return spec;
}

class ValuesKnobTest : public ControlsFixture
{
protected:
    // A window with the knob "k" (the one made before, if any, goes).
    void Build(Spec spec)
    {
        // Building again in one test first drops the old root control and top level, so FindAs
        // returns the new "k" and not the old one.
        if (top)
        {
            top = nullptr;
            window->root->SetRootControl(nullptr);
            services.topLevel.clear();
        }
        // The extra button gives the focus somewhere else to go, for the key and overlay tests.
        Create({std::move(spec),
                Make("Framework.Button", "elsewhere", At(400, 400, 40, 20), {}, NumberedLooks(7))});
        knob = FindAs<LKnob>("k");
        ASSERT_TRUE(knob);
    }
    // A drag from the knob's centre (120, 120 in the window) through the points, with modifiers.
    void Drag(std::vector<PointT<int32_t>> points, int32_t modifiers = 0)
    {
        // Each point is set as the OS cursor and then fed as a move with the same modifiers, so a
        // point given twice sends two moves to one place.
        Press(120, 120);
        for (const PointT<int32_t>& p : points)
        {
            window->os.cursor = p;
            window->root->ProcessMouseMove(p, modifiers, 0);
        }
    }
    // Counts the DrawBitmap calls in a full 640 x 480 repaint. The overlay test expects 0 when no
    // overlay shows, so the count stands for overlay pictures drawn.
    int32_t DrawnBitmaps()
    {
        RectRegion whole;
        whole.AddRect(RectT<double>(0, 0, 640, 480));
        const std::string text = Describe(window->PaintRegion(whole));
        int32_t count = 0;
        for (size_t at = text.find("DrawBitmap"); at != std::string::npos;
             at = text.find("DrawBitmap", at + 1))
            ++count;
        return count;
    }

    LKnob* knob = nullptr;
};

// Each row pairs a number of position looks with the default linear full range it gives. The range
// is not always the count: 64 gives 128, 3 gives 129 and 1 gives 128, while 100 and 127 keep their
// own counts.
TEST_F(ValuesKnobTest, PositionLooksGiveTheDefaultFullRangeAndShowTheValue)
{
    const struct
    {
        int32_t looks, fullRange;
    } rows[] = {{64, 128}, {100, 100}, {127, 127}, {3, 129}, {1, 128}};
    for (const auto& row : rows)
    {
        Build(KnobSpec("k", KnobLooks(row.looks)));
        EXPECT_EQ(knob->GetPositionCount(), row.looks);
        EXPECT_EQ(knob->GetLinearFullRange(), row.fullRange) << row.looks;
        EXPECT_FALSE(knob->IsRadial());
        EXPECT_EQ(knob->GetFineAdjustMultiplier(), 0.25);
        knob->SetValue(0.5);
        // The look is the value times (looks - 1), rounded. 64 looks at 0.5 give lround(31.5) =
        // 32, and a single look gives look 0 for both checks.
        EXPECT_EQ(LookOf(knob), std::lround((row.looks - 1) * 0.5)) << row.looks;
        knob->SetValue(1.0);
        EXPECT_EQ(LookOf(knob), row.looks - 1);
    }
}

TEST_F(ValuesKnobTest, ALinearDragTurnsUpToTheRightAndUpwardsAndCtrlGivesFineSteps)
{
    Build(KnobSpec("k", KnobLooks(64)));
    RCPtr<Listener> listener = Listener::Create();
    for (const char16_t* nid : {u"NID_VALUE_CHANGE", u"NID_VALUE_CHANGE_CAPTURE"})
        listener->Listen(knob, nid);
    // A move of 1 up and then 10 more adds 11 pixels up. A range of 128 has 127 steps, so the
    // value becomes 11/127.
    Drag({{120, 119}, {120, 109}});
    // 11 pixels up of 127 steps.
    EXPECT_DOUBLE_EQ(knob->GetValue(), 11.0 / 127);
    Release(120, 109);
    // The second press starts from 11/127. 5 right and 11 up both turn it up, which adds 16 steps
    // and gives 27/127.
    Drag({{125, 109}});
    EXPECT_DOUBLE_EQ(knob->GetValue(), 27.0 / 127) << "a second press goes on from there (5 right, 11 up)";
    Release(125, 109);
    // 180 pixels down is far more than the 27 steps left, so the value stops at 0.
    Drag({{120, 300}});
    EXPECT_EQ(knob->GetValue(), 0.0);
    Release(120, 300);
    // Capture notices open and close the event list, and the value notices fall between them.
    EXPECT_EQ(listener->events.front(), "k:NID_VALUE_CHANGE_CAPTURE");
    EXPECT_EQ(listener->events.back(), "k:NID_VALUE_CHANGE_CAPTURE");

    // Fine: FINE_ADJUST_MULTIPLIER 0.1 of a range of 128 quantises to 1279 steps.
    Build(KnobSpec("k", KnobLooks(64), {{u"FINE_ADJUST_MULTIPLIER", u"0.1"}}));
    EXPECT_EQ(knob->GetLinearFullRange(), 128);
    // 0x1 is the Ctrl modifier here. 8 pixels right, scaled by 0.1, is 0.8/127 of the range. On
    // the 1279-step grid that is 1279 * 0.8 / 127 = 8.06 steps, which rounds to 8, so the value is
    // 8/1279.
    Drag({{121, 120}, {128, 120}}, 0x1);
    // The same rule as the coarse grid: the range over the multiplier, less one. 128 / 0.1 - 1 =
    // 1279.
    const double steps = 128 / 0.1 - 1;
    EXPECT_NEAR(knob->GetValue(), std::round(steps * 0.8 / 127) / steps, 1e-12);
    EXPECT_NEAR(knob->GetValue() * steps, std::round(knob->GetValue() * steps), 1e-9)
        << "on the 1279-step grid";
    Release(128, 120);
}

TEST_F(ValuesKnobTest, ARadialDragFollowsTheAngleWithTheDeadZoneSplitInTheMiddle)
{
    // The angles count clockwise from straight up. A start of 225 and an end of 135 sweep 270
    // degrees and leave a 90-degree dead zone around 180. An angle below 225 has 360 added, so 90
    // counts as 450.
    Build(KnobSpec("k", KnobLooks(64),
                   {{u"RADIAL_GESTURE_START_ANGLE", u"225"}, {u"RADIAL_GESTURE_END_ANGLE", u"135"}}));
    ASSERT_TRUE(knob->IsRadial());
    // The centre is in the knob's own coordinates, half of 40 x 40.
    EXPECT_EQ(knob->GetCentre().x, 20);
    EXPECT_EQ(knob->GetCentre().y, 20);
    const struct
    {
        int32_t x, y;
        double value;
    } rows[] = {
        {160, 120, 0.8333333333333334}, // 90 degrees: (450 - 225) / 270
        {120, 80, 0.5},                 // straight up, 360
        {80, 120, 1.0 / 6},             // 270
        {120, 160, 1.0},                // 180: the dead zone's middle belongs to the end
        {119, 160, 0.0},                // a hair past the middle: the start
        {80, 80, 1.0 / 3},              // 315
    };
    for (const auto& row : rows)
    {
        // Each row presses at the centre and moves twice to one point, so the value depends only
        // on the angle of that point.
        Drag({{row.x, row.y}, {row.x, row.y}});
        EXPECT_NEAR(knob->GetValue(), row.value, 1e-12) << row.x << "," << row.y;
        Release(row.x, row.y);
    }
}

TEST_F(ValuesKnobTest, AValueSetDuringADragIsAppliedAtTheRelease)
{
    Build(KnobSpec("k", KnobLooks(64)));
    // With m_notifyValueOnRelease set, SetValue during a drag returns S_FALSE and only stores the
    // value. The release applies it.
    knob->m_notifyValueOnRelease = true;
    RCPtr<Listener> listener = Listener::Create();
    for (const char16_t* nid : {u"NID_VALUE_CHANGE", u"NID_VALUE_CHANGE_CAPTURE"})
        listener->Listen(knob, nid);
    Drag({{120, 119}, {120, 110}});
    const double dragged = knob->GetValue();
    EXPECT_EQ(knob->SetValue(0.9), S_FALSE);
    EXPECT_EQ(knob->GetValue(), dragged);
    listener->events.clear();
    Release(120, 110);
    EXPECT_DOUBLE_EQ(knob->GetValue(), 0.9);
    // 0.9 of 63 is 56.7, which rounds to look 57.
    EXPECT_EQ(LookOf(knob), 57);
    // First comes the stored value's notice, then the end of the capture, then the release's own
    // value notice.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"k:NID_VALUE_CHANGE", "k:NID_VALUE_CHANGE_CAPTURE",
                                                          "k:NID_VALUE_CHANGE"}));
    // After the release has applied the stored value, -1.0 means nothing is pending.
    EXPECT_EQ(knob->GetPendingValue(), -1.0);
}

TEST_F(ValuesKnobTest, KeysAndWheelStepOneUnitAndStopAtTheEnds)
{
    Build(KnobSpec("k", KnobLooks(64)));
    RCPtr<Listener> listener = Listener::Create();
    for (const char16_t* nid : {u"NID_VALUE_CHANGE_KEY_DOWN", u"NID_VALUE_CHANGE_KEY_UP"})
        listener->Listen(knob, nid);
    // Starting at the top shows that Up at 127 scaled stays at 127.
    knob->SetValue(1.0);
    knob->SetFocus(true);
    ASSERT_TRUE(knob->HasFocus());
    Key(KnobUp);
    Key(KnobUp);
    EXPECT_DOUBLE_EQ(knob->GetValueScaled(), 127.0) << "Up at 127 stays";
    // Even with Ctrl the key moves a whole scaled unit, so 127 becomes 126.
    Key(KnobDown | 0x01000000u); // Ctrl+Down
    EXPECT_DOUBLE_EQ(knob->GetValueScaled(), 126.0);
    Key(KnobUpReleased);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"k:NID_VALUE_CHANGE_KEY_DOWN", "k:NID_VALUE_CHANGE_KEY_UP"}));
    listener->events.clear();
    // Down is pressed and never released. Moving the focus away still sends the key-up notice for
    // it.
    Key(KnobDown);
    FindAs<LControl>("elsewhere")->SetFocus(true);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"k:NID_VALUE_CHANGE_KEY_DOWN", "k:NID_VALUE_CHANGE_KEY_UP"}));
    // The value starts at 125 after the plain Down. As the results show, codes 1 and 3 raise it,
    // reaching 127, and codes 0 and 2 lower it, reaching 125.
    Wheel(120, 120, 0, 1);
    Wheel(120, 120, 0, 3);
    EXPECT_DOUBLE_EQ(knob->GetValueScaled(), 127.0);
    Wheel(120, 120, 0, 0);
    Wheel(120, 120, 0, 2);
    EXPECT_DOUBLE_EQ(knob->GetValueScaled(), 125.0);
}

TEST_F(ValuesKnobTest, OverlaysLieOverEveryPositionWhileFocusedOrDisabled)
{
    // Four positions put the empty slot at 4, the focus overlay at 5 and the disabled overlay at
    // 6.
    Build(KnobSpec("k", KnobLooks(4, true)));
    EXPECT_EQ(knob->GetPositionCount(), 4);
    EXPECT_EQ(knob->GetFocusOverlayLook(), 5);
    EXPECT_EQ(knob->GetDisabledOverlayLook(), 6);
    EXPECT_TRUE(knob->HasFocus()) << "the window's first focusable control";
    // One bitmap: the focus overlay.
    EXPECT_EQ(DrawnBitmaps(), 1);
    FindAs<LControl>("elsewhere")->SetFocus(true);
    EXPECT_EQ(DrawnBitmaps(), 0);
    knob->SetFocus(true);
    EXPECT_EQ(DrawnBitmaps(), 1);
    // The overlay stays when the value moves to the last position look.
    knob->SetValue(1.0);
    EXPECT_EQ(DrawnBitmaps(), 1) << "every position look carries it";
    FindAs<LControl>("elsewhere")->SetFocus(true);
    EXPECT_EQ(DrawnBitmaps(), 0);
    // Disabled and unfocused, the knob draws only the disabled overlay.
    knob->SetEnabled(false);
    EXPECT_EQ(DrawnBitmaps(), 1);
    knob->SetEnabled(true);
    EXPECT_EQ(DrawnBitmaps(), 0);
}

// Knobs whose skin or parameters would divide by zero, ask for look -1 or wrap angles forever.
TEST_F(ValuesKnobTest, DegenerateKnobsNeverGiveNaN)
{
    // Three slots with only index 1 filled, so the first look is empty.
    RCPtr<LLookList> gapFirst = CreateLookList(3);
    gapFirst->GetAt(1) = NumberedLooks(1)->GetAt(0);
    const struct
    {
        const char* what;
        RCPtr<LLookList> looks;
        std::map<std::u16string, std::u16string> params;
    } rows[] = {
        {"no looks", nullptr, {}},
        {"first look empty", gapFirst, {}},
        {"full range 1", KnobLooks(8), {{u"LINEAR_GESTURE_FULL_RANGE", u"1"}}},
        {"negative range", KnobLooks(8), {{u"LINEAR_GESTURE_FULL_RANGE", u"-50"}}},
        {"multiplier past the range", KnobLooks(8), {{u"FINE_ADJUST_MULTIPLIER", u"1000"}}},
        {"negative multiplier", KnobLooks(8), {{u"FINE_ADJUST_MULTIPLIER", u"-2"}}},
        {"huge angles",
         KnobLooks(8),
         {{u"RADIAL_GESTURE_START_ANGLE", u"1e30"}, {u"RADIAL_GESTURE_END_ANGLE", u"-1e300"}}},
        {"nan angles",
         KnobLooks(8),
         {{u"RADIAL_GESTURE_START_ANGLE", u"nan"}, {u"RADIAL_GESTURE_END_ANGLE", u"inf"}}},
        {"equal angles",
         KnobLooks(8),
         {{u"RADIAL_GESTURE_START_ANGLE", u"90"}, {u"RADIAL_GESTURE_END_ANGLE", u"450"}}},
    };
    for (const auto& row : rows)
    {
        Build(KnobSpec("k", row.looks, row.params));
        // For every row, both angles must come back in [0, 360), including NaN, infinite and huge
        // inputs.
        EXPECT_TRUE(knob->GetStartAngle() >= 0 && knob->GetStartAngle() < 360) << row.what;
        EXPECT_TRUE(knob->GetEndAngle() >= 0 && knob->GetEndAngle() < 360) << row.what;
        // Only a linear knob is checked for a positive full range.
        if (!knob->IsRadial())
        {
            EXPECT_GT(knob->GetLinearFullRange(), 0) << row.what;
        }
        // Each skin is dragged twice, plain and with Ctrl, through points right, up-right,
        // down-left and back beside the centre.
        for (int32_t modifiers : {0, 0x1})
        {
            Drag({{121, 119}, {150, 100}, {90, 150}, {121, 121}}, modifiers);
            EXPECT_FALSE(std::isnan(knob->GetValue())) << row.what;
            EXPECT_TRUE(knob->GetValue() >= 0 && knob->GetValue() <= 1) << row.what;
            Release(121, 121);
        }
        // A NaN value must be stored as 0.
        knob->SetValue(std::nan(""));
        EXPECT_EQ(knob->GetValue(), 0.0) << row.what;
        // Each look weight must be exactly 0 or 1.
        for (int32_t i = 0; i < knob->GetLookCount(); ++i)
            EXPECT_TRUE(knob->GetLookWeight(i) == 0.0f || knob->GetLookWeight(i) == 1.0f) << row.what;
    }
}

} // namespace
