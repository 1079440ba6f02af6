// The image swapped for a FIFO between the start-up check and the run: the program neither hangs
// nor reads the path again, and flashes the bytes it checked.
#include "ProgramFixture.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>

using namespace apptest;

namespace
{

class ImageSwapTest : public ProgramTest
{
protected:
    // Two blocks, so a run at 1.5 s a reply ends soon.
    void UseSmallImage()
    {
        m_image = MakeImage(32);
        WriteFileBytes(m_imagePath, m_image);
    }

    // Lines in the controller's transcript so far.
    size_t TranscriptLines() const
    {
        std::ifstream file(m_temp.File("transcript"));
        size_t count = 0;
        for (std::string line; std::getline(file, line);)
            ++count;
        return count;
    }

    // Whether the program ends by itself in time; if not, it is ended (SIGTERM, then SIGKILL) so the
    // test does not hang.
    static bool EndsWithin(int pid, std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        siginfo_t info{};
        while (std::chrono::steady_clock::now() < deadline)
        {
            info.si_pid = 0;
            if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        kill(pid, SIGKILL);
        return false;
    }
};

TEST_F(ImageSwapTest, AFifoInPlaceOfTheImageAfterItWasCheckedChangesNothingFlashed)
{
    // Each reply waits 1.5 s: time to swap the image while the search's version query is answered,
    // after the start-up has checked and read the image and before the run begins.
    m_scenario.latencyMs = 1500;
    UseSmallImage();
    const int pid = Start({"-SILENT", ImageOption()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (TranscriptLines() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TranscriptLines(), 1u) << "the search's query was not seen";
    const std::string fifo = m_temp.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(std::rename(fifo.c_str(), m_imagePath.c_str()), 0);

    // No writer ever comes: opening the path again would hold the program for good. The run writes
    // what was read at the start and never looks at the path again.
    EXPECT_TRUE(EndsWithin(pid, std::chrono::seconds(120)));
    const ProgramResult r = m_runner.Wait(pid);
    EXPECT_EQ(0, r.exitStatus) << r.output;
    EXPECT_EQ(m_image, Flash());
    EXPECT_EQ(1, CountCommands(0xC3));
}

// The controller gone between the search and the run, and SIGTERM while the run looks for it: the
// run ends cancelled, having sent nothing.
TEST_F(ImageSwapTest, ASignalWhileTheRunSearchesCancelsItWithNothingWritten)
{
    m_scenario.latencyMs = 1500;
    m_runner.SetEnv("FLASHWRIGHT_CONNECT_RETRY_MS", "3000");
    const int pid = Start({"-SILENT", "-DEBUG_CONSOLE", ImageOption()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (TranscriptLines() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(TranscriptLines(), 1u) << "the search's query was not seen";
    m_scenario.present = false;
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_temp.File("scenario"), m_scenario));
    // The run's own search finds nothing and waits before looking again.
    while (m_runner.ReadOutput(pid).find("search: 0 HID devices") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_TRUE(EndsWithin(pid, std::chrono::seconds(30)));
    const ProgramResult r = m_runner.Wait(pid);
    EXPECT_EQ(ExitStatusSilentUpdateCancelled, r.exitStatus) << r.output;
    EXPECT_NE(r.output.find("update: failed: the controller was not found in update mode (the search was "
                            "cancelled); nothing was written to the controller"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(0, CountCommands(0xC1));
}

// A file whose reading disagrees with the size it showed when checked: a kernel attribute file
// shows 4096 bytes and reads a few. It looks usable at its path, so only the read can tell.
const char* const kShortReadingFile = "/sys/devices/system/cpu/online";

struct DisagreeingImageCase
{
    const char* name;
    const char* option;
    int exitStatus;
    const char* says; // on stderr; null for nothing asked
};

void PrintTo(const DisagreeingImageCase& c, std::ostream* out)
{
    *out << c.name;
}

class DisagreeingImageTest : public ProgramTest, public testing::WithParamInterface<DisagreeingImageCase>
{
};

TEST_P(DisagreeingImageTest, TheReadDecidesWhereTheImageIsWrittenAndSaysWhyItWasRefused)
{
    const DisagreeingImageCase& c = GetParam();
    struct stat info
    {
    };
    std::ifstream file(kShortReadingFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (stat(kShortReadingFile, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= off_t(text.size()))
        GTEST_SKIP() << kShortReadingFile << " is missing or reads as long as its size here";
    const ProgramResult r = Run({c.option, std::string("-ABSOLUTE_FIRMWARE_FILE_PATH=") + kShortReadingFile});
    EXPECT_EQ(c.exitStatus, r.exitStatus) << r.output;
    if (c.says)
    {
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_EQ(r.output.find("cannot be used: ;"), std::string::npos) << r.output;
    EXPECT_EQ(0, CountCommands(0xC1)) << "nothing may be written";
}

const DisagreeingImageCase DisagreeingImageCases[] = {
    // The road that writes reads the image, and says what the read found.
    {"SilentRefusesIt", "-SILENT", ExitStatusSilentUpdateNotStarted,
     "cannot be used: it changed while it was read: it ended after "},
    // The status query only checks it: it is never read, so it counts as a newer image.
    {"StatusQueryDoesNotReadIt", "-RETURN_UPDATE_MODE_STATUS", 3, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, DisagreeingImageTest, testing::ValuesIn(DisagreeingImageCases),
                         [](const testing::TestParamInfo<DisagreeingImageCase>& info)
                         { return std::string(info.param.name); });

} // namespace
