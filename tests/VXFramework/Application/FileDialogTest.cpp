#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Support/Processes.h"
#include "VXFramework/Application/FileDialog.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/FileDialogProcess.h"
#include "VXFramework/Platform/Signals.h"

namespace VX
{
namespace
{

using Platform::FileDialogRequest;
using Platform::FileDialogResult;
using String = VX::String;

TEST(FileDialogArguments, OneArgumentPerOption)
{
    struct Case
    {
        FileDialogRequest request;
        std::vector<std::string> args;
    } cases[] = {
        {{"Open", "Firmware|*.bin;*.HEX|All|*.*", "/home/u/my files", "", false, 0},
         {"zenity", "--file-selection", "--title=Open", "--filename=/home/u/my files/",
          "--file-filter=Firmware | *.[bB][iI][nN] *.[hH][eE][xX]", "--file-filter=All | *"}},
        // A trailing "|" ends the list early; a title starting with "-" stays a value.
        {{"--help", "Images|*.png|", "", "", true, 0x400007},
         {"zenity", "--file-selection", "--title=--help", "--multiple", "--separator=\n",
          "--file-filter=Images | *.[pP][nN][gG]", "--modal", "--attach=4194311"}},
        {{"T", "Lonely description|", "/", "", false, 0},
         {"zenity", "--file-selection", "--title=T", "--filename=/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::BuildFileDialogArguments(c.request), c.args) << c.request.filter;
}

TEST(FileDialogOutput, Parsing)
{
    using S = FileDialogResult::Status;
    struct Case
    {
        int status;
        std::string output;
        S expected;
        size_t paths;
    } cases[] = {
        {0, "/a/b.bin\n", S::Chosen, 1},
        {0, "/a/b.bin\n/a/c d.bin\n/a/\xc3\xa9.bin\n", S::Chosen, 3},
        {1, "", S::Cancelled, 0},
        {5, "", S::Failed, 0},   // time-out
        {255, "", S::Failed, 0}, // error
        {0, "\n", S::Failed, 0}, // nothing chosen
        {0, "relative.bin\n", S::Failed, 0},
        {0, "/a/\xff.bin\n", S::Failed, 0}, // not UTF-8: could not become the framework's text
        {0, std::string(Platform::MaxFileDialogOutput + 1, 'x'), S::Failed, 0},
    };
    for (const Case& c : cases)
    {
        const FileDialogResult r = Platform::ParseFileDialogOutput(c.status, c.output);
        EXPECT_EQ(r.status, c.expected) << c.output.substr(0, 40);
        EXPECT_EQ(r.paths.size(), c.paths);
    }
}

// A stub zenity first on PATH: records its arguments, prints a canned answer, exits as told.
class StubZenity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vxfiledialogXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_data = m_dir + "/d\xc3\xa4ta with blanks";
        ASSERT_EQ(::mkdir(m_data.c_str(), 0700), 0);
        for (const char* name : {"one.bin", "zw\xc3\xb6lf \xe2\x9c\x93.bin", "three.bin", "plain.bin"})
            std::ofstream(m_data + "/" + name) << "x";
        std::ofstream script(m_dir + "/zenity");
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_dir << "/args'\n"
               << "cat '" << m_dir << "/answer'\n"
               << "exit $(cat '" << m_dir << "/status')\n";
        script.close();
        ::chmod((m_dir + "/zenity").c_str(), 0700);
        m_oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_dir + ":" + m_oldPath).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    void Answer(const std::string& text, int status)
    {
        std::ofstream(m_dir + "/answer") << text;
        std::ofstream(m_dir + "/status") << status;
    }
    std::string Args()
    {
        std::ifstream in(m_dir + "/args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string Utf8(const String& s) { return s.ToUTF8().GetData(); }

    std::string m_dir, m_data, m_oldPath;
};

TEST_F(StubZenity, SingleChoiceMovesTheStartingFolder)
{
    LFileDialog dialog(String(u"/tmp"));
    const std::string chosen = m_data + "/zw\xc3\xb6lf \xe2\x9c\x93.bin";
    Answer(chosen + "\n", 0);
    ASSERT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Pick one"), false), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), chosen);
    EXPECT_EQ(Utf8(dialog.GetInitialDirectory()), m_data);
    EXPECT_NE(Args().find("--filename=/tmp/\n"), std::string::npos);
    EXPECT_NE(Args().find("--title=Pick one\n"), std::string::npos);

    // The next dialog starts in the chosen folder; a cancel leaves it there.
    Answer("", 1);
    EXPECT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Again"), false), E_FAIL);
    EXPECT_NE(Args().find("--filename=" + m_data + "/\n"), std::string::npos);
    EXPECT_TRUE(dialog.GetFileName().IsEmpty());
    EXPECT_EQ(Utf8(dialog.GetInitialDirectory()), m_data);
}

TEST_F(StubZenity, MultipleChoice)
{
    LFileDialog dialog(String(m_dir.c_str()));
    Answer(m_data + "/one.bin\n" + m_data + "/zw\xc3\xb6lf \xe2\x9c\x93.bin\n" + m_data + "/three.bin\n", 0);
    ASSERT_EQ(dialog.Show(String(u"All|*.*"), String(), String(u"Several"), true), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), m_data);
    ASSERT_EQ(dialog.GetChosenPaths().GetCount(), 3);
    EXPECT_EQ(Utf8(dialog.GetChosenPaths().GetAt(1)), m_data + "/zw\xc3\xb6lf \xe2\x9c\x93.bin");
    EXPECT_NE(Args().find("--multiple\n"), std::string::npos);

    // One file with multiple selection on: that file's path.
    Answer(m_data + "/one.bin\n", 0);
    ASSERT_EQ(dialog.Show(String(u"All|*.*"), String(), String(u"One"), false), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), m_data + "/one.bin");
    EXPECT_EQ(dialog.GetChosenPaths().GetCount(), 1);
    // The mode stays on once used.
    EXPECT_NE(Args().find("--multiple\n"), std::string::npos);
}

TEST_F(StubZenity, DefaultExtensionAndMissingFiles)
{
    LFileDialog dialog(String(m_dir.c_str()));
    Answer(m_data + "/plain\n", 0);
    ASSERT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Ext"), false), S_OK);
    EXPECT_EQ(Utf8(dialog.GetFileName()), m_data + "/plain.bin");
    // A name that exists in no form fails the dialog rather than handing on a wrong path.
    Answer(m_data + "/gone.bin\n", 0);
    EXPECT_EQ(dialog.Show(String(u"Firmware|*.bin"), String(u"bin"), String(u"Gone"), false), E_FAIL);
}

// A zenity another user could have put there never runs: a folder others can write first on PATH,
// or an empty entry (the working folder) that is theirs. A trusted one further on is used; with
// none the dialog fails and the choice stays as it was.
TEST_F(StubZenity, ProgramOthersCouldPlantIsNeverStarted)
{
    const std::string planted = m_dir + "/open to all";
    ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    const std::string bait = planted + "/bait.bin";
    std::ofstream(bait) << "x";
    {
        std::ofstream script(planted + "/zenity");
        script << "#!/bin/sh\ntouch '" << planted << "/ran'\necho '" << bait << "'\n";
    }
    ::chmod((planted + "/zenity").c_str(), 0755);
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(::chdir(planted.c_str()), 0);

    struct Case
    {
        const char* name;
        std::string path;
        bool chosen; // the trusted stub further on answered
    };
    // The stub reads its answer with cat.
    const std::string rest = m_dir + ":/usr/bin:/bin";
    const Case cases[] = {
        {"writable folder first", planted + ":" + rest, true},
        {"empty entry first", ":" + rest, true},
        {"relative entry first", ".:" + rest, true},
        {"only the writable folder", planted, false},
        {"only empty entries", "::", false},
    };
    const std::string good = m_data + "/one.bin";
    for (const Case& c : cases)
    {
        ::setenv("PATH", c.path.c_str(), 1);
        ::unlink((planted + "/ran").c_str());
        LFileDialog dialog(String(u"/tmp"));
        Answer(good + "\n", 0);
        const VXRESULT shown = dialog.Show(String(u"All|*.*"), String(), String(u"x"), false);
        EXPECT_FALSE(std::ifstream(planted + "/ran").good()) << c.name << ": the planted zenity ran";
        if (c.chosen)
        {
            EXPECT_EQ(shown, S_OK) << c.name;
            EXPECT_EQ(Utf8(dialog.GetFileName()), good) << c.name;
        }
        else
        {
            EXPECT_EQ(shown, E_FAIL) << c.name;
            EXPECT_TRUE(dialog.HasFailed()) << c.name << ": no dialog was shown, not a cancel";
            EXPECT_TRUE(dialog.GetFileName().IsEmpty()) << c.name;
        }
    }
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
}

// An event source with no window system behind it, for counting how often the dialog's wait
// returns: Pump hands out the window events the test scripted, one a call; with none left, a wait
// without time-out sleeps until Wake (bounded, so a fault fails rather than hangs) and one with a
// time-out returns at once, as a time-out would. Every time-out asked for is recorded.
class ScriptedEvents : public Platform::IEventSource
{
public:
    explicit ScriptedEvents(int windowEvents) : m_windowEvents(windowEvents) {}

    int32_t Pump(uint32_t timeoutMilliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        timeouts.push_back(timeoutMilliseconds);
        if (onPump)
            onPump(timeoutMilliseconds);
        if (m_windowEvents > 0)
        {
            --m_windowEvents;
            return 1;
        }
        if (timeoutMilliseconds == Platform::WaitForever &&
            !m_woken.wait_for(lock, std::chrono::seconds(30), [&] { return m_wakes > 0; }))
            unwoken = true;
        m_wakes = 0;
        return 0;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wakes;
        m_woken.notify_all();
    }
    void SetApplicationSink(Platform::IWindowEventSink*) override {}

    int WindowEventsLeft() const { return m_windowEvents; }
    // The waits that returned for something other than a scripted window event.
    size_t Wakeups(int windowEvents) const { return timeouts.size() - size_t(windowEvents); }

    std::vector<uint32_t> timeouts;
    // Runs in each Pump, on the dialog's thread (the lock held).
    std::function<void(uint32_t)> onPump;
    // A wait for ever that no Wake ended.
    bool unwoken = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_windowEvents;
    int m_wakes = 0;
};

// The dialog's wait sleeps in the window system's wait, without time-out, and wakes only for what
// happens: each window event, the program's output, the output's end and the program's end. The
// program answers once the window has had its events; it may leave a process that holds its output
// open (the program's end still ends the wait, and that process is ended).
TEST_F(StubZenity, TheWaitSleepsUntilSomethingHappens)
{
    struct Case
    {
        const char* name;
        std::string script; // after the gate opens
        FileDialogResult::Status status;
        size_t mostWakeups;
    };
    const std::string chosen = m_data + "/one.bin";
    const std::string helper = m_dir + "/helper.pid";
    const Case cases[] = {
        {"a choice", "printf '%s\\n' '" + chosen + "'\nexit 0\n", FileDialogResult::Status::Chosen, 3},
        {"a cancel", "exit 1\n", FileDialogResult::Status::Cancelled, 3},
        {"a choice, the output held open",
         "printf '%s\\n' '" + chosen + "'\nsleep 600 &\necho $! > '" + helper + ".tmp'\nmv '" + helper +
             ".tmp' '" + helper + "'\nexit 0\n",
         FileDialogResult::Status::Chosen, 2},
    };
    // The program waits at a gate the test opens once the window events are taken: a FIFO held
    // open here for reading and writing, so neither side's open waits.
    const std::string gate = m_dir + "/gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const int gateFd = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(gateFd, 0);
    const std::string program = m_dir + "/dialog";
    constexpr int windowEvents = 5;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove(helper.c_str());
        {
            std::ofstream script(program);
            script << "#!/bin/sh\nread go < '" << gate << "'\n" << c.script;
        }
        ::chmod(program.c_str(), 0700);
        ScriptedEvents events(windowEvents);
        events.onPump = [&](uint32_t)
        {
            if (events.WindowEventsLeft() == 0 && events.timeouts.size() == size_t(windowEvents) + 1)
            {
                EXPECT_EQ(::write(gateFd, "go\n", 3), 3);
            }
        };
        FileDialogRequest request;
        request.title = "Wait";
        const FileDialogResult result = Platform::RunFileDialog(request, &events, program);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(events.unwoken) << "a wait was never woken";
        EXPECT_EQ(events.WindowEventsLeft(), 0) << "the window's events were not taken meanwhile";
        EXPECT_EQ(std::count_if(events.timeouts.begin(), events.timeouts.end(),
                                [](uint32_t timeout) { return timeout != Platform::WaitForever; }),
                  0)
            << "waits that looked again after a time-out";
        EXPECT_LE(events.Wakeups(windowEvents), c.mostWakeups);
        if (c.script.find("sleep 600") != std::string::npos)
        {
            int pid = 0;
            std::ifstream(helper) >> pid;
            ASSERT_GT(pid, 0);
            EXPECT_TRUE(TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(pid); }, 30000))
                << "the process left holding the output runs on";
        }
    }
    ::close(gateFd);
}

// A termination signal while the dialog is open, in a child that defers termination as the window
// loop does. While the program may end, the wait wakes for it and ends the dialog at once. While
// work is under way the dialog stays, and the wait looks again every tick until the work is over
// (here: the first tick ends it), then ends the dialog; it never ticks before the signal.
TEST_F(StubZenity, SignalWakesTheWait)
{
    const std::string opened = m_dir + "/dialog.pid";
    const std::string program = m_dir + "/dialog";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\necho $$ > '" << opened << ".tmp'\nmv '" << opened << ".tmp' '" << opened
               << "'\nexec sleep 600\n";
    }
    ::chmod(program.c_str(), 0700);
    for (const bool mayEnd : {true, false})
    {
        SCOPED_TRACE(mayEnd ? "idle" : "work under way");
        std::remove(opened.c_str());
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(report[0]);
            Platform::InstallTerminationHandlers();
            Platform::TerminationDeferral deferral;
            std::atomic<bool> workOver{mayEnd};
            Platform::ModalWaitSignalCheck check([&] { return workOver.load(); });
            ScriptedEvents events(0);
            // The first look after a time-out finds the work over.
            events.onPump = [&](uint32_t timeout)
            {
                if (timeout != Platform::WaitForever)
                    workOver.store(true);
            };
            FileDialogRequest request;
            request.title = "Signal";
            const FileDialogResult result = Platform::RunFileDialog(request, &events, program);
            size_t ticks = 0, sleeps = 0;
            for (const uint32_t timeout : events.timeouts)
                ++(timeout == Platform::WaitForever ? sleeps : ticks);
            // Status, the signal left recorded, sleeping waits, ticking waits, a wait never woken.
            const int answers[5] = {int(result.status), Platform::PeekTerminationSignal(), int(sleeps),
                                    int(ticks), int(events.unwoken)};
            ::_exit(::write(report[1], answers, sizeof answers) == sizeof answers ? 0 : 1);
        }
        ::close(report[1]);
        ASSERT_TRUE(TestSupport::WaitFor([&] { return std::ifstream(opened).good(); }, 30000)) << "no dialog";
        int dialog = 0;
        std::ifstream(opened) >> dialog;
        ASSERT_GT(dialog, 0);
        ::kill(child, SIGTERM);
        const bool ended = TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(child); }, 30000);
        if (!ended)
            ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(ended) << "the signal did not end the dialog";
        int answers[5] = {};
        EXPECT_EQ(::read(report[0], answers, sizeof answers), ssize_t(sizeof answers));
        ::close(report[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(answers[0], int(FileDialogResult::Status::Cancelled)) << "ended by a signal: dismissed";
        EXPECT_EQ(answers[1], SIGTERM) << "the signal is left for the loop";
        // Asleep until the signal: the first wait and the one the signal ended.
        EXPECT_LE(answers[2], 2);
        EXPECT_EQ(answers[3], mayEnd ? 0 : 1);
        EXPECT_EQ(answers[4], 0) << "a wait was never woken";
        EXPECT_TRUE(TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(dialog); }, 30000))
            << "the dialog's program runs on";
    }
}

// The watch's poll fails (here: the open-file limit lowered below the descriptors it polls, once
// the dialog is open): the wait no longer sleeps for ever but looks every tick, says so in the
// debug log, and ends when the program ends. In a child: the limit holds for the whole process.
TEST_F(StubZenity, FailedWatchFallsBackToLookingEveryTick)
{
#ifdef FW_SANITIZED_BUILD
    // The sanitizers check a type through a pipe of their own, which the lowered limit refuses: they
    // then report the object as invalid.
    GTEST_SKIP() << "the sanitizers need descriptors of their own under the lowered limit";
#endif
    const std::string gate = m_dir + "/gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const int gateFd = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(gateFd, 0);
    // Output once the first gate opens (the watch wakes, and polls again once the loop has looked),
    // the end once the second does.
    const std::string program = m_dir + "/dialog";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nread go < '" << gate << "'\nprintf x\nread go < '" << gate << "'\nexit 1\n";
    }
    ::chmod(program.c_str(), 0700);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(report[0]);
        ScriptedEvents events(0);
        bool ending = false;
        events.onPump = [&](uint32_t timeout)
        {
            if (events.timeouts.size() == 1)
            {
                // Fewer descriptors allowed than the watch polls: its next poll fails with EINVAL.
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = 2;
                ::setrlimit(RLIMIT_NOFILE, &limit);
                (void)!::write(gateFd, "go\n", 3);
            }
            // The program ends only once the wait looks every tick: only that wait can see it end.
            else if (!ending && timeout == Platform::WindowTickMilliseconds)
            {
                ending = true;
                (void)!::write(gateFd, "go\n", 3);
            }
        };
        std::string logged;
        FileDialogRequest request;
        request.title = "Watch";
        const FileDialogResult result = Platform::RunFileDialog(
            request, &events, program, [&](const std::string& text) { logged += text; });
        size_t ticks = 0;
        for (const uint32_t timeout : events.timeouts)
            ticks += timeout == Platform::WindowTickMilliseconds;
        const bool said = logged.find("file dialog: its watch stopped (poll: ") != std::string::npos &&
                          logged.find("); the wait looks every 33 ms\n") != std::string::npos;
        // Status, a wait never woken, whether the stop was said, whether the wait looked every tick.
        const int answers[4] = {int(result.status), int(events.unwoken), int(said), int(ticks > 0)};
        ::_exit(::write(report[1], answers, sizeof answers) == sizeof answers ? 0 : 1);
    }
    ::close(report[1]);
    // A wait never woken gives up after 30 s: the child ends either way.
    const bool ended = TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(child); },
                                            TestSupport::ProcessEndBoundMs);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(gateFd);
    ASSERT_TRUE(ended) << "the dialog's wait never ended";
    int answers[4] = {};
    EXPECT_EQ(::read(report[0], answers, sizeof answers), ssize_t(sizeof answers));
    ::close(report[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(answers[0], int(FileDialogResult::Status::Cancelled));
    EXPECT_EQ(answers[1], 0) << "a wait was never woken: the window would sleep until its next event";
    EXPECT_EQ(answers[2], 1) << "the debug log does not say the watch stopped";
    EXPECT_EQ(answers[3], 1) << "the wait did not look every tick";
}

TEST(FileDialog, MissingProgramFails)
{
    LFileDialog dialog(String(u"/tmp"));
    dialog.SetProgram("/nonexistent/zenity");
    EXPECT_EQ(dialog.Show(String(u"All|*.*"), String(), String(u"x"), false), E_FAIL);
}

} // namespace
} // namespace VX
