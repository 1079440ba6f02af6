#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

#include "VXFramework/Notification/NotificationClient.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Platform/Clock.h"
#include "VXFramework/Application/StringPairTable.h"
#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

class IPrefwarden;
class ISkinLoader;
class IStatusTextTarget;
class LNotificationDistributor;
class LNotificationQueue;
class IStringPairTable;
class LClipboard;
class LGlobalHotKeyManager;
class LPrefwarden;

// The process exit code: 0 at start, written by the application (the updater's status road);
// the entry routine returns it.
extern int32_t ExitStatus;

// Start-up results that end the program quietly, without a main window.
constexpr VXRESULT QuitResultFirst = static_cast<VXRESULT>(0x8000A000u);
constexpr VXRESULT QuitResultSilent = static_cast<VXRESULT>(0x8000A020u);
bool IsQuitResult(VXRESULT result);

// The start-up error texts when no string table holds them.
extern const char16_t* const DefaultStartupErrorText;
extern const char16_t* const DefaultStartupErrorCaption;

// The folder ids of GetFolder.
enum FolderId : int32_t
{
    FolderProgram = 0,
    FolderResources = 1,
    FolderCommonAppData = 2,
    FolderUserAppData = 3,
    FolderDocuments = 4,
};

// The settings files of GetSettingsFile.
enum SettingsFileKind : int32_t
{
    SettingsFileApplication = 0,
    SettingsFileUser = 1,
};

// The skin index that start-up selects: the stored index limited to the skins there are
// (0 to count - 1; 0 when there are none).
int32_t ClampSkinIndex(int32_t storedIndex, int32_t skinCount);

// The framework's application object, one per process, reached through Instance. It drains the
// notification queues, turns "NID_APP_EXIT_REQ" into the end of the program and offers the
// platform services as virtual operations.
//
// The control factory is held as a plain counted object (its layer sits above this one); the
// application reaches the skins and string tables through the ISkinLoader it implements. Root
// windows and fonts have no operations here yet. The window layer fills the hooks ProcessWindowEvents,
// RequestCloseSecondaryWindows, CreateMainWindow, CreateMainControl and ShowMainWindow.
class LFrameworkApp : public LNotificationClient
{
public:
    using String = VX::String;

    // The one application object, null before its construction and after its destruction.
    static LFrameworkApp* Instance;

    LFrameworkApp(const RCPtr<LRefCountedObject>& controlFactory, const RCPtr<LRefCountedObject>& stringTable,
                  const StringUTF8& commandLine);
    ~LFrameworkApp() override;

    // "NID_APP_EXIT_REQ": exiting := true and every root window but the first is asked to close.
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification) override;

    virtual VXRESULT PreStartup(const String& commandLine);
    virtual VXRESULT PostStartup(const String& commandLine);
    // A command line handed over by a second instance; does nothing here.
    virtual VXRESULT ProcessRemoteCommandLine(const String& commandLine);
    // The message-loop frame: OnBeforeRun, an idle pass, RunMessageLoop; a last idle pass after it.
    // A failure inside goes to OnLoopFailure.
    virtual bool Run();
    // Something threw inside the loop (error: what, null when it was no std::exception). Here: the
    // start-up error's box, and an exit request; an application with work that must not be cut
    // may give its window up instead.
    virtual void OnLoopFailure(const std::exception* error);
    virtual bool IsExiting() const;

    virtual String GetCompanyName() = 0;
    virtual String GetProductName() = 0;
    virtual String GetProductVersion() = 0;
    // The version text handed to the settings library.
    virtual String GetSettingsVersion() = 0;
    virtual String GetApplicationName() = 0;
    virtual String GetMainControlName() = 0;
    virtual int32_t GetLanguageId() = 0;
    // A path without trailing separator; see FolderId. Unknown ids raise "Unknown Path ID.".
    virtual String GetFolder(int32_t id) = 0;

    // "CurrentSkinIndex" of the user settings (default 0), 0 without a user settings file.
    virtual int32_t GetCurrentSkinIndex();
    // Makes the index current and stores it as "CurrentSkinIndex" in the user settings.
    virtual VXRESULT SetSkin(int32_t index);
    // The number of skins the control factory loaded (0 without a factory).
    virtual int32_t GetSkinCount();
    int32_t GetSkinIndex() const { return m_skinIndex; }
    // Whether SetSkin has run.
    bool IsSkinChosen() const { return m_skinChosen; }

    // The application clock in seconds, counted from the object's construction.
    virtual double GetTime() = 0;
    virtual uint32_t GetMilliseconds() = 0;
    virtual VXRESULT GetLocalTime(LocalTime& time) = 0;
    virtual int32_t MessageBox(const String& text, const String& caption, uint32_t style) = 0;

    // The status bar's text: immediate shows it now, otherwise on a later idle pass, where of
    // several texts only the latest shows; the refresh shows the bar's own text again. On the
    // user-interface thread: E_FAIL without a status bar (GetStatusBar). Any other thread may
    // call them: its texts go into the application's own latest-only queue (never into the
    // control tree) and reach the status bar at the next idle pass; 0 once queued, E_FAIL after
    // the application shut down. Off the user-interface thread immediate cannot be kept and
    // counts as posted.
    virtual VXRESULT SetStatusText(const String& text, bool immediate);
    virtual VXRESULT RefreshStatusText(bool immediate);
    // The status bar of the first window; null here (the application that has one says where).
    // User-interface thread only.
    virtual RCPtr<IStatusTextTarget> GetStatusBar();
    // The thread that made the application object.
    bool IsUserInterfaceThread() const { return std::this_thread::get_id() == m_userInterfaceThread; }

    // Window-side services: the cursor of a cursor name, the desktop's work area, the state of a
    // key or mouse button by virtual-key code, the pointer's display counter and position.
    virtual Platform::CursorHandle GetCursor(const String& name) = 0;
    virtual VXRESULT GetWorkArea(Platform::ScreenRect& area) = 0;
    virtual VXRESULT GetKeyState(int32_t virtualKey, bool& down, bool& toggled) = 0;
    virtual int32_t ShowCursor(bool show) = 0;
    virtual VXRESULT SetCursorPos(int32_t x, int32_t y) = 0;
    // The pointer in screen coordinates and the mouse buttons down (1 left, 2 middle, 4 right):
    // as the program's active window saw them, else as the window system says.
    virtual VXRESULT GetCursorPos(int32_t& x, int32_t& y) = 0;
    virtual int32_t GetMouseButtons() = 0;

    // The settings manager as the settings interface; null without one.
    virtual IPrefwarden* GetPrefwarden();
    virtual RCPtr<LPrefwarden> GetPrefwardenObject() = 0;
    // The settings file handle of a SettingsFileKind, 0 when none.
    virtual int32_t GetSettingsFile(int32_t kind) = 0;

    // One idle pass: drains every notification queue, then each root window's step (last first);
    // true when any still has work.
    virtual bool ProcessIdle(bool sendIdle);
    // The idle rule of the message loop for the count-th call in a row: runs ProcessIdle (sendIdle
    // only for count 0) unless exiting; true when more work waits and count < 2.
    bool OnIdle(int32_t count);

    // 0 OpenGL, 1 GDI+, 2 Direct3D 9.
    virtual int32_t GetRendererType() = 0;
    virtual int32_t OnPowerBroadcast(int32_t event, intptr_t data) = 0;
    virtual VXRESULT CreateMainWindow(int32_t rendererType) = 0;
    // Fills the first root window with the control named by GetMainControlName.
    virtual VXRESULT CreateMainControl() = 0;
    virtual void ShowMainWindow() = 0;
    // Turns notification pooling on, loads the application's "GHK" key bindings, initialises the
    // clipboard and selects the stored skin; E_FAIL when a step raised.
    virtual VXRESULT RunApplicationStartup();
    virtual void OnBeforeRun();
    virtual VXRESULT RunMessageLoop() = 0;
    // Releases the control factory, the hot-key manager and the clipboard.
    virtual VXRESULT RunApplicationShutdown();

    // The framework string table's text for an id; empty when there is no table or no such id.
    virtual String GetFrameworkString(const char16_t* id);
    // The table's text for an id, else the fallback.
    String GetFrameworkString(const char16_t* id, const char16_t* fallback);

    const StringUTF8& GetCommandLineUTF8() const { return m_commandLine; }
    const RCPtr<LRefCountedObject>& GetControlFactory() const { return m_controlFactory; }
    // The control factory's skin and string-table side; null without a factory.
    ISkinLoader* GetSkinLoader() const;
    const RCPtr<LRefCountedObject>& GetFrameworkStringTable() const { return m_stringTable; }
    // The application-wide shortcut table (its notifications are posted into the "application"
    // center) and the clipboard; both null after RunApplicationShutdown.
    const RCPtr<LGlobalHotKeyManager>& GetHotKeyManager() const { return m_hotKeyManager; }
    const RCPtr<LClipboard>& GetClipboard() const { return m_clipboard; }

protected:
    // Root-window hooks of the window layer: each window's event step (true when it has more
    // work), and the close request of every window but the first, from the last.
    virtual bool ProcessWindowEvents(bool sendIdle);
    virtual void RequestCloseSecondaryWindows();
    // The skin just became current: the window layer takes its font and gives the open windows'
    // controls the new skin. Nothing here.
    virtual void ApplySkinToWindows();
    // The application string table's pairs, read for the key bindings at start-up; null without a
    // control factory. Valid until the next call.
    virtual const IStringPairTable* GetApplicationStringPairs();

    RCPtr<LRefCountedObject> m_controlFactory;
    RCPtr<LRefCountedObject> m_stringTable;
    StringUTF8 m_commandLine;
    RCPtr<LGlobalHotKeyManager> m_hotKeyManager;
    RCPtr<LClipboard> m_clipboard;
    bool m_exiting = false;
    int32_t m_skinIndex = 0;
    bool m_skinChosen = false;

private:
    // Hands the status texts other threads queued to the status bar (user-interface thread).
    void DeliverQueuedStatusTexts();
    VXRESULT QueueStatusText(const String* text);

    std::unique_ptr<IStringPairTable> m_applicationPairs;
    std::thread::id m_userInterfaceThread;
    // Status texts from other threads: a queue and distributor of the application's own, so that a
    // posting thread neither walks the control tree nor holds a control.
    class StatusTextReceiver;
    RCPtr<LNotificationQueue> m_statusTexts;
    RCPtr<LNotificationDistributor> m_statusTextDistributor;
    RCPtr<StatusTextReceiver> m_statusTextReceiver;
};

} // namespace VX
