// Drives the built library through dlopen, as the updater's engine does.
#include "Tools/FwSim/Scenario.h"
#include "Tools/FwSim/Simulator.h"

#include "Packets.h"
#include "Support/FwSimFiles.h"
#include "Support/Hex.h"
#include "Support/TempFolder.h"

#include <hidapi/hidapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fwsim
{
namespace
{

namespace fs = std::filesystem;
using test::Report;
using TestSupport::Hex;

// Function pointers typed from the hidapi declarations and filled by dlsym; a symbol the library
// lacks stays null, and all stay null when dlopen fails.
struct Hid
{
    decltype(&::hid_init) init = nullptr;
    decltype(&::hid_exit) exit = nullptr;
    decltype(&::hid_enumerate) enumerate = nullptr;
    decltype(&::hid_free_enumeration) free_enumeration = nullptr;
    decltype(&::hid_open) open = nullptr;
    decltype(&::hid_open_path) open_path = nullptr;
    decltype(&::hid_write) write = nullptr;
    decltype(&::hid_read_timeout) read_timeout = nullptr;
    decltype(&::hid_read) read = nullptr;
    decltype(&::hid_close) close = nullptr;
    decltype(&::hid_error) error = nullptr;
};

// Loaded once: the library keeps process-wide state, as hidapi does.
const Hid& Library()
{
    // A function-local static is initialised once, on the first call, so every fixture shares one
    // loaded library and one set of pointers.
    static const Hid hid = []
    {
        Hid h;
        void* lib = dlopen(FWSIM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return h;
        auto bind = [lib](auto& fn, const char* name)
        { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(lib, name)); };
        bind(h.init, "hid_init");
        bind(h.exit, "hid_exit");
        bind(h.enumerate, "hid_enumerate");
        bind(h.free_enumeration, "hid_free_enumeration");
        bind(h.open, "hid_open");
        bind(h.open_path, "hid_open_path");
        bind(h.write, "hid_write");
        bind(h.read_timeout, "hid_read_timeout");
        bind(h.read, "hid_read");
        bind(h.close, "hid_close");
        bind(h.error, "hid_error");
        return h;
    }();
    return hid;
}

// Converts a hidapi wide string to ASCII, turning each character at or above 0x80 into '?'; a null
// pointer gives an empty string.
std::string Narrow(const wchar_t* s)
{
    std::string out;
    for (; s && *s; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// A copy of one hid_device_info entry that is still valid after the enumeration list is freed.
struct Listed
{
    std::string path;
    uint16_t vendorId;
    uint16_t productId;
    uint16_t releaseNumber;
    std::string product;
};

// One write-then-read: the hidapi return value of each step and the 64 reply bytes.
struct Exchange
{
    int written = 0;
    int read = 0;
    std::array<uint8_t, 64> reply{};
};

// Ids the scenario gives the controller; OpenController looks for these by default.
constexpr uint16_t kVid = 0x1209;
constexpr uint16_t kPid = 0xE001;

class HidApiTest : public testing::Test
{
protected:
    // Points the library at per-test scenario, transcript and flash files through environment
    // variables; tests change m_scenario afterwards and only then call Start, which writes it out.
    void SetUp() override
    {
        // Every test calls through these pointers, so a library that failed to load stops the test
        // here.
        ASSERT_NE(m_hid.init, nullptr) << "cannot load " << FWSIM_LIBRARY_PATH << ": " << dlerror();
        const TestSupport::FwSimFiles files = TestSupport::FwSimFilesIn(m_dir.string());
        m_scenarioPath = files.scenario;
        m_transcriptPath = files.transcript;
        m_flashPath = files.flash;
        TestSupport::SetFwSimVariables(files);
        m_scenario.vendorId = kVid;
        m_scenario.productId = kPid;
    }

    void TearDown() override
    {
        // Handles are closed before hid_exit so none outlives the library's state.
        for (hid_device* d : m_opened)
            m_hid.close(d);
        if (m_hid.exit)
            m_hid.exit();
        TestSupport::UnsetFwSimVariables();
    }

    // m_scenario must be complete before this call: it is written to disk first, and hid_init then
    // reads it.
    void Start()
    {
        ASSERT_TRUE(WriteScenarioFile(m_scenarioPath, m_scenario));
        ASSERT_EQ(m_hid.init(), 0) << Narrow(m_hid.error(nullptr));
    }

    std::vector<Listed> List(uint16_t vid = 0, uint16_t pid = 0)
    {
        std::vector<Listed> out;
        // Ids of 0 match any device, as in hidapi, so List() returns every device the scenario
        // shows on this enumeration.
        hid_device_info* head = m_hid.enumerate(vid, pid);
        // Strings are copied into Listed because the list and the strings it points to are
        // released right after the loop.
        for (hid_device_info* d = head; d; d = d->next)
            out.push_back(
                {d->path, d->vendor_id, d->product_id, d->release_number, Narrow(d->product_string)});
        m_hid.free_enumeration(head);
        return out;
    }

    hid_device* Open(const std::string& path)
    {
        // A handle is recorded only when the open succeeds, so TearDown closes each one exactly
        // once.
        hid_device* d = m_hid.open_path(path.c_str());
        if (d)
            m_opened.push_back(d);
        return d;
    }

    // Finds the controller under the ids as the engine does and opens it.
    hid_device* OpenController(uint16_t vid = kVid, uint16_t pid = kPid)
    {
        // Walks the full list and filters here instead of passing the ids to enumerate; the first
        // match is opened, and nullptr comes back when none is listed.
        for (const Listed& l : List())
            if (l.vendorId == vid && l.productId == pid)
                return Open(l.path);
        return nullptr;
    }

    void Close(hid_device* d)
    {
        // d must have come from Open; removing it keeps TearDown from closing it again.
        m_opened.erase(std::find(m_opened.begin(), m_opened.end(), d));
        m_hid.close(d);
    }

    Exchange Send(hid_device* d, const Report& r)
    {
        Exchange e;
        // The report is 65 bytes with report id 0 in front, the only shape the simulator accepts.
        e.written = m_hid.write(d, r.data(), r.size());
        // The reply is read only after a full write, with timeout 0 so the call does not wait;
        // read stays 0 after a failed or short write, and a 0 from read_timeout means nothing was
        // queued.
        if (e.written == static_cast<int>(r.size()))
            e.read = m_hid.read_timeout(d, e.reply.data(), e.reply.size(), 0);
        return e;
    }

    std::vector<std::string> TranscriptLines() const
    {
        // Each exchange, refused and faulted ones included, adds one line to the transcript.
        std::ifstream in(m_transcriptPath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::vector<uint8_t> FlashFile() const
    {
        std::ifstream in(m_flashPath, std::ios::binary);
        // Reads the whole flash file as raw bytes; a missing file gives an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const Hid& m_hid = Library();
    TestSupport::TempFolder m_temp{"fwsim-test"};
    // Declared after m_temp because members are initialised in declaration order, so the folder
    // exists when its path is taken.
    const fs::path m_dir = m_temp.Path();
    std::string m_scenarioPath, m_transcriptPath, m_flashPath;
    Scenario m_scenario;
    std::vector<hid_device*> m_opened;
};

TEST_F(HidApiTest, ExportsEveryHidapiFunctionTheEngineBinds)
{
    for (const void* fn :
         {(const void*)m_hid.init, (const void*)m_hid.exit, (const void*)m_hid.enumerate,
          (const void*)m_hid.free_enumeration, (const void*)m_hid.open, (const void*)m_hid.open_path,
          (const void*)m_hid.write, (const void*)m_hid.read_timeout, (const void*)m_hid.read,
          (const void*)m_hid.close, (const void*)m_hid.error})
        EXPECT_NE(fn, nullptr);
}

TEST_F(HidApiTest, ListsDecoysBeforeTheControllerAndFiltersByIds)
{
    m_scenario.releaseNumber = 0x0110;
    m_scenario.product = "Sim DJ";
    // A decoy with another vendor's ids, which enumeration lists ahead of the controller.
    m_scenario.decoys = {{0x046D, 0xC52B}};
    Start();

    const auto all = List();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].vendorId, 0x046D);
    EXPECT_EQ(all[1].vendorId, kVid);
    EXPECT_EQ(all[1].productId, kPid);
    EXPECT_EQ(all[1].releaseNumber, 0x0110);
    EXPECT_EQ(all[1].product, "Sim DJ");
    EXPECT_NE(all[0].path, all[1].path);

    // Either id may be 0 as a wildcard, so filtering on the vendor alone or on the product alone
    // still finds exactly one device.
    EXPECT_EQ(List(kVid, 0).size(), 1u);
    ASSERT_EQ(List(0, 0xC52B).size(), 1u);
    EXPECT_EQ(List(0, 0xC52B)[0].vendorId, 0x046D);
    EXPECT_TRUE(List(kVid, 0x1111).empty());

    // The decoy is listed but cannot be opened, and the global error string gives the reason.
    EXPECT_EQ(Open(all[0].path), nullptr);
    EXPECT_NE(Narrow(m_hid.error(nullptr)).find("permission denied"), std::string::npos);
    // A well-formed path for ids the scenario does not have is not opened.
    EXPECT_EQ(Open("fwsim/controller/vid_1209&pid_ffff"), nullptr);
    EXPECT_NE(Open(all[1].path), nullptr);
}

TEST_F(HidApiTest, AFullUpdateLeavesTheImageInFlashAndEveryExchangeInTheTranscript)
{
    m_scenario.version = 0x13;
    m_scenario.versionAfter = 0x1A;
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);

    // 40 bytes take three blocks at offsets 0, 16 and 32; the last has 8 bytes and is padded to 16
    // with 0xFF.
    std::vector<uint8_t> image(40);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + 3);

    std::vector<Report> sent = {test::Command(test::kQuery), test::Command(test::kBegin)};
    for (uint32_t offset = 0; offset < image.size(); offset += 16)
        sent.push_back(test::Block(offset, image));
    sent.push_back(test::Command(test::kQuery));
    sent.push_back(test::Command(test::kFinish));

    std::vector<Exchange> got;
    for (const Report& r : sent)
    {
        got.push_back(Send(dev, r));
        // 65 bytes are written, report id included, and 64 read back; the reply code is the
        // command code (report byte 4) plus 0x30.
        ASSERT_EQ(got.back().written, 65);
        ASSERT_EQ(got.back().read, 64);
        EXPECT_EQ(got.back().reply[3], r[4] + 0x30);
    }
    // The first Query, before Begin, sees version 0x13; the second, just before Finish, sees 0x1A.
    EXPECT_EQ(got.front().reply[4], 0x13);
    EXPECT_EQ(got[got.size() - 2].reply[4], 0x1A);

    std::vector<uint8_t> expected = image;
    // The third block's padding is stored too, so flash holds 48 bytes.
    expected.resize(48, 0xFF);
    EXPECT_EQ(FlashFile(), expected);

    const auto lines = TranscriptLines();
    ASSERT_EQ(lines.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(lines[i], "W " + Hex(sent[i].data(), 65) + " R " + Hex(got[i].reply.data(), 64));
}

// A fault to inject, the step it must strike, and the write result, read result and reply code
// expected there.
struct FaultCase
{
    const char* name;
    Fault fault;
    size_t step; // index into Begin, Block 0, Block 1, Block 2, Query, Finish
    int written;
    int read;
    uint8_t code;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaultTest : public HidApiTest, public testing::WithParamInterface<FaultCase>
{
};

TEST_P(FaultTest, HitsOnlyTheCommandItNames)
{
    const FaultCase& c = GetParam();
    m_scenario.faults = {c.fault};
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);

    const std::vector<uint8_t> image(48, 0x5A);
    const std::vector<Report> steps = {test::Command(test::kBegin), test::Block(0, image),
                                       test::Block(16, image),      test::Block(32, image),
                                       test::Command(test::kQuery), test::Command(test::kFinish)};
    // Runs up to and including the faulted step; each earlier step must get a normal reply, which
    // shows the fault did not fire too soon.
    for (size_t i = 0; i <= c.step; ++i)
    {
        const Exchange e = Send(dev, steps[i]);
        if (i < c.step)
        {
            ASSERT_EQ(e.read, 64) << "step " << i;
            ASSERT_EQ(e.reply[3], steps[i][4] + 0x30) << "step " << i;
            continue;
        }
        EXPECT_EQ(e.written, c.written);
        EXPECT_EQ(e.read, c.read);
        // The reply code is only checked when a reply was read.
        if (c.read > 0)
        {
            EXPECT_EQ(e.reply[3], c.code);
        }
    }
    const auto lines = TranscriptLines();
    // The faulted exchange still gets its transcript line, marked with " ! fault " and the kind's
    // name.
    ASSERT_EQ(lines.size(), c.step + 1);
    const std::string note = std::string("fault ") + std::string(names::NameOf(names::kKinds, c.fault.kind));
    EXPECT_NE(lines.back().find(" ! " + note), std::string::npos) << lines.back();
}

// WriteFailsOnBlock1 names block 1 directly; ShortWriteOnSecondBlock gives -1 and occurrence 2, so
// it strikes the second Block command, step 2; WrongReplyDefaultsTo0 leaves the code out, and the
// reply carries 0x00.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultTest,
    testing::Values(
        FaultCase{"WriteFailsOnBlock1", {FaultCommand::Block, 1, 0, FaultKind::WriteFails}, 2, -1, 0, 0},
        FaultCase{
            "ShortWriteOnSecondBlock", {FaultCommand::Block, -1, 2, FaultKind::ShortWrite}, 2, 32, 0, 0},
        FaultCase{"NoReplyToQuery", {FaultCommand::Query, -1, 0, FaultKind::NoReply}, 4, 65, 0, 0},
        FaultCase{"WrongReplyToFinish",
                  {FaultCommand::Finish, -1, 0, FaultKind::WrongReply, 0xF1},
                  5,
                  65,
                  64,
                  0xF1},
        FaultCase{
            "WrongReplyDefaultsTo0", {FaultCommand::Block, 2, 0, FaultKind::WrongReply}, 3, 65, 64, 0x00},
        FaultCase{"DisconnectAtBegin", {FaultCommand::Begin, -1, 0, FaultKind::Disconnect}, 0, -1, 0, 0}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A device that sends a report again: the copy waits behind the reply, and the next command's
// reply behind the copy.
TEST_F(HidApiTest, ADuplicateReplyIsQueuedTwice)
{
    // The block at offset 16 is block 1; its reply is queued twice.
    m_scenario.faults = {{FaultCommand::Block, 1, 0, FaultKind::DuplicateReply}};
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    const std::vector<uint8_t> image(48, 0x5A);
    ASSERT_EQ(Send(dev, test::Command(test::kBegin)).reply[3], 0xF1);
    ASSERT_EQ(Send(dev, test::Block(0, image)).reply[3], 0xF2);
    const Exchange e = Send(dev, test::Block(16, image));
    ASSERT_EQ(e.read, 64);
    EXPECT_EQ(e.reply[3], 0xF2);
    std::array<uint8_t, 64> copy{};
    // The copy is still waiting after Send took the first reply, and a further read finds nothing.
    ASSERT_EQ(m_hid.read_timeout(dev, copy.data(), copy.size(), 0), 64);
    EXPECT_EQ(copy, e.reply);
    EXPECT_EQ(m_hid.read_timeout(dev, copy.data(), copy.size(), 0), 0);
    // The next command gets its own reply, not a stale one.
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).reply[3], 0xF4);
    const auto lines = TranscriptLines();
    ASSERT_EQ(lines.size(), 4u);
    // Lines are Begin, Block 0, Block 1 with the fault note, and Query; the extra reads add no
    // line.
    EXPECT_NE(lines[2].find(" ! fault duplicate-reply"), std::string::npos) << lines[2];
}

TEST_F(HidApiTest, FaultedWritesAreNotCarriedOutButUnansweredCommandsAre)
{
    // Five blocks of 16 bytes: block 1 fails to write and block 2 is written short, so neither is
    // stored; block 3 gets no reply and block 4 a wrong one, yet both are stored.
    m_scenario.faults = {{FaultCommand::Block, 1, 0, FaultKind::WriteFails},
                         {FaultCommand::Block, 2, 0, FaultKind::ShortWrite},
                         {FaultCommand::Block, 3, 0, FaultKind::NoReply},
                         {FaultCommand::Block, 4, 0, FaultKind::WrongReply, 0xF1}};
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    std::vector<uint8_t> image(80);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i);

    Send(dev, test::Command(test::kBegin));
    for (uint32_t offset = 0; offset < image.size(); offset += 16)
        Send(dev, test::Block(offset, image));
    // The wrong reply to block 4 was taken by its own Send, so Finish reads its own 0xF3.
    ASSERT_EQ(Send(dev, test::Command(test::kFinish)).reply[3], 0xF3);

    std::vector<uint8_t> expected = image;
    // Only bytes 16..47, blocks 1 and 2, stay erased.
    std::fill(expected.begin() + 16, expected.begin() + 48, 0xFF);
    EXPECT_EQ(FlashFile(), expected);
}

TEST_F(HidApiTest, OccurrenceCountsOnlyTheMatchingCommands)
{
    // Occurrence 2 counts Query commands only; the Begin between them does not advance the count,
    // so only the second Query loses its reply.
    m_scenario.faults = {{FaultCommand::Query, -1, 2, FaultKind::NoReply}};
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).read, 64);
    EXPECT_EQ(Send(dev, test::Command(test::kBegin)).read, 64);
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).read, 0);
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).read, 64);
}

TEST_F(HidApiTest, ADisconnectedDeviceStaysAwayForTheGivenEnumerationsThenReturnsInUpdateMode)
{
    m_scenario.version = 0x10;
    m_scenario.versionAfter = 0x11;
    // The sixth field, 2, is how many enumerations the device stays away after block 1 disconnects
    // it.
    m_scenario.faults = {{FaultCommand::Block, 1, 0, FaultKind::Disconnect, 0, 2}};
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    const std::vector<uint8_t> image(32, 0x42);
    Send(dev, test::Command(test::kBegin));
    ASSERT_EQ(Send(dev, test::Block(0, image)).read, 64);

    // After the disconnect, writes and reads on the old handle fail with -1, and hid_error on the
    // handle mentions the disconnect.
    EXPECT_EQ(Send(dev, test::Block(16, image)).written, -1);
    EXPECT_NE(Narrow(m_hid.error(dev)).find("disconnected"), std::string::npos);
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).written, -1);
    uint8_t buffer[64];
    EXPECT_EQ(m_hid.read_timeout(dev, buffer, sizeof buffer, 0), -1);
    // What arrived before the device went away is saved.
    EXPECT_EQ(FlashFile(), std::vector<uint8_t>(16, 0x42));

    // Two enumerations find nothing; the third, inside OpenController, finds the device again.
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(List().empty());
    hid_device* again = OpenController();
    ASSERT_NE(again, nullptr);
    const Exchange query = Send(again, test::Command(test::kQuery));
    // The query reports versionAfter, 0x11, since the device comes back in update mode.
    EXPECT_EQ(query.reply[4], 0x11);
    // The interrupted update is over: blocks need a new BeginUpdate.
    EXPECT_EQ(Send(again, test::Block(16, image)).reply[3], 0x00);
}

TEST_F(HidApiTest, ADisconnectWithoutCountIsForGood)
{
    m_scenario.faults = {{FaultCommand::Query, -1, 0, FaultKind::Disconnect}};
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    // With no enumeration count the disconnect lasts: five later enumerations list nothing.
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).written, -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(List().empty());
}

TEST_F(HidApiTest, AppearsFromTheGivenEnumerationOn)
{
    m_scenario.appearAt = 3;
    Start();
    // The path is computed from the scenario path, the device name and its ids, so Open can be
    // tried before the device was ever listed.
    const std::string path = fwsim::Simulator::DevicePath(m_scenarioPath, "controller", 0x1209, 0xe001);
    // Opening is not an enumeration: after this failed Open the two Lists are enumerations 1 and
    // 2, and the device first shows up on the third List.
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(Open(path), nullptr);
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List()[0].path, path);
    EXPECT_NE(Open(path), nullptr);
}

TEST_F(HidApiTest, AnAbsentDeviceIsNeverListed)
{
    // present = false keeps the device out of every enumeration and out of hid_open by ids.
    m_scenario.present = false;
    Start();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(List().empty());
    EXPECT_EQ(m_hid.open(kVid, kPid, nullptr), nullptr);
}

TEST_F(HidApiTest, AfterFinishTheDeviceRestartsUnderItsNormalIdsAndIgnoresCommands)
{
    // After Finish the device comes back under these normal ids instead of kVid/kPid.
    m_scenario.normalVendorId = kVid;
    m_scenario.normalProductId = 0x0042;
    m_scenario.afterFinish = Mode::Normal;
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    Send(dev, test::Command(test::kBegin));
    // The reply to FinishUpdate still arrives; the handle is dead afterwards.
    EXPECT_EQ(Send(dev, test::Command(test::kFinish)).reply[3], 0xF3);
    // The old handle is dead once Finish has been answered.
    EXPECT_EQ(Send(dev, test::Command(test::kQuery)).written, -1);

    const auto listed = List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].productId, 0x0042);
    hid_device* normal = Open(listed[0].path);
    ASSERT_NE(normal, nullptr);
    const Exchange e = Send(normal, test::Command(test::kQuery));
    EXPECT_EQ(e.written, 65);
    // In normal mode the write is taken but no reply is queued, and the transcript line records
    // why.
    EXPECT_EQ(e.read, 0);
    EXPECT_NE(TranscriptLines().back().find("! ignored: normal mode"), std::string::npos);
}

TEST_F(HidApiTest, RefusesReportsThatAreNot65BytesWithReportId0)
{
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    // Report id 1 is refused even at 65 bytes, and the 64-byte write without the id is refused
    // too; neither queues a reply.
    Report withId = test::Command(test::kQuery);
    withId[0] = 1;
    EXPECT_EQ(m_hid.write(dev, withId.data(), withId.size()), -1);
    EXPECT_EQ(m_hid.write(dev, withId.data() + 1, 64), -1);
    EXPECT_NE(Narrow(m_hid.error(dev)).find("65-byte"), std::string::npos);
    uint8_t buffer[64];
    EXPECT_EQ(m_hid.read_timeout(dev, buffer, sizeof buffer, 0), 0);
    const auto lines = TranscriptLines();
    // Both refused writes are logged; the second line has the 64 bytes written, "R -" for no
    // reply, and the refusal note.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1],
              "W " + Hex(withId.data() + 1, 64) + " R - ! refused: expected 65 bytes with report id 0");
}

TEST_F(HidApiTest, OpenByIdsAndBlockingRead)
{
    m_scenario.serial = "SN-7";
    m_scenario.version = 0x2B;
    Start();
    // hid_open with a serial matches only the scenario's serial.
    EXPECT_EQ(m_hid.open(kVid, kPid, L"SN-8"), nullptr);
    hid_device* dev = m_hid.open(kVid, kPid, L"SN-7");
    ASSERT_NE(dev, nullptr);
    // Opened through hid_open rather than Open, so it is recorded here for TearDown to close.
    m_opened.push_back(dev);
    const Report query = test::Command(test::kQuery);
    ASSERT_EQ(m_hid.write(dev, query.data(), query.size()), 65);
    uint8_t buffer[64] = {};
    // hid_read waits for a queued report, here the reply to the query.
    ASSERT_EQ(m_hid.read(dev, buffer, sizeof buffer), 64);
    EXPECT_EQ(buffer[4], 0x2B);
}

// One way to make hid_init fail, and the message that must appear on stderr and in hid_error.
struct InitFailure
{
    const char* name;
    const char* scenarioText; // nullptr: no file
    bool setScenario;
    bool badTranscript;
    const char* message;
};

void PrintTo(const InitFailure& c, std::ostream* os)
{
    *os << c.name;
}

class InitFailureTest : public HidApiTest, public testing::WithParamInterface<InitFailure>
{
};

TEST_P(InitFailureTest, FailsWithAMessageOnStderr)
{
    const InitFailure& c = GetParam();
    // SetUp set the environment but Start is not called, so no scenario file exists unless one is
    // written here.
    if (c.scenarioText)
        std::ofstream(m_scenarioPath) << c.scenarioText;
    if (!c.setScenario)
        unsetenv("FWSIM_SCENARIO");
    if (c.badTranscript)
        setenv("FWSIM_TRANSCRIPT", (m_dir / "missing" / "transcript").c_str(), 1);

    testing::internal::CaptureStderr();
    const int result = m_hid.init();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(Narrow(m_hid.error(nullptr)).find(c.message), std::string::npos);
    // After a failed init, enumeration returns no list.
    EXPECT_EQ(m_hid.enumerate(0, 0), nullptr);
}

// Malformed fails on its third line, the unknown key speed; Transcript has a valid scenario, so
// only the transcript path fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitFailureTest,
    testing::Values(InitFailure{"Unset", nullptr, false, false, "FWSIM_SCENARIO is not set"},
                    InitFailure{"Missing", nullptr, true, false, "cannot read the scenario"},
                    InitFailure{"Malformed", "vendor_id = 0x1209\nproduct_id = 1\nspeed = 3\n", true, false,
                                "line 3: unknown key 'speed'"},
                    InitFailure{"Transcript", "vendor_id = 0x1209\nproduct_id = 1\n", true, true,
                                "cannot write the transcript"}),
    [](const testing::TestParamInfo<InitFailure>& info) { return std::string(info.param.name); });

TEST_F(HidApiTest, EnumerationLoadsTheScenarioWithoutInitAndAgainWhenItChanges)
{
    // With appearAt = 2 the first enumeration is empty and later ones list the controller.
    m_scenario.appearAt = 2;
    // hid_init is never called; enumeration loads the scenario by itself.
    ASSERT_TRUE(WriteScenarioFile(m_scenarioPath, m_scenario));
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(List().size(), 1u);
    EXPECT_EQ(List().size(), 1u);

    // Written again, it is a fresh device whose enumerations count from 1.
    ASSERT_TRUE(WriteScenarioFile(m_scenarioPath, m_scenario));
    EXPECT_TRUE(List().empty());
    EXPECT_EQ(List().size(), 1u);
}

TEST_F(HidApiTest, OneThreadEnumeratesWhileAnotherUpdates)
{
    Start();
    hid_device* dev = OpenController();
    ASSERT_NE(dev, nullptr);
    // 64 blocks of 16 bytes, a whole number of blocks, so the flash must equal the image with no
    // padding.
    std::vector<uint8_t> image(64 * 16);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 13);

    // missing counts enumerations that return no list or whose first entry is not the controller.
    std::atomic<bool> done{false};
    std::atomic<int> missing{0};
    std::thread ui(
        [&]
        {
            while (!done.load())
            {
                hid_device_info* list = m_hid.enumerate(0, 0);
                if (!list || list->product_id != kPid)
                    ++missing;
                m_hid.free_enumeration(list);
            }
        });

    // Send stands before allAnswered in each &&, so one failed reply cannot short-circuit the
    // sends that follow.
    bool allAnswered = Send(dev, test::Command(test::kBegin)).reply[3] == 0xF1;
    for (uint32_t offset = 0; offset < image.size(); offset += 16)
        allAnswered = Send(dev, test::Block(offset, image)).reply[3] == 0xF2 && allAnswered;
    allAnswered = Send(dev, test::Command(test::kFinish)).reply[3] == 0xF3 && allAnswered;
    // The enumerating thread stops only after the last reply, so it runs alongside the whole
    // update.
    done = true;
    ui.join();

    EXPECT_TRUE(allAnswered);
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(FlashFile(), image);
}

} // namespace
} // namespace fwsim
