// Pointer input through the root window to the controls: presses, captures, clicks, drags and
// the wheel.
#include "InputTestSupport.h"

namespace
{

using namespace InputTest;

class InputMouse : public InputFixture
{
};

TEST_F(InputMouse, PressAndReleaseGiveDownUpThenClickAfterTheCaptureEnded)
{
    LControl* a = controls["a"].Get();
    recorder->Listen(a, {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
    Move(20, 20);
    Press(20, 20);
    EXPECT_TRUE(a->HasCapture());
    EXPECT_EQ(root->GetCaptureControl().Get(), a);
    EXPECT_EQ(FocusName(), "a");
    Release(20, 20);
    const std::vector<std::string> expected = {"a:NID_MOUSE_DOWN", "a:NID_MOUSE_UP", "a:NID_LEFT_CLICK"};
    EXPECT_EQ(recorder->events, expected);
    ASSERT_EQ(recorder->captureHeld.size(), 3u);
    EXPECT_TRUE(recorder->captureHeld[1]);
    EXPECT_FALSE(recorder->captureHeld[2]) << "the click must come after the capture ended";
    EXPECT_FALSE(root->GetCaptureControl());
}

// The press that activates a window is taken; the window system may say the window is active only
// after the release, which must still end the capture and click. A press on an inactive window
// does nothing.
TEST_F(InputMouse, ReleaseBeforeTheWindowIsActiveStillClicks)
{
    LControl* a = controls["a"].Get();
    recorder->Listen(a, {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
    Move(20, 20);
    Press(20, 20);
    window->os.active = false;
    Release(20, 20);
    const std::vector<std::string> expected = {"a:NID_MOUSE_DOWN", "a:NID_MOUSE_UP", "a:NID_LEFT_CLICK"};
    EXPECT_EQ(recorder->events, expected);
    EXPECT_FALSE(root->GetCaptureControl());
    recorder->events.clear();
    Press(20, 20);
    Release(20, 20);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(a->HasCapture());
}

// A press, a move and a release: which of them is a click.
TEST_F(InputMouse, ClickOrNotByMoveThresholdDragModeAndPlaceOfRelease)
{
    struct Case
    {
        const char* what;
        int32_t moveTo[2];
        int32_t threshold;
        int32_t dragMode;
        bool click;
    } cases[] = {
        {"no move", {20, 20}, 1, 0, true},
        {"one pixel without drag mode", {21, 20}, 1, 0, true},
        {"one pixel with drag mode", {21, 20}, 1, 2, false},
        {"past the threshold with drag mode", {40, 25}, 5, 2, false},
        {"within the threshold with drag mode", {23, 20}, 5, 2, true},
        {"released over another control", {20, 60}, 1, 0, false},
        {"released outside every control", {500, 400}, 1, 0, false},
        {"threshold 0 with drag mode", {20, 20}, 0, 2, false},
    };
    InputControl* a = controls["a"].Get();
    recorder->Listen(a, {u"NID_LEFT_CLICK"});
    for (const Case& c : cases)
    {
        recorder->events.clear();
        a->dragMode = c.dragMode;
        ASSERT_EQ(a->SetDragThreshold(c.threshold), S_OK);
        Move(20, 20);
        Press(20, 20);
        Move(c.moveTo[0], c.moveTo[1]);
        Release(c.moveTo[0], c.moveTo[1]);
        EXPECT_EQ(recorder->events.size(), c.click ? 1u : 0u) << c.what;
        EXPECT_FALSE(a->HasCapture()) << c.what;
        // A drag moved the control: back to its place for the next case.
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            PositionSpec position;
            SizeSpec size;
            a->GetLayout()->GetAxisSpecs(axis, position, size);
            position.abs = 10;
            a->SetAxisSpecs(axis, position, size);
        }
    }
    EXPECT_EQ(a->SetDragThreshold(-1), E_INVALIDARG);
}

TEST_F(InputMouse, CaptureLastsUntilTheLastButtonIsReleased)
{
    LControl* a = controls["a"].Get();
    Move(20, 20);
    Press(20, 20, 1);
    Press(20, 20, 4);
    Release(20, 20, 1);
    EXPECT_TRUE(a->HasCapture());
    Release(20, 20, 4);
    EXPECT_FALSE(a->HasCapture());
    // A release that nobody captured reaches no control.
    recorder->Listen(a, {u"NID_MOUSE_UP"});
    Release(20, 20, 1);
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(InputMouse, DragStartsWithAMoveAtThePressPointAndMovesTheControl)
{
    InputControl* a = controls["a"].Get();
    a->dragMode = 2;
    recorder->Listen(a, {u"NID_MOUSE_MOVE"});
    Move(20, 20);
    recorder->moves.clear();
    Press(20, 20);
    Move(50, 30);
    // First the pointer at the press point, then the real move, in the control's coordinates.
    ASSERT_GE(recorder->moves.size(), 2u);
    EXPECT_EQ(recorder->moves[0], "a:NID_MOUSE_MOVE@10,10");
    EXPECT_EQ(recorder->moves[1], "a:NID_MOUSE_MOVE@40,20");
    EXPECT_TRUE(a->IsDragging(0));
    EXPECT_EQ(a->GetDragDelta().x, 30);
    EXPECT_EQ(a->GetRect().x, 40);
    EXPECT_EQ(a->GetRect().y, 20);
    // The grabbed point never leaves the parent's visible area.
    Move(-300, 2000);
    EXPECT_EQ(a->GetRect().x, -10);
    EXPECT_EQ(a->GetRect().y, 470);
    Release(-300, 2000);
    EXPECT_FALSE(a->IsDragging(0));
}

// A press announces its capture and its pending drag in one change; a release ends the drag
// before anyone hears of it.
TEST_F(InputMouse, PressAnnouncesEachConditionOnceAndTheDragEndsBeforeTheRelease)
{
    InputControl* a = controls["a"].Get();
    a->dragMode = 2;
    Move(20, 20);
    recorder->Listen(
        a, {u"NID_CONDITION_CHANGE", u"NID_CAPTURE_CONDITION_CHANGE", u"NID_LEFT_DRAG_CONDITION_CHANGE"});
    a->onEndDrag = [&] { recorder->events.push_back("a:EndDrag"); };
    Press(20, 20);
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"a:NID_CONDITION_CHANGE", "a:NID_CAPTURE_CONDITION_CHANGE",
                                        "a:NID_LEFT_DRAG_CONDITION_CHANGE"}));
    EXPECT_EQ(a->GetConditions()->oldConditions & (ConditionCapture | ConditionLeftDragPending), 0);
    recorder->events.clear();
    Move(50, 30);
    ASSERT_TRUE(a->IsDragging(0));
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"a:NID_CONDITION_CHANGE", "a:NID_LEFT_DRAG_CONDITION_CHANGE"}));
    recorder->events.clear();
    Release(50, 30);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"a:EndDrag", "a:NID_CONDITION_CHANGE",
                                                          "a:NID_CAPTURE_CONDITION_CHANGE",
                                                          "a:NID_LEFT_DRAG_CONDITION_CHANGE"}));
    a->onEndDrag = nullptr;
}

// Sizing by an edge: the opposite edge stays, and the control keeps at least one pixel.
TEST_F(InputMouse, SizingByAnEdgeKeepsTheOppositeEdgeAndOnePixel)
{
    struct Case
    {
        const char* what;
        int32_t edges;
        int32_t grab[2];
        int32_t to[2];
        RectT<double> rect;
    } cases[] = {
        {"right edge wider", 0x4, {108, 20}, {158, 20}, {10, 10, 150, 30}},
        {"right edge past the left", 0x4, {108, 20}, {-50, 20}, {10, 10, 1, 30}},
        {"left edge narrower", 0x8, {12, 20}, {62, 20}, {60, 10, 50, 30}},
        {"left edge past the right", 0x8, {12, 20}, {300, 20}, {109, 10, 1, 30}},
        {"bottom edge taller", 0x20, {20, 38}, {20, 58}, {10, 10, 100, 50}},
        {"top edge past the bottom", 0x10, {20, 12}, {20, 400}, {10, 39, 100, 1}},
    };
    InputControl* a = controls["a"].Get();
    a->dragMode = 4;
    for (const Case& c : cases)
    {
        a->dragAxes = c.edges;
        Move(c.grab[0], c.grab[1]);
        Press(c.grab[0], c.grab[1]);
        Move(c.to[0], c.to[1]);
        EXPECT_EQ(RectText(a->GetRect()), RectText(c.rect)) << c.what;
        Release(c.to[0], c.to[1]);
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            PositionSpec position;
            SizeSpec size;
            a->GetLayout()->GetAxisSpecs(axis, position, size);
            position.abs = 10;
            size.abs = axis == 0 ? 100 : 30;
            a->SetAxisSpecs(axis, position, size);
        }
    }
}

TEST_F(InputMouse, DragThatScrollsTheContentFollowsThePointerWithinTheRangeAcrossTheTickWrap)
{
    InputControl* inner = controls["inner"].Get();
    inner->dragMode = 6;
    inner->dragAxes = 2;
    inner->scrollMax = 50;
    recorder->Listen(inner, {u"NID_SCROLL_OFFSET_CHANGE"});
    // The millisecond tick wraps between the press and the move.
    services.milliseconds = 0xFFFFFFF0u;
    Move(350, 150);
    Press(350, 150);
    // The move that starts the drag scrolls nothing yet (no time has passed since the move at the
    // press point that comes first).
    services.milliseconds = 0xFFFFFFF8u;
    Move(351, 149);
    EXPECT_EQ(inner->GetScrollOffset().y, 0);
    services.milliseconds = 4;
    Move(350, 120);
    EXPECT_EQ(inner->GetScrollOffset().y, 30);
    EXPECT_EQ(inner->GetScrollOffset().x, 0) << "only the vertical axis scrolls";
    EXPECT_NEAR(inner->GetDragSpeed().y, 30 / 0.012, 1e-6) << "12 ms passed across the wrap";
    services.milliseconds = 24;
    Move(340, 40);
    EXPECT_EQ(inner->GetScrollOffset().y, 50) << "kept within the scroll range";
    Release(340, 40);
    EXPECT_EQ(recorder->events.size(), 2u);
    EXPECT_FALSE(inner->IsDragging(0));
    // Offsets are whole pixels; the same offset again tells nothing.
    inner->SetScrollOffset(PointT<double>(10.4, -0.5));
    EXPECT_EQ(inner->GetScrollOffset().x, 10);
    EXPECT_EQ(inner->GetScrollOffset().y, -1);
    inner->SetScrollOffset(PointT<double>(10.2, -1.2));
    EXPECT_EQ(recorder->events.size(), 3u);
}

TEST_F(InputMouse, MoveDuringCaptureHoversNothingElse)
{
    LControl* a = controls["a"].Get();
    LControl* b = controls["b"].Get();
    Move(20, 20);
    EXPECT_TRUE(a->IsHovered());
    Press(20, 20);
    Move(20, 60);
    EXPECT_FALSE(b->IsHovered());
    EXPECT_FALSE(a->IsHovered());
    EXPECT_FALSE(root->GetHoverControl());
    Release(20, 60);
    EXPECT_TRUE(b->IsHovered());
}

TEST_F(InputMouse, DoubleClickIsAPressWithTheFlagAndGivesTwoClicks)
{
    LControl* a = controls["a"].Get();
    recorder->Listen(a, {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
    Move(20, 20);
    Press(20, 20);
    Release(20, 20);
    Press(20, 20, 1, 2);
    Release(20, 20);
    Press(20, 20);
    const std::vector<std::string> expected = {"a:NID_MOUSE_DOWN", "a:NID_MOUSE_UP", "a:NID_LEFT_CLICK",
                                               "a:NID_MOUSE_DOWN", "a:NID_MOUSE_UP", "a:NID_LEFT_CLICK",
                                               "a:NID_MOUSE_DOWN"};
    EXPECT_EQ(recorder->events, expected);
    // down, up, click, double-click down, its up, its click, then a plain press clears the flag.
    const std::vector<int32_t> flags = {0, 0, 0, 1, 1, 1, 0};
    EXPECT_EQ(recorder->doubleClicks, flags);
}

TEST_F(InputMouse, PressAtANewPointIsFirstAMove)
{
    LControl* b = controls["b"].Get();
    recorder->Listen(b, {u"NID_MOUSE_MOVE", u"NID_MOUSE_DOWN"});
    window->os.cursor = {0, 0};
    window->os.buttons = 1;
    root->ProcessMouseButton(0, 1, 0, {20, 60}, 0);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(recorder->events[0], "b:NID_MOUSE_MOVE");
    EXPECT_EQ(recorder->events[1], "b:NID_MOUSE_DOWN");
}

TEST_F(InputMouse, InactiveWindowTakesNoPointerInput)
{
    LControl* a = controls["a"].Get();
    recorder->Listen(a, {u"NID_MOUSE_DOWN", u"NID_MOUSE_MOVE"});
    window->os.active = false;
    Move(20, 20);
    Press(20, 20);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(a->HasCapture());
}

TEST_F(InputMouse, DisabledControlIgnoresPressesUnlessItHoldsTheCapture)
{
    LControl* a = controls["a"].Get();
    a->SetEnabled(false);
    recorder->Listen(a, {u"NID_MOUSE_DOWN"});
    Move(20, 20);
    Press(20, 20);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_FALSE(a->HasCapture());
    EXPECT_EQ(a->HandleMouseDown(RCPtr<LMouseButtonParam>()), E_INVALIDARG);
}

TEST_F(InputMouse, WheelClimbsToTheFirstControlThatUsesItElseGoesToTheFocus)
{
    InputControl* x = controls["x"].Get();
    InputControl* inner = controls["inner"].Get();
    InputControl* b = controls["b"].Get();
    b->SetFocus(true);
    Move(215, 25);
    // x does not use the turn; its parent does.
    inner->usesWheel = true;
    root->ProcessMouseWheel({215, 25}, 0, 1);
    EXPECT_EQ(x->wheelTurns, 1);
    EXPECT_EQ(inner->wheelTurns, 1);
    EXPECT_EQ(b->wheelTurns, 0);
    // Nobody under the pointer uses it: the focus control is asked.
    inner->usesWheel = false;
    b->usesWheel = true;
    root->ProcessMouseWheel({215, 25}, 0, 0);
    EXPECT_EQ(x->wheelTurns, 2);
    EXPECT_EQ(inner->wheelTurns, 2);
    EXPECT_EQ(b->wheelTurns, 1);
    EXPECT_EQ(x->HandleMouseWheel(RCPtr<LMouseWheelParam>()), InputUse::BadParameter);
}

// A disabled control, or one inside a disabled parent, is passed over as if the wheel missed it:
// it is never asked, and the turn goes on up the road and then to the focus.
TEST_F(InputMouse, WheelPassesOverDisabledControls)
{
    struct Case
    {
        const char* disabled;
        int32_t xTurns, innerTurns, focusTurns;
    } cases[] = {
        {"x", 0, 1, 0},
        {"inner", 0, 0, 1},
        {nullptr, 1, 0, 0},
    };
    InputControl* x = controls["x"].Get();
    InputControl* inner = controls["inner"].Get();
    InputControl* b = controls["b"].Get();
    b->SetFocus(true);
    Move(215, 25);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.disabled ? c.disabled : "none disabled");
        x->wheelTurns = inner->wheelTurns = b->wheelTurns = 0;
        x->usesWheel = inner->usesWheel = b->usesWheel = true;
        if (c.disabled)
            controls[c.disabled]->SetEnabled(false);
        root->ProcessMouseWheel({215, 25}, 0, 1);
        EXPECT_EQ(x->wheelTurns, c.xTurns);
        EXPECT_EQ(inner->wheelTurns, c.innerTurns);
        EXPECT_EQ(b->wheelTurns, c.focusTurns);
        if (c.disabled)
            controls[c.disabled]->SetEnabled(true);
    }
}

} // namespace
