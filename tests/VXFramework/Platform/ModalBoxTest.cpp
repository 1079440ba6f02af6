// A message box shown while the window loop runs: termination deferred, and the loop's answer to
// whether a signal may end the program now. The box is a stand-in zenity that never answers on its
// own (DISPLAY names no server, so SDL cannot draw the box itself and runs zenity instead). Each
// case runs in a child process of its own (signal handlers, SDL); no test of this program starts
// SDL in the test process itself.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Support/Processes.h"
#include "Support/TempFolder.h"
#include "VXFramework/Platform/MessageBox.h"
#include "VXFramework/Platform/Signals.h"

using namespace VX;

namespace
{

// Whether the process has the signal pending (not yet taken by a handler).
bool Pending(int pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
            if (std::stoull(line.substr(7), nullptr, 16) & (1ULL << (signal - 1)))
                return true;
    return false;
}

} // namespace

TEST(ModalBox, SignalEndsTheBoxOnlyWhileTheProgramMayEnd)
{
    struct Case
    {
        const char* name;
        bool mayEnd; // the loop's answer: no work under way
    };
    const Case cases[] = {
        {"nothing under way: the box ends at once", true},
        {"work under way: the box stays until answered", false},
    };
    TestSupport::TempFolder temp("modalbox");
    const std::string stubs = temp.File("stubs");
    mkdir(stubs.c_str(), 0700);
    const std::string shown = temp.File("box.pid"), release = temp.File("release");
    {
        std::ofstream zenity(stubs + "/zenity");
        // Its own PATH: the program's holds only the stand-in.
        zenity << "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > '" << shown << ".tmp'\nmv '" << shown << ".tmp' '"
               << shown << "'\n"
               << "i=0\nwhile [ ! -e '" << release
               << "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
               << "exit 1\n";
    }
    chmod((stubs + "/zenity").c_str(), 0700);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(shown);
        std::filesystem::remove(release);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        if (child == 0)
        {
            close(report[0]);
            setenv("PATH", stubs.c_str(), 1);
            setenv("DISPLAY", ":65000", 1);
            unsetenv("WAYLAND_DISPLAY");
            Platform::InstallTerminationHandlers();
            Platform::TerminationDeferral deferral;
            const bool mayEnd = c.mayEnd;
            Platform::ModalWaitSignalCheck check([mayEnd] { return mayEnd; });
            const int answers[2] = {Platform::ShowMessageBox(u"Go on?", u"Question", MB_YESNO),
                                    Platform::PeekTerminationSignal()};
            _exit(write(report[1], answers, sizeof answers) == sizeof answers ? 0 : 1);
        }
        close(report[1]);
        // A case that fails half-way leaves neither the child nor its box running.
        struct EndsWithTheCase
        {
            pid_t pid;
            ~EndsWithTheCase()
            {
                if (pid > 0)
                    TestSupport::EndProcessTree(pid);
            }
        } running{child};
        ASSERT_TRUE(TestSupport::WaitFor([&] { return std::filesystem::exists(shown); }, 30000)) << "no box";
        int box = 0;
        std::ifstream(shown) >> box;
        ASSERT_TRUE(TestSupport::ProcessRunning(box));
        kill(child, SIGTERM);
        if (!c.mayEnd)
        {
            // Taken by the handler, the signal leaves the box up; answered, the box returns.
            ASSERT_TRUE(TestSupport::WaitFor([&] { return !Pending(child, SIGTERM); }, 30000));
            EXPECT_TRUE(TestSupport::ProcessRunning(box)) << "the box was ended while work was under way";
            std::ofstream(release).close();
        }
        int answers[2] = {0, 0};
        ASSERT_TRUE(TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(child); }, 30000))
            << "the box still holds the program";
        EXPECT_EQ(read(report[0], answers, sizeof answers), ssize_t(sizeof answers));
        close(report[0]);
        int status = 0;
        const bool ended = TestSupport::WaitForChild(child, &status); // reaped either way
        running.pid = -1;
        ASSERT_TRUE(ended);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Left for the loop, which ends the program as it does when idle, or once the work is over.
        EXPECT_EQ(answers[1], SIGTERM);
        if (c.mayEnd)
        {
            EXPECT_EQ(answers[0], IDCANCEL)
                << "a box ended by a signal answers as one closed without a button";
        }
        EXPECT_FALSE(TestSupport::ProcessRunning(box));
    }
}
