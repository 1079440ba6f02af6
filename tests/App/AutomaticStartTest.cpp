// -START_UPDATE_AUTOMATICALLY on the window road: the run begins only once the window that reports
// it is shown, whichever comes first, the controller found or the window up; no step of the
// window's start-up (its controls, its first drawing) can then fail under a run.
#include "App/Application.h"
#include "App/UpdateProcessor.h"
#include "ProgramRunner.h"
#include "RecordingEngine.h"
#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/Application/WindowRoad.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace VX;
using apptest::RecordingEngine;
using Engine = LUpdateEngineInterface;

namespace
{

// The position of the first call of that name in the engine's record; -1 when there is none.
int Position(const RecordingEngine& engine, const std::string& name)
{
    const auto found = std::find(engine.calls.begin(), engine.calls.end(), name);
    return found == engine.calls.end() ? -1 : int(found - engine.calls.begin());
}

// ---------------------------------------------------------------------------------------------
// The processor

struct GateCase
{
    const char* name;
    const char16_t* line;
    bool background;             // the window road's search in the background (else inside Initialize)
    bool shownFirst;             // the window is up before the search has settled
    Engine::DeviceState atShown; // the controller's state by the time the window shows
    bool starts;
};

void PrintTo(const GateCase& c, std::ostream* out)
{
    *out << c.name;
}

class AutomaticStartGate : public testing::TestWithParam<GateCase>
{
protected:
    void SetUp() override { ExitStatus = 0; }
    void TearDown() override { ExitStatus = 0; }
};

TEST_P(AutomaticStartGate, BeginsOnlyOnceTheWindowIsShown)
{
    const GateCase& c = GetParam();
    const RCPtr<RecordingEngine> engine(new RecordingEngine());
    engine->stateAfterRefresh = Engine::DeviceStateInUpdateMode;
    const RCPtr<LUpdateProcessor> processor(
        new LUpdateProcessor(RCPtr<Engine>(engine.Get()), String(u"/opt/fw")));
    processor->SetSearchInBackground(c.background);
    ASSERT_EQ(0, processor->Initialize(String(c.line))) << "the window road";
    EXPECT_FALSE(engine->Called("StartUpdate")) << "began inside the start-up";
    const auto settle = [&]
    {
        if (!c.background)
            return;
        ASSERT_EQ(S_OK, engine->FinishDeviceSearch());
        processor->ContinueAfterStartupSearch();
    };
    if (c.shownFirst)
    {
        processor->SetWindowShown();
        EXPECT_FALSE(engine->Called("StartUpdate")) << "began before the controller was found";
        engine->stateAfterRefresh = c.atShown;
        settle();
    }
    else
    {
        settle();
        EXPECT_FALSE(engine->Called("StartUpdate")) << "began before the window was shown";
        engine->ForceState(c.atShown);
        processor->SetWindowShown();
    }
    EXPECT_EQ(c.starts ? 1 : 0, engine->CallCount("StartUpdate"));
    // Once only: a window shown again (the loop entered anew) or a later search starts nothing.
    processor->SetWindowShown();
    processor->ContinueAfterStartupSearch();
    EXPECT_EQ(c.starts ? 1 : 0, engine->CallCount("StartUpdate"));
}

constexpr auto InUpdate = Engine::DeviceStateInUpdateMode;
constexpr auto Gone = Engine::DeviceStateNoDeviceFound;

const GateCase GateCases[] = {
    {"FoundThenShown", u"-START_UPDATE_AUTOMATICALLY", true, false, InUpdate, true},
    {"ShownThenFound", u"-START_UPDATE_AUTOMATICALLY", true, true, InUpdate, true},
    // The search before the decision (the roads that may end without a window) leaves the window
    // road to wait as well.
    {"SearchedFirstThenShown", u"-SILENT_IF_UPDATE_NOT_NEEDED -START_UPDATE_AUTOMATICALLY", false, false,
     InUpdate, true},
    // Asked again when the window shows: a controller gone meanwhile is not written to.
    {"ControllerGoneByThen", u"-START_UPDATE_AUTOMATICALLY", true, false, Gone, false},
    {"NoAutomaticStartAsked", u"", true, false, InUpdate, false},
};

INSTANTIATE_TEST_SUITE_P(Table, AutomaticStartGate, testing::ValuesIn(GateCases),
                         [](const testing::TestParamInfo<GateCase>& info)
                         { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The application, in the framework's order: the main window made, its controls built, shown,
// then the loop.

// The window steps, noted in the engine's record so that their order with its calls shows.
class RecordingRoad : public IWindowRoad
{
public:
    explicit RecordingRoad(RecordingEngine& engine) : m_engine(engine) {}

    VXRESULT CreateMainWindow(int32_t) override
    {
        m_engine.calls.push_back("window made");
        return S_OK;
    }
    VXRESULT CreateMainControl(const String&) override
    {
        m_engine.calls.push_back("controls built");
        // The screen settles the search while the window is being built (its notice delivered by
        // an idle pass of the build).
        if (whileBuilding)
            whileBuilding();
        return S_OK;
    }
    void ShowMainWindow() override { m_engine.calls.push_back("shown"); }
    bool HasMainWindow() override { return true; }
    void InvalidateMainWindow() override {}
    void CloseMainWindow() override { m_engine.calls.push_back("closed"); }
    void BringMainWindowForward() override {}
    bool ProcessWindowEvents(bool) override { return false; }
    void RequestCloseSecondaryWindows() override {}
    bool IsModalRunning() override { return false; }
    // The loop's first wait: the run ends, and the user asks to exit; or the window fails.
    int32_t PumpEvents(uint32_t) override
    {
        if (++pumps > 100)
            throw std::logic_error("the loop never ended");
        if (failsDrawing)
            throw std::bad_alloc();
        if (pumps == 1)
        {
            m_engine.WaitForUpdate(0);
            if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
                center->Post(LNotification::Create(Nid::AppExitRequest));
        }
        return 0;
    }

    std::function<void()> whileBuilding;
    // Memory runs out while the window draws.
    bool failsDrawing = false;
    int pumps = 0;

private:
    RecordingEngine& m_engine;
};

class RoadApplication : public LApplication
{
public:
    RoadApplication(const String& commandLine, RCPtr<RecordingEngine> fake)
        : LApplication(RCPtr<LRefCountedObject>(), RCPtr<LRefCountedObject>(), commandLine,
                       String(PREFWARDEN_LIBRARY_DIR)),
          engine(std::move(fake)), road(*engine)
    {
    }

    RCPtr<RecordingEngine> engine;
    RecordingRoad road;

protected:
    RCPtr<LUpdateProcessor> CreateUpdateProcessor() override
    {
        return RCPtr<LUpdateProcessor>(
            new LUpdateProcessor(RCPtr<LUpdateEngineInterface>(engine.Get()), String(u"/opt/fw")));
    }
    void OpenWindowRoad() override { SetWindowRoad(&road); }
    bool OpenDisplay(std::string&) override { return true; }
};

class AutomaticStartWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("VX_COMMON_APPDATA", m_temp.File("common").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_temp.File("config").c_str(), 1);
        ExitStatus = 0;
    }
    void TearDown() override { ExitStatus = 0; }

    apptest::TempFolder m_temp;
};

// The controller is found while the controls are still being built: the run waits until the
// window has been shown, then begins before the loop's first wait, and the program ends once the
// run is over and the exit is asked for.
TEST_F(AutomaticStartWindow, RunBeginsAfterTheWindowIsShown)
{
    for (const bool foundWhileBuilding : {true, false})
    {
        SCOPED_TRACE(foundWhileBuilding ? "found while the controls are built" : "found before the window");
        const RCPtr<RecordingEngine> engine(new RecordingEngine());
        engine->stateAfterRefresh = Engine::DeviceStateInUpdateMode;
        const RCPtr<RoadApplication> app(new RoadApplication(
            String(foundWhileBuilding
                       ? u"flashwright -START_UPDATE_AUTOMATICALLY"
                       : u"flashwright -SILENT_IF_UPDATE_NOT_NEEDED -START_UPDATE_AUTOMATICALLY"),
            engine));
        app->road.whileBuilding = [&]
        {
            if (!app->GetUpdateProcessor()->IsStartupSearchPending())
                return;
            ASSERT_EQ(S_OK, engine->FinishDeviceSearch());
            app->GetUpdateProcessor()->ContinueAfterStartupSearch();
        };
        ASSERT_EQ(S_OK, app->RunApplicationStartup());
        ASSERT_EQ(S_OK, app->CreateMainWindow(app->GetRendererType()));
        ASSERT_EQ(S_OK, app->CreateMainControl());
        EXPECT_FALSE(engine->Called("StartUpdate")) << "began while the window was being built";
        app->ShowMainWindow();
        EXPECT_FALSE(engine->Called("StartUpdate")) << "began before the loop took the window";
        app->Run();
        const int shown = Position(*engine, "shown");
        const int started = Position(*engine, "StartUpdate");
        ASSERT_GE(started, 0) << "the automatic update never began";
        EXPECT_LT(shown, started);
        EXPECT_EQ(1, app->road.pumps) << "the run did not begin before the loop's first wait";
        EXPECT_GE(Position(*engine, "closed"), 0) << "the exit asked for was not taken";
        app->RunApplicationShutdown();
    }
}

// The window fails on its thread (memory ran out while it drew) during the run: the process does
// not end with the run, which goes on to its end without the window; then the program says why and
// how the update ended, and ends with its status. Idle, it ends at once.
TEST_F(AutomaticStartWindow, WindowThatFailsLetsTheRunEndAndSaysHow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [](bool updating)
    {
        const RCPtr<RecordingEngine> engine(new RecordingEngine());
        engine->stateAfterRefresh = Engine::DeviceStateInUpdateMode;
        // The run goes on for a few more waits after the window failed.
        if (updating)
            engine->waitResults = {E_FAIL, E_FAIL, E_FAIL};
        const RCPtr<RoadApplication> app(new RoadApplication(
            String(updating ? u"flashwright -SILENT_IF_UPDATE_NOT_NEEDED -START_UPDATE_AUTOMATICALLY"
                            : u"flashwright -SILENT_IF_UPDATE_NOT_NEEDED"),
            engine));
        app->road.failsDrawing = true;
        if (FAILED(app->RunApplicationStartup()) || FAILED(app->CreateMainWindow(app->GetRendererType())) ||
            FAILED(app->CreateMainControl()))
            std::exit(100);
        app->ShowMainWindow();
        app->Run();
        std::exit(101);
    };
    EXPECT_EXIT(run(true), testing::ExitedWithCode(ExitStatusWindowFailed),
                "the window failed: the program ran out of memory.*the firmware update goes on without the "
                "window.*the update ran to its end.*ending, since the window failed");
    EXPECT_EXIT(
        run(false), testing::ExitedWithCode(ExitStatusWindowFailed),
        "the window failed: the program ran out of memory\nflashwright: ending, since the window failed");
}

} // namespace
