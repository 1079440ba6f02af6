// The controller's update run against the simulated controller.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <condition_variable>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include "EngineTestSupport.h"
#include "Engine/DeviceLock.h"

namespace EngineTesting
{
namespace
{

using E = LUpdateEngineInterface;
using fwsim::Fault;
using fwsim::FaultCommand;
using fwsim::FaultKind;

constexpr uint32_t kWait = 120000;

// The transcript a whole run writes: the search's version query, then the run.
std::vector<std::string> ExpectedRunWrites(const std::vector<uint8_t>& image)
{
    std::vector<std::string> lines = {WrittenHex(CommandPacket(0xC4)), WrittenHex(CommandPacket(0xC1))};
    for (size_t offset = 0; offset < image.size(); offset += 16)
    {
        std::vector<uint8_t> block(16, 0xFF);
        for (size_t i = 0; i < 16 && offset + i < image.size(); ++i)
            block[i] = image[offset + i];
        lines.push_back(WrittenHex(WriteBlockPacket(block, uint32_t(offset))));
    }
    lines.push_back(WrittenHex(CommandPacket(0xC4)));
    lines.push_back(WrittenHex(CommandPacket(0xC3)));
    return lines;
}

class DulcevoRunTest : public FwSimTest
{
};

TEST_F(DulcevoRunTest, RunsAreByteExactForWholeShortAndLargeImages)
{
    for (const size_t size : {size_t(64), size_t(40), size_t(1), size_t(16384)})
    {
        SCOPED_TRACE(size);
        WriteScenario(DefaultScenario());
        const std::vector<uint8_t> image = PatternImage(size);
        RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(image));

        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);

        const std::vector<TranscriptLine> transcript = ReadTranscript(m_transcriptPath);
        const std::vector<std::string> expected = ExpectedRunWrites(image);
        ASSERT_EQ(transcript.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ(transcript[i].written, expected[i]) << "line " << i;
            ASSERT_TRUE(transcript[i].note.empty()) << transcript[i].note;
        }
        EXPECT_EQ(transcript.front().reply, ReplyHex(0xC4, 0x13));
        EXPECT_EQ(transcript[transcript.size() - 2].reply, ReplyHex(0xC4, 0x1A));

        // The device holds the image, a short last block filled with 0xFF.
        std::vector<uint8_t> flashed = image;
        flashed.resize((size + 15) / 16 * 16, 0xFF);
        EXPECT_EQ(ReadFileBytes(m_flashPath), flashed);

        EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNotInUpdateMode);
        String version;
        EXPECT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
        EXPECT_TRUE(version == u"1.10");
        EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 7>8", "state 8>5", "completed ok"}));
    }
}

TEST_F(DulcevoRunTest, ProgressGoesBlockByBlockAndEndsAtOne)
{
    struct Case
    {
        size_t size;
        std::vector<double> fractions;
    };
    const Case cases[] = {
        {64, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {40, {0.0, 0.4, 0.8, 1.0}},
        {16, {0.0, 1.0}},
        {1, {0.0, 1.0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        WriteScenario(DefaultScenario());
        RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(c.size)));
        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
        const std::vector<Seen> seen = m_recorder->Drain();
        std::vector<double> fractions;
        for (const Seen& s : seen)
            if (s.nid == "NID_FIRMWARE_UPDATE_PROGRESS")
                fractions.push_back(s.fraction);
        ASSERT_EQ(fractions.size(), c.fractions.size());
        for (size_t i = 0; i < fractions.size(); ++i)
            EXPECT_DOUBLE_EQ(fractions[i], c.fractions[i]) << i;
        // Progress in block order, then the state change, then the completion.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[seen.size() - 2].Brief(), "state 8>5");
        EXPECT_EQ(seen.back().Brief(), "completed ok");
    }
}

struct FaultCase
{
    const char* name;
    FaultCommand command;
    int32_t block;
    uint32_t occurrence;
    FaultKind kind;
    size_t progressPosts;
    bool finishSent;
    // What the run keeps as its cause; the simulated library gives no system error.
    const char* cause;
};

#define FW_NO_REASON "(the HID library gave no reason)"
// Image of 64 bytes (four blocks). The search's query is the first query; the run's is the second.
const FaultCase kFaultCases[] = {
    {"begin write fails", FaultCommand::Begin, -1, 0, FaultKind::WriteFails, 0, false,
     "BeginUpdate: the report could not be written " FW_NO_REASON},
    {"begin short write", FaultCommand::Begin, -1, 0, FaultKind::ShortWrite, 0, false,
     "BeginUpdate: only 32 bytes of the report were written"},
    {"begin no reply", FaultCommand::Begin, -1, 0, FaultKind::NoReply, 0, false,
     "BeginUpdate: no reply within 100 ms"},
    {"begin wrong reply", FaultCommand::Begin, -1, 0, FaultKind::WrongReply, 0, false,
     "BeginUpdate: the controller refused it (answered 0x00, expected 0xf1)"},
    {"block 1 wrong reply", FaultCommand::Block, 1, 0, FaultKind::WrongReply, 3, false,
     "WriteBlock of block 1 (offset 0x10): the controller refused it (answered 0xf1, expected 0xf2)"},
    {"block 2 short write", FaultCommand::Block, 2, 0, FaultKind::ShortWrite, 4, false,
     "WriteBlock of block 2 (offset 0x20): only 32 bytes of the report were written"},
    {"block 0 no reply", FaultCommand::Block, 0, 0, FaultKind::NoReply, 2, false,
     "WriteBlock of block 0 (offset 0x0): no reply within 100 ms"},
    {"block 3 write fails", FaultCommand::Block, 3, 0, FaultKind::WriteFails, 5, false,
     "WriteBlock of block 3 (offset 0x30): the report could not be written " FW_NO_REASON},
    {"block 1 disconnect", FaultCommand::Block, 1, 0, FaultKind::Disconnect, 3, false,
     "WriteBlock of block 1 (offset 0x10): the report could not be written " FW_NO_REASON},
    {"run query no reply", FaultCommand::Query, -1, 2, FaultKind::NoReply, 5, false,
     "QueryVersion: no reply within 100 ms"},
    {"run query wrong reply", FaultCommand::Query, -1, 2, FaultKind::WrongReply, 5, false,
     "QueryVersion: the controller refused it (answered 0xf1, expected 0xf4)"},
    {"finish wrong reply", FaultCommand::Finish, -1, 0, FaultKind::WrongReply, 5, true,
     "FinishUpdate: the controller refused it (answered 0xf1, expected 0xf3)"},
    {"finish no reply", FaultCommand::Finish, -1, 0, FaultKind::NoReply, 5, true,
     "FinishUpdate: no reply within 100 ms"},
    {"finish write fails", FaultCommand::Finish, -1, 0, FaultKind::WriteFails, 5, false,
     "FinishUpdate: the report could not be written " FW_NO_REASON},
};
#undef FW_NO_REASON

TEST_F(DulcevoRunTest, EveryFaultFailsTheRunWithDeviceAccessFailure)
{
    for (const FaultCase& c : kFaultCases)
    {
        SCOPED_TRACE(c.name);
        fwsim::Scenario scenario = DefaultScenario();
        Fault fault;
        fault.command = c.command;
        fault.block = c.block;
        fault.occurrence = c.occurrence;
        fault.kind = c.kind;
        // 0xF1 is what BeginUpdate expects, so it answers only the other commands wrongly.
        fault.replyByte = c.command == FaultCommand::Begin ? 0x00 : 0xF1;
        scenario.faults.push_back(fault);
        WriteScenario(scenario);
        RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)), 100);

        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);

        EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultFailed);
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDeviceFailed);
        int32_t status = -1;
        EXPECT_EQ(engine->GetSelectedDeviceStatus(&status), VX::S_OK);
        EXPECT_EQ(status, E::DeviceFailureDeviceAccess);
        const std::vector<Seen> seen = m_recorder->Drain();
        EXPECT_EQ(Fractions(seen).size(), c.progressPosts);
        EXPECT_EQ(Briefs(seen), (std::vector<std::string>{"state 7>8", "state 8>4", "completed failed"}));

        bool finishSent = false;
        const std::string finish = WrittenHex(CommandPacket(0xC3));
        for (const TranscriptLine& line : ReadTranscript(m_transcriptPath))
            finishSent =
                finishSent || (line.written == finish && line.note.find("write-fails") == std::string::npos &&
                               line.note.find("short-write") == std::string::npos);
        EXPECT_EQ(finishSent, c.finishSent);
        // The cause stays with the engine after the run: the step, the block, what was answered.
        const RunFailure failure = engine->GetLastRunFailure();
        EXPECT_EQ(failure.Describe(), c.cause);
        EXPECT_TRUE(failure.controllerWritten);

        // A failed run leaves the device to be searched again.
        m_recorder->Drain();
        EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    }
}

TEST_F(DulcevoRunTest, CancelDuringTheBlocksStopsWithoutFinishing)
{
    for (const int cancelAfterBlocks : {0, 1, 3})
    {
        SCOPED_TRACE(cancelAfterBlocks);
        WriteScenario(DefaultScenario());
        const std::vector<uint8_t> image = PatternImage(64);
        RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(image));
        TestEngine* raw = engine.Get();
        // Progress post n + 1 follows block n; cancelling there stops before the next block.
        engine->onProgress = [raw, cancelAfterBlocks](int post)
        {
            if (post == cancelAfterBlocks + 1)
            {
                EXPECT_EQ(raw->CancelUpdate(), VX::S_OK);
            }
        };
        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);

        EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultCancelled);
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
        EXPECT_EQ(m_recorder->Briefs(),
                  (std::vector<std::string>{"state 7>8", "state 8>7", "completed failed"}));

        const std::vector<TranscriptLine> transcript = ReadTranscript(m_transcriptPath);
        // The search's query, BeginUpdate and the blocks before the cancel; nothing after them.
        ASSERT_EQ(transcript.size(), size_t(2 + cancelAfterBlocks));
        const std::vector<std::string> expected = ExpectedRunWrites(image);
        for (size_t i = 0; i < transcript.size(); ++i)
            EXPECT_EQ(transcript[i].written, expected[i]);

        // Still in update mode: the engine looks for it again and can update it again.
        EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
        engine->onProgress = nullptr;
        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
        EXPECT_EQ(engine->GetUpdateResult(true), E::UpdateResultSucceeded);
        EXPECT_EQ(ReadFileBytes(m_flashPath), image);
    }
}

TEST_F(DulcevoRunTest, CancelAfterTheLastBlockKeepsTheSuccess)
{
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
    TestEngine* raw = engine.Get();
    engine->onProgress = [raw](int post)
    {
        if (post == 5)
            raw->CancelUpdate();
    };
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNotInUpdateMode);
    EXPECT_EQ(ReadTranscript(m_transcriptPath).back().written, WrittenHex(CommandPacket(0xC3)));
    // After a finished update the controller is asked again: one version query, no search retries.
    const size_t lines = ReadTranscript(m_transcriptPath).size();
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNotInUpdateMode);
    const std::vector<TranscriptLine> after = ReadTranscript(m_transcriptPath);
    ASSERT_EQ(after.size(), lines + 1);
    EXPECT_EQ(after.back().written, WrittenHex(CommandPacket(0xC4)));
}

// After a good run the controller resets. Refreshing it then really asks it, once per call and
// without the search's pauses: one that is not back yet is out of reach (never "back"), one that
// comes back late is seen with the version it now reports.
TEST_F(DulcevoRunTest, RefreshAfterAGoodRunAsksTheControllerUntilItIsBack)
{
    fwsim::Scenario away = DefaultScenario();
    away.versionAfter = 0x1A;
    // After FinishUpdate it restarts under other ids: the engine cannot see it.
    away.afterFinish = fwsim::Mode::Normal;
    away.normalVendorId = away.vendorId;
    away.normalProductId = uint16_t(away.productId + 1);
    WriteScenario(away);
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    ASSERT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    const size_t sleepsBefore = Sleeps().size();
    for (int poll = 0; poll < 3; ++poll)
    {
        EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
        EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDeviceFailed) << "not back is never back";
        int32_t reason = 0;
        EXPECT_EQ(engine->GetSelectedDeviceStatus(&reason), VX::S_OK);
        EXPECT_EQ(reason, E::DeviceFailureDeviceAccess);
    }
    EXPECT_EQ(Sleeps().size(), sleepsBefore) << "each call asks once; the caller sets the pace";

    // Back at last, in its own ids, reporting the image's version.
    fwsim::Scenario back = DefaultScenario();
    back.version = 0x1A;
    WriteScenario(back);
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNotInUpdateMode);
    String version;
    EXPECT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
    EXPECT_TRUE(version == u"1.10");

    // Back but still at its old version: the refresh says so rather than keeping the run's answer.
    fwsim::Scenario kept = DefaultScenario();
    kept.version = 0x20;
    WriteScenario(kept);
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    EXPECT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
    EXPECT_TRUE(version == u"2.0");
}

// Once the controller is searched (or selected) again after an update, refreshing it asks the
// device again: a controller pulled out since then is no longer shown as there.
TEST_F(DulcevoRunTest, SearchAfterAnUpdateMakesTheRefreshAskTheDeviceAgain)
{
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    ASSERT_EQ(engine->GetUpdateResult(true), E::UpdateResultSucceeded);
    ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);

    fwsim::Scenario gone = DefaultScenario();
    gone.present = false;
    WriteScenario(gone);
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDeviceFailed);
    int32_t reason = 0;
    EXPECT_EQ(engine->GetSelectedDeviceStatus(&reason), VX::S_OK);
    EXPECT_EQ(reason, E::DeviceFailureDeviceAccess);

    // Selecting the device again also starts afresh.
    WriteScenario(DefaultScenario());
    ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    ASSERT_EQ(engine->GetUpdateResult(true), E::UpdateResultSucceeded);
    EXPECT_EQ(engine->SelectDevice(0), VX::S_OK);
    WriteScenario(gone);
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateDeviceFailed);
}

TEST_F(DulcevoRunTest, AControllerWhoseLastRunDidNotCompleteStillWantsTheUpdate)
{
    // The controller reports the image's own version (1.10) before and after every run, as a
    // half-written one may: only the outcome of the last run tells whether it needs the update.
    enum Outcome
    {
        Failed,
        Cancelled,
        Succeeded,
    };
    for (const Outcome outcome : {Failed, Cancelled, Succeeded})
    {
        SCOPED_TRACE(int(outcome));
        fwsim::Scenario scenario = DefaultScenario();
        scenario.version = 0x1A;
        scenario.versionAfter = 0x1A;
        if (outcome == Failed)
        {
            Fault fault;
            fault.command = FaultCommand::Block;
            fault.block = 2;
            fault.kind = FaultKind::WrongReply;
            fault.replyByte = 0xF1;
            scenario.faults.push_back(fault);
        }
        WriteScenario(scenario);
        RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
        ASSERT_FALSE(engine->IsFirmwareFileNewer()) << "the same version needs no update";
        TestEngine* raw = engine.Get();
        if (outcome == Cancelled)
            engine->onProgress = [raw](int post)
            {
                if (post == 2)
                    raw->CancelUpdate();
            };
        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
        engine->onProgress = nullptr;
        ASSERT_EQ(engine->GetUpdateResult(false), outcome == Failed      ? E::UpdateResultFailed
                                                  : outcome == Cancelled ? E::UpdateResultCancelled
                                                                         : E::UpdateResultSucceeded);
        // Searched again, the controller still says 1.10.
        ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
        EXPECT_EQ(engine->IsFirmwareFileNewer(), outcome != Succeeded);
        m_recorder->Drain();
    }
}

TEST_F(DulcevoRunTest, DeviceAppearingOnTheThirdSearchIsFoundAfterTwoPauses)
{
    fwsim::Scenario scenario = DefaultScenario();
    scenario.appearAt = 3;
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeEngine();
    ASSERT_EQ(engine->Initialize(String()), VX::S_OK);
    VX::Array<E::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    engine->SetDeviceDefinitions(definitions);
    m_recorder->Drain();
    EXPECT_EQ(engine->RefreshDevices(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    EXPECT_EQ(Sleeps(), (std::vector<uint32_t>{500, 500}));
    // One notification only, from the selection, with old state 3.
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 3>7"}));
    String version;
    EXPECT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
    EXPECT_TRUE(version == u"1.3");
}

TEST_F(DulcevoRunTest, AbsentDeviceCostsTenSearchesAndTenPauses)
{
    fwsim::Scenario scenario = DefaultScenario();
    scenario.present = false;
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeEngine();
    ASSERT_EQ(engine->Initialize(String()), VX::S_OK);
    VX::Array<E::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    engine->SetDeviceDefinitions(definitions);
    EXPECT_EQ(engine->RefreshDevices(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNoDeviceFound);
    EXPECT_EQ(Sleeps(), std::vector<uint32_t>(10, 500));
    EXPECT_EQ(engine->GetFoundDeviceCount(), 0u);
}

TEST_F(DulcevoRunTest, DecoysAndOtherIdsAreNotTheController)
{
    fwsim::Scenario scenario = DefaultScenario();
    scenario.decoys.push_back({kVid, 0x0056});
    scenario.decoys.push_back({0x046d, kPid});
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(16)));
    EXPECT_EQ(engine->GetFoundDeviceCount(), 1u);
    EXPECT_TRUE(engine->IsDeviceInUpdateMode(0));
}

// What becomes of the path after the image was checked and shown (removed, swapped for a FIFO, for
// other bytes, for a link to other bytes) does not matter: the run writes the bytes read then, and
// never opens the path again.
TEST_F(DulcevoRunTest, TheRunWritesTheBytesReadWhenTheImageWasCheckedWhateverThePathHoldsNow)
{
    const std::vector<uint8_t> shown = PatternImage(96);
    std::vector<uint8_t> other(shown.size(), 0x5A);
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> swaps = {
        {"removed", [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); }},
        {"a FIFO",
         [](const std::string& path)
         {
             ASSERT_EQ(std::remove(path.c_str()), 0);
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         }},
        {"other bytes",
         [this, &other](const std::string& path) { WriteImage(other, path.substr(m_dir.size() + 1)); }},
        {"a link to other bytes",
         [this, &other](const std::string& path)
         {
             const std::string elsewhere = WriteImage(other, "elsewhere.bin");
             ASSERT_EQ(std::remove(path.c_str()), 0);
             ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
         }},
    };
    for (const auto& [name, swap] : swaps)
    {
        SCOPED_TRACE(name);
        std::remove(m_flashPath.c_str());
        const std::string path = WriteImage(shown, "shown.bin");
        RCPtr<TestEngine> engine = MakeReadyEngine(path);
        swap(path);
        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
        ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
        EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded)
            << engine->GetLastRunFailure().Describe();
        EXPECT_EQ(ReadFileBytes(m_flashPath), shown);
        EXPECT_EQ(engine->GetFirmwareFileState(), E::FirmwareFileStateVersionKnown);
        std::remove(path.c_str());
    }
}

// Another run on the machine holds the controller's lock: the search asks it nothing and says it is
// in use; a run started before that other run took it is refused before its first command.
TEST_F(DulcevoRunTest, AControllerAnotherRunHoldsIsNeitherAskedNorWritten)
{
    const std::string image = WriteImage(PatternImage(64));
    RCPtr<TestEngine> engine = MakeReadyEngine(image);
    const std::string controller = engine->DevicePath();
    DeviceLock elsewhere;
    ASSERT_EQ(elsewhere.Take(controller, true), DeviceLock::Outcome::Taken);

    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultFailed);
    const RunFailure failure = engine->GetLastRunFailure();
    EXPECT_EQ(failure.cause, RunFailure::Cause::InUse) << failure.Describe();
    EXPECT_FALSE(failure.controllerWritten);
    int32_t reason = 0;
    ASSERT_EQ(engine->GetSelectedDeviceStatus(&reason), VX::S_OK);
    EXPECT_EQ(reason, E::DeviceFailureInUse);
    // Only the search's version query, from before the lock was taken elsewhere.
    EXPECT_EQ(ReadTranscript(m_transcriptPath).size(), 1u);

    WriteScenario(DefaultScenario()); // a fresh transcript
    RCPtr<TestEngine> searcher = MakeEngine();
    ASSERT_EQ(searcher->Initialize(String()), VX::S_OK);
    VX::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    ASSERT_EQ(searcher->SetDeviceDefinitions(definitions), VX::S_OK);
    ASSERT_EQ(searcher->RefreshDevices(), VX::S_OK);
    EXPECT_EQ(searcher->GetDeviceState(), E::DeviceStateDeviceFailed);
    ASSERT_EQ(searcher->GetSelectedDeviceStatus(&reason), VX::S_OK);
    EXPECT_EQ(reason, E::DeviceFailureInUse);
    EXPECT_TRUE(ReadTranscript(m_transcriptPath).empty()) << "the search asked a controller in use";

    // Let go elsewhere, the same engines go on as usual.
    elsewhere.Release();
    ASSERT_EQ(searcher->RefreshDevices(), VX::S_OK);
    EXPECT_EQ(searcher->GetDeviceState(), E::DeviceStateInUpdateMode);
}

// Beside the controller, a device with its ids that cannot be opened is listed first: the search
// skips it, the run and the check after the reset talk to the controller the search chose.
TEST_F(DulcevoRunTest, TheChosenControllerIsKeptPastAnUnopenableOneOfItsKind)
{
    fwsim::Scenario scenario = DefaultScenario();
    scenario.decoys.push_back(fwsim::Decoy{kVid, kPid});
    WriteScenario(scenario);
    const std::vector<uint8_t> image = PatternImage(64);
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(image));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    ASSERT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded)
        << engine->GetLastRunFailure().Describe();
    EXPECT_EQ(ReadFileBytes(m_flashPath), image);
    ASSERT_EQ(engine->RefreshSelectedDevice(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateNotInUpdateMode);
    String version;
    ASSERT_EQ(engine->GetSelectedDeviceVersionText(version), VX::S_OK);
    EXPECT_EQ(std::string(version.ToUTF8().GetData()), "1.10");
}

TEST_F(DulcevoRunTest, FailuresBeforeTheFirstCommandLeaveTheControllerUntouched)
{
    fwsim::Scenario scenario = DefaultScenario();
    WriteScenario(scenario);
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
    // The controller unplugged between the search and the run.
    scenario.present = false;
    WriteScenario(scenario);
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultFailed);
    RunFailure failure = engine->GetLastRunFailure();
    EXPECT_EQ(failure.Describe(), "the controller was not found in update mode");
    EXPECT_FALSE(failure.controllerWritten);

    // A later good run clears the cause.
    scenario.present = true;
    WriteScenario(scenario);
    engine = MakeReadyEngine(WriteImage(PatternImage(64)));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    ASSERT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    EXPECT_FALSE(engine->GetLastRunFailure().Failed());
}

// A reply the controller sent twice must not stand in for the next block's reply: else the refusal
// of that block is read as the reply to the one after it, which has then been sent.
TEST_F(DulcevoRunTest, ADuplicateReplyIsNeverTakenForTheNextBlocksReply)
{
    fwsim::Scenario scenario = DefaultScenario();
    Fault duplicate;
    duplicate.command = FaultCommand::Block;
    duplicate.block = 50;
    duplicate.kind = FaultKind::DuplicateReply;
    Fault refusal;
    refusal.command = FaultCommand::Block;
    refusal.block = 51;
    refusal.kind = FaultKind::WrongReply;
    refusal.replyByte = 0x00;
    scenario.faults = {duplicate, refusal};
    WriteScenario(scenario);
    const std::vector<uint8_t> image = PatternImage(64 * 16);
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(image));
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultFailed);

    // The search's query, BeginUpdate, blocks 0 to 51, and nothing after the refusal.
    const std::vector<TranscriptLine> lines = ReadTranscript(m_transcriptPath);
    const std::vector<std::string> expected = ExpectedRunWrites(image);
    ASSERT_EQ(lines.size(), 2u + 52u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].written, expected[i]) << i;
    EXPECT_EQ(
        engine->GetLastRunFailure().Describe(),
        "WriteBlock of block 51 (offset 0x330): the controller refused it (answered 0x00, expected 0xf2)");
}

TEST_F(DulcevoRunTest, WaitForUpdateTimesOutWhileTheRunIsHeldUp)
{
    RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    engine->onProgress = [&](int post)
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return release; });
    };
    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    EXPECT_EQ(engine->WaitForUpdate(20), VX::E_FAIL);
    // A second start and a search are refused while the run holds the device.
    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    EXPECT_EQ(engine->RefreshSelectedDevice(), VX::E_FAIL);
    EXPECT_EQ(engine->RefreshDevices(), VX::E_FAIL);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateUpdating);
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    changed.notify_all();
    EXPECT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(false), E::UpdateResultSucceeded);
    // Nothing outstanding any more.
    EXPECT_EQ(engine->WaitForUpdate(0), VX::S_OK);
}

// A status query finds the controller without a thread of the engine's own; the first update
// makes the worker, and only one.
TEST_F(DulcevoRunTest, WorkerThreadIsMadeForTheFirstUpdateOnly)
{
    auto launches = std::make_shared<std::atomic<int>>(0);
    VX::ThreadOptions options;
    options.launcher = [launches](std::function<void()> routine)
    {
        ++*launches;
        return std::thread(std::move(routine));
    };
    RCPtr<TestEngine> engine = MakeEngine(5000, options);
    ASSERT_EQ(engine->Initialize(String()), VX::S_OK);
    VX::Array<E::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    engine->SetDeviceDefinitions(definitions);
    engine->SetFirmwareFile(String(WriteImage(PatternImage(32)).c_str()));
    ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    EXPECT_EQ(*launches, 0);

    ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    ASSERT_EQ(engine->WaitForUpdate(kWait), VX::S_OK);
    EXPECT_EQ(engine->GetUpdateResult(true), E::UpdateResultSucceeded);
    EXPECT_EQ(*launches, 1);
    // Asked again, the running worker is kept.
    EXPECT_EQ(engine->StartWorker(), VX::S_OK);
    EXPECT_EQ(*launches, 1);
}

TEST_F(DulcevoRunTest, WorkerWithoutThreadRefusesAndTheStateReturns)
{
    VX::ThreadOptions options;
    options.launcher = [](std::function<void()>) -> std::thread
    { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
    RCPtr<TestEngine> engine = MakeEngine(5000, options);
    EXPECT_EQ(engine->Initialize(String()), VX::S_OK);
    // A road that may update starts the worker at start-up and fails there.
    EXPECT_EQ(engine->StartWorker(), VX::E_FAIL);

    VX::Array<E::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    engine->SetDeviceDefinitions(definitions);
    engine->SetFirmwareFile(String(WriteImage(PatternImage(16)).c_str()));
    ASSERT_EQ(engine->RefreshDevices(), VX::S_OK);
    ASSERT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    m_recorder->Drain();

    EXPECT_EQ(engine->StartUpdate(), VX::E_FAIL);
    EXPECT_EQ(engine->GetDeviceState(), E::DeviceStateInUpdateMode);
    EXPECT_EQ(engine->WaitForUpdate(0), VX::S_OK);
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 7>8", "state 8>7"}));
}

TEST_F(DulcevoRunTest, EngineReleasedDuringItsRunEndsOnItsWorkerWithoutJoiningItself)
{
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    bool destroyed = false;
    std::thread::id destroyedOn;
    std::thread::id runOn;
    {
        RCPtr<TestEngine> engine = MakeReadyEngine(WriteImage(PatternImage(64)));
        engine->onProgress = [&](int post)
        {
            std::unique_lock<std::mutex> guard(lock);
            runOn = std::this_thread::get_id();
            changed.wait(guard, [&] { return released; });
        };
        engine->onDestroyed = [&]
        {
            std::lock_guard<std::mutex> guard(lock);
            destroyed = true;
            destroyedOn = std::this_thread::get_id();
            changed.notify_all();
        };
        ASSERT_EQ(engine->StartUpdate(), VX::S_OK);
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60), [&] { return destroyed; }));
        EXPECT_EQ(destroyedOn, runOn);
        EXPECT_NE(destroyedOn, std::this_thread::get_id());
    }
    // The run finished before the engine went.
    EXPECT_EQ(m_recorder->Briefs(), (std::vector<std::string>{"state 7>8", "state 8>5", "completed ok"}));
}

} // namespace
} // namespace EngineTesting
