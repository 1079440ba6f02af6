// The real program against the simulated controller in poor surroundings: too little memory, too
// few descriptors, stdin, stdout and stderr closed, and a log reader that stops reading. None of them
// may end a run half-way or carry the log somewhere it does not belong; each ends with a status
// and says why.
#include "ProgramFixture.h"
#include "Support/ExecStrings.h"
#include "VXFramework/Application/MFCFrameworkApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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
        int status = 0;
        for (int waited = 0; waited < 60000; waited += 10)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                outcome.exited = WIFEXITED(status);
                outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the program did not end within a minute";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return outcome;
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

// `ulimit -v` from where the start-up runs out to where the run itself does (a 1 MiB image; a
// little more and the run succeeds, slowly): the run ends as a
// failure that says so and sends no FinishUpdate, a start-up that cannot allocate ends with the
// start-up status, and none of them ends by std::terminate.
TEST_F(LimitsTest, ARunShortOfMemoryEndsWithAStatusAndSaysWhy)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers reserve far more address space than these limits";
#endif
    UseImage(1024 * 1024);
    std::set<int> statuses;
    for (int megabytes = 15; megabytes <= 27; megabytes += 2)
    {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        std::remove(m_temp.File("transcript").c_str());
        const rlim_t bytes = rlim_t(megabytes) * 1024 * 1024;
        const Outcome r = Wait(StartPrepared({"-SILENT", ImageOption()},
                                             [bytes]
                                             {
                                                 const rlimit limit{bytes, bytes};
                                                 setrlimit(RLIMIT_AS, &limit);
                                             }));
        const std::string output = Output();
        EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << output;
        EXPECT_FALSE(Has(output, "terminate called")) << output;
        statuses.insert(r.status);
        switch (r.status)
        {
        case 0:
            EXPECT_EQ(1, CountCommands(0xC3));
            break;
        case ExitStatusSilentUpdateFailed:
            EXPECT_TRUE(Has(output, "the update failed: the program ran out of memory")) << output;
            EXPECT_TRUE(Has(output, "update mode")) << output;
            EXPECT_EQ(0, CountCommands(0xC3)) << "a run short of memory was finished";
            break;
        case ExitStatusSilentUpdateNotStarted:
            EXPECT_TRUE(Has(output, "nothing was written")) << output;
            EXPECT_EQ(0, CountCommands(0xC1));
            break;
        case VX::ExitCodeStartupFailure:
            EXPECT_FALSE(output.empty()) << "the start-up failed without a reason";
            EXPECT_EQ(0, CountCommands(0xC1));
            break;
        default:
            ADD_FAILURE() << "status " << r.status << "\n" << output;
        }
    }
    EXPECT_TRUE(statuses.count(ExitStatusSilentUpdateFailed))
        << "no limit in the range ran the update out of memory";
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
    // Reads the pipe to its end (every writer gone).
    std::string ReadToEnd()
    {
        std::string text;
        char buffer[65536];
        for (ssize_t n; (n = read(m_reader, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        return text;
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
