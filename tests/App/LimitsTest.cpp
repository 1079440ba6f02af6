// The real program against the simulated controller in poor surroundings: too little memory, too
// few descriptors, stdin, stdout and stderr closed, and a log reader that stops reading. None of them
// may end a run half-way or carry the log somewhere it does not belong; each ends with a status
// and says why.
#include "FontCaches.h"
#include "ProgramFixture.h"
#include "RoomToRun.h"
#include "App/Application.h"
#include "Support/ExecStrings.h"
#include "Support/Processes.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
// Xlib's macros after the program's headers.
#include "Support/StartupBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace apptest;

namespace
{

struct Outcome
{
    bool exited = false;
    int status = -1; // the exit code when it exited
    int signal = 0;  // the signal that ended it
};

class LimitsTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // What the program loads and allocates does not depend on the machine's locale.
        m_runner.SetEnv("LC_ALL", "C.UTF-8");
    }

    // Starts the program from a fork whose child runs setUp (system calls only) just before the
    // exec; stdout and stderr go to the output file unless setUp changes them.
    pid_t StartPrepared(const std::vector<std::string>& args, const std::function<void()>& setUp,
                        const std::map<std::string, std::string>& extraEnv = {})
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
        std::map<std::string, std::string> env = m_runner.GetEnv();
        for (const auto& [name, value] : extraEnv)
            env[name] = value;
        std::vector<std::string> argv = {FLASHWRIGHT_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        const TestSupport::ExecStrings envp(TestSupport::ExecStrings::Environment(env));
        const TestSupport::ExecStrings argp(argv);
        const std::string output = m_temp.File("output");
        const pid_t pid = fork();
        if (pid == 0)
        {
            const int null = open("/dev/null", O_RDONLY);
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(null, 0);
            dup2(file, 1);
            dup2(file, 2);
            setUp();
            // Nothing of the test's own beyond the three.
            close_range(3, ~0U, 0);
            execve(argp.Get()[0], argp.Get(), envp.Get());
            _exit(127);
        }
        return pid;
    }

    // Waits up to a minute (a stalled program is a failure, not a hang of the suite), then kills.
    static Outcome Wait(pid_t pid)
    {
        Outcome outcome;
        if (!WaitUpTo(pid, 60000, outcome))
            ADD_FAILURE() << "the program did not end within a minute";
        return outcome;
    }

    // False when the program still ran after that long; it is then ended with SIGKILL.
    static bool WaitUpTo(pid_t pid, int milliseconds, Outcome& outcome)
    {
        int status = 0;
        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                outcome.exited = WIFEXITED(status);
                outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }

    // setUp for StartPrepared: an address-space limit (ulimit -v) of that many kilobytes.
    static std::function<void()> AddressSpace(rlim_t kilobytes)
    {
        return [kilobytes]
        {
            const rlimit limit{kilobytes * 1024, kilobytes * 1024};
            setrlimit(RLIMIT_AS, &limit);
        };
    }

    std::string Output() const
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(m_temp.File("output"));
        return std::string(bytes.begin(), bytes.end());
    }

    void UseImage(size_t size)
    {
        m_image = MakeImage(size);
        WriteFileBytes(m_imagePath, m_image);
    }
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------------------------------------
// Memory

// What a silent run under an address-space limit may end with, each saying why: the loader's own
// refusal (127, before any code of the program runs), a start-up that says memory ran out (70), an
// update that ran out of memory (6, no FinishUpdate sent), one that could not start (9, nothing
// written), or a whole update (0). Never a signal, never std::terminate.
void ExpectAStatusThatSaysWhy(const Outcome& r, const std::string& output, int finished, int begun)
{
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << output;
    EXPECT_FALSE(Has(output, "terminate called")) << output;
    if (!r.exited)
        return;
    switch (r.status)
    {
    case 0:
        EXPECT_EQ(1, finished);
        break;
    case ExitStatusSilentUpdateFailed:
        EXPECT_TRUE(Has(output, "the update failed: the program ran out of memory")) << output;
        EXPECT_TRUE(Has(output, "update mode")) << output;
        EXPECT_EQ(0, finished) << "a run short of memory was finished";
        break;
    case ExitStatusSilentUpdateNotStarted:
        EXPECT_TRUE(Has(output, "nothing was written")) << output;
        EXPECT_EQ(0, begun);
        break;
    case VX::ExitCodeStartupFailure:
        EXPECT_TRUE(Has(output, "memory ran out")) << output;
        EXPECT_EQ(0, begun);
        break;
    case 127:
        // The loader's words ("... error while loading shared libraries: ...", or its bare "out of
        // memory"), never the program's.
        EXPECT_TRUE(Has(output, "error while loading shared libraries") || output == "out of memory\n")
            << output;
        EXPECT_EQ(0, begun);
        break;
    default:
        ADD_FAILURE() << "status " << r.status << "\n" << output;
    }
}

// `ulimit -v` from where the start-up runs out to where the run itself does (a 1 MiB image; a
// little more and the run succeeds): the run ends as a failure that says so and sends no
// FinishUpdate, a start-up that cannot allocate ends with the start-up status.
TEST_F(LimitsTest, ARunShortOfMemoryEndsWithAStatusAndSaysWhy)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers reserve far more address space than these limits";
#endif
    UseImage(1024 * 1024);
    std::set<int> statuses;
    for (int megabytes = 9; megabytes <= 17; ++megabytes)
    {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        std::remove(m_temp.File("transcript").c_str());
        const Outcome r =
            Wait(StartPrepared({"-SILENT", ImageOption()}, AddressSpace(rlim_t(megabytes) * 1024)));
        ExpectAStatusThatSaysWhy(r, Output(), CountCommands(0xC3), CountCommands(0xC1));
        statuses.insert(r.status);
    }
    EXPECT_TRUE(statuses.count(ExitStatusSilentUpdateFailed))
        << "no limit in the range ran the update out of memory";
}

// The silent road from where the system's loader cannot even map the program's libraries to where
// the update runs: each run ends with a status below 128 that says why. Around 8.5 to 9.5 MB the
// program's static objects, the HID library and the documents were being made or loaded when
// memory ran out (std::terminate, or the lazy loader's abort for expat).
TEST_F(LimitsTest, TheSilentRoadShortOfMemoryAtStartUpNeverEndsBySignal)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers reserve far more address space than these limits";
#endif
    std::vector<rlim_t> limits;
    for (rlim_t kilobytes = 8 * 1024; kilobytes < 10 * 1024; kilobytes += 128)
        limits.push_back(kilobytes);
    for (rlim_t kilobytes = 10 * 1024; kilobytes <= 16 * 1024; kilobytes += 1024)
        limits.push_back(kilobytes);
    std::set<int> statuses;
    for (const rlim_t kilobytes : limits)
    {
        SCOPED_TRACE(std::to_string(kilobytes) + " KiB");
        std::remove(m_temp.File("transcript").c_str());
        const Outcome r = Wait(StartPrepared({"-SILENT", ImageOption()}, AddressSpace(kilobytes)));
        ExpectAStatusThatSaysWhy(r, Output(), CountCommands(0xC3), CountCommands(0xC1));
        statuses.insert(r.status);
    }
    EXPECT_TRUE(statuses.count(VX::ExitCodeStartupFailure)) << "no limit in the range reached the program";
}

// The window road with a display, too short of memory to load the window's libraries (SDL2 and
// what it brings, X11, cairo, fontconfig...) or to start the engine: a failed start-up (70) that
// says memory ran out, never "cannot open display" (16) and never a signal. Where the X server can
// draw it (core fonts), the start-up's box is shown after the reason was said; it is dismissed as
// a user would, and the program then ends with 70. At the top of the range the window may open;
// it is then ended. With room to run (RoomToRunMegabytes) the window must open: a program that could
// not start at all would otherwise pass every row. None of it writes to the machine's font cache or
// the user's.
class WindowLimitsTest : public LimitsTest
{
protected:
    void SetUp() override
    {
        LimitsTest::SetUp();
#ifdef FW_SANITIZED_BUILD
        GTEST_SKIP() << "the sanitizers reserve far more address space than these limits";
#endif
        if (const std::string why = UseTheTestDisplay(); !why.empty())
            GTEST_SKIP() << why;
    }

    std::vector<std::string> CacheFolders() const
    {
        const auto& env = m_runner.GetEnv();
        const auto xdg = env.find("XDG_CACHE_HOME");
        return FontCacheFolders(m_temp.Path(), xdg == env.end() ? std::string() : xdg->second);
    }

    struct BoxSeen : TestSupport::StartupBoxSeen
    {
        std::string output; // what the program had said when it was shown
    };

    // WaitUpTo, dismissing a start-up box the program shows meanwhile (once).
    bool WaitDismissingTheBox(pid_t pid, int milliseconds, TestSupport::StartupBox& box, Outcome& outcome,
                              BoxSeen& seen)
    {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                outcome.exited = WIFEXITED(status);
                outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return true;
            }
            // A box that stays is not waited for.
            if (box.SeeAndDismiss(seen, [&] { seen.output = Output(); }) && !seen.dismissed)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
};

TEST_F(WindowLimitsTest, AWindowShortOfMemoryEndsWithTheStartUpStatusNeverAsADisplayThatCannotOpen)
{
    TestSupport::StartupBox box(VX::Test::XvfbServer::GetDisplayName());
    ASSERT_TRUE(box.Connected());
    const FontCacheListing before = ListFontCaches(CacheFolders());
    std::set<int> statuses;
    std::string outcomes;
    for (rlim_t megabytes = 9; megabytes <= 30; ++megabytes)
    {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        std::remove(m_temp.File("transcript").c_str());
        Outcome r;
        BoxSeen seen;
        const bool ended = WaitDismissingTheBox(
            StartPrepared({"-DEBUG_CONSOLE", ImageOption()}, AddressSpace(megabytes * 1024)), 30000, box, r,
            seen);
        const std::string output = Output();
        const std::string outcome = !ended ? "still running, ended by the test"
                                    : seen.shown
                                        ? "status " + std::to_string(r.status) + " after its start-up box"
                                        : "status " + std::to_string(r.status) + ", no box";
        outcomes += std::to_string(megabytes) + " MB: " + outcome + "; ";
        std::printf("[ outcome  ] %d MB: %s\n", int(megabytes), outcome.c_str());
        if (seen.shown)
        {
            EXPECT_TRUE(seen.dismissed) << "the start-up box stayed up after Return";
            // The reason is said before the box waits for the user.
            EXPECT_TRUE(Has(seen.output, "flashwright: the start-up failed: ") &&
                        Has(seen.output, "memory ran out"))
                << "the start-up box is up, and stderr does not say why\n"
                << seen.output;
        }
        if (!ended)
        {
            EXPECT_FALSE(seen.shown) << "the start-up box was dismissed, and the program did not end";
            EXPECT_TRUE(Has(output, "screen: ")) << "neither ended nor showed its window\n" << output;
            continue;
        }
        EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << output;
        EXPECT_NE(ExitStatusCannotOpenDisplay, r.status) << output;
        EXPECT_FALSE(Has(output, "cannot open display")) << output;
        EXPECT_EQ(0, CountCommands(0xC1)) << "an update began";
        statuses.insert(r.status);
        if (r.status == VX::ExitCodeStartupFailure)
            EXPECT_TRUE(Has(output, "memory ran out")) << output;
        else if (r.exited)
            ADD_FAILURE() << "status " << r.status << "\n" << output;
    }
    RecordProperty("outcomes", outcomes);
    EXPECT_TRUE(statuses.count(VX::ExitCodeStartupFailure)) << "no limit in the range failed the start-up";

    {
        SCOPED_TRACE(std::to_string(RoomToRunMegabytes) + " MB, room to run");
        const pid_t pid =
            StartPrepared({"-DEBUG_CONSOLE", ImageOption()}, AddressSpace(RoomToRunMegabytes * 1024));
        Outcome r;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (!Has(Output(), "window: shown") && !ended && std::chrono::steady_clock::now() < deadline)
        {
            if ((ended = waitpid(pid, &status, WNOHANG) == pid))
            {
                r.exited = WIFEXITED(status);
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string output = Output();
        EXPECT_TRUE(Has(output, "window: shown"))
            << "the window did not open with room to run; "
            << (ended ? "status " + std::to_string(r.status) + ", signal " + std::to_string(r.signal)
                      : std::string("still running"))
            << "\n"
            << output;
        if (!ended)
        {
            kill(pid, SIGTERM);
            ended = WaitUpTo(pid, 30000, r);
            EXPECT_TRUE(ended && r.exited) << "SIGTERM did not end the open window";
        }
    }
    EXPECT_EQ("", FontCacheChanges(before, ListFontCaches(CacheFolders())));
}

// Higher, the window opens and looks its fonts up while memory runs short (fontconfig may then fail
// to read its caches and scan the font folders, finding little or nothing): whatever else happens
// to the run, neither the machine's font cache nor the user's is written.
TEST_F(WindowLimitsTest, FontsLookedUpShortOfMemoryLeaveTheFontCachesAlone)
{
    const FontCacheListing before = ListFontCaches(CacheFolders());
    for (rlim_t megabytes = 40; megabytes <= 60; megabytes += 4)
    {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        const pid_t pid = StartPrepared({"-DEBUG_CONSOLE", ImageOption()}, AddressSpace(megabytes * 1024));
        // Long enough for the first screens to be drawn, whose text needs the fonts.
        Outcome r;
        WaitUpTo(pid, 5000, r);
        EXPECT_EQ("", FontCacheChanges(before, ListFontCaches(CacheFolders()))) << Output();
    }
}

// A window library that cannot be loaded for another reason than memory (here a file that is no
// library at all where the loader looks first) fails the start-up with the loader's reason, without
// blaming memory or the display. The roads that may end without a window report it on stderr.
TEST_F(WindowLimitsTest, AWindowLibraryThatCannotBeLoadedFailsTheStartUpNamingIt)
{
    const std::string folder = m_temp.File("libraries");
    mkdir(folder.c_str(), 0700);
    const std::string library = folder + "/libfontconfig.so.1";
    WriteFileBytes(library, std::vector<uint8_t>(16, 'x'));
    m_runner.SetEnv("LD_LIBRARY_PATH", folder);
    struct Case
    {
        std::vector<std::string> args;
        bool present;
    };
    const Case cases[] = {
        {{"-SILENT_IF_UPDATE_NOT_NEEDED"}, true}, // an update is wanted: the window opens for it
        {{"-SILENT"}, false},                     // no controller: the rest is left to the window
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.front());
        m_scenario.present = c.present;
        std::vector<std::string> args = c.args;
        args.push_back(ImageOption());
        const Outcome r = Wait(StartPrepared(args, [] {}));
        const std::string output = Output();
        EXPECT_EQ(VX::ExitCodeStartupFailure, r.status) << "signal " << r.signal << "\n" << output;
        EXPECT_TRUE(Has(output, "no window can open: " + library)) << output;
        EXPECT_FALSE(Has(output, "memory ran out")) << output;
        EXPECT_FALSE(Has(output, "cannot open display")) << output;
        EXPECT_EQ(0, CountCommands(0xC1)) << "an update began";
    }
}

// The document reader's library (expat) cannot be loaded while the start-up fails for another
// reason (here an unusable HID library) and its report looks for its text: the report goes on with
// its built-in text, and the program ends with the start-up status instead of the loader's abort.
TEST_F(LimitsTest, AStartUpErrorWhoseTextsCannotBeReadIsStillReported)
{
    const std::string folder = m_temp.File("libraries");
    mkdir(folder.c_str(), 0700);
    WriteFileBytes(folder + "/libexpat.so.1", std::vector<uint8_t>(16, 'x'));
    const Outcome r = Wait(
        StartPrepared({"-SILENT", ImageOption()}, [] {},
                      {{"LD_LIBRARY_PATH", folder}, {"FLASHWRIGHT_HID_LIBRARY", m_temp.File("no-such.so")}}));
    const std::string output = Output();
    EXPECT_EQ(VX::ExitCodeStartupFailure, r.status) << "signal " << r.signal << "\n" << output;
    EXPECT_TRUE(Has(output, "the built-in documents cannot be read: " + folder + "/libexpat.so.1")) << output;
    EXPECT_TRUE(Has(output, "problems during startup")) << output;
}

// ---------------------------------------------------------------------------------------------
// Descriptors

// `ulimit -n` too low for the program: it ends at start-up with the start-up status and says so,
// before anything is touched. A low soft limit under a higher hard one is raised, and the run works.
TEST_F(LimitsTest, TooFewDescriptorsEndTheStartUpWithItsStatusAndAReason)
{
    struct Case
    {
        rlim_t soft;
        rlim_t hard;
        int status;
    };
    const Case cases[] = {
        {4, 4, VX::ExitCodeStartupFailure},   {5, 5, VX::ExitCodeStartupFailure},
        {6, 6, VX::ExitCodeStartupFailure},   {7, 7, VX::ExitCodeStartupFailure},
        {12, 12, VX::ExitCodeStartupFailure}, {6, 1024, 0},
    };
    for (const Case& c : cases)
    {
#ifdef FW_SANITIZED_BUILD
        // The sanitizers' runtime itself needs a fifth descriptor before the program starts.
        if (c.hard < 5)
            continue;
#endif
        SCOPED_TRACE("ulimit -n " + std::to_string(c.soft) + " (hard " + std::to_string(c.hard) + ")");
        std::remove(m_temp.File("transcript").c_str());
        const Outcome r = Wait(StartPrepared({"-SILENT", ImageOption()},
                                             [&c]
                                             {
                                                 const rlimit limit{c.soft, c.hard};
                                                 setrlimit(RLIMIT_NOFILE, &limit);
                                             }));
        const std::string output = Output();
        EXPECT_EQ(c.status, r.status) << "signal " << r.signal << "\n" << output;
        if (c.status == 0)
        {
            EXPECT_EQ(m_image, Flash());
            continue;
        }
        EXPECT_TRUE(Has(output, "files may be open (ulimit -n)")) << output;
        EXPECT_EQ(0, CountCommands(0xC1)) << "an update began";
    }
}

// Started with stdin, stdout and stderr closed and the debug log on: the first files the program
// opens (the single-instance lock among them) must not take their numbers and receive the log.
TEST_F(LimitsTest, ClosedStandardDescriptorsNeverCarryTheLogIntoAFile)
{
    const Outcome r = Wait(StartPrepared({"-SILENT", "-DEBUG_CONSOLE", ImageOption()},
                                         []
                                         {
                                             close(0);
                                             close(1);
                                             close(2);
                                         },
                                         {{"VX_DEBUG_LEVEL", "2"}}));
    EXPECT_EQ(0, r.status) << "signal " << r.signal;
    EXPECT_EQ(m_image, Flash());
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.File("run")))
    {
        if (!entry.is_regular_file())
            continue;
        ++files;
        EXPECT_EQ(0u, entry.file_size()) << entry.path() << " received text";
    }
    EXPECT_GT(files, 0u) << "no lock file was made";
}

// ---------------------------------------------------------------------------------------------
// A log nobody reads

class StalledLogTest : public LimitsTest
{
protected:
    // The program with stdout and stderr into a pipe of which this side holds the read end.
    pid_t StartIntoPipe(std::vector<std::string> args)
    {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        m_reader = fds[0];
        const int writer = fds[1];
        args.push_back("-DEBUG_CONSOLE");
        const pid_t pid = StartPrepared(args,
                                        [writer]
                                        {
                                            dup2(writer, 1);
                                            dup2(writer, 2);
                                        },
                                        {{"VX_DEBUG_LEVEL", "2"}});
        close(writer);
        return pid;
    }
    // Reads the pipe to its end (every writer gone), for at most as long as a program may take to
    // end: a program that hangs fails the test rather than holding it.
    std::string ReadToEnd()
    {
        std::string text;
        char buffer[65536];
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TestSupport::ProcessEndBoundMs);
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{m_reader, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
            {
                ADD_FAILURE() << "the log never ended";
                return text;
            }
            const ssize_t n = read(m_reader, buffer, sizeof buffer);
            if (n <= 0)
                return text;
            text.append(buffer, size_t(n));
        }
    }
    void TearDown() override
    {
        if (m_reader >= 0)
            close(m_reader);
    }

    int m_reader = -1;
};

// The reader never reads (a pager left on its first page): the run goes on to its end, whole.
TEST_F(StalledLogTest, TheRunEndsWholeWhileTheReaderStaysStopped)
{
    const Outcome r = Wait(StartIntoPipe({"-SILENT", ImageOption()}));
    EXPECT_EQ(0, r.status) << "signal " << r.signal;
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(1, CountCommands(0xC3));
}

// The reader stops for a while and reads again: the log goes on, and says how much was lost.
TEST_F(StalledLogTest, AReaderThatReadsAgainIsToldWhatWasDropped)
{
    m_scenario.latencyMs = 1;
    UseImage(32 * 1024);
    const pid_t pid = StartIntoPipe({"-SILENT", ImageOption()});
    // Each block logs a few hundred bytes: the pipe is long full by then.
    ASSERT_TRUE(WaitForCommands(0xC2, 800));
    const std::string log = ReadToEnd();
    const Outcome r = Wait(pid);
    EXPECT_EQ(0, r.status) << "signal " << r.signal;
    EXPECT_EQ(m_image, Flash());
    EXPECT_TRUE(Has(log, "[the log dropped ")) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

// A signal while the reader is stopped: the run is cancelled and waited for as always, though
// nothing can be said on the stalled stderr.
TEST_F(StalledLogTest, ASignalStillCancelsTheRun)
{
    m_scenario.latencyMs = 2;
    const pid_t pid = StartIntoPipe({"-SILENT", ImageOption()});
    ASSERT_TRUE(WaitForCommands(0xC2, 400));
    kill(pid, SIGTERM);
    const Outcome r = Wait(pid);
    EXPECT_EQ(ExitStatusSilentUpdateCancelled, r.status) << "signal " << r.signal;
    EXPECT_LT(CountCommands(0xC2), 4096);
    EXPECT_EQ(0, CountCommands(0xC3)) << "a cancelled run was finished";
}

} // namespace
