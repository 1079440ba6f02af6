// The single-instance guard at the program's end short of memory: its destructor removes the
// socket it listened on without allocating, so that neither a teardown nor an exit with memory
// gone ends the process by std::terminate, and no stale socket is left behind.
#include "FailingAllocation.h"
#include "Support/Processes.h"
#include "VXFramework/Platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OutOfMemoryTest;

namespace
{

TEST(SingleInstanceTeardownShortOfMemory, TheGuardGoesWithoutAllocatingAndTakesItsSocket)
{
    char folder[] = "/tmp/fw-guard-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string socketPath = std::string(folder) + "/teardown.sock";
    const pid_t child = fork();
    if (child == 0)
    {
        auto* guard = new VX::SingleInstanceGuard("teardown", folder);
        if (!guard->Acquire() || !guard->IsListening())
            _exit(10);
        struct stat info
        {
        };
        if (stat(socketPath.c_str(), &info) != 0)
            _exit(11);
        // Every allocation from here on fails.
        FailingAllocation::FailAt(1, true);
        delete guard;
        FailingAllocation::Stop();
        _exit(0);
    }
    int status = 0;
    ASSERT_TRUE(TestSupport::WaitForChild(child, &status)) << "the child hung; it was ended";
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << WEXITSTATUS(status)
        << " (10: the guard was not the first one, listening; 11: no socket)";
    struct stat info
    {
    };
    EXPECT_NE(0, stat(socketPath.c_str(), &info)) << "the socket was left behind";
    unlink(socketPath.c_str());
    unlink((std::string(folder) + "/teardown.lock").c_str());
    rmdir(folder);
}

} // namespace
