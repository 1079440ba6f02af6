// Output reports as the updater's engine builds them, for driving the simulator.
#pragma once

#include "Tools/FwSim/Protocol.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace fwsim::test
{

using Report = std::array<uint8_t, 65>; // report id 0, then 64 bytes

constexpr uint8_t kBegin = 0xC1;
constexpr uint8_t kBlock = 0xC2;
constexpr uint8_t kFinish = 0xC3;
constexpr uint8_t kQuery = 0xC4;

inline Report Command(uint8_t code)
{
    Report r{};
    r[1] = 0x55;
    r[2] = 0x4F;
    r[3] = 0x01;
    r[4] = code;
    return r;
}

// A WriteBlock report; data holds up to 16 bytes and a short block is padded with 0xFF.
inline Report Block(uint32_t offset, const uint8_t* data, size_t count)
{
    Report r = Command(kBlock);
    uint8_t* p = r.data() + 1;
    p[4] = static_cast<uint8_t>(offset >> 16);
    p[5] = static_cast<uint8_t>(offset >> 8);
    p[6] = static_cast<uint8_t>(offset);
    p[8] = static_cast<uint8_t>((offset >> 4) & 3);
    unsigned sum = 0;
    for (size_t i = 0; i < 16; ++i)
    {
        p[9 + i] = i < count ? data[i] : 0xFF;
        sum += p[9 + i];
    }
    p[30] = static_cast<uint8_t>(sum >> 8);
    p[31] = static_cast<uint8_t>(sum);
    return r;
}

inline Report Block(uint32_t offset, const std::vector<uint8_t>& image)
{
    const size_t count = image.size() - offset < 16 ? image.size() - offset : 16;
    return Block(offset, image.data() + offset, count);
}

// A record-protocol request: SOH, code, length (least significant first), payload, checksum, ETB.
inline Report Frame(uint8_t code, const std::vector<uint8_t>& payload)
{
    Report r{};
    uint8_t* p = r.data() + 1;
    p[0] = 0x01;
    p[1] = code;
    p[2] = static_cast<uint8_t>(payload.size());
    p[3] = static_cast<uint8_t>(payload.size() >> 8);
    for (size_t i = 0; i < payload.size(); ++i)
        p[4 + i] = payload[i];
    unsigned sum = 0;
    for (size_t i = 0; i < 4 + payload.size(); ++i)
        sum += p[i];
    const unsigned checksum = (0x10000u - (sum & 0xFFFF)) & 0xFFFF;
    p[4 + payload.size()] = static_cast<uint8_t>(checksum);
    p[5 + payload.size()] = static_cast<uint8_t>(checksum >> 8);
    p[6 + payload.size()] = 0x17;
    return r;
}

constexpr uint8_t kQueryRegion = 0x32;
constexpr uint8_t kDataChunk = 0x37;
constexpr uint8_t kQueryDevice = 0x38;
constexpr uint8_t kLastChunk = 0x39;
constexpr uint8_t kCommit = 0x3A;
constexpr uint8_t kEndProgramming = 0x3B;

// The report without its id, as the simulator takes it.
inline fwsim::OutputPacket Packet(const Report& r)
{
    fwsim::OutputPacket p;
    std::copy(r.begin() + 1, r.end(), p.begin());
    return p;
}

} // namespace fwsim::test
