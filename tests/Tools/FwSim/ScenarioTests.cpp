/*
 * Tests the scenario text format: FormatScenario writes a Scenario as key = value lines and
 * ParseScenario reads them back, so a round trip keeps every field, omitted keys take defaults,
 * and bad lines are refused with a message naming the line and the rule. The first line written is
 * a serial comment that changes on each call, so round trips compare the texts without it.
 * DecodeUtf8 is tested on its own at the end.
 */
#include "Tools/FwSim/Scenario.h"
#include "Tools/FwSim/ScenarioParser.h"

#include <gtest/gtest.h>

namespace fwsim
{
namespace
{

// The text without its first line (the serial comment that differs on every call).
std::string Body(const std::string& text)
{
    // With no newline, find gives npos and npos + 1 wraps to 0, so the whole text is kept.
    return text.substr(text.find('\n') + 1);
}

TEST(Scenario, EveryFieldSurvivesWritingAndReading)
{
    Scenario s;
    s.present = false;
    s.appearAt = 4;
    s.vendorId = 0x1209;
    s.productId = 0xE001;
    s.normalVendorId = 0x1209;
    s.normalProductId = 0x0042;
    s.releaseNumber = 0x0110;
    s.mode = Mode::Normal;
    s.afterFinish = Mode::Normal;
    s.version = 0x1A;
    s.versionAfter = 0xFF;
    s.latencyMs = 25;
    s.workUs = 1500;
    s.manufacturer = "Corvane";
    // The product holds multi-byte UTF-8 plus '=' and '#', showing that a value may contain the
    // separator and the comment sign and still read back unchanged.
    s.product = "Contr\xc3\xb4leur = DJ # 2";
    // An empty serial must come back as an empty string.
    s.serial = "";
    s.decoys = {{0x046D, 0xC52B}, {0x1209, 0xE001}};
    // The fields run command, block, occurrence, kind, reply byte and absence count, in the order
    // the checks below read them.
    s.faults = {{FaultCommand::Block, 3, 2, FaultKind::WrongReply, 0xF1, 0},
                {FaultCommand::Query, -1, 0, FaultKind::NoReply, 0, 0},
                {FaultCommand::Begin, -1, 1, FaultKind::Disconnect, 0, 3},
                {FaultCommand::Block, -1, 0, FaultKind::ShortWrite, 0, 0},
                {FaultCommand::Finish, -1, 0, FaultKind::WriteFails, 0, 0},
                {FaultCommand::Block, 50, 1, FaultKind::DuplicateReply, 0, 0}};

    const std::string text = FormatScenario(s);
    Scenario read;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, read, error)) << error << "\n" << text;

    EXPECT_FALSE(read.present);
    EXPECT_EQ(read.appearAt, 4u);
    EXPECT_EQ(read.normalProductId, 0x0042);
    EXPECT_EQ(read.releaseNumber, 0x0110);
    EXPECT_EQ(read.mode, Mode::Normal);
    EXPECT_EQ(read.versionAfter, std::optional<uint8_t>(0xFF));
    EXPECT_EQ(read.workUs, 1500u);
    EXPECT_EQ(read.product, s.product);
    EXPECT_EQ(read.serial, "");
    ASSERT_EQ(read.faults.size(), s.faults.size());
    EXPECT_EQ(read.faults[0].block, 3);
    EXPECT_EQ(read.faults[0].occurrence, 2u);
    EXPECT_EQ(read.faults[0].replyByte, 0xF1);
    EXPECT_EQ(read.faults[2].absentFor, 3u);
    // Everything else: the text of what was read equals the text written.
    EXPECT_EQ(Body(FormatScenario(read)), Body(text));
}

TEST(Scenario, RecordKeysSurviveWritingAndReading)
{
    Scenario s;
    s.protocol = ProtocolKind::Record;
    s.vendorId = 0x1209;
    s.productId = 0xE002;
    s.recordIdentity = 0xA1B2C3D4;
    s.recordProduct = 0xE5;
    s.recordValue = 0x01FFEE;
    // Two regions of different types; type 3 spans the whole 16-bit range.
    s.regions = {{0, 0x0100, 0x01FF}, {3, 0, 0xFFFF}};
    s.faults = {{FaultCommand::Commit, -1, 2, FaultKind::WrongReply, 0x05, 0},
                {FaultCommand::End, -1, 0, FaultKind::WriteFails, 0, 0}};

    const std::string text = FormatScenario(s);
    Scenario read;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, read, error)) << error << "\n" << text;
    EXPECT_EQ(read.protocol, ProtocolKind::Record);
    EXPECT_EQ(read.recordIdentity, 0xA1B2C3D4u);
    EXPECT_EQ(read.recordProduct, 0xE5);
    EXPECT_EQ(read.recordValue, 0x01FFEEu);
    ASSERT_EQ(read.regions.size(), 2u);
    EXPECT_EQ(read.regions[0].start, 0x0100);
    EXPECT_EQ(read.regions[0].end, 0x01FF);
    EXPECT_EQ(read.regions[1].type, 3);
    ASSERT_EQ(read.faults.size(), 2u);
    EXPECT_EQ(read.faults[0].command, FaultCommand::Commit);
    EXPECT_EQ(read.faults[1].command, FaultCommand::End);
    EXPECT_EQ(Body(FormatScenario(read)), Body(text));

    // The block protocol's scenarios carry no record keys.
    s.protocol = ProtocolKind::Block;
    // The block protocol's text has no region line even though s.regions is still set.
    EXPECT_EQ(FormatScenario(s).find("region"), std::string::npos);
}

// The text mixes a comment line, a CRLF ending, a blank line and spaces around a key and its
// value, and gives the product id in decimal: 57345 is 0xE001.
TEST(Scenario, OmittedKeysTakeTheirDefaults)
{
    Scenario read;
    std::string error;
    ASSERT_TRUE(
        ParseScenario("# only the ids\r\nvendor_id = 0x1209\n\n  product_id = 57345  \n", read, error))
        << error;
    EXPECT_EQ(read.productId, 0xE001);
    EXPECT_TRUE(read.present);
    EXPECT_EQ(read.appearAt, 1u);
    EXPECT_EQ(read.mode, Mode::Update);
    EXPECT_EQ(read.afterFinish, Mode::Update);
    EXPECT_FALSE(read.versionAfter.has_value());
    EXPECT_EQ(read.latencyMs, 0u);
    EXPECT_EQ(read.workUs, 0u);
    EXPECT_TRUE(read.faults.empty());
    EXPECT_EQ(read.protocol, ProtocolKind::Block);
    EXPECT_EQ(read.recordValue, 0x010000u);
    EXPECT_TRUE(read.regions.empty());
}

TEST(Scenario, TextWithALineBreakIsNotWritten)
{
    Scenario s;
    s.vendorId = 1;
    s.productId = 2;
    s.product = "two\nlines";
    // A line break in a value would split its key = value line, so FormatScenario refuses by
    // returning an empty string.
    EXPECT_EQ(FormatScenario(s), "");
    EXPECT_FALSE(WriteScenarioFile("/nonexistent-dir/never-written", s));
}

TEST(Scenario, WritingTwiceGivesDistinctTexts)
{
    Scenario s;
    s.vendorId = 1;
    s.productId = 2;
    // Two calls on the same scenario differ, which is why the round trips above drop the first
    // line before comparing.
    EXPECT_NE(FormatScenario(s), FormatScenario(s));
}

struct BadScenario
{
    // error is a part of the expected message, found with find, so a case may give only the start
    // or middle of the message.
    const char* text;
    const char* error;
};

void PrintTo(const BadScenario& c, std::ostream* os)
{
    *os << testing::PrintToString(c.text);
}

class MalformedScenario : public testing::TestWithParam<BadScenario>
{
};

TEST_P(MalformedScenario, IsRefusedWithTheReason)
{
    Scenario read;
    std::string error;
    EXPECT_FALSE(ParseScenario(GetParam().text, read, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << "error was: " << error;
}

#define IDS "vendor_id = 0x1209\nproduct_id = 0xe001\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScenario,
    testing::Values(BadScenario{"", "vendor_id and product_id are required"},
                    BadScenario{"vendor_id = 0x1209\nproduct_id = 0\n", "must not be 0"},
                    BadScenario{IDS "colour = red\n", "line 3: unknown key 'colour'"},
                    BadScenario{IDS "just words\n", "line 3: expected 'key = value'"},
                    BadScenario{"vendor_id = 0x10000\n",
                                "line 1: vendor_id must be a number from 0 to 65535"},
                    BadScenario{"vendor_id = 12ab\n", "vendor_id must be a number"},
                    BadScenario{"vendor_id = -1\n", "vendor_id must be a number"},
                    BadScenario{IDS "vendor_id = 2\n", "line 3: vendor_id is given twice"},
                    BadScenario{IDS "present = maybe\n", "present must be yes or no"},
                    BadScenario{IDS "mode = boot\n", "mode must be one of update, normal"},
                    BadScenario{IDS "mode = normal\n", "normal mode needs normal_vendor_id"},
                    BadScenario{IDS "after_finish = normal\nnormal_vendor_id = 5\n", "normal mode needs"},
                    BadScenario{IDS "appear_at = 0\n", "appear_at counts enumerations from 1"},
                    BadScenario{IDS "version = 256\n", "version must be a number from 0 to 255"},
                    BadScenario{IDS "latency_ms = 600001\n", "latency_ms must be a number"},
                    BadScenario{IDS "work_us = 1000001\n", "work_us must be a number"},
                    BadScenario{IDS "product = \xff\xfe\n", "product is not valid UTF-8"},
                    BadScenario{IDS "decoy = 0x1234\n", "decoy must be '<vendor id>:<product id>'"},
                    BadScenario{IDS "decoy = 0:1\n", "decoy ids must not be 0"},
                    BadScenario{IDS "fault = block\n", "fault must be"},
                    BadScenario{IDS "fault = block no-reply 1 2\n", "fault must be"},
                    BadScenario{IDS "fault = erase no-reply\n", "fault command must be one of begin"},
                    BadScenario{IDS "fault = block explode\n", "fault kind must be one of write-fails"},
                    BadScenario{IDS "fault = block:x no-reply\n", "fault block must be a number"},
                    BadScenario{IDS "fault = query:3 no-reply\n", "only a block fault takes a block number"},
                    BadScenario{IDS "fault = block#0 no-reply\n", "fault occurrence counts from 1"},
                    BadScenario{IDS "fault = block no-reply 3\n", "no-reply takes no argument"},
                    BadScenario{IDS "fault = block wrong-reply 0x100\n", "wrong-reply byte must be a number"},
                    BadScenario{IDS "fault = begin disconnect soon\n", "disconnect enumerations must be"},
                    BadScenario{IDS "protocol = frames\n", "protocol must be one of block, record"},
                    BadScenario{IDS "fault = commit wrong-reply\n", "status byte other than 0"},
                    BadScenario{IDS "fault = last:2 no-reply\n", "only a block fault takes a block number"},
                    BadScenario{IDS "record_value = 0x1000000\n", "record_value must be a number"},
                    BadScenario{IDS "region = 4:0-1\n", "region type must be a number from 0 to 3"},
                    BadScenario{IDS "region = 1:0x10\n", "region must be '<type>:<start>-<end>'"},
                    BadScenario{IDS "region = 1:0x10-0x0f\n", "region start lies after its end"},
                    BadScenario{IDS "region = 1:0-1\nregion = 1:2-3\n", "line 4: region 1 is given twice"}));

TEST(DecodeUtf8, AcceptsTextAndRefusesWhatIsNot)
{
    // The valid text mixes characters of one, two, three and four UTF-8 bytes, and must decode to
    // the matching wide string.
    EXPECT_EQ(DecodeUtf8("A\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa7"),
              std::optional<std::wstring>(L"A\u00e9\u20ac\U0001F3A7"));
    // Each refused sequence starts with a continuation byte, is cut short, has a lead byte
    // followed by a byte that cannot continue it, or is complete in form but not an allowed
    // encoding; none may give a value.
    for (const char* bad :
         {"\x80", "\xc3", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc3("})
        EXPECT_FALSE(DecodeUtf8(bad).has_value()) << testing::PrintToString(bad);
}

} // namespace
} // namespace fwsim
