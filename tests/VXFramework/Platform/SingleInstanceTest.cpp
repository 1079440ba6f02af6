#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Support/ScopedEnv.h"
#include "Support/TempFolder.h"
#include "VXFramework/Platform/Clock.h"
#include "VXFramework/Platform/SingleInstance.h"

using namespace VX;
using TestSupport::ScopedEnv;
using TestSupport::TempFolder;

namespace
{

// Connects to the guard's socket and writes raw bytes, as a foreign or broken peer would.
void SendRaw(const std::string& socketPath, const void* data, size_t size)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(write(fd, data, size), ssize_t(size));
    close(fd);
}

} // namespace

TEST(SingleInstance, SecondInstanceHandsItsCommandLineToTheFirst)
{
    TempFolder temp;
    SingleInstanceGuard first("Halvek_Test_Flashwright", temp.Path());
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(first.IsListening());

    SingleInstanceGuard second("Halvek_Test_Flashwright", temp.Path());
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.IsFirstInstance());
    EXPECT_EQ(second.SendToFirstInstance("/opt/flashwright -SILENT \"-X=a b\""), S_OK);
    EXPECT_EQ(second.SendToFirstInstance("second text"), S_OK);

    std::vector<std::string> texts;
    EXPECT_EQ(first.ReceivePending(texts), 2);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "/opt/flashwright -SILENT \"-X=a b\"");
    EXPECT_EQ(texts[1], "second text");
    // Nothing waits now, and the call does not block.
    EXPECT_EQ(first.ReceivePending(texts), 0);
}

TEST(SingleInstance, LockIsFreedWithTheFirstInstance)
{
    TempFolder temp;
    {
        SingleInstanceGuard first("App", temp.Path());
        ASSERT_TRUE(first.Acquire());
    }
    // The socket file went with the first instance; a new one becomes first.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/App.sock"));
    SingleInstanceGuard again("App", temp.Path());
    EXPECT_TRUE(again.Acquire());
    SingleInstanceGuard other("Other", temp.Path());
    EXPECT_TRUE(other.Acquire()) << "another name is another guard";
}

TEST(SingleInstance, NoListenerMeansNotDelivered)
{
    TempFolder temp;
    SingleInstanceGuard nobody("Nobody", temp.Path());
    EXPECT_EQ(nobody.SendToFirstInstance("text"), E_FAIL);
}

TEST(SingleInstance, OversizedMalformedAndForeignMessagesAreDropped)
{
    TempFolder temp;
    SingleInstanceGuard first("App", temp.Path());
    ASSERT_TRUE(first.Acquire());
    SingleInstanceGuard second("App", temp.Path());
    ASSERT_FALSE(second.Acquire());

    EXPECT_EQ(second.SendToFirstInstance(std::string(SingleInstanceGuard::MaxMessageLength, 'a')),
              E_INVALIDARG);

    const std::string socketPath = first.GetSocketPath();
    // Wrong tag.
    const uint32_t wrongTag[3] = {0x466, 4, 0x00636261};
    SendRaw(socketPath, wrongTag, sizeof(wrongTag));
    // A length beyond the limit, with no text behind it.
    const uint32_t huge[2] = {SingleInstanceGuard::MessageTag, 0x7FFFFFFF};
    SendRaw(socketPath, huge, sizeof(huge));
    // A text shorter than announced (the peer went away).
    const uint32_t shortText[3] = {SingleInstanceGuard::MessageTag, 100, 0x00636261};
    SendRaw(socketPath, shortText, sizeof(shortText));
    // A well-formed one after them still arrives; its text ends at the zero.
    const char good[] = {0x65, 0x04, 0, 0, 6, 0, 0, 0, 'a', 'b', 0, 'x', 'y', 0};
    SendRaw(socketPath, good, sizeof(good));

    std::vector<std::string> texts;
    EXPECT_EQ(first.ReceivePending(texts), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "ab");
}

TEST(SingleInstance, UnsafeRuntimeFolderIsRefused)
{
    TempFolder temp;
    const std::string open = temp.Path() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    chmod(open.c_str(), 0777); // anyone could plant a socket here
    const std::string below = open + "/mine";
    ASSERT_EQ(mkdir(below.c_str(), 0700), 0); // ours, but under a folder anyone may rename things in
    const std::string link = temp.Path() + "/link";
    ASSERT_EQ(symlink(temp.Path().c_str(), link.c_str()), 0);
    for (const std::string& folder : {open, below, link, std::string("relative")})
    {
        SingleInstanceGuard guard("App", folder);
        EXPECT_EQ(guard.GetRuntimeFolder(), "") << folder;
        EXPECT_FALSE(guard.Acquire()) << folder << ": the program must not run unguarded";
        EXPECT_FALSE(guard.IsFirstInstance());
        EXPECT_FALSE(guard.GetProblem().empty()) << folder;
        EXPECT_FALSE(guard.IsListening());
    }

    // The default folder: $XDG_RUNTIME_DIR when it is safe, else /tmp/<uid> (made 0700).
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().c_str());
    EXPECT_EQ(SingleInstanceGuard::DefaultRuntimeFolder(), temp.Path());
    ScopedEnv unsafe("XDG_RUNTIME_DIR", open.c_str());
    const std::string fallback = SingleInstanceGuard::DefaultRuntimeFolder();
    EXPECT_EQ(fallback, "/tmp/" + std::to_string(getuid()));
    struct stat info
    {
    };
    ASSERT_EQ(stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(info.st_uid, getuid());
}

// A folder of another user (made by root for the test) is refused, and the reason names it.
TEST(SingleInstance, FolderOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    TempFolder temp;
    const std::string theirs = temp.Path() + "/theirs";
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    std::string problem;
    EXPECT_FALSE(SingleInstanceGuard::IsSafeFolderPath(theirs, &problem));
    EXPECT_NE(problem.find(theirs), std::string::npos) << problem;
    EXPECT_NE(problem.find("65534"), std::string::npos) << problem;
}

// The first instance of a folder whose socket path is too long still holds the lock; a second
// instance is told why it cannot hand over.
TEST(SingleInstance, SocketPathTooLongStillLocks)
{
    TempFolder temp;
    std::string folder = temp.Path();
    while (folder.size() < 110)
    {
        folder += "/deeper";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    SingleInstanceGuard first("App", folder);
    ASSERT_TRUE(first.Acquire());
    EXPECT_FALSE(first.IsListening());
    SingleInstanceGuard second("App", folder);
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.GetProblem().empty()) << "another instance holds the lock: that is no fault";
    std::string problem;
    EXPECT_EQ(second.SendToFirstInstance("text", &problem), E_FAIL);
    EXPECT_NE(problem.find("too long"), std::string::npos) << problem;
    EXPECT_EQ(second.SendToFirstInstance(std::string(SingleInstanceGuard::MaxMessageLength, 'a'), &problem),
              E_INVALIDARG);
    EXPECT_NE(problem.find("handed over"), std::string::npos) << problem;
}

namespace
{
class StepClock : public IClock
{
public:
    uint32_t GetMilliseconds() override { return now; }
    void Sleep(uint32_t milliseconds) override { now += milliseconds; }
    uint32_t now = 1000;
};

int Connect(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}
// How often this thread has blocked (slept, waited) so far.
long VoluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
} // namespace

// A peer that sends its message in pieces is read across calls, none of which waits; one that
// takes longer than the peer time in all is dropped, and peers behind it still arrive.
TEST(SingleInstance, SlowPeersAreReadWithoutWaitingAndBounded)
{
    TempFolder temp;
    StepClock clock;
    SingleInstanceGuard first("App", temp.Path(), &clock);
    ASSERT_TRUE(first.Acquire());
    const std::string socketPath = first.GetSocketPath();
    const char message[] = {0x65, 0x04, 0, 0, 3, 0, 0, 0, 'o', 'k', 0};

    // In pieces, within the time: taken once whole.
    const int piecewise = Connect(socketPath);
    ASSERT_GE(piecewise, 0);
    std::vector<std::string> texts;
    for (size_t i = 0; i < sizeof(message); ++i)
    {
        ASSERT_EQ(write(piecewise, &message[i], 1), 1);
        // A call that waits gives up the processor of its own accord; being preempted on a busy
        // machine is not that.
        const long before = VoluntarySwitches();
        first.ReceivePending(texts);
        EXPECT_EQ(VoluntarySwitches(), before) << "a call waited";
        clock.now += 100;
    }
    close(piecewise);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "ok");

    // Dripping past the peer time: dropped; its descriptor is no longer waited on.
    const int dripping = Connect(socketPath);
    ASSERT_GE(dripping, 0);
    texts.clear();
    ASSERT_EQ(write(dripping, message, 4), 4);
    first.ReceivePending(texts);
    EXPECT_EQ(first.GetWaitDescriptors().size(), 2u);
    clock.now += SingleInstanceGuard::PeerTimeMs;
    ASSERT_EQ(write(dripping, message + 4, 4), 4);
    first.ReceivePending(texts);
    EXPECT_EQ(first.GetWaitDescriptors().size(), 1u) << "the slow peer is still read";
    close(dripping);

    // More peers than are read at once: the ones beyond are turned away, the rest still arrive.
    std::vector<int> idle;
    for (size_t i = 0; i < SingleInstanceGuard::MaxPeers + 2; ++i)
    {
        idle.push_back(Connect(socketPath));
        first.ReceivePending(texts);
    }
    EXPECT_EQ(first.GetWaitDescriptors().size(), 1u + SingleInstanceGuard::MaxPeers);
    clock.now += SingleInstanceGuard::PeerTimeMs;
    first.ReceivePending(texts);
    for (const int fd : idle)
        close(fd);
    SingleInstanceGuard second("App", temp.Path());
    EXPECT_EQ(second.SendToFirstInstance("after"), S_OK);
    first.ReceivePending(texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "after");
}
