// The base engine's own search and record run, against the simulated controller speaking the record
// protocol.
#include "Engine/UpdateEngine.h"
#include "Support/FwSimFiles.h"
#include "Support/Hex.h"
#include "Support/TempFolder.h"
#include "Tools/FwSim/Scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace VX;
using TestSupport::Hex;

namespace
{

using Bytes = std::vector<uint8_t>;

// The scenario presents the device with kUpdatePid in update mode and kNormalPid in normal mode;
// the definition in MakeEngine maps the one to the other.
constexpr uint16_t kVid = 0x1209;
constexpr uint16_t kUpdatePid = 0xE002;
constexpr uint16_t kNormalPid = 0x0042;
// These are the identity and product the simulated device reports, and HeaderLine writes them by
// default. An image carrying any others fails after the device query alone.
constexpr uint32_t kIdentity = 0xA1B2C3D4;
constexpr uint8_t kProduct = 0xE5;

// What the run told the application, in order.
struct Posted
{
    // Only the fields that belong to the post's kind are set; the rest keep their defaults.
    enum Kind
    {
        Progress,
        State,
        FileState,
        Completed
    } kind;
    double fraction = 0.0;
    int32_t newState = 0;
    int32_t oldState = 0;
    bool success = false;
};

// Records the engine's posts instead of queueing them; may cancel on a given progress post.
class RecordingEngine : public LUpdateEngine
{
public:
    // Records the fraction without calling the base, so nothing is queued. When the count reaches
    // cancelAtProgress, the run is cancelled from inside the post; for example, 2 stops it right
    // after the first record. A value of 0 never matches, because the count starts at 1.
    void PostUpdateProgress(int32_t, double fraction, bool, int32_t, bool, const String&) override
    {
        Add({Posted::Progress, fraction});
        if (++m_progressCount == cancelAtProgress)
            CancelUpdate();
    }
    void PostDeviceStateChange(int32_t newState, int32_t oldState) override
    {
        Add({Posted::State, 0.0, newState, oldState});
    }
    void PostFirmwareFileStateChange(int32_t newState, int32_t oldState) override
    {
        Add({Posted::FileState, 0.0, newState, oldState});
    }
    void PostUpdateCompleted(bool success) override { Add({Posted::Completed, 0.0, 0, 0, success}); }

    // Returns the posts so far and leaves the list empty.
    std::vector<Posted> Take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::exchange(m_posted, {});
    }

    // Reads the status of device 0; -1 is returned as it is if GetDeviceStatus does not write the
    // value.
    int32_t Status()
    {
        int32_t status = -1;
        GetDeviceStatus(0, &status);
        return status;
    }

    int cancelAtProgress = 0; // set before the run starts

private:
    void Add(const Posted& p)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_posted.push_back(p);
    }

    std::mutex m_lock;
    std::vector<Posted> m_posted;
    // Take does not reset this count; each Prepare builds a new engine, so counting restarts from
    // zero.
    int m_progressCount = 0;
};

struct TestRecord
{
    uint8_t type;
    uint16_t address;
    Bytes data;
};

// The record's line; the checksum makes all its bytes add up to 0 (adjust spoils it).
std::string RecordLine(const TestRecord& r, uint8_t adjust = 0)
{
    Bytes bytes{r.type, uint8_t(r.address >> 8), uint8_t(r.address), uint8_t(r.data.size() >> 8),
                uint8_t(r.data.size())};
    bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bytes.push_back(uint8_t(0x100 - (sum & 0xFF) + adjust));
    return ":" + Hex(bytes, HexCase::Upper);
}

std::string HeaderLine(uint32_t identity = kIdentity, uint8_t product = kProduct)
{
    // The identity goes most significant byte first, then the product, giving A1B2C3D4E5 for the
    // defaults.
    return Hex({uint8_t(identity >> 24), uint8_t(identity >> 16), uint8_t(identity >> 8), uint8_t(identity),
                product},
               HexCase::Upper);
}

std::string ImageText(const std::vector<TestRecord>& records)
{
    std::string text = HeaderLine() + "\r\n";
    for (const TestRecord& r : records)
        text += RecordLine(r) + "\r\n";
    return text;
}

// The device's flash after the records were committed: type, address, count, data for each.
Bytes FlashOf(const std::vector<TestRecord>& records)
{
    // Each record gives the same five leading bytes as its line, then its data, without the
    // checksum, in record order.
    Bytes out;
    for (const TestRecord& r : records)
    {
        out.insert(out.end(), {r.type, uint8_t(r.address >> 8), uint8_t(r.address),
                               uint8_t(r.data.size() >> 8), uint8_t(r.data.size())});
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

Bytes Pattern(size_t count, uint8_t seed)
{
    // Each byte is seed + 7i, kept in 8 bits.
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

// Three records of types 0, 1 and 2. The 16 bytes fit one last frame, the 120 bytes need two full
// chunks and a last frame, and the empty record sends only its last frame.
const std::vector<TestRecord> kRecords = {
    {0, 0x0100, Pattern(16, 1)}, {1, 0x0200, Pattern(120, 2)}, {2, 0x0300, {}}};

class RecordRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const TestSupport::FwSimFiles files = TestSupport::FwSimFilesIn(m_dir, "flash");
        m_scenarioPath = files.scenario;
        m_transcriptPath = files.transcript;
        m_flashPath = files.flash;
        TestSupport::SetFwSimVariables(files, FW_FWSIM_LIBRARY);

        // The search test below reads the release number 0x0213 as version 2.1.3 in normal mode.
        m_scenario.protocol = fwsim::ProtocolKind::Record;
        m_scenario.vendorId = kVid;
        m_scenario.productId = kUpdatePid;
        m_scenario.normalVendorId = kVid;
        m_scenario.normalProductId = kNormalPid;
        m_scenario.releaseNumber = 0x0213;
        m_scenario.recordIdentity = kIdentity;
        m_scenario.recordProduct = kProduct;
    }

    void TearDown() override { m_engine = nullptr; }

    void MakeEngine()
    {
        // The scenario file is written from m_scenario here, so a test must change m_scenario
        // before calling MakeEngine or Prepare for the change to take effect.
        ASSERT_TRUE(fwsim::WriteScenarioFile(m_scenarioPath, m_scenario));
        m_engine = RCPtr<RecordingEngine>(new RecordingEngine());
        LUpdateEngine::Timing timing;
        timing.exchangeTimeoutMs = 200;
        // The sleep returns at once, so the run spends no real time in it.
        timing.sleep = [](uint32_t) {};
        m_engine->SetTiming(timing);
        ASSERT_EQ(m_engine->Initialize(String()), S_OK);
        Array<LUpdateEngineInterface::DeviceDefinition> definitions;
        definitions.Add({kVid, kNormalPid, kVid, kUpdatePid});
        ASSERT_EQ(m_engine->SetDeviceDefinitions(definitions), S_OK);
    }

    // An engine that found the device in update mode and has the image; nothing posted so far.
    void Prepare(const std::string& imageText)
    {
        // This builds a fresh engine each time, so calling Prepare again within one test replaces
        // the previous engine.
        MakeEngine();
        ASSERT_EQ(m_engine->RefreshDevices(), S_OK);
        ASSERT_EQ(m_engine->GetDeviceState(), LUpdateEngineInterface::DeviceStateInUpdateMode);
        const std::string imagePath = m_dir + "/image.txt";
        // The temporary stream is closed at the end of this statement, before SetFirmwareFile
        // reads the file.
        std::ofstream(imagePath, std::ios::binary) << imageText;
        ASSERT_EQ(m_engine->SetFirmwareFile(String(imagePath.c_str())), S_OK);
        // Drops what refresh and setting the file posted, so a later Take returns only the run's
        // own posts.
        m_engine->Take();
    }

    VXRESULT Run()
    {
        EXPECT_EQ(m_engine->StartUpdate(), S_OK);
        EXPECT_EQ(m_engine->WaitForUpdate(60000), S_OK);
        return m_runResult = m_engine->GetUpdateResult(false);
    }

    // The command code of every report written, in order, and the notes the device left.
    std::vector<int> Commands(std::vector<std::string>* notes = nullptr)
    {
        std::vector<int> codes;
        std::ifstream in(m_transcriptPath);
        for (std::string line; std::getline(in, line);)
        {
            // Characters 6 and 7 are the third byte of the written hex, which follows "W " with no
            // spaces.
            codes.push_back(std::stoi(line.substr(6, 2), nullptr, 16)); // "W 00 01 <code>"
            // Text after " ! " is a note the simulated device left; a clean run leaves none.
            const auto bang = line.find(" ! ");
            if (notes && bang != std::string::npos)
                notes->push_back(line.substr(bang + 3));
        }
        return codes;
    }

    Bytes Flash()
    {
        std::ifstream in(m_flashPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::vector<double> Fractions(const std::vector<Posted>& posted)
    {
        std::vector<double> out;
        for (const Posted& p : posted)
            if (p.kind == Posted::Progress)
                out.push_back(p.fraction);
        return out;
    }

    // The posts after the progress: the state change and the completion, in that order.
    static void ExpectEnding(const std::vector<Posted>& posted, int32_t state, bool success)
    {
        ASSERT_GE(posted.size(), 2u);
        const Posted& change = posted[posted.size() - 2];
        EXPECT_EQ(change.kind, Posted::State);
        EXPECT_EQ(change.oldState, LUpdateEngineInterface::DeviceStateUpdating);
        EXPECT_EQ(change.newState, state);
        EXPECT_EQ(posted.back().kind, Posted::Completed);
        EXPECT_EQ(posted.back().success, success);
    }

    TestSupport::TempFolder m_temp{"record-run"};
    const std::string m_dir = m_temp.Path();
    std::string m_scenarioPath, m_transcriptPath, m_flashPath;
    fwsim::Scenario m_scenario;
    RCPtr<RecordingEngine> m_engine;
    int32_t m_runResult = 0;
};

// Command codes as they appear in the third written byte: region query, data chunk, device query,
// last chunk, commit and end.
constexpr int kRegion = 0x32, kChunk = 0x37, kDevice = 0x38, kLast = 0x39, kCommit = 0x3A, kEnd = 0x3B;

TEST_F(RecordRunTest, AFullRunWritesEveryRecordAndEndsProgramming)
{
    Prepare(ImageText(kRecords));
    EXPECT_EQ(Run(), LUpdateEngineInterface::UpdateResultSucceeded);

    std::vector<std::string> notes;
    // One device query comes first, then a region query, chunks, a last chunk and a commit for
    // each record, and finally one end. Only the 120-byte record has chunks, two of them.
    EXPECT_EQ(Commands(&notes), (std::vector<int>{kDevice, kRegion, kLast, kCommit, kRegion, kChunk, kChunk,
                                                  kLast, kCommit, kRegion, kLast, kCommit, kEnd}));
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(Flash(), FlashOf(kRecords));

    const std::vector<Posted> posted = m_engine->Take();
    const std::vector<double> fractions = Fractions(posted);
    // The posts are 0 at the start, then the share of records done after each record (1/3, 2/3 and
    // 1), then a final 1.0.
    ASSERT_EQ(fractions.size(), 5u);
    EXPECT_DOUBLE_EQ(fractions[0], 0.0);
    EXPECT_NEAR(fractions[1], 1.0 / 3, 1e-9);
    EXPECT_NEAR(fractions[2], 2.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(fractions[3], 1.0);
    EXPECT_DOUBLE_EQ(fractions[4], 1.0);
    // The run does not leave the device "updating".
    ExpectEnding(posted, LUpdateEngineInterface::DeviceStateNotInUpdateMode, true);
    EXPECT_EQ(m_engine->GetDeviceState(), LUpdateEngineInterface::DeviceStateNotInUpdateMode);
    EXPECT_EQ(m_engine->Status(), 0);
}

TEST_F(RecordRunTest, AnImageWithoutRecordsOrWithoutItsLastLineEndStillCompletes)
{
    // With no records, only the device query and the end are sent, and both progress posts are
    // 1.0.
    Prepare(HeaderLine() + "\n");
    EXPECT_EQ(Run(), LUpdateEngineInterface::UpdateResultSucceeded);
    EXPECT_EQ(Commands(), (std::vector<int>{kDevice, kEnd}));
    EXPECT_EQ(Fractions(m_engine->Take()), (std::vector<double>{1.0, 1.0}));

    std::string text = ImageText(kRecords);
    // Even without the final CR LF, all three records still reach flash.
    text.resize(text.size() - 2);
    Prepare(text);
    EXPECT_EQ(Run(), LUpdateEngineInterface::UpdateResultSucceeded);
    EXPECT_EQ(Flash(), FlashOf(kRecords));
    EXPECT_EQ(Commands().back(), kEnd);
}

// A failed run: result 2, device status 4, state 4, completion false.
void ExpectFailed(RecordingEngine& engine, const std::vector<Posted>& posted)
{
    EXPECT_EQ(engine.GetUpdateResult(false), LUpdateEngineInterface::UpdateResultFailed);
    EXPECT_EQ(engine.GetDeviceState(), LUpdateEngineInterface::DeviceStateDeviceFailed);
    EXPECT_EQ(engine.Status(), LUpdateEngineInterface::DeviceFailureDeviceAccess);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().kind, Posted::Completed);
    EXPECT_FALSE(posted.back().success);
}

TEST_F(RecordRunTest, ARecordOutsideItsRegionFailsBeforeAnyOfItsDataIsSent)
{
    struct Case
    {
        const char* name;
        std::vector<fwsim::Region> regions;
    };
    // Each case puts the second record, type 1 at 0x0200, outside its region or leaves it with
    // none; for example, a region of 0x0100..0x01FF ends one byte short. Record 0 at 0x0100 always
    // fits within 0x0000..0x0FFF.
    const Case cases[] = {
        {"address beyond the end", {{0, 0x0000, 0x0FFF}, {1, 0x0100, 0x01FF}, {2, 0, 0xFFFF}}},
        {"address before the start", {{0, 0x0000, 0x0FFF}, {1, 0x0201, 0x02FF}, {2, 0, 0xFFFF}}},
        {"type without a region", {{0, 0x0000, 0x0FFF}, {2, 0, 0xFFFF}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_scenario.regions = c.regions;
        Prepare(ImageText(kRecords));
        Run();
        ExpectFailed(*m_engine, m_engine->Take());
        // The first record went in; the second stopped at its region query.
        EXPECT_EQ(Commands(), (std::vector<int>{kDevice, kRegion, kLast, kCommit, kRegion}));
        // Flash holds the first record alone, so no byte of the second record was committed.
        EXPECT_EQ(Flash(), FlashOf({kRecords[0]}));
    }
}

TEST_F(RecordRunTest, AFailedCommandFailsTheRun)
{
    struct Case
    {
        const char* name;
        fwsim::Fault fault;
        std::vector<int> commands;
    };
    using fwsim::FaultCommand;
    using fwsim::FaultKind;
    // Each expected list ends at the faulted command: nothing is written after the failure, and
    // later records are never tried.
    const Case cases[] = {
        {"device refuses the query", {FaultCommand::Device, -1, 0, FaultKind::WrongReply, 1, 0}, {kDevice}},
        {"region query write fails",
         {FaultCommand::Region, -1, 1, FaultKind::WriteFails, 0, 0},
         {kDevice, kRegion}},
        {"chunk refused",
         {FaultCommand::Chunk, -1, 2, FaultKind::WrongReply, 1, 0},
         {kDevice, kRegion, kLast, kCommit, kRegion, kChunk, kChunk}},
        {"last chunk write fails",
         {FaultCommand::Last, -1, 1, FaultKind::WriteFails, 0, 0},
         {kDevice, kRegion, kLast}},
        // The device did not take the record: the run must not go on as if it had.
        {"commit refused",
         {FaultCommand::Commit, -1, 1, FaultKind::WrongReply, 5, 0},
         {kDevice, kRegion, kLast, kCommit}},
        // The closing command is not answered, but a failed write is still a failed run.
        {"end write fails",
         {FaultCommand::End, -1, 0, FaultKind::WriteFails, 0, 0},
         {kDevice, kRegion, kLast, kCommit, kRegion, kChunk, kChunk, kLast, kCommit, kRegion, kLast, kCommit,
          kEnd}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case sets a single fault, replacing the previous case's fault.
        m_scenario.faults = {c.fault};
        Prepare(ImageText(kRecords));
        Run();
        ExpectFailed(*m_engine, m_engine->Take());
        EXPECT_EQ(Commands(), c.commands);
    }
}

TEST_F(RecordRunTest, AnImageThatFailsItsChecksIsRefusedBeforeAnythingIsSent)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool fileInvalid;
        std::vector<int> commands;
    };
    const std::string good = HeaderLine() + "\n" + RecordLine(kRecords[0]) + "\n";
    // A malformed image marks the file invalid and sends nothing, not even the device query. A
    // well-formed image for another identity or product keeps the file valid and stops after the
    // query. The 800 zeros go past the 767-character limit.
    const Case cases[] = {
        {"bad checksum in the last record", good + RecordLine(kRecords[1], 1) + "\n", true, {}},
        {"record without colon", good + RecordLine(kRecords[1]).substr(1) + "\n", true, {}},
        {"stray character", good + RecordLine(kRecords[1]).replace(12, 1, "G") + "\n", true, {}},
        {"header of 9 digits", HeaderLine().substr(1) + "\n" + RecordLine(kRecords[0]) + "\n", true, {}},
        {"line too long", good + ":" + std::string(800, '0') + "\n", true, {}},
        // Well formed, but for another device: only the query is sent.
        {"other identity",
         HeaderLine(kIdentity + 1) + "\n" + RecordLine(kRecords[0]) + "\n",
         false,
         {kDevice}},
        {"other product",
         HeaderLine(kIdentity, kProduct + 1) + "\n" + RecordLine(kRecords[0]) + "\n",
         false,
         {kDevice}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Prepare(c.text);
        Run();
        const std::vector<Posted> posted = m_engine->Take();
        ExpectFailed(*m_engine, posted);
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_EQ(m_engine->GetFirmwareFileState() == LUpdateEngineInterface::FirmwareFileStateInvalid,
                  c.fileInvalid);
        // A refused image gets no progress posts.
        EXPECT_TRUE(Fractions(posted).empty());
    }
}

TEST_F(RecordRunTest, ADeviceThatTakesNoRecordsIsNotWritten)
{
    // This recordValue makes the run stop after the device query, with nothing written.
    m_scenario.recordValue = 0x020000;
    Prepare(ImageText(kRecords));
    Run();
    ExpectFailed(*m_engine, m_engine->Take());
    EXPECT_EQ(Commands(), (std::vector<int>{kDevice}));
}

TEST_F(RecordRunTest, CancelStopsBeforeTheNextRecordWithoutEndingProgramming)
{
    Prepare(ImageText(kRecords));
    // The second post is the 1/3 that follows the first record's commit. The run stops before the
    // next region query and sends no end, so the device stays in update mode.
    m_engine->cancelAtProgress = 2; // after the first record
    Run();
    EXPECT_EQ(m_engine->GetUpdateResult(false), LUpdateEngineInterface::UpdateResultCancelled);
    EXPECT_EQ(m_engine->GetDeviceState(), LUpdateEngineInterface::DeviceStateInUpdateMode);
    EXPECT_EQ(m_engine->Status(), 0);
    EXPECT_EQ(Commands(), (std::vector<int>{kDevice, kRegion, kLast, kCommit}));
    const std::vector<Posted> posted = m_engine->Take();
    ExpectEnding(posted, LUpdateEngineInterface::DeviceStateInUpdateMode, false);
    EXPECT_EQ(Fractions(posted).size(), 2u);

    // A cancel after the last record does not undo a complete update.
    Prepare(ImageText(kRecords));
    // The fourth post follows the last record's commit; the end is still sent and the run
    // succeeds.
    m_engine->cancelAtProgress = 4;
    EXPECT_EQ(Run(), LUpdateEngineInterface::UpdateResultSucceeded);
    EXPECT_EQ(Commands().back(), kEnd);
    ExpectEnding(m_engine->Take(), LUpdateEngineInterface::DeviceStateNotInUpdateMode, true);
}

TEST_F(RecordRunTest, NoDeviceInUpdateModeFailsTheRun)
{
    Prepare(ImageText(kRecords));
    // Because this is written after Prepare, the device is present for the refresh but gone by the
    // time of the run, and no command is written.
    m_scenario.present = false;
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_scenarioPath, m_scenario));
    Run();
    ExpectFailed(*m_engine, m_engine->Take());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(RecordRunTest, SearchPrefersTheNormalModeDeviceAndReadsItsRevision)
{
    struct Case
    {
        const char* name;
        fwsim::Mode mode;
        bool present;
        std::vector<fwsim::Decoy> decoys;
        bool found;
        bool inUpdateMode;
        const char16_t* text;
    };
    // A device in normal mode has its version read from the release number, while one in update
    // mode is found with a zero version and empty text. A decoy listed first with the update ids
    // does not hide the normal-mode device.
    const Case cases[] = {
        {"normal mode", fwsim::Mode::Normal, true, {}, true, false, u"2.1.3"},
        {"update mode", fwsim::Mode::Update, true, {}, true, true, u""},
        // An update-mode interface listed first does not stop the search.
        {"update mode, then normal", fwsim::Mode::Normal, true, {{kVid, kUpdatePid}}, true, false, u"2.1.3"},
        {"neither", fwsim::Mode::Update, false, {{0x046D, 0xC52B}}, false, false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_scenario.mode = c.mode;
        m_scenario.decoys = c.decoys;
        m_scenario.present = c.present;
        MakeEngine();
        LUpdateEngine::DeviceDefinitionEx device(
            LUpdateEngineInterface::DeviceDefinition{kVid, kNormalPid, kVid, kUpdatePid});
        // FindDevice fills inUpdateMode and version on the definition it is given.
        const VXRESULT result = m_engine->FindDevice(device);
        EXPECT_EQ(SUCCEEDED(result), c.found);
        if (c.found)
        {
            EXPECT_EQ(device.inUpdateMode, c.inUpdateMode);
            EXPECT_TRUE(device.version.text == String(c.text));
            EXPECT_EQ(device.version.major, c.inUpdateMode ? 0 : 2);
            EXPECT_EQ(device.version.minor, c.inUpdateMode ? 0 : 1);
            EXPECT_EQ(device.version.build, c.inUpdateMode ? 0 : 3);
        }
    }

    // Through the engine's refresh: one device found in normal mode is selected with its version.
    m_scenario.mode = fwsim::Mode::Normal;
    m_scenario.decoys.clear();
    m_scenario.present = true;
    MakeEngine();
    ASSERT_EQ(m_engine->RefreshDevices(), S_OK);
    EXPECT_EQ(m_engine->GetDeviceState(), LUpdateEngineInterface::DeviceStateNotInUpdateMode);
    String text;
    EXPECT_EQ(m_engine->GetSelectedDeviceVersionText(text), S_OK);
    EXPECT_TRUE(text == String(u"2.1.3"));
}

TEST(VersionFromBcd, DecimalDigitsOfTheRevision)
{
    struct Case
    {
        uint16_t value;
        int32_t major, minor, build;
        const char16_t* text;
    };
    // The high byte's two BCD digits give the major, the next nibble the minor and the low nibble
    // the build, so 0x1234 gives 12.3.4; a value of 0 gives empty text.
    const Case cases[] = {{0x0000, 0, 0, 0, u""},        {0x0110, 1, 1, 0, u"1.1.0"},
                          {0x0213, 2, 1, 3, u"2.1.3"},   {0x1234, 12, 3, 4, u"12.3.4"},
                          {0x9999, 99, 9, 9, u"99.9.9"}, {0x0001, 0, 0, 1, u"0.0.1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        FirmwareVersion v;
        // Set to 7 so that the check below shows it is reset to 0.
        v.extra = 7;
        LUpdateEngine::VersionFromBcd(c.value, v);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.build, c.build);
        EXPECT_EQ(v.extra, 0);
        EXPECT_TRUE(v.text == String(c.text)) << v.text.ToUTF8().GetData();
    }
}

} // namespace
