// The framed command protocol and the text image format of the base engine's record update.
// Pure byte and text handling: no device and no file access here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace RecordProtocol
{

constexpr uint8_t kSOH = 0x01;
constexpr uint8_t kETB = 0x17;

// Command codes.
constexpr uint8_t kQueryRegion = 0x32;
constexpr uint8_t kWriteDataChunk = 0x37;
constexpr uint8_t kQueryDevice = 0x38;
constexpr uint8_t kWriteLastChunk = 0x39;
constexpr uint8_t kCommitRecord = 0x3A;
constexpr uint8_t kEndProgramming = 0x3B;

// Frame: SOH, code or status, 2 length bytes, payload, 2 checksum bytes, ETB.
constexpr size_t kFrameOverhead = 7;
// A request travels in report bytes 1 to 64.
constexpr size_t kMaxFrameSize = 64;
constexpr size_t kMaxPayload = kMaxFrameSize - kFrameOverhead;
// Data bytes carried by one WriteDataChunk.
constexpr size_t kChunkData = 53;
// Record types 0 to 3 each have a region of their own.
constexpr unsigned kRecordTypes = 4;

// Reply sizes the engine asks for.
constexpr size_t kQueryRegionReplySize = 11;
constexpr size_t kChunkReplySize = 7;
constexpr size_t kQueryDeviceReplySize = 15;
constexpr size_t kCommitReplySize = 8;

// A line of the image, with its line end, holds at most this many characters.
constexpr size_t kMaxLineLength = 767;

using Bytes = std::vector<uint8_t>;

// 16-bit sum of the bytes, negated in two's complement.
uint16_t FrameChecksum(const uint8_t* bytes, size_t count);

// A request frame; empty when the payload does not fit one report.
Bytes BuildFrame(uint8_t code, const uint8_t* payload, size_t length);
inline Bytes BuildFrame(uint8_t code, const Bytes& payload)
{
    return BuildFrame(code, payload.data(), payload.size());
}

// A reply is accepted when it has SOH, status 0, the expected payload length and ETB in place.
// The reply's own checksum is not compared.
bool CheckReply(const uint8_t* reply, size_t replySize, uint16_t payloadLength);

struct RegionReply
{
    uint16_t start = 0;
    uint16_t end = 0;
};
bool ParseQueryRegionReply(const uint8_t* reply, size_t replySize, RegionReply& out);

struct DeviceReply
{
    uint32_t identity = 0;
    uint8_t product = 0;
    uint32_t value = 0; // 24 bits; bits 23 to 16 tell whether the device takes records
};
bool ParseQueryDeviceReply(const uint8_t* reply, size_t replySize, DeviceReply& out);

// Hexadecimal digits of either case, two per byte. An odd count or any other character fails.
bool HexToBytes(std::string_view text, Bytes& out);

// The image's first line: the identity (4 bytes, most significant first) and the product byte.
struct ImageHeader
{
    uint32_t identity = 0;
    uint8_t product = 0;
};
bool ParseHeaderLine(std::string_view line, ImageHeader& out);

// ":" then type (1 byte), address (2 bytes), count (2 bytes), count data bytes and the checksum byte,
// multi-byte fields most significant first.
struct Record
{
    uint8_t type = 0;
    uint16_t address = 0;
    Bytes data;
    uint8_t checksum = 0;
};
// The checksum a record must carry: the two's complement of the low byte of the sum of all its other
// bytes, so that all bytes of a sound record add up to 0.
uint8_t RecordChecksum(const Record& record);
// The line's form only; the checksum is compared by ParseImage.
bool ParseRecordLine(std::string_view line, Record& out);

// The request frames that carry one record's data: WriteDataChunk frames of 53 bytes while more than 53
// remain, then one WriteLastChunk with type, address and the rest (possibly none).
std::vector<Bytes> RecordFrames(const Record& record);

enum class ImageError
{
    None,
    NoHeader,    // empty text
    BadHeader,   // first line is not an identity and product byte
    LineTooLong, // a line longer than kMaxLineLength
    BadRecord,   // a record line of the wrong form
    BadChecksum, // a record whose checksum does not match
};

struct Image
{
    ImageHeader header;
    std::vector<Record> records;
};

// Splits the text into lines (LF ends a line; CR and LF at a line's end are dropped; the last line may
// lack its line end) and checks every line before anything is sent. errorLine is the failing line's
// number, from 1.
ImageError ParseImage(std::string_view text, Image& out, size_t& errorLine);

} // namespace RecordProtocol
