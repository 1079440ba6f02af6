// Scroll animations driven by the window's idle passes on the fake clock: the fling after a drag
// that scrolls the content, and the automatic scrolling of a container while a dragged control
// stays near its edge.
#include "InputTestSupport.h"

namespace
{

using namespace InputTest;

class InputDragScroll : public InputFixture
{
protected:
    // One idle pass after the clock moved on.
    void Idle(uint32_t milliseconds)
    {
        services.milliseconds += milliseconds;
        root->ProcessEvents(true);
    }
    // "inner" scrolls its content vertically; a drag of 15 pixels every 10 ms moves it at 1500
    // pixels per second. Returns with the pointer still down at (380, 120).
    void DragContent(int32_t pixelsPerStep)
    {
        InputControl* inner = controls["inner"].Get();
        inner->dragMode = 6;
        inner->dragAxes = 2;
        inner->scrollMax = 100000;
        services.milliseconds = 1000;
        Move(380, 150);
        Press(380, 150);
        services.milliseconds = 1010;
        Move(380, 149);
        services.milliseconds = 1020;
        Move(380, 150 - pixelsPerStep);
        services.milliseconds = 1030;
        Move(380, 150 - 2 * pixelsPerStep);
    }
};

TEST_F(InputDragScroll, FlingKeepsItsSpeedForASecondThenSlowsDownAndStops)
{
    InputControl* inner = controls["inner"].Get();
    DragContent(15);
    ASSERT_EQ(inner->GetScrollOffset().y, 30);
    EXPECT_EQ(inner->GetDragSpeed().y, 1500);
    // Released 50 ms after the last move.
    services.milliseconds = 1080;
    Release(380, 120);
    ASSERT_TRUE(inner->IsScrollAnimating(1));
    EXPECT_FALSE(inner->IsScrollAnimating(0)) << "only the axis of the drag";
    EXPECT_EQ(inner->GetIdleRequestCount(), 1);
    // One second at constant speed: 1500 pixels in ten passes.
    for (int32_t i = 0; i < 10; ++i)
        Idle(100);
    EXPECT_EQ(inner->GetScrollOffset().y, 30 + 1500);
    EXPECT_EQ(inner->GetScrollSpeed(1), 1500);
    // Then 1000 pixels per second slower every second until it stops: 150 + 140 + ... + 10.
    std::vector<double> speeds;
    for (int32_t i = 0; i < 30 && inner->IsScrollAnimating(1); ++i)
    {
        Idle(100);
        speeds.push_back(inner->GetScrollSpeed(1));
    }
    EXPECT_FALSE(inner->IsScrollAnimating(1));
    EXPECT_EQ(speeds.size(), 15u);
    EXPECT_EQ(speeds.front(), 1400);
    EXPECT_EQ(inner->GetScrollOffset().y, 30 + 1500 + 1200);
    EXPECT_EQ(inner->GetIdleRequestCount(), 0) << "a stopped animation gives its idle request back";
}

TEST_F(InputDragScroll, ReleaseTooLateOrTooSlowDoesNotFling)
{
    struct Case
    {
        const char* what;
        int32_t pixelsPerStep;
        uint32_t releaseAt;
    } cases[] = {
        {"released 150 ms after the last move", 15, 1180},
        {"slower than 1000 pixels per second", 5, 1040},
    };
    InputControl* inner = controls["inner"].Get();
    for (const Case& c : cases)
    {
        inner->SetScrollOffset(PointT<double>(0, 0));
        DragContent(c.pixelsPerStep);
        services.milliseconds = c.releaseAt;
        Release(380, 150 - 2 * c.pixelsPerStep);
        EXPECT_FALSE(inner->IsScrollAnimating(1)) << c.what;
        const double offset = inner->GetScrollOffset().y;
        Idle(100);
        EXPECT_EQ(inner->GetScrollOffset().y, offset) << c.what;
        EXPECT_EQ(inner->GetIdleRequestCount(), 0) << c.what;
    }
}

TEST_F(InputDragScroll, PressDuringAFlingStopsItAndDragsAtOnce)
{
    InputControl* inner = controls["inner"].Get();
    DragContent(15);
    services.milliseconds = 1080;
    Release(380, 120);
    Idle(100);
    ASSERT_TRUE(inner->IsScrollAnimating(1));
    const double offset = inner->GetScrollOffset().y;
    Press(380, 100);
    EXPECT_FALSE(inner->IsScrollAnimating(1));
    EXPECT_TRUE(inner->IsDragging(0)) << "no drag threshold for a press that catches a fling";
    Idle(100);
    EXPECT_EQ(inner->GetScrollOffset().y, offset);
    Release(380, 100);
}

// Mode 3 inside "inner" (200 x 200): the pointer 10 pixels inside the 30-pixel margin of the bottom
// edge scrolls the parent down at (20 + 1) x 15 pixels per second, and the control follows.
TEST_F(InputDragScroll, MovedControlNearTheParentsEdgeScrollsTheParentAndFollowsThePointer)
{
    InputControl* inner = controls["inner"].Get();
    InputControl* x = controls["x"].Get();
    inner->scrollMax = 1000;
    x->dragMode = 3;
    x->dragAxes = 2;
    // x sits at (10, 10) in inner, so at (220, 30) in the window; grabbed at its point (10, 10).
    Move(220, 30);
    Press(220, 30);
    Move(220, 200);
    ASSERT_TRUE(x->IsDragging(0));
    ASSERT_TRUE(inner->IsScrollAnimating(1));
    EXPECT_EQ(inner->GetScrollSpeed(1), 315);
    EXPECT_FALSE(inner->IsScrollAnimating(0)) << "the X axis is not dragged";
    Idle(100);
    EXPECT_EQ(inner->GetScrollOffset().y, 32) << "31.5 pixels, rounded half away from zero";
    // The grabbed point stays under the pointer: content 200 - 10 (inner's top) + 32 - 10.
    EXPECT_EQ(x->GetRect().y, 212);
    EXPECT_EQ(inner->GetScrollSpeed(1), 315);
    // Back in the middle: the scrolling stops.
    Move(220, 100);
    EXPECT_FALSE(inner->IsScrollAnimating(1));
    EXPECT_EQ(inner->GetIdleRequestCount(), 0);
    Release(220, 100);
}

// At the margin's very edge the speed is 15 pixels per second, half a pixel per pass at the
// window's 33 ms tick: the parts of pixels add up, so it still moves.
TEST_F(InputDragScroll, SlowestAutomaticScrollStillMovesAtTheWindowTick)
{
    InputControl* inner = controls["inner"].Get();
    InputControl* x = controls["x"].Get();
    inner->scrollMax = 1000;
    x->dragMode = 3;
    x->dragAxes = 2;
    Move(220, 30);
    Press(220, 30);
    Move(220, 180);
    ASSERT_EQ(inner->GetScrollSpeed(1), 15);
    for (int32_t i = 0; i < 10; ++i)
        Idle(33);
    EXPECT_EQ(inner->GetScrollOffset().y, 5) << "15 px/s for 330 ms";
    Release(220, 180);
    EXPECT_FALSE(inner->IsScrollAnimating(1)) << "the end of the drag stops the parent's scrolling";
}

} // namespace
