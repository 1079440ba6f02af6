// The root window's own input duties: focus when the window gains or loses it, the capture the
// system took away, Tab between windows, and the close request.
#include "InputTestSupport.h"

namespace
{

using namespace InputTest;

class InputRootWindow : public InputFixture
{
};

TEST_F(InputRootWindow, CloseRequestIsCarriedOutOnceWithItsResult)
{
    int32_t result = -1;
    EXPECT_FALSE(root->TakeCloseRequest(result));
    ASSERT_EQ(root->RequestClose(7), S_OK);
    ASSERT_TRUE(root->TakeCloseRequest(result));
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(root->TakeCloseRequest(result));
    // The close box of a secondary window ends it with 0.
    root->CloseRequest();
    ASSERT_TRUE(root->TakeCloseRequest(result));
    EXPECT_EQ(result, 0);
    // A root window without native window cannot close.
    const RCPtr<LRootWindow> bare(new LRootWindow(services.renderer, nullptr));
    EXPECT_EQ(bare->RequestClose(1), E_FAIL);
}

TEST_F(InputRootWindow, FocusLostKeepsTheLastFocusAndRestoreGivesItBack)
{
    ASSERT_GE(controls["b"]->SetFocus(true), 0);
    Move(20, 20);
    ASSERT_TRUE(controls["a"]->IsHovered());
    root->OnFocusLost();
    EXPECT_EQ(FocusName(), "none");
    EXPECT_EQ(root->GetLastFocusControl().Get(), controls["b"].Get());
    EXPECT_FALSE(root->GetHoverControl());
    root->RestoreFocus();
    EXPECT_EQ(FocusName(), "b");
}

// A window whose controls were left without the focus on purpose gets none back with the system's
// focus, so no key reaches a button; the next time, with a control focused, the focus returns.
TEST_F(InputRootWindow, WindowLeftWithoutFocusGetsNoneBack)
{
    ASSERT_GE(controls["b"]->SetFocus(true), 0);
    controls["b"]->KillFocus();
    ASSERT_EQ(FocusName(), "none");
    root->OnFocusLost();
    root->RestoreFocus();
    EXPECT_EQ(FocusName(), "none");
    EXPECT_EQ(root->GetLastFocusControl().Get(), controls["b"].Get());
    // Focus given while the window was away stays where it was given.
    root->OnFocusLost();
    ASSERT_GE(controls["c"]->SetFocus(true), 0);
    root->RestoreFocus();
    EXPECT_EQ(FocusName(), "c");
    root->OnFocusLost();
    root->RestoreFocus();
    EXPECT_EQ(FocusName(), "c");
}

TEST_F(InputRootWindow, CaptureTakenByTheSystemEndsTheControlsCapture)
{
    Move(20, 20);
    Press(20, 20);
    ASSERT_TRUE(controls["a"]->HasCapture());
    root->OnCaptureLost();
    EXPECT_FALSE(controls["a"]->HasCapture());
    EXPECT_FALSE(root->GetCaptureControl());
}

TEST_F(InputRootWindow, TabAtTheTopWrapsTheOnlyWindowOrMovesToTheNextWindow)
{
    ASSERT_GE(controls["c"]->SetFocus(true), 0);
    RCPtr<LKeyParam> tab;
    LKeyParam::Create(tab, MakeKeyCode(VirtualKey::Tab, true, 0, 0), 1);
    root->CycleFocus(tab);
    EXPECT_EQ(FocusName(), "a");
    RCPtr<LKeyParam> shiftTab;
    LKeyParam::Create(shiftTab, MakeKeyCode(VirtualKey::Tab, true, 0, KeyModifiers::Shift), 1);
    root->CycleFocus(shiftTab);
    EXPECT_EQ(FocusName(), "y");
    // Several windows: the window layer moves the focus to the next one; this one keeps its own.
    struct ManyWindows : FakeOSWindow
    {
        bool FocusNextWindow(bool backward) override
        {
            asked.push_back(backward);
            return true;
        }
        std::vector<bool> asked;
    } many;
    const RCPtr<LRootWindow> second(new LRootWindow(services.renderer, &many));
    ASSERT_EQ(second->SetRootControl(RCPtr<LControl>(new TestControl(nullptr, String(u"other")))), S_OK);
    second->CycleFocus(shiftTab);
    EXPECT_EQ(many.asked, std::vector<bool>{true});
    // An inactive or modal window moves nothing.
    many.active = false;
    second->CycleFocus(tab);
    EXPECT_EQ(many.asked.size(), 1u);
    second->SetRootControl(nullptr);
}

TEST_F(InputRootWindow, ModifierKeysWithoutApplicationAreNone)
{
    EXPECT_EQ(root->GetModifierKeys(), 0);
}

} // namespace
