#pragma once

#include "Tools/FwSim/Protocol.h"

namespace fwsim
{

// The controller's update-mode protocol: 32-byte command packets, each answered with the command code
// plus 0x30; the image arrives in 16-byte blocks with a 16-bit sum.
class BlockProtocol : public Protocol
{
public:
    static constexpr uint8_t kBeginUpdate = 0xC1;
    static constexpr uint8_t kWriteBlock = 0xC2;
    static constexpr uint8_t kFinishUpdate = 0xC3;
    static constexpr uint8_t kQueryVersion = 0xC4;
    static constexpr uint8_t kReplyOffset = 0x30;
    // Reply code of a packet the device refuses (no command's code plus 0x30).
    static constexpr uint8_t kRefused = 0x00;

    BlockProtocol(uint8_t version, uint8_t versionAfter);

    std::optional<CommandRef> Identify(const OutputPacket& packet) const override;
    Outcome Handle(const OutputPacket& packet) override;
    void SetReplyCode(InputReport& reply, uint8_t code) const override;
    void Interrupt() override;
    FlashMemory& Flash() override { return m_flash; }

private:
    static Outcome Reply(uint8_t code, uint8_t value = 0);
    static Outcome Refuse(const std::string& reason);
    Outcome WriteBlock(const OutputPacket& packet);

    uint8_t m_version;
    uint8_t m_versionAfter;
    bool m_updating = false;
    FlashMemory m_flash;
};

} // namespace fwsim
