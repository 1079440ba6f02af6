// The scroll view: which bars an extent needs, their ranges and steps, bar and offset in step both
// ways, item stepping, and the wheel; content smaller than, equal to and larger than the view.
#include "ScrollTestSkin.h"

#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Scrollbar.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// "view" is a 200×200 panel. Its docked 16-pixel bars sit at 184 (200 − 16) with a travel of 160,
// so each bar is 160 + 40 = 200 long, and it holds a 50×30 "content" child. "list" is a 200×100
// panel with only a vertical bar, whose travel of 60 gives a length of 100.
class ScrollViewTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Create({Make("Framework.Panel", "view", At(10, 10, 200, 200),
                     {Docked(VerticalBar("vBar", 184, 0, 16, 160)),
                      Docked(HorizontalBar("hBar", 0, 184, 16, 160)),
                      Make("Test.Control", "content", At(0, 0, 50, 30), {}, NumberedLooks(1))},
                     NumberedLooks(1)),
                Make("Framework.Panel", "list", At(300, 10, 200, 100),
                     {Docked(VerticalBar("vBar", 184, 0, 16, 60))}, NumberedLooks(1))});
        view = FindAs<LPanel>("view");
        ASSERT_TRUE(view);
        // The bars are taken through the panel's accessors rather than by name, so the tests drive
        // the bars the panel itself holds.
        hBar = view->GetHorizontalBar().Get();
        vBar = view->GetVerticalBar().Get();
        ASSERT_TRUE(hBar && vBar);
    }

    // Turns the out-parameter call into a returned rectangle.
    RectT<double> Viewport() const
    {
        RectT<double> r;
        view->GetViewportRect(r);
        return r;
    }

    LPanel* view = nullptr;
    LScrollbar* hBar = nullptr;
    LScrollbar* vBar = nullptr;
};

// Each shown bar takes 16 pixels off the other axis of the viewport (200 → 184). At 300×200 the
// horizontal bar cuts the height to 184, which is less than 200, so the vertical bar appears as
// well. At 150×400 only the vertical bar shows, because 150 still fits in the narrowed 184. The
// last row checks that both bars hide again.
TEST_F(ScrollViewTest, BarsShownByTheExtent)
{
    const struct
    {
        const char* what;
        double w, h;
        bool horizontal, vertical;
        double viewportW, viewportH;
    } rows[] = {
        {"smaller", 100, 100, false, false, 200, 200},
        {"equal", 200, 200, false, false, 200, 200},
        {"wider: the horizontal bar then needs the vertical one", 300, 200, true, true, 184, 184},
        {"taller", 150, 400, false, true, 184, 200},
        {"wider only", 400, 150, true, false, 200, 184},
        {"both", 400, 400, true, true, 184, 184},
        {"back to smaller", 10, 10, false, false, 200, 200},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        view->SetClientExtent(PointT<double>(row.w, row.h));
        EXPECT_EQ(view->IsBarShown(view->GetHorizontalBar()), row.horizontal);
        EXPECT_EQ(view->IsBarShown(view->GetVerticalBar()), row.vertical);
        EXPECT_EQ(Viewport().width, row.viewportW);
        EXPECT_EQ(Viewport().height, row.viewportH);
    }
}

// Width 100 keeps the horizontal bar hidden, so the view height stays 200. The thumb fraction is
// view over extent (200/1000 = 0.2). The page step is the view over the scroll range (200/(1000 −
// 200) = 0.25). The line step is a tenth of the page step. When the extent is not larger than the
// view, the values are 1.0, 1.0 and 0.1.
TEST_F(ScrollViewTest, StepsAndThumbFractions)
{
    const struct
    {
        double extentH;
        double fraction, page, line;
    } rows[] = {
        {200, 1.0, 1.0, 0.1},     // equal: no bar
        {100, 1.0, 1.0, 0.1},     // smaller
        {400, 0.5, 1.0, 0.1},     // 200 of 400; page = 200 / 200
        {1000, 0.2, 0.25, 0.025}, // page = 200 / 800
    };
    for (const auto& row : rows)
    {
        view->SetClientExtent(PointT<double>(100, row.extentH));
        EXPECT_NEAR(vBar->m_thumbFraction, row.fraction, 1e-6) << row.extentH;
        EXPECT_NEAR(vBar->m_pageStep, row.page, 1e-6) << row.extentH;
        EXPECT_NEAR(vBar->m_lineStep, row.line, 1e-6) << row.extentH;
    }
}

// A zero extent reports the same large fixed range on both axes and shows no bar. An offset of
// 1e300 must still leave the content at a finite window position.
TEST_F(ScrollViewTest, AnExtentOfZeroIsUnboundedAndNeedsNoBar)
{
    view->SetClientExtent(PointT<double>(0, 0));
    RectT<double> range;
    view->GetScrollRange(range, nullptr);
    EXPECT_EQ(range.width, 4503599627370496.0);
    EXPECT_EQ(range.height, 4503599627370496.0);
    EXPECT_FALSE(view->IsBarShown(view->GetVerticalBar()));
    // An offset far beyond anything a window can show moves the content without harm.
    view->SetScrollOffset(PointT<double>(1e300, 5));
    PointT<double> at;
    Find("view/content")->GetWindowPosition(at);
    EXPECT_TRUE(std::isfinite(at.x));
}

// Setting the same extent again returns S_FALSE and sends no second NID_CLIENT_EXTENT_CHANGE, so
// the listener sees one event.
TEST_F(ScrollViewTest, TheSameExtentTwiceChangesNothing)
{
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(view, u"NID_CLIENT_EXTENT_CHANGE");
    EXPECT_EQ(view->SetClientExtent(PointT<double>(300, 400)), S_OK);
    EXPECT_EQ(view->SetClientExtent(PointT<double>(300, 400)), S_FALSE);
    EXPECT_EQ(listener->events.size(), 1u);
}

TEST_F(ScrollViewTest, BarValueMovesTheOffsetAndTheContent)
{
    view->SetClientExtent(PointT<double>(150, 400));
    LControl* content = Find("view/content");
    PointT<double> contentBefore;
    PointT<double> barBefore;
    content->GetWindowPosition(contentBefore);
    vBar->GetWindowPosition(barBefore);
    vBar->SetValue(0.5);
    EXPECT_EQ(view->GetScrollOffset().y, 100);
    PointT<double> contentAfter;
    PointT<double> barAfter;
    content->GetWindowPosition(contentAfter);
    vBar->GetWindowPosition(barAfter);
    EXPECT_EQ(contentAfter.y, contentBefore.y - 100) << "the content moves up";
    EXPECT_EQ(barAfter.y, barBefore.y) << "the docked bar stays";
    vBar->SetValue(1.0);
    EXPECT_EQ(view->GetScrollOffset().y, 200);
}

// An offset of 50 in a range of 200 puts the bar at 0.25. The bar announces that value once, and
// the view does not echo it back as a second change. The bar-to-view direction still works
// afterwards.
TEST_F(ScrollViewTest, OffsetMovesTheBarWithoutComingBack)
{
    view->SetClientExtent(PointT<double>(150, 400));
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(vBar, u"NID_VALUE_CHANGE");
    view->SetScrollOffset(PointT<double>(0, 50));
    EXPECT_DOUBLE_EQ(vBar->GetValue(), 0.25);
    EXPECT_EQ(view->GetScrollOffset().y, 50);
    EXPECT_EQ(listener->events.size(), 1u) << "the bar announces its value once";
    // The view hears the bar again afterwards.
    vBar->SetValue(0.5);
    EXPECT_EQ(view->GetScrollOffset().y, 100);
}

// Rows are 18 pixels and the extent is 20 rows (360) in a 100-pixel view, so five whole rows are
// visible and the thumb fraction is 5/20 = 0.25. There are 20 − 5 = 15 stepping positions, giving
// a line step of 1/15 and a page step of 5/15. A value of 0.5 would be 7.5 rows, but the offset
// lands on whole row 7 (126 pixels). At 1.0 the scaled value is 15.
TEST_F(ScrollViewTest, ItemSteppingMovesByWholeRows)
{
    LPanel* list = FindAs<LPanel>("list");
    LScrollbar* bar = list->GetVerticalBar().Get();
    list->SetItemStepping(true, 18);
    list->SetClientExtent(PointT<double>(100, 20 * 18));
    EXPECT_TRUE(list->IsBarShown(list->GetVerticalBar()));
    EXPECT_NEAR(bar->m_lineStep, 1.0 / 15, 1e-12);
    EXPECT_NEAR(bar->m_pageStep, 1.0 / 3, 1e-12);
    EXPECT_NEAR(bar->m_thumbFraction, 0.25, 1e-12);
    bar->SetValue(0.5);
    EXPECT_EQ(list->GetScrollOffset().y, 7 * 18);
    bar->SetValue(1.0);
    EXPECT_EQ(bar->GetValueScaled(), 15.0);
}

// A row height of 0 must still give finite steps, thumb fraction and offset.
TEST_F(ScrollViewTest, ItemSteppingWithARowHeightOfZeroDoesNotDivideByZero)
{
    LPanel* list = FindAs<LPanel>("list");
    list->SetItemStepping(true, 0);
    list->SetClientExtent(PointT<double>(100, 360));
    LScrollbar* bar = list->GetVerticalBar().Get();
    EXPECT_TRUE(std::isfinite(bar->m_lineStep));
    EXPECT_TRUE(std::isfinite(bar->m_thumbFraction));
    bar->SetValue(0.5);
    EXPECT_TRUE(std::isfinite(list->GetScrollOffset().y));
}

// Each row sets an extent, sends one wheel event and names the bar that should move, by a line or
// a page, and in which direction. The modifier bits are the ones this test passes to
// LMouseWheelParam. On the vertical wheel, code 0 moves forward and code 1 moves back. On the
// horizontal wheel, code 2 moves forward and any other code moves back. When only one bar shows,
// the wheel moves that bar.
TEST_F(ScrollViewTest, WheelRouting)
{
    const int32_t alt = 0x40;
    const int32_t shift = 0x8;
    enum Target
    {
        None,
        H,
        V
    };
    const struct
    {
        const char* what;
        double w, h;
        bool horizontalWheel;
        int32_t modifiers, code;
        Target target;
        bool page;
        int32_t sign;
    } rows[] = {
        {"both shown: down moves the vertical bar", 400, 400, false, 0, 0, V, false, +1},
        {"both shown: up", 400, 400, false, 0, 1, V, false, -1},
        {"both shown: Alt moves the horizontal bar", 400, 400, false, alt, 0, H, false, +1},
        {"Shift pages", 400, 400, false, shift, 0, V, true, +1},
        {"only the horizontal bar shown", 400, 150, false, 0, 0, H, false, +1},
        {"horizontal wheel, code 2", 400, 400, true, 0, 2, H, false, +1},
        {"horizontal wheel, other code", 400, 400, true, 0, 3, H, false, -1},
        {"horizontal wheel on a vertical-only view", 150, 400, true, 0, 2, V, false, +1},
        {"no bar shown: not handled", 100, 100, false, 0, 0, None, false, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        view->SetClientExtent(PointT<double>(row.w, row.h));
        // Both bars start in the middle so a step either way stays inside 0..1 and the movement
        // can be seen.
        hBar->SetValue(0.5);
        vBar->SetValue(0.5);
        const double hBefore = hBar->GetValue();
        const double vBefore = vBar->GetValue();
        const PointT<double> offsetBefore = view->GetScrollOffset();
        RCPtr<LMouseWheelParam> wheel;
        LMouseWheelParam::Create(wheel, 50, 50, row.modifiers, row.code);
        const InputUse result = row.horizontalWheel ? view->OnMouseHWheel(wheel) : view->OnMouseWheel(wheel);
        // The event counts as used only when some bar is shown to take it.
        EXPECT_EQ(result, row.target == None ? InputUse::NotUsed : InputUse::Used);
        if (row.target == None)
        {
            EXPECT_EQ(view->GetScrollOffset().x, offsetBefore.x);
            EXPECT_EQ(view->GetScrollOffset().y, offsetBefore.y);
            continue;
        }
        const LScrollbar* moved = row.target == H ? hBar : vBar;
        const double step = row.page ? moved->m_pageStep : moved->m_lineStep;
        ASSERT_GT(step, 0.0);
        RectT<double> range;
        view->GetScrollRange(range, nullptr);
        // The offset moves by the step in whole pixels, and the bar follows the offset.
        const double span = row.target == H ? range.width : range.height;
        const double before = row.target == H ? hBefore : vBefore;
        // The expected offset is the clamped value after one step, times the span, rounded to
        // whole pixels. For example, with a span of 216 (400 − 184) it is round((0.5 + step) ×
        // 216).
        const double wanted = std::round(std::clamp(before + row.sign * step, 0.0, 1.0) * span);
        EXPECT_EQ(row.target == H ? view->GetScrollOffset().x : view->GetScrollOffset().y, wanted);
        EXPECT_NEAR(moved->GetValue(), wanted / span, 1e-12);
        // The other bar follows its unchanged offset.
        const double otherSpan = row.target == H ? range.height : range.width;
        const double otherOffset = row.target == H ? offsetBefore.y : offsetBefore.x;
        EXPECT_EQ(row.target == H ? view->GetScrollOffset().y : view->GetScrollOffset().x, otherOffset);
        // The untouched bar's value must equal its unchanged offset over its span, or 0 when that
        // axis has no span to scroll.
        EXPECT_NEAR((row.target == H ? vBar : hBar)->GetValue(),
                    otherSpan > 0 ? otherOffset / otherSpan : 0.0, 1e-12);
    }
}

// The auto extent follows the children's bounds plus the margins passed here. The 50×30 content
// gives 60×35, i.e. 10 more on x and 5 more on y. Resizing the content on axis 1 to 500 updates
// the extent to 505 with no further call, and this is tall enough to show the vertical bar.
TEST_F(ScrollViewTest, AutoExtentFollowsTheChildren)
{
    view->SetAutoClientExtent(3, 10, 5);
    EXPECT_EQ(view->GetClientExtent().x, 60);
    EXPECT_EQ(view->GetClientExtent().y, 35);
    LControl* content = Find("view/content");
    PositionSpec p;
    SizeSpec s;
    content->GetLayout()->GetAxisSpecs(1, p, s);
    s.abs = 500;
    content->SetAxisSpecs(1, p, s);
    EXPECT_EQ(view->GetClientExtent().y, 505);
    EXPECT_TRUE(view->IsBarShown(view->GetVerticalBar()));
}

// Reapplying the panel's own descriptor must leave the bars shown as before and still linked:
// after the reapply, a bar value of 1.0 must still give an offset of 200.
TEST_F(ScrollViewTest, ReappliedDescriptorKeepsTheBarsWorking)
{
    view->SetClientExtent(PointT<double>(150, 400));
    vBar->SetValue(0.5);
    ASSERT_EQ(view->GetScrollOffset().y, 100);
    EXPECT_GE(view->ApplyDescriptor(view->GetDescriptor()), 0);
    EXPECT_TRUE(view->IsBarShown(view->GetVerticalBar()));
    EXPECT_FALSE(view->IsBarShown(view->GetHorizontalBar()));
    vBar->SetValue(1.0);
    EXPECT_EQ(view->GetScrollOffset().y, 200);
}

} // namespace
