#include "Engine/DulcevoHIDEngine.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VXFramework/Utilities/Storage/Path.h"

using namespace VX;

namespace {

constexpr uint8_t kPacketHeader[3] = {0x55, 0x4F, 0x01};
constexpr uint8_t kReplyOffset = 0x30;

} // namespace

RCPtr<LUpdateEngineInterface> CreateUpdateEngine()
{
    return RCPtr<LUpdateEngineInterface>(new LDulcevoHIDEngine());
}

LDulcevoHIDEngine::LDulcevoHIDEngine(ThreadOptions workerOptions) : LUpdateEngine(std::move(workerOptions)) {}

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
    packet[4] = uint8_t(offset >> 16);
    packet[5] = uint8_t(offset >> 8);
    packet[6] = uint8_t(offset);
    packet[7] = 0;
    packet[8] = uint8_t((offset >> 4) & 3);
    std::memcpy(packet + 9, data, kBlockSize);
    uint16_t checksum = 0;
    for (uint32_t i = 0; i < kBlockSize; ++i)
        checksum = uint16_t(checksum + data[i]);
    packet[30] = uint8_t(checksum >> 8);
    packet[31] = uint8_t(checksum);
}

VXRESULT LDulcevoHIDEngine::LoadImage(const String& path, std::vector<uint8_t>& image)
{
    image.clear();
    if (path.IsEmpty())
        return E_FAIL;
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return E_FAIL;
    struct stat info
    {
    };
    VXRESULT result = E_FAIL;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 1 &&
        uint64_t(info.st_size) <= kMaxImageSize)
    {
        std::vector<uint8_t> bytes(size_t(info.st_size));
        size_t have = 0;
        while (have < bytes.size())
        {
            const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            have += size_t(got);
        }
        // A file that changed size while being read is not the image that was checked.
        uint8_t extra = 0;
        if (have == bytes.size() && ::read(fd, &extra, 1) == 0)
        {
            image = std::move(bytes);
            result = S_OK;
        }
    }
    ::close(fd);
    return result;
}

VXRESULT LDulcevoHIDEngine::Exchange(const uint8_t packet[kPacketSize], uint8_t reply[kPacketSize])
{
    std::memset(reply, 0, kPacketSize);
    const VXRESULT result = TransferReport(packet, kPacketSize, reply, kPacketSize);
    if (FAILED(result))
        return result;
    return reply[3] == uint8_t(packet[3] + kReplyOffset) ? S_OK : E_FAIL;
}

VXRESULT LDulcevoHIDEngine::QueryVersion(uint8_t* version)
{
    if (version)
        *version = 0;
    uint8_t packet[kPacketSize];
    uint8_t reply[kPacketSize];
    BuildCommandPacket(CommandQueryVersion, packet);
    const VXRESULT result = Exchange(packet, reply);
    if (SUCCEEDED(result) && version)
        *version = reply[4] == 0xFF ? 0 : reply[4];
    return result;
}

VXRESULT LDulcevoHIDEngine::BeginUpdate()
{
    uint8_t packet[kPacketSize];
    uint8_t reply[kPacketSize];
    BuildCommandPacket(CommandBeginUpdate, packet);
    return Exchange(packet, reply);
}

VXRESULT LDulcevoHIDEngine::FinishUpdate()
{
    uint8_t packet[kPacketSize];
    uint8_t reply[kPacketSize];
    BuildCommandPacket(CommandFinishUpdate, packet);
    return Exchange(packet, reply);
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
    cancelRequested = false;
    const VXRESULT connected = ConnectWithRetry(device, devicePath);
    if (FAILED(connected))
        return connected;
    DeviceOpenScope scope(*this);
    if (!scope.IsOpen())
        return E_FAIL;
    uint8_t version = 0;
    const VXRESULT result = QueryVersion(&version);
    if (FAILED(result))
        return result;
    device.inUpdateMode = true;
    VersionFromByte(version, device.version);
    return S_OK;
}

VXRESULT LDulcevoHIDEngine::RefreshSelectedDevice()
{
    const int32_t selected = selectedDevice.load();
    if (deviceState.load() <= DeviceStateDevicesAvailable || selected < 0 || uint32_t(selected) >= GetFoundDeviceCount())
        return E_FAIL;
    if (IsTaskOutstanding())
        return E_FAIL;
    // After a finished update the engine keeps the state the run left.
    if (updateDone.load())
        return S_OK;
    return LUpdateEngine::RefreshSelectedDevice();
}

VXRESULT LDulcevoHIDEngine::RunUpdate()
{
    updateResult = UpdateResultRunning;
    const int32_t selected = selectedDevice.load();
    DeviceDefinitionEx entry;
    VXRESULT result = CopyFoundDevice(uint32_t(selected), entry) ? S_OK : E_FAIL;
    const String path = runImagePath;
    std::vector<uint8_t> image;
    bool cancelled = false;

    if (SUCCEEDED(result))
        result = ConnectWithRetry(entry, devicePath);
    // The whole image is in memory before the device is told anything.
    if (SUCCEEDED(result) && FAILED(LoadImage(path, image)))
    {
        SetFirmwareFileState(FirmwareFileStateInvalid);
        result = E_FAIL;
    }
    if (SUCCEEDED(result))
    {
        DeviceOpenScope scope(*this);
        if (!scope.IsOpen())
            result = E_FAIL;
        if (SUCCEEDED(result))
            result = BeginUpdate();
        if (SUCCEEDED(result))
        {
            const uint64_t size = image.size();
            ReportProgress(size, 0);
            uint8_t block[kBlockSize];
            for (uint64_t offset = 0; offset < size; offset += kBlockSize)
            {
                if (cancelRequested.load())
                {
                    cancelled = true;
                    break;
                }
                const size_t count = size_t(std::min<uint64_t>(kBlockSize, size - offset));
                std::memcpy(block, image.data() + offset, count);
                // A short last block is filled as erased flash reads.
                std::memset(block + count, 0xFF, kBlockSize - count);
                result = WriteBlock(block, uint32_t(offset));
                ReportProgress(size, offset + kBlockSize);
                if (FAILED(result))
                    break;
            }
        }
        // A cancelled update leaves the device in update mode, ready for another run.
        if (SUCCEEDED(result) && !cancelled)
        {
            uint8_t version = 0;
            result = QueryVersion(&version);
            if (SUCCEEDED(result))
                result = FinishUpdate();
            if (SUCCEEDED(result))
            {
                FirmwareVersion reported;
                VersionFromByte(version, reported);
                SetFoundDeviceVersion(uint32_t(selected), reported);
                updateDone = true;
            }
        }
    }

    return EndRun(result, cancelled, selected);
}
