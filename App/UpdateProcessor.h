#pragma once

#include "Engine/UpdateEngineInterface.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Platform/Clock.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <functional>

// Process exit statuses of the updater beyond the status road's 1 to 5. Scripts read them, so the
// values never change.
enum UpdaterExitStatus : int32_t
{
    ExitStatusSilentUpdateFailed = 6,     // "-SILENT": the update ran and failed
    ExitStatusSilentUpdateCancelled = 7,  // "-SILENT": the update ended cancelled (also by a signal)
    ExitStatusSilentUpdateTimedOut = 8,   // "-SILENT": the update stalled; it was cancelled
    ExitStatusSilentUpdateNotStarted = 9, // "-SILENT": an update was wanted but could not start
    // 10 is not used (it once meant a build without the main window).
    ExitStatusHandedOver = 11,               // another instance runs; it was handed the command line
    ExitStatusBadOption = 12,                // an option's value is not usable; nothing was touched
    ExitStatusSilentVersionNotReported = 13, // "-SILENT": the run ended, but not with the image's version
    // 14 to 17 are the framework's and the window road's (MFCFrameworkApp.h, Display.h, App/Application.h).
    // "-SILENT", "-RETURN_UPDATE_MODE_STATUS": another run (any instance, any user) is updating the
    // controller; nothing was sent to it.
    ExitStatusControllerInUse = 18,
};

// The updater's command line: owns the engine, gives it the device definition and the image, and
// decides between the window, the silent update and the status road.
class LUpdateProcessor : public virtual VX::LRefCountedObject
{
public:
    // The start-up result that ends the program without a window.
    static constexpr VX::VXRESULT QuitWithoutWindow = VX::QuitResultSilent;
    // How long the silent road waits for progress before it takes the update for stalled and
    // cancels it; counted from the last progress, so a large image is never cut off for its size.
    static constexpr uint32_t SilentUpdateTimeoutMs = 600000;
    // How often the wait drains the notification queues and looks for signals and stalls.
    static constexpr uint32_t SilentWaitSliceMs = 100;
    static constexpr int32_t DefaultProductId = 0x55;
    static const char16_t* const DefaultFirmwareImageName;

    // The controller's USB vendor id when the command line names none.
    static int32_t GetDefaultVendorId();

    LUpdateProcessor();
    // For tests: the engine to drive and the folder the default image is looked for in.
    LUpdateProcessor(VX::RCPtr<LUpdateEngineInterface> engine, const VX::String& programFolder);
    ~LUpdateProcessor() override;

    // 0: show the main window; QuitWithoutWindow: end without one; re-initialising after a failed
    // device passes the engine's result through. Throws when the engine cannot start.
    VX::VXRESULT Initialize(const VX::String& commandLine);
    VX::VXRESULT Reinitialize();

    bool GetAllowDowngrade() const { return m_allowDowngrade; }
    // 1 when the value was already the same, 0 when it changed.
    int SetAllowDowngrade(bool allow);

    VX::RCPtr<LUpdateEngineInterface> GetUpdateEngine() const { return m_engine; }

    // The framework's one option parser (whole arguments, any letter case; value options end in
    // "=", their value loses one pair of enclosing quotes; the first match counts).
    static bool GetCommandLineOption(const VX::String& commandLine, const VX::String& option,
                                     VX::String& value);
    // Whether the line asks for a run without a window ("-SILENT", "-SILENT_IF_UPDATE_NOT_NEEDED",
    // "-RETURN_UPDATE_MODE_STATUS"), and the exit status of a second instance with this line.
    static bool IsSilentCommandLine(const VX::String& commandLine);
    static int32_t GetHandOverExitStatus(const VX::String& commandLine);

    // Waits for a run the command line started to end, however long it takes: drains the
    // notification queues meanwhile, and cancels the run on a termination signal or once it has
    // made no progress for SilentUpdateTimeoutMs. Never returns while the worker holds the device.
    struct WaitOutcome
    {
        bool stalled = false;
        int signal = 0; // the signal that cancelled the run, 0 for none
    };
    WaitOutcome WaitForRunToEnd();

    // The clock of the stall time-out; tests pass a fake one (it must outlive its use).
    void SetClock(VX::IClock* clock);
    // What the wait calls between its slices; the default drains the application's queues.
    void SetPump(std::function<void()> pump);

    // The window road: the start-up search runs in the background, so that the window shows at
    // once, and the screen calls ContinueAfterStartupSearch once it has settled the search. Off
    // (and on every road without a window) the search runs inside Initialize.
    void SetSearchInBackground(bool background) { m_searchInBackground = background; }
    // True from a start-up search left to the background until ContinueAfterStartupSearch.
    bool IsStartupSearchPending() const { return m_startupSearchPending; }
    // What the start-up does once the controller was found: with -START_UPDATE_AUTOMATICALLY, an
    // update that is wanted is started, once the window that reports it is shown (SetWindowShown).
    // Acts once, for the start-up search only.
    void ContinueAfterStartupSearch();
    // The window road: the main window exists, its controls are built and it was shown and drawn.
    // An automatic start waits for this (no step of the window's start-up can then fail under a
    // run); one that is wanted by now begins here. The roads without a window start at once.
    void SetWindowShown();
    bool IsWindowShown() const { return m_windowShown; }

    void SetDeviceDefinitionsFromCommandLine();
    void SetFirmwareFileFromCommandLine();

    // Every id option present must be a decimal USB id from 1 to 65535; false (and the option
    // named on stderr) for the first one that is not.
    static bool CheckIdOptions(const VX::String& commandLine);
    // The id options and the image name (status 12 when one is refused); a second instance
    // checks the same before it hands its command line over.
    static bool CheckOptionValues(const VX::String& commandLine);

private:
    bool HasOption(const char16_t* option) const;
    VX::String GetProgramFolder() const;
    // Waits for the silent update and gives its exit status.
    int32_t FinishSilentUpdate(bool wanted, bool started);
    // Whether the device, after a run that ended well, reports the image's version.
    bool DeviceReportsImageVersion();
    void EndTerminationDeferral();
    // Starts the update for -SILENT or -START_UPDATE_AUTOMATICALLY; true when the engine took it.
    bool StartAsAsked(LUpdateEngineInterface::DeviceState state);
    // -START_UPDATE_AUTOMATICALLY on the window road: starts the update once the window is shown,
    // if the controller and the image still want it then.
    void StartAutomaticallyWhenShown();
    // Why the last start was refused, as a parenthesis to put in a message ("" when no reason is known).
    const char* StartRefusalReason() const;

    VX::String m_commandLine;
    VX::RCPtr<LUpdateEngineInterface> m_engine;
    bool m_allowDowngrade = false;
    bool m_hasProgramFolder = false;
    VX::String m_programFolder;
    VX::IClock* m_clock;
    std::function<void()> m_pump;
    // Signals are held back from just before a run is started until it has ended.
    bool m_deferringTermination = false;
    bool m_searchInBackground = false;
    bool m_startupSearchPending = false;
    // The window road's automatic start waits for the window.
    bool m_startWhenShown = false;
    bool m_windowShown = false;
    // The engine's answer to the last start.
    VX::VXRESULT m_startResult = VX::S_OK;
};
