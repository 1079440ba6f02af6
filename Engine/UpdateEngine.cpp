/*
 * Runs the controller search and the record update over the run-time bound HID library. Searches
 * enumerate devices, match a definition's update-mode vendor and product, and keep the results in
 * m_foundDevices under m_foundDevicesLock. Each exchange is drain, then one whole report written,
 * then one reply read with a time-out, all on a reference-counted open handle. Only the first
 * cause and step of a failure are recorded in m_failure. BeginRun must come first: it finds the
 * chosen controller, checks the image bytes already read, and takes the device lock. EndRun
 * releases the lock, copies the failure for other threads, sets the device state and posts
 * completion.
 */
#include "Engine/UpdateEngine.h"

#include <cstdio>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Engine/EngineLog.h"
#include "VXFramework/Utilities/Storage/Hex.h"
#include "VXFramework/Utilities/Storage/TextConversion.h"

using namespace VX;

namespace
{

// Stale input reports read away before a request; a device that keeps sending more is broken.
constexpr int kMaxDrainedReports = 256;
// The step in which a search waits for a reply.
constexpr long long kSearchReadStepMs = 50;

// Finds the tag in the upper-cased copy, then reads the four characters after it from the original
// path. Worked example: "VID_046d" gives 0x046D, and "VID_12" at the very end gives 0x1200. A path
// without the tag gives 0.
int32_t ParseTaggedHex(const String& path, const String& upper, const char16_t* tag)
{
    const int32_t at = upper.Find(String(tag));
    if (at < 0)
        return 0;
    const char16_t* text = path.GetData();
    const int32_t length = path.GetLength();
    int32_t value = 0;
    // A missing or stray digit counts as 0.
    for (int32_t i = at + 4; i < at + 8; ++i)
        value = value * 16 + (i < length ? std::max(HexDigitValue(text[i]), 0) : 0);
    return value;
}

} // namespace

LUpdateEngine::LUpdateEngine(ThreadOptions workerOptions) : LUpdateEngineInterface(std::move(workerOptions))
{
    // The environment can override the built-in delay between connect attempts.
    m_timing.retryDelayMs = RetryDelayFromEnvironment(m_timing.retryDelayMs);
}

uint32_t LUpdateEngine::RetryDelayFromEnvironment(uint32_t fallback)
{
    // A test seam: black-box tests of a program that finds no controller need not wait 5 s.
    return MillisecondsFromEnvironment("FLASHWRIGHT_CONNECT_RETRY_MS", 0, 60000, fallback);
}

uint32_t LUpdateEngine::MillisecondsFromEnvironment(const char* name, uint32_t lowest, uint32_t highest,
                                                    uint32_t fallback)
{
    const char* text = std::getenv(name);
    // The text must begin with a digit, so a sign, a space or an empty value falls back. The whole
    // text must be a number in range: "250" gives 250, while "250ms" or "70000" (above 60000) give
    // the fallback.
    if (!text || text[0] < '0' || text[0] > '9')
        return fallback;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    return (*end == 0 && errno == 0 && value >= lowest && value <= highest) ? uint32_t(value) : fallback;
}

LUpdateEngine::~LUpdateEngine()
{
    // The count is forced to 1 so that one CloseDevice releases the handle, however many opens
    // were nested.
    if (m_openCount > 0)
    {
        m_openCount = 1;
        CloseDevice();
    }
}

VXRESULT LUpdateEngine::Initialize(const String commandLine)
{
    // Without the HID library nothing can be searched or sent, so initialization fails before the
    // base class runs.
    if (FAILED(BindHidLibrary()))
        return E_FAIL;
    return LUpdateEngineInterface::Initialize(commandLine);
}

VXRESULT LUpdateEngine::BindHidLibrary()
{
    // Binding once is enough; later calls keep the library already bound.
    if (m_hid)
        return S_OK;
    std::string problem;
    m_hid = HidLibrary::Bind(HidLibrary::DefaultPath(), &problem);
    if (m_hid)
        return S_OK;
    // The start-up ends on this; the user is told why before its general message.
    std::fprintf(stderr, "flashwright: %s\n", problem.c_str());
    std::fflush(stderr);
    return E_FAIL;
}

VXRESULT LUpdateEngine::SetDeviceDefinitions(const Array<DeviceDefinition>& definitions)
{
    return LUpdateEngineInterface::SetDeviceDefinitions(definitions);
}

VXRESULT LUpdateEngine::GetFoundDevices(Array<DeviceDefinition>& out)
{
    // The output is emptied even if the list is empty. Each entry is copied as a plain
    // DeviceDefinition, so the search-only fields stay behind.
    out.RemoveAll();
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    for (int32_t i = 0; i < m_foundDevices.GetCount(); ++i)
        out.Add(static_cast<const DeviceDefinition&>(m_foundDevices.GetAt(uint32_t(i))));
    return S_OK;
}

VXRESULT LUpdateEngine::RefreshSelectedDevice()
{
    const int32_t selected = m_selectedDevice.load();
    // Needs a state past DeviceStateDevicesAvailable and an index that is still in the list.
    if (m_deviceState.load() <= DeviceStateDevicesAvailable || selected < 0 ||
        uint32_t(selected) >= GetFoundDeviceCount())
        return E_FAIL;
    // The device belongs to the run until it has ended.
    if (IsTaskOutstanding())
        return E_FAIL;
    DeviceDefinitionEx entry;
    CopyFoundDevice(uint32_t(selected), entry);
    // A controller that can no longer be found marks the entry and the state as failed. The call
    // still returns S_OK: the outcome is in the state.
    if (FAILED(FindDevice(entry)))
    {
        SetFoundDeviceStatus(uint32_t(selected), DeviceFailureDeviceAccess);
        SetDeviceState(DeviceStateDeviceFailed);
        return S_OK;
    }
    {
        std::lock_guard<std::mutex> guard(m_foundDevicesLock);
        // The lock was released during FindDevice, and a refresh may have shortened the list
        // meanwhile, so the index is checked again before the entry is written back.
        if (uint32_t(selected) < uint32_t(m_foundDevices.GetCount()))
            m_foundDevices.GetAt(uint32_t(selected)) = entry;
    }
    // Found, but another run holds it.
    if (entry.status != DeviceFailureNoReason)
    {
        SetDeviceState(DeviceStateDeviceFailed);
        return S_OK;
    }
    SetDeviceState(entry.inUpdateMode ? DeviceStateInUpdateMode : DeviceStateNotInUpdateMode);
    return S_OK;
}

VXRESULT LUpdateEngine::DoEnterUpdateMode()
{
    const int32_t state = m_deviceState.load();
    if (state == DeviceStateInUpdateMode)
        return S_FALSE;
    if (state != DeviceStateNotInUpdateMode)
        return E_FAIL;
    // No engine here can switch a device itself.
    SetDeviceState(DeviceStateEnteringUpdateMode);
    const int32_t selected = m_selectedDevice.load();
    if (selected >= 0)
        SetFoundDeviceStatus(uint32_t(selected), DeviceFailureDeviceAccess);
    SetDeviceState(DeviceStateDeviceFailed);
    return E_NOTIMPL;
}

VXRESULT LUpdateEngine::CancelUpdate()
{
    if (m_deviceState.load() != DeviceStateUpdating)
        return E_FAIL;
    // Only sets the flag; the connect loops check it before each attempt.
    m_cancelRequested = true;
    return S_OK;
}

VXRESULT LUpdateEngine::RefreshDeviceList()
{
    {
        std::lock_guard<std::mutex> guard(m_foundDevicesLock);
        // The list is cleared first and filled as each definition is searched. FindDevice runs
        // without the lock, so readers may see a partial list meanwhile.
        m_foundDevices.RemoveAll();
    }
    // A definition with no present controller adds no entry.
    for (int32_t i = 0; i < m_deviceDefinitions.GetCount(); ++i)
    {
        DeviceDefinitionEx entry(m_deviceDefinitions.GetAt(uint32_t(i)));
        if (FAILED(FindDevice(entry)))
            continue;
        std::lock_guard<std::mutex> guard(m_foundDevicesLock);
        m_foundDevices.Add(entry);
    }
    return S_OK;
}

uint32_t LUpdateEngine::GetFoundDeviceCount()
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    return uint32_t(m_foundDevices.GetCount());
}

bool LUpdateEngine::IsDeviceInUpdateMode(uint32_t index)
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    return index < uint32_t(m_foundDevices.GetCount()) && m_foundDevices.GetAt(index).inUpdateMode;
}

VXRESULT LUpdateEngine::GetDeviceStatus(uint32_t index, int32_t* status)
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    const bool inRange = index < uint32_t(m_foundDevices.GetCount());
    // The status pointer may be null. An index out of range gives DeviceFailureNoReason and
    // E_FAIL.
    if (status)
        *status = inRange ? m_foundDevices.GetAt(index).status : DeviceFailureNoReason;
    return inRange ? S_OK : E_FAIL;
}

VXRESULT LUpdateEngine::GetDeviceVersion(uint32_t index, FirmwareVersion& out)
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    if (index >= uint32_t(m_foundDevices.GetCount()))
        return E_FAIL;
    out = m_foundDevices.GetAt(index).version;
    return S_OK;
}

bool LUpdateEngine::CopyFoundDevice(uint32_t index, DeviceDefinitionEx& out)
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    if (index >= uint32_t(m_foundDevices.GetCount()))
        return false;
    out = m_foundDevices.GetAt(index);
    return true;
}

bool LUpdateEngine::SetFoundDeviceStatus(uint32_t index, int32_t status)
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    if (index >= uint32_t(m_foundDevices.GetCount()))
        return false;
    m_foundDevices.GetAt(index).status = status;
    return true;
}

bool LUpdateEngine::SetFoundDeviceVersion(uint32_t index, const FirmwareVersion& version)
{
    std::lock_guard<std::mutex> guard(m_foundDevicesLock);
    if (index >= uint32_t(m_foundDevices.GetCount()))
        return false;
    m_foundDevices.GetAt(index).version = version;
    return true;
}

void LUpdateEngine::ParseVidPid(const String& path, int32_t* vid, int32_t* pid)
{
    const String upper = path.ToUpper();
    const int32_t parsedVid = ParseTaggedHex(path, upper, u"VID_");
    const int32_t parsedPid = ParseTaggedHex(path, upper, u"PID_");
    if (vid)
        *vid = parsedVid;
    if (pid)
        *pid = parsedPid;
}

void LUpdateEngine::SetTiming(const Timing& newTiming)
{
    // This replaces every field, including the retry delay taken from the environment.
    m_timing = newTiming;
}

RunEnd LUpdateEngine::GetLastRunEnd() const
{
    // Two atomics, no allocation, so this still answers after a run that ran out of memory.
    return {RunFailure::Cause(m_lastRunCause.load()), m_lastRunWrote.load()};
}

RunFailure LUpdateEngine::GetLastRunFailure() const
{
    std::lock_guard<std::mutex> guard(m_lastFailureLock);
    return m_lastFailure;
}

std::string LUpdateEngine::GetSearchProblem() const
{
    std::lock_guard<std::mutex> guard(m_lastFailureLock);
    return m_searchProblem;
}

void LUpdateEngine::SetSearchProblem(const std::string& problem)
{
    std::lock_guard<std::mutex> guard(m_lastFailureLock);
    m_searchProblem = problem;
}

void LUpdateEngine::NoteFailure(RunFailure::Cause cause, int osError)
{
    // The first cause wins: a later failure caused by the first one leaves the root cause and its
    // osError in place.
    if (m_failure.Failed())
        return;
    m_failure.cause = cause;
    m_failure.osError = osError;
}

void LUpdateEngine::NoteStep(const char* step, int64_t block)
{
    // The same first-wins rule applies to the step and block.
    if (!m_failure.step.empty())
        return;
    m_failure.step = step;
    m_failure.block = block;
}

void LUpdateEngine::NoteRefused(int answered, int expected)
{
    NoteFailure(RunFailure::Cause::Refused);
    m_failure.answered = answered;
    m_failure.expected = expected;
}

void LUpdateEngine::Sleep(uint32_t milliseconds)
{
    // An injected sleep goes first. On the search thread the pause goes through SearchPause, and
    // any other thread sleeps plainly.
    if (m_timing.sleep)
        m_timing.sleep(milliseconds);
    else if (IsOnSearchThread())
        SearchPause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool LUpdateEngine::EnumerateHidDevices(std::vector<HidLibrary::DeviceInfo>& out)
{
    out.clear();
    // False when no library is bound, as well as when enumeration fails.
    return m_hid && m_hid->Enumerate(out);
}

VXRESULT LUpdateEngine::FindUpdateModeInterfaces(const DeviceDefinition& definition,
                                                 std::vector<HidLibrary::DeviceInfo>& matches)
{
    matches.clear();
    std::vector<HidLibrary::DeviceInfo> devices;
    if (!EnumerateHidDevices(devices))
    {
        if (EngineLog::IsOn())
            EngineLog::Print("search: the HID devices cannot be listed");
        return E_FAIL;
    }
    const bool log = EngineLog::IsOn();
    if (log)
        EngineLog::Print("search: %zu HID devices, looking for %04x:%04x", devices.size(),
                         unsigned(definition.updateModeVid), unsigned(definition.updateModePid));
    for (HidLibrary::DeviceInfo& device : devices)
    {
        // Only the update-mode vendor and product are compared; release number and interface are
        // only logged.
        const bool match = int32_t(device.vendorId) == definition.updateModeVid &&
                           int32_t(device.productId) == definition.updateModePid;
        if (log)
            EngineLog::Print("search:   %04x:%04x release %04x %s%s", unsigned(device.vendorId),
                             unsigned(device.productId), unsigned(device.releaseNumber), device.path.c_str(),
                             match ? "  <- matches" : "");
        if (match)
            matches.push_back(std::move(device));
    }
    return matches.empty() ? E_FAIL : S_OK;
}

VXRESULT LUpdateEngine::FindUpdateModeInterface(const DeviceDefinition& definition, String& path)
{
    std::vector<HidLibrary::DeviceInfo> matches;
    if (FAILED(FindUpdateModeInterfaces(definition, matches)))
        return E_FAIL;
    path = String(matches.front().path.c_str());
    return S_OK;
}

// Picks in three tiers: the same path (and the same serial, when one is known), then the same
// serial at any path, then the only match or the first match when nothing identifies the choice.
// Worked example: the chosen controller was at path A with serial S, and now B has S and C has T.
// The first tier fails and the second picks B. With other serials at both B and C, it fails.
VXRESULT LUpdateEngine::FindChosenInterface(const DeviceDefinitionEx& chosen, String& path)
{
    std::vector<HidLibrary::DeviceInfo> matches;
    if (FAILED(FindUpdateModeInterfaces(chosen, matches)))
        return E_FAIL;
    const HidLibrary::DeviceInfo* found = nullptr;
    for (const HidLibrary::DeviceInfo& match : matches)
        if (!chosen.path.empty() && match.path == chosen.path &&
            (chosen.serial.empty() || match.serial == chosen.serial))
        {
            found = &match;
            break;
        }
    // Back from a reset it may be listed at another path; its serial still names it.
    for (size_t i = 0; !found && !chosen.serial.empty() && i < matches.size(); ++i)
        if (matches[i].serial == chosen.serial)
            found = &matches[i];
    // Without a known identity, or with a lone controller of its kind left, that one is meant.
    if (!found && ((chosen.path.empty() && chosen.serial.empty()) || matches.size() == 1))
        found = &matches.front();
    if (!found)
    {
        if (EngineLog::IsOn())
            EngineLog::Print("search: the chosen controller %s is not among the %zu present",
                             chosen.path.c_str(), matches.size());
        return E_FAIL;
    }
    if (EngineLog::IsOn())
        EngineLog::Print("search: the chosen controller is at %s", found->path.c_str());
    path = String(found->path.c_str());
    return S_OK;
}

VXRESULT LUpdateEngine::ConnectWithRetry(const DeviceDefinition& definition, String& path)
{
    // At most kConnectAttempts tries. Each failed try, the last included, waits retryDelayMs, and
    // cancellation is checked before each try.
    for (uint32_t attempt = 0; attempt < kConnectAttempts; ++attempt)
    {
        if (m_cancelRequested.load() || IsSearchCancelled())
            return E_FAIL;
        if (SUCCEEDED(FindUpdateModeInterface(definition, path)))
            return S_OK;
        Sleep(m_timing.retryDelayMs);
    }
    return E_FAIL;
}

VXRESULT LUpdateEngine::ConnectToChosen(const DeviceDefinitionEx& chosen, String& path)
{
    for (uint32_t attempt = 0; attempt < kConnectAttempts; ++attempt)
    {
        if (m_cancelRequested.load() || IsSearchCancelled())
            return E_FAIL;
        if (SUCCEEDED(FindChosenInterface(chosen, path)))
            return S_OK;
        Sleep(m_timing.retryDelayMs);
    }
    return E_FAIL;
}

bool LUpdateEngine::LockForQuery(DeviceLock& lock, bool* busy)
{
    if (busy)
        *busy = false;
    const std::string path(m_devicePath.ToUTF8().GetData());
    // Busy means another run holds the controller, so nothing is sent to it. Unusable means the
    // lock could not be used at all, and busy stays false so callers can tell the two apart.
    switch (lock.Take(path, false))
    {
    case DeviceLock::Outcome::Taken:
        return true;
    case DeviceLock::Outcome::Busy:
        if (busy)
            *busy = true;
        if (EngineLog::IsOn())
            EngineLog::Print("search: %s is being updated by another run; nothing is sent to it",
                             path.c_str());
        return false;
    case DeviceLock::Outcome::Unusable:
        break;
    }
    if (EngineLog::IsOn())
        EngineLog::Print("search: %s is left alone: %s", path.c_str(), lock.GetProblem().c_str());
    return false;
}

bool LUpdateEngine::OpenDevice()
{
    // Nested opens share the handle, and each must be matched by one CloseDevice.
    if (m_openCount > 0)
    {
        ++m_openCount;
        return true;
    }
    // A count left below zero is reset before a real open.
    m_openCount = 0;
    if (!m_hid || m_devicePath.IsEmpty())
        return false;
    errno = 0;
    m_deviceHandle = m_hid->openPath(m_devicePath.ToUTF8().GetData());
    if (!m_deviceHandle)
    {
        // errno is kept at once, before later calls change it, for NoteOpenFailed.
        m_openError = errno;
        return false;
    }
    m_openCount = 1;
    return true;
}

void LUpdateEngine::CloseDevice()
{
    if (m_openCount <= 0)
        return;
    // Only the close that brings the count to zero releases the handle.
    if (--m_openCount > 0)
        return;
    if (m_deviceHandle && m_hid)
        m_hid->close(m_deviceHandle);
    m_deviceHandle = nullptr;
}

LUpdateEngine::DeviceOpenScope::DeviceOpenScope(LUpdateEngine& engine)
    : m_engine(engine), m_open(engine.OpenDevice())
{
}

LUpdateEngine::DeviceOpenScope::~DeviceOpenScope()
{
    if (m_open)
        m_engine.CloseDevice();
}

bool LUpdateEngine::DrainInput()
{
    uint8_t input[kMaxTransferLength];
    for (int i = 0; i < kMaxDrainedReports; ++i)
    {
        errno = 0;
        // A time-out of 0 returns at once: 0 means nothing was waiting, and the drain is done.
        const int read = m_hid->readTimeout(m_deviceHandle, input, sizeof input, 0);
        if (read == 0)
            return true;
        if (read < 0)
        {
            NoteFailure(RunFailure::Cause::ReadFailed, errno);
            return false;
        }
        if (EngineLog::ShowsExchanges())
            EngineLog::PrintBytes("in (answers nothing, dropped)", input, size_t(read));
    }
    // A 257th waiting report is taken as a device that never stops sending.
    NoteFailure(RunFailure::Cause::InputFlood);
    return false;
}

VXRESULT LUpdateEngine::WriteReport(const uint8_t* request, uint32_t requestLength)
{
    // Zero-filled, so every byte after the request is 0.
    uint8_t report[kReportSize] = {};
    // Byte 0 is the report id, always 0.
    if (requestLength > 0)
        std::memcpy(report + 1, request, requestLength);
    // Anything short of the whole report leaves the device with a part of a command.
    errno = 0;
    const int written = m_hid->write(m_deviceHandle, report, kReportSize);
    // Only the whole report counts; a short one records how many bytes did go out.
    if (written == int(kReportSize))
        return S_OK;
    if (written < 0)
    {
        NoteFailure(RunFailure::Cause::WriteFailed, errno);
    }
    else
    {
        NoteFailure(RunFailure::Cause::ShortWrite);
        m_failure.count = written;
    }
    return E_FAIL;
}

VXRESULT LUpdateEngine::SendReport(const uint8_t* request, uint32_t requestLength)
{
    // Checks the request against the report size, the null cases and an open handle before
    // anything touches the device.
    if (requestLength > kMaxTransferLength || (requestLength > 0 && !request) || !m_hid || !m_deviceHandle)
        return E_FAIL;
    // Every request first reads away what is waiting: a reply sent twice, or one that came after
    // its time-out, would otherwise be taken as this request's answer, and a refusal of this
    // request as the next one's. One read that returns at once costs little next to a report.
    if (!DrainInput())
        return E_FAIL;
    return WriteReport(request, requestLength);
}

VXRESULT LUpdateEngine::TransferReport(const uint8_t* request, uint32_t requestLength, uint8_t* reply,
                                       uint32_t replyLength)
{
    if (replyLength > kMaxTransferLength || (replyLength > 0 && !reply))
        return E_FAIL;
    if (FAILED(SendReport(request, requestLength)))
        return E_FAIL;
    if (EngineLog::ShowsExchanges())
        EngineLog::PrintBytes("out", request, requestLength);
    // The input report carries no report-id byte: reply byte i is input byte i.
    uint8_t input[kMaxTransferLength];
    errno = 0;
    const int read = ReadReply(input, sizeof input);
    if (read <= 0)
    {
        // A read of 0 is a time-out and is recorded with the time-out it waited. A negative read
        // is an error with errno.
        if (read == 0)
        {
            NoteFailure(RunFailure::Cause::NoReply);
            m_failure.timeoutMs = m_timing.exchangeTimeoutMs;
        }
        else
        {
            NoteFailure(RunFailure::Cause::ReadFailed, errno);
        }
        if (EngineLog::ShowsExchanges())
            EngineLog::Print("in  nothing (%s)", read == 0 ? "time-out" : "read failed");
        return E_FAIL;
    }
    if (EngineLog::ShowsExchanges())
        EngineLog::PrintBytes("in ", input, size_t(read));
    if (replyLength > 0)
    {
        // A short reply reads as zeros beyond its end.
        if (uint32_t(read) < replyLength)
            std::memset(input + read, 0, replyLength - uint32_t(read));
        std::memcpy(reply, input, replyLength);
    }
    return S_OK;
}

int LUpdateEngine::ReadReply(uint8_t* input, size_t size)
{
    const int timeoutMs = int(m_timing.exchangeTimeoutMs);
    if (!IsOnSearchThread())
        return m_hid->readTimeout(m_deviceHandle, input, size, timeoutMs);
    // A search waits in short steps, so that a cancelled one (the window closing) stops at once;
    // a reply that comes meanwhile is read as it would be in one wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Example: a 1000 ms time-out becomes up to twenty 50 ms reads, the last one shorter.
    // Cancellation reads as a time-out.
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0 || IsSearchCancelled())
            return 0;
        const int read = m_hid->readTimeout(m_deviceHandle, input, size,
                                            int(std::min<long long>(left, kSearchReadStepMs)));
        if (read != 0)
            return read;
    }
}

VXRESULT LUpdateEngine::BeginRun(int32_t& selected, std::shared_ptr<const ImageBytes>& image)
{
    // Each run starts with a clean failure record; controllerWritten stays false until something
    // changing is sent.
    m_updateResult = UpdateResultRunning;
    m_failure = RunFailure();
    selected = m_selectedDevice.load();
    DeviceDefinitionEx entry;
    if (selected < 0 || !CopyFoundDevice(uint32_t(selected), entry))
    {
        NoteFailure(RunFailure::Cause::NotFound);
        return E_FAIL;
    }
    // The controller the search chose, not merely the first of its kind.
    const VXRESULT result = ConnectToChosen(entry, m_devicePath);
    if (FAILED(result))
    {
        NoteFailure(RunFailure::Cause::NotFound);
        if (m_cancelRequested.load())
            m_failure.detail = "the search was cancelled";
        return result;
    }
    // The bytes read when the image was checked and shown; the path is not read again.
    if (!m_runImage || m_runImage->empty())
    {
        NoteFailure(RunFailure::Cause::ImageUnreadable);
        m_failure.detail = "no usable image was read";
        SetFirmwareFileState(FirmwareFileStateInvalid);
        return E_FAIL;
    }
    image = m_runImage;
    // One update per controller on the machine: taken before the first request that changes it.
    const std::string device(m_devicePath.ToUTF8().GetData());
    // The lock is taken last. A run that fails before it has only searched and checked, and has
    // sent nothing that changes the controller.
    const DeviceLock::Outcome locked = m_runLock.Take(device, true);
    if (locked != DeviceLock::Outcome::Taken)
    {
        NoteFailure(RunFailure::Cause::InUse);
        if (locked == DeviceLock::Outcome::Unusable)
            m_failure.detail = m_runLock.GetProblem();
        if (EngineLog::IsOn())
            EngineLog::Print("update: %s: %s", device.c_str(), m_failure.Describe().c_str());
        return E_FAIL;
    }
    if (EngineLog::IsOn())
        EngineLog::Print("update: begins at %s with %s, %zu bytes", device.c_str(),
                         m_runImagePath.ToUTF8().GetData(), image->size());
    return S_OK;
}

void LUpdateEngine::NoteOpenFailed()
{
    NoteFailure(RunFailure::Cause::OpenFailed, m_openError);
}

void LUpdateEngine::EndRunThatThrew(const char* reason, bool outOfMemory) noexcept
{
    // The lock goes first, since it needs no memory and must not outlive the run.
    m_runLock.Release();
    // Plain values only until the run's end is recorded: memory may have run out.
    NoteFailure(outOfMemory ? RunFailure::Cause::OutOfMemory : RunFailure::Cause::Aborted);
    try
    {
        if (m_failure.cause == RunFailure::Cause::Aborted && m_failure.detail.empty())
            m_failure.detail = reason;
    }
    catch (...)
    {
        // Described without its reason.
    }
    try
    {
        EndRun(E_FAIL, false, m_selectedDevice.load());
    }
    catch (...)
    {
        // EndRun could not finish: the run still ends as a failure, the device taken as failed.
        m_lastRunCause = int32_t(m_failure.cause);
        m_lastRunWrote = m_failure.controllerWritten;
        LUpdateEngineInterface::EndRunThatThrew(reason, outOfMemory);
    }
}

void LUpdateEngine::KeepLastFailure() noexcept
{
    // The atomics come before the copy, which may throw, so RunEnd is right in every case.
    m_lastRunCause = int32_t(m_failure.cause);
    m_lastRunWrote = m_failure.controllerWritten;
    std::lock_guard<std::mutex> guard(m_lastFailureLock);
    try
    {
        m_lastFailure = m_failure;
    }
    catch (...)
    {
        // Short of memory for its texts: the plain values stand, without step and detail.
        m_lastFailure.cause = m_failure.cause;
        m_lastFailure.block = m_failure.block;
        m_lastFailure.osError = m_failure.osError;
        m_lastFailure.count = m_failure.count;
        m_lastFailure.timeoutMs = m_failure.timeoutMs;
        m_lastFailure.answered = m_failure.answered;
        m_lastFailure.expected = m_failure.expected;
        m_lastFailure.controllerWritten = m_failure.controllerWritten;
        m_lastFailure.step.clear();
        m_lastFailure.detail.clear();
    }
}

VXRESULT LUpdateEngine::EndRun(VXRESULT result, bool cancelled, int32_t selected)
{
    // Before the completion is posted: the refresh that follows it queries the device.
    m_runLock.Release();
    SetLastRunComplete(SUCCEEDED(result) && !cancelled);
    if (SUCCEEDED(result))
        m_failure.cause = RunFailure::Cause::None;
    KeepLastFailure();
    if (EngineLog::IsOn())
    {
        // The log is the only thing here that needs memory: without it the run still ends.
        try
        {
            if (FAILED(result))
                EngineLog::Print("update: failed: %s%s", m_failure.Describe().c_str(),
                                 m_failure.controllerWritten ? ""
                                                             : "; nothing was written to the controller");
            else
                EngineLog::Print("update: %s",
                                 cancelled ? "cancelled; the controller stays in update mode" : "succeeded");
        }
        catch (const std::bad_alloc&)
        {
        }
    }
    if (FAILED(result))
    {
        m_updateResult = UpdateResultFailed;
        // A controller this program could not go on with (its memory ran out) is not out of reach.
        int32_t status = DeviceFailureDeviceAccess;
        // Maps the cause to the entry's status: InUse and OutOfMemory each get their own status,
        // and everything else counts as failed access.
        if (m_failure.cause == RunFailure::Cause::InUse)
            status = DeviceFailureInUse;
        else if (m_failure.cause == RunFailure::Cause::OutOfMemory)
            status = DeviceFailureSystem;
        if (selected >= 0)
            SetFoundDeviceStatus(uint32_t(selected), status);
        SetDeviceState(DeviceStateDeviceFailed);
        PostUpdateCompleted(false);
        return result;
    }
    if (cancelled)
    {
        // A cancelled run returns E_ABORT and leaves the state at InUpdateMode.
        m_updateResult = UpdateResultCancelled;
        SetDeviceState(DeviceStateInUpdateMode);
        PostUpdateCompleted(false);
        return E_ABORT;
    }
    m_updateResult = UpdateResultSucceeded;
    // The device leaves update mode; the refresh after completion finds it again.
    SetDeviceState(DeviceStateNotInUpdateMode);
    PostUpdateCompleted(true);
    return S_OK;
}

const String& LUpdateEngine::NoProgressText()
{
    // One empty string made once and returned by reference, so posting progress builds no new
    // text.
    static const String text;
    return text;
}

void LUpdateEngine::ReportProgress(uint64_t total, uint64_t done)
{
    // A fraction from 0 to 1. Done reaching total, or a total of 0, gives 1. Example: 300 of 1200
    // bytes gives 0.25.
    const double fraction = done < total ? (double(done) * 100.0 / double(total)) * 0.01 : 1.0;
    PostUpdateProgress(0, fraction, true, -1, false, NoProgressText());
    if (EngineLog::IsOn())
    {
        // Every fifth percent, so a long run shows that it goes on without flooding the log.
        const int32_t step = int32_t(fraction * 20.0);
        if (done == 0 || step != m_loggedProgressStep)
            EngineLog::Print("update: %d%% (%llu of %llu bytes)", int(fraction * 100.0),
                             (unsigned long long)done, (unsigned long long)total);
        m_loggedProgressStep = step;
    }
}
