// The window road short of memory: -START_UPDATE_AUTOMATICALLY with the simulated controller and a
// 1 MiB image, under `ulimit -v` from 30 to 64 MB. Wherever memory runs out (the window's start-up,
// its drawing, the run itself, the exit), the program ends with a whole flash or with a failure the
// screen or stderr states with the controller's state; never by a signal; never with the start-up's
// error once the controller was written; never 0 for a start-up that failed. A start-up that fails
// shows its box where the X server lets it be drawn (core fonts, as a desktop has) and states its
// reason first; the row dismisses it as a user would. Below RoomToRunMegabytes, which limit meets
// which end depends on the machine (its libraries, its fonts), so those rows accept each sound one
// and say which they met; from it up the program has room, and only a whole flash passes.
// SIGTERM ends it whenever no run goes on, and nothing it started is left once it ended. One row
// per limit (ctest runs them side by side), each with its own X server, and its own font cache:
// fontconfig short of memory may write what it could not read, and the machine's cache must be
// left as it was.
#include "ProgramFixture.h"
#include "RoomToRun.h"

#include "App/Application.h"
#include "Support/ExecStrings.h"
#include "Support/Processes.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Platform/Display.h"
// Xlib's macros after the program's headers.
#include "Support/StartupBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace apptest;

namespace
{

constexpr const char* SystemFontCache = "/var/cache/fontconfig";

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Each file of a folder with its size, change time and bytes: what must be the same afterwards.
std::map<std::string, std::string> FolderState(const std::string& folder)
{
    std::map<std::string, std::string> state;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        struct stat info
        {
        };
        if (lstat(entry.path().c_str(), &info) != 0)
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        state[entry.path().filename()] =
            std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(std::hash<std::string>()(bytes));
    }
    return state;
}

// The last line that begins with the prefix ("screen: "), without it; empty when there is none.
std::string LastLine(const std::string& output, const std::string& prefix)
{
    const size_t at = output.rfind("\n" + prefix);
    const size_t begin =
        at == std::string::npos ? (output.rfind(prefix, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (begin == std::string::npos)
        return std::string();
    return output.substr(begin, output.find('\n', begin) - begin);
}

// A screen line that shows a run's end and nothing busy: its result is failed (2), cancelled (3) or
// succeeded (4), and EXIT is offered.
bool ShowsTheRunEnded(const std::string& line)
{
    return (Has(line, "r=2 ") || Has(line, "r=3 ") || Has(line, "r=4 ")) && Has(line, "shown=") &&
           Has(line.substr(line.find("shown=")), "exit,");
}

// A line of the program's own beside the debug console's (engine, screen, window, start).
bool SaysMoreThanTheDebugLog(const std::string& output)
{
    size_t at = 0;
    for (size_t end; at < output.size(); at = end + 1)
    {
        end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(at, end - at);
        bool debug = line.empty();
        for (const char* prefix : {"engine: ", "screen: ", "window: ", "start: "})
            debug = debug || line.rfind(prefix, 0) == 0;
        if (!debug)
            return true;
    }
    return false;
}

struct Outcome
{
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool sentTerm = false;
    std::string output;
    // The start-up box: whether it was shown, its title, what the program had said and how many
    // blocks it had written when it was, and whether Return took it down.
    TestSupport::StartupBoxSeen box;
    std::string outputWhileBoxShown;
    int blocksWhileBoxShown = 0;
    std::string boxText; // zenity's; SDL's own box cannot be read
};

class WindowMemoryLimits : public ProgramTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
#ifdef FW_SANITIZED_BUILD
        GTEST_SKIP() << "the sanitizers reserve far more address space than these limits";
#endif
        // fc-cache makes the row's own font cache.
        if (const std::string why = UseTheTestDisplay({"fc-cache"}); !why.empty())
            GTEST_SKIP() << why;
        m_image = MakeImage(1024 * 1024);
        WriteFileBytes(m_imagePath, m_image);
        // The room measured was measured in this locale; another one may load more.
        m_runner.SetEnv("LC_ALL", "C.UTF-8");
        ASSERT_TRUE(MakeOwnFontCache() == 0 && std::filesystem::exists(m_temp.File("fontcache")));
    }

    std::string Output() const
    {
        const std::vector<uint8_t> bytes = ReadFileBytes(m_temp.File("output"));
        return std::string(bytes.begin(), bytes.end());
    }

    // The program with its address space limited, in a process group of its own, stdout and
    // stderr into the output file.
    pid_t StartLimited(rlim_t megabytes)
    {
        EXPECT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
        const TestSupport::ExecStrings envp(TestSupport::ExecStrings::Environment(m_runner.GetEnv()));
        const TestSupport::ExecStrings argp(std::vector<std::string>{
            FLASHWRIGHT_PROGRAM, ImageOption(), "-START_UPDATE_AUTOMATICALLY", "-DEBUG_CONSOLE"});
        const std::string output = m_temp.File("output");
        const rlim_t bytes = megabytes * 1024 * 1024;
        const pid_t pid = fork();
        if (pid == 0)
        {
            setpgid(0, 0);
            const int null = open("/dev/null", O_RDONLY);
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(null, 0);
            dup2(file, 1);
            dup2(file, 2);
            const rlimit limit{bytes, bytes};
            setrlimit(RLIMIT_AS, &limit);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            close_range(3, ~0U, 0);
            execve(argp.Get()[0], argp.Get(), envp.Get());
            _exit(127);
        }
        if (pid > 0)
            setpgid(pid, pid);
        return pid;
    }

    static bool Reap(pid_t pid, Outcome& outcome)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid)
            return false;
        outcome.exited = WIFEXITED(status);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return true;
    }

    // The entry of the row's environment that each process the program starts inherits.
    std::string Mark() const
    {
        return "FWSIM_SCENARIO=" + m_temp.File("scenario");
    }

    // Runs the program until it ends by itself or says that the run is over (or could not begin);
    // then, with no run going on, SIGTERM must end it. A start-up box is dismissed once seen, as a
    // user would. Every wait has its limit; whatever is left at the end is killed.
    Outcome RunRow(rlim_t megabytes)
    {
        Outcome outcome;
        TestSupport::StartupBox box(VX::Test::XvfbServer::GetDisplayName());
        if (!box.Connected())
        {
            ADD_FAILURE() << "the test's display cannot be reached";
            return outcome;
        }
        const pid_t pid = StartLimited(megabytes);
        if (pid <= 0)
        {
            ADD_FAILURE() << "the program could not be started";
            return outcome;
        }
        const auto until = [](int seconds)
        { return std::chrono::steady_clock::now() + std::chrono::seconds(seconds); };
        bool ended = false;
        // A whole 1 MiB run at latency 0 and the controller's reset take seconds; two minutes is
        // a stalled program.
        for (auto deadline = until(120); !ended && std::chrono::steady_clock::now() < deadline;)
        {
            if ((ended = Reap(pid, outcome)))
                break;
            if (box.SeeAndDismiss(outcome.box,
                                  [&]
                                  {
                                      outcome.outputWhileBoxShown = Output();
                                      outcome.blocksWhileBoxShown = CountCommands(0xC2);
                                      outcome.boxText = TestSupport::ZenityBoxText(Mark());
                                  }))
            {
                // Dismissed, the program ends by itself at once.
                if (outcome.box.dismissed)
                    deadline = std::min(deadline, until(30));
                else
                    break;
                continue;
            }
            // Once the box is down, only the program's end is awaited.
            if (outcome.box.shown)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const std::string output = Output();
            if (Has(output, "engine: update: succeeded") || Has(output, "engine: update: failed") ||
                Has(output, "engine: update: cancelled") ||
                Has(output, "start: the automatic update could not") ||
                Has(output, "start: no automatic update") || ShowsTheRunEnded(LastLine(output, "screen: ")))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended)
        {
            if (outcome.box.shown)
            {
                if (!outcome.box.dismissed)
                    ADD_FAILURE() << "the start-up box (\"" << outcome.box.title
                                  << "\") stayed up after Return";
                else
                    ADD_FAILURE()
                        << "the start-up box was dismissed, and the program did not end within 30 s";
            }
            else if (!ShowsTheRunEnded(LastLine(Output(), "screen: ")) &&
                     !Has(Output(), "engine: update: ") && !Has(Output(), "start: "))
                ADD_FAILURE()
                    << "neither the end of a run nor a decision about it was said within two minutes";
            kill(pid, SIGTERM);
            outcome.sentTerm = true;
            for (const auto deadline = until(30); !ended && std::chrono::steady_clock::now() < deadline;)
                if (!(ended = Reap(pid, outcome)))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended)
        {
            ADD_FAILURE() << "SIGTERM did not end the program within 30 s";
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        outcome.output = Output();
        // Nothing the program started may outlive it (a message box, a dialog).
        const std::string mark = Mark();
        std::vector<int> left = TestSupport::ProcessesMarked(mark);
        for (const auto deadline = until(5); !left.empty() && std::chrono::steady_clock::now() < deadline;
             left = TestSupport::ProcessesMarked(mark))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(left.empty()) << left.size() << " process(es) of the program left, the first "
                                  << left.front();
        if (!left.empty())
        {
            kill(-pid, SIGKILL);
            TestSupport::EndProcessesMarked(mark);
        }
        return outcome;
    }
};

// Which sound end the row met, for its output.
std::string Describe(const Outcome& r, bool whole)
{
    std::string end =
        r.signal != 0 ? "signal " + std::to_string(r.signal) : "status " + std::to_string(r.status);
    if (r.sentTerm)
        end += " after SIGTERM";
    if (r.box.shown)
    {
        const std::string& said = r.outputWhileBoxShown;
        const size_t reason = said.find("flashwright: the start-up failed");
        return "the start-up box (\"" + r.box.title + "\"" + (r.boxText.empty() ? "" : ", zenity's") +
               (r.box.dismissed ? "), dismissed; then " : "), not dismissed; then ") + end +
               (reason == std::string::npos
                    ? std::string()
                    : "; said first: " + said.substr(reason, said.find('\n', reason) - reason));
    }
    if (r.exited && r.status == VX::ExitCodeStartupFailure)
    {
        const size_t reason = r.output.find("flashwright: the start-up failed");
        return "a failed start-up stated on stderr, no box; " + end +
               (reason == std::string::npos
                    ? std::string()
                    : "; " + r.output.substr(reason, r.output.find('\n', reason) - reason));
    }
    if (r.exited && r.status == 0 && whole)
        return "a whole flash; " + end;
    return "a run that ended as stated on screen or stderr; " + end;
}

TEST_P(WindowMemoryLimits, EndsWithAWholeFlashOrAStatedFailure)
{
    const int megabytes = GetParam();
    const std::map<std::string, std::string> fontCacheBefore = FolderState(SystemFontCache);
    const Outcome r = RunRow(rlim_t(megabytes));
    const std::string& output = r.output;
    const int begun = CountCommands(0xC1);
    const int blocks = CountCommands(0xC2);
    const int finished = CountCommands(0xC3);
    const std::string screen = LastLine(output, "screen: ");
    SCOPED_TRACE("status " + std::to_string(r.status) + ", signal " + std::to_string(r.signal) + ", " +
                 std::to_string(blocks) + " blocks, last " + screen + "\n" +
                 output.substr(output.size() > 6000 ? output.size() - 6000 : 0));

    // Never by a signal: a SIGTERM of this test counts only where it ends the program as usual.
    EXPECT_TRUE(r.signal == 0 || (r.signal == SIGTERM && r.sentTerm)) << "ended by signal " << r.signal;
    EXPECT_FALSE(Has(output, "terminate called"));
    const bool whole = finished > 0 && Has(output, "engine: update: succeeded") && m_image == Flash();
    const std::string outcome = Describe(r, whole);
    RecordProperty("outcome", outcome);
    std::printf("[ outcome  ] %d MB: %s\n", megabytes, outcome.c_str());
    std::fflush(stdout);
    // With room to run, a failure stated is still a failure: only the whole flash passes.
    if (rlim_t(megabytes) >= RoomToRunMegabytes)
    {
        EXPECT_TRUE(whole && r.signal == 0 && r.status == 0)
            << megabytes << " MB is room to run (from " << RoomToRunMegabytes << " MB), and it ended with "
            << outcome;
    }

    const bool startupFailed = Has(output, "problems during startup") || r.box.shown;
    EXPECT_FALSE(startupFailed && blocks > 0) << "the start-up's error after the controller was written";
    if (r.box.shown)
    {
        EXPECT_EQ(0, r.blocksWhileBoxShown) << "the start-up box while the controller was being written";
        // The reason is said before the box waits for the user, not after.
        EXPECT_TRUE(Has(r.outputWhileBoxShown, "flashwright: the start-up failed: "))
            << "the start-up box is up, and stderr does not say why:\n"
            << r.outputWhileBoxShown;
        if (!r.boxText.empty())
        {
            EXPECT_TRUE(Has(r.boxText, "problems during startup")) << "the box says: " << r.boxText;
        }
        EXPECT_TRUE(r.box.dismissed && r.exited && !r.sentTerm)
            << "the program did not end by itself once its start-up box was dismissed";
    }
    if (startupFailed && r.exited)
    {
        EXPECT_EQ(VX::ExitCodeStartupFailure, r.status) << "a start-up that failed";
    }
    // The run began only once the window was up.
    if (Has(output, "engine: update: begins"))
    {
        EXPECT_TRUE(Has(output, "window: shown"));
        EXPECT_LT(output.find("window: shown"), output.find("engine: update: begins"));
    }
    if (finished > 0)
    {
        EXPECT_EQ(m_image, Flash()) << "the controller was told to finish a flash that is not whole";
    }

    // How it ended: a whole flash, or a failure stated with the controller's state.
    const bool saidOnStderr = Has(output, "flashwright: the update ran to its end") ||
                              Has(output, "flashwright: the update failed") ||
                              Has(output, "flashwright: the update could not be started") ||
                              Has(output, "flashwright: the update was cancelled");
    if (r.signal == 0)
        switch (r.status)
        {
        case 0:
            if (begun == 0)
            {
                // The window offered the update the program could not begin: said, nothing written.
                EXPECT_TRUE(Has(output, "the automatic update could not begin") ||
                            Has(screen, "shown=update"));
            }
            else if (finished == 0 || !Has(screen, "r=4 "))
            {
                EXPECT_TRUE((Has(screen, "r=2 ") && !Has(screen, "error=-")) || Has(screen, "r=3 ") ||
                            saidOnStderr)
                    << "a run that did not end whole, and nothing says so";
            }
            break;
        case ExitStatusWindowFailed:
            EXPECT_TRUE(Has(output, "the window failed"));
            if (begun > 0)
            {
                EXPECT_TRUE(saidOnStderr) << "the window failed, and how the update ended is not said";
            }
            break;
        case VX::Platform::ExitCodeDisplayLost:
            if (begun > 0)
            {
                EXPECT_TRUE(saidOnStderr) << "the display was lost, and how the update ended is not said";
            }
            break;
        case VX::ExitCodeStartupFailure:
            EXPECT_EQ(0, begun) << "the start-up failed after the controller was written";
            EXPECT_TRUE(SaysMoreThanTheDebugLog(output) && Has(output, "flashwright: the start-up failed"))
                << "the start-up failed without a reason";
            break;
        default:
            ADD_FAILURE() << "status " << r.status;
        }
    // Whatever fontconfig did short of memory, it did in the row's own cache.
    EXPECT_EQ(fontCacheBefore, FolderState(SystemFontCache)) << "the machine's font cache changed";
}

// Every other MB from 30 to 64, and the floor of the room to run itself.
std::vector<int> Limits()
{
    std::vector<int> limits;
    for (int megabytes = 30; megabytes <= 64; megabytes += 2)
        limits.push_back(megabytes);
    if (RoomToRunMegabytes % 2 != 0)
        limits.push_back(int(RoomToRunMegabytes));
    return limits;
}

INSTANTIATE_TEST_SUITE_P(AddressSpace, WindowMemoryLimits, testing::ValuesIn(Limits()),
                         [](const testing::TestParamInfo<int>& info)
                         { return std::to_string(info.param) + "MB"; });

} // namespace
