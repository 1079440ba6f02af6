/*
 * Unit tests of the record protocol helpers: building frames and their 16-bit checksum, splitting
 * a record into chunk frames, checking and parsing replies, and parsing hex, header lines, record
 * lines and whole images, with the failing line's number. RecordLine builds record lines
 * independently of the parser, relying on the code under test only for RecordChecksum.
 */
#include "Engine/RecordProtocol.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/Hex.h"

using namespace RecordProtocol;
using TestSupport::Hex;

namespace
{

// Counts up from first and wraps past 0xFF; for example, Seq(3, 0xFF) is FF 00 01.
Bytes Seq(size_t count, uint8_t first = 0)
{
    Bytes b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// A record line with the checksum it must carry.
std::string RecordLine(uint8_t type, uint16_t address, const Bytes& data)
{
    // The line holds the type, the address and a two-byte length, each most significant byte
    // first, then the data and the checksum. The Record exists only to feed RecordChecksum.
    Record r{type, address, data, 0};
    Bytes bytes{type, uint8_t(address >> 8), uint8_t(address), uint8_t(data.size() >> 8),
                uint8_t(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(RecordChecksum(r));
    return ":" + Hex(bytes, VX::HexCase::Upper);
}

} // namespace

TEST(RecordFrame, QueryDeviceFrameAndChecksum)
{
    // A frame is the first byte, the command, a two-byte length low byte first, the payload, the
    // checksum low byte first, and kETB. Here 0x01 + 0x38 = 0x39, which negated in 16 bits is
    // 0xFFC7 and is stored as C7 FF.
    EXPECT_EQ(BuildFrame(kQueryDevice, nullptr, 0), (Bytes{0x01, 0x38, 0x00, 0x00, 0xC7, 0xFF, 0x17}));
    const uint8_t two[] = {0x01, 0x38};
    EXPECT_EQ(FrameChecksum(two, 2), 0xFFC7);
    EXPECT_EQ(FrameChecksum(nullptr, 0), 0);
    // The sum is kept in 16 bits before it is negated.
    const Bytes many(300, 0xFF); // 76500 = 0x12AD4
    // 300 × 255 = 76500, whose low 16 bits are 0x2AD4; negated, that is 0xD52C.
    EXPECT_EQ(FrameChecksum(many.data(), many.size()), uint16_t(0x10000 - 0x2AD4));
}

TEST(RecordFrame, EveryFrameSumsToZeroAndEndsWithEtb)
{
    const Bytes payload = Seq(40, 0xF0);
    const Bytes frame = BuildFrame(kWriteDataChunk, payload);
    ASSERT_EQ(frame.size(), payload.size() + kFrameOverhead);
    EXPECT_EQ(frame[2], 40);
    EXPECT_EQ(frame[3], 0);
    EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 44), payload);
    // The stored checksum, read low byte first, plus every byte before it must come to 0 in 16
    // bits.
    unsigned sum = frame[frame.size() - 3] | (frame[frame.size() - 2] << 8);
    for (size_t i = 0; i + 3 < frame.size(); ++i)
        sum += frame[i];
    EXPECT_EQ(sum & 0xFFFF, 0u);
    EXPECT_EQ(frame.back(), kETB);
    // A payload that does not fit a report is not framed.
    EXPECT_TRUE(BuildFrame(kWriteDataChunk, Seq(kMaxPayload + 1)).empty());
    EXPECT_EQ(BuildFrame(kWriteDataChunk, Seq(kMaxPayload)).size(), kMaxFrameSize);
}

TEST(RecordFrame, RecordDataIsChunked)
{
    struct Case
    {
        size_t dataBytes;
        size_t dataChunks;
        size_t lastData;
    };
    // The cases show 53 data bytes per full chunk, with the last frame holding the remaining 1 to
    // 53. So 120 bytes make two chunks of 53 and a last of 14, 54 bytes make one chunk and a last
    // of 1, and no data gives only the last frame.
    const Case cases[] = {{0, 0, 0},    {1, 0, 1},   {53, 0, 53}, {54, 1, 1},
                          {106, 1, 53}, {107, 2, 1}, {120, 2, 14}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dataBytes);
        const Record record{2, 0x1234, Seq(c.dataBytes, 0x80), 0};
        const std::vector<Bytes> frames = RecordFrames(record);
        ASSERT_EQ(frames.size(), c.dataChunks + 1);
        Bytes carried;
        for (size_t i = 0; i < c.dataChunks; ++i)
        {
            ASSERT_EQ(frames[i].size(), kChunkData + kFrameOverhead);
            EXPECT_EQ(frames[i][1], kWriteDataChunk);
            EXPECT_EQ(frames[i][2], kChunkData);
            carried.insert(carried.end(), frames[i].begin() + 4, frames[i].end() - 3);
        }
        const Bytes& last = frames.back();
        ASSERT_EQ(last.size(), c.lastData + 3 + kFrameOverhead);
        EXPECT_EQ(last[1], kWriteLastChunk);
        EXPECT_EQ(last[2], c.lastData + 3); // the length counts type and address too
        EXPECT_EQ(last[3], 0);
        EXPECT_EQ(last[4], 2);    // type
        EXPECT_EQ(last[5], 0x34); // address, least significant first
        EXPECT_EQ(last[6], 0x12);
        carried.insert(carried.end(), last.begin() + 7, last.end() - 3);
        EXPECT_EQ(carried, record.data);
        // The last frame must equal BuildFrame of its own payload, so its length and checksum
        // follow the same rules as any other frame.
        EXPECT_EQ(last, BuildFrame(kWriteLastChunk, Bytes(last.begin() + 4, last.end() - 3)));
    }
}

TEST(RecordReply, ChecksListedBytes)
{
    // The payload 10 11 12 13 is read as two 16-bit values, low byte first. The frame is 11 bytes
    // long, with kETB at index 10.
    const Bytes good = BuildFrame(0, Seq(4, 0x10)); // status 0, start 0x1110, end 0x1312
    RegionReply region;
    ASSERT_TRUE(ParseQueryRegionReply(good.data(), good.size(), region));
    EXPECT_EQ(region.start, 0x1110);
    EXPECT_EQ(region.end, 0x1312);

    struct Case
    {
        const char* name;
        size_t index;
        uint8_t value;
    };
    // Each case breaks one checked byte; for example, a length low byte of 5 no longer matches the
    // 4 payload bytes.
    const Case broken[] = {{"no SOH", 0, 0x02},
                           {"status", 1, 0x05},
                           {"length low", 2, 5},
                           {"length high", 3, 1},
                           {"no ETB", 10, 0x00}};
    for (const Case& c : broken)
    {
        SCOPED_TRACE(c.name);
        Bytes reply = good;
        reply[c.index] = c.value;
        EXPECT_FALSE(ParseQueryRegionReply(reply.data(), reply.size(), region));
    }
    EXPECT_FALSE(CheckReply(good.data(), good.size() - 1, 4));
    EXPECT_FALSE(CheckReply(nullptr, 0, 0));
    // The reply's checksum is not compared.
    Bytes wrongSum = good;
    // Index 8 is the checksum's low byte, and CheckReply still accepts the reply with it altered.
    wrongSum[8] ^= 0xFF;
    EXPECT_TRUE(CheckReply(wrongSum.data(), wrongSum.size(), 4));
}

TEST(RecordReply, QueryDeviceFields)
{
    // The identity is bytes 0..3, low byte first; the product is byte 4; the value is bytes 5..7,
    // low byte first. This gives 0x11223344, 0x7E and 0x010203.
    const Bytes payload{0x44, 0x33, 0x22, 0x11, 0x7E, 0x03, 0x02, 0x01};
    const Bytes reply = BuildFrame(0, payload);
    ASSERT_EQ(reply.size(), kQueryDeviceReplySize);
    DeviceReply device;
    ASSERT_TRUE(ParseQueryDeviceReply(reply.data(), reply.size(), device));
    EXPECT_EQ(device.identity, 0x11223344u);
    EXPECT_EQ(device.product, 0x7E);
    EXPECT_EQ(device.value, 0x010203u);
    const Bytes shortReply = BuildFrame(0, Bytes(payload.begin(), payload.begin() + 7));
    EXPECT_FALSE(ParseQueryDeviceReply(shortReply.data(), reply.size(), device));
}

TEST(RecordImage, HexDigits)
{
    Bytes out;
    EXPECT_TRUE(HexToBytes("00aBfF19", out));
    EXPECT_EQ(out, (Bytes{0x00, 0xAB, 0xFF, 0x19}));
    EXPECT_TRUE(HexToBytes("", out));
    EXPECT_TRUE(out.empty());
    for (const char* bad : {"0", "ABC", "0G", "1 2", "12 ", "-1", "0x"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(HexToBytes(bad, out));
    }
}

TEST(RecordImage, HeaderLines)
{
    struct Case
    {
        const char* line;
        bool valid;
        uint32_t identity;
        uint8_t product;
    };
    // A header needs at least five hex bytes: the identity comes from the first four, most
    // significant first, and the product from the fifth; later bytes are ignored.
    const Case cases[] = {
        {"A1B2C3D4E5", true, 0xA1B2C3D4, 0xE5},
        {"a1b2c3d4e5", true, 0xA1B2C3D4, 0xE5},
        {"0000000107FFEE", true, 0x00000001, 0x07}, // further bytes are ignored
        {"A1B2C3D4E", false, 0, 0},                 // 9 digits
        {"A1B2C3D4", false, 0, 0},                  // 4 bytes
        {"", false, 0, 0},
        {"A1B2C3D4EZ", false, 0, 0},
        {":1B2C3D4E5", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        ImageHeader header;
        ASSERT_EQ(ParseHeaderLine(c.line, header), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(header.identity, c.identity);
            EXPECT_EQ(header.product, c.product);
        }
    }
}

TEST(RecordImage, RecordLines)
{
    Record r;
    // These bytes sum to 0x2AA, which is not 0 modulo 256, yet the line parses. ParseRecordLine
    // keeps the checksum as read, while ParseImage is what reports BadChecksum.
    ASSERT_TRUE(ParseRecordLine(":0112340003AABBCC2F", r));
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.address, 0x1234);
    EXPECT_EQ(r.data, (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(r.checksum, 0x2F);

    ASSERT_TRUE(ParseRecordLine(":000010000000", r)); // no data
    EXPECT_EQ(r.address, 0x0010);
    EXPECT_TRUE(r.data.empty());

    for (const char* bad : {
             "0112340003AABBCC2F",    // no colon
             ":0112340003AABBCC",     // one byte short
             ":0112340003AABBCC2F00", // one byte too many
             ":0112340003AABBCC2",    // odd digits
             ":0112340003AABBXX2F",   // not hexadecimal
             ":01123",                // too short
             ":",
             "",
         })
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseRecordLine(bad, r));
    }
}

TEST(RecordImage, ChecksumMakesTheRecordSumZero)
{
    // The sum covers the type, the address bytes 0xFF and 0x00, the length bytes 0x00 and 200, and
    // every data byte.
    const Record r{3, 0xFF00, Seq(200, 7), 0};
    unsigned sum = r.type + 0xFF + 0x00 + 0x00 + 200;
    for (uint8_t b : r.data)
        sum += b;
    EXPECT_EQ((sum + RecordChecksum(r)) & 0xFF, 0u);
    EXPECT_EQ(RecordChecksum(Record{0, 0, {}, 0}), 0);
}

TEST(RecordImage, WholeImage)
{
    const std::string a = RecordLine(0, 0x0100, Seq(16));
    const std::string b = RecordLine(1, 0x0200, Seq(120, 0x40));
    Image image;
    size_t line = 0;

    // CRLF line ends, and a last line without its line end.
    ASSERT_EQ(ParseImage("0102030405\r\n" + a + "\r\n" + b, image, line), ImageError::None);
    EXPECT_EQ(image.header.identity, 0x01020304u);
    EXPECT_EQ(image.header.product, 0x05);
    ASSERT_EQ(image.records.size(), 2u);
    EXPECT_EQ(image.records[0].address, 0x0100);
    EXPECT_EQ(image.records[1].data, Seq(120, 0x40));

    ASSERT_EQ(ParseImage("0102030405\n", image, line), ImageError::None);
    EXPECT_TRUE(image.records.empty());

    std::string badSum = b;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const std::string tooLong = ":" + std::string(kMaxLineLength, '0');
    struct Case
    {
        const char* name;
        std::string text;
        ImageError error;
        size_t line;
    };
    const Case cases[] = {
        {"empty", "", ImageError::NoHeader, 1},
        {"bad header", "01020304\n" + a + "\n", ImageError::BadHeader, 1},
        {"bad checksum", "0102030405\n" + a + "\n" + badSum + "\n", ImageError::BadChecksum, 3},
        {"blank line", "0102030405\n" + a + "\n\n" + b + "\n", ImageError::BadRecord, 3},
        {"trailing blank line", "0102030405\n" + a + "\n\n", ImageError::BadRecord, 3},
        {"line too long", "0102030405\n" + tooLong + "\n", ImageError::LineTooLong, 2},
        {"record with blanks", "0102030405\n" + a + " \n", ImageError::BadRecord, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseImage(c.text, image, line), c.error);
        EXPECT_EQ(line, c.line);
    }

    // 765 characters and CR LF make the longest record line.
    const std::string longest = RecordLine(0, 0, Seq(376));
    ASSERT_EQ(longest.size() + 2, kMaxLineLength);
    EXPECT_EQ(ParseImage("0102030405\n" + longest + "\r\n", image, line), ImageError::None);
    EXPECT_EQ(ParseImage("0102030405\n" + longest + "\r\r\n", image, line), ImageError::LineTooLong);
}
