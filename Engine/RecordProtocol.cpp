/*
 * Frames requests and checks replies of the controller's record protocol, and parses the text
 * image whose records those requests carry. A request is built by BuildFrame, with FrameChecksum
 * over everything before the checksum; replies pass CheckReply before the query parsers decode
 * their payload. ParseImage reads the header line with ParseHeaderLine and every later line with
 * ParseRecordLine and RecordChecksum, so a bad line stops the parse before any frame exists.
 * RecordFrames then splits each accepted record into the frames that carry it. Frame fields are
 * little-endian, while the image's text fields are most significant first.
 */
#include "Engine/RecordProtocol.h"

#include "VXFramework/Utilities/Storage/Hex.h"

namespace RecordProtocol
{
namespace
{

// Two bytes, low byte first, as every frame length and the reply fields use them.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

uint16_t FrameChecksum(const uint8_t* bytes, size_t count)
{
    // Sums in 16 bits, so carries out of bit 15 are lost. A sum of 0 gives 0x10000, which the cast
    // turns back into 0.
    uint16_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + bytes[i]);
    return static_cast<uint16_t>(0x10000u - sum);
}

// Worked example: code 0x32 with no payload gives 01 32 00 00; those sum to 0x33, the checksum is
// 0xFFCD, sent as CD FF, and ETB closes the frame, 7 bytes in all.
Bytes BuildFrame(uint8_t code, const uint8_t* payload, size_t length)
{
    // At most 57 payload bytes, so that the frame fits the 64 bytes of a report.
    if (length > kMaxPayload)
        return {};
    Bytes frame;
    frame.reserve(length + kFrameOverhead);
    frame.push_back(kSOH);
    frame.push_back(code);
    frame.push_back(static_cast<uint8_t>(length));
    frame.push_back(static_cast<uint8_t>(length >> 8));
    if (length > 0)
        frame.insert(frame.end(), payload, payload + length);
    // The checksum covers SOH, code, length and payload, but not itself or ETB.
    const uint16_t checksum = FrameChecksum(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(checksum));
    frame.push_back(static_cast<uint8_t>(checksum >> 8));
    frame.push_back(kETB);
    return frame;
}

bool CheckReply(const uint8_t* reply, size_t replySize, uint16_t payloadLength)
{
    // For the four-byte region reply this is 11 bytes, and for the eight-byte device reply it is
    // 15, the sizes the engine asks for. A longer buffer is accepted, and bytes past the frame are
    // not looked at.
    const size_t size = payloadLength + kFrameOverhead;
    if (!reply || replySize < size)
        return false;
    return reply[0] == kSOH && reply[1] == 0 && Le16(reply + 2) == payloadLength && reply[size - 1] == kETB;
}

bool ParseQueryRegionReply(const uint8_t* reply, size_t replySize, RegionReply& out)
{
    if (!CheckReply(reply, replySize, 4))
        return false;
    // The payload begins after SOH, status and the two length bytes.
    out.start = Le16(reply + 4);
    out.end = Le16(reply + 6);
    return true;
}

bool ParseQueryDeviceReply(const uint8_t* reply, size_t replySize, DeviceReply& out)
{
    if (!CheckReply(reply, replySize, 8))
        return false;
    const uint8_t* p = reply + 4;
    // The device sends its identity low byte first, while the image header holds it high byte
    // first. Both end as the same uint32_t form.
    out.identity = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    out.product = p[4];
    out.value = uint32_t(p[5]) | (uint32_t(p[6]) << 8) | (uint32_t(p[7]) << 16);
    return true;
}

bool HexToBytes(std::string_view text, Bytes& out)
{
    out.clear();
    if (text.size() % 2 != 0)
        return false;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2)
    {
        const int high = VX::HexDigitValue(text[i]);
        const int low = VX::HexDigitValue(text[i + 1]);
        // A stray character would otherwise be flashed as a 0 byte.
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<uint8_t>((high << 4) | low));
    }
    return true;
}

bool ParseHeaderLine(std::string_view line, ImageHeader& out)
{
    Bytes bytes;
    if (!HexToBytes(line, bytes) || bytes.size() < 5)
        return false;
    // Only the first five bytes count; any more hex on the header line is ignored.
    out.identity =
        (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    out.product = bytes[4];
    return true;
}

uint8_t RecordChecksum(const Record& record)
{
    const size_t count = record.data.size();
    // Worked example: type 0, address 0x0010 and one data byte 0x01 sum to 0x12 with the count, so
    // the checksum is 0xEE. A low byte of 0 gives 0x100, which the cast makes 0.
    unsigned sum =
        record.type + (record.address >> 8) + (record.address & 0xFF) + (count >> 8) + (count & 0xFF);
    for (uint8_t b : record.data)
        sum += b;
    return static_cast<uint8_t>(0x100u - (sum & 0xFF));
}

bool ParseRecordLine(std::string_view line, Record& out)
{
    // The colon plus six hex digits is still too short to hold the six fixed bytes.
    if (line.size() <= 6 || line[0] != ':')
        return false;
    Bytes bytes;
    if (!HexToBytes(line.substr(1), bytes) || bytes.size() < 6)
        return false;
    const size_t count = (size_t(bytes[3]) << 8) | bytes[4];
    // Example: ":00001000010 1EE" without the space gives 7 bytes and a count of 1, and 1 + 6
    // matches. A count that disagrees with the digits present fails.
    if (bytes.size() != count + 6)
        return false;
    out.type = bytes[0];
    out.address = static_cast<uint16_t>((bytes[1] << 8) | bytes[2]);
    out.data.assign(bytes.begin() + 5, bytes.begin() + 5 + static_cast<std::ptrdiff_t>(count));
    out.checksum = bytes.back();
    return true;
}

std::vector<Bytes> RecordFrames(const Record& record)
{
    std::vector<Bytes> frames;
    const uint8_t* data = record.data.data();
    size_t left = record.data.size();
    while (left > kChunkData)
    {
        frames.push_back(BuildFrame(kWriteDataChunk, data, kChunkData));
        data += kChunkData;
        left -= kChunkData;
    }
    // Here the address goes low byte first, unlike in the image line. Type and address travel only
    // in the last frame.
    Bytes last{record.type, static_cast<uint8_t>(record.address), static_cast<uint8_t>(record.address >> 8)};
    last.insert(last.end(), data, data + left);
    // Worked example: 120 data bytes give two 53-byte data frames and a last frame of 3 + 14
    // bytes. Exactly 53 bytes give no data frame and a 56-byte last payload.
    frames.push_back(BuildFrame(kWriteLastChunk, last));
    return frames;
}

ImageError ParseImage(std::string_view text, Image& out, size_t& errorLine)
{
    out = Image{};
    errorLine = 0;
    size_t lineNo = 0;
    while (!text.empty())
    {
        ++lineNo;
        const size_t lf = text.find('\n');
        const size_t length = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        // The length is measured with the line end included, before CR and LF are stripped.
        if (line.size() > kMaxLineLength)
        {
            errorLine = lineNo;
            return ImageError::LineTooLong;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);

        // A header-only text succeeds with no records. An empty line after the header fails as
        // BadRecord.
        if (lineNo == 1)
        {
            if (!ParseHeaderLine(line, out.header))
            {
                errorLine = lineNo;
                return ImageError::BadHeader;
            }
            continue;
        }
        Record record;
        if (!ParseRecordLine(line, record))
        {
            errorLine = lineNo;
            return ImageError::BadRecord;
        }
        if (record.checksum != RecordChecksum(record))
        {
            errorLine = lineNo;
            return ImageError::BadChecksum;
        }
        out.records.push_back(std::move(record));
    }
    if (lineNo == 0)
    {
        errorLine = 1;
        return ImageError::NoHeader;
    }
    return ImageError::None;
}

} // namespace RecordProtocol
