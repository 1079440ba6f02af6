// The button: its fourteen looks, what a click does to its value, the repeat timing, the keyboard
// click and the balance of its idle requests.
#include "ControlsFixture.h"

#include "VXFramework/Controls/Button.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

class ButtonTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Spec radioA = Make("Framework.Button", "radioA", At(10, 60, 80, 20), {}, NumberedLooks(14));
        // The value has spaces and upper case, yet CreateParametersSetTheFlags expects it to be
        // read as true.
        radioA.params[u"IS_RADIO"] = u" TRUE ";
        radioA.params[u"AUTO_VALUE_SET"] = u"true";
        // radioB is a copy of radioA under another name, so the two are siblings under the top
        // control.
        Spec radioB = radioA;
        radioB.name = "radioB";
        Spec toggle = Make("Framework.Button", "toggle", At(10, 90, 80, 20), {}, NumberedLooks(14));
        toggle.params[u"AUTO_VALUE_SET"] = u"true";
        Create({Make("Framework.Button", "push", At(10, 10, 80, 20), {}, NumberedLooks(14)), radioA, radioB,
                toggle,
                Make("Framework.Panel", "other", At(200, 10, 100, 100),
                     {[&]
                      {
                          Spec r = radioA;
                          r.name = "radioC";
                          return r;
                      }()})});
        push = FindAs<LButton>("push");
        ASSERT_TRUE(push);
    }

    // The index of the one look drawn with full weight.
    static int32_t Look(const LControl* control)
    {
        // Returns the first look whose weight is exactly 1, or -1 when no look has full weight.
        for (int32_t i = 0; i < control->GetLookCount(); ++i)
            if (control->GetLookWeight(i) == 1.0f)
                return i;
        return -1;
    }

    void Click(LButton* button)
    {
        RCPtr<LMouseButtonParam> param;
        LMouseButtonParam::Create(param, 1, 1, 1, 0, 0, 0, 0);
        // Calls OnLeftClick directly, without any pointer input through the root window.
        button->OnLeftClick(param);
    }

    LButton* push = nullptr;
};

TEST_F(ButtonTest, CreateParametersSetTheFlags)
{
    EXPECT_TRUE(FindAs<LButton>("radioA")->GetIsRadio());
    EXPECT_TRUE(FindAs<LButton>("radioA")->GetAutoValueSet());
    EXPECT_FALSE(FindAs<LButton>("toggle")->GetIsRadio());
    EXPECT_TRUE(FindAs<LButton>("toggle")->GetAutoValueSet());
    EXPECT_FALSE(push->GetAutoValueSet());
}

TEST_F(ButtonTest, LooksFollowTheState)
{
    struct Row
    {
        const char* state;
        bool on, hover, focus, enabled;
        int32_t look;
    } rows[] = {
        {"normal", false, false, false, true, 0},       {"hover", false, true, false, true, 1},
        {"focused", false, false, true, true, 3},       {"hover with focus", false, true, true, true, 4},
        {"disabled", false, true, true, false, 6},      {"on", true, false, false, true, 7},
        {"on hover", true, true, false, true, 8},       {"on focused", true, false, true, true, 10},
        {"on disabled", true, false, false, false, 13},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.state);
        // The button is enabled before the focus is set, and the row's enabled state is applied
        // last, so a disabled row still starts out with hover and focus set.
        push->SetEnabled(true);
        push->SetChecked(row.on);
        push->SetHover(row.hover);
        if (row.focus)
            push->SetFocus(true);
        else
            push->KillFocus();
        push->SetEnabled(row.enabled);
        push->UpdateLook();
        EXPECT_EQ(Look(push), row.look);
    }
}

TEST_F(ButtonTest, ToggleChangesTheValueBeforeTheClickGoesOut)
{
    LButton* toggle = FindAs<LButton>("toggle");
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(toggle, u"NID_VALUE_CHANGE");
    listener->Listen(toggle, u"NID_LEFT_CLICK");
    std::vector<double> valueAtClick;
    listener->onReceive = [&](const ConstRCPtr<LNotification>& n)
    {
        if (String(n->nid) == u"NID_LEFT_CLICK")
            valueAtClick.push_back(toggle->GetValue());
    };
    for (int i = 0; i < 3; ++i)
        Click(toggle);
    // The value read inside each NID_LEFT_CLICK is already flipped: 1, 0, 1 over three clicks from
    // 0. In the event list, every value change comes before its click.
    EXPECT_EQ(valueAtClick, (std::vector<double>{1.0, 0.0, 1.0}));
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"toggle:NID_VALUE_CHANGE", "toggle:NID_LEFT_CLICK",
                                        "toggle:NID_VALUE_CHANGE", "toggle:NID_LEFT_CLICK",
                                        "toggle:NID_VALUE_CHANGE", "toggle:NID_LEFT_CLICK"}));
}

TEST_F(ButtonTest, RadioTurnsItsSiblingsOffAndStaysOn)
{
    LButton* a = FindAs<LButton>("radioA");
    LButton* b = FindAs<LButton>("radioB");
    LButton* c = FindAs<LButton>("other/radioC");
    // radioC is clicked first and must stay on, because it sits in the panel "other" and not among
    // radioA's siblings.
    Click(c);
    Click(a);
    EXPECT_TRUE(a->IsOn());
    Click(a);
    EXPECT_TRUE(a->IsOn()) << "a radio button is never clicked off";
    Click(b);
    EXPECT_TRUE(b->IsOn());
    EXPECT_FALSE(a->IsOn());
    EXPECT_TRUE(c->IsOn()) << "a radio button elsewhere is not a sibling";
    EXPECT_FALSE(push->IsOn());
}

TEST_F(ButtonTest, ReturnClicksAfterThePressedLook)
{
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(push, u"NID_LEFT_CLICK");
    RCPtr<LKeyParam> ret;
    LKeyParam::Create(ret, KeyCode::FromParts(0x200D0000u, 0, 1), 1);
    EXPECT_EQ(push->ProcessKey(ret), InputUse::Used);
    // The pressed look is 2 and shows at once. The focus offset does not apply yet even though the
    // key gives the button the focus.
    EXPECT_EQ(Look(push), 2) << "pressed look without the focus offset at once";
    EXPECT_TRUE(push->HasFocus());
    // The click goes out only after 150 ms: nothing at 149 ms, and the click at 150 ms.
    Advance(149);
    Idle();
    EXPECT_TRUE(listener->events.empty());
    Advance(1);
    Idle();
    EXPECT_EQ(listener->events, std::vector<std::string>{"push:NID_LEFT_CLICK"});
    // Look 3 is the normal look 0 plus the focus offset 3.
    EXPECT_EQ(Look(push), 3) << "back to the normal look with focus";
    EXPECT_EQ(OpenIdleRequests(), 0);

    RCPtr<LKeyParam> ctrlReturn;
    LKeyParam::Create(ctrlReturn, KeyCode::FromParts(0x200D0000u | KeyCode::CtrlBit, 0, 1), 1);
    // The same key with the Ctrl bit set is not taken by the button.
    EXPECT_EQ(push->ProcessKey(ctrlReturn), InputUse::NotUsed);
}

TEST_F(ButtonTest, AHiddenOrDisabledButtonKeepingTheFocusDoesNotClickOnReturn)
{
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(push, u"NID_LEFT_CLICK");
    push->SetFocus(true);
    ASSERT_TRUE(push->HasFocus());
    RCPtr<LKeyParam> ret;
    LKeyParam::Create(ret, KeyCode::FromParts(0x200D0000u, 0, 1), 1);
    // The first pass hides the button. The second shows it again but disables it. In both cases
    // the button keeps the focus, Return is not used and 500 ms bring no click.
    for (int which = 0; which < 2; ++which)
    {
        if (which == 0)
            push->SetVisible(false);
        else
        {
            push->SetVisible(true);
            push->SetEnabled(false);
        }
        EXPECT_EQ(push->ProcessKey(ret), InputUse::NotUsed);
        Advance(500);
        Idle();
    }
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(OpenIdleRequests(), 0);
}

TEST_F(ButtonTest, ASecondSimulatedClickFinishesTheFirstAndHoldsOneIdleRequest)
{
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(push, u"NID_LEFT_CLICK");
    push->SimulateClick();
    // The second SimulateClick delivers the first click at once and starts its own press, so only
    // one idle request stays open for the remaining click.
    push->SimulateClick();
    EXPECT_EQ(listener->events.size(), 1u) << "the first click is delivered at once";
    EXPECT_EQ(push->GetIdleRequestCount(), 1);
    Advance(150);
    Idle();
    EXPECT_EQ(listener->events.size(), 2u);
    EXPECT_EQ(OpenIdleRequests(), 0);
}

// Press (left drag pending) and release (capture gone) as the input road reports them.
void Conditions(LButton* button, int32_t oldMask, int32_t newMask)
{
    RCPtr<LConditionsParam> param;
    // The point (1, 1) is inside the button. Only the masks carry the press or release.
    LConditionsParam::Create(param, oldMask, newMask, PointT<double>(1, 1));
    button->OnConditionChange(param);
}

TEST_F(ButtonTest, HeldRepeatButtonSendsAtThePressThenAfterTheDelayThenEveryInterval)
{
    push->SetAutoRepeat(true);
    push->SetHover(true);
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(push, u"NID_BUTTON_AUTOREPEAT");
    std::vector<uint32_t> sentAt;
    const uint32_t start = services.milliseconds;
    listener->onReceive = [&](const ConstRCPtr<LNotification>&)
    { sentAt.push_back(services.milliseconds - start); };
    // Adding ConditionLeftDragPending to the old hover and capture mask is the press that starts
    // the repeat.
    Conditions(push, ConditionHover | ConditionCapture,
               ConditionHover | ConditionCapture | ConditionLeftDragPending);
    for (int i = 0; i < 55; ++i)
    {
        Advance(10);
        Idle();
    }
    // The loop runs 55 steps of 10 ms, 550 ms in all. Sends come at the press (0), after the 300
    // ms delay, and then every 100 ms at 400 and 500. The next one, at 600, falls outside the
    // loop.
    EXPECT_EQ(sentAt, (std::vector<uint32_t>{0, 300, 400, 500}));
    Conditions(push, ConditionHover | ConditionCapture | ConditionLeftDragPending, ConditionHover);
    // Dropping capture and the pending drag ends the repeat, and its idle request with it.
    EXPECT_FALSE(push->IsAutoRepeatActive());
    EXPECT_EQ(OpenIdleRequests(), 0);
}

TEST_F(ButtonTest, LeavingARepeatButtonPausesTheCount)
{
    push->SetAutoRepeat(true);
    push->SetHover(true);
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(push, u"NID_BUTTON_AUTOREPEAT");
    Conditions(push, ConditionHover | ConditionCapture,
               ConditionHover | ConditionCapture | ConditionLeftDragPending);
    Advance(200);
    Idle();
    // Leaving 200 ms after the press pauses the count. A whole second away sends nothing more than
    // the send at the press.
    push->SetHover(false);
    Advance(1000);
    Idle();
    EXPECT_EQ(listener->events.size(), 1u);
    push->SetHover(true);
    // The return is reported as ConditionHoverOrHighlighted added to capture. The count then goes
    // on from 200 of the 300 ms.
    Conditions(push, ConditionCapture, ConditionCapture | ConditionHoverOrHighlighted);
    Advance(99);
    Idle();
    EXPECT_EQ(listener->events.size(), 1u) << "200 ms of the 300 were spent before leaving";
    Advance(1);
    Idle();
    EXPECT_EQ(listener->events.size(), 2u);
    // A new mask of 0 is the release, which ends the repeat and leaves no idle request open.
    Conditions(push, ConditionCapture | ConditionLeftDragPending, 0);
    EXPECT_EQ(OpenIdleRequests(), 0);
}

TEST_F(ButtonTest, PassThroughIgnoresThePointerAndKeepsTheOwnersLook)
{
    push->SetPassThrough(true);
    // (5, 5) lies inside the button's 80 by 20 rect, yet a pass-through button does not claim it.
    EXPECT_FALSE(push->ContainsPoint(PointT<int32_t>(5, 5)));
    push->SetLook(9);
    push->SetHover(true);
    push->UpdateLook();
    // Look 9 is set from outside and stays in place through hover and UpdateLook.
    EXPECT_EQ(Look(push), 9);
}

TEST_F(ButtonTest, SimulateClickNotificationNeedsAnEnabledShownButton)
{
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(push, u"NID_LEFT_CLICK");
    // The notification starts the same simulated press as SimulateClick, and the click follows 150
    // ms later.
    push->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIMULATE_CLICK"));
    EXPECT_TRUE(push->IsSimulatedPressActive());
    Advance(150);
    Idle();
    push->SetEnabled(false);
    push->ReceiveNotification(nullptr, LNotification::Create(u"NID_SIMULATE_CLICK"));
    // A disabled button ignores the notification, so only the click from the enabled press was
    // sent.
    EXPECT_FALSE(push->IsSimulatedPressActive());
    EXPECT_EQ(listener->events.size(), 1u);
}

} // namespace
