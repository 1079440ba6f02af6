/*
 * Tests DebugOutput, which gathers text written to a narrow or wide debug stream and hands each
 * flushed piece to one target: a debugger sink, a UDP address, or stderr once a console is
 * attached. The fixture resets the module and installs a sink that records each text, so tests
 * read m_texts to see what the debugger gets. The cases cover parsing the -DEBUG_CONSOLE option,
 * cutting text into pieces on character boundaries, whole texts from several threads, the UDP
 * announcement, and a stderr pipe nobody reads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/UdpReceiver.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/System/DebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

using namespace VX;
using TestSupport::UdpReceiver;

namespace
{

// Collects what reaches the debugger sink.
class DebugOutputTest : public testing::Test
{
protected:
    // Reset runs before the sink is set so a console or UDP target left by an earlier test cannot
    // take the text away from the sink.
    void SetUp() override
    {
        DebugOutput::Reset();
        DebugOutput::SetDebuggerSink(
            [this](std::string_view text)
            {
                // The sink can be called from several threads at once, as in the thread test, so
                // each append to m_texts is guarded.
                std::lock_guard<std::mutex> guard(m_lock);
                m_texts.emplace_back(text);
            });
    }
    // Reset runs after each test as well, so state a test set up does not reach the next one.
    void TearDown() override { DebugOutput::Reset(); }

    std::mutex m_lock;
    // One entry per sink call, in arrival order; tests count entries to see how text was cut.
    std::vector<std::string> m_texts;
};

} // namespace

// Each line is parsed whole; port and host are only compared for UDP results, since other modes
// carry no meaningful values there.
TEST(DebugConsoleOption, CommandLineForms)
{
    // One command line and the option it must give; -1 and an empty host fill the fields that are
    // not compared.
    struct Case
    {
        const char* line;
        DebugConsoleOption::Mode mode;
        int port;
        const char* host;
    } cases[] = {
        {"FLASHWRIGHT", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE", DebugConsoleOption::Console, -1, ""},
        {"FLASHWRIGHT -SILENT -DEBUG_CONSOLE -X", DebugConsoleOption::Console, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:5000", DebugConsoleOption::Udp, 5000, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:5000:LOGHOST -SILENT", DebugConsoleOption::Udp, 5000, "LOGHOST"},
        {"FLASHWRIGHT -DEBUG_CONSOLE:5000:127.0.0.1", DebugConsoleOption::Udp, 5000, "127.0.0.1"},
        {"FLASHWRIGHT -DEBUG_CONSOLE:5000: -X", DebugConsoleOption::Udp, 5000, ""},
        // A one-character port text turns nothing on, not even the console.
        {"FLASHWRIGHT -DEBUG_CONSOLE:7", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:", DebugConsoleOption::Off, -1, ""},
        // Ports outside 1-65535 and non-numbers are refused.
        {"FLASHWRIGHT -DEBUG_CONSOLE:00", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:65536", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:-5000", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:99999999999", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:50X0", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:65535", DebugConsoleOption::Udp, 65535, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:10", DebugConsoleOption::Udp, 10, ""},
        // Beside the bare option, in either order, the one with a port decides: UDP, or nothing
        // when its port is refused.
        {"FLASHWRIGHT -DEBUG_CONSOLE -DEBUG_CONSOLE:5000", DebugConsoleOption::Udp, 5000, ""},
        {"FLASHWRIGHT -debug_console:5000:LOGHOST -SILENT -DEBUG_CONSOLE", DebugConsoleOption::Udp, 5000,
         "LOGHOST"},
        {"FLASHWRIGHT -DEBUG_CONSOLE -DEBUG_CONSOLE:7", DebugConsoleOption::Off, -1, ""},
        {"FLASHWRIGHT -DEBUG_CONSOLE:65536 -DEBUG_CONSOLE", DebugConsoleOption::Off, -1, ""},
    };
    for (const Case& c : cases)
    {
        const DebugConsoleOption option = ParseDebugConsoleOption(c.line);
        EXPECT_EQ(option.mode, c.mode) << c.line;
        if (c.mode == DebugConsoleOption::Udp)
        {
            EXPECT_EQ(option.port, c.port) << c.line;
            EXPECT_EQ(option.host, c.host) << c.line;
        }
    }
}

// A flush hands over everything buffered as a single sink call, and the wide stream arrives
// converted to UTF-8.
TEST_F(DebugOutputTest, FlushedTextReachesTheDebuggerAsOneString)
{
    DebugOutput::GetDebugStream() << "device error " << 42 << std::endl;
    DebugOutput::GetDebugStream().flush(); // an empty flush gives nothing
    DebugOutput::GetWideDebugStream() << L"wide \u00e9\U0001F600" << std::flush;
    ASSERT_EQ(m_texts.size(), 2u);
    EXPECT_EQ(m_texts[0], "device error 42\n");
    EXPECT_EQ(m_texts[1], "wide \xC3\xA9\xF0\x9F\x98\x80");
}

// 2500 bytes give two full pieces of 1023 as soon as they are written, and 2500 - 2046 = 454 wait
// for the flush.
TEST_F(DebugOutputTest, LongTextIsSplitIntoPiecesOf1023)
{
    std::ostream& stream = DebugOutput::GetDebugStream();
    stream << std::string(2500, 'a');
    ASSERT_EQ(m_texts.size(), 2u) << "the rest stays until the flush";
    stream.flush();
    ASSERT_EQ(m_texts.size(), 3u);
    EXPECT_EQ(m_texts[0].size(), 1023u);
    EXPECT_EQ(m_texts[1].size(), 1023u);
    EXPECT_EQ(m_texts[2].size(), 454u);

    m_texts.clear();
    // The wide stream cuts at 1023 wide characters before converting, so 1023 two-byte characters
    // give 2046 bytes and the other 477 give 954.
    DebugOutput::GetWideDebugStream() << std::wstring(1500, L'\u00fc') << std::flush;
    ASSERT_EQ(m_texts.size(), 2u);
    EXPECT_EQ(m_texts[0].size(), 2046u) << "1023 characters of two bytes each";
    EXPECT_EQ(m_texts[1].size(), 954u);
}

TEST_F(DebugOutputTest, PiecesEndOnCharacterBoundaries)
{
    // Sequences of 1 to 4 bytes, shifted so that each kind straddles the 1023 cut once.
    const std::string sequences[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const std::string& sequence : sequences)
    {
        // With shift s the first sequence starts at byte 1023 - s, so for s > 0 it spans the 1023
        // cut; for a 3-byte sequence and s = 1 its bytes sit at 1022, 1023 and 1024.
        for (size_t shift = 0; shift < sequence.size(); ++shift)
        {
            m_texts.clear();
            std::string text(1023 - shift, 'a');
            for (int i = 0; i < 400; ++i)
                text += sequence;
            // Written in small parts, so the cut also falls between writes.
            for (size_t at = 0; at < text.size(); at += 7)
                DebugOutput::GetDebugStream() << text.substr(at, 7);
            DebugOutput::GetDebugStream().flush();
            std::string joined;
            for (const std::string& piece : m_texts)
            {
                EXPECT_LE(piece.size(), 1023u);
                // No piece starts with a continuation byte.
                ASSERT_FALSE(piece.empty());
                // Continuation bytes have their top two bits set to 10, so masking with 0xC0 gives
                // 0x80 only when a sequence was split.
                EXPECT_NE(static_cast<unsigned char>(piece[0]) & 0xC0, 0x80) << "shift " << shift;
                joined += piece;
            }
            // Joining the pieces back must give the text exactly, so the cut neither drops nor
            // repeats bytes.
            EXPECT_EQ(joined, text);
        }
    }
}

// Four threads print 200 lines each; every sink call must hold exactly one printed line, so Print
// never merges or interleaves texts.
TEST_F(DebugOutputTest, SeveralThreadsPrintWholeTexts)
{
    constexpr int Threads = 4;
    constexpr int Lines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < Lines; ++i)
                    DebugOutput::Print("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
            });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(m_texts.size(), size_t(Threads * Lines));
    // next[t] is the line index expected next from thread t, so lines of one thread must arrive in
    // the order printed.
    std::vector<int> next(Threads, 0);
    for (const std::string& text : m_texts)
    {
        int t = -1, i = -1;
        ASSERT_EQ(sscanf(text.c_str(), "thread %d line %d\n", &t, &i), 2) << text;
        ASSERT_GE(t, 0);
        ASSERT_LT(t, Threads);
        EXPECT_EQ(i, next[t]++) << "each thread's lines arrive whole and in order";
    }
}

TEST_F(DebugOutputTest, UdpTargetGetsTheAnnouncementThenEachText)
{
    UdpReceiver receiver;
    // Port 0 and 70000 lie outside 1-65535 and are refused, leaving the debugger sink in place.
    EXPECT_FALSE(DebugOutput::SetUdpTarget("127.0.0.1", 0));
    EXPECT_FALSE(DebugOutput::SetUdpTarget("127.0.0.1", 70000));
    ASSERT_TRUE(DebugOutput::SetUdpTarget("127.0.0.1", receiver.Port()));

    DebugOutput::GetDebugStream() << "first text" << std::flush;
    // Before the first text the receiver gets the announcement as three datagrams, with the target
    // host in the middle.
    EXPECT_EQ(receiver.Receive(), "*** APPLICATION Launched on ");
    EXPECT_EQ(receiver.Receive(), "127.0.0.1");
    EXPECT_EQ(receiver.Receive(), "***\n");
    EXPECT_EQ(receiver.Receive(), "first text");

    // The next datagram must be "second", which shows that the empty flush sent nothing.
    DebugOutput::GetDebugStream().flush(); // empty: nothing more is sent
    DebugOutput::Print("second");
    EXPECT_EQ(receiver.Receive(), "second");
    DebugOutput::GetDebugStream() << std::string(1100, 'z') << std::flush;
    // 1100 bytes go out as 1023 + 77, the same cut the debugger gets.
    EXPECT_EQ(receiver.Receive()->size(), 1023u);
    EXPECT_EQ(receiver.Receive()->size(), 77u);
    EXPECT_TRUE(m_texts.empty()) << "with UDP on, the debugger gets nothing";
}

TEST_F(DebugOutputTest, ConsoleSendsTextToStderr)
{
    // Capture starts before the console is attached so the stream it switches to already writes
    // into the capture.
    testing::internal::CaptureStderr();
    DebugOutput::AttachConsole();
    EXPECT_TRUE(DebugOutput::IsConsoleAttached());
    EXPECT_EQ(&DebugOutput::GetCurrentStream(), &std::cerr);
    DebugOutput::GetDebugStream() << "to the console" << std::flush;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the console");
    EXPECT_TRUE(m_texts.empty());
}

namespace
{

// What the pipe holds now, without waiting for more.
std::string ReadAvailable(int fd)
{
    // O_NONBLOCK makes read fail with EAGAIN once the pipe is empty, which ends the loop instead
    // of waiting for a writer.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

} // namespace

// stderr into a pipe whose reader stopped reading: the log never waits for it. What the pipe
// cannot take is dropped, and once the reader takes text again it first learns how much was lost.
TEST_F(DebugOutputTest, ConsoleNobodyReadsDropsTextAndSaysHowMuchOnceItIsReadAgain)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Pipe capacity is read at run time so the test always prints more than the pipe can hold.
    const int capacity = fcntl(fds[0], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const int savedStderr = dup(STDERR_FILENO);
    // The pipe's write end becomes stderr; closing the original descriptor leaves stderr as its
    // only writer.
    dup2(fds[1], STDERR_FILENO);
    close(fds[1]);
    // With stderr non-blocking a full pipe makes writes fail instead of stopping the printing
    // thread.
    Platform::MakeStderrNonBlocking();
    DebugOutput::AttachConsole();

    // Lines of 100 bytes, each taken whole or not at all; far more than the pipe holds.
    const std::string line = std::string(99, 'x') + "\n";
    size_t printed = 0;
    // With a 65536-byte pipe this prints 655 + 50 = 705 lines, 70500 bytes, so some must be
    // dropped.
    for (int i = 0; i < capacity / 100 + 50; ++i, printed += line.size())
        DebugOutput::Print(line);
    const std::string before = ReadAvailable(fds[0]);
    // This print comes after the pipe was drained, so the note about dropped text must be written
    // ahead of it.
    DebugOutput::Print("after\n");
    const std::string after = ReadAvailable(fds[0]);

    // Stderr is put back before any assertion so test failures are printed to the real stream.
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(fds[0]);
    // Every line is either read whole or counted in a note (a note may fit where a line does not).
    size_t read = 0;
    uint64_t reportedBytes = 0;
    uint64_t reportedLines = 0;
    // Both reads are checked together, since a note may come from either one.
    std::istringstream lines(before + after);
    for (std::string text; std::getline(lines, text);)
    {
        unsigned long long bytes = 0;
        unsigned long long count = 0;
        if (text + "\n" == line)
            read += line.size();
        else if (std::sscanf(text.c_str(), "[the log dropped %llu bytes (%llu lines)", &bytes, &count) == 2)
        {
            reportedBytes += bytes;
            reportedLines += count;
        }
        else if (text != "after")
            ADD_FAILURE() << "a cut or unknown line: " << text;
    }
    ASSERT_LT(read, printed) << "nothing was dropped";
    EXPECT_EQ(read + reportedBytes, printed);
    // Lines are taken whole or dropped whole, so dropped bytes are always a multiple of 100.
    EXPECT_EQ(reportedLines * line.size(), reportedBytes);
    EXPECT_EQ(after.rfind("[the log dropped ", 0), 0u) << after;
    EXPECT_EQ(after.substr(after.size() - 6), "after\n");
}
