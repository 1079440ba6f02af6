#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Engine/UpdateEngine.h"

// The controller's engine: finds it in update mode over HID, reads its version byte and writes a
// raw image in 16-byte blocks with the block protocol on the worker thread.
class LDulcevoHIDEngine : public LUpdateEngine
{
public:
    enum Command : uint8_t
    {
        CommandBeginUpdate = 0xC1,
        CommandWriteBlock = 0xC2,
        CommandFinishUpdate = 0xC3,
        CommandQueryVersion = 0xC4,
    };

    static constexpr uint32_t kPacketSize = 32;
    static constexpr uint32_t kBlockSize = 16;
    // The longest wait for the controller's answer when it is asked after its reset.
    static constexpr uint32_t kResetReplyTimeoutMs = 250;

    explicit LDulcevoHIDEngine(VX::ThreadOptions workerOptions = {});

    // A search or a selection starts afresh: the device found may be another one, or the same
    // one put back into update mode, and the next refresh asks it again.
    VX::VXRESULT RefreshDevices() override;
    VX::VXRESULT StartDeviceSearch() override;
    VX::VXRESULT SelectDevice(uint32_t index) override;
    VX::VXRESULT RefreshSelectedDevice() override;
    VX::VXRESULT RunUpdate() override;
    VX::VXRESULT FindDevice(DeviceDefinitionEx& device) override;

    // The version of the controller's version byte: high nibble major, low nibble minor; 0 has no text.
    static void VersionFromByte(uint8_t value, FirmwareVersion& out);
    // A command packet without arguments: 0x55 0x4F 0x01, the code, then zeros.
    static void BuildCommandPacket(uint8_t code, uint8_t packet[kPacketSize]);
    // The WriteBlock packet for 16 data bytes at offset.
    static void BuildWriteBlockPacket(const uint8_t data[kBlockSize], uint32_t offset,
                                      uint8_t packet[kPacketSize]);

protected:
    VX::VXRESULT QueryVersion(uint8_t* version);
    VX::VXRESULT WriteBlock(const uint8_t* data, uint32_t offset);
    // A command without arguments (BeginUpdate, FinishUpdate, QueryVersion); reply is optional.
    VX::VXRESULT SendCommand(uint8_t code, uint8_t* reply = nullptr);

    // Set once a run has finished with its closing commands; the device has left update mode then.
    // Cleared when the device is searched or selected again.
    std::atomic<bool> m_updateDone{false};

private:
    static const char* CommandName(uint8_t code);
    // One command and its reply; a failure notes the command (and the block) as the run's step.
    VX::VXRESULT Exchange(const uint8_t packet[kPacketSize], uint8_t reply[kPacketSize]);
};
