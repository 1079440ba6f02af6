// The runner the program's tests wait with: a program that hangs fails the test with what it said,
// and nothing a test's programs started outlives the test, wherever it went.
#include "ProgramRunner.h"

#include "Support/Processes.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

namespace apptest
{
namespace
{

int ReadPid(const std::string& path)
{
    int pid = 0;
    std::ifstream(path) >> pid;
    return pid;
}

// A shell that starts a process in a session of its own (out of its group, as the program puts
// zenity), notes its pid once that runs, says so and never ends.
std::vector<std::string> HangingShell(const std::string& pidFile)
{
    return {"-c", "setsid sleep 600 & echo $! > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile +
                      "'; echo started; exec sleep 600"};
}

class ProgramRunnerTest : public testing::Test
{
protected:
    TempFolder m_temp;
};

TEST_F(ProgramRunnerTest, AProgramThatHangsFailsTheWaitWithItsOutputAndEndsWithWhatItStarted)
{
    ProgramRunner runner;
    const std::string pidFile = m_temp.File("started.pid");
    const int pid = runner.Start("/bin/sh", HangingShell(pidFile));
    ASSERT_TRUE(TestSupport::WaitFor([&] { return ReadPid(pidFile) > 0; }, 60000));
    const int started = ReadPid(pidFile);
    ASSERT_TRUE(TestSupport::WaitFor(
        [&] { return runner.ReadOutput(pid).find("started") != std::string::npos; }, 60000));
    ProgramResult result;
    // The bound is the hang's, not a claim on speed: the shell never ends by itself.
    EXPECT_NONFATAL_FAILURE(result = runner.Wait(pid, 100), "started");
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(TestSupport::ProcessRunning(pid));
    EXPECT_TRUE(TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(started); }, 10000))
        << "process " << started << " outlived the wait";
}

// A test that fails before it waits: the runner ends its programs, and what they started in
// sessions of their own, also once the programs themselves are gone.
TEST_F(ProgramRunnerTest, WhatATestLeftRunningEndsWithTheRunner)
{
    const std::string hangs = m_temp.File("hangs.pid"), orphan = m_temp.File("orphan.pid");
    int pid = 0;
    {
        ProgramRunner runner;
        pid = runner.Start("/bin/sh", HangingShell(hangs));
        // Ends at once, leaving its process behind.
        const ProgramResult quick =
            runner.Run("/bin/sh", {"-c", "setsid sleep 600 & echo $! > '" + orphan + ".tmp'; mv '" + orphan +
                                             ".tmp' '" + orphan + "'"});
        EXPECT_EQ(quick.exitStatus, 0) << quick.output;
        ASSERT_TRUE(TestSupport::WaitFor([&] { return ReadPid(hangs) > 0 && ReadPid(orphan) > 0; }, 60000));
        ASSERT_TRUE(TestSupport::ProcessRunning(ReadPid(orphan)));
    }
    for (const int left : {pid, ReadPid(hangs), ReadPid(orphan)})
        EXPECT_TRUE(TestSupport::WaitFor([&] { return !TestSupport::ProcessRunning(left); }, 10000))
            << "process " << left << " outlived the runner";
}

} // namespace
} // namespace apptest
