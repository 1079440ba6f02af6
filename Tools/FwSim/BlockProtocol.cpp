/*
 * Simulates the controller's update mode for 32-byte packets that start with a fixed 3-byte header
 * and carry a command code in byte 3. Identify maps a packet to a CommandRef, and Handle validates
 * the packet and acts on it. Begin enters the updating state, adopts the after-update version and
 * empties the flash. WriteBlock, which needs a Begin first, copies checked 16-byte blocks into the
 * flash. Finish leaves the updating state and flags endedUpdate, and Query answers with the
 * current version. Interrupt clears only the updating state.
 */
#include "Tools/FwSim/BlockProtocol.h"

#include <algorithm>
#include <cstdio>

namespace fwsim
{
namespace
{

constexpr uint8_t kHeader[3] = {0x55, 0x4F, 0x01};
// Write layout: offset in bytes 4-6, zero in byte 7, block index in byte 8, data in bytes 9-24,
// zeros in bytes 25-29, the sum in bytes 30-31 and zeros from byte 32 to 63.
constexpr size_t kPacketSize = 32;
constexpr size_t kBlockSize = 16;
constexpr size_t kDataStart = 9;
constexpr size_t kChecksumHigh = 30;

bool HasHeader(const OutputPacket& p)
{
    return p[0] == kHeader[0] && p[1] == kHeader[1] && p[2] == kHeader[2];
}

uint32_t BlockOffset(const OutputPacket& p)
{
    // The offset is 24-bit big-endian; for example, bytes 00 01 20 give 0x120 = 288, which is
    // block 18.
    return (uint32_t(p[4]) << 16) | (uint32_t(p[5]) << 8) | p[6];
}

// First byte in [from, to) that is not 0, or to.
size_t FirstNonZero(const OutputPacket& p, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (p[i] != 0)
            return i;
    return to;
}

} // namespace

BlockProtocol::BlockProtocol(uint8_t version, uint8_t versionAfter)
    : m_version(version), m_versionAfter(versionAfter)
{
}

std::optional<CommandRef> BlockProtocol::Identify(const OutputPacket& packet) const
{
    if (!HasHeader(packet))
        return std::nullopt;
    switch (packet[3])
    {
    case kBeginUpdate:
        return CommandRef{FaultCommand::Begin};
    case kWriteBlock:
        // Identify does not check alignment, so offset 0x125 also reports block 18; Handle refuses
        // such a packet.
        return CommandRef{FaultCommand::Block, static_cast<int32_t>(BlockOffset(packet) / kBlockSize)};
    case kFinishUpdate:
        return CommandRef{FaultCommand::Finish};
    case kQueryVersion:
        return CommandRef{FaultCommand::Query};
    default:
        return std::nullopt;
    }
}

Outcome BlockProtocol::Handle(const OutputPacket& packet)
{
    if (!HasHeader(packet))
        return Outcome{false, {}, "ignored: no command header"};
    const uint8_t code = packet[3];
    // The four codes are contiguous (0xC1 to 0xC4), so this range test admits exactly them.
    if (code < kBeginUpdate || code > kQueryVersion)
        return Outcome{false, {}, "ignored: unknown command " + FormatHex(code, 2)};

    if (code == kWriteBlock)
        return WriteBlock(packet);

    // The other commands have no arguments: everything after the code is 0.
    if (const size_t i = FirstNonZero(packet, 4, packet.size()); i != packet.size())
        return Refuse("byte " + std::to_string(i) + " is not 0");

    switch (code)
    {
    case kBeginUpdate:
        m_updating = true;
        // The version switches at Begin, so a Query after Begin reports versionAfter even if the
        // update never finishes.
        m_version = m_versionAfter;
        m_flash.written = true;
        m_flash.dirty = true;
        m_flash.bytes.clear();
        return Reply(code);
    case kFinishUpdate:
    {
        // Refuses a Finish with no Begin, and also a second Finish in a row.
        if (!m_updating)
            return Refuse("no update begun");
        m_updating = false;
        Outcome o = Reply(code);
        o.endedUpdate = true;
        return o;
    }
    default:
        // Only kQueryVersion reaches here; its reply carries the version in byte 4.
        return Reply(code, m_version);
    }
}

Outcome BlockProtocol::WriteBlock(const OutputPacket& packet)
{
    if (!m_updating)
        return Refuse("no update begun");
    const uint32_t offset = BlockOffset(packet);
    if (offset % kBlockSize != 0)
        return Refuse("offset " + std::to_string(offset) + " is not a multiple of 16");
    if (packet[7] != 0)
        return Refuse("byte 7 is not 0");
    // Byte 8 must hold bits 4-5 of the offset, which is the block number mod 4; for example,
    // offset 0x130 needs 0x13 & 3 = 3.
    if (packet[8] != ((offset >> 4) & 3))
        return Refuse("block index byte " + std::to_string(packet[8]) + ", expected " +
                      std::to_string((offset >> 4) & 3));
    if (const size_t i = FirstNonZero(packet, kDataStart + kBlockSize, kChecksumHigh); i != kChecksumHigh)
        return Refuse("byte " + std::to_string(i) + " is not 0");
    if (const size_t i = FirstNonZero(packet, kPacketSize, packet.size()); i != packet.size())
        return Refuse("byte " + std::to_string(i) + " is not 0");

    // Sixteen bytes sum to at most 16 * 255 = 4080, so the 16-bit big-endian field always holds
    // the sum; sixteen 0xFF bytes need 0x0F, 0xF0.
    unsigned sum = 0;
    for (size_t i = 0; i < kBlockSize; ++i)
        sum += packet[kDataStart + i];
    const unsigned sent = (unsigned(packet[kChecksumHigh]) << 8) | packet[kChecksumHigh + 1];
    if (sent != sum)
        return Refuse("checksum " + std::to_string(sent) + ", expected " + std::to_string(sum));

    // Gaps read as erased 0xFF; a first write at offset 0x40 gives 0x50 bytes, of which the first
    // 0x40 are 0xFF. Blocks may come in any order and may overwrite each other.
    if (m_flash.bytes.size() < offset + kBlockSize)
        m_flash.bytes.resize(offset + kBlockSize, 0xFF);
    std::copy_n(packet.begin() + kDataStart, kBlockSize, m_flash.bytes.begin() + offset);
    m_flash.dirty = true;
    return Reply(kWriteBlock);
}

void BlockProtocol::SetReplyCode(InputReport& reply, uint8_t code) const
{
    reply[3] = code;
}

void BlockProtocol::Interrupt()
{
    // The flash and version stay as Begin and the writes left them.
    m_updating = false;
}

Outcome BlockProtocol::Reply(uint8_t code, uint8_t value)
{
    Outcome o;
    o.answered = true;
    std::copy(std::begin(kHeader), std::end(kHeader), o.reply.begin());
    // For example, Begin (0xC1) is answered with 0xF1.
    o.reply[3] = static_cast<uint8_t>(code + kReplyOffset);
    o.reply[4] = value;
    return o;
}

Outcome BlockProtocol::Refuse(const std::string& reason)
{
    Outcome o;
    o.answered = true;
    std::copy(std::begin(kHeader), std::end(kHeader), o.reply.begin());
    o.reply[3] = kRefused;
    o.note = "refused: " + reason;
    return o;
}

} // namespace fwsim
