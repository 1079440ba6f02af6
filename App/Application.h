#pragma once

#include "App/UpdateProcessor.h"
#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>

// Exit statuses of a start-up that needs the window's display (beside UpdaterExitStatus and the
// framework's own): scripts read them, so the values never change.
constexpr int32_t ExitStatusCannotOpenDisplay = 16; // the display cannot be opened; nothing was done
constexpr int32_t ExitStatusNoControllerNoDisplay =
    17; // "-SILENT": no controller answered, and no display for the window
// The window failed once it was up (memory ran out while it drew, say); an update under way was
// run to its end without it first.
constexpr int32_t ExitStatusWindowFailed = 19;

namespace VX
{
class LControl;
class LControlFactory;
class LApplicationWindows;
class LWindowControlServices;
} // namespace VX

// The updater's application object: its names and settings files, when it may quit, and the
// start-up step that creates the update processor.
class LApplication : public VX::LApplicationBase<LApplication>
{
public:
    static VX::RCPtr<LApplication> Create(const VX::RCPtr<VX::LRefCountedObject>& resourceManager,
                                          const VX::RCPtr<VX::LRefCountedObject>& stringTable,
                                          const String& commandLine);

    LApplication(const VX::RCPtr<VX::LRefCountedObject>& resourceManager,
                 const VX::RCPtr<VX::LRefCountedObject>& stringTable, const String& commandLine,
                 const String& prefwardenFolder = String());
    ~LApplication() override;

    String GetSettingsVersion() override;
    String GetMainControlName() override;
    // 0: "AppSettings.ini" of the machine's folder, 1: "UserSettings.ini" of the user's folder,
    // opened on first use; 0 for any other kind or when the settings library is absent.
    int32_t GetSettingsFile(int32_t kind) override;
    int32_t GetRendererType() override;
    VX::VXRESULT RunApplicationStartup() override;
    // False while the firmware is being written.
    bool CanExit() override;
    // SIGXCPU: the CPU-time limit is reached and the kernel's SIGKILL follows at the hard limit, so
    // a running update is cancelled (the controller stays in update mode) rather than cut.
    bool StopWorkForSignal(int signal) override;
    // The drag cursors are the program's own pictures; the splitter, rotate and magnifier cursors
    // have none; every other name is the system's cursor.
    VX::Platform::CursorHandle GetCursor(const String& name) override;
    // The first window's status bar (the child "statusBar" of its top control); this program's
    // skin has none, so its status texts show nowhere.
    VX::RCPtr<VX::IStatusTextTarget> GetStatusBar() override;
    // A text of the application's own string table; empty when it has none of that id.
    static VX::String GetAppString(const VX::String& id);

    VX::RCPtr<LUpdateProcessor> GetUpdateProcessor() const { return m_processor; }

    // The program's control factory: it reads the skins only once a window may open.
    static VX::RCPtr<VX::LControlFactory> CreateControlFactory();

    // Read by the framework's entry before the application exists (the processor's options).
    static bool IsSilentCommandLine(const String& commandLine);
    static int32_t GetHandOverExitStatus(const String& commandLine);
    // A second instance refuses bad ids itself (ExitStatusBadOption) rather than hand them over.
    static int32_t CheckCommandLineBeforeHandOver(const String& commandLine);

    // An update under way goes on to its end without the window (the device is never left
    // half-written for a lost window); then the settings are saved and the program ends with
    // Platform::ExitCodeDisplayLost, having said how the update ended.
    [[noreturn]] void OnDisplayLost() override;

    // The main window is shown and drawn, and its loop is set up: an automatic update may begin
    // now, never before.
    void OnLoopReady() override;
    // The window loop; a failure on the window's thread (memory that ran out while it drew, a
    // control that threw) ends in OnLoopFailure, never in the start-up's failure.
    bool Run() override;
    // The window is given up: it is no longer drawn, an update under way goes on to its end
    // without it (as when the display is lost), and the program ends with ExitStatusWindowFailed,
    // having said on stderr why and how the update ended.
    [[noreturn]] void OnLoopFailure(const std::exception* error) override;

    // Also waits for an update still running: the process never ends while the device is written
    // (the window may have failed to open after an update started by the command line).
    VX::VXRESULT RunApplicationShutdown() override;

    // The main screen's waits for the controller: the time given passes while the window paints,
    // takes input and delivers notifications; false once the program is to end (an accepted EXIT,
    // Alt+F4 or close box), which ends the wait at once.
    bool WaitWhileAnswering(uint32_t milliseconds);
    // Also runs the work the main screen left to run outside any delivery (its waits).
    bool ProcessIdle(bool sendIdle) override;

protected:
    // The processor of the start-up; tests give one driving a fake engine.
    virtual VX::RCPtr<LUpdateProcessor> CreateUpdateProcessor();
    // Connects the windows, their control services and the control types; tests without a display
    // leave it out.
    virtual void OpenWindowRoad();
    // Opens the display the window needs; false with the reason. A display that is there but takes
    // no window (a window library cannot be loaded, memory ran out) throws instead: the start-up
    // failed. Tests without a display say what they need.
    virtual bool OpenDisplay(std::string& problem);

private:
    // Lets an update under way end without the window, says how the last update ended, saves the
    // settings and ends the process with the status (no exit handler runs: the windows are not
    // touched again).
    [[noreturn]] void EndWithoutWindow(const char* why, int32_t status);

    VX::RCPtr<LUpdateProcessor> m_processor;
    // A run was cancelled for a kill to come: the exit status says how it ended.
    bool m_stoppedForSignal = false;
    int32_t m_applicationSettings = 0;
    int32_t m_userSettings = 0;
    std::unique_ptr<VX::LApplicationWindows> m_windows;
    std::unique_ptr<VX::LWindowControlServices> m_services;
    // The main screen's work to run once no event or notification is being delivered.
    std::vector<std::function<void()>> m_deferred;
    bool m_runningDeferred = false;
};

// "Halvek_DEVICE_FAMILY_NAME_String_Flashwright": the window class, single-instance and settings
// section name; built once.
const VX::String& GetUniqueAppName();
