// The progress bar: its filled part, its percentage and its time estimate against the fake clock.
#include "ControlsFixture.h"

#include "VXFramework/Controls/FrameworkStrings.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/ProgressBar.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

RCPtr<LStringTable> EnglishWords()
{
    // The time text is built from these words, looked up by key. Each unit has a singular and a
    // plural form.
    RCPtr<LStringTable> table = LStringTable::Create();
    const char16_t* words[][2] = {{u"HOURS_SINGULAR", u"Hour"},     {u"HOURS_PLURAL", u"Hours"},
                                  {u"MINUTES_SINGULAR", u"Minute"}, {u"MINUTES_PLURAL", u"Minutes"},
                                  {u"SECONDS_SINGULAR", u"Second"}, {u"SECONDS_PLURAL", u"Seconds"},
                                  {u"REMAINING", u"Remaining"}};
    for (const auto& w : words)
        table->SetString(String(w[0]), String(w[1]));
    return table;
}

// The bar is 200 wide at (20, 100), and its overlay starts 0 wide. Without children it has no
// overlay and no labels, which "bare" uses.
Spec ProgressBarSpec(const char* name, bool withChildren = true)
{
    std::vector<Spec> children;
    if (withChildren)
        children = {
            Make("Framework.Panel", "activeOverlay", At(0, 0, 0, 20), {}, NumberedLooks(1)),
            Make("Framework.Label", "percentCompleteLabel", At(0, 20, 40, 20), {}, NumberedLooks(1, true)),
            Make("Framework.Label", "timeRemainingLabel", At(40, 20, 160, 20), {}, NumberedLooks(1, true))};
    return Make("Framework.ProgressBar", name, At(20, 100, 200, 40), children, NumberedLooks(1));
}

class ProgressBarTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // The words are installed before the controls are created.
        FrameworkStrings::Install(EnglishWords());
        Create({ProgressBarSpec("progressBar"), ProgressBarSpec("bare", false)});
        bar = FindAs<LProgressBar>("progressBar");
        ASSERT_TRUE(bar);
        ASSERT_TRUE(bar->GetActiveOverlay());
    }
    void TearDown() override
    {
        ControlsFixture::TearDown();
        // The words are uninstalled after the fixture's own teardown, so later tests do not see
        // this table.
        FrameworkStrings::Install(nullptr);
    }

    std::string Percent() const { return Utf8(bar->GetPercentCompleteLabel()->GetText()); }
    std::string TimeText() const { return Utf8(bar->GetTimeRemainingLabel()->GetText()); }

    LProgressBar* bar = nullptr;
};

// 3725 s is 1 h 2 min 5 s. The singular form goes with 1 and the plural with any other count, 0
// included. Hours are left out under an hour, and minutes are left out under a minute, but "0
// Minutes" stays once hours are shown.
TEST_F(ProgressBarTest, TimeTexts)
{
    const struct
    {
        int32_t seconds;
        const char* text;
    } rows[] = {
        {3725, "1 Hour 2 Minutes 5 Seconds Remaining"},
        {3605, "1 Hour 0 Minutes 5 Seconds Remaining"},
        {3600, "1 Hour 0 Minutes 0 Seconds Remaining"},
        {7322, "2 Hours 2 Minutes 2 Seconds Remaining"},
        {61, "1 Minute 1 Second Remaining"},
        {59, "59 Seconds Remaining"},
        {1, "1 Second Remaining"},
        {0, "0 Seconds Remaining"},
        {-5, "0 Seconds Remaining"},
    };
    for (const auto& row : rows)
    {
        // A non-negative result means the text was set. The -5 row shows negative input clamps to
        // 0.
        EXPECT_EQ(bar->SetTimeRemaining(row.seconds) >= 0, true);
        EXPECT_EQ(TimeText(), row.text) << row.seconds;
    }
    EXPECT_TRUE(bar->GetTimeRemainingLabel()->IsVisible(0));
}

// The percentage is the value times 100, rounded: 0.426 gives 43. The rows expect 12 for 0.125.
// Anything below 1.0 shows at most 99, even 0.995 and 0.9999.
TEST_F(ProgressBarTest, PercentageIsRoundedButNever100BeforeTheEnd)
{
    const struct
    {
        double value;
        const char* text;
    } rows[] = {{0.0, "0"},    {0.426, "43"}, {0.125, "12"},  {0.5, "50"},
                {0.994, "99"}, {0.995, "99"}, {0.9999, "99"}, {1.0, "100"}};
    for (const auto& row : rows)
    {
        bar->SetValue(row.value);
        EXPECT_EQ(Percent(), row.text) << row.value;
    }
}

// The overlay width is value times the bar's 200 pixels. 0.5 gives 100, and 0.0025 gives 0.5,
// shown 1 wide. 0.002 gives 0.4, which hides the overlay.
TEST_F(ProgressBarTest, OverlayWidthFollowsTheValueAndHidesBelowOnePixel)
{
    const struct
    {
        double value;
        bool shown;
        double width;
    } rows[] = {{0.0, false, 0}, {0.002, false, 0}, {0.0025, true, 1}, {0.5, true, 100}, {1.0, true, 200}};
    for (const auto& row : rows)
    {
        bar->SetValue(row.value);
        EXPECT_EQ(bar->GetActiveOverlay()->IsVisible(0), row.shown) << row.value;
        if (row.shown)
            EXPECT_EQ(bar->GetActiveOverlay()->GetRect().width, row.width) << row.value;
    }
}

TEST_F(ProgressBarTest, TimeLabelStaysHiddenUntilTheFirstEstimate)
{
    EXPECT_FALSE(bar->GetTimeRemainingLabel()->IsVisible(0));
    bar->SetValue(0.3);
    EXPECT_FALSE(bar->GetTimeRemainingLabel()->IsVisible(0)) << "no estimate running";
}

TEST_F(ProgressBarTest, EstimatesTheTimeLeftFromTheRateSinceTheStart)
{
    bar->EnableTimeEstimate(true);
    Advance(10000);
    // 90 s comes from 0.9 still to go at 0.01 per second.
    bar->SetValue(0.1); // 0.01 per second: 90 s left
    EXPECT_EQ(TimeText(), "1 Minute 30 Seconds Remaining");
    Advance(10000);
    // 0.6 still to go at 0.02 per second gives 30 s.
    bar->SetValue(0.4); // 0.02 per second since the start: 30 s left
    EXPECT_EQ(TimeText(), "30 Seconds Remaining");
    Advance(30000);
    bar->SetValue(1.0);
    EXPECT_EQ(TimeText(), "0 Seconds Remaining");
    EXPECT_FALSE(bar->IsEstimating()) << "the estimate ends at 1.0, after its last text";
}

TEST_F(ProgressBarTest, SwitchingTheEstimateOnTwiceKeepsTheFirstStart)
{
    bar->EnableTimeEstimate(true);
    Advance(10000);
    bar->SetValue(0.1);
    // A second switch-on while estimating keeps the start time. So 0.2 after 20 s is 0.01 per
    // second, and 0.8 left gives 80 s.
    bar->EnableTimeEstimate(true);
    Advance(10000);
    bar->SetValue(0.2);
    EXPECT_EQ(TimeText(), "1 Minute 20 Seconds Remaining") << "rate 0.01/s from the first start";
    bar->EnableTimeEstimate(false);
    // Off then on starts afresh from the current value: 0.2 to 0.6 in 1 s is 0.4 per second, and
    // 0.4 left takes 1 s.
    bar->EnableTimeEstimate(true);
    Advance(1000);
    bar->SetValue(0.6); // 0.4 per second from the new start: 1 s left
    EXPECT_EQ(TimeText(), "1 Second Remaining");
}

TEST_F(ProgressBarTest, AVerySlowRateShowsTheLongestTimeInsteadOfOverflowing)
{
    bar->EnableTimeEstimate(true);
    Advance(4000000000u); // the tick runs for 46 days and the value hardly moves
    // 1e-9 after 4,000,000 s leaves an estimate far beyond what the text can hold, so the longest
    // text is shown.
    bar->SetValue(1e-9);
    EXPECT_EQ(TimeText(), "99 Hours 59 Minutes 59 Seconds Remaining");
}

TEST_F(ProgressBarTest, IsNotFocusableAndWorksWithoutItsChildren)
{
    EXPECT_TRUE(bar->IsNotFocusableFlag());
    LProgressBar* bare = FindAs<LProgressBar>("bare");
    ASSERT_TRUE(bare);
    bare->EnableTimeEstimate(true);
    Advance(1000);
    bare->SetValue(0.5);
    // Without a time label, setting the time fails.
    EXPECT_EQ(bare->SetTimeRemaining(5), E_FAIL);
    // The scaled value is the value times 100.
    EXPECT_EQ(bare->GetValueScaled(), 50.0);
}

TEST_F(ProgressBarTest, RepaintsOnlyItsOwnRectangleWhenTheValueChanges)
{
    // Painting first clears all dirt, so the region taken next comes only from SetValue.
    window->PaintDirty();
    bar->SetValue(0.25);
    RectRegion dirty;
    window->root->TakeDirtyRegion(dirty);
    RectEdges bounds;
    ASSERT_TRUE(dirty.GetBounds(bounds));
    EXPECT_GE(bounds.left, 20);
    EXPECT_GE(bounds.top, 100);
    EXPECT_LE(bounds.right, 220);
    // The bounds stay inside the bar's own rectangle, from 20 to 220 across and 100 to 140 down.
    EXPECT_LE(bounds.bottom, 140);
}

} // namespace

namespace
{

using namespace ControlsTest;

// No words are installed in setup here, so the test can install its own table before creating the
// bar.
class ProgressBarWordsTest : public ControlsFixture
{
};

TEST_F(ProgressBarWordsTest, WordsAreShownAsTheyAreNeverUsedAsFormats)
{
    RCPtr<LStringTable> table = EnglishWords();
    // Format-like text is put in the words to show it is copied into the label as it stands.
    table->SetString(String(u"SECONDS_PLURAL"), String(u"%s%n%d"));
    table->SetString(String(u"REMAINING"), String(u"%%"));
    FrameworkStrings::Install(table);
    Create({ProgressBarSpec("progressBar")});
    LProgressBar* bar = FindAs<LProgressBar>("progressBar");
    bar->SetTimeRemaining(7);
    // 7 takes the plural seconds word. Both words appear exactly as given.
    EXPECT_EQ(Utf8(bar->GetTimeRemainingLabel()->GetText()), "7 %s%n%d %%");
    // The words are uninstalled so later tests do not see this table.
    FrameworkStrings::Install(nullptr);
}

} // namespace
