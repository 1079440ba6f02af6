/*
 * SetUp registers two control classes and builds a tree of Specs: a top control, three
 * InputControls, and a container that holds two more. It then creates the window and stores each
 * control by name in controls. Move, Press and Release first write the pointer and the button mask
 * into the fake native window, then hand the same values to the root window's routing. Code that
 * asks the native window for state therefore agrees with the event. InputControl's public fields
 * are set by a test to steer its answers, and it records what reached it. Recorder only hears what
 * Listen registered it for, and TearDown unregisters it before the window and controls are
 * released and the live count is compared.
 */
#pragma once

// The input tests' window: a small tree on the fake native window, test controls that choose a
// drag mode, use the wheel or act on commands, and a recorder of the notifications they send.
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/Application/MouseWheelParam.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace InputTest
{

using namespace ControlTest;

// A control that drags in mode 2 (both axes) when its left press begins, uses the wheel when told
// to and records the commands that reach it.
class InputControl : public TestControl
{
public:
    InputControl(const RCPtr<LControl>& parent, const String& name) : TestControl(parent, name) {}

    // Only conditions that switch on in this change count. While ConditionLeftDragPending stays
    // set, later condition changes do not call SetDragMode again, and a dragMode of 0 turns the
    // switch off entirely.
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override
    {
        // Bits set in the new conditions and not in the old ones: old 0b0100 and new 0b0110 give
        // 0b0010, so a bit that was already on is ignored.
        const int32_t on = conditions->newConditions & ~conditions->oldConditions;
        if (dragMode && (on & ConditionLeftDragPending))
            SetDragMode(dragMode, dragAxes);
    }
    // A negative scrollMax, as with the default -1, defers to TestControl. Zero or more gives the
    // same range, 0 to scrollMax, on both axes.
    void GetScrollRange(RectT<double>& out, LControl* control) override
    {
        if (scrollMax < 0)
            return TestControl::GetScrollRange(out, control);
        out = RectT<double>(0, 0, scrollMax, scrollMax);
    }
    // Counts every wheel event that reaches this control, whether it is used or not. usesWheel
    // alone decides the answer.
    InputUse OnMouseWheel(const RCPtr<LMouseWheelParam>&) override
    {
        ++wheelTurns;
        return usesWheel ? InputUse::Used : InputUse::NotUsed;
    }
    // Keeps only the ids of notifications that have no sender and start with NID_TEST_, in arrival
    // order. Every notification, kept or not, still goes on to TestControl.
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // rfind starting at 0 can only match at position 0, so this is a prefix test. A null
        // notification is skipped here but still forwarded.
        if (!sender && notification && Utf8(String(notification->nid)).rfind("NID_TEST_", 0) == 0)
            commands.push_back(Utf8(String(notification->nid)));
        return TestControl::ReceiveNotification(sender, notification);
    }

    // As a drop target: whether it accepts, the directions it may be scrolled in, and what it
    // heard ("enter", "over@x,y", "leave", "drop").
    bool CanAcceptDrop(LControl*) override { return acceptsDrop; }
    int32_t GetDragScrollDirections(LControl*) override { return dragScrollDirections; }
    // Reads the dragged control's name, so it relies on a non-null dragged control.
    void OnDragEnter(LControl* dragged) override
    {
        dropEvents.push_back("enter " + Utf8(dragged->GetName()));
    }
    // The casts truncate toward zero: 12.9 is recorded as 12 and -0.5 as 0.
    void OnDragOver(LControl*, double x, double y) override
    {
        dropEvents.push_back("over@" + std::to_string(static_cast<int>(x)) + "," +
                             std::to_string(static_cast<int>(y)));
    }
    void OnDragLeave(LControl*) override { dropEvents.push_back("leave"); }
    // The hook runs before TestControl::EndDrag, so a test sees the control before the base
    // handling. It is called only when set.
    void EndDrag() override
    {
        if (onEndDrag)
            onEndDrag();
        TestControl::EndDrag();
    }
    // Records the drop and returns S_OK whatever acceptsDrop says.
    VXRESULT OnDrop(LControl* dragged) override
    {
        dropEvents.push_back("drop " + Utf8(dragged->GetName()));
        return S_OK;
    }

    // 0 leaves OnConditionChange inert; any other value is passed to SetDragMode together with
    // dragAxes.
    int32_t dragMode = 0;
    int32_t dragAxes = 3;
    bool acceptsDrop = false;
    int32_t dragScrollDirections = 0;
    std::vector<std::string> dropEvents;
    // Below zero means the base class's scroll range is used.
    double scrollMax = -1;
    bool usesWheel = false;
    int32_t wheelTurns = 0;
    // Filled only by ReceiveNotification with the NID_TEST_ ids of sender-less notifications.
    std::vector<std::string> commands;
    std::function<void()> onEndDrag;
};

// Records "control:NID" for the notifications it registered for, with what held the capture
// when each arrived.
class Recorder : public LNotificationClient
{
public:
    // Each call adds exactly one entry to events and one to captureHeld, so their indices line up.
    // moves and doubleClicks grow only when the payload is of their type, so their indices need
    // not match events.
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // A sender that is not a control is written as ?, and its captureHeld entry is false.
        const LControl* control = dynamic_cast<const LControl*>(sender.Get());
        std::string entry =
            (control ? Utf8(control->GetName()) : std::string("?")) + ":" + Utf8(String(notification->nid));
        // A point payload is also logged to moves, with its coordinates appended after @.
        if (const auto* point = dynamic_cast<const LPointParam*>(notification->data.Get()))
            moves.push_back(entry + "@" + std::to_string(point->x) + "," + std::to_string(point->y));
        if (const auto* button = dynamic_cast<const LMouseButtonParam*>(notification->data.Get()))
            doubleClicks.push_back(button->doubleClick);
        events.push_back(entry);
        // Read when the notification arrives, so it shows who held the capture at that moment, not
        // at the end of the test.
        captureHeld.push_back(control && control->HasCapture());
        return S_OK;
    }
    // Each id is registered once per occurrence in the list, and a duplicate is passed to Register
    // as it stands.
    void Listen(LControl* control, std::initializer_list<const char16_t*> nids)
    {
        for (const char16_t* nid : nids)
            Register(control, nid);
    }

    std::vector<std::string> events;
    std::vector<std::string> moves;
    std::vector<int32_t> doubleClicks;
    std::vector<bool> captureHeld;
};

// main (640 x 480) holds a, b and c (tab stops 1 to 3, 100 x 30 each, at y 10, 50, 90) and a
// container "inner" (tab stop 4) with x and y.
class InputFixture : public ::testing::Test
{
protected:
    // liveBefore is taken before anything is built, so TearDown can check that every control made
    // here was released.
    void SetUp() override
    {
        liveBefore = LControl::GetLiveCount();
        services.Register("Test.Control", &CreateControlOfClass<TestControl>);
        services.Register("Test.Input", &CreateControlOfClass<InputControl>);
        // Controls without a look are transparent to the pointer: every one gets a solid look.
        const RCPtr<LLookList> looks = MakeLookList({MakeLook("solid", SolidPart("solid", 0xFF405060u))});
        Spec main;
        main.looks = looks;
        main.className = "Test.Control";
        main.name = "mainControl";
        main.layout = [](LLayoutDescriptor& l) { Place(l, 0, 0, 640, 480); };
        const char* names[] = {"a", "b", "c"};
        for (int32_t i = 0; i < 3; ++i)
        {
            Spec child;
            child.className = "Test.Input";
            child.looks = looks;
            child.name = names[i];
            // i is captured by value, so each lambda keeps its own index: a lands at y 10, b at 50
            // and c at 90, with tab stops 1, 2 and 3.
            child.layout = [i](LLayoutDescriptor& l)
            {
                Place(l, 10, 10 + 40 * i, 100, 30);
                l.m_tabStop = i + 1;
            };
            main.children.push_back(child);
        }
        Spec inner;
        inner.className = "Test.Input";
        inner.name = "inner";
        inner.looks = looks;
        inner.layout = [](LLayoutDescriptor& l)
        {
            Place(l, 200, 10, 200, 200);
            // x and y below get tab stops 1 and 2 again, counted within inner rather than across
            // main.
            l.m_tabStop = 4;
        };
        const char* innerNames[] = {"x", "y"};
        for (int32_t i = 0; i < 2; ++i)
        {
            Spec child;
            child.className = "Test.Input";
            child.looks = looks;
            child.name = innerNames[i];
            child.layout = [i](LLayoutDescriptor& l)
            {
                // Within inner, x sits at y 10 and y at y 50, both 10 in from inner's left edge.
                Place(l, 10, 10 + 40 * i, 100, 30);
                l.m_tabStop = i + 1;
            };
            inner.children.push_back(child);
        }
        main.children.push_back(inner);
        // A hook for derived fixtures, called before the tree is built and the window made, so
        // strings they add are in place when the controls are created.
        SetUpStrings();
        // The tree goes into services before the Window is constructed from them.
        services.topLevel.push_back(Build(main));
        window = std::make_unique<Window>(services);
        // The name must match main.name, or no root control is created.
        ASSERT_EQ(window->root->CreateRootControl(u"mainControl"), S_OK);
        root = window->root;
        top = root->GetRootControl();
        ASSERT_TRUE(top);
        // dynamic_cast yields null if a control is not an InputControl, and the loop at the end of
        // SetUp catches that.
        for (const char* name : {"a", "b", "c", "inner"})
            controls[name] =
                RCPtr<InputControl>(dynamic_cast<InputControl*>(top->FindChild(String(name)).Get()));
        // x and y are looked up under inner, not under top.
        for (const char* name : {"x", "y"})
            controls[name] = RCPtr<InputControl>(
                dynamic_cast<InputControl*>(controls["inner"]->FindChild(String(name)).Get()));
        // A failing ASSERT here ends SetUp, and gtest then skips the test body.
        for (const auto& [name, control] : controls)
            ASSERT_TRUE(control) << name;
    }

    virtual void SetUpStrings() {}

    // Every reference held by the fixture is dropped before the window is reset. Otherwise the
    // controls would still be alive when the live count is compared.
    void TearDown() override
    {
        // Runs even if the test never called Listen.
        recorder->UnregisterAll();
        controls.clear();
        top = nullptr;
        root = nullptr;
        window.reset();
        EXPECT_EQ(LControl::GetLiveCount(), liveBefore) << "controls left alive";
    }

    // What the native window does: it keeps the pointer and the buttons, then routes the event.
    void Move(int32_t x, int32_t y)
    {
        window->os.cursor = {x, y};
        root->ProcessMouseMove({x, y}, 0, 0);
    }
    // Press and Release make the same call and differ only in the action argument (0 by default
    // here, 1 in Release) and in setting or clearing the button bit.
    void Press(int32_t x, int32_t y, int32_t button = 1, int32_t action = 0)
    {
        window->os.cursor = {x, y};
        // buttons is a bit mask: pressing 1 and then 2 leaves 3 until one of them is released.
        window->os.buttons |= button;
        root->ProcessMouseButton(action, button, 0, {x, y}, 0);
    }
    void Release(int32_t x, int32_t y, int32_t button = 1)
    {
        window->os.cursor = {x, y};
        window->os.buttons &= ~button;
        root->ProcessMouseButton(1, button, 0, {x, y}, 0);
    }
    // Builds one key code from virtualKey and modifiers and hands it to the root, which picks the
    // receiving control.
    void Key(int32_t virtualKey, int32_t modifiers = 0)
    {
        RCPtr<LKeyParam> param;
        LKeyParam::Create(param, MakeKeyCode(virtualKey, true, 0, modifiers), 1);
        root->DispatchKey(param);
    }
    // Gives "none" when nothing has focus, so tests can compare plain strings.
    std::string FocusName()
    {
        const RCPtr<LControl>& focus = root->GetFocusControl();
        return focus ? Utf8(focus->GetName()) : std::string("none");
    }

    TestServices services;
    std::unique_ptr<Window> window;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> top;
    // Filled in SetUp with a, b, c, inner, x and y, each checked to be non-null.
    std::map<std::string, RCPtr<InputControl>> controls;
    // One Recorder per fixture; TearDown unregisters it from everything it listened to.
    RCPtr<Recorder> recorder{new Recorder()};
    int32_t liveBefore = 0;
};

} // namespace InputTest
