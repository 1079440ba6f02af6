#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "Engine/DeviceLock.h"
#include "Engine/HidLibrary.h"
#include "Engine/RecordProtocol.h"
#include "Engine/RunFailure.h"
#include "Engine/UpdateEngineInterface.h"

// The concrete base of the engines: the found-device list, the HID transport (hidapi loaded at run
// time) and the search for a controller in update mode. FindDevice and RunUpdate of this class are
// the record-protocol engine's; the controller's engine overrides them.
class LUpdateEngine : public LUpdateEngineInterface, public IRunFailureSource
{
public:
    // One found device: the definition it was found by and what the search learnt about it.
    struct DeviceDefinitionEx : public DeviceDefinition
    {
        DeviceDefinitionEx() = default;
        explicit DeviceDefinitionEx(const DeviceDefinition& definition) : DeviceDefinition(definition) {}
        DeviceDefinitionEx(const DeviceDefinitionEx&) = default;
        DeviceDefinitionEx& operator=(const DeviceDefinitionEx&) = default;
        virtual ~DeviceDefinitionEx() = default;

        FirmwareVersion version;
        bool inUpdateMode = false;
        // A DeviceFailureReason: 0 while usable, 4 once finding or updating it failed, 5 while
        // another run holds it.
        int32_t status = DeviceFailureNoReason;
        // Which device the search chose, kept through the run so that it talks to that one even
        // with an identical controller beside it: the HID path, and the serial number where the
        // device has one. Empty where the search does not know them.
        std::string path;
        std::string serial;
    };

    // Where the engine's waits take their time from. Tests shorten the exchange time-out and
    // record the sleeps instead of sleeping.
    struct Timing
    {
        // Longest wait for one reply.
        uint32_t exchangeTimeoutMs = 5000;
        // Pause after each failed search of ConnectWithRetry.
        uint32_t retryDelayMs = 500;
        // Empty: a real sleep of the calling thread.
        std::function<void(uint32_t milliseconds)> sleep;
    };

    static constexpr uint32_t kReportSize = 65;
    static constexpr uint32_t kMaxTransferLength = 64;
    static constexpr uint32_t kConnectAttempts = 10;

    explicit LUpdateEngine(VX::ThreadOptions workerOptions = {});
    ~LUpdateEngine() override;

    VX::VXRESULT Initialize(const VX::String commandLine) override;
    VX::VXRESULT SetDeviceDefinitions(const VX::Array<DeviceDefinition>& definitions) override;
    VX::VXRESULT GetFoundDevices(VX::Array<DeviceDefinition>& out) override;
    VX::VXRESULT RefreshSelectedDevice() override;
    VX::VXRESULT DoEnterUpdateMode() override;
    VX::VXRESULT CancelUpdate() override;
    VX::VXRESULT RefreshDeviceList() override;
    uint32_t GetFoundDeviceCount() override;
    bool IsDeviceInUpdateMode(uint32_t index) override;
    VX::VXRESULT GetDeviceStatus(uint32_t index, int32_t* status) override;
    VX::VXRESULT GetDeviceVersion(uint32_t index, FirmwareVersion& out) override;
    // The record-protocol run (Engine/UpdateEngineBase.cpp).
    VX::VXRESULT RunUpdate() override;
    // The USB search by normal-mode ids and revision (Engine/UpdateEngineBase.cpp).
    virtual VX::VXRESULT FindDevice(DeviceDefinitionEx& device);
    // A USB revision in BCD as a version: 0x0213 gives 2.1.3; 0 gives all zero and no text.
    static void VersionFromBcd(uint16_t value, FirmwareVersion& out);

    // Vendor and product id from the "VID_xxxx" and "PID_xxxx" tags of a device path (any case);
    // a missing tag gives 0, a character that is no hex digit counts 0, a path that ends early
    // counts the missing digits as 0.
    static void ParseVidPid(const VX::String& path, int32_t* vid, int32_t* pid);

    void SetTiming(const Timing& timing);
    // Why the last run failed (cause None after a run that did not fail); any thread.
    RunFailure GetLastRunFailure() const override;
    RunEnd GetLastRunEnd() const override;
    std::string GetSearchProblem() const override;
    // The pause between searches that FLASHWRIGHT_CONNECT_RETRY_MS asks for (0 to 60000), else fallback.
    static uint32_t RetryDelayFromEnvironment(uint32_t fallback);
    // A time a test seam asks for: the variable's whole decimal milliseconds from lowest to highest,
    // else (unset, empty, not a number, out of range) fallback.
    static uint32_t MillisecondsFromEnvironment(const char* name, uint32_t lowest, uint32_t highest,
                                                uint32_t fallback);

protected:
    // Opens the device for its lifetime and undoes that one open at its end.
    class DeviceOpenScope
    {
    public:
        explicit DeviceOpenScope(LUpdateEngine& engine);
        DeviceOpenScope(const DeviceOpenScope&) = delete;
        DeviceOpenScope& operator=(const DeviceOpenScope&) = delete;
        ~DeviceOpenScope();
        bool IsOpen() const { return m_open; }

    private:
        LUpdateEngine& m_engine;
        bool m_open;
    };

    VX::VXRESULT BindHidLibrary();
    // The first present HID interface with the definition's update-mode ids; 0 and its path, or E_FAIL.
    VX::VXRESULT FindUpdateModeInterface(const DeviceDefinition& definition, VX::String& path);
    // Every present HID interface with the definition's update-mode ids, in enumeration order
    // (logged when the debug log is on); E_FAIL when there is none or the listing failed.
    VX::VXRESULT FindUpdateModeInterfaces(const DeviceDefinition& definition,
                                          std::vector<HidLibrary::DeviceInfo>& matches);
    // The interface of the chosen device: the one at its path (with its serial, when it has one),
    // else the one with its serial (a controller that came back at another path); a device known
    // by neither, or gone with exactly one interface of its kind left, is that one. E_FAIL when
    // none is present, or when several are and none is the chosen one.
    VX::VXRESULT FindChosenInterface(const DeviceDefinitionEx& chosen, VX::String& path);
    // Up to ten searches with a pause after each failed one; E_FAIL at once on a cancel request.
    VX::VXRESULT ConnectWithRetry(const DeviceDefinition& definition, VX::String& path);
    // The same for the chosen device.
    VX::VXRESULT ConnectToChosen(const DeviceDefinitionEx& chosen, VX::String& path);
    // Takes the device's lock shared for a query of the device at m_devicePath; false (logged) when
    // another run holds it or it cannot be taken, and then nothing may be sent.
    bool LockForQuery(DeviceLock& lock, bool* busy);
    void SetSearchProblem(const std::string& problem);
    // Every present HID device in enumeration order; false without a bound library or on failure.
    bool EnumerateHidDevices(std::vector<HidLibrary::DeviceInfo>& out);
    bool OpenDevice();
    void CloseDevice();
    // One request out, one reply in (each at most 64 bytes). Input already waiting (a reply sent
    // twice, one that came after its time-out) is read away first, so that only an answer sent
    // after this request is taken as its reply.
    VX::VXRESULT TransferReport(const uint8_t* request, uint32_t requestLength, uint8_t* reply,
                                uint32_t replyLength);
    // The write half alone, for a command that gets no reply.
    VX::VXRESULT SendReport(const uint8_t* request, uint32_t requestLength);
    // Posts the share done of a run: done / total, 1.0 once done reaches total.
    void ReportProgress(uint64_t total, uint64_t done);
    // The progress reports' text, always empty: one object, so that a report per block counts no
    // reference up and down.
    static const VX::String& NoProgressText();
    // The run's lock let go and the failure kept with the reason, then EndRun as far as it can go.
    void EndRunThatThrew(const char* reason, bool outOfMemory) noexcept override;
    // Sets the run's result and the device state, then posts the completion: a run's last steps.
    VX::VXRESULT EndRun(VX::VXRESULT result, bool cancelled, int32_t selected);
    // A run's first steps: the selected device connected, the image of StartUpdate at hand and the
    // device's lock taken for the run; the device is not told anything yet. EndRun lets the lock go.
    // The image is shared, not copied: its bytes never change once read.
    VX::VXRESULT BeginRun(int32_t& selected, std::shared_ptr<const ImageBytes>& image);
    void Sleep(uint32_t milliseconds);

    // The failure of the run under way: the first cause noted counts; the commands add their
    // step. Worker thread during a run.
    void NoteFailure(RunFailure::Cause cause, int osError = 0);
    void NoteStep(const char* step, int64_t block = -1);
    void NoteRefused(int answered, int expected);
    void NoteDetail(const std::string& detail) { m_failure.detail = detail; }
    // The device of the run could not be opened.
    void NoteOpenFailed();
    // Called before the first command that changes the controller.
    void NoteControllerWritten() { m_failure.controllerWritten = true; }

    // Found-device entries are read by the user-interface thread while a run updates them.
    bool CopyFoundDevice(uint32_t index, DeviceDefinitionEx& out);
    bool SetFoundDeviceStatus(uint32_t index, int32_t status);
    bool SetFoundDeviceVersion(uint32_t index, const FirmwareVersion& version);

    const HidLibrary* m_hid = nullptr;
    Timing m_timing;
    mutable std::mutex m_foundDevicesLock;
    VX::Array<DeviceDefinitionEx> m_foundDevices;
    hid_device_* m_deviceHandle = nullptr;
    VX::String m_devicePath;
    int32_t m_openCount = 0;
    // The image stream of the record run while it has one open.

    // State of the record run.
    int32_t m_checksumMode = 0;
    uint32_t m_regionBounds[4] = {0, 0, 0, 0};
    double m_linesRemaining = 0.0;
    double m_linesTotal = 0.0;

    // The record run's commands (Engine/UpdateEngineBase.cpp); each fails unless its reply passes.
    // The image is read whole and every record checked before anything is sent.
    VX::VXRESULT ParseRecordImage(const ImageBytes& bytes, RecordProtocol::Image& image);
    VX::VXRESULT ExchangeFrame(const RecordProtocol::Bytes& frame, uint8_t* reply, uint32_t replySize,
                               uint16_t replyPayload);
    VX::VXRESULT QueryDevice(RecordProtocol::DeviceReply& out);
    VX::VXRESULT QueryRegion(uint8_t type, RecordProtocol::RegionReply& out);
    // The type's region (asked for once per run) must hold the address.
    VX::VXRESULT CheckRegion(uint8_t type, uint16_t address);
    // WriteDataChunk frames, then WriteLastChunk.
    VX::VXRESULT SendRecord(const RecordProtocol::Record& record);
    VX::VXRESULT CommitRecord(uint8_t type, uint16_t address);
    VX::VXRESULT EndProgramming();
    void ReportRecordProgress();

private:
    // The progress step (of 5%) last written to the debug log.
    int32_t m_loggedProgressStep = -1;
    // The system's error of the last failed open.
    int m_openError = 0;
    RunFailure m_failure;
    // Held from BeginRun to EndRun: no other instance on the machine updates or queries the device.
    DeviceLock m_runLock;
    mutable std::mutex m_lastFailureLock;
    RunFailure m_lastFailure;
    // The last run's end as plain values, set before anything that may need memory.
    std::atomic<int32_t> m_lastRunCause{int32_t(RunFailure::Cause::None)};
    std::atomic<bool> m_lastRunWrote{false};
    // m_failure becomes the last run's failure; short of memory, without its texts.
    void KeepLastFailure() noexcept;
    std::string m_searchProblem;

    VX::VXRESULT WriteReport(const uint8_t* request, uint32_t requestLength);
    // One input report, waited for up to the exchange time-out; 0 when none came.
    int ReadReply(uint8_t* input, size_t size);
    // Discards input reports that are already waiting; false (and the cause noted) when reading
    // fails or input keeps coming.
    bool DrainInput();
};
