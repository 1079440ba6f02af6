// The engine's state, versions, packets and notifications that need no device.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>

#include "EngineTestSupport.h"
#include "Support/Processes.h"

namespace EngineTesting
{
namespace
{

using E = LUpdateEngineInterface;

// Adds nothing to FwSimTest; it only gives the cases below their own fixture name.
class EngineStateTest : public FwSimTest
{
};

TEST_F(EngineStateTest, FreshEngineKnowsNothing)
{
    // The engine is not initialized and has no device definitions: every query below must give its
    // empty answer rather than fail hard.
    RCPtr<TestEngine> engine = MakeEngine();
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceDefined);
    EXPECT_EQ(engine->GetFirmwareFileState(), E::FirmwareFileStateNone);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultNone);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
    // 4 is the value a fresh engine reports, taken as it stands.
    EXPECT_EQ(engine->GetModeTransitionType(), 4);
    EXPECT_FALSE(engine->IsEnterUpdateModeAsync());
    EXPECT_TRUE(engine->AreNotificationsEnabled());
    String text;
    // The getter fails yet still fills the text with "N/A", so a caller that ignores the result
    // shows a sensible placeholder.
    EXPECT_EQ(engine->GetSelectedDeviceVersionText(text), VX::E_FAIL);
    EXPECT_TRUE(text == u"N/A");
    EXPECT_EQ(engine->GetFirmwareVersionText(text), VX::E_FAIL);
    EXPECT_TRUE(text == u"N/A");
    // Preset to 9 so the check below proves the failing getter writes 0 rather than leaving the
    // caller's value.
    int32_t status = 9;
    EXPECT_EQ(engine->GetSelectedDeviceStatus(&status), VX::E_FAIL);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(engine->CancelUpdate(), VX::E_FAIL);
    // With no run to wait for, waiting returns S_OK at once even with a zero timeout.
    EXPECT_EQ(engine->WaitForUpdate(0), VX::S_OK);
    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    VX::Array<E::DeviceDefinition> found;
    EXPECT_EQ(engine->GetFoundDevices(found), VX::S_OK);
    EXPECT_EQ(found.GetCount(), 0);
    // Nothing above may post a notification.
    EXPECT_TRUE(m_recorder->Drain().empty());
}

// Traces which calls post and which are silenced. The expected briefs show a repeat of the same
// state posting nothing, and the flag dropping only the post, not the change.
TEST_F(EngineStateTest, StateChangesPostOnceAndOnlyWhileNotificationsAreOn)
{
    RCPtr<TestEngine> engine = MakeEngine();
    engine->SetDeviceState(E::DeviceStateInUpdateMode);
    // Same state again: no second "state 0>7".
    engine->SetDeviceState(E::DeviceStateInUpdateMode);
    engine->SetDeviceState(E::DeviceStateUpdating);
    // From here state, file and completion posts are dropped until the flag is set again.
    engine->SetNotificationsEnabled(false);
    engine->SetDeviceState(E::DeviceStateNotInUpdateMode);
    engine->SetFirmwareFileState(E::FirmwareFileStateInvalid);
    engine->PostUpdateCompleted(true);
    // Progress is not among the notifications the flag silences.
    engine->PostUpdateProgress(0, 0.25, true, -1, false, String());
    // The brief "file 1>3" shows the silenced call still stored Invalid (1); only its post was
    // lost.
    engine->SetNotificationsEnabled(true);
    engine->SetFirmwareFileState(E::FirmwareFileStateVersionKnown);
    engine->PostUpdateCompleted(false);
    engine->PostFoundDeviceListChange();
    // Expected order: 0>7, 7>8, the unsilenced progress, then the three posts made after
    // notifications were turned back on.
    const std::vector<Seen> seen = m_recorder->Drain();
    std::vector<std::string> briefs;
    for (const Seen& s : seen)
        briefs.push_back(s.Brief());
    EXPECT_EQ(briefs, (std::vector<std::string>{"state 0>7", "state 7>8", "progress", "file 1>3",
                                                "completed failed", "NID_FOUND_DEVICE_LIST_CHANGE"}));
    // Index 2 is the progress report, after the two state posts.
    EXPECT_DOUBLE_EQ(seen[2].fraction, 0.25);
    // The found-list change is posted with no data attached.
    EXPECT_FALSE(seen.back().hasData);
}

// 16 MiB is 16,777,216 bytes. Both bounds are probed: one byte over is refused and exactly 16 MiB
// is accepted. An empty file, a folder, a missing path and an empty path are refused too, each
// with its own problem text.
TEST_F(EngineStateTest, FirmwareFileMustBeARegularFileOfOneByteTo16MiB)
{
    RCPtr<TestEngine> engine = MakeEngine();
    const std::string good = WriteImage(PatternImage(1), "good.bin");
    const std::string empty = WriteImage({}, "empty.bin");
    const std::string big = m_dir + "/big.bin";
    // truncate grows the one-byte file to one byte over the limit without writing the bytes, so
    // the case costs no real 16 MiB write.
    ASSERT_EQ(truncate((WriteImage({1}, "big.bin")).c_str(), 16777217), 0);
    const std::string largest = m_dir + "/largest.bin";
    ASSERT_EQ(truncate((WriteImage({1}, "largest.bin")).c_str(), 16777216), 0);

    struct Case
    {
        std::string path;
        VXRESULT result;
        int32_t state;
        std::string problem;
    };
    // Run in this order, so each failure follows a success. The loop also shows that a refused
    // file resets the state and problem left by the previous one.
    const Case cases[] = {
        {good, VX::S_OK, E::FirmwareFileStateVersionKnown, ""},
        {empty, VX::E_FAIL, E::FirmwareFileStateInvalid, "it is empty"},
        {big, VX::E_FAIL, E::FirmwareFileStateInvalid,
         "it has 16777217 bytes, more than the 16777216 a controller can take"},
        {largest, VX::S_OK, E::FirmwareFileStateVersionKnown, ""},
        {m_dir, VX::E_FAIL, E::FirmwareFileStateInvalid, "it is a folder"},
        {m_dir + "/missing.bin", VX::E_FAIL, E::FirmwareFileStateInvalid, "there is no such file"},
        {"", VX::E_FAIL, E::FirmwareFileStateInvalid, "no path was given"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Reading the file and only checking it must agree on result, state and problem text for
        // every case.
        EXPECT_EQ(engine->SetFirmwareFile(String(c.path.c_str())), c.result);
        EXPECT_EQ(engine->GetFirmwareFileState(), c.state);
        EXPECT_EQ(engine->GetFirmwareFileProblem(), c.problem);
        // The status query's check, which does not read, judges the same.
        EXPECT_EQ(engine->CheckFirmwareFile(String(c.path.c_str())), c.result);
        EXPECT_EQ(engine->GetFirmwareFileState(), c.state);
        EXPECT_EQ(engine->GetFirmwareFileProblem(), c.problem);
    }
    // The version of the last good file is kept by the failures after it.
    String text;
    // The call fails, yet the stored version is still that of the last accepted file. The text
    // getter reports the failure, while GetFirmwareVersion still fills 1.10 along with its E_FAIL.
    EXPECT_EQ(engine->SetFirmwareFile(String(empty.c_str())), VX::E_FAIL);
    EXPECT_EQ(engine->GetFirmwareVersionText(text), VX::E_FAIL);
    FirmwareVersion version;
    EXPECT_EQ(engine->GetFirmwareVersion(version), VX::E_FAIL);
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 10);
    EXPECT_TRUE(version.text == u"1.10");
    // Same state again posts nothing.
    m_recorder->Drain();
    // State goes from 1 (after the empty file) to 3 and posts once; the next good file is already
    // 3 and posts nothing.
    EXPECT_EQ(engine->SetFirmwareFile(String(good.c_str())), VX::S_OK);
    EXPECT_EQ(engine->SetFirmwareFile(String(largest.c_str())), VX::S_OK);
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"file 1>3"}));
}

// The number of open descriptors of this process.
size_t OpenDescriptors()
{
    // Counts the entries of /proc/self/fd, which includes the descriptor the iterator itself holds
    // open. Both calls pay that extra one, so the counts stay comparable. With the error_code
    // overload, a missing /proc yields an end iterator and a count of 0 instead of an exception.
    std::error_code error;
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd", error),
                                std::filesystem::directory_iterator()));
}

// A 16 MiB image read with too little address space left for its bytes: the image cannot be
// read, said so, and nothing of it is kept (not the earlier image either, nor a descriptor); nothing
// is raised. Once memory is there again the same image is taken. Run in a child, whose address
// space is limited to what it has mapped and 2 MiB more, all but a little of it taken.
TEST_F(EngineStateTest, AnImageWithoutMemoryForItsBytesCannotBeRead)
{
#ifdef FW_SANITIZED_BUILD
    // An address-space limit set below would break the sanitizers' own large mappings.
    GTEST_SKIP() << "the sanitizers' own mappings do not stand an address-space limit";
#endif
    RCPtr<TestEngine> engine = MakeEngine();
    const std::string good = WriteImage(PatternImage(1), "good.bin");
    const std::string largest = m_dir + "/largest.bin";
    ASSERT_EQ(truncate((WriteImage({1}, "largest.bin")).c_str(), 16777216), 0);
    // A good image is loaded first, so the report can show it is dropped along with the failed
    // one.
    ASSERT_EQ(engine->SetFirmwareFile(String(good.c_str())), VX::S_OK);
    // The child's report travels through this pipe, since the child exits without returning to
    // gtest.
    int seen[2] = {-1, -1};
    ASSERT_EQ(pipe(seen), 0);

    // Only the child sets the limit and exhausts the heap; the test process keeps its memory.
    const pid_t child = fork();
    if (child == 0)
    {
        ::close(seen[0]);
        // Taken before any allocation, so a descriptor the failed read leaves open shows as a
        // difference.
        const size_t descriptors = OpenDescriptors();
        unsigned long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            // The first field of statm is the total mapped size in pages; 0 stands for
            // "unreadable" and aborts with 10.
            if (std::fscanf(statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        rlimit before{};
        getrlimit(RLIMIT_AS, &before);
        rlimit limit = before;
        // Example: 50,000 pages of 4,096 bytes give 204,800,000 bytes, plus 2,097,152, so about 2
        // MiB of room is left above what is mapped.
        limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        // What is left, and what the heap holds free from earlier allocations, is taken; a little is
        // given back for the small allocations of the check and the read, never 16 MiB in one piece.
        std::vector<std::pair<void*, size_t>> taken;
        // Reserved up front so that recording the blocks never needs the vector to grow while
        // memory is running out.
        taken.reserve(1 << 16);
        // Largest pieces first, down to 4 KiB ones to pick up the gaps. A failed malloc moves on
        // to the next size, and all three sizes share the 65,536-entry capacity.
        for (const size_t size : {size_t(1) << 20, size_t(1) << 16, size_t(1) << 12})
            while (taken.size() < taken.capacity())
            {
                void* block = std::malloc(size);
                if (!block)
                    break;
                taken.emplace_back(block, size);
            }
        // Frees from the back, where the smallest blocks are, until at least 512 KiB is free. With
        // 4 KiB blocks that is 128 scattered pieces, enough for small allocations but never a 16
        // MiB run.
        for (size_t given = 0; given < 512 * 1024 && !taken.empty(); taken.pop_back())
        {
            given += taken.back().second;
            std::free(taken.back().first);
        }
        VXRESULT result = VX::S_OK;
        try
        {
            // Expected to return E_OUTOFMEMORY; an exception escaping here is the failure this
            // case guards against.
            result = engine->SetFirmwareFile(String(largest.c_str()));
        }
        catch (...)
        {
            // The child never goes back into the test program.
            _exit(12);
        }
        // Memory and the old limit come back before the queries and the report string, so those
        // cannot fail for lack of memory.
        for (const auto& block : taken)
            std::free(block.first);
        setrlimit(RLIMIT_AS, &before);
        const int32_t state = engine->GetFirmwareFileState();
        const std::string problem = engine->GetFirmwareFileProblem();
        String version;
        const bool versionKnown = engine->GetFirmwareVersionText(version) == VX::S_OK;
        // Equal counts mean the failed read closed the file it opened.
        const bool closed = OpenDescriptors() == descriptors;
        // The same image, with memory back, must now load: result 0 and state VersionKnown.
        const VXRESULT again = engine->SetFirmwareFile(String(largest.c_str()));
        const std::string report = "result " + std::to_string(result) + ", state " + std::to_string(state) +
                                   ", problem \"" + problem + "\", version " +
                                   (versionKnown ? "known" : "unknown") + ", descriptors " +
                                   (closed ? "as before" : "left open") + ", then " + std::to_string(again) +
                                   " " + std::to_string(engine->GetFirmwareFileState());
        // A short write exits with 11, which the parent sees as a failed status.
        const bool written = write(seen[1], report.data(), report.size()) == ssize_t(report.size());
        _exit(written ? 0 : 11);
    }
    ::close(seen[1]);
    // Checked after closing the write end, which keeps the read loop from waiting forever on a
    // descriptor the parent still holds.
    ASSERT_GT(child, 0);
    // The report fits the pipe: the child never waits for it to be read.
    int status = 0;
    // Polls with WNOHANG so a hung child can be killed. The reap happens inside the predicate, so
    // status is valid once it returns true.
    const bool ended = TestSupport::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 60000);
    if (!ended)
    {
        // Killed and reaped, so no zombie is left and the pipe's write end closes.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::string report;
    char buffer[512];
    // Reads to end of file, which comes once the child has exited and both write ends are closed.
    for (ssize_t got; (got = read(seen[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(got));
    ::close(seen[0]);
    // The asserts come after the pipe is drained and closed, so a failure here leaks no
    // descriptor.
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "10: no limit could be set; 12: the read raised";
    // Out of memory is reported as E_OUTOFMEMORY with an Invalid state and its own problem text.
    // The earlier version is gone, descriptors are balanced, and the retry gives S_OK (0) with
    // VersionKnown.
    EXPECT_EQ(report, "result " + std::to_string(VX::E_OUTOFMEMORY) + ", state " +
                          std::to_string(E::FirmwareFileStateInvalid) +
                          ", problem \"it cannot be read: the program ran out of memory\", version unknown, "
                          "descriptors as before, then 0 " +
                          std::to_string(E::FirmwareFileStateVersionKnown));
}

TEST_F(EngineStateTest, FileAndVersionKeepTheVersionEvenWhenThePathFails)
{
    RCPtr<TestEngine> engine = MakeEngine();
    FirmwareVersion given{2, 4, 1, 0, String(u"2.4.1")};
    // An empty path fails and marks the file Invalid, but the given version is stored anyway.
    EXPECT_EQ(engine->SetFirmwareFileAndVersion(String(), given), VX::E_FAIL);
    EXPECT_EQ(engine->GetFirmwareFileState(), E::FirmwareFileStateInvalid);
    FirmwareVersion stored;
    engine->GetFirmwareVersion(stored);
    EXPECT_TRUE(stored.text == u"2.4.1");
    // With a real file the given 2.4.1 is what the engine reports, not anything read from the
    // file.
    EXPECT_EQ(engine->SetFirmwareFileAndVersion(String(WriteImage(PatternImage(4)).c_str()), given),
              VX::S_OK);
    String text;
    EXPECT_EQ(engine->GetFirmwareVersionText(text), VX::S_OK);
    EXPECT_TRUE(text == u"2.4.1");
}

// Parses the pattern V or v, one or two digits of major, an underscore and exactly two more
// digits. For "Image_v2_41.bin" that gives major 2, minor 4 and build 1. One digit after the
// underscore, no major digits, three major digits, no underscore or no V all fail and leave 0.0.0.
TEST_F(EngineStateTest, VersionFromTheFileNameTable)
{
    struct Case
    {
        const char* name;
        bool parsed;
        int32_t major, minor, build;
        const char16_t* text;
    };
    const Case cases[] = {
        {"Image_v2_41.bin", true, 2, 4, 1, u"2.4.1"},  {"fw_V1_10", true, 1, 1, 0, u"1.1.0"},
        {"x_V12_34.bin", true, 12, 3, 4, u"12.3.4"},   {"Image_V2_4.bin", false, 0, 0, 0, nullptr},
        {"Image_V1_1.bin", false, 0, 0, 0, nullptr},   {"Image_V_12.bin", false, 0, 0, 0, nullptr},
        {"Image_V123_4.bin", false, 0, 0, 0, nullptr}, {"Image_V1", false, 0, 0, 0, nullptr},
        {"Image.bin", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RCPtr<TestEngine> engine = MakeEngine();
        // The folder's "_V9_99" would parse to 9.9.9; the expectations show only the file name is
        // read.
        engine->SetFirmwareFile(String((m_dir + "/sub_V9_99/" + c.name).c_str()));
        EXPECT_EQ(engine->ParseVersionFromFileName(), c.parsed);
        FirmwareVersion version;
        engine->GetFirmwareVersion(version);
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
        EXPECT_EQ(version.build, c.build);
        if (c.text)
        {
            EXPECT_TRUE(version.text == c.text);
        }
    }
    RCPtr<TestEngine> noPath = MakeEngine();
    // Without a firmware path there is nothing to parse.
    EXPECT_FALSE(noPath->ParseVersionFromFileName());
}

TEST(EngineVersionByte, TextsOfTheVersionByte)
{
    struct Case
    {
        uint8_t byte;
        int32_t major, minor;
        const char16_t* text;
    };
    // High nibble is major, low nibble is minor, in decimal: 0x1A gives 1.10 and 0xF0 gives 15.0.
    // Byte 0 gives an empty text.
    const Case cases[] = {{0x13, 1, 3, u"1.3"},
                          {0x0A, 0, 10, u"0.10"},
                          {0x00, 0, 0, u""},
                          {0xF0, 15, 0, u"15.0"},
                          {0x1A, 1, 10, u"1.10"}};
    for (const Case& c : cases)
    {
        FirmwareVersion version;
        // Preset to 7 to show the conversion always resets build to 0.
        version.build = 7;
        LDulcevoHIDEngine::VersionFromByte(c.byte, version);
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
        EXPECT_EQ(version.build, 0);
        EXPECT_TRUE(version.text == c.text) << int(c.byte);
    }
}

TEST(EngineVidPid, ParsedFromDevicePathTags)
{
    struct Case
    {
        const char16_t* path;
        int32_t vid, pid;
    };
    // Reads the four characters after a case-insensitive vid_ or pid_ as hex. A non-hex character
    // counts as 0 in its place, so "12G4" gives 0x1204, and missing characters count as 0, so
    // "vid_12" gives 0x1200. An absent tag gives 0, and of repeated tags only the first is used.
    const Case cases[] = {
        {u"\\\\?\\hid#vid_1a2b&pid_0055#7&abc", 0x1A2B, 0x0055},
        {u"HID#VID_12G4&PID_ffFF", 0x1204, 0xFFFF},
        {u"vid_1234", 0x1234, 0},
        {u"nothing here", 0, 0},
        {u"vid_12", 0x1200, 0},
        {u"vid_0001&vid_0002&pid_0003&pid_0004", 1, 3},
    };
    for (const Case& c : cases)
    {
        // Preset to -1 to show both outputs are written even when no tag is found.
        int32_t vid = -1, pid = -1;
        LUpdateEngine::ParseVidPid(String(c.path), &vid, &pid);
        EXPECT_EQ(vid, c.vid);
        EXPECT_EQ(pid, c.pid);
    }
}

TEST(EnginePackets, CommandAndBlockPacketsFollowTheProtocol)
{
    uint8_t packet[32];
    LDulcevoHIDEngine::BuildCommandPacket(0xC4, packet);
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + 32), CommandPacket(0xC4));

    const std::vector<uint8_t> ff(16, 0xFF);
    // The checksum is the 16-bit sum of the 16 data bytes, stored high byte first at 30 and 31.
    // Here 16 × 0xFF = 4,080 = 0x0FF0, so the bytes are 0x0F and 0xF0.
    LDulcevoHIDEngine::BuildWriteBlockPacket(ff.data(), 0, packet);
    EXPECT_EQ(packet[30], 0x0F);
    EXPECT_EQ(packet[31], 0xF0);

    const std::vector<uint8_t> data = PatternImage(16);
    // The offset 0x12340 is stored as three big-endian bytes at 4 to 6 (0x01, 0x23, 0x40), and
    // byte 7 is 0.
    LDulcevoHIDEngine::BuildWriteBlockPacket(data.data(), 0x12340, packet);
    EXPECT_EQ(packet[4], 0x01);
    EXPECT_EQ(packet[5], 0x23);
    EXPECT_EQ(packet[6], 0x40);
    EXPECT_EQ(packet[7], 0x00);
    // Byte 8 is (offset >> 4) & 3, the block number modulo 4; 0x12340 is block 0x1234, so 0.
    EXPECT_EQ(packet[8], 0x00);
    EXPECT_EQ(std::vector<uint8_t>(packet, packet + 32), WriteBlockPacket(data, 0x12340));
    // These offsets give 1, 2, 3, then 0 for 64 as the count wraps, and 3 for 0xFFFFF0.
    for (uint32_t offset : {16u, 32u, 48u, 64u, 0xFFFFF0u})
    {
        LDulcevoHIDEngine::BuildWriteBlockPacket(data.data(), offset, packet);
        EXPECT_EQ(packet[8], (offset >> 4) & 3);
        EXPECT_EQ(std::vector<uint8_t>(packet, packet + 32), WriteBlockPacket(data, offset));
    }
}

TEST_F(EngineStateTest, SelectionAndNewerImageFollowTheFoundDevices)
{
    // The ready engine's device reports byte 0x13 (1.3) and its image is 1.10, which counts as
    // newer.
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(16)));
    // Device 1.3 (0x13), image 1.10: newer.
    EXPECT_TRUE(engine->IsFirmwareFileNewer());
    // An index past the found list is refused and leaves the engine with no selection, so nothing
    // counts as newer.
    EXPECT_EQ(engine->SelectDevice(5), VX::E_INVALIDARG);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDevicesAvailable);
    EXPECT_EQ(engine->GetSelectedDeviceIndex(), -1);
    EXPECT_FALSE(engine->IsFirmwareFileNewer());
    EXPECT_EQ(engine->SelectDevice(0), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    // S_FALSE: the selected controller is already in update mode, so there is nothing to do.
    EXPECT_EQ(engine->EnterUpdateMode(), VX::S_FALSE);
    EXPECT_EQ(engine->GetDeviceStatus(7, nullptr), VX::E_FAIL);

    struct Case
    {
        uint8_t deviceByte;
        bool newer;
    };
    // 0x19 (1.9) is older than 1.10, 0x1A equals it and 0x20 (2.0) is newer. 0x00 reports no
    // version and so always wants the image.
    for (const Case c : {Case{0x19, true}, Case{0x1A, false}, Case{0x20, false}, Case{0x00, true}})
    {
        fwsim::Scenario scenario = DefaultScenario();
        scenario.version = c.deviceByte;
        WriteScenario(scenario);
        // Each refresh picks up the version byte the scenario was rewritten with.
        ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
        EXPECT_EQ(engine->IsFirmwareFileNewer(), c.newer) << int(c.deviceByte);
    }
    // Clearing the definitions empties the found list, so index 0 no longer exists.
    EXPECT_EQ(engine->SetDeviceDefinitions({}), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceFound);
    EXPECT_EQ(engine->SelectDevice(0), VX::E_FAIL);
}

// A controller that reports no version (0, or erased flash's 0xFF) wants the update whatever the
// image's version, also one that compares as equal or lower.
TEST_F(EngineStateTest, ControllerWithoutAVersionWantsTheUpdate)
{
    const std::string image = WriteImage(PatternImage(16));
    RCPtr<TestEngine> engine = MakeReadyEngine(image);
    // The image is declared 0.0, so only a controller with no version can want it.
    ASSERT_EQ(
        engine->SetFirmwareFileAndVersion(String(image.c_str()), FirmwareVersion{0, 0, 0, 0, String(u"0.0")}),
        VX::S_OK);
    struct Case
    {
        uint8_t deviceByte;
        bool newer;
    };
    // 0x00 and 0xFF count as no version; 0x01 (0.1) and 0x10 (1.0) are above 0.0, so the update is
    // not wanted.
    for (const Case c : {Case{0x00, true}, Case{0xFF, true}, Case{0x01, false}, Case{0x10, false}})
    {
        fwsim::Scenario scenario = DefaultScenario();
        scenario.version = c.deviceByte;
        WriteScenario(scenario);
        ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
        EXPECT_EQ(engine->IsFirmwareFileNewer(), c.newer) << int(c.deviceByte);
    }
}

TEST_F(EngineStateTest, StartUpdateNeedsUpdateModeAndAKnownImage)
{
    // The image path is missing, so the file is Invalid while the device is in update mode.
    RCPtr<TestEngine> engine = MakeReadyEngine(m_dir + "/missing.bin");
    EXPECT_EQ(engine->GetFirmwareFileState(), E::FirmwareFileStateInvalid);
    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    // A refused start changes no state and posts nothing.
    EXPECT_TRUE(m_recorder->Drain().empty());

    engine->SetFirmwareFile(String(WriteImage(PatternImage(16)).c_str()));
    // Now the image is valid but the device is not in update mode (7>5); the start is still
    // refused and leaves no result.
    engine->SetDeviceState(E::DeviceStateNotInUpdateMode);
    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    EXPECT_EQ(engine->GetUpdateResult(true), E::UpdateResultNone);
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"file 1>3", "state 7>5"}));

    // An image that was only checked was never read: with no bytes to write, no run starts.
    engine->CheckFirmwareFile(String(WriteImage(PatternImage(16), "checked.bin").c_str()));
    engine->SetDeviceState(E::DeviceStateInUpdateMode);
    EXPECT_EQ(engine->GetFirmwareFileState(), E::FirmwareFileStateVersionKnown);
    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    EXPECT_EQ(engine->GetUpdateResult(true), E::UpdateResultNone);
}

TEST_F(EngineStateTest, EnterUpdateModeFromNormalModeFailsTheDevice)
{
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(16)));
    engine->SetDeviceState(E::DeviceStateNotInUpdateMode);
    // From normal mode the request is refused as not implemented, and the device is marked failed
    // with a device-access status.
    EXPECT_EQ(engine->EnterUpdateMode(), VX::E_NOTIMPL);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDeviceFailed);
    int32_t status = 0;
    EXPECT_EQ(engine->GetSelectedDeviceStatus(&status), VX::S_OK);
    EXPECT_EQ(status, E::DeviceFailureDeviceAccess);
    // The second call is refused too, and the third brief shows it moving the state from 6 to 4.
    EXPECT_EQ(engine->EnterUpdateMode(), VX::E_FAIL);
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 7>5", "state 5>6", "state 6>4"}));
    // A device whose status is not 0 is selected into the failed state.
    EXPECT_EQ(engine->SelectDevice(0), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDeviceFailed);
}

TEST_F(EngineStateTest, WorkerRefusesUnknownTasks)
{
    RCPtr<TestEngine> engine = MakeEngine();
    // The worker refuses a null task, an unknown task number and an object of another type. The
    // enter task is refused too in state 0, where no device is defined; none of the refusals posts
    // anything.
    EXPECT_EQ(engine->CallDoWork(nullptr), VX::E_FAIL);
    const RCPtr<VX::LRefCountedObject> wrongTask(
        new VX::LHolder<E::ThreadWorkerTask>(E::ThreadWorkerTask(2)));
    EXPECT_EQ(engine->CallDoWork(wrongTask), VX::E_FAIL);
    const RCPtr<VX::LRefCountedObject> otherType(new VX::LHolder<int>(1));
    EXPECT_EQ(engine->CallDoWork(otherType), VX::E_FAIL);
    // From state 0 the enter task is refused by the engine.
    const RCPtr<VX::LRefCountedObject> enter(new VX::LHolder<E::ThreadWorkerTask>(E::TaskEnterUpdateMode));
    EXPECT_EQ(engine->CallDoWork(enter), VX::E_FAIL);
    EXPECT_TRUE(m_recorder->Drain().empty());
}

TEST_F(EngineStateTest, UpdateResultIsClearedOnlyWhenFinalAndAsked)
{
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(16)));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    // The run is waited on for up to 120,000 so the result below is final.
    ASSERT_EQ(engine->WaitForUpdate(120000), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    // A read that does not clear can be repeated; only the first clearing read returns the result,
    // and the next gives None.
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    EXPECT_EQ(engine->GetUpdateResult(true), E::UpdateResultSucceeded);
    EXPECT_EQ(engine->GetUpdateResult(true), E::UpdateResultNone);
}

// Keeps every progress report it is given when asked to, as a screen that remembers one might.
class ProgressKeeper : public VX::LNotificationClient
{
public:
    // Registers for progress on the application center as soon as it is constructed.
    ProgressKeeper() : m_center(VX::LNotificationCenterManager::GetApplicationCenter())
    {
        Register(m_center.Get(), u"NID_FIRMWARE_UPDATE_PROGRESS");
    }

    VXRESULT ReceiveNotification(const VX::ConstRCPtr<VX::LNotificationDistributor>&,
                                 const VX::ConstRCPtr<VX::LNotification>& notification) override
    {
        // Notifications without progress data are ignored.
        const auto* data =
            dynamic_cast<const VX::LFirmwareUpdateProgressNotificationData*>(notification->data.Get());
        if (!data)
            return VX::S_OK;
        fractions.push_back(data->fraction);
        // Only the first report is held, so the held value must stay 1/kBlocks for as long as it
        // is kept.
        if (keepNotification && !heldNotification)
            heldNotification = VX::ConstRCPtr<VX::LNotification>(notification);
        if (keepData && !heldData)
            heldData = VX::RCPtr<VX::LRefCountedObject>(notification->data);
        return VX::S_OK;
    }

    // Lets the center go of it when the case ends, also when it ends early.
    struct Scope
    {
        // Unregisters when the scope ends, including when an ASSERT returns early, so the center
        // never calls a keeper that is gone.
        ~Scope() { keeper->UnregisterAll(); }
        RCPtr<ProgressKeeper> keeper;
    };

    RCPtr<VX::LNotificationCenter> m_center;
    std::vector<double> fractions;
    bool keepNotification = false;
    bool keepData = false;
    VX::ConstRCPtr<VX::LNotification> heldNotification;
    VX::RCPtr<VX::LRefCountedObject> heldData;
};

// A receiver that keeps one report (its notification or only its data) must not stop the reports
// after it: the engine reuses its report objects and must not take the held one for a lagging queue.
TEST_F(EngineStateTest, ProgressKeepsFlowingWhenAReceiverKeepsAReport)
{
    struct Case
    {
        const char* name;
        bool keepNotification;
        bool keepData;
    };
    for (const Case& c : {Case{"notification kept", true, false}, Case{"data kept", false, true},
                          Case{"nothing kept", false, false}})
    {
        SCOPED_TRACE(c.name);
        // Detached so that only the keeper counts the reports.
        m_recorder->Detach();
        RCPtr<TestEngine> engine = MakeEngine();
        const RCPtr<VX::LNotificationCenter> center = VX::LNotificationCenterManager::GetApplicationCenter();
        const ProgressKeeper::Scope scope{RCPtr<ProgressKeeper>(new ProgressKeeper())};
        ProgressKeeper& keeper = *scope.keeper;
        keeper.keepNotification = c.keepNotification;
        keeper.keepData = c.keepData;
        // 4,096 blocks (a 64 KiB image), the queue drained every 8 reports as a live window does.
        constexpr int kBlocks = 4096;
        for (int block = 1; block <= kBlocks; ++block)
        {
            const double fraction = double(block) / kBlocks;
            engine->PostUpdateProgress(0, fraction, true, -1, false, String());
            // Draining every 8 reports keeps the queue short, so no report should be merged away.
            if (block % 8 == 0)
            {
                const size_t before = keeper.fractions.size();
                center->Process(false);
                // At least one report must arrive per drain, and the newest must be the one just
                // posted.
                ASSERT_GT(keeper.fractions.size(), before) << "no report arrived after block " << block;
                ASSERT_DOUBLE_EQ(keeper.fractions.back(), fraction) << "after block " << block;
            }
        }
        // Nothing lagged, so nothing was merged: every report arrived, in order.
        ASSERT_EQ(keeper.fractions.size(), size_t(kBlocks));
        EXPECT_TRUE(std::is_sorted(keeper.fractions.begin(), keeper.fractions.end()));
        // The kept report still says what it said when it arrived.
        if (keeper.heldNotification)
            EXPECT_DOUBLE_EQ(dynamic_cast<const VX::LFirmwareUpdateProgressNotificationData*>(
                                 keeper.heldNotification->data.Get())
                                 ->fraction,
                             1.0 / kBlocks);
        if (keeper.heldData)
            EXPECT_DOUBLE_EQ(
                dynamic_cast<VX::LFirmwareUpdateProgressNotificationData*>(keeper.heldData.Get())->fraction,
                1.0 / kBlocks);
    }
}

// A queue that is really behind gets its reports merged: bounded in number, in order, the newest
// one carrying the latest share, and the last report on its own.
TEST_F(EngineStateTest, ProgressIsMergedOnlyWhileTheQueueLags)
{
    // Posts 4,999 reports with no draining at all, so the queue truly lags.
    m_recorder->Detach();
    RCPtr<TestEngine> engine = MakeEngine();
    const RCPtr<VX::LNotificationCenter> center = VX::LNotificationCenterManager::GetApplicationCenter();
    const ProgressKeeper::Scope scope{RCPtr<ProgressKeeper>(new ProgressKeeper())};
    ProgressKeeper& keeper = *scope.keeper;
    keeper.keepNotification = true; // a held report and a lagging queue at once
    constexpr int kBlocks = 5000;
    for (int block = 1; block < kBlocks; ++block)
        engine->PostUpdateProgress(0, double(block) / kBlocks, true, -1, false, String());
    // Drains until the center reports nothing left to process.
    while (center->Process(false))
    {
    }
    ASSERT_FALSE(keeper.fractions.empty());
    // Merging keeps the count at 1,024 or fewer, in order, with the newest share, 4,999/5,000,
    // last.
    EXPECT_LE(keeper.fractions.size(), size_t(1024));
    EXPECT_TRUE(std::is_sorted(keeper.fractions.begin(), keeper.fractions.end()));
    EXPECT_DOUBLE_EQ(keeper.fractions.back(), double(kBlocks - 1) / kBlocks);
    // Caught up, the reports flow one by one again.
    const size_t caughtUp = keeper.fractions.size();
    // Each report is processed as soon as it is posted, so all 2,000 must arrive one by one.
    for (int i = 0; i < 2000; ++i)
    {
        engine->PostUpdateProgress(0, 0.5, true, -1, false, String());
        center->Process(false);
    }
    EXPECT_EQ(keeper.fractions.size(), caughtUp + 2000);
    // The final 1.0 report arrives on its own, unmerged.
    engine->PostUpdateProgress(0, 1.0, true, -1, false, String());
    center->Process(false);
    EXPECT_DOUBLE_EQ(keeper.fractions.back(), 1.0);
}

} // namespace
} // namespace EngineTesting
