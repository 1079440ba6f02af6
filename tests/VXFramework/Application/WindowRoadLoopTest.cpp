#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Application/WindowRoad.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/SingleInstance.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include "Support/FakeClock.h"
#include "Support/TempFolder.h"

#include <csignal>
#include <unistd.h>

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
        timeouts.push_back(timeout);
        if (pumps > 1000)
            throw std::logic_error("the loop never ended");
        // A wait with a time-out that no event ends lasts its whole time.
        if (clock && timeout != Platform::WaitForever)
            clock->now += timeout;
        if (script)
            script(pumps);
        if (blockWithoutTimeOut && timeout == Platform::WaitForever)
        {
            // Sleeps as the window system's wait does, until a wake arrives; the limit only ends a
            // test whose wake never comes.
            std::unique_lock<std::mutex> lock(mutex);
            sleeping = true;
            ++sleeps;
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::seconds(60), [this] { return woken; }))
                throw std::logic_error("the sleeping loop was never woken");
            woken = false;
            sleeping = false;
        }
        return 0;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++wakes;
        woken = true;
        // The next WaitUntilAsleep waits for the loop's next sleep.
        sleeping = false;
        changed.notify_all();
    }
    bool HasIdleRequests() override { return idleRequests; }
    double GetNextIdleTime() override
    {
        return nextIdleTime ? *nextIdleTime : IWindowRoad::GetNextIdleTime();
    }
    void WaitForWakes(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return wakes >= count; });
    }
    // Waits until the loop sleeps in PumpEvents without time-out for the after+1-th time or later;
    // the number of that sleep.
    int WaitUntilAsleep(int after)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return sleeping && sleeps > after; });
        return sleeps;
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
    std::vector<uint32_t> timeouts;
    bool hasMain = false;
    bool modal = false;
    bool idleRequests = false;
    // The controls' next idle time when set, else HasIdleRequests decides.
    std::optional<double> nextIdleTime;
    // Advanced by each wait's time-out when set.
    VX::Test::FakeClock* clock = nullptr;
    bool blockWithoutTimeOut = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool sleeping = false;
    bool woken = false;
    int sleeps = 0;
    int wakes = 0;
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
    VXRESULT ProcessRemoteCommandLine(const String& commandLine) override
    {
        remoteLines.push_back(commandLine.ToUTF8().GetData());
        if (exitOnRemoteLine)
            LNotificationCenterManager::GetApplicationCenter()->Post(
                LNotification::Create(u"NID_APP_EXIT_REQ"));
        return S_OK;
    }
    std::atomic<bool> canExit{true};
    int boxes = 0;
    std::vector<std::string> remoteLines;
    bool exitOnRemoteLine = false;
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
    // Nothing moves, so the loop waits for events without time-out; the accepted exit closes the
    // other windows, then the main window, and ends the loop at the next pass.
    EXPECT_EQ(road.pumps, 3);
    EXPECT_EQ(road.lastTimeout, Platform::WaitForever);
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

TEST(WindowedLoop, WaitsOneTickWhileSomethingMovesAndWithoutTimeOutOtherwise)
{
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    const uint32_t tick = Platform::WindowTickMilliseconds;
    const uint32_t forever = Platform::WaitForever;
    road.script = [&](int pump)
    {
        switch (pump)
        {
        case 2:
            // A notification arrives during the wait: the next pass delivers it, and the loop
            // keeps its tick while notifications come.
            LNotificationCenterManager::GetApplicationCenter()->Post(
                LNotification::Create(u"NID_TEST_PROGRESS"));
            break;
        case 4:
            // A control asks for idle passes (a tool tip's delay, a held scroll arrow).
            road.idleRequests = true;
            break;
        case 6:
            road.idleRequests = false;
            break;
        case 8:
            PostExitRequest();
            break;
        }
    };
    app->Run();
    const std::vector<uint32_t> expected = {forever, forever, tick, forever, tick, tick, forever, forever};
    EXPECT_EQ(road.timeouts, expected);
    app->RunApplicationShutdown();
}

TEST(WindowedLoop, WaitsAsLongAsTheNextIdleWakeTimeAndTicksOnlyForUntimedRequests)
{
    FakeWindowRoad road;
    VX::Test::FakeClock clock(5000);
    road.clock = &clock;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetClock(&clock);
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    const uint32_t tick = Platform::WindowTickMilliseconds;
    const uint32_t forever = Platform::WaitForever;
    const double infinity = std::numeric_limits<double>::infinity();
    // The application clock starts at 0: a caret shown now toggles at 0.5 s.
    road.nextIdleTime = 0.5;
    road.script = [&](int pump)
    {
        const double now = app->GetTime();
        switch (pump)
        {
        case 1:
            // The wait ended at the toggle; the caret, now hidden, shows again 0.3 s later.
            EXPECT_DOUBLE_EQ(now, 0.5);
            road.nextIdleTime = now + 0.3;
            break;
        case 2:
            // Not a whole millisecond away: the wait is rounded up, never ends early.
            road.nextIdleTime = now + 0.0125;
            break;
        case 3:
            // A wake time already passed: the loop does not wait.
            road.nextIdleTime = now - 1.0;
            break;
        case 4:
            // An untimed request (an animation) wants every tick, whatever else waits later.
            road.nextIdleTime = -infinity;
            break;
        case 5:
            // Only requests that never wake the loop themselves (a status bar's).
            road.nextIdleTime = infinity;
            break;
        case 6:
            // A notification during the wait keeps the tick for the next wait even with a far wake.
            road.nextIdleTime = now + 10.0;
            LNotificationCenterManager::GetApplicationCenter()->Post(
                LNotification::Create(u"NID_TEST_PROGRESS"));
            break;
        case 8:
            PostExitRequest();
            break;
        }
    };
    app->Run();
    // After the tick of wait 7 (33 ms), the far wake is 10 s - 33 ms away.
    const std::vector<uint32_t> expected = {500, 300, 13, 0, tick, forever, tick, 10000 - tick};
    ASSERT_GE(road.timeouts.size(), expected.size());
    EXPECT_EQ(std::vector<uint32_t>(road.timeouts.begin(), road.timeouts.begin() + 8), expected);
    app->RunApplicationShutdown();
    app->SetClock(nullptr);
}

TEST(WindowedLoop, RefusedExitAfterAFailedLoopIsAskedAgainEveryTick)
{
    FakeWindowRoad road;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    road.script = [&](int pump)
    {
        if (pump == 1)
            throw std::runtime_error("a handler failed");
        if (pump == 6)
            app->canExit = true;
    };
    app->Run();
    // Nothing posts when CanExit turns true here, so the loop must keep asking on its tick.
    ASSERT_GE(road.timeouts.size(), 6u);
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(road.timeouts[i], Platform::WindowTickMilliseconds) << "wait " << i;
    EXPECT_TRUE(Contains(road.calls, "close"));
    app->RunApplicationShutdown();
}

TEST(WindowedLoop, SleepingLoopWakesForAPostFromAnotherThreadASecondInstanceAndASignal)
{
    Platform::InstallTerminationHandlers();
    TestSupport::TempFolder folder;
    SingleInstanceGuard guard("wake-test", folder.Path());
    ASSERT_TRUE(guard.Acquire());
    ASSERT_TRUE(guard.IsListening());
    FakeWindowRoad road;
    road.blockWithoutTimeOut = true;
    const RCPtr<LWindowedTestApplication> app(new LWindowedTestApplication());
    app->SetWindowRoad(&road);
    app->SetInstanceGuard(&guard);
    ASSERT_EQ(app->RunApplicationStartup(), S_OK);
    app->canExit = false;
    std::thread other(
        [&]
        {
            // Each step begins while the loop sleeps: only the wake can bring it back.
            int sleep = road.WaitUntilAsleep(0);
            LNotificationCenterManager::GetApplicationCenter()->Post(
                LNotification::Create(u"NID_TEST_PROGRESS"));
            sleep = road.WaitUntilAsleep(sleep);
            SingleInstanceGuard second("wake-test", folder.Path());
            EXPECT_FALSE(second.Acquire());
            EXPECT_EQ(second.SendToFirstInstance("flashwright -SILENT"), S_OK);
            sleep = road.WaitUntilAsleep(sleep);
            // A termination signal while the program may not end wakes the loop and is kept: the
            // loop ticks, no longer sleeps, and ends once the program may.
            kill(getpid(), SIGTERM);
            road.WaitForWakes(3);
            app->canExit = true;
        });
    app->Run();
    other.join();
    EXPECT_EQ(app->remoteLines, std::vector<std::string>{"flashwright -SILENT"});
    EXPECT_TRUE(Contains(road.calls, "forward"));
    EXPECT_TRUE(Contains(road.calls, "close"));
    EXPECT_GE(road.wakes, 3);
    app->SetInstanceGuard(nullptr);
    app->RunApplicationShutdown();
}
