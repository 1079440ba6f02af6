#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Application/WindowRoad.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <csignal>

using namespace VX;

namespace
{

// Records what the application asks of its windows; each pump runs the next scripted step.
class FakeWindowRoad : public IWindowRoad
{
public:
    VXRESULT CreateMainWindow(int32_t rendererType) override
    {
        calls.push_back("create " + std::to_string(rendererType));
        hasMain = true;
        return S_OK;
    }
    VXRESULT CreateMainControl(const String& name) override
    {
        calls.push_back("control " + std::string(name.ToUTF8().GetData()));
        return S_OK;
    }
    void ShowMainWindow() override { calls.push_back("show"); }
    bool HasMainWindow() override { return hasMain; }
    void InvalidateMainWindow() override { calls.push_back("invalidate"); }
    void CloseMainWindow() override
    {
        calls.push_back("close");
        hasMain = false;
    }
    void BringMainWindowForward() override { calls.push_back("forward"); }
    bool ProcessWindowEvents(bool) override { return false; }
    void RequestCloseSecondaryWindows() override { calls.push_back("close others"); }
    int32_t PumpEvents(uint32_t timeout) override
    {
        ++pumps;
        lastTimeout = timeout;
        if (pumps > 1000)
            throw std::logic_error("the loop never ended");
        if (script)
            script(pumps);
        return 0;
    }
    bool IsModalRunning() override { return modal; }
    bool GetActiveWindowPointer(int32_t& x, int32_t& y, int32_t& buttons) override
    {
        if (!windowActive)
            return false;
        x = pointer[0];
        y = pointer[1];
        buttons = windowButtons;
        return true;
    }

    bool windowActive = false;
    int32_t pointer[2] = {0, 0};
    int32_t windowButtons = 0;
    std::vector<std::string> calls;
    std::function<void(int)> script;
    int pumps = 0;
    uint32_t lastTimeout = 0;
    bool hasMain = false;
    bool modal = false;
};

class LWindowedTestApplication : public LApplicationBase<LWindowedTestApplication>
{
public:
    LWindowedTestApplication()
        : LApplicationBase<LWindowedTestApplication>(nullptr, nullptr, u"/opt/fw/test",
                                                     String(u"/nonexistent"))
    {
    }
    String GetSettingsVersion() override { return String(u"1"); }
    String GetMainControlName() override { return String(u"mainControl"); }
    int32_t GetRendererType() override { return 1; }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    bool CanExit() override { return canExit; }
    int32_t MessageBox(const String&, const String&, uint32_t) override
    {
        ++boxes;
        return 1;
    }
    bool canExit = true;
    int boxes = 0;
};

// The window system's pointer and buttons, as a test sets them.
class FakeDisplay : public Platform::IDisplayServices
{
public:
    bool GetWorkArea(Platform::ScreenRect&) override { return false; }
    bool GetCursorPos(int32_t& x, int32_t& y) override
    {
        x = pointer[0];
        y = pointer[1];
        return true;
    }
    bool SetCursorPos(int32_t, int32_t) override { return false; }
    int32_t ShowCursor(bool) override { return 0; }
    Platform::CursorHandle GetSystemCursor(Platform::SystemCursor) override { return nullptr; }
    Platform::CursorHandle SetCursor(Platform::CursorHandle) override { return nullptr; }
    Platform::CursorHandle GetCurrentCursor() override { return nullptr; }
    void GetKeyState(int32_t virtualKey, bool& down, bool& toggled) override
    {
        down = (virtualKey == VirtualKey::LButton && (buttons & 1)) ||
               (virtualKey == VirtualKey::MButton && (buttons & 2)) ||
               (virtualKey == VirtualKey::RButton && (buttons & 4));
        toggled = false;
    }

    int32_t pointer[2] = {0, 0};
    int32_t buttons = 0;
};

void PostExitRequest()
{
    LNotificationCenterManager::GetApplicationCenter()->Post(LNotification::Create(u"NID_APP_EXIT_REQ"));
}

bool Contains(const std::vector<std::string>& calls, const std::string& call)
{
    for (const std::string& c : calls)
        if (c == call)
            return true;
    return false;
}

} // namespace

TEST(WindowedLoop, MainWindowRoadFromStartToAcceptedExit)
{
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    ASSERT_EQ(app->CreateMainWindow(app->GetRendererType()), S_OK);
    ASSERT_EQ(app->CreateMainControl(), S_OK);
    app->ShowMainWindow();
    road.script = [](int pump)
    {
        if (pump == 3)
            PostExitRequest();
    };
    app->Run();
    // The loop waits one window tick at a time; the accepted exit closes the other windows, then
    // the main window, and ends the loop at the next pass.
    EXPECT_EQ(road.pumps, 3);
    EXPECT_EQ(road.lastTimeout, 33u);
    const std::vector<std::string> expected = {"create 1",   "control mainControl", "show",
                                               "invalidate", "close others",        "close"};
    EXPECT_EQ(road.calls, expected);
    EXPECT_TRUE(app->IsExiting());
    app->RunApplicationShutdown();
}

TEST(WindowedLoop, CloseRequestsAreRefusedWhileTheProgramCannotEnd)
{
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    bool closedEarly = false;
    road.script = [&](int pump)
    {
        if (Contains(road.calls, "close"))
            closedEarly = true;
        // The close box, Alt+F4 and a quit from the session all arrive as exit requests.
        if (pump == 2 || pump == 4)
            PostExitRequest();
        if (pump == 6)
            app->canExit = true;
        if (pump == 7)
            PostExitRequest();
    };
    app->Run();
    EXPECT_EQ(road.pumps, 7);
    EXPECT_FALSE(closedEarly);
    EXPECT_TRUE(Contains(road.calls, "close"));
    app->RunApplicationShutdown();
}

TEST(WindowedLoop, TerminationSignalsAreExitRequestsKeptUntilTheProgramMayEnd)
{
    Platform::InstallTerminationHandlers();
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    bool closedEarly = false;
    road.script = [&](int pump)
    {
        if (pump == 2)
            std::raise(SIGTERM);
        if (pump < 5 && Contains(road.calls, "close"))
            closedEarly = true;
        // The work that held the exit back is over; no further signal comes.
        if (pump == 5)
            app->canExit = true;
    };
    app->Run();
    // The signal did not end the program while it could not end, and was not dropped either: the
    // program ended in order as soon as it could.
    EXPECT_FALSE(closedEarly);
    EXPECT_GE(road.pumps, 5);
    EXPECT_LE(road.pumps, 6);
    EXPECT_TRUE(Contains(road.calls, "close"));
    app->RunApplicationShutdown();

    // Idle, a signal ends the program at the next pass.
    FakeWindowRoad idleRoad;
    const RCPtr<LWindowedTestApplication> idle(new LWindowedTestApplication());
    idle->SetWindowRoad(&idleRoad);
    ASSERT_EQ(idle->RunApplicationStartup(), S_OK);
    idleRoad.script = [&](int pump)
    {
        if (pump == 2)
            std::raise(SIGINT);
    };
    idle->Run();
    EXPECT_EQ(idleRoad.pumps, 2);
    EXPECT_TRUE(Contains(idleRoad.calls, "close"));
    idle->RunApplicationShutdown();
}

TEST(WindowedLoop, LoopThatFailsKeepsRunningUntilTheProgramMayEnd)
{
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    bool closedEarly = false;
    road.script = [&](int pump)
    {
        if (pump == 2)
            throw std::runtime_error("a handler failed");
        if (pump < 10 && Contains(road.calls, "close"))
            closedEarly = true;
        if (pump == 10)
            app->canExit = true;
    };
    app->Run();
    // The failure was reported once; the windows stayed while the program could not end, and the
    // exit it asked for came as soon as it could.
    EXPECT_EQ(app->boxes, 1);
    EXPECT_FALSE(closedEarly);
    EXPECT_GE(road.pumps, 10);
    EXPECT_LE(road.pumps, 11);
    EXPECT_TRUE(Contains(road.calls, "close"));
    EXPECT_FALSE(app->IsExitPending());
    app->RunApplicationShutdown();
}

TEST(WindowedLoop, LoopThatFailsWhileTheProgramMayEndEndsAtOnce)
{
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    road.script = [](int pump)
    {
        if (pump == 1)
            throw std::runtime_error("a handler failed");
    };
    app->Run();
    EXPECT_EQ(road.pumps, 1);
    EXPECT_EQ(app->boxes, 1);
    EXPECT_TRUE(Contains(road.calls, "close"));
    app->RunApplicationShutdown();
}

TEST(WindowedLoop, WithoutWindowRoadTheMainWindowIsNotAvailable)
{
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    EXPECT_EQ(app->CreateMainWindow(1), E_NOTIMPL);
    EXPECT_EQ(app->CreateMainControl(), E_NOTIMPL);
}

TEST(WindowedLoop, PointerAndButtonsComeFromTheActiveWindowElseFromTheWindowSystem)
{
    FakeWindowRoad road;
    FakeDisplay display;
    display.pointer[0] = 700;
    display.pointer[1] = 20;
    display.buttons = 4 | 1;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetDisplayServices(&display);
    app->SetWindowRoad(&road);
    int32_t x = -1;
    int32_t y = -1;
    // No window of the program is active: the window system answers (the right and left buttons
    // by their key state).
    EXPECT_EQ(app->GetCursorPos(x, y), S_OK);
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(app->GetMouseButtons(), 5);
    road.windowActive = true;
    road.pointer[0] = 150;
    road.pointer[1] = 260;
    road.windowButtons = 2;
    EXPECT_EQ(app->GetCursorPos(x, y), S_OK);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 260);
    EXPECT_EQ(app->GetMouseButtons(), 2);
}
