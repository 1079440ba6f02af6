// The base engine's own device search and its record update run.
#include "Engine/UpdateEngine.h"

#include <string_view>

using namespace VX;

namespace
{

// Bits 23 to 16 of the QueryDevice value: the device takes records.
constexpr uint32_t kRecordCapable = 1;

// Gives the name that ExchangeFrame records as the failed step, looked up from the frame's command
// code; any code not listed gives "a command".
const char* RecordCommandName(uint8_t code)
{
    switch (code)
    {
    case RecordProtocol::kQueryRegion:
        return "QueryRegion";
    case RecordProtocol::kWriteDataChunk:
        return "WriteDataChunk";
    case RecordProtocol::kQueryDevice:
        return "QueryDevice";
    case RecordProtocol::kWriteLastChunk:
        return "WriteLastChunk";
    case RecordProtocol::kCommitRecord:
        return "CommitRecord";
    case RecordProtocol::kEndProgramming:
        return "EndProgramming";
    default:
        return "a command";
    }
}

} // namespace

void LUpdateEngine::VersionFromBcd(uint16_t value, FirmwareVersion& out)
{
    // The top nibble is the tens digit of major and the rest are single digits. For example,
    // 0x1203 gives major 10*1+2 = 12, minor 0 and build 3, so 12.0.3.
    out.major = 10 * ((value >> 12) & 0xF) + ((value >> 8) & 0xF);
    out.minor = (value >> 4) & 0xF;
    out.build = value & 0xF;
    out.extra = 0;
    // A zero value leaves the text empty. FindDevice passes 0 for a device in update mode, so that
    // device shows no version.
    out.text = value == 0 ? String() : String::FromFormat(u"%d.%d.%d", out.major, out.minor, out.build);
}

// Walks the enumerated HID devices in order. The first match on the normal-mode ids returns at
// once, with its version taken from the USB release number. A match on the update-mode ids only
// marks the device and keeps looking. E_FAIL when enumeration fails or nothing matches.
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

VXRESULT LUpdateEngine::ParseRecordImage(const ImageBytes& bytes, RecordProtocol::Image& image)
{
    // Reads the image bytes as text. The position that ParseImage fills in is dropped, and any
    // ImageError other than None becomes E_FAIL.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t line = 0;
    return RecordProtocol::ParseImage(text, image, line) == RecordProtocol::ImageError::None ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::ExchangeFrame(const RecordProtocol::Bytes& frame, uint8_t* reply, uint32_t replySize,
                                      uint16_t replyPayload)
{
    if (frame.empty())
        return E_FAIL;
    // replyPayload goes on to CheckReply unchanged: 8 for QueryDevice, 4 for QueryRegion and 0 for
    // chunks and commits.
    VXRESULT result = TransferReport(frame.data(), uint32_t(frame.size()), reply, replySize);
    if (SUCCEEDED(result) && !RecordProtocol::CheckReply(reply, replySize, replyPayload))
    {
        // Byte 1 of a reply is its status, 0 when the command was done.
        NoteRefused(replySize > 1 ? reply[1] : -1, 0);
        result = E_FAIL;
    }
    if (FAILED(result))
        NoteStep(RecordCommandName(frame.size() > 1 ? frame[1] : 0));
    return result;
}

VXRESULT LUpdateEngine::QueryDevice(RecordProtocol::DeviceReply& out)
{
    uint8_t reply[RecordProtocol::kQueryDeviceReplySize] = {};
    const RecordProtocol::Bytes frame = RecordProtocol::BuildFrame(RecordProtocol::kQueryDevice, nullptr, 0);
    // The exchange has to pass CheckReply and then parse as a device reply. Either failure gives
    // E_FAIL.
    if (FAILED(ExchangeFrame(frame, reply, sizeof reply, 8)))
        return E_FAIL;
    return RecordProtocol::ParseQueryDeviceReply(reply, sizeof reply, out) ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::QueryRegion(uint8_t type, RecordProtocol::RegionReply& out)
{
    uint8_t reply[RecordProtocol::kQueryRegionReplySize] = {};
    const RecordProtocol::Bytes frame = RecordProtocol::BuildFrame(RecordProtocol::kQueryRegion, &type, 1);
    if (FAILED(ExchangeFrame(frame, reply, sizeof reply, 4)))
        return E_FAIL;
    return RecordProtocol::ParseQueryRegionReply(reply, sizeof reply, out) ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::CheckRegion(uint8_t type, uint16_t address)
{
    if (type >= RecordProtocol::kRecordTypes)
        return E_FAIL;
    // A zero entry means the region has not been asked for in this run, because RunUpdate clears
    // the cache at the start of each run. The entry packs start in the high 16 bits and end in the
    // low 16, so start 0x0800 and end 0x0FFF are kept as 0x08000FFF.
    if (m_regionBounds[type] == 0)
    {
        RecordProtocol::RegionReply region;
        if (FAILED(QueryRegion(type, region)))
            return E_FAIL;
        m_regionBounds[type] = (uint32_t(region.start) << 16) | region.end;
    }
    const uint32_t start = m_regionBounds[type] >> 16;
    const uint32_t end = m_regionBounds[type] & 0xFFFF;
    // Both bounds are inclusive, and only the given address is tested against them.
    return address >= start && address <= end ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::SendRecord(const RecordProtocol::Record& record)
{
    // Nothing of a record outside its region is sent.
    if (FAILED(CheckRegion(record.type, record.address)))
        return E_FAIL;
    // Every frame, chunks and then the last chunk, must get a passing reply. The first failure
    // stops the record, and later frames are not sent.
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
    // The address is sent low byte first, so 0x1234 goes out as 0x34, 0x12.
    const uint8_t payload[3] = {type, uint8_t(address), uint8_t(address >> 8)};
    uint8_t reply[RecordProtocol::kCommitReplySize] = {};
    // A record the device did not take must not count as written.
    return ExchangeFrame(RecordProtocol::BuildFrame(RecordProtocol::kCommitRecord, payload, sizeof payload),
                         reply, sizeof reply, 0);
}

VXRESULT LUpdateEngine::EndProgramming()
{
    // The command carries a single zero byte as its payload.
    const uint8_t payload = 0;
    const RecordProtocol::Bytes frame =
        RecordProtocol::BuildFrame(RecordProtocol::kEndProgramming, &payload, 1);
    // The device does not answer; the write itself must succeed.
    if (SUCCEEDED(SendReport(frame.data(), uint32_t(frame.size()))))
        return S_OK;
    NoteStep("EndProgramming");
    return E_FAIL;
}

void LUpdateEngine::ReportRecordProgress()
{
    // After 30 of 120 records have been sent, remaining is 90, so (100 - 75) * 0.01 = 0.25. With
    // nothing remaining the fraction is 1.0, which also keeps an image with no records from
    // dividing by zero.
    const double fraction =
        m_linesRemaining > 0.0 ? (100.0 - m_linesRemaining * 100.0 / m_linesTotal) * 0.01 : 1.0;
    PostUpdateProgress(0, fraction, true, -1, false, NoProgressText());
}

VXRESULT LUpdateEngine::RunUpdate()
{
    // This stays -1 unless BeginRun selects a device, and it is passed to EndRun either way.
    int32_t selected = -1;
    std::shared_ptr<const ImageBytes> bytes;
    RecordProtocol::Image image;
    bool cancelled = false;

    // Every record is read and checked before the device is told anything.
    VXRESULT result = BeginRun(selected, bytes);
    // The image is parsed only after BeginRun has connected and taken the lock. An unreadable
    // image marks the firmware file invalid, and the device is never opened.
    if (SUCCEEDED(result) && FAILED(ParseRecordImage(*bytes, image)))
    {
        NoteFailure(RunFailure::Cause::ImageUnreadable);
        NoteDetail("it is not a record image");
        SetFirmwareFileState(FirmwareFileStateInvalid);
        result = E_FAIL;
    }
    if (SUCCEEDED(result))
    {
        DeviceOpenScope scope(*this);
        // A failed open sets the result but does not leave the block. The resets below still run,
        // and every device command is skipped through the SUCCEEDED checks. The scope closes the
        // device when the block ends.
        if (!scope.IsOpen())
        {
            NoteOpenFailed();
            result = E_FAIL;
        }
        // QueryDevice opens a programming session, which clears the device's flash.
        NoteControllerWritten();

        // Progress and the region cache start fresh for each run, so regions are asked for again
        // on the device of this run.
        m_linesTotal = double(image.records.size());
        m_linesRemaining = m_linesTotal;
        for (uint32_t& bounds : m_regionBounds)
            bounds = 0;
        m_checksumMode = 0;

        RecordProtocol::DeviceReply device;
        if (SUCCEEDED(result))
            result = QueryDevice(device);
        // The device has to match the image header's identity and product, and bits 23 to 16 of
        // its value must equal kRecordCapable.
        if (SUCCEEDED(result) &&
            (device.identity != image.header.identity || device.product != image.header.product ||
             ((device.value >> 16) & 0xFF) != kRecordCapable))
        {
            NoteFailure(RunFailure::Cause::Refused);
            NoteDetail("it is not the device the image is for, or it takes no records");
            NoteStep("QueryDevice");
            result = E_FAIL;
        }
        if (SUCCEEDED(result))
        {
            ReportRecordProgress();
            for (const RecordProtocol::Record& record : image.records)
            {
                // The cancel request is checked only between records. A record that has started is
                // sent and committed before the loop notices a cancel.
                if (m_cancelRequested.load())
                {
                    cancelled = true;
                    break;
                }
                // The count drops before the send, so the report after a committed record includes
                // that record.
                m_linesRemaining -= 1.0;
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

    // Every path ends here, including a BeginRun failure. EndRun sets the result, releases the
    // lock and posts the completion.
    return EndRun(result, cancelled, selected);
}
