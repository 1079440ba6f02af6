#pragma once

#include "Tools/FwSim/Scenario.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fwsim
{

// Report bytes 1 to 64 of an output report (byte 0, the report id, already taken off).
using OutputPacket = std::array<uint8_t, 64>;
// An input report as hid_read hands it out (no report id byte).
using InputReport = std::array<uint8_t, 64>;

// The command a packet carries, as fault lines name it.
struct CommandRef
{
    FaultCommand command = FaultCommand::Begin;
    int32_t block = -1;
};

// What the device did with one packet.
struct Outcome
{
    bool answered = false;
    InputReport reply{};
    std::string note;         // why a packet was refused or ignored; empty when it was carried out
    bool endedUpdate = false; // an update was finished: the image is complete
};

// The device's flash as the last update left it: erased (0xFF) where nothing was written.
struct FlashMemory
{
    bool written = false; // an update began since the scenario was loaded
    bool dirty = false;   // changed since last saved
    std::vector<uint8_t> bytes;
};

// The command set the controller speaks in update mode.
class Protocol
{
public:
    virtual ~Protocol() = default;
    // The command in the packet; nullopt for a packet the device does not know.
    virtual std::optional<CommandRef> Identify(const OutputPacket& packet) const = 0;
    virtual Outcome Handle(const OutputPacket& packet) = 0;
    // A wrong-reply fault: puts code where the reply says which command it answers.
    virtual void SetReplyCode(InputReport& reply, uint8_t code) const = 0;
    // The device lost power: an update in progress ends unfinished.
    virtual void Interrupt() = 0;
    virtual FlashMemory& Flash() = 0;
};

std::unique_ptr<Protocol> CreateProtocol(const Scenario& scenario);

} // namespace fwsim
