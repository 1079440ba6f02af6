// Drag and drop of a control (drag mode 1) through the root window: the drop target's calls, the
// window cursor, the target's automatic scrolling and the control's landing place.
#include "InputTestSupport.h"

namespace
{

using namespace InputTest;

class InputDrop : public InputFixture
{
protected:
    void Idle(uint32_t milliseconds)
    {
        services.milliseconds += milliseconds;
        root->ProcessEvents(true);
    }
    std::string Cursor() { return services.CursorName(window->os.currentCursor); }
    // Grabs "a" (10, 10, 100 x 30 in the main control) at its point (10, 10).
    InputControl* GrabA()
    {
        InputControl* a = controls["a"].Get();
        a->dragMode = 1;
        Move(20, 20);
        Press(20, 20);
        return a;
    }
};

TEST_F(InputDrop, TargetHearsEnterOverDropAndLeaveAndTheControlLandsWhereItWasLeft)
{
    InputControl* inner = controls["inner"].Get();
    inner->acceptsDrop = true;
    recorder->Listen(controls["a"].Get(), {u"NID_LEFT_CLICK"});
    InputControl* a = GrabA();
    Move(60, 20);
    ASSERT_TRUE(a->IsDragging(0));
    EXPECT_EQ(Cursor(), "UI_CURSOR_NO_DROP") << "nothing under the pointer accepts";
    EXPECT_FALSE(a->GetLayout()->m_clipToParent) << "the dragged control floats above the others";
    EXPECT_TRUE(a->GetLayout()->m_xIsDocked && a->GetLayout()->m_yIsDocked);
    Move(300, 100);
    EXPECT_EQ(Cursor(), "UI_CURSOR_DROP_MOVE");
    EXPECT_EQ(a->GetDropTarget().Get(), inner);
    EXPECT_EQ(RectText(a->GetRect()), RectText(RectT<double>(290, 90, 100, 30))) << "it follows the pointer";
    Move(310, 110);
    Release(310, 110);
    const std::vector<std::string> heard = {"enter a", "over@300,100", "over@310,110", "drop a", "leave"};
    EXPECT_EQ(inner->dropEvents, heard);
    EXPECT_EQ(Cursor(), "UI_CURSOR_ARROW");
    EXPECT_FALSE(a->GetDropTarget());
    EXPECT_TRUE(a->GetLayout()->m_clipToParent);
    EXPECT_FALSE(a->GetLayout()->m_xIsDocked || a->GetLayout()->m_yIsDocked);
    EXPECT_EQ(RectText(a->GetRect()), RectText(RectT<double>(300, 100, 100, 30)));
    EXPECT_TRUE(recorder->events.empty()) << "a drag and drop is no click";
    EXPECT_EQ(CheckInvariants(top.Get()), "");
}

TEST_F(InputDrop, LeavingTheTargetForARefusingControlGivesNoDropAndNoDrop)
{
    InputControl* inner = controls["inner"].Get();
    inner->acceptsDrop = true;
    InputControl* a = GrabA();
    Move(300, 100);
    Move(60, 100); // over "c", which refuses
    EXPECT_EQ(Cursor(), "UI_CURSOR_NO_DROP");
    EXPECT_FALSE(a->GetDropTarget());
    Release(60, 100);
    const std::vector<std::string> heard = {"enter a", "over@300,100", "leave"};
    EXPECT_EQ(inner->dropEvents, heard);
}

TEST_F(InputDrop, ChildThatRefusesPassesTheDropToTheContainerThatAccepts)
{
    InputControl* inner = controls["inner"].Get();
    inner->acceptsDrop = true;
    GrabA();
    Move(230, 40); // over "x" inside inner
    EXPECT_EQ(controls["a"]->GetDropTarget().Get(), inner);
    Release(230, 40);
    ASSERT_EQ(inner->dropEvents.size(), 4u);
    EXPECT_EQ(inner->dropEvents[2], "drop a");
}

// The target allows scrolling to the right; the pointer 10 pixels from its right edge scrolls it
// at (20 + 1) x 15 pixels per second, and the dragged control keeps following the pointer.
TEST_F(InputDrop, TargetNearItsEdgeScrollsWhileTheDraggedControlFollows)
{
    InputControl* inner = controls["inner"].Get();
    inner->acceptsDrop = true;
    inner->dragScrollDirections = 0x4;
    inner->scrollMax = 1000;
    InputControl* a = GrabA();
    Move(390, 100);
    ASSERT_TRUE(inner->IsScrollAnimating(0));
    EXPECT_EQ(inner->GetScrollSpeed(0), 315);
    EXPECT_FALSE(inner->IsScrollAnimating(1));
    inner->dropEvents.clear();
    Idle(100);
    EXPECT_EQ(inner->GetScrollOffset().x, 32);
    EXPECT_EQ(inner->dropEvents, std::vector<std::string>{"over@390,100"}) << "the idle step moved the drag";
    EXPECT_EQ(RectText(a->GetRect()), RectText(RectT<double>(380, 90, 100, 30)));
    // Leaving the margin stops the scrolling; so does the drop.
    Move(300, 100);
    EXPECT_FALSE(inner->IsScrollAnimating(0));
    Move(395, 100);
    ASSERT_TRUE(inner->IsScrollAnimating(0));
    Release(395, 100);
    EXPECT_FALSE(inner->IsScrollAnimating(0));
    EXPECT_EQ(inner->GetIdleRequestCount(), 0);
}

TEST_F(InputDrop, LostCaptureEndsTheDragAndReleasesTheTarget)
{
    InputControl* inner = controls["inner"].Get();
    inner->acceptsDrop = true;
    inner->dragScrollDirections = 0x4;
    InputControl* a = GrabA();
    Move(390, 100);
    ASSERT_TRUE(inner->IsScrollAnimating(0));
    root->OnCaptureLost();
    EXPECT_FALSE(a->IsDragging(0));
    EXPECT_FALSE(a->GetDropTarget());
    EXPECT_TRUE(a->GetLayout()->m_clipToParent);
    EXPECT_FALSE(a->GetLayout()->m_xIsDocked);
    EXPECT_FALSE(inner->IsScrollAnimating(0));
    EXPECT_EQ(inner->GetIdleRequestCount(), 0);
    EXPECT_EQ(Cursor(), "UI_CURSOR_ARROW");
}

// A second window of the program (its client area at 800, 50 on the screen; the first one's at
// 100, 50, 640 wide) whose control accepts drops.
class InputDropBetweenWindows : public InputDrop
{
protected:
    void SetUp() override
    {
        InputDrop::SetUp();
        Spec spec;
        spec.className = "Test.Input";
        spec.name = "otherControl";
        spec.looks = MakeLookList({MakeLook("solid", SolidPart("solid", 0xFF203040u))});
        spec.layout = [](LLayoutDescriptor& l) { Place(l, 0, 0, 300, 200); };
        services.topLevel.push_back(Build(spec));
        other = std::make_unique<Window>(services);
        other->os.origin = {800, 50};
        other->os.size = {300, 200};
        ASSERT_EQ(other->root->CreateRootControl(u"otherControl"), S_OK);
        otherControl = RCPtr<InputControl>(dynamic_cast<InputControl*>(other->root->GetRootControl().Get()));
        ASSERT_TRUE(otherControl);
        otherControl->acceptsDrop = true;
    }
    void TearDown() override
    {
        otherControl = nullptr;
        other.reset();
        InputDrop::TearDown();
    }

    std::unique_ptr<Window> other;
    RCPtr<InputControl> otherControl;
};

TEST_F(InputDropBetweenWindows, ControlDroppedOnAnotherWindowOfTheProgram)
{
    InputControl* inner = controls["inner"].Get();
    inner->acceptsDrop = true;
    InputControl* a = GrabA();
    Move(300, 100);
    ASSERT_EQ(a->GetDropTarget().Get(), inner);
    // The pointer leaves the window (the capture still reports it) over the other window's (50, 50).
    Move(750, 50);
    EXPECT_EQ(a->GetDropTarget().Get(), otherControl.Get());
    EXPECT_EQ(Cursor(), "UI_CURSOR_DROP_MOVE");
    Release(750, 50);
    const std::vector<std::string> heard = {"enter a", "over@50,50", "drop a", "leave"};
    EXPECT_EQ(otherControl->dropEvents, heard) << "in the other window's coordinates";
    EXPECT_EQ(inner->dropEvents.back(), "leave");
}

TEST_F(InputDropBetweenWindows, NoDropOnAnotherWindowWhileAModalWindowRuns)
{
    other->os.modal = true;
    InputControl* a = GrabA();
    Move(750, 50);
    EXPECT_FALSE(a->GetDropTarget());
    EXPECT_EQ(Cursor(), "UI_CURSOR_NO_DROP");
    Release(750, 50);
    EXPECT_TRUE(otherControl->dropEvents.empty());
}

TEST_F(InputDrop, FindDropTargetNeverLoopsAndNeverAnswersTheDraggedControl)
{
    InputControl* a = controls["a"].Get();
    InputControl* c = controls["c"].Get();
    // c floats outside its parent, and nothing accepts: the walk ends with none.
    c->SetClipToParent(false);
    EXPECT_FALSE(c->FindDropTarget(a, PointT<double>(60, 100)));
    // A control that would accept itself is still no target for itself.
    a->acceptsDrop = true;
    EXPECT_FALSE(a->FindDropTarget(a, PointT<double>(20, 20)));
    controls["inner"]->acceptsDrop = true;
    EXPECT_EQ(controls["x"]->FindDropTarget(a, PointT<double>(230, 40)).Get(), controls["inner"].Get());
}

} // namespace
