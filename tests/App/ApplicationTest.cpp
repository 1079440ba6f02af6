// The updater's application object: its answers to the framework, settings files, start-up and
// the exit check.
#include "App/Application.h"
#include "ProgramRunner.h"
#include "RecordingEngine.h"
#include "VXFramework/Application/CursorName.h"
#include "VXFramework/Platform/DisplayServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <vector>
#include <string>

using namespace VX;
using apptest::Narrow;
using apptest::RecordingEngine;
using Engine = LUpdateEngineInterface;

namespace
{

// The application with a processor that drives a recording engine.
class TestApplication : public LApplication
{
public:
    // Null objects fill the first two constructor arguments; each instance drives the recording
    // engine passed in, which the fixture shares.
    TestApplication(const String& commandLine, const String& prefwardenFolder, RCPtr<RecordingEngine> fake)
        : LApplication(RCPtr<LRefCountedObject>(), RCPtr<LRefCountedObject>(), commandLine, prefwardenFolder),
          engine(std::move(fake))
    {
    }

    RCPtr<RecordingEngine> engine;

protected:
    // The processor runs on the recording engine, with "/opt/fw" as its folder.
    RCPtr<LUpdateProcessor> CreateUpdateProcessor() override
    {
        return RCPtr<LUpdateProcessor>(
            new LUpdateProcessor(RCPtr<LUpdateEngineInterface>(engine.Get()), String(u"/opt/fw")));
    }
    // No display here: the start-up's choice of the window is what these tests look at.
    void OpenWindowRoad() override { ++windowRoadOpened; }
    // Counts every attempt; without a display it fails with a message, which lets the start-up's
    // exit statuses be checked.
    bool OpenDisplay(std::string& problem) override
    {
        ++displayOpened;
        if (!hasDisplay)
            problem = "cannot open display :77";
        return hasDisplay;
    }

public:
    // Public so a test can set hasDisplay before the start-up and read the counts after it.
    int windowRoadOpened = 0;
    int displayOpened = 0;
    bool hasDisplay = true;
};

class ApplicationTest : public testing::Test
{
protected:
    // setenv with overwrite 1 moves both settings folders below the temporary folder, whatever the
    // environment held.
    void SetUp() override
    {
        // Settings folders below a temporary folder.
        setenv("VX_COMMON_APPDATA", m_temp.File("common").c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_temp.File("config").c_str(), 1);
        // ExitStatus is shared between tests, so each one starts and ends at 0.
        ExitStatus = 0;
    }
    void TearDown() override { ExitStatus = 0; }

    // The settings library folder defaults to the build's library directory; every application
    // shares m_engine, so a test that replaces the engine must do so before Make.
    RCPtr<TestApplication> Make(const char16_t* commandLine,
                                const char* prefwardenFolder = PREFWARDEN_LIBRARY_DIR)
    {
        return RCPtr<TestApplication>(
            new TestApplication(String(commandLine), String(prefwardenFolder), m_engine));
    }

    apptest::TempFolder m_temp;
    RCPtr<RecordingEngine> m_engine{new RecordingEngine()};
};

// Cursors as the display services make them: each picture made into a cursor is kept.
class CursorDisplay : public Platform::IDisplayServices
{
public:
    bool GetWorkArea(Platform::ScreenRect&) override { return false; }
    bool GetCursorPos(int32_t&, int32_t&) override { return false; }
    bool SetCursorPos(int32_t, int32_t) override { return false; }
    int32_t ShowCursor(bool) override { return 0; }
    // Records the request and answers with the address of systemCursor, so tests can compare
    // handles against it.
    Platform::CursorHandle GetSystemCursor(Platform::SystemCursor cursor) override
    {
        systemAsked.push_back(cursor);
        return &systemCursor;
    }
    Platform::CursorHandle CreateImageCursor(const Platform::PixelImage& image, int32_t hotX,
                                             int32_t hotY) override
    {
        // A deque keeps references to its elements valid as it grows, so each handle stays a
        // distinct, lasting address.
        made.push_back({image, hotX, hotY});
        return &made.back();
    }
    Platform::CursorHandle SetCursor(Platform::CursorHandle) override { return nullptr; }
    Platform::CursorHandle GetCurrentCursor() override { return nullptr; }
    // Reports every key as up and not toggled.
    void GetKeyState(int32_t, bool& down, bool& toggled) override { down = toggled = false; }

    struct Made
    {
        Platform::PixelImage image;
        int32_t hotX, hotY;
    };
    std::deque<Made> made;
    std::vector<Platform::SystemCursor> systemAsked;
    int systemCursor = 0;
};

TEST_F(ApplicationTest, DragCursorsAreTheProgramsOwnPicturesAndSplittersHaveNone)
{
    auto app = Make(u"");
    CursorDisplay display;
    app->SetDisplayServices(&display);

    const Platform::CursorHandle move = app->GetCursor(CursorName::DropMove);
    const Platform::CursorHandle copy = app->GetCursor(CursorName::DropCopy);
    ASSERT_NE(move, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(move, copy);
    // Asking again returns the same handle and makes no new picture, as the count of two below
    // confirms.
    EXPECT_EQ(app->GetCursor(CursorName::DropMove), move) << "made once";
    ASSERT_EQ(display.made.size(), 2u);
    for (const CursorDisplay::Made& m : display.made)
    {
        EXPECT_EQ(m.image.width, 32);
        EXPECT_EQ(m.image.height, 32);
        EXPECT_EQ(m.hotX, 16);
        EXPECT_EQ(m.hotY, 8);
        // Monochrome: black, white or clear.
        for (const uint32_t pixel : m.image.pixels)
        {
            // Pixels hold alpha in the top byte and colour in the low 24 bits.
            const uint32_t alpha = pixel >> 24, rgb = pixel & 0xFFFFFF;
            EXPECT_TRUE(alpha == 0 || (alpha == 0xFF && (rgb == 0 || rgb == 0xFFFFFF))) << std::hex << pixel;
        }
    }
    // Splitters, rotation and magnifiers have no cursor: null, with no system cursor asked for in
    // their place.
    for (const String* none : {&CursorName::SplitV, &CursorName::SplitH, &CursorName::Rotate,
                               &CursorName::Mag, &CursorName::MagPlus, &CursorName::MagMinus})
        EXPECT_EQ(app->GetCursor(*none), nullptr) << Narrow(*none);
    EXPECT_TRUE(display.systemAsked.empty()) << "no system cursor stands in for the program's own";

    // A standard cursor such as the I-beam comes from the display services, asked for once.
    EXPECT_EQ(app->GetCursor(CursorName::IBeam), &display.systemCursor);
    ASSERT_EQ(display.systemAsked.size(), 1u);
    EXPECT_EQ(display.systemAsked[0], Platform::SystemCursor::IBeam);
    // The display is a local, so the application lets go of it before the test ends.
    app->SetDisplayServices(nullptr);
}

TEST_F(ApplicationTest, AnswersTheFrameworkWithTheUpdatersNames)
{
    EXPECT_EQ("Halvek_DEVICE_FAMILY_NAME_String_Flashwright", Narrow(GetUniqueAppName()));
    // The same object comes back on every call.
    EXPECT_EQ(&GetUniqueAppName(), &GetUniqueAppName()) << "built once";

    auto app = Make(u"");
    EXPECT_EQ("1_0_0", Narrow(app->GetSettingsVersion()));
    EXPECT_EQ("mainControl", Narrow(app->GetMainControlName()));
    EXPECT_EQ(1, app->GetRendererType());
}

TEST_F(ApplicationTest, SettingsFilesOpenOnceEach)
{
    auto app = Make(u"");
    // Each kind opens a nonzero handle of its own; asking again gives the same handle, and kinds
    // other than the two give 0.
    const int32_t application = app->GetSettingsFile(SettingsFileApplication);
    const int32_t user = app->GetSettingsFile(SettingsFileUser);
    EXPECT_NE(0, application);
    EXPECT_NE(0, user);
    EXPECT_NE(application, user);
    EXPECT_EQ(application, app->GetSettingsFile(SettingsFileApplication));
    EXPECT_EQ(user, app->GetSettingsFile(SettingsFileUser));
    EXPECT_EQ(0, app->GetSettingsFile(2));
    EXPECT_EQ(0, app->GetSettingsFile(-1));
}

TEST_F(ApplicationTest, SettingsFilesWithoutTheLibraryAreNone)
{
    // A folder without the settings library gives 0 for both kinds instead of failing.
    auto app = Make(u"", m_temp.File("no-library-here").c_str());
    EXPECT_EQ(0, app->GetSettingsFile(SettingsFileApplication));
    EXPECT_EQ(0, app->GetSettingsFile(SettingsFileUser));
}

// Whether the settings library is mapped into this process now.
bool SettingsLibraryMapped()
{
    // Reads the memory map Linux keeps for the process and looks for the library's name on any
    // line.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libprefwarden") != std::string::npos)
            return true;
    return false;
}

// The status query opens no settings file and never updates: it maps no settings library and
// starts no worker thread; the library comes at the first use of the settings.
TEST_F(ApplicationTest, StatusRoadEndsStartUpWithoutWindow)
{
    // A device found in update mode ends the status query with exit status 3 and no window.
    m_engine->stateAfterRefresh = Engine::DeviceStateInUpdateMode;
    auto app = Make(u"flashwright -RETURN_UPDATE_MODE_STATUS");
    EXPECT_EQ(QuitResultSilent, app->RunApplicationStartup());
    EXPECT_EQ(3, ExitStatus);
    ASSERT_TRUE(app->GetUpdateProcessor());
    // The engine is initialised with the whole command line.
    EXPECT_EQ("flashwright -RETURN_UPDATE_MODE_STATUS", m_engine->initializedWith);
    EXPECT_FALSE(m_engine->Called("StartWorker"));
    EXPECT_FALSE(SettingsLibraryMapped());
    app->RunApplicationShutdown();
    EXPECT_FALSE(SettingsLibraryMapped());
    // The first settings file request, made after the shutdown, is what maps the library.
    EXPECT_NE(0, app->GetSettingsFile(SettingsFileUser));
    EXPECT_TRUE(SettingsLibraryMapped());
}

TEST_F(ApplicationTest, StartUpWantingTheWindowOpensTheWindowRoad)
{
    // A plain command line opens the window road once and starts nothing.
    auto app = Make(u"flashwright");
    EXPECT_EQ(S_OK, app->RunApplicationStartup());
    EXPECT_EQ(0, ExitStatus);
    EXPECT_EQ(1, app->windowRoadOpened);
    EXPECT_FALSE(m_engine->Called("StartUpdate"));
    app->RunApplicationShutdown();
}

// The window may fail to open after the command line started the update: the shutdown still
// waits for the run to end.
TEST_F(ApplicationTest, ShutdownWaitsForAnUpdateStartedAutomatically)
{
    // The engine's first wait answers E_FAIL; the two recorded waits show the shutdown waited
    // again.
    m_engine->waitResults = {E_FAIL};
    auto app = Make(u"flashwright -START_UPDATE_AUTOMATICALLY");
    EXPECT_EQ(S_OK, app->RunApplicationStartup());
    // The window's start-up search goes on in the background; the update starts once the screen
    // has settled it and the window is shown.
    EXPECT_FALSE(m_engine->Called("StartUpdate"));
    // The update starts only after the search is finished, the processor continues, and the loop
    // reports ready, in that order.
    ASSERT_EQ(S_OK, m_engine->FinishDeviceSearch());
    app->GetUpdateProcessor()->ContinueAfterStartupSearch();
    app->OnLoopReady();
    EXPECT_TRUE(m_engine->Called("StartUpdate"));
    app->RunApplicationShutdown();
    EXPECT_EQ(2u, m_engine->waitTimes.size()) << "waited until the run had ended";
    EXPECT_FALSE(m_engine->Called("CancelUpdate"));
    // The run ended on its own: no cancel, and the device is left out of update mode.
    EXPECT_EQ(Engine::DeviceStateNotInUpdateMode, m_engine->GetDeviceState());
}

// The window road's start-up search goes on in the background; an exit meanwhile is taken, and
// the shutdown stops the search (nothing is written during a search).
TEST_F(ApplicationTest, ShutdownStopsASearchStillLooking)
{
    auto app = Make(u"flashwright");
    EXPECT_EQ(S_OK, app->RunApplicationStartup());
    EXPECT_TRUE(m_engine->Called("StartDeviceSearch"));
    EXPECT_FALSE(m_engine->Called("RefreshDevices"));
    // The start-up leaves the search running: devices are not refreshed and the state stays
    // scanning.
    EXPECT_EQ(Engine::DeviceStateScanning, m_engine->GetDeviceState());
    EXPECT_TRUE(app->CanExit());
    app->RunApplicationShutdown();
    EXPECT_TRUE(m_engine->Called("CancelDeviceSearch"));
    EXPECT_FALSE(m_engine->Called("StartUpdate"));
}

// Without a display a start-up that needs the window ends with a status of its own, and one that
// leaves everything to the window touches nothing first.
TEST_F(ApplicationTest, WindowWantedWithoutDisplayEndsWithItsOwnStatus)
{
    struct Case
    {
        const char16_t* line;
        Engine::DeviceState found;
        int32_t status;
        bool searched;
    };
    // Plain and automatic-update lines need the window and end on the display before any search;
    // -SILENT with no device ends with its own status, and -SILENT_IF_UPDATE_NOT_NEEDED searches
    // first, then finds it needs the window.
    const Case cases[] = {
        {u"flashwright", Engine::DeviceStateNotInUpdateMode, ExitStatusCannotOpenDisplay, false},
        {u"flashwright -START_UPDATE_AUTOMATICALLY", Engine::DeviceStateNotInUpdateMode,
         ExitStatusCannotOpenDisplay, false},
        {u"flashwright -SILENT", Engine::DeviceStateNoDeviceFound, ExitStatusNoControllerNoDisplay, true},
        {u"flashwright -SILENT_IF_UPDATE_NOT_NEEDED", Engine::DeviceStateNotInUpdateMode,
         ExitStatusCannotOpenDisplay, true},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh SetUp and engine, so calls and statuses from one case don't reach
        // the next; the new engine must be in place before Make.
        SetUp();
        m_engine = RCPtr<RecordingEngine>(new RecordingEngine());
        m_engine->stateAfterRefresh = c.found;
        auto app = Make(c.line);
        app->hasDisplay = false;
        EXPECT_EQ(QuitResultSilent, app->RunApplicationStartup()) << Narrow(c.line);
        EXPECT_EQ(c.status, ExitStatus) << Narrow(c.line);
        EXPECT_EQ(0, app->windowRoadOpened) << Narrow(c.line);
        // A search shows as the engine having been initialised with a command line.
        EXPECT_EQ(c.searched, !m_engine->initializedWith.empty()) << Narrow(c.line);
        EXPECT_FALSE(m_engine->Called("StartUpdate")) << Narrow(c.line);
        app->RunApplicationShutdown();
    }
    // A silent update with its controller never asks for the display.
    SetUp();
    m_engine = RCPtr<RecordingEngine>(new RecordingEngine());
    m_engine->stateAfterRefresh = Engine::DeviceStateInUpdateMode;
    auto app = Make(u"flashwright -SILENT -ALWAYS_UPDATE");
    app->hasDisplay = false;
    app->RunApplicationStartup();
    // The display is never opened.
    EXPECT_EQ(0, app->displayOpened);
    EXPECT_TRUE(m_engine->Called("StartUpdate"));
    app->RunApplicationShutdown();
}

TEST_F(ApplicationTest, EngineFailureLeavesTheStartUp)
{
    // A failing engine initialisation leaves the start-up as FailedResultException with the exit
    // status still 0; the shutdown still runs afterwards.
    m_engine->initializeResult = E_FAIL;
    auto app = Make(u"flashwright -SILENT");
    EXPECT_THROW(app->RunApplicationStartup(), FailedResultException);
    EXPECT_EQ(0, ExitStatus);
    app->RunApplicationShutdown();
}

TEST_F(ApplicationTest, CanExitExceptWhileUpdating)
{
    m_engine->stateAfterRefresh = Engine::DeviceStateNoDeviceFound;
    auto app = Make(u"flashwright -RETURN_UPDATE_MODE_STATUS");
    // Before the start-up there is no processor and exit is allowed; after it, only the updating
    // state refuses.
    EXPECT_TRUE(app->CanExit()) << "no processor yet";
    app->RunApplicationStartup();
    EXPECT_TRUE(app->CanExit());
    m_engine->ForceState(Engine::DeviceStateUpdating);
    EXPECT_FALSE(app->CanExit());
    m_engine->ForceState(Engine::DeviceStateInUpdateMode);
    EXPECT_TRUE(app->CanExit());
    app->RunApplicationShutdown();
}

} // namespace
