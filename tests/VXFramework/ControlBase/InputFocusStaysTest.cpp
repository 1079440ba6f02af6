// Where the keyboard focus goes on a press that a disabled control ignores (nowhere), and after a
// Tab that closed an open menu, list or panel (where a plain Tab from that control goes).
#include "InputTestSupport.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

namespace
{

using namespace InputTest;
namespace VK = VX::VirtualKey;

class InputFocusStays : public InputFixture
{
};

// main holds a, b, c and "inner" (tab stop 4) with x and y; a press at a control's middle.
TEST_F(InputFocusStays, APressOnADisabledControlLeavesTheFocusWhereItIs)
{
    const struct
    {
        const char* focus;
        const char* disabled;
        const char* pressed;
        int32_t x, y;
    } rows[] = {
        {"b", "x", "x", 260, 35},          // x inside the container, the focus outside it
        {"y", "x", "x", 260, 35},          // the focus beside x in the same container
        {"b", "c", "c", 60, 105},          // a sibling of the focus control
        {"b", "inner", "x", 260, 35},      // x inside a disabled container
        {"b", "inner", "inner", 300, 150}, // the disabled container itself
        {"x", "b", "b", 60, 65},           // the focus inside a container, the press outside it
    };
    for (const auto& row : rows)
    {
        const std::string what = std::string("focus on ") + row.focus + ", " + row.disabled +
                                 " disabled, a press on " + row.pressed;
        ASSERT_GE(controls[row.focus]->SetFocus(true), 0) << what;
        controls[row.disabled]->SetEnabled(false);
        InputControl* pressed = controls[row.pressed].Get();
        recorder->events.clear();
        recorder->Listen(pressed, {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"});
        Move(row.x, row.y);
        ASSERT_EQ(root->GetHoverControl().Get(), pressed) << what;
        Press(row.x, row.y);
        EXPECT_EQ(FocusName(), row.focus) << what;
        EXPECT_FALSE(pressed->HasCapture()) << what;
        Release(row.x, row.y);
        EXPECT_EQ(FocusName(), row.focus) << what;
        EXPECT_EQ(recorder->events, std::vector<std::string>{}) << what;
        EXPECT_TRUE(controls[row.focus]->HasFocus()) << what;
        EXPECT_EQ(CheckInvariants(top.Get()), "") << what;
        recorder->UnregisterAll();
        controls[row.disabled]->SetEnabled(true);
    }
    // Straight to the control, the press is ignored with result 1 and moves nothing.
    controls["b"]->SetFocus(true);
    controls["x"]->SetEnabled(false);
    window->os.buttons = MouseButtonLeft;
    RCPtr<LMouseButtonParam> param;
    LMouseButtonParam::Create(param, MouseButtonLeft, 10, 10, 0, 0, MouseButtonLeft, 0);
    EXPECT_EQ(controls["x"]->HandleMouseDown(param), S_FALSE);
    EXPECT_EQ(FocusName(), "b");
}

// A press on a disabled control is a press elsewhere for what is open where the focus is: the
// control holding the focus is asked for it again (an open menu or drop-down closes on that), but
// not when the pressed control lies inside it.
class FocusRequestCounter : public InputControl
{
public:
    FocusRequestCounter(const RCPtr<LControl>& parent, const String& name) : InputControl(parent, name) {}
    VXRESULT SetFocus(bool forward) override
    {
        if (HasFocus() || ContainsFocus())
            ++askedAgain;
        return InputControl::SetFocus(forward);
    }
    int32_t askedAgain = 0;
};

class InputFocusAskedAgain : public InputFixture
{
protected:
    void SetUpStrings() override
    {
        // Every control of the tree counts the requests that reach it while it holds the focus.
        services.Register("Test.Input", &CreateControlOfClass<FocusRequestCounter>);
    }
    int32_t AskedAgain(const char* name)
    {
        return dynamic_cast<FocusRequestCounter*>(controls[name].Get())->askedAgain;
    }
};

TEST_F(InputFocusAskedAgain, ThePressAsksTheFocusAgainOnlyOutsideThePressedControlsContainers)
{
    // The focus on y: x's press comes from inside y's container, so only y is asked; c's press
    // comes from outside, so the container is asked, and passes the request on to y.
    controls["y"]->SetFocus(true);
    controls["x"]->SetEnabled(false);
    controls["c"]->SetEnabled(false);
    Press(260, 35);
    Release(260, 35);
    EXPECT_EQ(AskedAgain("y"), 1);
    EXPECT_EQ(AskedAgain("inner"), 0) << "inner holds the pressed x";
    Press(60, 105);
    Release(60, 105);
    EXPECT_EQ(AskedAgain("inner"), 1);
    EXPECT_EQ(AskedAgain("y"), 2);
    EXPECT_EQ(FocusName(), "y");
    // A press on a disabled control inside the focus control itself is no press elsewhere for it
    // (with x and y disabled, inner holds the focus).
    controls["c"]->SetEnabled(true);
    controls["y"]->SetEnabled(false);
    ASSERT_GE(controls["inner"]->SetFocus(true), 0);
    ASSERT_EQ(FocusName(), "inner");
    const int32_t before = AskedAgain("inner");
    Press(260, 35);
    Release(260, 35);
    EXPECT_EQ(AskedAgain("inner"), before);
    EXPECT_EQ(FocusName(), "inner");
}

// A Tab that closed a popup moves on from the control the focus went back to (or from the given
// one when the focus is still inside what closed) exactly as a plain Tab from that control does:
// inside a container it wraps there, it does not climb out as Ctrl+Tab does.
TEST_F(InputFocusStays, ATabThatClosedAPopupMovesOnAsAPlainTab)
{
    const struct
    {
        const char* from;
        bool backward;
        const char* to;
    } rows[] = {
        {"a", false, "b"}, {"b", false, "c"}, {"c", false, "x"}, {"x", false, "y"}, {"y", false, "x"},
        {"a", true, "y"},  {"b", true, "a"},  {"c", true, "b"},  {"x", true, "y"},  {"y", true, "x"},
    };
    for (const auto& row : rows)
    {
        const std::string what = std::string(row.backward ? "Shift+Tab" : "Tab") + " from " + row.from;
        const int32_t modifiers = row.backward ? KeyModifiers::Shift : 0;
        const KeyCode key = MakeKeyCode(VK::Tab, true, 0, modifiers);
        ASSERT_GE(controls[row.from]->SetFocus(true), 0) << what;
        Key(VK::Tab, modifiers);
        const std::string plain = FocusName();
        EXPECT_EQ(plain, row.to) << what << ", pressed";
        // The focus given back to the control before the key moves on.
        ASSERT_GE(controls[row.from]->SetFocus(true), 0) << what;
        root->MoveFocusOn(key, nullptr, controls[row.from].Get());
        EXPECT_EQ(FocusName(), plain) << what << ", after a popup closed";
        // The focus still inside what closed (here "a" standing for the popup): from the given one.
        if (std::string(row.from) != "a")
        {
            ASSERT_GE(controls["a"]->SetFocus(true), 0) << what;
            root->MoveFocusOn(key, controls["a"].Get(), controls[row.from].Get());
            EXPECT_EQ(FocusName(), plain) << what << ", the focus still in the closed popup";
        }
    }
}

} // namespace
