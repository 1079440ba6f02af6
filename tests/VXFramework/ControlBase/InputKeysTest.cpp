// Keys from the focus control: Tab navigation, Ctrl+Tab out of a container, the bindings of a
// sibling and the window's shortcuts.
#include "InputTestSupport.h"

#include "VXFramework/Application/GlobalHotKeyManager.h"

namespace
{

using namespace InputTest;
namespace VK = VX::VirtualKey;

class InputKeys : public InputFixture
{
protected:
    // b answers Ctrl+F5 with a command of its own; a answers Ctrl+F6, and Ctrl+F5 with another.
    void SetUpStrings() override
    {
        services.SetString("Test.Control|b", u"LHK.NID_TEST_REFRESH", u"Ctrl+VKEY_F5");
        services.SetString("Test.Control|a", u"LHK.NID_TEST_OTHER", u"Ctrl+VKEY_F6");
    }
};

TEST_F(InputKeys, TabAndShiftTabCycleTheTabStopsOfTheParentAndWrap)
{
    struct Case
    {
        const char* from;
        int32_t modifiers;
        const char* disabled;
        const char* to;
    } cases[] = {
        {"a", 0, nullptr, "b"},
        {"b", 0, nullptr, "c"},
        {"c", 0, nullptr, "x"},                   // the container hands the focus to its first child
        {"a", KeyModifiers::Shift, nullptr, "y"}, // wraps backwards to the container's last child
        {"a", 0, "b", "c"},                       // a disabled control is skipped
        {"c", KeyModifiers::Shift, "b", "a"},
        {"y", 0, nullptr, "x"}, // inside the container the focus wraps there
        {"x", KeyModifiers::Shift, nullptr, "y"},
    };
    for (const Case& c : cases)
    {
        if (c.disabled)
            controls[c.disabled]->SetEnabled(false);
        ASSERT_GE(controls[c.from]->SetFocus(true), 0) << c.from;
        ASSERT_EQ(FocusName(), c.from);
        Key(VK::Tab, c.modifiers);
        EXPECT_EQ(FocusName(), c.to) << "Tab from " << c.from << " modifiers " << c.modifiers;
        if (c.disabled)
            controls[c.disabled]->SetEnabled(true);
    }
}

TEST_F(InputKeys, CtrlTabLeavesTheContainerAndAtTheTopWrapsTheWindow)
{
    ASSERT_GE(controls["y"]->SetFocus(true), 0);
    Key(VK::Tab, KeyModifiers::Ctrl);
    // Out of "inner" (the last tab stop of the window): the window's first control.
    EXPECT_EQ(FocusName(), "a");
    ASSERT_GE(controls["x"]->SetFocus(true), 0);
    Key(VK::Tab, KeyModifiers::Ctrl | KeyModifiers::Shift);
    EXPECT_EQ(FocusName(), "c");
}

TEST_F(InputKeys, KeyBoundBySiblingReachesIt)
{
    ASSERT_TRUE(controls["b"]->GetKeyBindings());
    ASSERT_GE(controls["a"]->SetFocus(true), 0);
    Key((VK::F1 + 4), KeyModifiers::Ctrl);
    EXPECT_EQ(controls["b"]->commands, std::vector<std::string>{"NID_TEST_REFRESH"});
    EXPECT_TRUE(controls["a"]->commands.empty());
    // The binding is b's own: the same key on b itself reaches it too; another key does not.
    ASSERT_GE(controls["b"]->SetFocus(true), 0);
    Key((VK::F1 + 4), KeyModifiers::Ctrl);
    Key((VK::F1 + 5), KeyModifiers::Ctrl);
    EXPECT_EQ(controls["b"]->commands.size(), 2u);
    // A disabled sibling hears nothing.
    controls["b"]->SetEnabled(false);
    ASSERT_GE(controls["a"]->SetFocus(true), 0);
    Key((VK::F1 + 4), KeyModifiers::Ctrl);
    EXPECT_EQ(controls["b"]->commands.size(), 2u);
}

TEST_F(InputKeys, SiblingsAreAskedNearestBeforeTheFocusFirstAndOwnBindingsBeforeThem)
{
    // a and b both bind Ctrl+F5 from now on; c has the focus: b, the nearer one before it, answers.
    services.SetString("Test.Control|a", u"LHK.NID_TEST_FIRST", u"Ctrl+VKEY_F5");
    ASSERT_EQ(controls["a"]->LoadKeyBindings(), S_OK);
    ASSERT_GE(controls["c"]->SetFocus(true), 0);
    Key(VK::F1 + 4, KeyModifiers::Ctrl);
    EXPECT_EQ(controls["b"]->commands, std::vector<std::string>{"NID_TEST_REFRESH"});
    EXPECT_TRUE(controls["a"]->commands.empty());
    // With the focus on a, a's own binding comes before its siblings'.
    ASSERT_GE(controls["a"]->SetFocus(true), 0);
    Key(VK::F1 + 4, KeyModifiers::Ctrl);
    EXPECT_EQ(controls["a"]->commands, std::vector<std::string>{"NID_TEST_FIRST"});
    EXPECT_EQ(controls["b"]->commands.size(), 1u);
}

TEST_F(InputKeys, KeyNobodyTakesBecomesTheWindowsShortcut)
{
    const KeyCode key = MakeKeyCode((VK::F1 + 1), true, 0, KeyModifiers::Alt);
    ASSERT_EQ(root->GetHotKeyManager()->AddBinding(key, String(u"NID_TEST_WINDOW_COMMAND")), S_OK);
    recorder->Register(root.Get(), u"NID_TEST_WINDOW_COMMAND");
    ASSERT_GE(controls["x"]->SetFocus(true), 0);
    Key((VK::F1 + 1), KeyModifiers::Alt);
    // The command is posted into the window's own queue and delivered at its idle step.
    EXPECT_TRUE(recorder->events.empty());
    root->ProcessEvents(true);
    EXPECT_EQ(recorder->events.size(), 1u);
}

// The window control's "GHK" strings become the window's shortcuts while it is the window's control.
class WindowShortcuts : public InputFixture
{
protected:
    void SetUpStrings() override
    {
        services.SetString("Tidewell|mainControl", u"GHK.NID_TEST_WINDOW_COMMAND", u"Alt+VKEY_F2");
        services.SetString("Tidewell|mainControl", u"LHK.NID_TEST_OWN", u"Alt+VKEY_F3");
    }
};

TEST_F(WindowShortcuts, ControlsShortcutsComeAndGoWithIt)
{
    const KeyCode key = MakeKeyCode((VK::F1 + 1), true, 0, KeyModifiers::Alt);
    EXPECT_EQ(Utf8(root->GetHotKeyManager()->GetCommandForKey(key)), "NID_TEST_WINDOW_COMMAND");
    // Only the "GHK" strings: the control's own bindings stay its own.
    EXPECT_TRUE(root->GetHotKeyManager()
                    ->GetCommandForKey(MakeKeyCode((VK::F1 + 2), true, 0, KeyModifiers::Alt))
                    .IsEmpty());
    recorder->Register(root.Get(), u"NID_TEST_WINDOW_COMMAND");
    ASSERT_GE(controls["x"]->SetFocus(true), 0);
    Key((VK::F1 + 1), KeyModifiers::Alt);
    root->ProcessEvents(true);
    EXPECT_EQ(recorder->events.size(), 1u);

    controls.clear();
    top = nullptr;
    ASSERT_EQ(root->SetRootControl(nullptr), S_OK);
    EXPECT_TRUE(root->GetHotKeyManager()->GetCommandForKey(key).IsEmpty());
}

TEST_F(WindowShortcuts, ControlLoadsItsOwnBindingsWhenItIsMade)
{
    ASSERT_TRUE(top->GetKeyBindings());
    EXPECT_EQ(
        Utf8(top->GetKeyBindings()->GetCommandForKey(MakeKeyCode((VK::F1 + 2), true, 0, KeyModifiers::Alt))),
        "NID_TEST_OWN");
    // Controls whose tables bind nothing have no bindings.
    EXPECT_FALSE(controls["c"]->GetKeyBindings());
}

TEST_F(InputKeys, KeyWithoutFocusControlIsDropped)
{
    ASSERT_GE(controls["a"]->SetFocus(true), 0);
    controls["a"]->KillFocus();
    ASSERT_EQ(FocusName(), "none");
    Key((VK::F1 + 4), KeyModifiers::Ctrl);
    EXPECT_TRUE(controls["b"]->commands.empty());
}

} // namespace
