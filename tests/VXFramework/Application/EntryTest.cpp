// The entry template, watched from outside: a probe program built on it runs as its own process.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Support/OwnXvfb.h"
#include "Support/TempFolder.h"
#include "Support/UdpReceiver.h"
#include "Support/Processes.h"
// Xlib's macros last.
#include "Support/StartupBox.h"

extern char** environ;

using TestSupport::TempFolder;
using TestSupport::UdpReceiver;

namespace
{

struct Probe
{
    pid_t pid = -1;
    std::string stderrPath;
};

// Starts the probe with argv and the environment changed as given (no display, own runtime folder).
Probe StartProbe(const TempFolder& temp, const std::vector<std::string>& args,
                 std::map<std::string, std::string> env)
{
    env.emplace("XDG_RUNTIME_DIR", temp.Path());
    env.emplace("DISPLAY", "");
    env.emplace("WAYLAND_DISPLAY", "");
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry(*e);
        if (!env.count(entry.substr(0, entry.find('='))))
            entries.push_back(entry);
    }
    for (const auto& [name, value] : env)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvText = {ENTRY_PROBE};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Probe probe;
    static int counter = 0;
    probe.stderrPath = temp.Path() + "/stderr" + std::to_string(++counter) + ".txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, probe.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&probe.pid, ENTRY_PROBE, &actions, nullptr, argv.data(), envp.data()) != 0)
        probe.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return probe;
}

int Wait(const Probe& probe)
{
    int status = 0;
    if (probe.pid < 0)
        return -1;
    if (!TestSupport::WaitForChild(probe.pid, &status))
    {
        ADD_FAILURE() << "the probe had not ended after " << TestSupport::ProcessEndBoundMs / 1000
                      << " s; it was ended";
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int RunProbe(const TempFolder& temp, const std::vector<std::string>& args,
             std::map<std::string, std::string> env, std::string* errors = nullptr)
{
    const Probe probe = StartProbe(temp, args, std::move(env));
    const int code = Wait(probe);
    if (errors)
        *errors = ReadFile(probe.stderrPath);
    return code;
}

// Waits up to the time given; -2 (and the probe killed) when it still ran.
int WaitUpTo(const Probe& probe, int milliseconds)
{
    int status = 0;
    for (int waited = 0; probe.pid > 0 && waited < milliseconds; waited += 10)
    {
        if (waitpid(probe.pid, &status, WNOHANG) == probe.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (probe.pid > 0)
    {
        kill(probe.pid, SIGKILL);
        waitpid(probe.pid, nullptr, 0);
    }
    return -2;
}

// Waits (bounded) until another process has made a file.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(Entry, QuitResultEndsWithTheApplicationsExitStatus)
{
    TempFolder temp;
    EXPECT_EQ(RunProbe(temp, {"-RETURN_UPDATE_MODE_STATUS"},
                       {{"PROBE_STARTUP", "quit"}, {"PROBE_EXIT_STATUS", "3"}}),
              3);
    EXPECT_EQ(RunProbe(temp, {}, {{"PROBE_STARTUP", "quit"}, {"PROBE_EXIT_STATUS", "0"}}), 0);
}

TEST(Entry, StartupFailuresExitNonZeroWithTheStartupErrorOnStderr)
{
    TempFolder temp;
    struct Case
    {
        const char* mode;
        const char* code;
    } cases[] = {{"fail", "VXRESULT = 80004005"}, {"nowindow", "VXRESULT = 80004001"}};
    for (const Case& c : cases)
    {
        std::string errors;
        EXPECT_EQ(RunProbe(temp, {"-SILENT"}, {{"PROBE_STARTUP", c.mode}}, &errors), 70) << c.mode;
        EXPECT_NE(
            errors.find("Error: The application encountered problems during startup and will now close.\n"),
            std::string::npos)
            << errors;
        EXPECT_NE(errors.find(std::string("Failed Result : ") + c.code +
                              " : VX::MFCFrameworkApp<class LProbeApplication>::Run : "),
                  std::string::npos)
            << errors;
    }
}

// The reason of a start-up that ran out of memory: the program's name, and the step that ran.
std::string OutOfMemoryReason()
{
    const std::string program = ENTRY_PROBE;
    return program.substr(program.rfind('/') + 1) +
           ": the start-up failed: memory ran out while the application was starting up\n";
}

// Without a box the reason comes first, then the box's text; with a UDP log the log has it too.
TEST(Entry, AStartUpShortOfMemoryNamesTheStepBeforeTheStartupError)
{
    TempFolder temp;
    UdpReceiver receiver;
    std::string errors;
    EXPECT_EQ(RunProbe(temp, {"-SILENT", "-DEBUG_CONSOLE:" + std::to_string(receiver.Port()) + ":127.0.0.1"},
                       {{"PROBE_STARTUP", "nomemory"}}, &errors),
              70);
    EXPECT_EQ(errors, OutOfMemoryReason() +
                          "Error: The application encountered problems during startup and will now close.\n");
    const std::vector<std::string> datagrams = receiver.Drain();
    EXPECT_NE(std::find(datagrams.begin(), datagrams.end(), OutOfMemoryReason()), datagrams.end());
}

// With a display the start-up error is a box that waits for the user; its reason is on stderr while
// it waits (a signal or a logout then loses nothing). Dismissed, the program ends with 70. The box
// is drawn by SDL where the X server has core fonts, else by zenity where there is one; with
// neither the program ends by itself, the reason first. Each server below says which it met.
TEST(Entry, AStartUpShortOfMemorySaysWhyWhileItsBoxWaits)
{
    struct Case
    {
        const char* server;
        std::vector<std::string> args;
    };
    const Case cases[] = {{"the server's own fonts", {}},
                          {"only the server's built-in fonts", {"-fp", "built-ins"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.server);
        TempFolder temp;
        TestSupport::OwnXvfb server;
        if (!server.Start(c.args))
            GTEST_SKIP() << "no Xvfb";
        TestSupport::StartupBox box(server.Name());
        ASSERT_TRUE(box.Connected());
        // The mark finds the box's zenity, which inherits it.
        const std::string mark = temp.Path();
        const Probe probe = StartProbe(
            temp, {}, {{"PROBE_STARTUP", "nomemory"}, {"DISPLAY", server.Name()}, {"PROBE_MARK", mark}});
        ASSERT_GT(probe.pid, 0);
        int code = -1;
        Window shown = 0;
        std::string title;
        for (int waited = 0; waited < 30000 && !shown && code < 0; waited += 10)
        {
            int status = 0;
            if (waitpid(probe.pid, &status, WNOHANG) == probe.pid)
                code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else if (!(shown = box.Find(&title)))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const std::string text = shown ? TestSupport::ZenityBoxText("PROBE_MARK=" + mark) : std::string();
        const std::string outcome = shown ? "the start-up box (\"" + title + "\"" +
                                                (text.empty() ? std::string() : ", zenity's: " + text) + ")"
                                          : std::string("no box");
        std::printf("[ outcome  ] %s: %s\n", c.server, outcome.c_str());
        RecordProperty(c.args.empty() ? "outcome" : "outcome without core fonts", outcome);
        if (shown)
        {
            EXPECT_EQ(ReadFile(probe.stderrPath), OutOfMemoryReason()) << "while the box waits";
            if (!text.empty())
            {
                EXPECT_EQ(text, "The application encountered problems during startup and will now close.");
            }
            EXPECT_TRUE(box.Dismiss(shown));
            code = WaitUpTo(probe, 30000);
            EXPECT_EQ(code, 70);
            EXPECT_EQ(ReadFile(probe.stderrPath), OutOfMemoryReason());
        }
        else
        {
            if (code < 0)
                code = WaitUpTo(probe, 0);
            EXPECT_EQ(code, 70) << "neither a box nor the end within 30 s";
            EXPECT_EQ(ReadFile(probe.stderrPath).rfind(OutOfMemoryReason(), 0), 0u)
                << ReadFile(probe.stderrPath);
        }
    }
}

TEST(Entry, SecondInstanceHandsOverItsCommandLineAndEnds)
{
    TempFolder temp;
    const std::string ready = temp.Path() + "/ready";
    const std::string output = temp.Path() + "/output";
    const Probe first =
        StartProbe(temp, {}, {{"PROBE_STARTUP", "loop"}, {"PROBE_READY", ready}, {"PROBE_OUTPUT", output}});
    ASSERT_TRUE(WaitForFile(ready));

    std::string errors;
    EXPECT_EQ(RunProbe(temp, {"-FROM_SECOND", "-PATH=/a b/c.bin"}, {{"PROBE_STARTUP", "fail"}}, &errors), 0);
    // It says where its command line went, and never started up.
    EXPECT_NE(errors.find("another instance is running: this command line went to its window"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("problems during startup"), std::string::npos) << errors;

    // The first one receives it in its loop, records it and asks to exit.
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(ReadFile(output), std::string(ENTRY_PROBE) + " -FROM_SECOND -PATH=\"/a b/c.bin\"");
}

TEST(Entry, DebugConsoleOptionSendsTheLogOverUdp)
{
    TempFolder temp;
    UdpReceiver receiver;
    const std::string port = std::to_string(receiver.Port());
    // Written in lower case: the option is found in any letter case.
    EXPECT_EQ(RunProbe(temp, {"-debug_console:" + port + ":127.0.0.1"},
                       {{"PROBE_STARTUP", "quit"}, {"PROBE_LOG", "probe says hello"}}),
              0);
    const std::vector<std::string> datagrams = receiver.Drain();
    const std::vector<std::string> expected = {"*** APPLICATION Launched on ", "127.0.0.1", "***\n",
                                               "probe says hello"};
    EXPECT_EQ(datagrams, expected);
}

TEST(Entry, ShortOrInvalidPortTurnsNothingOnAndTheConsoleGoesToStderr)
{
    TempFolder temp;
    UdpReceiver receiver;
    std::string errors;
    for (const char* option :
         {"-DEBUG_CONSOLE:7", "-DEBUG_CONSOLE:0:127.0.0.1", "-DEBUG_CONSOLE:70000:127.0.0.1"})
    {
        EXPECT_EQ(RunProbe(temp, {option}, {{"PROBE_STARTUP", "quit"}, {"PROBE_LOG", "quiet"}}, &errors), 0);
        EXPECT_EQ(errors, "") << option;
    }
    EXPECT_TRUE(receiver.Drain().empty());

    EXPECT_EQ(RunProbe(temp, {"-DEBUG_CONSOLE"},
                       {{"PROBE_STARTUP", "quit"}, {"PROBE_LOG", "to the console\n"}}, &errors),
              0);
    EXPECT_EQ(errors, "to the console\n");
}
