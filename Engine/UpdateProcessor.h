#pragma once

#include "Engine/UpdateEngineInterface.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

// Process exit statuses of the updater beyond the status road's 1 to 5. Scripts read them, so the
// values never change.
enum UpdaterExitStatus : int32_t
{
    ExitStatusSilentUpdateFailed = 6,     // "-SILENT": the update ran and failed
    ExitStatusSilentUpdateCancelled = 7,  // "-SILENT": the update ended cancelled
    ExitStatusSilentUpdateTimedOut = 8,   // "-SILENT": no end in time; the update was cancelled
    ExitStatusSilentUpdateNotStarted = 9, // "-SILENT": an update was wanted but could not start
    ExitStatusNoWindow = 10,              // the main window was wanted, but this build has none
};

// The updater's command line: owns the engine, gives it the device definition and the image, and
// decides between the window, the silent update and the status road.
class LUpdateProcessor : public virtual VX::LRefCountedObject
{
public:
    // The start-up result that ends the program without a window.
    static constexpr VX::VXRESULT QuitWithoutWindow = VX::QuitResultSilent;
    // How long the silent road waits for the update before it cancels it.
    static constexpr uint32_t SilentUpdateTimeoutMs = 600000;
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

    // The one option parser. Options are upper case with a leading "-"; value options end in "=".
    // Only the first occurrence in the line counts, found without regard to case.
    static bool GetCommandLineOption(const VX::String& commandLine, const VX::String& option,
                                     VX::String& value);

    void SetDeviceDefinitionsFromCommandLine();
    void SetFirmwareFileFromCommandLine();

private:
    bool HasOption(const char16_t* option) const;
    VX::String GetProgramFolder() const;
    // Waits for the silent update (cancelling it when the time runs out) and gives its exit status.
    int32_t FinishSilentUpdate(bool wanted, bool started);

    VX::String m_commandLine;
    VX::RCPtr<LUpdateEngineInterface> m_engine;
    bool m_allowDowngrade = false;
    bool m_hasProgramFolder = false;
    VX::String m_programFolder;
};
