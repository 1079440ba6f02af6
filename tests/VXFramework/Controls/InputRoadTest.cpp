// The controls through the real root window: synthetic pointer, wheel and key input on the fake
// native window, looks and notifications as a user would cause them.
#include "ScrollTestSkin.h"

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Scrollbar.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlsTest;

// Key words for Key(): the virtual key sits from bit 16 up, as altKey below builds it. The Shift
// and Ctrl variants OR KeyCode's modifier bits into the same word.
constexpr uint32_t Return = 0x200D0000u;
constexpr uint32_t Tab = 0x20090000u;
constexpr uint32_t ShiftTab = Tab | KeyCode::ShiftBit;
constexpr uint32_t CtrlTab = Tab | KeyCode::CtrlBit;
constexpr uint32_t Home = 0x20240000u;
constexpr uint32_t End = 0x20230000u;

// Builds a window with four top-level controls. "button" has tab stop 1, the nested panel "inner"
// 2, and "after" 3. Inside "inner", "a", "b" and "hidden" have tab stops 1, 2 and 3. "view" has
// two docked bars and one focusable button, "inView".
class InputRoadTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        // Wraps a spec so that its own layout function still runs first and then sets the tab
        // stop. The old layout is copied into the capture before spec.layout is replaced.
        // Capturing spec.layout itself would make the new lambda call itself.
        const auto focusable = [](Spec spec, int32_t tab)
        {
            auto layout = spec.layout;
            spec.layout = [layout, tab](LLayoutDescriptor& l)
            {
                layout(l);
                l.m_tabStop = tab;
            };
            return spec;
        };
        Spec button =
            focusable(Make("Framework.Button", "button", At(10, 10, 80, 20), {}, NumberedLooks(14)), 1);
        Spec inner = focusable(
            Make(
                "Framework.Panel", "inner", At(10, 100, 200, 100),
                {focusable(Make("Framework.Button", "a", At(0, 0, 50, 20), {}, NumberedLooks(14)), 1),
                 focusable(Make("Framework.Button", "b", At(60, 0, 50, 20), {}, NumberedLooks(14)), 2),
                 focusable(Make("Framework.Button", "hidden", At(120, 0, 50, 20), {}, NumberedLooks(14)), 3)},
                NumberedLooks(1)),
            2);
        Spec after =
            focusable(Make("Framework.Button", "after", At(10, 210, 80, 20), {}, NumberedLooks(14)), 3);
        // "view" is 200 by 200 at window point (300, 10). Its vertical bar sits at x 184 inside
        // it, which the thumb and channel tests below compute with.
        Spec view = Make(
            "Framework.Panel", "view", At(300, 10, 200, 200),
            {Docked(VerticalBar("vBar", 184, 0, 16, 160)), Docked(HorizontalBar("hBar", 0, 184, 16, 160)),
             focusable(Make("Framework.Button", "inView", At(0, 0, 50, 20), {}, NumberedLooks(14)), 1)},
            NumberedLooks(1));
        // All four specs become children of the window's top control in one call.
        Create({button, inner, after, view});
        // Hidden only after creation, so "hidden" keeps its tab stop 3. Tab from "inner/b" must
        // pass over it because it is invisible.
        Find("inner/hidden")->SetVisible(false);
        Idle();
    }
};

// Look numbers as this test checks them: 0 normal, 1 pointer over, 2 pressed. A focused button
// adds 3 to each, and 6 means disabled. The listener records notifications as "name:NID" in
// arrival order.
TEST_F(InputRoadTest, ButtonLooksAndNotificationsOfAPressAndRelease)
{
    LButton* button = FindAs<LButton>("button");
    RCPtr<Listener> listener = Listener::Create();
    for (const char16_t* nid : {u"NID_MOUSE_DOWN", u"NID_MOUSE_UP", u"NID_LEFT_CLICK"})
        listener->Listen(button, nid);
    Move(200, 300);
    EXPECT_EQ(LookOf(button), 0);
    Move(20, 20);
    EXPECT_EQ(LookOf(button), 1) << "pointer over it";
    Press(20, 20);
    // The press may have given the button focus. If so, every following look is shifted by 3; for
    // example, pointer over becomes 1 + 3 = 4.
    const int32_t focus = button->HasFocus() ? 3 : 0;
    EXPECT_EQ(LookOf(button), 0 + focus) << "a press without movement keeps the normal look";
    // A 3-pixel move while held is enough to switch to the pressed look.
    Move(23, 20);
    EXPECT_EQ(LookOf(button), 2 + focus) << "pressed once the pointer moved";
    Move(200, 300);
    EXPECT_EQ(LookOf(button), 1 + focus) << "pressed with the pointer outside";
    // The pointer comes back inside before the release, so the release counts as a click. That is
    // why all three notifications appear, in this order.
    Move(25, 20);
    Release(25, 20);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"button:NID_MOUSE_DOWN", "button:NID_MOUSE_UP",
                                                          "button:NID_LEFT_CLICK"}));
    EXPECT_EQ(LookOf(button), 1 + focus);
    // With the button disabled, look 6 replaces both the hover and the focus offsets.
    button->SetEnabled(false);
    Move(20, 20);
    EXPECT_EQ(LookOf(button), 6) << "disabled whatever the pointer does";
}

TEST_F(InputRoadTest, ReturnOnTheFocusedButtonClicksAndOnAHiddenOneDoesNot)
{
    LButton* button = FindAs<LButton>("button");
    RCPtr<Listener> listener = Listener::Create();
    listener->Listen(button, u"NID_LEFT_CLICK");
    button->SetFocus(true);
    // After each Return the fake clock is advanced and idle work is run. The count is then taken
    // only after anything the key scheduled has had its chance to run.
    Key(Return);
    Advance(150);
    Idle();
    EXPECT_EQ(listener->events.size(), 1u);
    // Hiding the button does not take its focus away here. The second Return therefore still
    // reaches it and must not click it.
    button->SetVisible(false);
    Key(Return);
    Advance(150);
    Idle();
    EXPECT_EQ(listener->events.size(), 1u) << "a hidden button that kept the focus";
    // No idle request may be left pending by either key press.
    EXPECT_EQ(OpenIdleRequests(), 0);
}

TEST_F(InputRoadTest, TabMovesThroughNestedPanels)
{
    // Each row gives a control that has the focus, the key pressed, and the control expected to
    // hold the focus afterwards. Paths are slash-separated names from the window's top control.
    struct Row
    {
        const char* from;
        uint32_t key;
        const char* to;
    } rows[] = {
        {"button", Tab, "inner/a"},      {"inner/a", Tab, "inner/b"},
        {"inner/b", Tab, "after"},       // the last child of the nested panel leaves it; hidden is skipped
        {"inner/a", ShiftTab, "button"}, // the first child goes to the control before the panel
        {"inner/b", CtrlTab, "inner/b"}, // Ctrl+Tab goes straight up, and the top panel ignores it
        {"view/inView", Tab, "button"},  // the last of the top panel wraps to its first
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
        // Every row sets its own starting focus, so one failing row does not shift the rows after
        // it.
        Find(row.from)->SetFocus(true);
        // If the focus could not be set, the row would test nothing, so the row stops here.
        ASSERT_TRUE(Find(row.from)->HasFocus());
        Key(row.key);
        // On failure, reports which control really took the focus, or "none".
        EXPECT_TRUE(Find(row.to)->HasFocus()) << Utf8(
            window->root->GetFocusControl() ? window->root->GetFocusControl()->GetName() : String(u"none"));
    }
}

using PlainPanelTabTest = ControlsFixture;

// A panel whose visible contents hold nothing focusable must be passed over by Tab and Shift+Tab.
// The expected order is "first" 1, "labels" 2, "holder" 3, "last" 4.
TEST_F(PlainPanelTabTest, TabNeverStopsOnAPanelWithNothingToFocus)
{
    // The same wrapper as the fixture's focusable: the old layout is copied before it is replaced,
    // then the tab stop is set.
    const auto stop = [](Spec spec, int32_t tab)
    {
        auto layout = spec.layout;
        spec.layout = [layout, tab](LLayoutDescriptor& l)
        {
            layout(l);
            l.m_tabStop = tab;
        };
        return spec;
    };
    const auto button = [&](const char* name, double x, double y, int32_t tab)
    { return stop(Make("Framework.Button", name, At(x, y, 50, 20), {}, NumberedLooks(14)), tab); };
    const auto label = [](const char* name)
    { return Make("Framework.Label", name, At(0, 0, 80, 20), {}, NumberedLooks(1, true)); };
    // A page of labels, and a holder of two pages of which the shown one has only a label: as on
    // a tab control's first page.
    Create(
        {button("first", 10, 10, 1),
         stop(Make("Framework.Panel", "labels", At(10, 40, 200, 40), {label("note")}, NumberedLooks(1)), 2),
         stop(Make("Framework.Panel", "holder", At(10, 90, 200, 80),
                   {stop(Make("Framework.Panel", "shown", At(0, 0, 200, 80), {label("text")},
                              NumberedLooks(1)),
                         1),
                    stop(Make("Framework.Panel", "hidden", At(0, 0, 200, 80), {button("inside", 0, 0, 1)},
                              NumberedLooks(1)),
                         2)},
                   NumberedLooks(1)),
              3),
         button("last", 10, 200, 4)});
    // Only "holder/shown" is visible now, and it holds only a label. So both "labels" and "holder"
    // have nothing to stop on, and Tab goes from "first" straight to "last".
    Find("holder/hidden")->SetVisible(false);
    struct Row
    {
        const char* from;
        uint32_t key;
        const char* to;
    } rows[] = {
        {"first", Tab, "last"},
        {"last", ShiftTab, "first"},
    };
    // Gives the name of the focused control, for the failure messages.
    const auto focused = [&]
    {
        return Utf8(window->root->GetFocusControl() ? window->root->GetFocusControl()->GetName()
                                                    : String(u"none"));
    };
    for (const Row& row : rows)
    {
        Find(row.from)->SetFocus(true);
        Key(row.key);
        EXPECT_TRUE(Find(row.to)->HasFocus()) << row.from << " -> " << row.to << ": " << focused();
    }
    // Nor does a click's focus request land on it.
    Find("first")->SetFocus(true);
    // A direct focus request on the label-only panel must be refused.
    Find("labels")->SetFocus(true);
    EXPECT_FALSE(Find("labels")->HasFocus());
    // The page with a control is reached both ways once it shows.
    Find("holder/shown")->SetVisible(false);
    Find("holder/hidden")->SetVisible(true);
    for (const Row& row :
         {Row{"first", Tab, "holder/hidden/inside"}, Row{"last", ShiftTab, "holder/hidden/inside"}})
    {
        Find(row.from)->SetFocus(true);
        Key(row.key);
        EXPECT_TRUE(Find(row.to)->HasFocus()) << row.from << " -> " << row.to << ": " << focused();
    }
}

// "inView" does not take End or Home, so they reach the view's vertical bar as sibling keys. The
// client is 400 high and the view 200, so the bar value 1.0 maps to an offset of 400 − 200 = 200.
TEST_F(InputRoadTest, ScrollBarKeysArriveAsSiblingKeys)
{
    LPanel* view = FindAs<LPanel>("view");
    view->SetClientExtent(PointT<double>(150, 400));
    LScrollbar* vBar = view->GetVerticalBar().Get();
    Find("view/inView")->SetFocus(true);
    Key(End);
    EXPECT_EQ(vBar->GetValue(), 1.0);
    EXPECT_EQ(view->GetScrollOffset().y, 200);
    Key(Home);
    EXPECT_EQ(vBar->GetValue(), 0.0);
    EXPECT_EQ(view->GetScrollOffset().y, 0);
}

TEST_F(InputRoadTest, WheelOverTheViewScrollsIt)
{
    LPanel* view = FindAs<LPanel>("view");
    view->SetClientExtent(PointT<double>(150, 400));
    // (350, 100) lies inside the view, which spans x 300 to 500 and y 10 to 210. The two calls
    // differ only in their last argument: the first moves the offset down, and the second brings
    // it back to the top.
    Wheel(350, 100, 0, 0);
    EXPECT_GT(view->GetScrollOffset().y, 0);
    const double down = view->GetScrollOffset().y;
    Wheel(350, 100, 0, 1);
    EXPECT_EQ(view->GetScrollOffset().y, 0);
    (void)down;
}

// The view is 200 high and its client 400, so the thumb covers half of the 160-pixel channel: 80
// pixels.
TEST_F(InputRoadTest, DraggingTheThumbScrollsTheView)
{
    LPanel* view = FindAs<LPanel>("view");
    view->SetClientExtent(PointT<double>(150, 400));
    LScrollbar* vBar = view->GetVerticalBar().Get();
    LControl* thumb = vBar->GetThumb().Get();
    ASSERT_EQ(thumb->GetRect().height, 80) << "half the travel of 160";
    // The thumb in the window: view (300, 10), bar at x 184, channel at y 20.
    Press(300 + 184 + 8, 10 + 20 + 10);
    Move(300 + 184 + 8, 10 + 20 + 50);
    EXPECT_TRUE(vBar->IsDragging());
    // The pointer is now 90 pixels into the channel. Keeping the 10-pixel grip puts the thumb top
    // at 80, which is 160 − 80, the end of its travel. Hence value 1.0 and offset 200.
    Move(300 + 184 + 8, 10 + 20 + 90);
    EXPECT_EQ(thumb->GetRect().y, 80);
    EXPECT_EQ(vBar->GetValue(), 1.0);
    EXPECT_EQ(view->GetScrollOffset().y, 200);
    Release(300 + 184 + 8, 10 + 20 + 90);
    EXPECT_FALSE(vBar->IsDragging());
    // Look 1 here is the pointer-over look with no press.
    EXPECT_EQ(LookOf(thumb), 1) << "not pressed after the release, the pointer still over it";
}

TEST_F(InputRoadTest, APressInTheChannelPagesUntilRelease)
{
    LPanel* view = FindAs<LPanel>("view");
    // The view is 200 high against a client of 1000, so the thumb takes 200 / 1000 of the
    // 160-pixel channel.
    view->SetClientExtent(PointT<double>(150, 1000)); // thumb fraction 0.2: 32 of 160
    LScrollbar* vBar = view->GetVerticalBar().Get();
    LControl* channel = Find("view/vBar/channel");
    // Channel y 150 is well below the thumb, which spans 0 to 32 at value 0. A press there pages
    // towards the end.
    const PointT<int32_t> below(300 + 184 + 8, 10 + 20 + 150);
    Press(below.x, below.y);
    EXPECT_EQ(vBar->GetPagingDirection(), LScrollbar::PagingTowardsEnd);
    const double first = vBar->GetValue();
    // The press itself already pages once, before any time passes.
    EXPECT_GT(first, 0.0);
    // The pressed look over the paged part, the normal one elsewhere.
    EXPECT_EQ(channel->GetLookWeight(0), 1.0f);
    EXPECT_EQ(channel->GetLookWeight(1), 1.0f);
    // While the button stays down, advancing the clock and running idle work pages further.
    Advance(400);
    Idle();
    EXPECT_GT(vBar->GetValue(), first);
    Release(below.x, below.y);
    EXPECT_EQ(vBar->GetPagingDirection(), LScrollbar::PagingNone);
    EXPECT_EQ(LookOf(channel), 0);
    // The release stops the paging and leaves no idle request behind.
    EXPECT_EQ(OpenIdleRequests(), 0);
}

class DeepKeyTest : public ControlsFixture
{
};

// The focused button does not take the letter key. The key's route lists every control it was
// offered to, read back here as names from the focus outwards.
TEST_F(DeepKeyTest, AKeyNobodyTakesClimbsThroughThreePanelsInnermostFirst)
{
    Spec button = Make("Framework.Button", "deep", At(0, 0, 20, 20), {}, NumberedLooks(14));
    // Replaces the layout outright, placing the button and setting its tab stop, instead of
    // wrapping the spec's layout.
    button.layout = [](LLayoutDescriptor& l)
    {
        Place(l, 0, 0, 20, 20);
        l.m_tabStop = 1;
    };
    Create({Make("Framework.Panel", "p1", At(0, 0, 300, 300),
                 {Make("Framework.Panel", "p2", At(0, 0, 200, 200),
                       {Make("Framework.Panel", "p3", At(0, 0, 100, 100), {button})})})});
    Find("p1/p2/p3/deep")->SetFocus(true);
    ASSERT_TRUE(Find("p1/p2/p3/deep")->HasFocus());
    RCPtr<LKeyParam> key;
    LKeyParam::Create(key, KeyCode::FromParts(0x20410000u, 0, 1), 1); // A
    // Dispatched straight at the root instead of through Key(), so that the LKeyParam can be
    // inspected afterwards.
    window->root->DispatchKey(key);
    std::vector<std::string> route;
    for (int32_t i = 0; i < key->route.GetCount(); ++i)
        route.push_back(Utf8(dynamic_cast<LControl*>(key->route.GetAt(uint32_t(i)).Get())->GetName()));
    EXPECT_EQ(route, (std::vector<std::string>{"deep", "p3", "p2", "p1"}));
}

// The window's top control, a panel, reports no level of its own, while the panel created inside
// it does. A sibling key offered to the top panel is passed down into the nested panel.
TEST_F(DeepKeyTest, ATopPanelHasNoLevelOfItsOwnAndANestedOneForwardsSiblingKeys)
{
    Create({Make("Framework.Panel", "nested", At(0, 0, 300, 300), {VerticalBar("bar", 0, 0, 10, 100)})});
    auto* topPanel = dynamic_cast<LPanel*>(top.Get());
    auto* nested = FindAs<LPanel>("nested");
    EXPECT_FALSE(topPanel->HasOwnLevel());
    EXPECT_TRUE(nested->HasOwnLevel());
    // A sibling key offered by the top panel reaches the bar inside the nested panel.
    auto* bar = FindAs<LScrollbar>("nested/bar");
    bar->SetValue(0.5);
    RCPtr<LKeyParam> key;
    LKeyParam::Create(key, KeyCode::FromParts(0x20230000u, 0, 1), 1); // End
    // End must be reported as used and must move the bar from 0.5 to its end.
    EXPECT_EQ(top->ProcessSiblingKey(key), InputUse::Used);
    EXPECT_EQ(bar->GetValue(), 1.0);
}

// A bare application object: its hot-key table is the one the keys reach last.
class LShortcutTestApplication : public LApplicationBase<LShortcutTestApplication>
{
public:
    // Application used only for its hot-key table. The required overrides just return constants.
    LShortcutTestApplication()
        : LApplicationBase<LShortcutTestApplication>(nullptr, nullptr, u"/opt/test/app",
                                                     String(u"/nonexistent"))
    {
    }
    String GetSettingsVersion() override { return String(u"1"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }
};

// A key nobody in the tree takes, with a panel as the window's root control: the window's table
// first, then the application's.
TEST_F(DeepKeyTest, AKeyNobodyTakesUnderAPanelRootAsksTheWindowsShortcutsThenTheApplications)
{
    // The application is made before the window, so its hot-key manager is there when keys arrive.
    const RCPtr<LShortcutTestApplication> app(new LShortcutTestApplication());
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    // Flushed before any key, so the processing below handles only what these keys post.
    center->Flush();
    Spec button = Make("Framework.Button", "deep", At(0, 0, 20, 20), {}, NumberedLooks(14));
    button.layout = [](LLayoutDescriptor& l)
    {
        Place(l, 0, 0, 20, 20);
        l.m_tabStop = 1;
    };
    Create({Make("Framework.Panel", "inner", At(0, 0, 300, 300), {button})});
    ASSERT_TRUE(dynamic_cast<LPanel*>(top.Get()));
    // Builds a key word with the virtual key from bit 16 up, plus the key-down and Alt bits.
    const auto altKey = [](int32_t virtualKey)
    { return (uint32_t(virtualKey) << 16) | KeyCode::KeyDownBit | KeyCode::AltBit; };
    const uint32_t both = altKey(0x71);            // F2: in both tables
    const uint32_t applicationOnly = altKey(0x72); // F3
    const uint32_t windowOnly = altKey(0x73);      // F4
    // Each binding maps a key word to a notification name. The window's bindings post to the root
    // and the application's post to the application center.
    const RCPtr<LGlobalHotKeyManager>& windowKeys = window->root->GetHotKeyManager();
    ASSERT_TRUE(windowKeys);
    ASSERT_EQ(windowKeys->AddBinding(KeyCode::FromParts(both, 0, 1), String(u"NID_TEST_WINDOW_BOTH")), S_OK);
    ASSERT_EQ(windowKeys->AddBinding(KeyCode::FromParts(windowOnly, 0, 1), String(u"NID_TEST_WINDOW_ONLY")),
              S_OK);
    const RCPtr<LGlobalHotKeyManager>& appKeys = app->GetHotKeyManager();
    ASSERT_EQ(appKeys->AddBinding(KeyCode::FromParts(both, 0, 1), String(u"NID_TEST_APP_BOTH")), S_OK);
    ASSERT_EQ(appKeys->AddBinding(KeyCode::FromParts(applicationOnly, 0, 1), String(u"NID_TEST_APP_ONLY")),
              S_OK);
    const RCPtr<Listener> windowCommands = Listener::Create();
    windowCommands->Register(window->root.Get(), u"NID_TEST_WINDOW_BOTH");
    windowCommands->Register(window->root.Get(), u"NID_TEST_WINDOW_ONLY");
    const RCPtr<Listener> appCommands = Listener::Create();
    appCommands->Register(center.Get(), u"NID_TEST_APP_BOTH");
    appCommands->Register(center.Get(), u"NID_TEST_APP_ONLY");

    Find("inner/deep")->SetFocus(true);
    ASSERT_TRUE(Find("inner/deep")->HasFocus());
    // None of these keys is taken by the tree, so each one goes to the window's table first and
    // then to the application's. "both" stops at the window's table, which gives two window
    // commands and one application command.
    for (const uint32_t word : {both, applicationOnly, windowOnly})
        Key(word);
    // Posted commands arrive only when the root's queue and the center's queue are processed.
    window->root->ProcessEvents(false);
    center->Process(false);
    EXPECT_EQ(windowCommands->events.size(), 2u);
    // The application saw only its own F3 binding. Its "both" binding never fired, because the
    // window's table had already used that key.
    EXPECT_EQ(appCommands->events.size(), 1u);
    const auto names = [](const Listener& listener)
    {
        std::string all;
        for (const std::string& event : listener.events)
            all += event + ";";
        return all;
    };
    EXPECT_NE(names(*windowCommands).find("NID_TEST_WINDOW_BOTH"), std::string::npos)
        << names(*windowCommands);
    EXPECT_NE(names(*windowCommands).find("NID_TEST_WINDOW_ONLY"), std::string::npos)
        << names(*windowCommands);
    EXPECT_NE(names(*appCommands).find("NID_TEST_APP_ONLY"), std::string::npos) << names(*appCommands);

    // The listeners are unregistered and the application is shut down, so nothing registered here
    // outlives the test.
    windowCommands->UnregisterAll();
    appCommands->UnregisterAll();
    app->RunApplicationShutdown();
}

} // namespace
