// A fake engine for the processor and the application: records the calls it gets, and its
// device search, update mode and run end as the test chooses.
#pragma once

#include "Engine/UpdateEngineInterface.h"
#include "VXFramework/Platform/Clock.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace apptest
{

// Converts through UTF-8 to std::string, so recorded command lines and paths can be compared with
// plain string literals.
inline std::string Narrow(const VX::String& text)
{
    return text.ToUTF8().GetData();
}

using namespace VX;

class RecordingEngine : public LUpdateEngineInterface
{
public:
    // What the fake does.
    VXRESULT initializeResult = S_OK;
    VXRESULT startWorkerResult = S_OK;
    // Read only by the constructor, so assigning it afterwards changes nothing; SetInitialState
    // sets both it and the current state.
    DeviceState initialState = DeviceStateNoDeviceDefined;
    DeviceState stateAfterRefresh = DeviceStateInUpdateMode;
    std::function<void()> onRefresh; // runs inside RefreshDevices
    bool fileExists = true;
    bool newer = true;
    // Decides EnterUpdateMode's return: EnteringUpdateMode gives S_OK, InUpdateMode gives S_FALSE,
    // and any other state, the default DeviceFailed included, gives E_NOTIMPL.
    DeviceState stateAfterEnter = DeviceStateDeviceFailed;
    // How the device moves between modes (this program's engine's); onEnter runs inside
    // EnterUpdateMode, before it changes the state.
    ModeTransitionType transitionType = ModeTransitionPolledEntryAndReset;
    std::function<void()> onEnter;
    VXRESULT startResult = S_OK;
    // While a run is active, a failed entry keeps it going and the first succeeding one ends it.
    std::deque<VXRESULT> waitResults; // one per WaitForUpdate call; S_OK when used up
    UpdateResult resultAfterRun = UpdateResultSucceeded;
    // The version the device reports once a run has ended; by default the image's (1.10).
    FirmwareVersion versionAfterRun{1, 10, 0, 0, u"1.10"};
    // When set, each failed WaitForUpdate advances this clock by the time waited (as a real wait
    // would), and a run reports progress once every progressEvery waits (0: never).
    IClock* clock = nullptr;
    // For example, 3 with five failing waits in a run posts progress on the third wait only.
    int progressEvery = 0;
    // One answer per RefreshSelectedDevice call: its result and, when it succeeds, the device
    // state it leaves; E_NOTIMPL once used up. onRefreshSelected runs inside each call.
    std::deque<std::pair<VXRESULT, DeviceState>> selectedRefreshes;
    std::function<void()> onRefreshSelected;

    // What it saw.
    std::vector<std::string> calls;
    // Appended on every SetDeviceDefinitions call and never cleared, so repeated calls accumulate.
    std::vector<DeviceDefinition> definitions;
    std::vector<std::string> firmwarePaths;
    std::vector<uint32_t> waitTimes;
    std::string initializedWith;

    RecordingEngine() { m_state = initialState; }

    void SetInitialState(DeviceState state) { m_state = initialState = state; }
    // Unlike SetDeviceState, this is not recorded in calls, so a test can move the device unseen
    // by its own checks.
    void ForceState(DeviceState state) { m_state = state; }

    VXRESULT Initialize(const String commandLine) override
    {
        calls.push_back("Initialize");
        initializedWith = Narrow(commandLine);
        return initializeResult;
    }
    VXRESULT StartWorker() override
    {
        calls.push_back("StartWorker");
        return startWorkerResult;
    }
    DeviceState GetDeviceState() override { return m_state; }
    ModeTransitionType GetModeTransitionType() override { return transitionType; }
    void SetDeviceState(DeviceState state) override
    {
        calls.push_back("SetDeviceState " + std::to_string(int(state)));
        m_state = state;
    }
    VXRESULT SetDeviceDefinitions(const Array<DeviceDefinition>& list) override
    {
        calls.push_back("SetDeviceDefinitions");
        for (int32_t i = 0; i < list.GetCount(); ++i)
            definitions.push_back(list.GetAt(uint32_t(i)));
        // After new definitions the device counts as not found until RefreshDevices or a finished
        // search applies stateAfterRefresh.
        m_state = DeviceStateNoDeviceFound;
        return S_OK;
    }
    VXRESULT RefreshDevices() override
    {
        calls.push_back("RefreshDevices");
        // Runs before the state changes, so the hook still sees the state from before the refresh.
        if (onRefresh)
            onRefresh();
        m_state = stateAfterRefresh;
        return S_OK;
    }
    // The background search as the test drives it: it looks until the test delivers its listing.
    VXRESULT StartDeviceSearch() override
    {
        calls.push_back("StartDeviceSearch");
        // A refused start is still recorded in calls, and onRefresh does not run for it.
        if (m_state == DeviceStateScanning || m_state == DeviceStateEnteringUpdateMode ||
            m_state == DeviceStateUpdating)
            return E_FAIL;
        if (onRefresh)
            onRefresh();
        m_state = DeviceStateScanning;
        return S_OK;
    }
    VXRESULT FinishDeviceSearch() override
    {
        calls.push_back("FinishDeviceSearch");
        // Succeeds only after a StartDeviceSearch left Scanning, and ends in the same
        // stateAfterRefresh as RefreshDevices.
        if (m_state != DeviceStateScanning)
            return E_FAIL;
        m_state = stateAfterRefresh;
        return S_OK;
    }
    // Only recorded: the state stays Scanning.
    void CancelDeviceSearch() override { calls.push_back("CancelDeviceSearch"); }
    VXRESULT EnterUpdateMode() override
    {
        calls.push_back("EnterUpdateMode");
        if (onEnter)
            onEnter();
        m_state = stateAfterEnter;
        if (m_state == DeviceStateEnteringUpdateMode)
            return S_OK;
        return m_state == DeviceStateInUpdateMode ? S_FALSE : E_NOTIMPL;
    }
    // Counts as newer only once SetFirmwareFile or CheckFirmwareFile found the file, whatever
    // newer says.
    bool IsFirmwareFileNewer() override { return newer && m_fileState == FirmwareFileStateVersionKnown; }
    VXRESULT StartUpdate() override
    {
        calls.push_back("StartUpdate");
        // A failing startResult is returned without changing the state or starting a run.
        if (m_state != DeviceStateInUpdateMode)
            return E_FAIL;
        if (SUCCEEDED(startResult))
        {
            m_state = DeviceStateUpdating;
            m_running = true;
        }
        return startResult;
    }
    VXRESULT WaitForUpdate(uint32_t timeoutMs) override
    {
        calls.push_back("WaitForUpdate");
        waitTimes.push_back(timeoutMs);
        VXRESULT r = S_OK;
        if (!waitResults.empty())
        {
            r = waitResults.front();
            waitResults.pop_front();
        }
        // Advancing the clock keeps code that measures elapsed time on the test's clock moving as
        // if the wait had really lasted.
        if (FAILED(r) && clock)
            clock->Sleep(timeoutMs);
        // m_waits counts only failed waits during a run and is never reset, so the count carries
        // from one run into the next.
        if (FAILED(r) && m_running && progressEvery > 0 && ++m_waits % progressEvery == 0)
            PostUpdateProgress(0, 0.5, true, -1, false, String());
        // A success with no active run returns without touching state or result.
        if (SUCCEEDED(r) && m_running)
        {
            m_running = false;
            // A cancel overrides resultAfterRun. Only a success leaves NotInUpdateMode; a failure
            // or cancel leaves the device in update mode.
            m_result = m_cancelled ? UpdateResultCancelled : resultAfterRun;
            m_state =
                m_result == UpdateResultSucceeded ? DeviceStateNotInUpdateMode : DeviceStateInUpdateMode;
        }
        return r;
    }
    VXRESULT CancelUpdate() override
    {
        calls.push_back("CancelUpdate");
        // Only marks the cancel; the run ends, as cancelled, at the next successful WaitForUpdate.
        if (m_state != DeviceStateUpdating)
            return E_FAIL;
        m_cancelled = true;
        return S_OK;
    }
    UpdateResult GetUpdateResult(bool reset) override
    {
        const UpdateResult r = m_result;
        // Clears only results comparing greater than UpdateResultRunning, so None or Running is
        // returned and kept as it is.
        if (reset && r > UpdateResultRunning)
            m_result = UpdateResultNone;
        return r;
    }
    FirmwareFileState GetFirmwareFileState() override { return m_fileState; }
    VXRESULT GetFirmwareVersion(FirmwareVersion& out) override
    {
        // The image's version is filled in even when the file state makes the call fail.
        out = FirmwareVersion{1, 10, 0, 0, u"1.10"};
        return m_fileState == FirmwareFileStateVersionKnown ? S_OK : E_FAIL;
    }
    int32_t GetSelectedDeviceIndex() override { return 0; }
    VXRESULT GetDeviceVersion(uint32_t, FirmwareVersion& out) override
    {
        // Before any result (None), the device reports 1.3, older than the image's 1.10. After a
        // run it reports versionAfterRun, and after a reset through GetUpdateResult(true) it
        // reports 1.3 again.
        out = m_result == UpdateResultNone ? FirmwareVersion{1, 3, 0, 0, u"1.3"} : versionAfterRun;
        return S_OK;
    }
    VXRESULT SetFirmwareFile(const String path) override
    {
        calls.push_back("SetFirmwareFile");
        firmwarePaths.push_back(Narrow(path));
        // Same effect as CheckFirmwareFile: both record the path and set the file state from
        // fileExists.
        m_fileState = fileExists ? FirmwareFileStateVersionKnown : FirmwareFileStateInvalid;
        return fileExists ? S_OK : E_FAIL;
    }
    VXRESULT CheckFirmwareFile(const String path) override
    {
        calls.push_back("CheckFirmwareFile");
        firmwarePaths.push_back(Narrow(path));
        m_fileState = fileExists ? FirmwareFileStateVersionKnown : FirmwareFileStateInvalid;
        return fileExists ? S_OK : E_FAIL;
    }

    // The rest is not used by the processor.
    VXRESULT GetFoundDevices(Array<DeviceDefinition>&) override { return E_NOTIMPL; }
    VXRESULT RefreshSelectedDevice() override
    {
        calls.push_back("RefreshSelectedDevice");
        if (onRefreshSelected)
            onRefreshSelected();
        if (selectedRefreshes.empty())
            return E_NOTIMPL;
        // Takes one scripted answer. A failed answer leaves the state as it was.
        const auto [result, state] = selectedRefreshes.front();
        selectedRefreshes.pop_front();
        if (SUCCEEDED(result))
            m_state = state;
        return result;
    }
    int CallCount(const std::string& name) const
    {
        int count = 0;
        for (const auto& c : calls)
            count += c == name;
        return count;
    }
    VXRESULT DoEnterUpdateMode() override { return E_NOTIMPL; }
    VXRESULT RefreshDeviceList() override { return E_NOTIMPL; }
    uint32_t GetFoundDeviceCount() override { return 0; }
    bool IsDeviceInUpdateMode(uint32_t) override { return false; }
    VXRESULT GetDeviceStatus(uint32_t, int32_t*) override { return E_NOTIMPL; }
    VXRESULT RunUpdate() override { return E_NOTIMPL; }

    bool Called(const std::string& name) const
    {
        for (const auto& c : calls)
            if (c == name)
                return true;
        return false;
    }

private:
    DeviceState m_state;
    FirmwareFileState m_fileState = FirmwareFileStateNone;
    UpdateResult m_result = UpdateResultNone;
    // Set by a successful StartUpdate and cleared by the first successful wait; progress posting
    // and the end of a run depend on it.
    bool m_running = false;
    bool m_cancelled = false;
    int m_waits = 0;
};

} // namespace apptest
