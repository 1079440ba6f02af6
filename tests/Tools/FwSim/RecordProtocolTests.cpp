/*
 * Tests the record protocol's handling of framed commands: QueryDevice opens a session, records
 * arrive as chunks, a last chunk stages a record and a matching commit stores it, and
 * EndProgramming closes the session. The fixture builds RecordProtocol lazily from its Scenario,
 * so a test may change the scenario before its first Send. Replies are compared whole against
 * frames built the way commands are built, and the stored bytes are read back through Flash(). A
 * last test drives the same commands through the Simulator, where scenario text picks the protocol
 * and injects faults.
 */
#include "Tools/FwSim/RecordProtocol.h"
#include "Tools/FwSim/ScenarioParser.h"
#include "Tools/FwSim/Simulator.h"
#include "Tools/FwSim/SteadyClock.h"

#include "Packets.h"

#include <gtest/gtest.h>

namespace fwsim
{
namespace
{

using Bytes = std::vector<uint8_t>;

using test::Packet;

// The reply frame as the device must answer: SOH, status, length, payload, checksum, ETB, zeros.
InputReport ReplyFrame(uint8_t status, const Bytes& payload)
{
    // A reply is laid out like a command frame with the status where the command code goes, so one
    // builder serves both; the copy starts at index 1 because the written report has one byte
    // ahead of the frame that the 64-byte reply lacks.
    test::Report r = test::Frame(status, payload);
    InputReport out;
    std::copy(r.begin() + 1, r.end(), out.begin());
    return out;
}

class RecordProtocolTest : public testing::Test
{
protected:
    RecordProtocolTest()
    {
        // Every byte differs so the QueryDevice reply shows the order: the identity comes back D4
        // C3 B2 A1, then E5, then the value as 03 02 01, lowest byte first.
        m_scenario.recordIdentity = 0xA1B2C3D4;
        m_scenario.recordProduct = 0xE5;
        m_scenario.recordValue = 0x010203;
    }

    Outcome Send(uint8_t code, const Bytes& payload = {})
    {
        return Protocol().Handle(Packet(test::Frame(code, payload)));
    }

    // Built on first use rather than in the constructor, so a test such as
    // RegionsLimitTheAddressesOfTheirType can set m_scenario.regions before the protocol is made
    // from it.
    RecordProtocol& Protocol()
    {
        if (!m_protocol)
            m_protocol = std::make_unique<RecordProtocol>(m_scenario);
        return *m_protocol;
    }

    // Sends one record as the engine does: 53-byte chunks, the last chunk with type and address, commit.
    void SendRecord(uint8_t type, uint16_t address, const Bytes& data)
    {
        size_t at = 0;
        // Full 53-byte chunks go out while more than 53 bytes remain, so the last chunk carries 1
        // to 53 bytes, or none for empty data; for 120 bytes, chunks start at 0 and 53 and the
        // last chunk carries the final 14. at never passes data.size(), so the unsigned
        // subtraction does not wrap.
        for (; data.size() - at > 53; at += 53)
            ASSERT_EQ(Send(test::kDataChunk, Bytes(data.begin() + at, data.begin() + at + 53)).reply,
                      ReplyFrame(0, {}));
        // On the wire the address goes low byte first: 0x1234 is sent as 0x34, 0x12, and the
        // commit repeats the same type and address.
        Bytes last{type, uint8_t(address), uint8_t(address >> 8)};
        last.insert(last.end(), data.begin() + at, data.end());
        ASSERT_EQ(Send(test::kLastChunk, last).reply, ReplyFrame(0, {}));
        ASSERT_EQ(Send(test::kCommit, {type, uint8_t(address), uint8_t(address >> 8)}).reply,
                  ReplyFrame(0, {}));
    }

    Scenario m_scenario;
    std::unique_ptr<RecordProtocol> m_protocol;
};

TEST_F(RecordProtocolTest, ASessionStoresCommittedRecordsAndEndsWithoutAReply)
{
    const Outcome device = Send(test::kQueryDevice);
    ASSERT_TRUE(device.answered);
    EXPECT_EQ(device.reply, ReplyFrame(0, {0xD4, 0xC3, 0xB2, 0xA1, 0xE5, 0x03, 0x02, 0x01}));

    const Outcome region = Send(test::kQueryRegion, {2});
    EXPECT_EQ(region.reply, ReplyFrame(0, {0x00, 0x00, 0xFF, 0xFF})); // no regions given: the whole range

    Bytes big(120);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i + 1);
    SendRecord(1, 0x0200, {0xAA, 0xBB});
    SendRecord(2, 0x1234, big);
    SendRecord(0, 0x0010, {});

    const Outcome end = Send(test::kEndProgramming, {0});
    EXPECT_FALSE(end.answered);
    EXPECT_TRUE(end.endedUpdate);
    EXPECT_TRUE(end.note.empty());

    // Each stored record is the type, the address high byte first, a two-byte length high byte
    // first, then the data, in commit order: 0x0200 is stored as 0x02 0x00 although it was sent as
    // 0x00 0x02, the 120-byte record's length is 0, 120, and the empty record ends with length 0,
    // 0.
    Bytes expected{1, 0x02, 0x00, 0, 2, 0xAA, 0xBB, 2, 0x12, 0x34, 0, 120};
    expected.insert(expected.end(), big.begin(), big.end());
    expected.insert(expected.end(), {0, 0x00, 0x10, 0, 0});
    EXPECT_EQ(Protocol().Flash().bytes, expected);
    EXPECT_TRUE(Protocol().Flash().written);

    // The session is over: data is refused until the next QueryDevice.
    EXPECT_EQ(Send(test::kDataChunk, {1}).reply[1], RecordProtocol::kNoSession);
    EXPECT_FALSE(Send(test::kEndProgramming, {0}).endedUpdate);
}

TEST_F(RecordProtocolTest, RegionsLimitTheAddressesOfTheirType)
{
    // Once a region is given, only listed types are accepted: type 1 is limited to 0x0100..0x01FF
    // and type 0 has none, unlike the first test where type 2 had the whole range because no
    // regions were given.
    m_scenario.regions = {{1, 0x0100, 0x01FF}};
    Send(test::kQueryDevice);
    EXPECT_EQ(Send(test::kQueryRegion, {1}).reply, ReplyFrame(0, {0x00, 0x01, 0xFF, 0x01}));
    EXPECT_EQ(Send(test::kQueryRegion, {0}).reply, ReplyFrame(RecordProtocol::kNoRegion, {}));
    // Region types run from 0 to 3, as the scenario parser requires, so type 4 can have no region.
    EXPECT_EQ(Send(test::kQueryRegion, {4}).reply[1], RecordProtocol::kNoRegion);

    SendRecord(1, 0x0100, {1});
    SendRecord(1, 0x01FF, {2});
    // 0x0200 (sent 00 02) is one past the inclusive end and 0x00FF (sent FF 00) one before the
    // start, so both get kOutOfRegion; type 0 gets kNoRegion even at 0x0100, an address type 1
    // accepts.
    EXPECT_EQ(Send(test::kLastChunk, {1, 0x00, 0x02, 3}).reply, ReplyFrame(RecordProtocol::kOutOfRegion, {}));
    EXPECT_EQ(Send(test::kLastChunk, {1, 0xFF, 0x00, 3}).reply[1], RecordProtocol::kOutOfRegion);
    EXPECT_EQ(Send(test::kLastChunk, {0, 0x00, 0x01, 3}).reply[1], RecordProtocol::kNoRegion);
    EXPECT_EQ(Protocol().Flash().bytes, (Bytes{1, 0x01, 0x00, 0, 1, 1, 1, 0x01, 0xFF, 0, 1, 2}));
}

// One refused-frame case: a name that PrintTo prints for the failing parameter, the report
// written, and the status its reply must carry with an empty payload.
struct BadFrame
{
    const char* name;
    test::Report report;
    uint8_t status;
};

void PrintTo(const BadFrame& c, std::ostream* os)
{
    *os << c.name;
}

// index counts bytes of the frame, which starts at r[1]; r is taken by value, so kChunk stays
// unchanged for the other cases.
test::Report Poke(test::Report r, size_t index, uint8_t value)
{
    r[1 + index] = value;
    return r;
}

class RefusedFrame : public testing::TestWithParam<BadFrame>
{
};

TEST_P(RefusedFrame, IsAnsweredWithItsStatusAndChangesNothing)
{
    Scenario scenario;
    RecordProtocol protocol(scenario);
    // A session is opened and one chunk accepted first, so each case meets a live session; the
    // empty Flash() afterwards shows the refused frame stored nothing.
    ASSERT_TRUE(protocol.Handle(Packet(test::Frame(test::kQueryDevice, {}))).answered);
    ASSERT_EQ(protocol.Handle(Packet(test::Frame(test::kDataChunk, {9, 9}))).reply[1], 0);

    const Outcome o = protocol.Handle(Packet(GetParam().report));
    ASSERT_TRUE(o.answered);
    EXPECT_EQ(o.reply, ReplyFrame(GetParam().status, {}));
    // rfind from position 0 can only match at the start, so this checks that the note begins with
    // "refused: ".
    EXPECT_EQ(o.note.rfind("refused: ", 0), 0u) << o.note;
    EXPECT_TRUE(protocol.Flash().bytes.empty());
}

// The first three cases change one byte of this valid three-byte chunk; the checksum case XORs 1
// into the very byte it overwrites, since kChunk[8] is frame byte 7.
const test::Report kChunk = test::Frame(test::kDataChunk, {1, 2, 3});

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFrame,
    testing::Values(
        BadFrame{"checksum", Poke(kChunk, 7, kChunk[8] ^ 1), RecordProtocol::kBadFrame},
        BadFrame{"no ETB", Poke(kChunk, 9, 0x18), RecordProtocol::kBadFrame},
        BadFrame{"byte after the frame", Poke(kChunk, 10, 1), RecordProtocol::kBadFrame},
        BadFrame{"length beyond the report", Poke(test::Frame(test::kDataChunk, {}), 2, 58),
                 RecordProtocol::kBadFrame},
        BadFrame{"empty chunk", test::Frame(test::kDataChunk, {}), RecordProtocol::kBadFrame},
        BadFrame{"chunk of 54", test::Frame(test::kDataChunk, Bytes(54, 1)), RecordProtocol::kBadFrame},
        BadFrame{"last chunk without address", test::Frame(test::kLastChunk, {0, 1}),
                 RecordProtocol::kBadFrame},
        BadFrame{"commit of nothing staged", test::Frame(test::kCommit, {0, 0, 0}),
                 RecordProtocol::kNotStaged},
        BadFrame{"QueryDevice with payload", test::Frame(test::kQueryDevice, {0}), RecordProtocol::kBadFrame},
        BadFrame{"QueryRegion without type", test::Frame(test::kQueryRegion, {}),
                 RecordProtocol::kBadFrame}));

// Only a commit naming the staged type and address stores it; a matching commit uses the staged
// record up, so repeating it is refused and the record is stored once: type 1, 0x00 0x10, length 0
// 1, data 7.
TEST_F(RecordProtocolTest, CommitMustNameTheStagedRecord)
{
    Send(test::kQueryDevice);
    ASSERT_EQ(Send(test::kLastChunk, {1, 0x10, 0x00, 7}).reply[1], 0);
    EXPECT_EQ(Send(test::kCommit, {1, 0x11, 0x00}).reply[1], RecordProtocol::kNotStaged);
    EXPECT_EQ(Send(test::kCommit, {2, 0x10, 0x00}).reply[1], RecordProtocol::kNotStaged);
    EXPECT_EQ(Send(test::kCommit, {1, 0x10, 0x00}).reply[1], 0);
    EXPECT_EQ(Send(test::kCommit, {1, 0x10, 0x00}).reply[1], RecordProtocol::kNotStaged); // once only
    EXPECT_EQ(Protocol().Flash().bytes, (Bytes{1, 0x00, 0x10, 0, 1, 7}));
}

TEST_F(RecordProtocolTest, EndProgrammingTakesOneZeroByteAndIsNeverAnswered)
{
    Send(test::kQueryDevice);
    for (const Bytes& bad : {Bytes{}, Bytes{1}, Bytes{0, 0}})
    {
        const Outcome o = Send(test::kEndProgramming, bad);
        EXPECT_FALSE(o.answered);
        EXPECT_FALSE(o.endedUpdate);
        EXPECT_EQ(o.note.rfind("refused: ", 0), 0u);
    }
    EXPECT_TRUE(Send(test::kEndProgramming, {0}).endedUpdate);
}

TEST_F(RecordProtocolTest, IdentifiesCommandsAndIgnoresOtherPackets)
{
    const std::pair<uint8_t, FaultCommand> commands[] = {
        {test::kQueryRegion, FaultCommand::Region}, {test::kDataChunk, FaultCommand::Chunk},
        {test::kQueryDevice, FaultCommand::Device}, {test::kLastChunk, FaultCommand::Last},
        {test::kCommit, FaultCommand::Commit},      {test::kEndProgramming, FaultCommand::End}};
    for (const auto& [code, command] : commands)
    {
        const auto ref = Protocol().Identify(Packet(test::Frame(code, {})));
        ASSERT_TRUE(ref.has_value());
        EXPECT_EQ(ref->command, command);
    }
    // 0x33 is framed correctly but names no command, so Identify finds nothing and Handle sends no
    // reply; a block-protocol command lacks the frame's start byte and is ignored with its own
    // note.
    const test::Report unknown = test::Frame(0x33, {});
    EXPECT_FALSE(Protocol().Identify(Packet(unknown)).has_value());
    EXPECT_FALSE(Protocol().Handle(Packet(unknown)).answered);
    const test::Report block = test::Command(test::kQuery);
    EXPECT_FALSE(Protocol().Identify(Packet(block)).has_value());
    EXPECT_EQ(Protocol().Handle(Packet(block)).note, "ignored: no SOH");
}

TEST_F(RecordProtocolTest, AWrongReplyCarriesTheStatusWithAMatchingChecksum)
{
    // QueryRegion is answered here with no QueryDevice before it; SetReplyCode replaces the status
    // and recomputes the checksum, so the result equals a frame built afresh with status 0x05.
    InputReport reply = Send(test::kQueryRegion, {0}).reply;
    Protocol().SetReplyCode(reply, 0x05);
    EXPECT_EQ(reply, ReplyFrame(0x05, {0x00, 0x00, 0xFF, 0xFF}));
}

TEST_F(RecordProtocolTest, InterruptEndsTheSession)
{
    // An empty record is staged, then Interrupt drops it along with the session.
    Send(test::kQueryDevice);
    Send(test::kLastChunk, {0, 0, 0});
    Protocol().Interrupt();
    EXPECT_EQ(Send(test::kCommit, {0, 0, 0}).reply[1], RecordProtocol::kNotStaged);
    EXPECT_FALSE(Send(test::kEndProgramming, {0}).endedUpdate);
}

// Through the simulator: the scenario selects the protocol, faults name record commands, and after
// EndProgramming a device that restarts is listed under its normal ids with its release number.
TEST(RecordSimulator, ScenarioFaultsAndRestart)
{
    SteadyClock clock;
    Simulator sim(clock);
    std::string error;
    // after_finish = normal makes the device reappear under the normal ids once EndProgramming is
    // taken; the two fault lines hit the second commit's reply and the first EndProgramming write.
    ASSERT_TRUE(
        sim.Load("test",
                 "protocol = record\nvendor_id = 0x1209\nproduct_id = 0xe002\n"
                 "normal_vendor_id = 0x1209\nnormal_product_id = 0x0042\nrelease_number = 0x0213\n"
                 "after_finish = normal\nfault = commit#2 wrong-reply 0x05\nfault = end#1 write-fails\n",
                 {}, error))
        << error;
    const auto devices = sim.Enumerate(0, 0);
    ASSERT_EQ(devices.size(), 1u);
    const ConnectionId id = sim.Open(devices[0].path, error);
    ASSERT_NE(id, 0u) << error;

    auto exchange = [&](const test::Report& r, InputReport& reply)
    {
        std::string e;
        // A write takes the full 65-byte report; a read with time-out 0 returns 64 when a reply is
        // waiting, as it is at once with no latency set.
        if (sim.Write(id, r.data(), r.size(), e) != 65)
            return -1;
        return sim.Read(id, reply.data(), reply.size(), 0, e);
    };
    InputReport reply{};
    ASSERT_EQ(exchange(test::Frame(test::kQueryDevice, {}), reply), 64);
    EXPECT_EQ(reply[1], 0);
    // The same record is sent and committed twice so that the fault's occurrence #2 falls on the
    // second commit.
    const test::Report last = test::Frame(test::kLastChunk, {0, 0, 0, 1});
    const test::Report commit = test::Frame(test::kCommit, {0, 0, 0});
    ASSERT_EQ(exchange(last, reply), 64);
    ASSERT_EQ(exchange(commit, reply), 64);
    EXPECT_EQ(reply[1], 0);
    ASSERT_EQ(exchange(last, reply), 64);
    ASSERT_EQ(exchange(commit, reply), 64);
    EXPECT_EQ(reply[1], 0x05); // the second commit

    const test::Report end = test::Frame(test::kEndProgramming, {0});
    std::string e;
    EXPECT_EQ(sim.Write(id, end.data(), end.size(), e), -1); // the first EndProgramming fails
    EXPECT_EQ(sim.Write(id, end.data(), end.size(), e), 65);
    EXPECT_EQ(sim.Read(id, reply.data(), reply.size(), 0, e), -1); // no reply; the device restarted

    // Enumeration now shows the one device under normal_product_id 0x0042 and release_number
    // 0x0213 from the scenario, not the update-mode id 0xe002.
    const auto after = sim.Enumerate(0, 0);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].productId, 0x0042);
    EXPECT_EQ(after[0].releaseNumber, 0x0213);
    sim.Close(id);
}

} // namespace
} // namespace fwsim
