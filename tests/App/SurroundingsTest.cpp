// The built program under faults of its surroundings: a log reader that goes away, a display that
// is lost or never there, a single-instance guard another user or a long path would defeat, a peer
// that stalls on the hand-over socket, signals during a windowed update. Each test runs the
// program against the simulated controller and reads what the controller received.
#include "MainWindow.h"
#include "ProgramFixture.h"
#include "Support/OwnXvfb.h"

#include "App/Application.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Platform/Display.h"
#include "Support/OtherUser.h"
#include "Support/Processes.h"
#include "Support/XvfbServer.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest
{
namespace
{

// A child process with its own environment, optionally with its output going into a pipe this side
// reads.
struct Child
{
    int pid = -1;
    int output = -1; // the read end of its stdout and stderr, when piped
};

Child Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, bool piped,
            const std::string& outputFile = {})
{
    int pipeFds[2] = {-1, -1};
    if (piped && pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const TestSupport::ExecStrings envp(TestSupport::ExecStrings::Environment(env));
    const TestSupport::ExecStrings argp(argv);

    const int pid = fork();
    if (pid == 0)
    {
        // A group of its own, so that what it starts ends with it.
        setpgid(0, 0);
        if (piped)
        {
            dup2(pipeFds[1], 1);
            dup2(pipeFds[1], 2);
        }
        else if (!outputFile.empty())
        {
            const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execve(argp.Get()[0], argp.Get(), envp.Get());
        _exit(127);
    }
    if (piped)
        close(pipeFds[1]);
    return Child{pid, pipeFds[0]};
}

// Its exit status, -1 when it did not exit; a child that has hung is ended and fails the test.
int WaitStatus(int pid, int* signal = nullptr)
{
    int status = 0;
    if (!TestSupport::WaitForChild(pid, &status))
    {
        ADD_FAILURE() << "pid " << pid << " had not ended after " << TestSupport::ProcessEndBoundMs / 1000
                      << " s; it was ended";
        return -1;
    }
    if (signal)
        *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads up to the size given from the pipe, for at most 30 s (a program that hangs without a word
// never holds the test); what came.
std::string ReadFromPipe(int fd, size_t size)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.size() < size)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, std::min(sizeof(buffer), size - text.size()));
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    return text;
}

bool EndsWithin(int pid, int milliseconds)
{
    return TestSupport::WaitFor([pid] { return !TestSupport::ProcessRunning(pid); }, milliseconds);
}

// The CPU time (user + system, in clock ticks) the process has used so far.
long CpuTicks(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t end = text.rfind(") ");
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
    {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15)
            stime = std::stol(field);
    }
    return utime + stime;
}

// An X server of the test's own, so that a test may end it.
class OwnXvfb : public TestSupport::OwnXvfb
{
public:
    bool Start() { return TestSupport::OwnXvfb::Start({"-dpi", "96"}); }
};

} // namespace

class SurroundingsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The runner's environment (home, folders, the simulated controller), for the programs
        // this fixture starts itself.
        m_env = m_runner.GetEnv();
    }
    // The fixture's own children that a failed test left (the runner ends its own).
    void TearDown() override
    {
        for (const int pid : m_own)
            TestSupport::EndProcessTree(pid);
    }

    void SetEnv(const std::string& name, const std::string& value)
    {
        m_env[name] = value;
        m_runner.SetEnv(name, value);
    }
    void UseImage(size_t size)
    {
        m_image = MakeImage(size);
        WriteFileBytes(m_imagePath, m_image);
    }
    Child StartOwn(std::vector<std::string> args, bool piped)
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
        args.insert(args.begin(), FLASHWRIGHT_PROGRAM);
        const Child child = Spawn(args, m_env, piped, piped ? std::string() : m_temp.File("own-output"));
        if (child.pid > 0)
            m_own.push_back(child.pid);
        return child;
    }
    std::string OwnOutput() const
    {
        std::ifstream file(m_temp.File("own-output"));
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // Waits (up to 30 s) until the output of a runner-started program holds the text.
    bool WaitForOutput(int pid, const std::string& text, size_t from = 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_runner.ReadOutput(pid).find(text, from) == std::string::npos)
        {
            if (std::chrono::steady_clock::now() > deadline || !TestSupport::ProcessRunning(pid))
                return m_runner.ReadOutput(pid).find(text, from) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The window road under the fixture's own X server, with the debug log's screen lines.
    int OpenWindow(OwnXvfb& server, std::vector<std::string> args)
    {
        SetEnv("DISPLAY", server.Name());
        args.push_back("-DEBUG_CONSOLE");
        return Start(args);
    }
    // The X server ends, or another client kills our connection to it (as xkill does).
    void LoseDisplay(OwnXvfb& server, bool killServer)
    {
        if (killServer)
        {
            server.Kill();
            return;
        }
        Display* display = XOpenDisplay(server.Name().c_str());
        ASSERT_TRUE(display);
        const Window window = FindOurWindow(display);
        ASSERT_NE(window, 0u);
        XKillClient(display, window);
        XCloseDisplay(display);
    }
    Window FindOurWindow(Display* display)
    {
        for (int attempt = 0; attempt < 1000; ++attempt)
        {
            if (const Window window = FindWindowNamed(display, DefaultRootWindow(display), WindowTitle))
                return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }

    std::map<std::string, std::string> m_env;
    std::vector<int> m_own; // started by the fixture itself, not by the runner
};

// ---------------------------------------------------------------------------------------------
// The log's reader goes away

// "flashwright -SILENT -DEBUG_CONSOLE 2>&1 | head -c 100": the reader ends long before the update;
// the update goes on to its end and the status is the update's.
TEST_F(SurroundingsTest, LogReaderThatEndsNeverEndsTheUpdate)
{
    m_scenario.latencyMs = 1;
    UseImage(8 * 1024);
    const Child child = StartOwn({"-SILENT", ImageOption(), "-DEBUG_CONSOLE"}, true);
    ASSERT_GT(child.pid, 0);
    const std::string head = ReadFromPipe(child.output, 100);
    close(child.output);
    EXPECT_EQ(head.size(), 100u) << head;
    int signal = 0;
    EXPECT_EQ(WaitStatus(child.pid, &signal), 0);
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(CountCommands(0xC3), 1) << "the update was finished";
}

// A signal after the reader went away: its message finds no reader, and the run is still
// cancelled and waited for, with the cancelled status.
TEST_F(SurroundingsTest, SignalWithTheLogReaderGoneStillCancelsCleanly)
{
    m_scenario.latencyMs = 4;
    UseImage(16 * 1024);
    const Child child = StartOwn({"-SILENT", ImageOption(), "-DEBUG_CONSOLE"}, true);
    ASSERT_GT(child.pid, 0);
    const std::string first = ReadFromPipe(child.output, 1);
    close(child.output);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(WaitForCommands(0xC2, 20));
    kill(child.pid, SIGHUP);
    int signal = 0;
    EXPECT_EQ(WaitStatus(child.pid, &signal), ExitStatusSilentUpdateCancelled);
    EXPECT_EQ(signal, 0);
    EXPECT_EQ(CountCommands(0xC3), 0) << "a cancelled run was finished";
}

// ---------------------------------------------------------------------------------------------
// The display

// A display that is not there, or none at all: its own status and message, nothing touched, no
// window anywhere (no offscreen stand-in).
TEST_F(SurroundingsTest, DisplayThatCannotBeOpenedTouchesNothing)
{
    struct Case
    {
        const char* display;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {":77", {}, ExitStatusCannotOpenDisplay, "cannot open display :77"},
        {":77", {"-START_UPDATE_AUTOMATICALLY"}, ExitStatusCannotOpenDisplay, "cannot open display :77"},
        {"", {}, ExitStatusCannotOpenDisplay, "cannot open display"},
        {":77", {"-SILENT_IF_UPDATE_NOT_NEEDED"}, ExitStatusCannotOpenDisplay, "cannot open display :77"},
    };
    ASSERT_NE(access("/tmp/.X11-unix/X77", F_OK), 0) << "a server runs on :77";
    for (const Case& c : cases)
    {
        m_runner.SetEnv("DISPLAY", c.display);
        std::vector<std::string> args = c.args;
        args.push_back(ImageOption());
        const ProgramResult r = Run(args);
        EXPECT_EQ(c.status, r.exitStatus) << c.display << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("VXRESULT"), std::string::npos) << r.output;
        EXPECT_EQ(CountCommands(0xC1), 0) << "an update began";
        EXPECT_FALSE(FlashWritten());
    }
    // No instance stayed behind holding the lock: the status road answers.
    const ProgramResult status = Run({"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
    EXPECT_TRUE(status.exitStatus >= 2 && status.exitStatus <= 5) << status.output;
}

// -SILENT falls back to the window when no controller answers; without a display that is said,
// with a status of its own.
TEST_F(SurroundingsTest, SilentWithoutControllerOrDisplaySaysSo)
{
    m_scenario.present = false;
    for (const char* display : {"", ":77"})
    {
        m_runner.SetEnv("DISPLAY", display);
        const ProgramResult r = Run({"-SILENT", ImageOption()});
        EXPECT_EQ(ExitStatusNoControllerNoDisplay, r.exitStatus) << r.output;
        EXPECT_NE(r.output.find("no controller found; no display for the window"), std::string::npos)
            << r.output;
    }
}

// The X server dies, or another client kills our connection, during a windowed update: the update
// runs to its end without the window, the program says the display was lost and ends with its
// status; the next start is not locked out.
TEST_F(SurroundingsTest, LostDisplayDuringAnUpdateLetsTheUpdateFinish)
{
    if (const std::string why = WindowRoadNotInThisBuild(); !why.empty())
        GTEST_SKIP() << why;
    for (const bool killServer : {true, false})
    {
        SCOPED_TRACE(killServer ? "server killed" : "connection killed");
        std::remove(m_temp.File("transcript").c_str());
        std::remove(m_temp.File("flash.bin").c_str());
        OwnXvfb server;
        ASSERT_TRUE(server.Start()) << "no Xvfb";
        m_scenario.latencyMs = 2;
        UseImage(16 * 1024);
        const int pid = OpenWindow(server, {ImageOption(), "-START_UPDATE_AUTOMATICALLY"});
        ASSERT_TRUE(WaitForCommands(0xC2, 100));
        LoseDisplay(server, killServer);
        const ProgramResult r = m_runner.Wait(pid);
        EXPECT_EQ(VX::Platform::ExitCodeDisplayLost, r.exitStatus) << r.output;
        EXPECT_NE(r.output.find("the connection to the display"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("the update ran to its end"), std::string::npos) << r.output;
        EXPECT_EQ(m_image, Flash());
        EXPECT_EQ(CountCommands(0xC3), 1) << "the update was finished";
        const ProgramResult next = Run({"-RETURN_UPDATE_MODE_STATUS", ImageOption()});
        EXPECT_NE(ExitStatusHandedOver, next.exitStatus) << "the lock was kept\n" << next.output;
    }
}

// Idle, a lost display ends the program at once, without spinning.
TEST_F(SurroundingsTest, LostDisplayWhileIdleEndsAtOnce)
{
    if (const std::string why = WindowRoadNotInThisBuild(); !why.empty())
        GTEST_SKIP() << why;
    for (const bool killServer : {true, false})
    {
        SCOPED_TRACE(killServer ? "server killed" : "connection killed");
        OwnXvfb server;
        ASSERT_TRUE(server.Start()) << "no Xvfb";
        const int pid = OpenWindow(server, {ImageOption()});
        ASSERT_TRUE(WaitForOutput(pid, "screen: r=") && WaitForWindowShown(pid)) << m_runner.ReadOutput(pid);
        LoseDisplay(server, killServer);
        const bool ended = EndsWithin(pid, 5000);
        EXPECT_TRUE(ended) << "still running, " << CpuTicks(pid) << " ticks of CPU";
        const ProgramResult r = m_runner.Wait(pid);
        EXPECT_EQ(VX::Platform::ExitCodeDisplayLost, r.exitStatus) << r.output;
        EXPECT_FALSE(FlashWritten());
    }
}

// Another program destroys our window during the update (xdotool windowclose): the update
// finishes, then the program ends by itself.
TEST_F(SurroundingsTest, WindowDestroyedByAnotherProgramEndsAfterTheUpdate)
{
    if (const std::string why = WindowRoadNotInThisBuild(); !why.empty())
        GTEST_SKIP() << why;
    OwnXvfb server;
    ASSERT_TRUE(server.Start()) << "no Xvfb";
    m_scenario.latencyMs = 2;
    UseImage(16 * 1024);
    const int pid = OpenWindow(server, {ImageOption(), "-START_UPDATE_AUTOMATICALLY"});
    ASSERT_TRUE(WaitForCommands(0xC2, 100));
    Display* display = XOpenDisplay(server.Name().c_str());
    ASSERT_TRUE(display);
    const Window window = FindOurWindow(display);
    ASSERT_NE(window, 0u);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    EXPECT_TRUE(EndsWithin(pid, 60000)) << "the program lives on without its window";
    const ProgramResult r = m_runner.Wait(pid);
    EXPECT_EQ(0, r.exitStatus) << r.output;
    EXPECT_NE(r.output.find("the window was closed by another program"), std::string::npos) << r.output;
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(CountCommands(0xC3), 1);
}

// A signal whose default would end the process, during a windowed update: the update is not cut,
// and the program ends once it is over; the fault signals count as such when another process sends
// them. SIGXCPU warns of the kernel's kill at the hard CPU limit: the update is cancelled cleanly
// (no FinishUpdate) and the program ends with the cancelled status. Idle, a signal ends the program
// at once.
TEST_F(SurroundingsTest, SignalDuringAWindowedUpdateEndsTheProgramAfterIt)
{
    if (const std::string why = WindowRoadNotInThisBuild(); !why.empty())
        GTEST_SKIP() << why;
    struct Case
    {
        const char* name;
        int signal;
        bool cancels;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false},     {"SIGQUIT", SIGQUIT, false},
        {"SIGUSR1", SIGUSR1, false}, {"SIGALRM", SIGALRM, false},   {"SIGPWR", SIGPWR, false},
        {"SIGIO", SIGIO, false},     {"SIGRTMIN", SIGRTMIN, false}, {"SIGRTMAX", SIGRTMAX, false},
        {"SIGSEGV", SIGSEGV, false}, {"SIGABRT", SIGABRT, false},   {"SIGSYS", SIGSYS, false},
        {"SIGXCPU", SIGXCPU, true},
    };
    OwnXvfb server;
    ASSERT_TRUE(server.Start()) << "no Xvfb";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove(m_temp.File("transcript").c_str());
        std::remove(m_temp.File("flash.bin").c_str());
        m_scenario.latencyMs = 2;
        UseImage(8 * 1024);
        const int pid = OpenWindow(server, {ImageOption(), "-START_UPDATE_AUTOMATICALLY"});
        ASSERT_TRUE(WaitForCommands(0xC2, 50));
        kill(pid, c.signal);
        EXPECT_TRUE(EndsWithin(pid, 60000)) << "the signal was dropped";
        const ProgramResult r = m_runner.Wait(pid);
        EXPECT_EQ(0, r.signal) << "ended by the signal\n" << r.output;
        EXPECT_NE(r.output.find("signal " + std::to_string(c.signal) + " received"), std::string::npos)
            << r.output;
        if (c.cancels)
        {
            EXPECT_EQ(ExitStatusSilentUpdateCancelled, r.exitStatus) << r.output;
            EXPECT_NE(r.output.find("the update was cancelled; the controller stays in update mode"),
                      std::string::npos)
                << r.output;
            EXPECT_LT(CountCommands(0xC2), 512) << "the update was not cancelled";
            EXPECT_EQ(CountCommands(0xC3), 0) << "a cancelled run was finished";
            continue;
        }
        EXPECT_EQ(0, r.exitStatus) << r.output;
        EXPECT_EQ(m_image, Flash());
        EXPECT_EQ(CountCommands(0xC3), 1);
    }
    const int idle = OpenWindow(server, {ImageOption()});
    ASSERT_TRUE(WaitForOutput(idle, "screen: r=") && WaitForWindowShown(idle)) << m_runner.ReadOutput(idle);
    kill(idle, SIGINT);
    EXPECT_TRUE(EndsWithin(idle, 5000));
    // Taken inside the loop as an exit request, accepted at once: no update ran.
    const ProgramResult r = m_runner.Wait(idle);
    EXPECT_EQ(0, r.signal) << "ended by the signal\n" << r.output;
    EXPECT_EQ(0, r.exitStatus) << r.output;
}

// `ulimit -t` with the soft limit below the hard one: SIGXCPU at the soft limit, the kernel's
// SIGKILL at the hard one. On either road the run is cancelled cleanly in between (no
// FinishUpdate, the controller stays in update mode) and the program ends with the cancelled
// status, never by the kill. The simulated controller spends a set CPU time on every block, in the
// program's process, so the run costs several CPU seconds on any machine, however fast: the soft
// limit, a second past what the program has used, always falls inside it.
TEST_F(SurroundingsTest, CpuTimeLimitCancelsTheUpdateBeforeTheKill)
{
    constexpr size_t ImageSize = 128 * 1024;
    constexpr uint32_t WorkPerBlockUs = 500; // 8192 blocks: over 4 s of CPU for the whole run
    OwnXvfb server;
    for (const bool window : {false, true})
    {
        SCOPED_TRACE(window ? "window" : "silent");
        if (const std::string why = WindowRoadNotInThisBuild(); window && !why.empty())
            GTEST_SKIP() << why;
        if (window)
        {
            ASSERT_TRUE(server.Start()) << "no Xvfb";
        }
        std::remove(m_temp.File("transcript").c_str());
        std::remove(m_temp.File("flash.bin").c_str());
        m_scenario.workUs = WorkPerBlockUs;
        UseImage(ImageSize);
        const int pid = window ? OpenWindow(server, {ImageOption(), "-START_UPDATE_AUTOMATICALLY"})
                               : Start({"-SILENT", ImageOption(), "-DEBUG_CONSOLE"});
        ASSERT_TRUE(WaitForOutput(pid, "update: 5%")) << m_runner.ReadOutput(pid);
        // One CPU second past what it has used (at most 5% of the run's work is behind it, so over
        // 3.8 s of it are still ahead), and the kill three seconds later.
        const rlim_t used = rlim_t(CpuTicks(pid) / sysconf(_SC_CLK_TCK));
        const rlimit limit{used + 1, used + 4};
        ASSERT_EQ(prlimit(pid, RLIMIT_CPU, &limit, nullptr), 0);
        const ProgramResult r = m_runner.Wait(pid);
        EXPECT_EQ(0, r.signal) << "ended by signal " << r.signal << "\n" << r.output;
        EXPECT_EQ(ExitStatusSilentUpdateCancelled, r.exitStatus) << r.output;
        EXPECT_NE(r.output.find("signal " + std::to_string(SIGXCPU) + " received"), std::string::npos)
            << r.output;
        // The engine's own word: the blocks stopped and no FinishUpdate was sent.
        EXPECT_NE(r.output.find("update: cancelled; the controller stays in update mode"), std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("update: succeeded"), std::string::npos) << r.output;
        EXPECT_LT(CountCommands(0xC2), int(ImageSize / 16)) << "every block was written";
        EXPECT_EQ(CountCommands(0xC3), 0) << "a cancelled run was finished";
    }
}

// ---------------------------------------------------------------------------------------------
// The single-instance guard

// A first instance updates; second instances whose command line cannot reach it (a socket path
// too long for a Unix socket, a command line over the hand-over limit) refuse with a message, in
// every road, and never begin an update of their own. A bad id is refused before anything else.
TEST_F(SurroundingsTest, SecondInstanceNeverRunsWhileTheLockIsHeld)
{
    std::string longFolder = m_temp.File("run");
    while (longFolder.size() < 120)
        longFolder += "/deeper-folder";
    ASSERT_TRUE(std::filesystem::create_directories(longFolder));
    for (std::string at = longFolder; at.size() > m_temp.Path().size(); at = at.substr(0, at.rfind('/')))
        chmod(at.c_str(), 0700);

    struct Setting
    {
        const char* name;
        std::string runtime;
        std::string extra;
        const char* reason;
    };
    const Setting settings[] = {
        {"long socket path", longFolder, "", "too long for a Unix socket"},
        {"100 KiB command line", m_temp.File("run"), "-X=" + std::string(100 * 1024, 'a'), "handed over"},
    };
    for (const Setting& s : settings)
    {
        SCOPED_TRACE(s.name);
        std::remove(m_temp.File("transcript").c_str());
        std::remove(m_temp.File("flash.bin").c_str());
        SetEnv("XDG_RUNTIME_DIR", s.runtime);
        m_scenario.latencyMs = 20;
        UseImage(8 * 1024);
        const int first = Start({"-SILENT", ImageOption()});
        ASSERT_TRUE(WaitForCommands(0xC2, 1));

        const std::vector<std::vector<std::string>> seconds = {
            {"-SILENT", "-ALWAYS_UPDATE"}, {"-START_UPDATE_AUTOMATICALLY", "-ALWAYS_UPDATE"}, {}};
        for (std::vector<std::string> args : seconds)
        {
            args.push_back(ImageOption());
            if (!s.extra.empty())
                args.push_back(s.extra);
            const ProgramResult r = Run(args);
            EXPECT_EQ(VX::ExitCodeOtherInstance, r.exitStatus) << args.front() << "\n"
                                                               << r.output.substr(0, 400);
            EXPECT_NE(r.output.find("could not be handed to it"), std::string::npos)
                << r.output.substr(0, 400);
            EXPECT_NE(r.output.find(s.reason), std::string::npos) << r.output.substr(0, 400);
        }
        const ProgramResult badId = Run({"-DEVICE_PID=0", ImageOption()});
        EXPECT_EQ(ExitStatusBadOption, badId.exitStatus) << badId.output;

        const ProgramResult firstResult = m_runner.Wait(first);
        EXPECT_EQ(0, firstResult.exitStatus) << firstResult.output;
        EXPECT_EQ(1, CountCommands(0xC1)) << "a second instance began an update";
        EXPECT_EQ(m_image, Flash());
    }
}

// With XDG_RUNTIME_DIR unset the guard lives in /tmp/<uid>; another user who made that folder
// first (open to all, or a link to a folder of theirs) does not switch the guard off: the program
// refuses to run. The test runs a copy of the program as a user of its own, so it needs root.
TEST_F(SurroundingsTest, SquattedRuntimeFolderIsRefused)
{
    if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    TestSupport::OtherUser user(54321, 54321);
    const std::string fallback = "/tmp/" + std::to_string(user.Uid());
    if (access(fallback.c_str(), F_OK) == 0 || errno != ENOENT)
        GTEST_SKIP() << fallback << " exists already";
    // Everything the program reads or writes sits in the user's own folder, so that the squatted
    // folder is the only thing in its way.
    const std::string program = user.AddProgram(FLASHWRIGHT_PROGRAM);
    const std::string hidLibrary = program.empty() ? "" : user.Add(FWSIM_LIBRARY_PATH);
    const std::string image = hidLibrary.empty() ? "" : user.Add(m_imagePath);
    if (image.empty())
        GTEST_SKIP() << "cannot give user " << user.Uid() << " the program: " << user.Problem();
    const std::string home = user.Folder();
    const TestSupport::FwSimFiles files = TestSupport::FwSimFilesIn(home);
    ASSERT_TRUE(fwsim::WriteScenarioFile(files.scenario, m_scenario));
    std::map<std::string, std::string> env = m_env;
    env.erase("XDG_RUNTIME_DIR");
    env["HOME"] = home;
    env["XDG_CONFIG_HOME"] = home + "/config";
    env["VX_COMMON_APPDATA"] = home + "/common";
    for (const auto& [name, value] : TestSupport::FwSimVariables(files, hidLibrary))
        env[name] = value;

    const std::string target = m_temp.File("theirs");
    ASSERT_EQ(mkdir(target.c_str(), 0777), 0);
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);

    enum class Squat
    {
        Free,
        OpenFolder,
        Link
    };
    const struct
    {
        const char* name;
        Squat squat;
    } rows[] = {
        // The same user with the folder free: the update runs, so a refusal below is the squat's.
        {"nobody there first", Squat::Free},
        {"open folder of another user", Squat::OpenFolder},
        {"link", Squat::Link},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.squat == Squat::Link)
            ASSERT_EQ(symlink(target.c_str(), fallback.c_str()), 0);
        else if (row.squat == Squat::OpenFolder)
        {
            ASSERT_EQ(mkdir(fallback.c_str(), 0777), 0);
            chmod(fallback.c_str(), 0777);
            ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0);
        }
        std::remove(files.transcript.c_str());
        std::remove(files.flash.c_str());
        const std::string outputFile = m_temp.File("own-output");
        const TestSupport::OtherUser::Outcome run =
            user.Run({program, "-SILENT", "-ABSOLUTE_FIRMWARE_FILE_PATH=" + image}, env, outputFile);
        const std::string output = OwnOutput();
        std::error_code ignored;
        if (std::filesystem::is_symlink(fallback, ignored))
            unlink(fallback.c_str());
        else
            std::filesystem::remove_all(fallback, ignored);
        if (!run.ran)
            GTEST_SKIP() << "could not run the program: " << run.whyNot;
        EXPECT_EQ(0, run.signal) << output;
        int begun = 0;
        std::ifstream transcript(files.transcript);
        for (std::string line; std::getline(transcript, line);)
            begun += line.rfind("W 00554f01c1", 0) == 0;
        if (row.squat == Squat::Free)
        {
            EXPECT_EQ(0, run.exitStatus) << output;
            EXPECT_EQ(1, begun);
            EXPECT_EQ(m_image, ReadFileBytes(files.flash));
            continue;
        }
        EXPECT_EQ(VX::ExitCodeInstanceGuardUnusable, run.exitStatus) << output;
        EXPECT_NE(output.find("single-instance guard cannot be set up"), std::string::npos) << output;
        EXPECT_NE(output.find(fallback), std::string::npos) << output;
        EXPECT_EQ(0, begun) << "an update began";
    }
}

// A same-user peer that drips its message a byte every 0.9 s during a windowed update: the screen
// goes on showing the progress, and ABORT is taken.
TEST_F(SurroundingsTest, DrippingPeerNeverFreezesTheWindow)
{
    if (const std::string why = WindowRoadNotInThisBuild(); !why.empty())
        GTEST_SKIP() << why;
    if (!VX::Test::XvfbServer::HasProgram("xdotool"))
        GTEST_SKIP() << "no xdotool";
    OwnXvfb server;
    ASSERT_TRUE(server.Start()) << "no Xvfb";
    m_scenario.latencyMs = 3;
    UseImage(32 * 1024);
    const int pid = OpenWindow(server, {ImageOption(), "-START_UPDATE_AUTOMATICALLY"});
    ASSERT_TRUE(WaitForOutput(pid, "screen: progress="));

    std::atomic<bool> stop{false};
    std::atomic<int> dripped{0};
    std::thread peer(
        [&]
        {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string path =
                m_temp.File("run") + "/Halvek_DEVICE_FAMILY_NAME_String_FlashwrightPrevent.sock";
            std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                return;
            const char message[] = {0x65, 0x04, 0, 0, 100, 0, 0, 0};
            for (size_t i = 0; !stop && i < 40; ++i)
            {
                if (send(fd, &message[i % sizeof(message)], 1, MSG_NOSIGNAL) == 1)
                    ++dripped;
                for (int slice = 0; slice < 9 && !stop; ++slice)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            close(fd);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The screen keeps refreshing while the peer drips.
    const size_t mark = m_runner.ReadOutput(pid).size();
    EXPECT_TRUE(WaitForOutput(pid, "screen: progress=", mark)) << "the screen froze";
    const size_t beforeAbort = m_runner.ReadOutput(pid).size();
    ASSERT_EQ(
        VX::Test::XvfbServer::Run({"timeout", "20", "env", "DISPLAY=" + server.Name(), "xdotool", "search",
                                   "--sync", "--onlyvisible", "--name", WindowTitle, "mousemove", "--window",
                                   "%1", std::to_string(AbortX), std::to_string(ButtonY), "click", "1"}),
        0);
    EXPECT_TRUE(WaitForOutput(pid, "process=LABEL_UPDATE_ABORTED", beforeAbort)) << m_runner.ReadOutput(pid);
    stop = true;
    peer.join();
    EXPECT_GE(dripped.load(), 2) << "the peer never reached the socket";
    EXPECT_EQ(CountCommands(0xC3), 0) << "the run went on to its end";
    kill(pid, SIGKILL);
    m_runner.Wait(pid);
}

} // namespace apptest
