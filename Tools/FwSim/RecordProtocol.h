#pragma once

#include "Tools/FwSim/Protocol.h"

namespace fwsim
{

// The base engine's protocol: framed commands (SOH, code, length, payload, 16-bit checksum, ETB) that
// carry records of a text image into typed regions. A reply carries a status in place of the code.
// The flash holds the committed records in order, each as type, address and count (most significant
// byte first) followed by its data.
class RecordProtocol : public Protocol
{
public:
    static constexpr uint8_t kSOH = 0x01;
    static constexpr uint8_t kETB = 0x17;
    static constexpr uint8_t kQueryRegion = 0x32;
    static constexpr uint8_t kWriteDataChunk = 0x37;
    static constexpr uint8_t kQueryDevice = 0x38;
    static constexpr uint8_t kWriteLastChunk = 0x39;
    static constexpr uint8_t kCommitRecord = 0x3A;
    static constexpr uint8_t kEndProgramming = 0x3B;

    // Reply statuses.
    static constexpr uint8_t kOk = 0x00;
    static constexpr uint8_t kBadFrame = 0x01;    // length, checksum, trailing bytes or payload wrong
    static constexpr uint8_t kNoSession = 0x02;   // data before QueryDevice
    static constexpr uint8_t kNoRegion = 0x03;    // the type has no region
    static constexpr uint8_t kOutOfRegion = 0x04; // the address lies outside the type's region
    static constexpr uint8_t kNotStaged = 0x05;   // a commit that names no record sent

    explicit RecordProtocol(const Scenario& scenario);

    std::optional<CommandRef> Identify(const OutputPacket& packet) const override;
    Outcome Handle(const OutputPacket& packet) override;
    void SetReplyCode(InputReport& reply, uint8_t code) const override;
    void Interrupt() override;
    FlashMemory& Flash() override { return m_flash; }

private:
    struct Staged
    {
        bool present = false;
        uint8_t type = 0;
        uint16_t address = 0;
        std::vector<uint8_t> data;
    };

    static Outcome Reply(uint8_t status, const std::vector<uint8_t>& payload = {},
                         const std::string& note = {});
    const Region* RegionOf(uint8_t type) const;
    Outcome Command(uint8_t code, const uint8_t* payload, size_t length);

    uint32_t m_identity;
    uint8_t m_product;
    uint32_t m_value;
    std::vector<Region> m_regions;
    bool m_session = false;
    std::vector<uint8_t> m_chunks; // data of WriteDataChunk frames not yet closed by WriteLastChunk
    Staged m_staged;
    FlashMemory m_flash;
};

} // namespace fwsim
