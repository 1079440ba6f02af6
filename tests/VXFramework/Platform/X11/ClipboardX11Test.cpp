/*
 * Each test starts the clipboard peer program with pipes on its input and output while this
 * program keeps handling its own events, so its clipboard can be served during the exchange. Text
 * set here must come out of the peer's get; text the peer sets must be readable here once it
 * prints "ready"; an object that is not text gives the peer nothing and stays in this clipboard.
 * Finish ends each exchange: it closes the peer's input, reads the rest of its output, waits for
 * it and returns its exit code.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "X11TestSupport.h"
#include "Support/Processes.h"
#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/ObjectBase/StringObject.h"

// Passed to posix_spawn so the peer inherits this program's environment.
extern char** environ;

namespace VX
{
namespace
{

using String = VX::String;

// The peer program, run while this program keeps answering the X server (it serves its own
// clipboard from its event loop).
class Peer
{
public:
    explicit Peer(std::vector<std::string> args)
    {
        int out[2], in[2];
        // Close-on-exec keeps the unused pipe ends out of the peer; the copies dup2 makes on 0 and
        // 1 stay open there.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The peer's own path becomes argv[0].
        args.insert(args.begin(), CLIPBOARD_PEER);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::posix_spawn(&m_pid, CLIPBOARD_PEER, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(in[0]);
        // The child's ends were closed just above, so reading m_out sees end of file once the peer
        // exits.
        m_out = out[0];
        m_in = in[1];
    }
    ~Peer() { Finish(); }

    // Reads what the peer writes until the text ends with the marker (or the peer ends).
    bool ReadUntil(const std::string& marker)
    {
        return ::VX::Test::PumpUntil(
            [&]
            {
                pollfd p{m_out, POLLIN, 0};
                // A zero timeout keeps each check from blocking while nothing has been written.
                if (::poll(&p, 1, 0) > 0)
                {
                    char buffer[256];
                    const ssize_t n = ::read(m_out, buffer, sizeof buffer);
                    // End of output or a failed read ends the wait.
                    if (n <= 0)
                        return true;
                    output.append(buffer, size_t(n));
                }
                // An empty marker never matches, so ReadUntil("") reads until the peer's output
                // ends.
                return !marker.empty() && output.size() >= marker.size() &&
                       output.compare(output.size() - marker.size(), marker.size(), marker) == 0;
            });
    }

    int Finish()
    {
        // A peer that failed to start, or one already finished, returns the stored status.
        if (m_pid <= 0)
            return m_status;
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
        ReadUntil("");
        ::close(m_out);
        int status = 0;
        if (!TestSupport::WaitForChild(m_pid, &status))
            ADD_FAILURE() << "the clipboard peer hung; it was ended";
        m_pid = -1;
        // A peer ended by a signal counts as -1.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
    }

    std::string output;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    int m_status = -1;
};

TEST(ClipboardX11, GivesTextToAnotherProgram)
{
    VX_REQUIRE_X11();
    const auto clipboard = LClipboard::Create();
    // Non-ASCII UTF-8 text, so the conversion both ways is checked.
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e \xe2\x9c\x93 from Flashwright";
    ASSERT_EQ(clipboard->SetData(NewStringObject(String(text.c_str()))), S_OK);
    Peer peer({"get"});
    EXPECT_EQ(peer.Finish(), 0);
    EXPECT_EQ(peer.output, text);
}

TEST(ClipboardX11, TakesTextFromAnotherProgram)
{
    VX_REQUIRE_X11();
    const auto clipboard = LClipboard::Create();
    ASSERT_EQ(clipboard->SetData(NewStringObject(String(u"before"))), S_OK);
    Peer peer({"set", "abc \xc2\xa9 peer"});
    ASSERT_TRUE(peer.ReadUntil("ready\n"));
    const auto text = DynamicCast<LStringObject>(clipboard->GetData());
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->ToUTF8().GetData()), "abc \xc2\xa9 peer");
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(ClipboardX11, OtherObjectsStayInside)
{
    VX_REQUIRE_X11();
    const auto clipboard = LClipboard::Create();
    const RCPtr<LRefCountedObject> object(new LTaggableObject());
    ASSERT_EQ(clipboard->SetData(object), S_OK);
    Peer peer({"get"});
    EXPECT_EQ(peer.Finish(), 0);
    // An object that is not text is not offered as text; the peer still exits 0 with empty output.
    EXPECT_EQ(peer.output, "");
    EXPECT_EQ(clipboard->GetData().Get(), object.Get());
}

} // namespace
} // namespace VX
