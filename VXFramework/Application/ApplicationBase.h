#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Platform/PixelImage.h"
#include "VXFramework/System/Prefwarden.h"

namespace VX
{

class IWindowRoad;
class SingleInstanceGuard;

namespace Detail
{

// The platform-bound layer of LApplicationBase<T>; the template only adds the application's
// class name to the error texts.
class ApplicationBaseCore : public LFrameworkApp
{
public:
    // The message loop's tick without windows, in milliseconds.
    static constexpr uint32_t IdleTick = 33;

    // prefwardenFolder: where libprefwarden.so is loaded from; empty: the program's folder.
    ApplicationBaseCore(const RCPtr<LRefCountedObject>& controlFactory,
                        const RCPtr<LRefCountedObject>& stringTable, const String& commandLine,
                        const std::string& applicationClassName, const String& prefwardenFolder);
    ~ApplicationBaseCore() override;

    // "NID_APP_EXIT_REQ" is dropped while CanExit is false; accepted, it ends the message loop.
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override;
    // Unregisters everywhere; 0 only when no internal reference is left and the count is 1.
    VXRESULT ReleaseInternalReferences() override;

    // "CompanyName", "ProductName", "ProductVersion" of the version block, read anew each call.
    String GetCompanyName() override;
    String GetProductName() override;
    String GetProductVersion() override;
    String GetApplicationName() override;
    int32_t GetLanguageId() override;
    void SetLanguageId(int32_t languageId) { m_languageId = languageId; }
    // 0 program folder, 1 "::", 2 machine data + company + product, 3 user data + company +
    // product (2 and 3 created), 4 documents.
    String GetFolder(int32_t id) override;

    double GetTime() override;
    uint32_t GetMilliseconds() override;
    VXRESULT GetLocalTime(LocalTime& time) override;
    // A box over the main window when there is one; stderr without a display.
    int32_t MessageBox(const String& text, const String& caption, uint32_t style) override;

    RCPtr<LPrefwarden> GetPrefwardenObject() override;

    // The system cursor of the name (the arrow for names the framework does not draw); null
    // without a display.
    Platform::CursorHandle GetCursor(const String& name) override;
    // E_FAIL without a display.
    VXRESULT GetWorkArea(Platform::ScreenRect& area) override;
    // Both false without a display; 0.
    VXRESULT GetKeyState(int32_t virtualKey, bool& down, bool& toggled) override;
    // The display counter; -1 without a display.
    int32_t ShowCursor(bool show) override;
    // 0, or E_FAIL when the platform refuses.
    VXRESULT SetCursorPos(int32_t x, int32_t y) override;
    // Through the window road's active window, else the display services; E_FAIL (and 0, 0)
    // without either.
    VXRESULT GetCursorPos(int32_t& x, int32_t& y) override;
    // Through the window road's active window, else the buttons' key state.
    int32_t GetMouseButtons() override;
    // The window system's services these use; tests pass a fake one (null: the real ones, taken
    // on first use). The services must outlive their use.
    void SetDisplayServices(Platform::IDisplayServices* services) { m_displayServices = services; }

    int32_t OnPowerBroadcast(int32_t event, intptr_t data) override;
    // Through the connected window road; E_NOTIMPL without one.
    VXRESULT CreateMainWindow(int32_t rendererType) override;
    VXRESULT CreateMainControl() override;
    void ShowMainWindow() override;

    // The windows of the program (null: none, the loop runs without windows). The road must
    // outlive its connection. A skin chosen before the road was connected is applied to it now,
    // so its font becomes the application's whatever the order of the start-up.
    void SetWindowRoad(IWindowRoad* road);
    IWindowRoad* GetWindowRoad() const { return m_windowRoad; }

    // The message-loop frame. The program never ends while CanExit is false: when the loop ends
    // for any other reason (an exception inside it), it is entered again, and the exit that was
    // asked for happens once CanExit allows it.
    bool Run() override;

    // Registers for "NID_APP_EXIT_REQ" with the "application" center after the framework part.
    VXRESULT RunApplicationStartup() override;
    // The message loop: the idle passes (OnIdle's rule), the command lines handed over by second
    // instances, then the wait for events: the window road's (WaitForWork), else a sleep
    // of IdleTick on the clock. Ends when an accepted exit request posted the quit. With windows,
    // SIGINT, SIGTERM and SIGHUP, and a main window destroyed by another program, are exit
    // requests; while CanExit refuses, the exit is kept and happens once it may.
    VXRESULT RunMessageLoop() override;
    // The window loop's wait after a pass (the main loop's and a modal window's): one window tick
    // while something moves (moreWork: the passes left work; a notification was posted since the
    // last wait; a control holds an untimed idle request; an exit waits for CanExit), else, while
    // the main loop runs, until an event, a post into any notification queue, a second instance's
    // connection, a termination signal or the earliest wake time of the controls' timed idle
    // requests. Nothing without a window road.
    void WaitForWork(bool moreWork);
    // The wait in milliseconds from now (GetTime) until time, rounded up; WaitForever for +infinity.
    uint32_t WaitUntil(double time);
    VXRESULT RunApplicationShutdown() override;

    // False while the program must not end (the updater: while the firmware is written).
    virtual bool CanExit() = 0;
    // A termination signal arrived while CanExit refuses: the exit waits for the work under way.
    // A signal that warns of a kill to come (SIGXCPU) may have the work stopped cleanly here
    // instead; true when it was, and said so.
    virtual bool StopWorkForSignal(int signal) { return false; }
    // The window loop is set up (its wake-ups and its signal handling made): from here on nothing
    // of the start-up is left that could fail.
    virtual void OnLoopReady() {}
    // The program's icon, the PNG built in as resource "ICON" "128" (Resources/AppIcon.png);
    // empty when the program carries none or it does not decode.
    virtual Platform::PixelImage GetIcon();

    // Ends the message loop at its next step.
    virtual void PostQuitMessage(int32_t code);
    bool IsQuitPosted() const { return m_quitPosted.load(); }
    // True while an exit was wanted that CanExit refused after the loop had failed; the loop asks
    // again each pass.
    bool IsExitPending() const { return m_exitPending; }

    // The clock of GetTime, GetMilliseconds and the loop's sleeps; tests pass a fake one. The
    // clock must outlive its use; null restores the system clock.
    void SetClock(IClock* clock);
    IClock& GetClock() const { return *m_clock; }

    // The guard whose handed-over command lines the loop delivers (set by the entry routine).
    void SetInstanceGuard(SingleInstanceGuard* guard) { m_instanceGuard = guard; }

    // Delivers every command line waiting at the guard and brings the main window forward; the
    // number delivered. Nothing is taken while a modal window runs.
    int32_t ProcessRemoteCommandLines();

    // The connection to the display is gone for good; called on the thread that found it, inside
    // the window system's library, which cannot go on. Touches no window, never returns: here it
    // says so on stderr and ends the process at once with Platform::ExitCodeDisplayLost (no exit
    // handlers run: they would destroy windows on the dead connection). An application with work
    // that must not be cut (a firmware update) finishes it first.
    [[noreturn]] virtual void OnDisplayLost();

protected:
    // Through the window road; nothing without one.
    bool ProcessWindowEvents(bool sendIdle) override;
    void RequestCloseSecondaryWindows() override;
    void ApplySkinToWindows() override;

    const std::string& GetApplicationClassName() const { return m_applicationClassName; }
    // The cursor of the PNG built in as resource "CURSOR" <id>, with its hot spot; made once and
    // kept. Null when the program carries no such picture or no cursor can be made.
    Platform::CursorHandle GetResourceCursor(const std::string& id, int32_t hotX, int32_t hotY);

    std::string m_applicationClassName;
    RCPtr<LPrefwarden> m_prefwarden;
    // The settings library is loaded at the first use of the settings, from this folder.
    String m_prefwardenFolder;
    std::once_flag m_prefwardenLoad;
    IClock* m_clock;
    uint32_t m_lastTick;
    double m_seconds = 0.0;
    int32_t m_languageId = 0x0409;
    std::atomic<bool> m_quitPosted{false};
    SingleInstanceGuard* m_instanceGuard = nullptr;
    Platform::IDisplayServices* m_displayServices = nullptr;
    IWindowRoad* m_windowRoad = nullptr;
    bool m_exitPending = false;
    std::map<std::string, Platform::CursorHandle> m_resourceCursors;

private:
    Platform::IDisplayServices* DisplayServices();
};

// The folder lookup of GetFolder for given names (the method name goes into the error text).
String GetApplicationFolder(int32_t id, const String& company, const String& product,
                            const std::string& method);

} // namespace Detail

// The application base the program's own class derives from: LApplication : LApplicationBase<LApplication>.
template <class TApp> class LApplicationBase : public Detail::ApplicationBaseCore
{
public:
    LApplicationBase(const RCPtr<LRefCountedObject>& controlFactory,
                     const RCPtr<LRefCountedObject>& stringTable, const String& commandLine,
                     const String& prefwardenFolder = String())
        : Detail::ApplicationBaseCore(controlFactory, stringTable, commandLine, TypeName(typeid(TApp)),
                                      prefwardenFolder)
    {
    }

    // Read by the entry routine before the application object exists; an application with
    // options of its own hides these. By default every run may show boxes, and a second instance
    // that handed its command line over ends with 0.
    static bool IsSilentCommandLine(const String& commandLine) { return false; }
    // The picture the start-up shows as a splash until the main window is shown; none by default.
    static String GetSplashImagePath() { return String(); }
    static int32_t GetHandOverExitStatus(const String& commandLine) { return 0; }
    static int32_t CheckCommandLineBeforeHandOver(const String& commandLine) { return 0; }
};

} // namespace VX
