// What the simulated controller does, and the text form of a scenario file.
// Header-only so that tests of other components can write scenario files without linking anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fwsim
{

// The command protocol the controller speaks in update mode.
enum class ProtocolKind
{
    Block,
    Record, // the base engine's framed record protocol
};

enum class Mode
{
    Update,
    Normal,
};

enum class FaultCommand
{
    Begin,
    Block,
    Finish,
    Query,
    // Record protocol commands.
    Region, // 0x32 QueryRegion
    Chunk,  // 0x37 WriteDataChunk
    Device, // 0x38 QueryDevice
    Last,   // 0x39 WriteLastChunk
    Commit, // 0x3A CommitRecord
    End,    // 0x3B EndProgramming
};

enum class FaultKind
{
    WriteFails,     // hid_write returns -1; the device never sees the report
    ShortWrite,     // hid_write reports fewer bytes than asked; the device never sees the report
    NoReply,        // the command is carried out but nothing is answered
    WrongReply,     // the command is carried out and the reply code is replaced
    Disconnect,     // the device drops off the bus at this report
    DuplicateReply, // the command is carried out and its reply is queued twice
};

// Record commands answer a fault's reply byte in their status byte, where 0 means success.
inline bool IsRecordCommand(FaultCommand command)
{
    return command >= FaultCommand::Region;
}

struct Fault
{
    FaultCommand command = FaultCommand::Block;
    int32_t block = -1; // with FaultCommand::Block: only the block at offset block * 16; -1: any block
    uint32_t occurrence =
        0; // only the n-th matching command since the scenario was loaded (from 1); 0: every one
    FaultKind kind = FaultKind::NoReply;
    uint8_t replyByte = 0;  // WrongReply: the byte put in place of the reply code
    uint32_t absentFor = 0; // Disconnect: enumerations the device stays away; 0: for good
};

// Record protocol: the addresses a record type may be written to, both ends included.
struct Region
{
    uint8_t type = 0;
    uint16_t start = 0;
    uint16_t end = 0;
};

// An unrelated HID device listed before the controller; it cannot be opened.
struct Decoy
{
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

struct Scenario
{
    ProtocolKind protocol = ProtocolKind::Block;
    bool present = true;
    uint32_t appearAt = 1; // listed from the n-th hid_enumerate on
    uint16_t vendorId = 0; // ids in update mode; both required
    uint16_t productId = 0;
    uint16_t normalVendorId = 0; // ids in normal mode; required when a mode below is Normal
    uint16_t normalProductId = 0;
    uint16_t releaseNumber = 0;
    Mode mode = Mode::Update;            // mode when the scenario is loaded
    Mode afterFinish = Mode::Update;     // mode after an accepted FinishUpdate
    uint8_t version = 0x10;              // version byte answered before an update
    std::optional<uint8_t> versionAfter; // answered once an update has begun; unset: same as version
    uint32_t latencyMs = 0;              // delay from a write to its reply
    // CPU time the controller spends on each report, in the writing thread: a run that costs the
    // program a known CPU time whatever the machine's speed.
    uint32_t workUs = 0;
    std::string manufacturer = "FwSim";
    std::string product = "Simulated controller";
    std::string serial = "FWSIM-0001";
    std::vector<Decoy> decoys;
    std::vector<Fault> faults;
    // Record protocol: what QueryDevice answers, and the regions QueryRegion reports. Without any
    // region every type spans 0x0000 to 0xFFFF; with regions, a type without one is refused.
    uint32_t recordIdentity = 0x00000001;
    uint8_t recordProduct = 0x01;
    uint32_t recordValue = 0x010000; // 24 bits; bits 23 to 16 are 1 for a device that takes records
    std::vector<Region> regions;
};

namespace names
{
template <typename E> struct Entry
{
    E value;
    std::string_view name;
};

inline constexpr Entry<ProtocolKind> kProtocols[] = {{ProtocolKind::Block, "block"},
                                                     {ProtocolKind::Record, "record"}};
inline constexpr Entry<Mode> kModes[] = {{Mode::Update, "update"}, {Mode::Normal, "normal"}};
inline constexpr Entry<FaultCommand> kCommands[] = {
    {FaultCommand::Begin, "begin"},   {FaultCommand::Block, "block"},   {FaultCommand::Finish, "finish"},
    {FaultCommand::Query, "query"},   {FaultCommand::Region, "region"}, {FaultCommand::Chunk, "chunk"},
    {FaultCommand::Device, "device"}, {FaultCommand::Last, "last"},     {FaultCommand::Commit, "commit"},
    {FaultCommand::End, "end"}};
inline constexpr Entry<FaultKind> kKinds[] = {
    {FaultKind::WriteFails, "write-fails"}, {FaultKind::ShortWrite, "short-write"},
    {FaultKind::NoReply, "no-reply"},       {FaultKind::WrongReply, "wrong-reply"},
    {FaultKind::Disconnect, "disconnect"},  {FaultKind::DuplicateReply, "duplicate-reply"}};

template <typename E, size_t N> std::string_view NameOf(const Entry<E> (&table)[N], E value)
{
    for (const auto& e : table)
        if (e.value == value)
            return e.name;
    return {};
}

template <typename E, size_t N> std::optional<E> ValueOf(const Entry<E> (&table)[N], std::string_view name)
{
    for (const auto& e : table)
        if (e.name == name)
            return e.value;
    return std::nullopt;
}
} // namespace names

inline std::string FormatHex(unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*x", digits, value);
    return buffer;
}

// The scenario as file text; empty when a text field holds a line break (the format is one value a line).
inline std::string FormatScenario(const Scenario& s)
{
    for (const std::string* text : {&s.manufacturer, &s.product, &s.serial})
        if (text->find_first_of("\r\n") != std::string::npos)
            return {};

    // Each text differs from the last one written, so the simulator treats it as a fresh device.
    static std::atomic<unsigned long> serialNumber{0};
    std::string out = "# fwsim scenario " + std::to_string(++serialNumber) + "\n";
    auto line = [&out](std::string_view key, const std::string& value)
    { out.append(key).append(" = ").append(value).append("\n"); };
    line("protocol", std::string(names::NameOf(names::kProtocols, s.protocol)));
    line("present", s.present ? "yes" : "no");
    line("appear_at", std::to_string(s.appearAt));
    line("vendor_id", FormatHex(s.vendorId, 4));
    line("product_id", FormatHex(s.productId, 4));
    if (s.normalVendorId != 0 || s.normalProductId != 0)
    {
        line("normal_vendor_id", FormatHex(s.normalVendorId, 4));
        line("normal_product_id", FormatHex(s.normalProductId, 4));
    }
    line("release_number", FormatHex(s.releaseNumber, 4));
    line("mode", std::string(names::NameOf(names::kModes, s.mode)));
    line("after_finish", std::string(names::NameOf(names::kModes, s.afterFinish)));
    line("version", FormatHex(s.version, 2));
    if (s.versionAfter)
        line("version_after", FormatHex(*s.versionAfter, 2));
    line("latency_ms", std::to_string(s.latencyMs));
    if (s.workUs != 0)
        line("work_us", std::to_string(s.workUs));
    line("manufacturer", s.manufacturer);
    line("product", s.product);
    line("serial", s.serial);
    for (const Decoy& d : s.decoys)
        line("decoy", FormatHex(d.vendorId, 4) + ":" + FormatHex(d.productId, 4));
    for (const Fault& f : s.faults)
    {
        std::string value(names::NameOf(names::kCommands, f.command));
        if (f.command == FaultCommand::Block && f.block >= 0)
            value += ":" + std::to_string(f.block);
        if (f.occurrence != 0)
            value += "#" + std::to_string(f.occurrence);
        value += " ";
        value += names::NameOf(names::kKinds, f.kind);
        if (f.kind == FaultKind::WrongReply)
            value += " " + FormatHex(f.replyByte, 2);
        if (f.kind == FaultKind::Disconnect)
            value += " " + std::to_string(f.absentFor);
        line("fault", value);
    }
    if (s.protocol == ProtocolKind::Record)
    {
        line("record_identity", FormatHex(s.recordIdentity, 8));
        line("record_product", FormatHex(s.recordProduct, 2));
        line("record_value", FormatHex(s.recordValue, 6));
        for (const Region& r : s.regions)
            line("region", std::to_string(r.type) + ":" + FormatHex(r.start, 4) + "-" + FormatHex(r.end, 4));
    }
    return out;
}

// Writes the scenario file; false when it cannot be formatted or written.
inline bool WriteScenarioFile(const std::string& path, const Scenario& s)
{
    const std::string text = FormatScenario(s);
    if (text.empty())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    return static_cast<bool>(file);
}

} // namespace fwsim
