// The built program's window under Xvfb with the simulated controller, driven as a user would with
// xdotool. The screen tells what it shows through its debug line ("-DEBUG_CONSOLE"); what the
// controller received is read from its transcript and flash file.
#include "MainWindow.h"
#include "ProgramFixture.h"

#include "Support/Processes.h"
#include "Support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Support/X11CloseMessage.h"

#include <csignal>
#include <sys/stat.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace apptest
{
class WindowRoadTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (const std::string why = UseTheWindowRoad({"xdotool"}); !why.empty())
            GTEST_SKIP() << why;
    }
    void TearDown() override { EndIfRunning(m_pid); }

    void Open(std::vector<std::string> args = {})
    {
        args.push_back("-DEBUG_CONSOLE");
        m_pid = Start(args);
        ASSERT_GT(m_pid, 0);
    }
    // Waits (up to 60 s: a whole run and the controller's reset on a loaded machine) for a screen
    // line holding every part; the line found, else empty.
    std::string WaitForScreen(const std::vector<std::string>& parts, size_t from = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::string output = m_runner.ReadOutput(m_pid);
            for (size_t at = output.find("screen: ", from); at != std::string::npos;
                 at = output.find("screen: ", at + 1))
            {
                const std::string line = output.substr(at, output.find('\n', at) - at);
                bool all = true;
                for (const std::string& part : parts)
                    all = all && line.find(part) != std::string::npos;
                if (all)
                {
                    m_seen = at + 1;
                    return line;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no screen line with " << parts.front() << "...\n" << m_runner.ReadOutput(m_pid);
        return std::string();
    }
    // A click at window coordinates, through the window system.
    void ClickAt(int x, int y)
    {
        ASSERT_EQ(VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                             "--name", WindowTitle, "mousemove", "--window", "%1",
                                             std::to_string(x), std::to_string(y), "click", "1"}),
                  0)
            << "no window to click at " << x << "," << y << "; the program said:\n"
            << m_runner.ReadOutput(m_pid);
    }
    // What a user does: once the window is shown, one click, then (bounded) the screen line with
    // every part that the click brings; the line, else empty. A window that does not answer the
    // first click fails the test: nothing is clicked again.
    std::string ClickAndWaitFor(int x, int y, const std::vector<std::string>& parts)
    {
        EXPECT_TRUE(WaitForWindowShown(m_pid)) << "the window was never shown\n"
                                               << m_runner.ReadOutput(m_pid);
        const size_t from = m_runner.ReadOutput(m_pid).size();
        ClickAt(x, y);
        if (HasFatalFailure())
            return std::string();
        return WaitForScreen(parts, from);
    }
    // The window's X11 id (0 when it is not there).
    Window FindWindow()
    {
        Display* display = XOpenDisplay(VX::Test::XvfbServer::GetDisplayName().c_str());
        if (!display)
            return 0;
        const Window window = FindWindowNamed(display, DefaultRootWindow(display), WindowTitle);
        XCloseDisplay(display);
        return window;
    }
    // Pixels of exactly that colour (0xRRGGBB) in a rectangle of the window.
    int CountPixels(int x, int y, int width, int height, unsigned long rgb)
    {
        Display* display = XOpenDisplay(VX::Test::XvfbServer::GetDisplayName().c_str());
        if (!display)
            return -1;
        int count = -1;
        // The window may not be mapped yet, or be going: such a read fails (-1), it does not end
        // the test through Xlib's default error handler.
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XWindowAttributes attributes{};
        if (const Window window = FindWindowNamed(display, DefaultRootWindow(display), WindowTitle);
            window && XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable)
            if (XImage* image =
                    XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap))
            {
                count = 0;
                for (int j = 0; j < height; ++j)
                    for (int i = 0; i < width; ++i)
                        count += (XGetPixel(image, i, j) & 0xFFFFFF) == rgb;
                XDestroyImage(image);
            }
        XSync(display, False);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return count;
    }
    // The window's place on the screen (xdotool's "Position: x,y").
    std::pair<int, int> WindowPosition()
    {
        Display* display = XOpenDisplay(VX::Test::XvfbServer::GetDisplayName().c_str());
        std::pair<int, int> at{-1, -1};
        if (!display)
            return at;
        if (const Window window = FindWindowNamed(display, DefaultRootWindow(display), WindowTitle))
        {
            Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &at.first, &at.second,
                                  &child);
        }
        XCloseDisplay(display);
        return at;
    }
    // What a user waits for before acting: the window shown, painted (its button row no longer the
    // black of a window not yet drawn), and holding the keyboard focus, as a window manager gives it.
    void WaitShown()
    {
        ASSERT_TRUE(WaitForWindowShown(m_pid)) << "the window was never shown\n"
                                               << m_runner.ReadOutput(m_pid);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Not yet readable (-1), or the button row still mostly black: not painted yet.
        int black = CountPixels(16, 272, 448, 32, 0x000000);
        for (; (black < 0 || black > 448 * 32 / 2) && std::chrono::steady_clock::now() < deadline;
             black = CountPixels(16, 272, 448, 32, 0x000000))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(black >= 0 && black <= 448 * 32 / 2) << "the window was never painted";
        Xdotool({"windowfocus", "--sync", "%1"});
    }
    // Waits for the line, then one xdotool command on the window exactly as given (no retries).
    void Xdotool(std::vector<std::string> command)
    {
        std::vector<std::string> argv{"timeout",       "20",     "xdotool",  "search", "--sync",
                                      "--onlyvisible", "--name", WindowTitle};
        argv.insert(argv.end(), command.begin(), command.end());
        ASSERT_EQ(VX::Test::XvfbServer::Run(argv), 0);
    }
    void Keys(const char* keys)
    {
        ASSERT_EQ(
            VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                       "--name", WindowTitle, "windowfocus", "--sync", "%1", "key", keys}),
            0);
    }

    // What a window manager's close box sends: WM_DELETE_WINDOW in a WM_PROTOCOLS message, once
    // the window is shown.
    void SendCloseMessage()
    {
        ASSERT_TRUE(WaitForWindowShown(m_pid)) << "the window was never shown\n"
                                               << m_runner.ReadOutput(m_pid);
        Display* display = XOpenDisplay(VX::Test::XvfbServer::GetDisplayName().c_str());
        ASSERT_TRUE(display);
        const Window window = FindWindowNamed(display, DefaultRootWindow(display), WindowTitle);
        EXPECT_NE(window, 0u) << "no window named " << WindowTitle;
        if (window)
            TestSupport::SendCloseMessage(display, window);
        XCloseDisplay(display);
    }
    // The user switches to another window and back: the keyboard focus leaves the window (long
    // enough for the toolkit to report it) and returns with the next key.
    void TakeTheFocusAway()
    {
        Display* display = XOpenDisplay(VX::Test::XvfbServer::GetDisplayName().c_str());
        ASSERT_TRUE(display);
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    // The image of the run: smaller ones keep the scenarios quick where the run's length does not matter.
    void UseImage(size_t size)
    {
        m_image = MakeImage(size);
        WriteFileBytes(m_imagePath, m_image);
    }
    // Ends the program with one click on EXIT, once the window is shown.
    ProgramResult Exit()
    {
        EXPECT_TRUE(WaitForWindowShown(m_pid)) << "the window was never shown\n"
                                               << m_runner.ReadOutput(m_pid);
        ClickAt(ExitX, ButtonY);
        EXPECT_TRUE(Ended(30000)) << "EXIT did not end the program\n" << m_runner.ReadOutput(m_pid);
        if (Alive())
            kill(m_pid, SIGKILL);
        ProgramResult r = m_runner.Wait(m_pid);
        m_pid = -1;
        return r;
    }
    // Waits (up to the time given) for the program to end by itself.
    bool Ended(int milliseconds = 10000)
    {
        return TestSupport::WaitFor([this] { return !Alive(); }, milliseconds);
    }
    bool Alive() const { return TestSupport::ProcessRunning(m_pid); }

    // The menu bar: its titles are 64 x 20 from the window's top-left corner, File then Options;
    // each menu hangs below its title in rows of 20 in the panel's colour.
    static constexpr int FileX = 30, OptionsX = 94, TitleY = 10;
    static constexpr unsigned long MenuBack = 0x242A31;
    // A strip of each menu's first row beside its text (File's from x 2, Options' from x 66); more
    // than half of it in the menu's colour while the menu shows. Waits up to 30 s for the state
    // after one action (nothing is done again meanwhile).
    bool MenuShows(int x, bool open)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int count = CountPixels(x, 22, 4, 16, MenuBack);
        while ((count > 32) != open && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            count = CountPixels(x, 22, 4, 16, MenuBack);
        }
        return (count > 32) == open;
    }

    int m_pid = -1;
    size_t m_seen = 0;
};

// The road a user takes: both versions, UPDATE FIRMWARE, the progress, no way out meanwhile, the
// success with the new version, EXIT.
TEST_F(WindowRoadTest, UpdateFromTheWindowAndExit)
{
    m_scenario.latencyMs = 2;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "image=1.10", "device_version=1.3"});
    const std::string busy = ClickAndWaitFor(
        UpdateX, ButtonY, {"d=8", "shown=abort,progress,", "process=LABEL_UPDATE_IN_PROGRESS"});
    EXPECT_EQ(busy.find("exit,"), std::string::npos) << busy;
    // Alt+F4 during the update is refused, and the screen says why: the program goes on to the end
    // of the run.
    Keys("alt+F4");
    WaitForScreen({"d=8", "process=LABEL_EXIT_REFUSED_DURING_UPDATE"}, m_seen);
    WaitForScreen({"progress="}, m_seen);
    WaitForScreen({"r=4", "process=LABEL_UPDATE_SUCCEEDED", "device_version=1.10"});
    EXPECT_EQ(m_image, Flash());
    const ProgramResult r = Exit();
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // Nothing ended the run early: the success line came before the end.
    EXPECT_NE(r.output.find("process=LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
    const size_t first = r.output.find("screen: progress=");
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screen: progress=", first + 1), std::string::npos) << "the bar never rose";
}

// The controller is pulled out during the run: the failure is said (never success, never "up to
// date"), and TRY AGAIN with the controller back updates it.
TEST_F(WindowRoadTest, DisconnectThenTryAgain)
{
    m_scenario.latencyMs = 1;
    fwsim::Fault pull;
    pull.block = 8;
    pull.occurrence = 1;
    pull.kind = fwsim::FaultKind::Disconnect;
    pull.absentFor = 1;
    m_scenario.faults.push_back(pull);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    const std::string failed = ClickAndWaitFor(UpdateX, ButtonY, {"r=2", "tryagain"});
    EXPECT_EQ(failed.find("SUCCEEDED"), std::string::npos) << failed;
    EXPECT_EQ(failed.find("NOT_NEEDED"), std::string::npos) << failed;
    // The controller comes back (a new scenario without the fault).
    m_scenario.faults.clear();
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    ClickAt(TryAgainX, ButtonY);
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "process=LABEL_READY_FOR_UPDATE"}, m_seen);
    ClickAt(UpdateX, ButtonY);
    WaitForScreen({"r=4", "process=LABEL_UPDATE_SUCCEEDED"}, m_seen);
    EXPECT_EQ(m_image, Flash());
}

// No controller at the start: the screen says how to connect it and offers SCAN FOR DEVICE; once
// it is plugged in, the scan finds it and the update is offered.
TEST_F(WindowRoadTest, ControllerAppearingLateIsFoundBySearchingAgain)
{
    UseImage(4096);
    // Plugged in just after the start-up search's ten looks: the first SCAN FOR DEVICE finds it.
    m_scenario.appearAt = 11;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=1 f=3 shown=exit,scan,", "device=LABEL_NO_DEVICE_FOUND"});
    EXPECT_EQ(CountCommands(0xC4), 0);
    ClickAndWaitFor(ScanX, ButtonY, {"r=0 d=7 f=3 shown=update,exit,", "device_version=1.3"});
    EXPECT_EQ(CountCommands(0xC1), 0) << "nothing is written before UPDATE FIRMWARE";
    EXPECT_FALSE(FlashWritten());
    EXPECT_EQ(Exit().exitStatus, 0);
}

// A search that takes long (no controller, each of the ten attempts a minute apart): the window
// shows at once that it is looking, with only EXIT and nothing focused; clicks where the other
// buttons stand start nothing, and EXIT ends the program at once, with nothing sent.
TEST_F(WindowRoadTest, ExitDuringALongSearchEndsAtOnce)
{
    m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "60000");
    m_scenario.present = false;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=2 f=3 shown=exit, ", "device=LABEL_SCANNING_FOR_DEVICE", "focus=-"});
    WaitShown();
    EXPECT_NE(FindWindow(), 0u);
    ClickAt(ScanX, ButtonY);
    ClickAt(TryAgainX, ButtonY);
    // Nothing has the focus while the search runs, even after the window had it away and back.
    TakeTheFocusAway();
    Keys("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Alive()) << "Return ended the program during the search";
    ClickAt(ExitX, ButtonY);
    EXPECT_TRUE(Ended(20000)) << "EXIT waited for the search";
    const ProgramResult r = m_runner.Wait(m_pid);
    m_pid = -1;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(r.output.find("screen: r=0 d=1"), std::string::npos) << "the search was not cut short";
    EXPECT_EQ(CountCommands(0xC4), 0);
    EXPECT_FALSE(FlashWritten());
}

// The start-up search finds a controller plugged in while the window already shows: the window
// says it looks, then offers the update.
TEST_F(WindowRoadTest, StartupSearchFindsALateController)
{
    UseImage(4096);
    m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "700");
    m_scenario.appearAt = 4;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=2 f=3 shown=exit, ", "device=LABEL_SCANNING_FOR_DEVICE"});
    WaitShown();
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "device_version=1.3", "focus=update"}, m_seen);
    EXPECT_EQ(CountCommands(0xC1), 0) << "nothing is written before UPDATE FIRMWARE";
    EXPECT_EQ(Exit().exitStatus, 0);
}

// The controller answers a block with a wrong reply: the failure is said with TRY AGAIN, never
// success; the run stopped there and was not finished.
TEST_F(WindowRoadTest, BadReplyIsShownAsAFailure)
{
    UseImage(4096);
    fwsim::Fault fault;
    fault.block = 50;
    fault.kind = fwsim::FaultKind::WrongReply;
    fault.replyByte = 0xF1;
    m_scenario.faults.push_back(fault);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    ClickAndWaitFor(UpdateX, ButtonY, {"r=2"});
    const std::string failed = WaitForScreen(
        {"r=2 d=4", "shown=exit,tryagain,", "error=LABEL_UPDATE_FAILED_PART_WRITTEN", "focus=tryagain"});
    EXPECT_EQ(failed.find("update,"), std::string::npos) << failed;
    EXPECT_EQ(CountCommands(0xC3), 0) << "a failed run was finished";
    EXPECT_EQ(CountCommands(0xC2), 51);
    const ProgramResult r = Exit();
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output.find("LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
}

// The run goes to its end but the controller still reports its old version afterwards: not a
// success; TRY AGAIN is offered.
TEST_F(WindowRoadTest, VersionUnchangedAfterTheRunIsNotSuccess)
{
    UseImage(4096);
    m_scenario.versionAfter.reset();
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    ClickAndWaitFor(UpdateX, ButtonY, {"r=4"});
    WaitForScreen({"r=4 d=5", "shown=exit,tryagain,", "process=LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
                   "device_version=1.3"});
    EXPECT_EQ(CountCommands(0xC3), 1);
    EXPECT_EQ(m_image, Flash());
    const ProgramResult r = Exit();
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.output.find("LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
}

// The controller already has the image's version: "up to date", no update offered, and the
// program ends at once on the close message without touching the device. Allowing downgrades
// ("-ALWAYS_UPDATE") offers the update again.
TEST_F(WindowRoadTest, ImageNotNewerIsNotOffered)
{
    UseImage(4096);
    m_scenario.version = ImageVersionByte;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=exit, ", "error=LABEL_UPDATE_NOT_NEEDED"});
    // The close box ends it: nothing runs.
    SendCloseMessage();
    EXPECT_TRUE(Ended(30000)) << "the close message was refused with no update running";
    if (Alive())
        kill(m_pid, SIGKILL);
    const ProgramResult r = m_runner.Wait(m_pid);
    m_pid = -1;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(CountCommands(0xC1), 0);
    EXPECT_FALSE(FlashWritten());

    Open({ImageOption(), "-ALWAYS_UPDATE"});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "process=LABEL_READY_FOR_DOWNGRADE_UPDATE"});
    EXPECT_EQ(Exit().exitStatus, 0);
}

// The image is missing: the screen says so and offers SELECT FIRMWARE FILE; the file dialog (a
// stand-in for zenity) gives the image, with the application table's title and filter, and the
// chosen image is the one written.
TEST_F(WindowRoadTest, MissingImageIsChosenWithTheFileDialog)
{
    UseImage(4096);
    // Slow enough for the updating screen to be seen before the end.
    m_scenario.latencyMs = 2;
    const std::string stubs = m_temp.File("stubs");
    mkdir(stubs.c_str(), 0700);
    const std::string argsFile = m_temp.File("zenity-args");
    {
        std::ofstream zenity(stubs + "/zenity");
        zenity << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argsFile << "'\necho '" << m_imagePath << "'\n";
    }
    chmod((stubs + "/zenity").c_str(), 0700);
    const char* path = std::getenv("PATH");
    m_runner.SetEnv("PATH", stubs + ":" + (path ? path : "/usr/bin:/bin"));

    Open({"-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin")});
    const std::string missing =
        WaitForScreen({"r=0 d=7 f=1 shown=exit,selectfile,", "file=LABEL_FIRMARE_FILE_INVALID"});
    EXPECT_NE(missing.find("process=-"), std::string::npos)
        << "an update is asked for without an image: " << missing;
    ClickAndWaitFor(SelectFileX, ButtonY, {"r=0 d=7 f=3 shown=update,exit,", "image=1.10"});
    std::ifstream argsIn(argsFile);
    const std::string args((std::istreambuf_iterator<char>(argsIn)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("--title=Select Firmware File\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--file-filter=Firmware Files (*.bin) |"), std::string::npos) << args;
    EXPECT_NE(args.find("--file-filter=All files (*.*) |"), std::string::npos) << args;
    ClickAndWaitFor(UpdateX, ButtonY, {"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED"});
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(Exit().exitStatus, 0);
}

// After a good run File > Select Firmware File gives an empty image: the screen describes that
// image (no result, no TRY AGAIN), and the run's image chosen again shows no success without a run.
TEST_F(WindowRoadTest, ImageChosenAfterAGoodRunStartsAfresh)
{
    constexpr int SelectItemX = 40, SelectItemY = 30;
    UseImage(4096);
    const std::string stubs = m_temp.File("stubs"), answer = m_temp.File("answer"),
                      empty = m_temp.File("empty.bin");
    mkdir(stubs.c_str(), 0700);
    std::ofstream(empty).close();
    {
        std::ofstream zenity(stubs + "/zenity");
        zenity << "#!/bin/sh\ncat '" << answer << "'\n";
    }
    chmod((stubs + "/zenity").c_str(), 0700);
    const char* path = std::getenv("PATH");
    m_runner.SetEnv("PATH", stubs + ":" + (path ? path : "/usr/bin:/bin"));

    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    ClickAndWaitFor(UpdateX, ButtonY, {"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED"});
    WaitShown();
    std::ofstream(answer) << empty << "\n";
    ClickAt(FileX, TitleY);
    ClickAt(SelectItemX, SelectItemY);
    const std::string refused = WaitForScreen({"r=0 d=5 f=1", "file=LABEL_FIRMARE_FILE_INVALID"}, m_seen);
    EXPECT_EQ(refused.find("tryagain"), std::string::npos) << refused;
    EXPECT_NE(refused.find("process=-"), std::string::npos) << refused;

    std::ofstream(answer) << m_imagePath << "\n";
    ClickAt(FileX, TitleY);
    ClickAt(SelectItemX, SelectItemY);
    const std::string again = WaitForScreen({"r=0 d=5 f=3"}, m_seen);
    EXPECT_EQ(again.find("LABEL_UPDATE_SUCCEEDED"), std::string::npos) << again;
    EXPECT_EQ(Exit().exitStatus, 0);
}

// A 16 MiB image chosen with SELECT FIRMWARE FILE while the address space is short (`ulimit -v`
// from 40 to 64 MB): where its bytes find no room, the image cannot be read, the engine's log says
// memory ran out, the screen shows the image as unusable and the window stays, to end by EXIT with
// 0. Where the window cannot open or the image fits, the row shows nothing more.
TEST_F(WindowRoadTest, AnImageWithoutMemoryForItsBytesKeepsTheWindow)
{
    const std::string big = m_temp.File("big.bin");
    WriteFileBytes(big, MakeImage(16 * 1024 * 1024));
    const std::string stubs = m_temp.File("stubs"), ran = m_temp.File("dialog-ran");
    mkdir(stubs.c_str(), 0700);
    {
        std::ofstream zenity(stubs + "/zenity");
        zenity << "#!/bin/sh\n: > '" << ran << "'\necho '" << big << "'\n";
    }
    chmod((stubs + "/zenity").c_str(), 0700);
    const char* path = std::getenv("PATH");
    m_runner.SetEnv("PATH", stubs + ":" + (path ? path : "/usr/bin:/bin"));
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    // A font cache of the test's own, made whole first: fontconfig short of memory may write what it
    // could not read, and the machine's cache must be left as it was.
    if (!VX::Test::XvfbServer::HasProgram("fc-cache"))
    {
        GTEST_SKIP() << "no fc-cache beside Xvfb";
    }
    ASSERT_EQ(MakeOwnFontCache(), 0);
    const std::string readLine = "image: " + big + ", 16777216 bytes";
    const std::string refusedLine = "image: " + big + " cannot be used: ";
    const std::string memoryLine = refusedLine + "it cannot be read: the program ran out of memory";

    int memoryRows = 0;
    for (int megabytes = 40; megabytes <= 64; megabytes += 4)
    {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        unlink(ran.c_str());
        m_pid = m_runner.Start(
            "/bin/sh", {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" \"$@\"",
                        FLASHWRIGHT_PROGRAM, "-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin"),
                        "-DEBUG_CONSOLE"});
        ASSERT_GT(m_pid, 0);
        const auto output = [this] { return m_runner.ReadOutput(m_pid); };
        const auto has = [&](const std::string& part) { return output().find(part) != std::string::npos; };
        // The window up with the image missing; else the start-up failed under this limit (and
        // may show its failure's box).
        if (!TestSupport::WaitFor([&] { return has("f=1 shown=exit,selectfile,") || !Alive(); }, 30000) ||
            !Alive())
        {
            // SIGTERM ends a start-up whose failure's box is up.
            if (Alive())
            {
                kill(m_pid, SIGTERM);
            }
            if (!Ended(10000))
            {
                kill(m_pid, SIGKILL);
            }
            m_runner.Wait(m_pid);
            m_pid = -1;
            continue;
        }
        WaitShown();
        ClickAt(SelectFileX, ButtonY);
        EXPECT_TRUE(TestSupport::WaitFor([&] { return access(ran.c_str(), F_OK) == 0 || !Alive(); }, 30000))
            << "the click on SELECT FIRMWARE FILE was not taken\n"
            << output();
        TestSupport::WaitFor([&] { return has(readLine) || has(refusedLine) || !Alive(); }, 30000);
        if (has(refusedLine))
        {
            ++memoryRows;
            EXPECT_TRUE(has(memoryLine)) << output();
            EXPECT_TRUE(Alive()) << "the window ended:\n" << output();
            if (Alive())
            {
                // The screen after the read: the image unusable, SELECT FIRMWARE FILE offered again.
                const std::string text = output();
                const size_t at = text.rfind("screen: ");
                const std::string last =
                    at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
                EXPECT_NE(last.find("f=1 shown=exit,selectfile,"), std::string::npos) << last;
                EXPECT_NE(last.find("file=LABEL_FIRMARE_FILE_INVALID"), std::string::npos) << last;
                EXPECT_EQ(Exit().exitStatus, 0) << output();
                continue;
            }
        }
        // Read whole, the image leaves the window as it would any image; a window that ended once
        // the image was chosen failed.
        EXPECT_TRUE(Alive()) << "the window ended after the image was chosen:\n" << output();
        if (Alive())
        {
            Exit();
        }
        else
        {
            m_runner.Wait(m_pid);
            m_pid = -1;
        }
    }
    if (memoryRows == 0)
    {
        GTEST_SKIP() << "under none of the limits did the window open and the image find no room";
    }
}

// Return pressed on the window while the file dialog is open is dropped, not delivered once the
// dialog is cancelled: with the focus on UPDATE FIRMWARE no update starts, with the focus on SELECT
// FIRMWARE FILE no second dialog opens. The stand-in dialog stays open until the test cancels it;
// a click on File once it has returned shows that what came after the dialog was taken.
TEST_F(WindowRoadTest, ReturnPressedWhileTheFileDialogIsOpenIsDropped)
{
    constexpr unsigned long MenuBack = 0x242A31;
    constexpr int FileX = 30, TitleY = 10, SelectItemX = 40, SelectItemY = 30;
    struct Case
    {
        const char* name;
        bool imageUsable; // the focus sits on UPDATE FIRMWARE; else on SELECT FIRMWARE FILE
        bool fromTheMenu; // File > Select Firmware File; else the SELECT FIRMWARE FILE button
    };
    const Case cases[] = {
        {"focus on UPDATE FIRMWARE, dialog from the menu", true, true},
        {"focus on SELECT FIRMWARE FILE, dialog from its button", false, false},
    };
    UseImage(4096);
    const std::string stubs = m_temp.File("stubs");
    mkdir(stubs.c_str(), 0700);
    const std::string opened = m_temp.File("dialog-opened"), cancel = m_temp.File("dialog-cancel"),
                      runs = m_temp.File("dialog-runs");
    {
        // Open until told to cancel (at most a minute).
        std::ofstream zenity(stubs + "/zenity");
        zenity << "#!/bin/sh\necho run >> '" << runs << "'\n: > '" << opened << "'\ni=0\n"
               << "while [ ! -e '" << cancel << "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
               << "exit 1\n";
    }
    chmod((stubs + "/zenity").c_str(), 0700);
    const char* path = std::getenv("PATH");
    m_runner.SetEnv("PATH", stubs + ":" + (path ? path : "/usr/bin:/bin"));

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::string& file : {opened, cancel, runs})
            unlink(file.c_str());
        if (c.imageUsable)
        {
            Open({ImageOption()});
            WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "focus=update"});
        }
        else
        {
            Open({"-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin")});
            WaitForScreen({"r=0 d=7 f=1 shown=exit,selectfile,", "focus=selectfile"});
        }
        WaitShown();
        if (c.fromTheMenu)
        {
            ClickAt(FileX, TitleY);
            ClickAt(SelectItemX, SelectItemY);
        }
        else
        {
            ClickAt(SelectFileX, ButtonY);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(opened) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(std::filesystem::exists(opened)) << "the dialog never opened\n"
                                                     << m_runner.ReadOutput(m_pid);
        Keys("Return");
        // The screen is drawn again once the dialog has returned (nothing else moves meanwhile).
        const size_t beforeCancel = m_runner.ReadOutput(m_pid).size();
        std::ofstream(cancel).close();
        WaitForScreen({"screen: r="}, beforeCancel);

        ClickAt(FileX, TitleY);
        int menu = CountPixels(2, 22, 4, 16, MenuBack);
        const auto shown = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (menu <= 32 && std::chrono::steady_clock::now() < shown)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            menu = CountPixels(2, 22, 4, 16, MenuBack);
        }
        EXPECT_GT(menu, 32) << "the click on File after the dialog was not taken";
        const std::string output = m_runner.ReadOutput(m_pid);
        EXPECT_EQ(output.find(" d=8 "), std::string::npos) << "an update started:\n" << output;
        EXPECT_EQ(CountCommands(0xC1), 0) << "the controller was told to begin an update";
        std::ifstream runsIn(runs);
        const std::string ran((std::istreambuf_iterator<char>(runsIn)), std::istreambuf_iterator<char>());
        EXPECT_EQ(ran, "run\n") << "the dialog opened again";
        ClickAt(FileX, TitleY);
        EXPECT_EQ(Exit().exitStatus, 0);
        m_pid = -1;
    }
}

// A zenity in a folder another user can write, first on PATH, is never started, nor is an empty
// entry searched: the window says the dialog cannot be opened, stderr says why, and the image stays
// as it was (none).
TEST_F(WindowRoadTest, FileDialogProgramOthersCouldPlantIsNotStarted)
{
    const std::string planted = m_temp.File("planted");
    mkdir(planted.c_str(), 0700);
    chmod(planted.c_str(), 0777);
    const std::string ran = m_temp.File("planted-ran");
    {
        std::ofstream zenity(planted + "/zenity");
        zenity << "#!/bin/sh\n: > '" << ran << "'\necho '" << m_imagePath << "'\n";
    }
    chmod((planted + "/zenity").c_str(), 0755);
    // An empty entry, and a folder of our own without the program: no usable zenity at all (one
    // installed on the machine must not open either).
    const std::string empty = m_temp.File("bin");
    mkdir(empty.c_str(), 0700);
    m_runner.SetEnv("PATH", planted + "::" + empty);

    Open({"-ABSOLUTE_FIRMWARE_FILE_PATH=" + m_temp.File("none.bin")});
    WaitForScreen({"r=0 d=7 f=1 shown=exit,selectfile,", "file=LABEL_FIRMARE_FILE_INVALID"});
    WaitShown();
    const size_t before = m_runner.ReadOutput(m_pid).size();
    ClickAt(SelectFileX, ButtonY);
    const std::string after = WaitForScreen({"screen: r="}, before);
    EXPECT_NE(after.find(" f=1 "), std::string::npos) << "the image changed: " << after;
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the planted zenity ran";
    EXPECT_NE(
        m_runner.ReadOutput(m_pid).find("the file dialog cannot be opened: zenity was not found in a PATH "
                                        "folder that only this user or root can change"),
        std::string::npos)
        << m_runner.ReadOutput(m_pid);
    EXPECT_EQ(Exit().exitStatus, 0);
}

// "-START_UPDATE_AUTOMATICALLY": the window opens on the running update, with no EXIT; the close
// message (a window manager's close box) is refused meanwhile; the run ends in success.
TEST_F(WindowRoadTest, AutomaticStartOpensOnTheUpdateAndRefusesTheCloseMessage)
{
    // 4,096 blocks: the run outlasts the close message's way to the window.
    UseImage(64 * 1024);
    m_scenario.latencyMs = 2;
    Open({ImageOption(), "-START_UPDATE_AUTOMATICALLY"});
    // The window opens while it looks for the controller; the update starts once it is found.
    const std::string first = WaitForScreen({"screen: r="});
    EXPECT_NE(first.find("device=LABEL_SCANNING_FOR_DEVICE"), std::string::npos) << first;
    const std::string updating = WaitForScreen({"shown=abort,progress,"}, m_seen);
    EXPECT_EQ(updating.find("exit,"), std::string::npos) << updating;
    EXPECT_TRUE(WaitForCommands(0xC1, 1));
    WaitForScreen({"progress="}, m_seen);
    const size_t beforeClose = m_runner.ReadOutput(m_pid).size();
    SendCloseMessage();
    WaitForScreen({"d=8", "process=LABEL_EXIT_REFUSED_DURING_UPDATE"}, beforeClose);
    WaitForScreen({"progress="}, m_seen);
    WaitForScreen({"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED", "device_version=1.10"});
    EXPECT_EQ(m_image, Flash());
    const ProgramResult r = Exit();
    EXPECT_EQ(r.exitStatus, 0) << r.output;
}

// ABORT during the run: "Update aborted.", the controller left in update mode without the
// finishing command; TRY AGAIN offers the update again (the half-written controller reports the
// new version, yet is not "up to date") and the second run succeeds.
TEST_F(WindowRoadTest, AbortThenTryAgainUpdates)
{
    // 4,096 blocks at 2 ms each: the run outlasts the click on ABORT on a busy machine.
    UseImage(64 * 1024);
    m_scenario.latencyMs = 2;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    ClickAndWaitFor(UpdateX, ButtonY, {"d=8", "shown=abort,progress,"});
    WaitForScreen({"progress="}, m_seen);
    ClickAt(AbortX, ButtonY);
    WaitForScreen({"r=3 d=7", "shown=exit,tryagain,", "process=LABEL_UPDATE_ABORTED"});
    EXPECT_EQ(CountCommands(0xC3), 0) << "a cancelled run was finished";
    EXPECT_LT(CountCommands(0xC2), int(m_image.size() / 16));
    ClickAt(TryAgainX, ButtonY);
    const std::string again =
        WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "device_version=1.10"}, m_seen);
    EXPECT_EQ(again.find("LABEL_UPDATE_NOT_NEEDED"), std::string::npos) << again;
    ClickAndWaitFor(UpdateX, ButtonY, {"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED"});
    EXPECT_EQ(CountCommands(0xC3), 1);
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(Exit().exitStatus, 0);
}

// A controller at 2.0 downgraded to the 1.10 image ("-ALWAYS_UPDATE") that still reports 2.0
// after the run: the run ended, but the screen never calls it a success (as the silent road's 13).
TEST_F(WindowRoadTest, VersionKeptAfterADowngradeIsNotSuccess)
{
    UseImage(4096);
    m_scenario.version = 0x20;
    m_scenario.versionAfter = 0x20;
    Open({ImageOption(), "-ALWAYS_UPDATE"});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "device_version=2.0", "focus=update"});
    WaitShown();
    ClickAt(UpdateX, ButtonY);
    const std::string end = WaitForScreen({"r=4 d=5", "process=LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL"});
    EXPECT_NE(end.find("device_version=2.0"), std::string::npos) << end;
    EXPECT_NE(end.find("focus=tryagain"), std::string::npos) << end;
    const ProgramResult r = Exit();
    EXPECT_EQ(r.output.find("LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
}

// After the run the controller restarts under ids the engine cannot see, and comes back in its own
// some seconds later: the screen asks it again until it answers and then shows the success.
TEST_F(WindowRoadTest, ControllerBackLateAfterTheRunIsAskedAgain)
{
    UseImage(4096);
    fwsim::Scenario away = m_scenario;
    away.afterFinish = fwsim::Mode::Normal;
    away.normalVendorId = away.vendorId;
    away.normalProductId = uint16_t(away.productId + 1);
    m_scenario = away;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    ClickAt(UpdateX, ButtonY);
    WaitForScreen({"r=4", "process=LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"});
    // It is asked and does not answer yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_runner.ReadOutput(m_pid).find("does not answer yet") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(m_runner.ReadOutput(m_pid).find("does not answer yet"), std::string::npos);
    EXPECT_EQ(m_runner.ReadOutput(m_pid).find("LABEL_UPDATE_SUCCEEDED"), std::string::npos);
    // Back in its own ids, with the image's version.
    fwsim::Scenario back = m_scenario;
    back.afterFinish = fwsim::Mode::Update;
    back.version = ImageVersionByte;
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), back));
    const std::string end =
        WaitForScreen({"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED", "device_version=1.10"});
    EXPECT_NE(end.find("focus=exit"), std::string::npos) << end;
    EXPECT_EQ(Exit().exitStatus, 0);
}

// One that never comes back within the wait: its success is unknown, never success; Next and TRY
// AGAIN are offered.
TEST_F(WindowRoadTest, ControllerNeverBackAfterTheRunIsUnknown)
{
    UseImage(4096);
    m_scenario.afterFinish = fwsim::Mode::Normal;
    m_scenario.normalVendorId = m_scenario.vendorId;
    m_scenario.normalProductId = uint16_t(m_scenario.productId + 1);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    ClickAt(UpdateX, ButtonY);
    const std::string end = WaitForScreen({"r=4 d=4", "shown=exit,tryagain,", "next,",
                                           "process=LABEL_UPDATE_SUCESS_UNKNOWN", "focus=tryagain"});
    const ProgramResult r = Exit();
    EXPECT_EQ(r.output.find("LABEL_UPDATE_SUCCEEDED"), std::string::npos) << r.output;
}

// A double-click on UPDATE FIRMWARE, made as a user makes it (two clicks 80 and 300 ms apart, no
// retry), and a double Return start one update and abort nothing: the run goes to its end.
TEST_F(WindowRoadTest, DoubleClickOrDoubleReturnOnUpdateNeverAborts)
{
    UseImage(16 * 1024);
    m_scenario.latencyMs = 1;
    const std::vector<std::vector<std::string>> ways = {
        {"mousemove", "--window", "%1", std::to_string(UpdateX), std::to_string(ButtonY), "click", "--repeat",
         "2", "--delay", "80", "1"},
        {"mousemove", "--window", "%1", std::to_string(UpdateX), std::to_string(ButtonY), "click", "--repeat",
         "2", "--delay", "300", "1"},
        {"windowfocus", "--sync", "%1", "key", "--delay", "150", "Return", "Return"},
        // Return held down: the key repeats, and still presses UPDATE FIRMWARE once.
        {"windowfocus", "--sync", "%1", "keydown", "Return", "sleep", "1.5", "keyup", "Return"},
    };
    for (const std::vector<std::string>& way : ways)
    {
        SCOPED_TRACE(way[0] + " " + way.back());
        std::remove(m_temp.File("flash.bin").c_str());
        Open({ImageOption()});
        WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "focus=update"});
        WaitShown();
        Xdotool(way);
        const std::string end = WaitForScreen({"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED"});
        EXPECT_EQ(CountCommands(0xC1), 1) << "one update started";
        EXPECT_EQ(CountCommands(0xC3), 1) << "and finished";
        EXPECT_EQ(m_image, Flash());
        const ProgramResult r = Exit();
        EXPECT_EQ(r.output.find("screen: r=3"), std::string::npos) << "aborted: " << r.output;
        EXPECT_EQ(r.exitStatus, 0);
    }
}

// The keyboard alone, from the start to the end: Return on UPDATE FIRMWARE, then Return on EXIT,
// where the focus is once the update succeeded.
TEST_F(WindowRoadTest, KeyboardOnlyUpdateToExit)
{
    UseImage(4096);
    // Slow enough for the updating screen to be seen before the end.
    m_scenario.latencyMs = 2;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "focus=update"});
    WaitShown();
    Keys("Return");
    const std::string busy = WaitForScreen({"d=8", "shown=abort,progress,"});
    EXPECT_NE(busy.find("focus=-"), std::string::npos) << "ABORT never takes the focus: " << busy;
    WaitForScreen({"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED", "focus=exit"});
    Keys("Return");
    EXPECT_TRUE(Ended(10000)) << "Return on EXIT did not end the program";
    const ProgramResult r = m_runner.Wait(m_pid);
    m_pid = -1;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(m_image, Flash());
}

// Away to another window and back during a run: no button has the keys, so Return aborts nothing.
TEST_F(WindowRoadTest, ReturnAfterComingBackToTheWindowNeverEndsARun)
{
    UseImage(16 * 1024);
    m_scenario.latencyMs = 2;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "focus=update"});
    WaitShown();
    Keys("Return");
    WaitForScreen({"d=8", "shown=abort,progress,", "focus=-"});
    TakeTheFocusAway();
    Keys("Return");
    TakeTheFocusAway();
    Keys("Return");
    WaitForScreen({"r=4 d=5", "process=LABEL_UPDATE_SUCCEEDED"});
    EXPECT_EQ(CountCommands(0xC3), 1) << "the run went to its end";
    EXPECT_EQ(m_image, Flash());
    const ProgramResult r = Exit();
    EXPECT_EQ(r.output.find("screen: r=3"), std::string::npos) << "aborted: " << r.output;
    EXPECT_EQ(r.exitStatus, 0);
}

// Focus per state: no controller (SCAN FOR DEVICE); the controller pulled out during the run
// (TRY AGAIN), then gone at TRY AGAIN (SCAN FOR DEVICE again, not EXIT); Return there scans.
TEST_F(WindowRoadTest, FocusFollowsTheAskedButton)
{
    UseImage(16 * 1024);
    m_scenario.latencyMs = 1;
    fwsim::Fault pull;
    pull.block = 8;
    pull.occurrence = 1;
    pull.kind = fwsim::FaultKind::Disconnect;
    m_scenario.faults.push_back(pull);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "focus=update"});
    WaitShown();
    Keys("Return");
    WaitForScreen(
        {"r=2", "shown=exit,tryagain,", "error=LABEL_UPDATE_FAILED_PART_WRITTEN", "focus=tryagain"});
    Keys("Return");
    WaitForScreen({"r=0 d=1", "shown=exit,scan,", "device=LABEL_NO_DEVICE_FOUND", "focus=scan"}, m_seen);
    // Plugged in again: Return scans and finds it, and the update is offered again.
    m_scenario.faults.clear();
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    Keys("Return");
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "focus=update"}, m_seen);
    WaitShown();
    EXPECT_EQ(Exit().exitStatus, 0);
}

// The window is moved, closed and opened again: it comes back where it was left. A place beyond a
// screen that has since shrunk brings it back onto the screen.
TEST_F(WindowRoadTest, WindowPlaceIsKeptPerUser)
{
    UseImage(4096);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    Xdotool({"windowmove", "--sync", "%1", "200", "150"});
    EXPECT_EQ(WindowPosition(), std::make_pair(200, 150));
    EXPECT_EQ(Exit().exitStatus, 0);
    const std::string record = m_temp.File("config") + "/Corvane/Flashwright/WP";
    struct stat info
    {
    };
    ASSERT_EQ(stat(record.c_str(), &info), 0) << record;

    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    EXPECT_EQ(WindowPosition(), std::make_pair(200, 150));
    EXPECT_EQ(Exit().exitStatus, 0);

    // Left at 5000, 4000 on a larger screen: back on this 1024 x 768 one.
    {
        std::ofstream out(record, std::ios::trunc);
        out << "5000 4000 480 320 0";
    }
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    const auto [x, y] = WindowPosition();
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + 480, 1024);
    EXPECT_LE(y + 340, 768);
    EXPECT_EQ(Exit().exitStatus, 0);
}

// A tip shows when the pointer rests on a button, after its wait; a key takes it away.
TEST_F(WindowRoadTest, ToolTipShowsOnHover)
{
    UseImage(4096);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    constexpr unsigned long TipBack = 0xEEF2F6;
    const int before = CountPixels(0, 200, 480, 140, TipBack);
    EXPECT_EQ(before, 0);
    Xdotool({"windowfocus", "--sync", "%1", "mousemove", "--window", "%1", std::to_string(ExitX),
             std::to_string(ButtonY - 4)});
    int shown = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown < 200 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shown = CountPixels(0, 200, 480, 140, TipBack);
    }
    EXPECT_GE(shown, 200) << "no tip near the pointer";
    Keys("shift");
    int gone = shown;
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (gone > 0 && std::chrono::steady_clock::now() < later)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gone = CountPixels(0, 200, 480, 140, TipBack);
    }
    EXPECT_EQ(gone, 0) << "a key leaves the tip on view";
    EXPECT_EQ(Exit().exitStatus, 0);
}
// The menu bar as a user meets it: File and Options open with a click and close with a click
// elsewhere, on their title again or on UPDATE FIRMWARE (which starts the run); Allow Downgrade
// offers the update of an image that is not newer, and its check mark follows the option. The
// menus are seen in the window's pixels: the bar's titles are 64 x 20 from the window's top-left
// corner, File then Options, and each menu hangs below its title in rows of 20 in the panel's
// colour over the product picture.
TEST_F(WindowRoadTest, MenusCloseOnAClickElsewhereAndAllowDowngradeFollowsTheOption)
{
    constexpr unsigned long CheckMark = 0xE8ECF0;
    UseImage(4096);
    m_scenario.version = ImageVersionByte;
    // 256 blocks at 20 ms each: the run lasts long enough for the screen to show it on a slow machine.
    m_scenario.latencyMs = 20;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=exit, ", "error=LABEL_UPDATE_NOT_NEEDED"});
    WaitShown();
    auto menuShows = [&](int x, bool open) { return MenuShows(x, open); };
    EXPECT_TRUE(menuShows(2, false)) << "no menu at the start";

    ClickAt(FileX, TitleY);
    EXPECT_TRUE(menuShows(2, true)) << "a click on File opens it";
    ClickAt(240, 190);
    EXPECT_TRUE(menuShows(2, false)) << "a click on the window's text closes it";
    ClickAt(FileX, TitleY);
    EXPECT_TRUE(menuShows(2, true));
    ClickAt(FileX, TitleY);
    EXPECT_TRUE(menuShows(2, false)) << "a second click on File closes it";

    ClickAt(OptionsX, TitleY);
    ASSERT_TRUE(menuShows(66, true)) << "a click on Options opens it";
    EXPECT_EQ(CountPixels(72, 26, 8, 8, CheckMark), 0) << "Allow Downgrade is not checked";
    ClickAt(130, 30);
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "process=LABEL_READY_FOR_DOWNGRADE_UPDATE"});
    EXPECT_TRUE(menuShows(66, false)) << "choosing Allow Downgrade closes the menu";
    ClickAt(OptionsX, TitleY);
    ASSERT_TRUE(menuShows(66, true));
    EXPECT_GT(CountPixels(72, 26, 8, 8, CheckMark), 32) << "Allow Downgrade shows its check mark";
    ClickAt(OptionsX, TitleY);
    EXPECT_TRUE(menuShows(66, false)) << "a second click on Options closes it";

    // UPDATE FIRMWARE clicked with File open: the menu closes and the run starts.
    ClickAt(FileX, TitleY);
    ASSERT_TRUE(menuShows(2, true));
    ClickAt(UpdateX, ButtonY);
    WaitForScreen({"d=8", "shown=abort,progress,"});
    EXPECT_TRUE(menuShows(2, false)) << "File closed when UPDATE FIRMWARE was clicked";
    WaitForScreen({"r=4"});
    EXPECT_TRUE(menuShows(2, false)) << "and stays closed after the run";
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(Exit().exitStatus, 0);
}

// A held press moves from one menu title to the next: pressed on File, dragged through its menu
// onto Options, which opens in File's place, and released over Allow Downgrade, which it chooses.
// Escape, Tab and Shift+Tab close an open menu.
TEST_F(WindowRoadTest, AHeldPressMovesBetweenMenuTitlesAndKeysCloseAMenu)
{
    UseImage(4096);
    m_scenario.version = ImageVersionByte;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=exit, ", "error=LABEL_UPDATE_NOT_NEEDED"});
    WaitShown();
    Xdotool({"mousemove", "--window", "%1", std::to_string(FileX), std::to_string(TitleY), "mousedown", "1"});
    ASSERT_TRUE(MenuShows(2, true)) << "the press opens File";
    Xdotool({"mousemove", "--window", "%1", "30", "40"});
    Xdotool({"mousemove", "--window", "%1", std::to_string(OptionsX), std::to_string(TitleY)});
    EXPECT_TRUE(MenuShows(2, false)) << "dragged onto Options, File closes";
    EXPECT_TRUE(MenuShows(66, true)) << "and Options opens";
    Xdotool({"mousemove", "--window", "%1", "130", "30", "mouseup", "1"});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "process=LABEL_READY_FOR_DOWNGRADE_UPDATE"});
    EXPECT_TRUE(MenuShows(66, false)) << "the release chose Allow Downgrade and closed the menu";
    for (const char* key : {"Escape", "Tab", "shift+Tab"})
    {
        ClickAt(FileX, TitleY);
        ASSERT_TRUE(MenuShows(2, true)) << key;
        Keys(key);
        EXPECT_TRUE(MenuShows(2, false)) << key << " closes File";
    }
    EXPECT_EQ(Exit().exitStatus, 0);
}

// During a run File > Select Firmware File and Options > Allow Downgrade cannot act: their labels
// are drawn in the disabled text colour, not the ordinary one, and are ordinary again once the
// run is over (here aborted). Each menu's first row holds the entry; its label starts 24 pixels
// into the row.
TEST_F(WindowRoadTest, TheFileAndDowngradeEntriesShowDisabledDuringARun)
{
    constexpr unsigned long TextLight = 0xE8ECF0, TextDisabled = 0x69727C;
    UseImage(16 * 1024);
    // 1,024 blocks at 50 ms each: the run outlasts the looks at both menus; ABORT ends it.
    m_scenario.latencyMs = 50;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    WaitShown();
    // Opens the menu, waits for its first row's label in the colour (up to 30 s), closes it again.
    // The label's pixels of exactly the colour; the other colour must have none.
    auto firstRowIn = [&](int titleX, int menuX, unsigned long colour, unsigned long other)
    {
        ClickAt(titleX, TitleY);
        EXPECT_TRUE(MenuShows(menuX, true));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int count = CountPixels(menuX + 22, 22, 90, 16, colour);
        while (count <= 4 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            count = CountPixels(menuX + 22, 22, 90, 16, colour);
        }
        const int others = CountPixels(menuX + 22, 22, 90, 16, other);
        ClickAt(titleX, TitleY);
        EXPECT_TRUE(MenuShows(menuX, false));
        return count > 4 && others == 0;
    };
    EXPECT_TRUE(firstRowIn(FileX, 2, TextLight, TextDisabled))
        << "Select Firmware File enabled before the run";
    EXPECT_TRUE(firstRowIn(OptionsX, 66, TextLight, TextDisabled))
        << "Allow Downgrade enabled before the run";

    ClickAndWaitFor(UpdateX, ButtonY, {"d=8", "shown=abort,progress,"});
    EXPECT_TRUE(firstRowIn(FileX, 2, TextDisabled, TextLight))
        << "Select Firmware File disabled during the run";
    EXPECT_TRUE(firstRowIn(OptionsX, 66, TextDisabled, TextLight))
        << "Allow Downgrade disabled during the run";

    ClickAt(AbortX, ButtonY);
    WaitForScreen({"r=3 d=7", "shown=exit,tryagain,"});
    EXPECT_TRUE(firstRowIn(FileX, 2, TextLight, TextDisabled))
        << "Select Firmware File enabled after the run";
    EXPECT_TRUE(firstRowIn(OptionsX, 66, TextLight, TextDisabled)) << "Allow Downgrade enabled after the run";
    EXPECT_EQ(Exit().exitStatus, 0);
}

} // namespace apptest

using namespace apptest;

// The image the screen showed is what UPDATE FIRMWARE writes: bytes put at its path after it was
// read (here by the user; another user could not, since such an image is refused) are not read.
TEST_F(WindowRoadTest, UpdateWritesTheImageAsItWasShownNotWhatItsPathHoldsLater)
{
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,", "image=1.10"});
    WriteFileBytes(m_imagePath, std::vector<uint8_t>(m_image.size(), 0x5A));
    ClickAndWaitFor(UpdateX, ButtonY, {"r=4", "process=LABEL_UPDATE_SUCCEEDED"});
    EXPECT_EQ(m_image, Flash());
}

// A controller another instance is updating (another session's runtime folder): the window asks it
// nothing, says it is in use and offers TRY AGAIN, which finds it free once that update is over.
TEST_F(WindowRoadTest, AControllerUpdatedElsewhereIsSaidToBeInUseUntilThatUpdateEnds)
{
    m_scenario.latencyMs = 2;
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    ProgramRunner silent;
    for (const auto& [name, value] : m_runner.GetEnv())
        silent.SetEnv(name, value);
    silent.UnsetEnv("DISPLAY");
    mkdir(m_temp.File("run2").c_str(), 0700);
    silent.SetEnv("XDG_RUNTIME_DIR", m_temp.File("run2"));
    silent.SetEnv("FWSIM_TRANSCRIPT", m_temp.File("transcript2"));
    silent.SetEnv("FWSIM_FLASH_OUT", m_temp.File("flash2.bin"));
    const int other = silent.Start(FLASHWRIGHT_PROGRAM, {"-SILENT", ImageOption()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t lines = 0;
    while (lines < 20 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream file(m_temp.File("transcript2"));
        lines = 0;
        for (std::string line; std::getline(file, line);)
            ++lines;
    }
    ASSERT_GE(lines, 20u) << "the other update never began";

    Open({ImageOption()});
    const std::string inUse = WaitForScreen({"d=4", "shown=exit,tryagain,", "error=LABEL_DEVICE_IN_USE"});
    EXPECT_FALSE(inUse.empty());
    EXPECT_EQ(0, CountCommands(0xC4)) << "the window asked a controller in use";
    const ProgramResult first = silent.Wait(other);
    EXPECT_EQ(0, first.exitStatus) << first.output;
    ClickAndWaitFor(TryAgainX, ButtonY, {"d=7", "shown=update,exit,", "process=LABEL_READY_FOR_UPDATE"});
}
namespace
{

// Keyboard only, without a window manager: during a search Alt+F4 ends the program as EXIT does.
TEST_F(WindowRoadTest, AltF4DuringASearchEndsTheProgram)
{
    m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "60000");
    m_scenario.present = false;
    Open({ImageOption()});
    WaitForScreen({"r=0 d=2 f=3 shown=exit, ", "device=LABEL_SCANNING_FOR_DEVICE", "focus=-"});
    WaitShown();
    Keys("Tab");
    // The window may be gone before xdotool lets the keys go: its status says nothing here.
    VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                               WindowTitle, "windowfocus", "--sync", "%1", "key", "alt+F4"});
    EXPECT_TRUE(Ended(20000)) << "Alt+F4 did not end the program during the search";
    const ProgramResult r = m_runner.Wait(m_pid);
    m_pid = -1;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_FALSE(FlashWritten());
}

// A settings file of binary garbage is kept beside as it was before the window's settings are
// saved over it, and the debug log says so.
TEST_F(WindowRoadTest, SettingsOfBinaryGarbageAreKeptBeside)
{
    const std::string folder = m_temp.File("config") + "/Corvane/Flashwright";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/UserSettings.ini";
    std::vector<uint8_t> garbage;
    for (int i = 0; i < 2048; ++i)
        garbage.push_back(uint8_t((i * 73 + 11) & 0xFF));
    WriteFileBytes(path, garbage);
    Open({ImageOption()});
    WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
    EXPECT_TRUE(ReadFileBytes(path + ".damaged") == garbage) << "the damaged file was not kept as it was";
    EXPECT_NE(m_runner.ReadOutput(m_pid).find("UserSettings.ini was not a settings file; it is kept as "),
              std::string::npos)
        << m_runner.ReadOutput(m_pid);
    const ProgramResult r = Exit();
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // The settings were written afresh, and the kept copy stays as it was.
    const std::vector<uint8_t> saved = ReadFileBytes(path);
    EXPECT_NE(std::string(saved.begin(), saved.end()).find("CurrentSkinIndex"), std::string::npos);
    EXPECT_TRUE(ReadFileBytes(path + ".damaged") == garbage);
}

// After a good run the controller comes back under its ids but does not answer: the window answers
// during the reset wait, and EXIT (a click) or Alt+F4 (keyboard only, without a window manager)
// ends the program then, before the wait has run out. The wait is made three minutes long, so that
// the one action always lands inside it.
TEST_F(WindowRoadTest, TheResetWaitForAMuteControllerLetsTheUserLeave)
{
    m_runner.SetEnv("FLASHWRIGHT_RESET_WAIT_MS", "180000");
    for (const bool keyboard : {false, true})
    {
        SCOPED_TRACE(keyboard ? "Alt+F4" : "EXIT");
        UseImage(4096);
        m_scenario.versionAfter = 0x1a;
        m_scenario.faults.clear();
        // The search's query and the run's closing one are answered; every later one is not.
        for (uint32_t n = 3; n <= 60; ++n)
        {
            fwsim::Fault fault;
            fault.command = fwsim::FaultCommand::Query;
            fault.occurrence = n;
            fault.kind = fwsim::FaultKind::NoReply;
            m_scenario.faults.push_back(fault);
        }
        Open({ImageOption()});
        WaitForScreen({"r=0 d=7 f=3 shown=update,exit,"});
        WaitShown();
        ClickAt(UpdateX, ButtonY);
        WaitForScreen({"process=LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"});
        // The window may be gone before xdotool lets the keys go: its status says nothing there.
        if (keyboard)
            VX::Test::XvfbServer::Run({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                       "--name", WindowTitle, "windowfocus", "--sync", "%1", "key",
                                       "alt+F4"});
        else
            ClickAt(ExitX, ButtonY);
        EXPECT_TRUE(Ended(60000)) << "the reset wait kept the program";
        const ProgramResult r = m_runner.Wait(m_pid);
        m_pid = -1;
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        // It ended during the wait: the wait never ran out into "success unknown".
        EXPECT_EQ(r.output.find("LABEL_UPDATE_SUCESS_UNKNOWN"), std::string::npos) << r.output;
    }
}

} // namespace
