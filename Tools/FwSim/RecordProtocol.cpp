/*
 * Simulates a record-based update protocol. A frame is SOH, a code, a 16-bit little-endian length,
 * the payload, a 16-bit little-endian checksum, ETB, then zeros. Handle checks the framing and
 * Command carries out the command. QueryDevice opens a session and empties the flash. Data chunks
 * pile up in m_chunks until WriteLastChunk stages them with a type and address checked against the
 * regions. CommitRecord appends the staged record to the flash, and EndProgramming closes the
 * session without a reply. Replies use the same framing, with a status in place of the code.
 */
#include "Tools/FwSim/RecordProtocol.h"

#include <cstdio>

namespace fwsim
{
namespace
{

constexpr size_t kOverhead = 7; // SOH, code, 2 length bytes, 2 checksum bytes, ETB
// A last chunk then spans 3 + 53 = 56 payload bytes, plus 7 of overhead: 63, within one report.
constexpr size_t kMaxChunkData = 53;

uint16_t Checksum(const uint8_t* bytes, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i];
    // This is the two's complement of the low 16 bits of the byte sum, so bytes plus checksum
    // total 0 mod 0x10000. For example, a sum of 0x0123 gives 0xFEDD, and a sum whose low 16 bits
    // are 0 gives 0.
    return static_cast<uint16_t>(0x10000u - (sum & 0xFFFF));
}

} // namespace

RecordProtocol::RecordProtocol(const Scenario& scenario)
    : m_identity(scenario.recordIdentity), m_product(scenario.recordProduct), m_value(scenario.recordValue),
      m_regions(scenario.regions)
{
}

std::optional<CommandRef> RecordProtocol::Identify(const OutputPacket& packet) const
{
    if (packet[0] != kSOH)
        return std::nullopt;
    switch (packet[1])
    {
    case kQueryRegion:
        return CommandRef{FaultCommand::Region};
    case kWriteDataChunk:
        return CommandRef{FaultCommand::Chunk};
    case kQueryDevice:
        return CommandRef{FaultCommand::Device};
    case kWriteLastChunk:
        return CommandRef{FaultCommand::Last};
    case kCommitRecord:
        return CommandRef{FaultCommand::Commit};
    case kEndProgramming:
        return CommandRef{FaultCommand::End};
    default:
        return std::nullopt;
    }
}

Outcome RecordProtocol::Handle(const OutputPacket& packet)
{
    if (packet[0] != kSOH)
        return Outcome{false, {}, "ignored: no SOH"};
    const uint8_t code = packet[1];
    // Identify accepts exactly the six command codes.
    if (!Identify(packet))
        return Outcome{false, {}, "ignored: unknown command " + FormatHex(code, 2)};

    const size_t length = packet[2] | (packet[3] << 8);
    // Caps the length at 57, which keeps sumAt + 2 at or below byte 63 for the reads below.
    if (length + kOverhead > packet.size())
        return Reply(kBadFrame, {}, "refused: length " + std::to_string(length) + " does not fit a report");
    const size_t sumAt = 4 + length;
    const uint16_t sent = static_cast<uint16_t>(packet[sumAt] | (packet[sumAt + 1] << 8));
    // The sum covers everything before it: SOH, code, both length bytes and the payload; with
    // length 1, that is bytes 0-4.
    const uint16_t expected = Checksum(packet.data(), sumAt);
    if (sent != expected)
        return Reply(kBadFrame, {},
                     "refused: checksum " + FormatHex(sent, 4) + ", expected " + FormatHex(expected, 4));
    if (packet[sumAt + 2] != kETB)
        return Reply(kBadFrame, {}, "refused: no ETB at byte " + std::to_string(sumAt + 2));
    for (size_t i = sumAt + 3; i < packet.size(); ++i)
        if (packet[i] != 0)
            return Reply(kBadFrame, {}, "refused: byte " + std::to_string(i) + " after the frame is not 0");

    Outcome o = Command(code, packet.data() + 4, length);
    // EndProgramming is never answered; a refusal shows in the transcript only.
    if (code == kEndProgramming)
        o.answered = false;
    return o;
}

Outcome RecordProtocol::Command(uint8_t code, const uint8_t* payload, size_t length)
{
    switch (code)
    {
    case kQueryDevice:
    {
        if (length != 0)
            return Reply(kBadFrame, {}, "refused: QueryDevice takes no payload");
        // Each run starts with this query: a new programming session.
        m_session = true;
        // Each QueryDevice drops pending chunks, any staged record and all committed flash
        // contents.
        m_chunks.clear();
        m_staged = Staged{};
        m_flash.written = true;
        m_flash.dirty = true;
        m_flash.bytes.clear();
        // Payload: the identity as 4 little-endian bytes, the product byte, then the low 3 bytes
        // of the value, little-endian.
        return Reply(kOk, {uint8_t(m_identity), uint8_t(m_identity >> 8), uint8_t(m_identity >> 16),
                           uint8_t(m_identity >> 24), m_product, uint8_t(m_value), uint8_t(m_value >> 8),
                           uint8_t(m_value >> 16)});
    }
    case kQueryRegion:
    {
        if (length != 1)
            return Reply(kBadFrame, {}, "refused: QueryRegion takes one byte");
        const Region* r = RegionOf(payload[0]);
        if (!r)
            return Reply(kNoRegion, {}, "refused: no region for type " + std::to_string(payload[0]));
        // Start and end are each sent as 16-bit little-endian values.
        return Reply(kOk, {uint8_t(r->start), uint8_t(r->start >> 8), uint8_t(r->end), uint8_t(r->end >> 8)});
    }
    case kWriteDataChunk:
        if (!m_session)
            return Reply(kNoSession, {}, "refused: no QueryDevice before the data");
        if (length == 0 || length > kMaxChunkData)
            return Reply(kBadFrame, {},
                         "refused: a data chunk holds 1 to 53 bytes, not " + std::to_string(length));
        m_chunks.insert(m_chunks.end(), payload, payload + length);
        return Reply(kOk);
    case kWriteLastChunk:
    {
        if (!m_session)
            return Reply(kNoSession, {}, "refused: no QueryDevice before the data");
        // length >= 3 is tested first, so length - 3 cannot wrap.
        if (length < 3 || length - 3 > kMaxChunkData)
            return Reply(kBadFrame, {}, "refused: a last chunk holds type, address and 0 to 53 bytes");
        const uint8_t type = payload[0];
        const uint16_t address = static_cast<uint16_t>(payload[1] | (payload[2] << 8));
        const Region* r = RegionOf(type);
        if (!r)
        {
            // A failed last chunk discards the accumulated chunks; any earlier staged record
            // stays.
            m_chunks.clear();
            return Reply(kNoRegion, {}, "refused: no region for type " + std::to_string(type));
        }
        // Both region bounds are inclusive.
        if (address < r->start || address > r->end)
        {
            m_chunks.clear();
            return Reply(kOutOfRegion, {},
                         "refused: address " + FormatHex(address, 4) + " outside region " +
                             std::to_string(type));
        }
        m_staged.present = true;
        m_staged.type = type;
        m_staged.address = address;
        // The staged data is the earlier chunks followed by the last chunk's data. It replaces any
        // uncommitted record, and m_chunks is cleared to leave the moved-from vector empty.
        m_staged.data = std::move(m_chunks);
        m_staged.data.insert(m_staged.data.end(), payload + 3, payload + length);
        m_chunks.clear();
        return Reply(kOk);
    }
    case kCommitRecord:
    {
        if (length != 3)
            return Reply(kBadFrame, {}, "refused: CommitRecord takes type and address");
        const uint16_t address = static_cast<uint16_t>(payload[1] | (payload[2] << 8));
        // A commit must name the same type and address as the staged record; once it succeeds,
        // nothing stays staged, so a repeated commit is refused.
        if (!m_session || !m_staged.present || m_staged.type != payload[0] || m_staged.address != address)
            return Reply(kNotStaged, {},
                         "refused: no record of type " + std::to_string(payload[0]) + " at " +
                             FormatHex(address, 4) + " to commit");
        const size_t count = m_staged.data.size();
        // The stored header is the type, the address high byte first, then the count high byte
        // first; for example, type 2 at 0x1234 with 60 bytes gives 02 12 34 00 3C.
        m_flash.bytes.insert(m_flash.bytes.end(), {m_staged.type, uint8_t(address >> 8), uint8_t(address),
                                                   uint8_t(count >> 8), uint8_t(count)});
        m_flash.bytes.insert(m_flash.bytes.end(), m_staged.data.begin(), m_staged.data.end());
        m_flash.dirty = true;
        m_staged = Staged{};
        return Reply(kOk);
    }
    case kEndProgramming:
    // Handle passes only identified codes, so default is reached only through kEndProgramming.
    default:
    {
        if (length != 1 || payload[0] != 0)
            return Outcome{false, {}, "refused: EndProgramming takes one byte 0"};
        if (!m_session)
            return Outcome{false, {}, "refused: no programming session"};
        m_session = false;
        Outcome o;
        // The session ends, but the committed flash contents are kept.
        o.endedUpdate = true;
        return o;
    }
    }
}

const Region* RecordProtocol::RegionOf(uint8_t type) const
{
    static const Region kWhole[] = {{0, 0, 0xFFFF}, {1, 0, 0xFFFF}, {2, 0, 0xFFFF}, {3, 0, 0xFFFF}};
    // With no regions in the scenario, a built-in table indexed by type serves types 0 to 3.
    if (m_regions.empty())
        return type < 4 ? &kWhole[type] : nullptr;
    // If several regions share a type, the first one listed wins.
    for (const Region& r : m_regions)
        if (r.type == type)
            return &r;
    return nullptr;
}

void RecordProtocol::SetReplyCode(InputReport& reply, uint8_t code) const
{
    // The status takes the reply's code place; the checksum follows it.
    reply[1] = code;
    const size_t length = reply[2] | (reply[3] << 8);
    // The checksum is recomputed only when the stored length fits a report; otherwise just the
    // code byte changes.
    if (length + kOverhead <= reply.size())
    {
        const uint16_t sum = Checksum(reply.data(), 4 + length);
        reply[4 + length] = static_cast<uint8_t>(sum);
        reply[5 + length] = static_cast<uint8_t>(sum >> 8);
    }
}

void RecordProtocol::Interrupt()
{
    // Committed records stay in the flash; only the session and unfinished data are dropped.
    m_session = false;
    m_chunks.clear();
    m_staged = Staged{};
}

Outcome RecordProtocol::Reply(uint8_t status, const std::vector<uint8_t>& payload, const std::string& note)
{
    Outcome o;
    o.answered = true;
    o.note = note;
    InputReport& r = o.reply;
    r[0] = kSOH;
    r[1] = status;
    r[2] = static_cast<uint8_t>(payload.size());
    r[3] = static_cast<uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), r.begin() + 4);
    // Reply payloads here are at most 8 bytes, so the checksum and ETB stay within the report.
    const size_t sumAt = 4 + payload.size();
    const uint16_t sum = Checksum(r.data(), sumAt);
    r[sumAt] = static_cast<uint8_t>(sum);
    r[sumAt + 1] = static_cast<uint8_t>(sum >> 8);
    r[sumAt + 2] = kETB;
    return o;
}

} // namespace fwsim
