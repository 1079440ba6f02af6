/*
 * Drives the controller over HID. FindDevice looks for interfaces in update mode, locks each
 * candidate for a shared query and asks its version byte. RefreshSelectedDevice asks again after a
 * finished run. RunUpdate sends BeginUpdate, the image in 16-byte WriteBlock packets, then
 * QueryVersion and FinishUpdate. Every exchange goes through Exchange, which checks the reply's
 * code and notes a failed command as the run's step. m_updateDone links a run to later refreshes:
 * a successful FinishUpdate sets it, and a search or selection that is acted on clears it.
 */
#include "Engine/DulcevoHIDEngine.h"

#include <algorithm>
#include <cstring>

#include "Engine/EngineLog.h"

using namespace VX;

namespace
{

// Bytes 0 to 2 of every packet, whether a command or a block.
constexpr uint8_t kPacketHeader[3] = {0x55, 0x4F, 0x01};
// A reply answers a command only when its byte 3 is the command's code plus this value:
// QueryVersion, 0xC4, is answered by 0xF4.
constexpr uint8_t kReplyOffset = 0x30;

} // namespace

RCPtr<LUpdateEngineInterface> CreateUpdateEngine()
{
    return RCPtr<LUpdateEngineInterface>(new LDulcevoHIDEngine());
}

LDulcevoHIDEngine::LDulcevoHIDEngine(ThreadOptions workerOptions) : LUpdateEngine(std::move(workerOptions)) {}

// Splits the byte into nibbles, so 0x23 gives 2.3. Build and extra are always 0, and byte 0 leaves
// the text empty.
void LDulcevoHIDEngine::VersionFromByte(uint8_t value, FirmwareVersion& out)
{
    out.major = value >> 4;
    out.minor = value & 0x0F;
    out.build = 0;
    out.extra = 0;
    out.text = value == 0 ? String() : String::FromFormat(u"%d.%d", out.major, out.minor);
}

void LDulcevoHIDEngine::BuildCommandPacket(uint8_t code, uint8_t packet[kPacketSize])
{
    std::memset(packet, 0, kPacketSize);
    std::memcpy(packet, kPacketHeader, sizeof kPacketHeader);
    packet[3] = code;
}

void LDulcevoHIDEngine::BuildWriteBlockPacket(const uint8_t data[kBlockSize], uint32_t offset,
                                              uint8_t packet[kPacketSize])
{
    BuildCommandPacket(CommandWriteBlock, packet);
    // Bytes 4 to 6 hold the offset high byte first. Byte 8 holds the offset's bits 4 and 5, which
    // for 16-byte blocks is the block number modulo 4: offset 304 (0x000130) is block 19, which
    // gives 3.
    packet[4] = uint8_t(offset >> 16);
    packet[5] = uint8_t(offset >> 8);
    packet[6] = uint8_t(offset);
    packet[7] = 0;
    packet[8] = uint8_t((offset >> 4) & 3);
    std::memcpy(packet + 9, data, kBlockSize);
    // The checksum is the 16-bit sum of the 16 data bytes, stored high byte first in bytes 30 and
    // 31. Bytes 25 to 29 stay zero from the memset.
    uint16_t checksum = 0;
    for (uint32_t i = 0; i < kBlockSize; ++i)
        checksum = uint16_t(checksum + data[i]);
    packet[30] = uint8_t(checksum >> 8);
    packet[31] = uint8_t(checksum);
}

// Names the command that a failed exchange stopped at; any other code reads as "a command".
const char* LDulcevoHIDEngine::CommandName(uint8_t code)
{
    switch (code)
    {
    case CommandBeginUpdate:
        return "BeginUpdate";
    case CommandWriteBlock:
        return "WriteBlock";
    case CommandFinishUpdate:
        return "FinishUpdate";
    case CommandQueryVersion:
        return "QueryVersion";
    default:
        return "a command";
    }
}

VXRESULT LDulcevoHIDEngine::Exchange(const uint8_t packet[kPacketSize], uint8_t reply[kPacketSize])
{
    // A transfer that succeeds but carries the wrong code in its reply still fails the exchange,
    // after NoteRefused records both codes.
    VXRESULT result = TransferReport(packet, kPacketSize, reply, kPacketSize);
    const uint8_t expected = uint8_t(packet[3] + kReplyOffset);
    if (SUCCEEDED(result) && reply[3] != expected)
    {
        NoteRefused(reply[3], expected);
        result = E_FAIL;
    }
    if (FAILED(result))
    {
        // The offset is read back from bytes 4 to 6 so that a failed WriteBlock names its block:
        // offset 0x000040 is block 4. Other commands note -1.
        const uint32_t offset = (uint32_t(packet[4]) << 16) | (uint32_t(packet[5]) << 8) | packet[6];
        NoteStep(CommandName(packet[3]), packet[3] == CommandWriteBlock ? int64_t(offset / kBlockSize) : -1);
    }
    return result;
}

VXRESULT LDulcevoHIDEngine::SendCommand(uint8_t code, uint8_t* reply)
{
    uint8_t packet[kPacketSize];
    // Exchange always fills a reply, so a caller that wants none gets this local buffer.
    uint8_t ownReply[kPacketSize];
    BuildCommandPacket(code, packet);
    return Exchange(packet, reply ? reply : ownReply);
}

VXRESULT LDulcevoHIDEngine::QueryVersion(uint8_t* version)
{
    // The version stays 0 unless the query succeeds; a reply byte of 0xFF is also taken as 0.
    if (version)
        *version = 0;
    uint8_t reply[kPacketSize];
    const VXRESULT result = SendCommand(CommandQueryVersion, reply);
    if (SUCCEEDED(result) && version)
        *version = reply[4] == 0xFF ? 0 : reply[4];
    return result;
}

VXRESULT LDulcevoHIDEngine::WriteBlock(const uint8_t* data, uint32_t offset)
{
    uint8_t packet[kPacketSize];
    uint8_t reply[kPacketSize];
    BuildWriteBlockPacket(data, offset, packet);
    return Exchange(packet, reply);
}

VXRESULT LDulcevoHIDEngine::FindDevice(DeviceDefinitionEx& device)
{
    m_cancelRequested = false;
    std::vector<HidLibrary::DeviceInfo> matches;
    // Makes up to kConnectAttempts searches, sleeping retryDelayMs only after a search that fails.
    // A cancel from either source ends the search with E_FAIL, as does running out of attempts.
    for (uint32_t attempt = 0; matches.empty(); ++attempt)
    {
        if (attempt == kConnectAttempts || m_cancelRequested.load() || IsSearchCancelled())
            return E_FAIL;
        if (FAILED(FindUpdateModeInterfaces(device, matches)))
            Sleep(m_timing.retryDelayMs);
    }
    // The controller chosen before (asked again) first; then each of the kind in turn: one that
    // cannot be opened or does not answer (another device with the same ids, say) must not hide
    // the next one.
    if (!device.path.empty())
        std::stable_partition(matches.begin(), matches.end(),
                              [&device](const HidLibrary::DeviceInfo& match)
                              { return match.path == device.path && match.serial == device.serial; });
    // Only the first busy match and the first unusable match are kept, for the case where no match
    // answers.
    const HidLibrary::DeviceInfo* busy = nullptr;
    const HidLibrary::DeviceInfo* unusable = nullptr;
    std::string lockProblem;
    SetSearchProblem(std::string());
    for (const HidLibrary::DeviceInfo& match : matches)
    {
        if (IsSearchCancelled())
            return E_FAIL;
        m_devicePath = String(match.path.c_str());
        // The shared lock lives for one pass of the loop, so it is released whether the match
        // answers or is skipped.
        DeviceLock lock;
        bool held = false;
        // When the lock is not taken, held tells a lock that another run holds apart from one that
        // cannot be set up; only the second keeps a problem text.
        if (!LockForQuery(lock, &held))
        {
            if (held && !busy)
                busy = &match;
            else if (!held && !unusable)
            {
                unusable = &match;
                lockProblem = lock.GetProblem();
            }
            continue;
        }
        DeviceOpenScope scope(*this);
        if (!scope.IsOpen())
        {
            if (EngineLog::IsOn())
                EngineLog::Print("search: %s cannot be opened", match.path.c_str());
            continue;
        }
        uint8_t version = 0;
        if (FAILED(QueryVersion(&version)))
        {
            if (EngineLog::IsOn())
                EngineLog::Print("search: %s does not answer", match.path.c_str());
            continue;
        }
        // The first match that opens and answers wins, and its version byte becomes the device's
        // version.
        device.inUpdateMode = true;
        device.status = DeviceFailureNoReason;
        device.path = match.path;
        device.serial = match.serial;
        VersionFromByte(version, device.version);
        if (EngineLog::IsOn())
            EngineLog::Print("search: controller in update mode at %s, firmware version %s (byte %02x)",
                             match.path.c_str(),
                             device.version.text.IsEmpty() ? "none" : device.version.text.ToUTF8().GetData(),
                             unsigned(version));
        return S_OK;
    }
    if (!busy && !unusable)
        return E_FAIL;
    // Found, but another run is writing it, or its lock cannot be used (a lock file another user
    // made that we cannot open): nothing was asked, and it is not to be updated now.
    const HidLibrary::DeviceInfo* found = busy ? busy : unusable;
    device.inUpdateMode = true;
    // When both kinds were seen, busy is chosen. Either way the call returns S_OK, and the device
    // is listed with its path and serial but no version.
    device.status = busy ? DeviceFailureInUse : DeviceFailureFileAccess;
    device.path = found->path;
    device.serial = found->serial;
    if (!busy)
        SetSearchProblem(lockProblem);
    return S_OK;
}

VXRESULT LDulcevoHIDEngine::RefreshDevices()
{
    // The flag is cleared only outside scanning, entering update mode and updating, and only with
    // no task outstanding, so a refresh that arrives during a run keeps that run's result.
    const int32_t state = m_deviceState.load();
    const bool refused = state == DeviceStateScanning || state == DeviceStateEnteringUpdateMode ||
                         state == DeviceStateUpdating;
    if (!refused && !IsTaskOutstanding())
        m_updateDone = false;
    return LUpdateEngine::RefreshDevices();
}

VXRESULT LDulcevoHIDEngine::StartDeviceSearch()
{
    const VXRESULT result = LUpdateEngine::StartDeviceSearch();
    if (SUCCEEDED(result))
        m_updateDone = false;
    return result;
}

VXRESULT LDulcevoHIDEngine::SelectDevice(uint32_t index)
{
    // The same rule as for a refresh applies, except that any state before
    // DeviceStateDevicesAvailable also leaves the flag unchanged.
    const int32_t state = m_deviceState.load();
    const bool refused = state < DeviceStateDevicesAvailable || state == DeviceStateEnteringUpdateMode ||
                         state == DeviceStateUpdating;
    if (!refused && !IsTaskOutstanding())
        m_updateDone = false;
    return LUpdateEngine::SelectDevice(index);
}

VXRESULT LDulcevoHIDEngine::RefreshSelectedDevice()
{
    // Returns E_FAIL without asking the device when the index is out of range, the state is not
    // past DeviceStateDevicesAvailable, or a task is outstanding.
    const int32_t selected = m_selectedDevice.load();
    if (m_deviceState.load() <= DeviceStateDevicesAvailable || selected < 0 ||
        uint32_t(selected) >= GetFoundDeviceCount())
        return E_FAIL;
    if (IsTaskOutstanding())
        return E_FAIL;
    if (!m_updateDone.load())
        return LUpdateEngine::RefreshSelectedDevice();
    // After a good run the controller resets: it is asked once, without the search's retries, so
    // a caller polling for its return sets the pace. Back, it gives the version it now holds and
    // stays out of update mode as the run left it; not yet back, it is out of reach for now.
    DeviceDefinitionEx entry;
    if (!CopyFoundDevice(uint32_t(selected), entry))
        return E_FAIL;
    uint8_t version = 0;
    bool answered = false;
    DeviceLock lock;
    // Failing to find the chosen interface again, or to take its shared lock, counts as no answer.
    if (SUCCEEDED(FindChosenInterface(entry, m_devicePath)) && LockForQuery(lock, nullptr))
    {
        // A controller back from its reset answers at once; one that is back but mute must not
        // hold the window for a whole exchange time-out at each of the caller's asks.
        const uint32_t exchangeTimeoutMs = m_timing.exchangeTimeoutMs;
        // With an exchange time-out of 1000 ms, this query waits at most 250 ms; a shorter setting
        // is kept as it is. The setting is restored straight after the query.
        m_timing.exchangeTimeoutMs = std::min(exchangeTimeoutMs, kResetReplyTimeoutMs);
        DeviceOpenScope scope(*this);
        answered = scope.IsOpen() && SUCCEEDED(QueryVersion(&version));
        m_timing.exchangeTimeoutMs = exchangeTimeoutMs;
    }
    // No answer is a result, not an error: the device is marked unreachable and S_OK lets the
    // caller ask again.
    if (!answered)
    {
        if (EngineLog::IsOn())
            EngineLog::Print("after the update: the controller does not answer yet");
        SetFoundDeviceStatus(uint32_t(selected), DeviceFailureDeviceAccess);
        SetDeviceState(DeviceStateDeviceFailed);
        return S_OK;
    }
    FirmwareVersion reported;
    VersionFromByte(version, reported);
    SetFoundDeviceVersion(uint32_t(selected), reported);
    SetFoundDeviceStatus(uint32_t(selected), DeviceFailureNoReason);
    if (EngineLog::IsOn())
        EngineLog::Print("after the update: the controller answers with firmware version %s",
                         reported.text.IsEmpty() ? "none" : reported.text.ToUTF8().GetData());
    SetDeviceState(DeviceStateNotInUpdateMode);
    return S_OK;
}

VXRESULT LDulcevoHIDEngine::RunUpdate()
{
    int32_t selected = -1;
    std::shared_ptr<const ImageBytes> image;
    bool cancelled = false;

    // The whole image is in memory before the device is told anything.
    VXRESULT result = BeginRun(selected, image);
    if (SUCCEEDED(result))
    {
        // The device stays open for the whole run. A failed open is noted and skips every command.
        DeviceOpenScope scope(*this);
        if (!scope.IsOpen())
        {
            NoteOpenFailed();
            result = E_FAIL;
        }
        if (SUCCEEDED(result))
        {
            NoteControllerWritten();
            result = SendCommand(CommandBeginUpdate);
        }
        if (SUCCEEDED(result))
        {
            const uint64_t size = image->size();
            // A short last block is filled as erased flash reads; the shared image stays as read.
            uint8_t lastBlock[kBlockSize];
            std::memset(lastBlock, 0xFF, sizeof lastBlock);
            // For a 100-byte image, whole is 96. The blocks at 0 to 80 come straight from the
            // image, and the block at 96 is lastBlock, holding 4 image bytes and 12 bytes of 0xFF.
            // An image whose size is a multiple of 16 never uses lastBlock.
            const uint64_t whole = size / kBlockSize * kBlockSize;
            std::memcpy(lastBlock, image->data() + whole, size_t(size - whole));
            ReportProgress(size, 0);
            for (uint64_t offset = 0; offset < size; offset += kBlockSize)
            {
                if (m_cancelRequested.load())
                {
                    cancelled = true;
                    break;
                }
                result = WriteBlock(offset < whole ? image->data() + offset : lastBlock, uint32_t(offset));
                // Bytes of the image: the padding of a short last block is not the image's.
                ReportProgress(size, std::min<uint64_t>(offset + kBlockSize, size));
                if (FAILED(result))
                    break;
            }
        }
        // A cancelled update leaves the device in update mode, ready for another run.
        if (SUCCEEDED(result) && !cancelled)
        {
            // The new version is stored, and m_updateDone set, only when both QueryVersion and
            // FinishUpdate succeed.
            uint8_t version = 0;
            result = QueryVersion(&version);
            if (SUCCEEDED(result))
                result = SendCommand(CommandFinishUpdate);
            if (SUCCEEDED(result))
            {
                FirmwareVersion reported;
                VersionFromByte(version, reported);
                SetFoundDeviceVersion(uint32_t(selected), reported);
                m_updateDone = true;
            }
        }
    }

    // EndRun receives the result, the cancel flag and the selected index on every path, including
    // when BeginRun failed.
    return EndRun(result, cancelled, selected);
}
