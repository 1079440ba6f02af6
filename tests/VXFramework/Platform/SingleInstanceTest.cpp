#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Support/ScopedEnv.h"
#include "Support/TempFolder.h"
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

    EXPECT_EQ(second.SendToFirstInstance(std::string(SingleInstanceGuard::MaxMessageLength, 'a')), E_INVALIDARG);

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

TEST(SingleInstance, UnsafeRuntimeFolderIsNotUsed)
{
    TempFolder temp;
    const std::string open = temp.Path() + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    chmod(open.c_str(), 0777); // anyone could plant a socket here
    SingleInstanceGuard guard("App", open);
    EXPECT_EQ(guard.GetRuntimeFolder(), "");
    EXPECT_TRUE(guard.Acquire()) << "without a usable folder the program runs unguarded";
    EXPECT_FALSE(guard.IsListening());

    // The default folder: $XDG_RUNTIME_DIR when it is safe, else /tmp/<uid> (made 0700).
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().c_str());
    EXPECT_EQ(SingleInstanceGuard::DefaultRuntimeFolder(), temp.Path());
    ScopedEnv unsafe("XDG_RUNTIME_DIR", open.c_str());
    const std::string fallback = SingleInstanceGuard::DefaultRuntimeFolder();
    EXPECT_EQ(fallback, "/tmp/" + std::to_string(getuid()));
    struct stat info{};
    ASSERT_EQ(stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
    EXPECT_EQ(info.st_uid, getuid());
}
