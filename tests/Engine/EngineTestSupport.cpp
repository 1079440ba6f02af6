/*
 * Support for the engine tests: a Recorder registers on the application notification center for
 * the engine's ids and turns each notification into a Seen when Drain processes the queue. Helpers
 * build the packets and hex a test expects in the simulated controller's transcript, and read that
 * transcript back. FwSimTest writes the default scenario and attaches the recorder in SetUp,
 * detaches it in TearDown, and builds engines whose sleeps are recorded rather than taken.
 */
#include "EngineTestSupport.h"

#include <cstring>
#include <sstream>

#include "Support/FwSimFiles.h"
#include "Support/Hex.h"
#include "VXFramework/Notification/Notification.h"

namespace EngineTesting
{

namespace
{

const char16_t* const kEngineNids[] = {VX::NID_DEVICE_STATE_CHANGE, VX::NID_FIRMWARE_FILE_STATE_CHANGE,
                                       VX::NID_FIRMWARE_UPDATE_PROGRESS, VX::NID_FIRMWARE_UPDATE_COMPLETED,
                                       VX::NID_FOUND_DEVICE_LIST_CHANGE};

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII ids that Briefs and
// Fractions compare; a null pointer gives an empty string.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out.push_back(char(*text));
    return out;
}

} // namespace

Recorder::Recorder() : m_center(VX::LNotificationCenterManager::GetApplicationCenter()) {}

void Recorder::Attach()
{
    // Whatever earlier tests left queued is not this test's.
    m_center->Flush();
    for (const char16_t* nid : kEngineNids)
        Register(m_center.Get(), nid);
}

Recorder::~Recorder() = default;

void Recorder::Detach()
{
    // Unregistering first means the flush below drops whatever is still queued without delivering
    // it here.
    UnregisterAll();
    m_center->Flush();
}

// Copies the id and the fields of whichever known payload type arrived. A progress payload must
// also have stage 0, seconds remaining -1, estimate on, spare off and empty text, or the running
// test fails.
VXRESULT Recorder::ReceiveNotification(const VX::ConstRCPtr<VX::LNotificationDistributor>& sender,
                                       const VX::ConstRCPtr<VX::LNotification>& notification)
{
    Seen seen;
    seen.nid = Narrow(notification->nid);
    const VX::LRefCountedObject* data = notification->data.Get();
    seen.hasData = data != nullptr;
    if (const auto* d = dynamic_cast<const VX::LDeviceStateChangeNotificationData*>(data))
    {
        seen.newState = d->newState;
        seen.oldState = d->oldState;
    }
    else if (const auto* f = dynamic_cast<const VX::LFirmwareFileStateChangeNotificationData*>(data))
    {
        seen.newState = f->newState;
        seen.oldState = f->oldState;
    }
    else if (const auto* p = dynamic_cast<const VX::LFirmwareUpdateProgressNotificationData*>(data))
    {
        seen.fraction = p->fraction;
        EXPECT_EQ(p->stage, 0);
        EXPECT_EQ(p->secondsRemaining, -1);
        EXPECT_TRUE(p->estimateTimeRemaining);
        EXPECT_FALSE(p->spareFlag);
        EXPECT_TRUE(p->text.IsEmpty());
    }
    else if (const auto* c = dynamic_cast<const VX::LFirmwareUpdateCompletedNotificationData*>(data))
        seen.success = c->success;
    // A notification with no payload or an unknown one is still kept, with its fields left at
    // Seen's defaults.
    m_seen.push_back(seen);
    return VX::S_OK;
}

std::vector<Seen> Recorder::Drain()
{
    // Process(false) repeats until it returns false, so every queued notification is delivered
    // before the list is taken.
    while (m_center->Process(false))
    {
    }
    std::vector<Seen> seen;
    seen.swap(m_seen);
    return seen;
}

std::vector<std::string> Recorder::Briefs(bool withProgress)
{
    // Each call drains, so calling Briefs and then Fractions splits the notifications between the
    // two rather than letting both see them.
    return EngineTesting::Briefs(Drain(), withProgress);
}

std::vector<double> Recorder::Fractions()
{
    return EngineTesting::Fractions(Drain());
}

std::vector<std::string> Briefs(const std::vector<Seen>& all, bool withProgress)
{
    std::vector<std::string> out;
    for (const Seen& seen : all)
        if (withProgress || seen.nid != "NID_FIRMWARE_UPDATE_PROGRESS")
            out.push_back(seen.Brief());
    return out;
}

std::vector<double> Fractions(const std::vector<Seen>& all)
{
    std::vector<double> out;
    for (const Seen& seen : all)
        if (seen.nid == "NID_FIRMWARE_UPDATE_PROGRESS")
            out.push_back(seen.fraction);
    return out;
}

std::vector<uint8_t> CommandPacket(uint8_t code)
{
    std::vector<uint8_t> packet(32, 0);
    packet[0] = 0x55;
    packet[1] = 0x4F;
    packet[2] = 0x01;
    packet[3] = code;
    return packet;
}

std::vector<uint8_t> WriteBlockPacket(const std::vector<uint8_t>& block16, uint32_t offset)
{
    // Written out from the protocol table independently of the engine's own builder.
    std::vector<uint8_t> packet = CommandPacket(0xC2);
    // The offset is stored most significant byte first in bytes 4 to 6, and its top byte is
    // dropped; byte 8 is the 16-byte block index modulo 4. For example, offset 0x30 gives 00 00 30
    // and then 3.
    packet[4] = uint8_t(offset >> 16);
    packet[5] = uint8_t(offset >> 8);
    packet[6] = uint8_t(offset);
    packet[8] = uint8_t((offset / 16) % 4);
    // The data goes to bytes 9..24, and its plain sum goes to 30..31, high byte first; the sum is
    // at most 16 × 255 = 4080. block16 must hold at least 16 bytes.
    unsigned sum = 0;
    for (size_t i = 0; i < 16; ++i)
    {
        packet[9 + i] = block16[i];
        sum += block16[i];
    }
    packet[30] = uint8_t(sum / 256);
    packet[31] = uint8_t(sum % 256);
    return packet;
}

std::string WrittenHex(const std::vector<uint8_t>& packet)
{
    // A zero byte, then the packet, then zeros make 65 bytes, so the packet must be at most 64
    // bytes.
    std::vector<uint8_t> report(65, 0);
    std::copy(packet.begin(), packet.end(), report.begin() + 1);
    return TestSupport::Hex(report);
}

std::string ReplyHex(uint8_t code, uint8_t versionByte)
{
    std::vector<uint8_t> reply(64, 0);
    reply[0] = 0x55;
    reply[1] = 0x4F;
    reply[2] = 0x01;
    // The reply code is the command code plus 0x30 in 8 bits, so 0xC4 gives 0xF4; only that reply
    // carries the version byte.
    reply[3] = uint8_t(code + 0x30);
    if (code == 0xC4)
        reply[4] = versionByte;
    return TestSupport::Hex(reply);
}

std::vector<TranscriptLine> ReadTranscript(const std::string& path)
{
    std::vector<TranscriptLine> lines;
    std::ifstream in(path);
    std::string line;
    // Each line is read as a marker, the written hex, a marker and the reply hex. A fifth word, if
    // present, is skipped, and the rest of the line, less one leading space, becomes the note. A
    // missing file gives no lines.
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string w, written, r, reply, bang;
        words >> w >> written >> r >> reply;
        TranscriptLine entry{written, reply, ""};
        if (words >> bang)
            std::getline(words, entry.note);
        if (!entry.note.empty() && entry.note[0] == ' ')
            entry.note.erase(0, 1);
        lines.push_back(entry);
    }
    return lines;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> PatternImage(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 7 + i / 16) & 0xFF);
    return bytes;
}

void FwSimTest::SetUp()
{
    const TestSupport::FwSimFiles files = TestSupport::FwSimFilesIn(m_dir);
    m_scenarioPath = files.scenario;
    m_transcriptPath = files.transcript;
    m_flashPath = files.flash;
    TestSupport::SetFwSimVariables(files, FW_FWSIM_LIBRARY);
    // ASSERT_TRUE inside WriteScenario returns only from that function, so SetUp still attaches
    // the recorder after a failed write.
    WriteScenario(DefaultScenario());
    m_recorder = RCPtr<Recorder>(new Recorder());
    m_recorder->Attach();
}

void FwSimTest::TearDown()
{
    if (m_recorder)
        m_recorder->Detach();
    m_recorder = nullptr;
}

fwsim::Scenario FwSimTest::DefaultScenario() const
{
    fwsim::Scenario scenario;
    scenario.vendorId = kVid;
    scenario.productId = kPid;
    scenario.version = 0x13;
    scenario.versionAfter = 0x1A;
    return scenario;
}

void FwSimTest::WriteScenario(const fwsim::Scenario& scenario)
{
    ASSERT_TRUE(fwsim::WriteScenarioFile(m_scenarioPath, scenario));
}

std::string FwSimTest::WriteImage(const std::vector<uint8_t>& bytes, const std::string& name)
{
    const std::string path = m_dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

RCPtr<TestEngine> FwSimTest::MakeEngine(uint32_t exchangeTimeoutMs, VX::ThreadOptions options)
{
    RCPtr<TestEngine> engine(new TestEngine(std::move(options)));
    LUpdateEngine::Timing timing;
    timing.exchangeTimeoutMs = exchangeTimeoutMs;
    // The engine's sleeps are recorded, not taken. The lock keeps Sleeps from reading m_sleeps
    // while it is written, and the lambda holds this, so the fixture must outlive the engine's use
    // of it.
    timing.sleep = [this](uint32_t ms)
    {
        std::lock_guard<std::mutex> guard(m_sleepLock);
        m_sleeps.push_back(ms);
    };
    engine->SetTiming(timing);
    return engine;
}

RCPtr<TestEngine> FwSimTest::MakeReadyEngine(const std::string& imagePath, uint32_t exchangeTimeoutMs)
{
    RCPtr<TestEngine> engine = MakeEngine(exchangeTimeoutMs);
    EXPECT_EQ(engine->Initialize(String()), VX::S_OK);
    VX::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.Add({kVid, kPid, kVid, kPid});
    EXPECT_EQ(engine->SetDeviceDefinitions(definitions), VX::S_OK);
    engine->SetFirmwareFile(String(imagePath.c_str()));
    EXPECT_EQ(engine->RefreshDevices(), VX::S_OK);
    EXPECT_EQ(engine->GetDeviceState(), LUpdateEngineInterface::DeviceStateInUpdateMode);
    // Dropping what refresh and setting the file posted leaves the recorder with only what the
    // test itself causes.
    m_recorder->Drain();
    return engine;
}

std::vector<uint32_t> FwSimTest::Sleeps()
{
    std::lock_guard<std::mutex> guard(m_sleepLock);
    return m_sleeps;
}

} // namespace EngineTesting
