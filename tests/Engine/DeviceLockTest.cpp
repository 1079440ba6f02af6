// The controller's machine-wide lock: a run's exclusive hold against queries and other runs, on a
// device node itself or, for a path that names no node, on a file in the machine's lock folder.
#include "Engine/DeviceLock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/TempFolder.h"

namespace
{

using LockOutcome = DeviceLock::Outcome;

// A device path no other test uses, so its lock file is this test's alone.
std::string UniqueDevicePath(const char* what)
{
    return std::string("lock-test/") + what + "/" + std::to_string(getpid());
}

TEST(DeviceLock, ARunExcludesQueriesAndRunsAndQueriesShare)
{
    const std::string device = UniqueDevicePath("share");
    DeviceLock run;
    DeviceLock other;
    ASSERT_EQ(run.Take(device, true), LockOutcome::Taken);
    EXPECT_EQ(other.Take(device, true), LockOutcome::Busy);
    EXPECT_EQ(other.Take(device, false), LockOutcome::Busy);
    EXPECT_FALSE(other.IsHeld());
    run.Release();

    DeviceLock query;
    ASSERT_EQ(query.Take(device, false), LockOutcome::Taken);
    EXPECT_EQ(other.Take(device, false), LockOutcome::Taken) << "two queries may ask at once";
    DeviceLock second;
    EXPECT_EQ(second.Take(device, true), LockOutcome::Busy) << "a run waits for the queries";
    query.Release();
    other.Release();
    EXPECT_EQ(second.Take(device, true), LockOutcome::Taken);

    // Readable by every user, who must be able to lock the same file.
    struct stat info
    {
    };
    ASSERT_EQ(stat(DeviceLock::LockFileFor(device).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    second.Release();
    std::remove(DeviceLock::LockFileFor(device).c_str());
}

// A path that names a node (a hidraw node; here a file) is locked on the node itself, so a program
// that locks the node by any other descriptor sees the run.
TEST(DeviceLock, ANodeIsLockedItself)
{
    TestSupport::TempFolder temp{"fw_device_lock"};
    const std::string node = temp.File("hidraw9");
    std::ofstream(node) << "";
    DeviceLock run;
    ASSERT_EQ(run.Take(node, true), LockOutcome::Taken);
    const int fd = open(node.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_SH | LOCK_NB), 0);
    run.Release();
    EXPECT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
    close(fd);
}

// Something planted where the lock file goes (a link to a file of ours, a FIFO) is never followed
// or waited on: the lock cannot be set up, and the caller refuses to touch the device.
TEST(DeviceLock, APlantedLinkOrFifoIsRefused)
{
    TestSupport::TempFolder temp{"fw_device_lock"};
    const std::string victim = temp.File("victim");
    std::ofstream(victim) << "mine";
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    const std::string device = UniqueDevicePath("planted");
    const std::string lockFile = DeviceLock::LockFileFor(device);
    std::remove(lockFile.c_str());
    ASSERT_EQ(symlink(victim.c_str(), lockFile.c_str()), 0);
    DeviceLock lock;
    EXPECT_EQ(lock.Take(device, true), LockOutcome::Unusable);
    EXPECT_NE(lock.GetProblem().find(lockFile), std::string::npos) << lock.GetProblem();
    std::remove(lockFile.c_str());

    ASSERT_EQ(mkfifo(lockFile.c_str(), 0644), 0);
    EXPECT_EQ(lock.Take(device, true), LockOutcome::Unusable);
    std::remove(lockFile.c_str());
    struct stat info
    {
    };
    ASSERT_EQ(stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the link's target was changed";
    std::ifstream read(victim);
    std::string text;
    read >> text;
    EXPECT_EQ(text, "mine");
}

} // namespace
