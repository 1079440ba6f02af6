// The base engine's own device search and its record update run.
#include "Engine/UpdateEngine.h"

#include <string_view>

using namespace VX;

namespace
{

// Bits 23 to 16 of the QueryDevice value: the device takes records.
constexpr uint32_t kRecordCapable = 1;

} // namespace

void LUpdateEngine::VersionFromBcd(uint16_t value, FirmwareVersion& out)
{
    out.major = 10 * ((value >> 12) & 0xF) + ((value >> 8) & 0xF);
    out.minor = (value >> 4) & 0xF;
    out.build = value & 0xF;
    out.extra = 0;
    out.text = value == 0 ? String() : String::FromFormat(u"%d.%d.%d", out.major, out.minor, out.build);
}

VXRESULT LUpdateEngine::FindDevice(DeviceDefinitionEx& device)
{
    std::vector<HidLibrary::DeviceInfo> devices;
    if (!EnumerateHidDevices(devices))
        return E_FAIL;
    VXRESULT result = E_FAIL;
    for (const HidLibrary::DeviceInfo& found : devices)
    {
        const int32_t vid = found.vendorId;
        const int32_t pid = found.productId;
        if (vid == device.vid && pid == device.pid)
        {
            device.inUpdateMode = false;
            VersionFromBcd(found.releaseNumber, device.version);
            return S_OK;
        }
        // A later device in normal mode still wins over one in update mode.
        if (vid == device.updateModeVid && pid == device.updateModePid)
        {
            device.inUpdateMode = true;
            VersionFromBcd(0, device.version);
            result = S_OK;
        }
    }
    return result;
}

VXRESULT LUpdateEngine::ParseRecordImage(const std::vector<uint8_t>& bytes, RecordProtocol::Image& image)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t line = 0;
    return RecordProtocol::ParseImage(text, image, line) == RecordProtocol::ImageError::None ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::ExchangeFrame(const RecordProtocol::Bytes& frame, uint8_t* reply, uint32_t replySize,
                                      uint16_t replyPayload)
{
    if (frame.empty())
        return E_FAIL;
    if (FAILED(TransferReport(frame.data(), uint32_t(frame.size()), reply, replySize)))
        return E_FAIL;
    return RecordProtocol::CheckReply(reply, replySize, replyPayload) ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::QueryDevice(RecordProtocol::DeviceReply& out)
{
    uint8_t reply[RecordProtocol::kQueryDeviceReplySize] = {};
    const RecordProtocol::Bytes frame = RecordProtocol::BuildFrame(RecordProtocol::kQueryDevice, nullptr, 0);
    if (FAILED(TransferReport(frame.data(), uint32_t(frame.size()), reply, sizeof reply)))
        return E_FAIL;
    return RecordProtocol::ParseQueryDeviceReply(reply, sizeof reply, out) ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::QueryRegion(uint8_t type, RecordProtocol::RegionReply& out)
{
    uint8_t reply[RecordProtocol::kQueryRegionReplySize] = {};
    const RecordProtocol::Bytes frame = RecordProtocol::BuildFrame(RecordProtocol::kQueryRegion, &type, 1);
    if (FAILED(TransferReport(frame.data(), uint32_t(frame.size()), reply, sizeof reply)))
        return E_FAIL;
    return RecordProtocol::ParseQueryRegionReply(reply, sizeof reply, out) ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::CheckRegion(uint8_t type, uint16_t address)
{
    if (type >= RecordProtocol::kRecordTypes)
        return E_FAIL;
    if (regionBounds[type] == 0)
    {
        RecordProtocol::RegionReply region;
        if (FAILED(QueryRegion(type, region)))
            return E_FAIL;
        regionBounds[type] = (uint32_t(region.start) << 16) | region.end;
    }
    const uint32_t start = regionBounds[type] >> 16;
    const uint32_t end = regionBounds[type] & 0xFFFF;
    return address >= start && address <= end ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::SendRecord(const RecordProtocol::Record& record)
{
    // Nothing of a record outside its region is sent.
    if (FAILED(CheckRegion(record.type, record.address)))
        return E_FAIL;
    for (const RecordProtocol::Bytes& frame : RecordProtocol::RecordFrames(record))
    {
        uint8_t reply[RecordProtocol::kChunkReplySize] = {};
        if (FAILED(ExchangeFrame(frame, reply, sizeof reply, 0)))
            return E_FAIL;
    }
    return S_OK;
}

VXRESULT LUpdateEngine::CommitRecord(uint8_t type, uint16_t address)
{
    if (FAILED(CheckRegion(type, address)))
        return E_FAIL;
    const uint8_t payload[3] = {type, uint8_t(address), uint8_t(address >> 8)};
    uint8_t reply[RecordProtocol::kCommitReplySize] = {};
    // A record the device did not take must not count as written.
    return ExchangeFrame(RecordProtocol::BuildFrame(RecordProtocol::kCommitRecord, payload, sizeof payload),
                         reply, sizeof reply, 0);
}

VXRESULT LUpdateEngine::EndProgramming()
{
    const uint8_t payload = 0;
    const RecordProtocol::Bytes frame =
        RecordProtocol::BuildFrame(RecordProtocol::kEndProgramming, &payload, 1);
    // The device does not answer; the write itself must succeed.
    return SendReport(frame.data(), uint32_t(frame.size()));
}

void LUpdateEngine::ReportRecordProgress()
{
    const double fraction = linesRemaining > 0.0 ? (100.0 - linesRemaining * 100.0 / linesTotal) * 0.01 : 1.0;
    PostUpdateProgress(0, fraction, true, -1, false, String());
}

VXRESULT LUpdateEngine::RunUpdate()
{
    int32_t selected = -1;
    std::vector<uint8_t> bytes;
    RecordProtocol::Image image;
    bool cancelled = false;

    // Every record is read and checked before the device is told anything.
    VXRESULT result = BeginRun(selected, bytes);
    if (SUCCEEDED(result) && FAILED(ParseRecordImage(bytes, image)))
    {
        SetFirmwareFileState(FirmwareFileStateInvalid);
        result = E_FAIL;
    }
    if (SUCCEEDED(result))
    {
        DeviceOpenScope scope(*this);
        if (!scope.IsOpen())
            result = E_FAIL;

        linesTotal = double(image.records.size());
        linesRemaining = linesTotal;
        for (uint32_t& bounds : regionBounds)
            bounds = 0;
        checksumMode = 0;

        RecordProtocol::DeviceReply device;
        if (SUCCEEDED(result))
            result = QueryDevice(device);
        if (SUCCEEDED(result) &&
            (device.identity != image.header.identity || device.product != image.header.product ||
             ((device.value >> 16) & 0xFF) != kRecordCapable))
            result = E_FAIL;
        if (SUCCEEDED(result))
        {
            ReportRecordProgress();
            for (const RecordProtocol::Record& record : image.records)
            {
                if (cancelRequested.load())
                {
                    cancelled = true;
                    break;
                }
                linesRemaining -= 1.0;
                result = SendRecord(record);
                if (SUCCEEDED(result))
                    result = CommitRecord(record.type, record.address);
                if (FAILED(result))
                    break;
                ReportRecordProgress();
            }
        }
        // A cancel that comes after the last record does not undo a complete update.
        if (SUCCEEDED(result) && !cancelled)
        {
            ReportRecordProgress();
            result = EndProgramming();
        }
    }

    return EndRun(result, cancelled, selected);
}
