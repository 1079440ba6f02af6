/*
 * Checks BlockProtocol one packet at a time. Each test builds 65-byte reports with the Packets.h
 * helpers, strips the report id through Packet, and passes them to Handle or Identify. The tests
 * then read the Outcome fields answered, reply, note and endedUpdate, and Flash for the bytes
 * stored so far. State carries over between calls on one protocol object: a Begin must come first
 * before blocks or Finish are accepted, and a second Begin empties the flash.
 */
#include "Tools/FwSim/BlockProtocol.h"

#include "Packets.h"

#include <gtest/gtest.h>

namespace fwsim
{
namespace
{

using test::Packet;

class BlockProtocolTest : public testing::Test
{
protected:
    // Strips the report id, so reply and note indices below are packet bytes, one less than report
    // bytes.
    Outcome Send(const test::Report& r) { return m_protocol.Handle(Packet(r)); }

    // Reports version 0x13 until an update begins and 0x1A afterwards.
    BlockProtocol m_protocol{0x13, 0x1A};
};

TEST_F(BlockProtocolTest, AnswersEachCommandWithItsCodePlus0x30)
{
    for (uint8_t code : {test::kBegin, test::kQuery, test::kFinish})
    {
        const Outcome o = Send(test::Command(code));
        ASSERT_TRUE(o.answered);
        // Begin 0xC1, Query 0xC4 and Finish 0xC3 come back as 0xF1, 0xF4 and 0xF3 in reply byte 3,
        // behind the 0x55 lead byte.
        EXPECT_EQ(o.reply[3], code + 0x30);
        EXPECT_EQ(o.note, "");
        EXPECT_EQ(o.reply[0], 0x55);
    }
}

TEST_F(BlockProtocolTest, VersionChangesOnceAnUpdateBegins)
{
    EXPECT_EQ(Send(test::Command(test::kQuery)).reply[4], 0x13);
    Send(test::Command(test::kBegin));
    EXPECT_EQ(Send(test::Command(test::kQuery)).reply[4], 0x1A);
}

TEST_F(BlockProtocolTest, StoresBlocksAtTheirOffsetsWithErasedGaps)
{
    const uint8_t ones[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint8_t twos[3] = {2, 2, 2};
    Send(test::Command(test::kBegin));
    // test::Block pads the 3-byte block to 16 with 0xFF, so it fills 0x20..0x2F and makes the
    // flash 0x30 long before the lower block arrives.
    EXPECT_EQ(Send(test::Block(0x20, twos, 3)).reply[3], 0xF2);
    EXPECT_EQ(Send(test::Block(0x00, ones, 16)).reply[3], 0xF2);

    // Expected: 0x00..0x0F ones, 0x10..0x1F never written and left 0xFF, 0x20..0x22 twos,
    // 0x23..0x2F the padding.
    std::vector<uint8_t> expected(0x30, 0xFF);
    std::fill_n(expected.begin(), 16, 1);
    std::fill_n(expected.begin() + 0x20, 3, 2);
    EXPECT_EQ(m_protocol.Flash().bytes, expected);
    EXPECT_TRUE(m_protocol.Flash().dirty);

    // A new update starts from an erased flash.
    Send(test::Command(test::kBegin));
    EXPECT_TRUE(m_protocol.Flash().bytes.empty());
}

TEST_F(BlockProtocolTest, IdentifiesCommandsAndBlockNumbers)
{
    const uint8_t data[16] = {};
    // The block number is the offset divided by 16: 0x12340 gives 0x1234.
    const auto block = m_protocol.Identify(Packet(test::Block(0x12340, data, 16)));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->command, FaultCommand::Block);
    EXPECT_EQ(block->block, 0x1234);
    EXPECT_EQ(m_protocol.Identify(Packet(test::Command(test::kFinish)))->command, FaultCommand::Finish);
    EXPECT_FALSE(m_protocol.Identify(Packet(test::Command(0xC5))).has_value());
    test::Report noHeader = test::Command(test::kQuery);
    // Report byte 2 is packet byte 1, the 0x4F header byte; without it nothing is identified.
    noHeader[2] = 0;
    EXPECT_FALSE(m_protocol.Identify(Packet(noHeader)).has_value());
}

TEST_F(BlockProtocolTest, FinishEndsTheUpdateOnlyAfterABegin)
{
    const Outcome early = Send(test::Command(test::kFinish));
    EXPECT_EQ(early.reply[3], BlockProtocol::kRefused);
    EXPECT_FALSE(early.endedUpdate);

    Send(test::Command(test::kBegin));
    EXPECT_TRUE(Send(test::Command(test::kFinish)).endedUpdate);
    EXPECT_EQ(Send(test::Command(test::kFinish)).reply[3], BlockProtocol::kRefused);
}

TEST_F(BlockProtocolTest, InterruptEndsTheUpdate)
{
    const uint8_t data[16] = {};
    Send(test::Command(test::kBegin));
    m_protocol.Interrupt();
    EXPECT_EQ(Send(test::Block(0, data, 16)).reply[3], BlockProtocol::kRefused);
}

TEST_F(BlockProtocolTest, IgnoresPacketsItDoesNotKnow)
{
    test::Report noHeader = test::Command(test::kBegin);
    // Replaces the leading 0x55 header byte, so even the known Begin code is ignored.
    noHeader[1] = 0xAA;
    for (const test::Report& r : {noHeader, test::Command(0xC0), test::Command(0xC5)})
    {
        const Outcome o = Send(r);
        EXPECT_FALSE(o.answered);
        EXPECT_EQ(o.note.rfind("ignored: ", 0), 0u) << o.note;
    }
}

// One way to spoil an otherwise valid block, and the text the refusal note must contain.
struct BadBlock
{
    const char* name;
    void (*spoil)(test::Report&); // report bytes: packet byte n is report byte n + 1
    const char* reason;
};

// Lets gtest name a case by its name field when it prints it.
void PrintTo(const BadBlock& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedBlock : public testing::TestWithParam<BadBlock>
{
};

TEST_P(RefusedBlock, IsAnsweredWithTheRefusalAndNotStored)
{
    BlockProtocol protocol(0x10, 0x10);
    protocol.Handle(Packet(test::Command(test::kBegin)));
    // At offset 0x40 the block index byte (packet byte 8) is (0x40 >> 4) & 3 = 0, and packet bytes
    // 30 and 31 hold the sum of these 16 data bytes.
    const uint8_t data[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    test::Report r = test::Block(0x40, data, 16);
    GetParam().spoil(r);

    const Outcome o = protocol.Handle(Packet(r));
    ASSERT_TRUE(o.answered);
    EXPECT_EQ(o.reply[3], BlockProtocol::kRefused);
    EXPECT_NE(o.note.find(GetParam().reason), std::string::npos) << o.note;
    EXPECT_TRUE(protocol.Flash().bytes.empty());
}

// Report bytes 32, 10, 7, 9, 8, 28 and 64 are packet bytes 31 (checksum low byte), 9 (first data
// byte), 6 (offset low byte, so 0x40 becomes 0x48), 8, 7, 27 and 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBlock,
    testing::Values(BadBlock{"Checksum", [](test::Report& r) { r[32] ^= 1; }, "checksum"},
                    BadBlock{"DataChangedAfterSum", [](test::Report& r) { r[10] ^= 0x80; }, "checksum"},
                    BadBlock{"Misaligned", [](test::Report& r) { r[7] |= 0x08; }, "not a multiple of 16"},
                    BadBlock{"BlockIndex", [](test::Report& r) { r[9] = 1; },
                             "block index byte 1, expected 0"},
                    BadBlock{"Byte7", [](test::Report& r) { r[8] = 1; }, "byte 7 is not 0"},
                    BadBlock{"Reserved", [](test::Report& r) { r[28] = 1; }, "byte 27 is not 0"},
                    BadBlock{"Tail", [](test::Report& r) { r[64] = 1; }, "byte 63 is not 0"}),
    [](const testing::TestParamInfo<BadBlock>& info) { return std::string(info.param.name); });

TEST(BlockProtocol, RefusesBlocksBeforeABeginAndArgumentsOnPlainCommands)
{
    BlockProtocol protocol(0x10, 0x10);
    const uint8_t data[16] = {};
    EXPECT_EQ(protocol.Handle(Packet(test::Block(0, data, 16))).note, "refused: no update begun");
    test::Report query = test::Command(test::kQuery);
    // Report byte 6 is packet byte 5, which a plain command must leave 0.
    query[6] = 1;
    EXPECT_EQ(protocol.Handle(Packet(query)).note, "refused: byte 5 is not 0");
}

TEST(BlockProtocol, AllFFDataSumsTo4080)
{
    BlockProtocol protocol(0x10, 0x10);
    protocol.Handle(Packet(test::Command(test::kBegin)));
    std::vector<uint8_t> ff(16, 0xFF);
    test::Report r = test::Block(0, ff);
    // Sixteen 0xFF bytes sum to 4080 = 0x0FF0, stored high byte first in packet bytes 30 and 31.
    EXPECT_EQ(r[31], 0x0F);
    EXPECT_EQ(r[32], 0xF0);
    EXPECT_EQ(protocol.Handle(Packet(r)).reply[3], 0xF2);
}

} // namespace
} // namespace fwsim
