#include "VXFramework/Application/ApplicationBase.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "FwEmbed.h"

#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Notification/NotificationQueue.h"
#include "VXFramework/Platform/Folders.h"
#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/Application/CursorName.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Application/WindowRoad.h"
#include "VXFramework/Platform/Display.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/MessageBox.h"
#include "VXFramework/Platform/PngDecoder.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/SingleInstance.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"
#include "VXFramework/Platform/VirtualKeys.h"
#include "VXFramework/System/Version.h"
#include "VXFramework/Utilities/Storage/Folder.h"
#include "VXFramework/Utilities/Storage/Path.h"

namespace VX::Detail
{

namespace
{

void OnDisplayConnectionLost()
{
    if (auto* app = dynamic_cast<ApplicationBaseCore*>(LFrameworkApp::Instance))
        app->OnDisplayLost();
}

// What wakes the window loop from its wait. Process-wide, as posting threads reach it through a
// plain function pointer; it outlives every loop.
struct LoopWake
{
    // True while the loop waits without time-out; the first post that finds it so wakes the loop.
    std::atomic<bool> armed{false};
    // A notification was posted since the loop's last wait ended.
    std::atomic<bool> posted{false};
    // Notifications came during the last wait (user-interface thread only): the pass after it
    // delivers them, and the loop keeps its tick while they keep coming.
    bool postedDuringWait = false;
    // The road whose wait is woken; set while the main loop runs.
    std::mutex mutex;
    IWindowRoad* road = nullptr;

    void WakeRoad()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (road)
            road->Wake();
    }
};

LoopWake& GetLoopWake()
{
    static LoopWake* const wake = new LoopWake();
    return *wake;
}

void OnNotificationPosted()
{
    LoopWake& wake = GetLoopWake();
    // Written once per wait at most: posting threads mostly only read it.
    if (!wake.posted.load(std::memory_order_relaxed))
        wake.posted.store(true);
    if (wake.armed.load() && wake.armed.exchange(false))
        wake.WakeRoad();
}

// A small thread that wakes the loop when a descriptor turns readable: the termination signals'
// pipe (drained here; the signal itself stays recorded for the loop) and the single-instance
// guard's sockets (the listener and the peers being read), which stay readable until the loop takes
// what they hold, so they are watched again only after the loop's next hand-over step (Rearm).
class DescriptorWatch
{
public:
    DescriptorWatch(int signalFd, std::vector<int> guardFds)
        : m_signalFd(signalFd), m_guardFds(std::move(guardFds))
    {
        if ((signalFd < 0 && m_guardFds.empty()) || pipe2(m_control, O_CLOEXEC) != 0)
            return;
        m_thread = std::thread([this] { Run(); });
    }
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;
    ~DescriptorWatch()
    {
        if (m_thread.joinable())
        {
            Send('q');
            m_thread.join();
        }
        for (const int fd : m_control)
            if (fd >= 0)
                close(fd);
    }

    // The loop has taken what the sockets held (guardFds: those to watch now): watch them again.
    // The set changes when a peer is accepted or dropped.
    void Rearm(std::vector<int> guardFds)
    {
        bool changed = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (guardFds != m_guardFds)
            {
                m_guardFds = std::move(guardFds);
                changed = true;
            }
        }
        if ((m_parked.exchange(false) || changed) && m_thread.joinable())
            Send('r');
    }

private:
    void Send(char command)
    {
        while (write(m_control[1], &command, 1) < 0 && errno == EINTR)
        {
        }
    }

    void Run()
    {
        bool watchGuard = true;
        std::vector<pollfd> fds;
        for (;;)
        {
            fds = {{m_control[0], POLLIN, 0}, {m_signalFd, POLLIN, 0}};
            if (watchGuard)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const int fd : m_guardFds)
                    fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents)
            {
                char commands[16];
                const ssize_t n = read(m_control[0], commands, sizeof commands);
                for (ssize_t i = 0; i < n; ++i)
                {
                    if (commands[i] == 'q')
                        return;
                    watchGuard = true;
                }
            }
            bool wake = false;
            if (fds[1].revents)
            {
                char bytes[64];
                while (read(m_signalFd, bytes, sizeof bytes) > 0)
                {
                }
                wake = true;
            }
            for (size_t i = 2; i < fds.size(); ++i)
                if (fds[i].revents)
                {
                    watchGuard = false;
                    m_parked.store(true);
                    wake = true;
                }
            if (wake)
                GetLoopWake().WakeRoad();
        }
    }

    int m_signalFd;
    std::mutex m_mutex;
    std::vector<int> m_guardFds;
    int m_control[2] = {-1, -1};
    std::atomic<bool> m_parked{false};
    std::thread m_thread;
};

// Connects posts, signals and second instances to the road's wait while the main loop runs.
class LoopWakeScope
{
public:
    LoopWakeScope(IWindowRoad* road, SingleInstanceGuard* guard)
        : m_guard(guard), m_watch(Platform::GetTerminationWakeDescriptor(),
                                  guard ? guard->GetWaitDescriptors() : std::vector<int>())
    {
        LoopWake& wake = GetLoopWake();
        {
            std::lock_guard<std::mutex> lock(wake.mutex);
            wake.road = road;
        }
        // What was posted before is delivered by the loop's first pass.
        wake.posted.store(false);
        wake.postedDuringWait = false;
        SetNotificationPostHook(&OnNotificationPosted);
    }
    LoopWakeScope(const LoopWakeScope&) = delete;
    LoopWakeScope& operator=(const LoopWakeScope&) = delete;
    ~LoopWakeScope()
    {
        SetNotificationPostHook(nullptr);
        LoopWake& wake = GetLoopWake();
        std::lock_guard<std::mutex> lock(wake.mutex);
        wake.road = nullptr;
        wake.armed.store(false);
    }

    void Rearm() { m_watch.Rearm(m_guard ? m_guard->GetWaitDescriptors() : std::vector<int>()); }

private:
    SingleInstanceGuard* m_guard;
    DescriptorWatch m_watch;
};

} // namespace

String GetApplicationFolder(int32_t id, const String& company, const String& product,
                            const std::string& method)
{
    switch (id)
    {
    case FolderProgram:
        return Platform::GetProgramFolder();
    case FolderResources:
        return String(u"::");
    case FolderCommonAppData:
    case FolderUserAppData:
    {
        String folder =
            id == FolderCommonAppData ? Platform::GetCommonAppDataFolder() : Platform::GetUserAppDataFolder();
        if (folder.IsEmpty())
            return String();
        folder += String(u"/") + SanitizeFileName(company) + String(u"/") + SanitizeFileName(product);
        // Made only below folders nobody else can change, the user's for the user alone; the path
        // without links when the folder passes, else as it stands, for its users' own check to
        // refuse (the settings say why).
        CFileDescriptor opened;
        std::string resolved;
        SFolderRefusal refusal;
        if (OpenStorageFolder(folder.ToUTF8().GetData(), true, id == FolderUserAppData ? 0700 : 0755, opened,
                              resolved, refusal) == 0)
            return String(resolved.c_str());
        return folder;
    }
    case FolderDocuments:
    {
        const String folder = Platform::GetDocumentsFolder();
        if (!folder.IsEmpty())
            EnsureFolderExists(folder);
        return folder;
    }
    default:
        ThrowException<std::out_of_range>(std::string_view("Unknown Path ID."), method, __FILE__, __LINE__);
    }
}

ApplicationBaseCore::ApplicationBaseCore(const RCPtr<LRefCountedObject>& controlFactory,
                                         const RCPtr<LRefCountedObject>& stringTable,
                                         const String& commandLine, const std::string& applicationClassName,
                                         const String& prefwardenFolder)
    : LFrameworkApp(controlFactory, stringTable, commandLine.ToUTF8()),
      m_applicationClassName(applicationClassName), m_prefwarden(LPrefwarden::Create()),
      m_prefwardenFolder(prefwardenFolder), m_clock(&SystemClock()), m_lastTick(m_clock->GetMilliseconds())
{
}

ApplicationBaseCore::~ApplicationBaseCore()
{
    if (m_prefwarden)
        m_prefwarden->Unload();
    m_prefwarden = nullptr;
}

VXRESULT ApplicationBaseCore::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                                  const ConstRCPtr<LNotification>& notification)
{
    NID nid = nullptr;
    {
        MutexLock lock(FrameworkMutex());
        nid = notification ? notification->nid : nullptr;
    }
    if (nid != NIDTable::Intern(Nid::AppExitRequest))
        return LFrameworkApp::ReceiveNotification(sender, notification);
    // Refused while the program must not end (a firmware update runs); dropped, not deferred.
    if (!CanExit())
        return S_OK;
    m_exitPending = false;
    LFrameworkApp::ReceiveNotification(sender, notification);
    if (m_windowRoad)
        m_windowRoad->CloseMainWindow();
    PostQuitMessage(0);
    return S_OK;
}

VXRESULT ApplicationBaseCore::ReleaseInternalReferences()
{
    UnregisterAll();
    return GetInternalRefCount() == 0 && GetRefCount() == 1 ? S_OK : E_FAIL;
}

ApplicationBaseCore::String ApplicationBaseCore::GetCompanyName()
{
    return Version().GetCompanyName();
}

ApplicationBaseCore::String ApplicationBaseCore::GetProductName()
{
    return Version().GetProductName();
}

ApplicationBaseCore::String ApplicationBaseCore::GetProductVersion()
{
    return Version().GetProductVersion();
}

ApplicationBaseCore::String ApplicationBaseCore::GetApplicationName()
{
    return GetProductName();
}

int32_t ApplicationBaseCore::GetLanguageId()
{
    return m_languageId;
}

ApplicationBaseCore::String ApplicationBaseCore::GetFolder(int32_t id)
{
    const std::string method = "VX::MFCFrameworkApp<class " + m_applicationClassName + ">::GetFolder";
    if (id == FolderCommonAppData || id == FolderUserAppData)
        return GetApplicationFolder(id, GetCompanyName(), GetProductName(), method);
    return GetApplicationFolder(id, String(), String(), method);
}

double ApplicationBaseCore::GetTime()
{
    const uint32_t now = m_clock->GetMilliseconds();
    // Unsigned difference: a wrap of the tick still gives the right step.
    m_seconds += static_cast<double>(static_cast<uint32_t>(now - m_lastTick)) / 1000.0;
    m_lastTick = now;
    return m_seconds;
}

uint32_t ApplicationBaseCore::GetMilliseconds()
{
    return m_clock->GetMilliseconds();
}

VXRESULT ApplicationBaseCore::GetLocalTime(LocalTime& time)
{
    time = GetSystemLocalTime();
    return S_OK;
}

int32_t ApplicationBaseCore::MessageBox(const String& text, const String& caption, uint32_t style)
{
    void* owner = m_windowRoad ? m_windowRoad->GetMessageBoxOwner() : nullptr;
    return Platform::ShowMessageBox(text, caption, style, owner);
}

Platform::IDisplayServices* ApplicationBaseCore::DisplayServices()
{
    if (!m_displayServices)
        m_displayServices = Platform::GetDisplayServices();
    return m_displayServices;
}

Platform::CursorHandle ApplicationBaseCore::GetCursor(const String& name)
{
    Platform::IDisplayServices* services = DisplayServices();
    return services ? services->GetSystemCursor(SystemCursorFromName(name)) : nullptr;
}

Platform::CursorHandle ApplicationBaseCore::GetResourceCursor(const std::string& id, int32_t hotX,
                                                              int32_t hotY)
{
    const auto known = m_resourceCursors.find(id);
    if (known != m_resourceCursors.end() && known->second)
        return known->second;
    Platform::IDisplayServices* services = DisplayServices();
    const FwResource* found = FwFindResource("CURSOR", id);
    Platform::PixelImage image;
    if (!services || !found || !Platform::DecodePng(found->data, found->size, image))
        return nullptr;
    const Platform::CursorHandle cursor = services->CreateImageCursor(image, hotX, hotY);
    m_resourceCursors[id] = cursor;
    return cursor;
}

VXRESULT ApplicationBaseCore::GetWorkArea(Platform::ScreenRect& area)
{
    Platform::IDisplayServices* services = DisplayServices();
    return services && services->GetWorkArea(area) ? S_OK : E_FAIL;
}

VXRESULT ApplicationBaseCore::GetKeyState(int32_t virtualKey, bool& down, bool& toggled)
{
    down = false;
    toggled = false;
    if (Platform::IDisplayServices* services = DisplayServices())
        services->GetKeyState(virtualKey, down, toggled);
    return S_OK;
}

int32_t ApplicationBaseCore::ShowCursor(bool show)
{
    Platform::IDisplayServices* services = DisplayServices();
    return services ? services->ShowCursor(show) : -1;
}

VXRESULT ApplicationBaseCore::SetCursorPos(int32_t x, int32_t y)
{
    Platform::IDisplayServices* services = DisplayServices();
    return services && services->SetCursorPos(x, y) ? S_OK : E_FAIL;
}

VXRESULT ApplicationBaseCore::GetCursorPos(int32_t& x, int32_t& y)
{
    int32_t buttons = 0;
    if (m_windowRoad && m_windowRoad->GetActiveWindowPointer(x, y, buttons))
        return S_OK;
    x = 0;
    y = 0;
    Platform::IDisplayServices* services = DisplayServices();
    return services && services->GetCursorPos(x, y) ? S_OK : E_FAIL;
}

int32_t ApplicationBaseCore::GetMouseButtons()
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t buttons = 0;
    if (m_windowRoad && m_windowRoad->GetActiveWindowPointer(x, y, buttons))
        return buttons;
    static const struct
    {
        int32_t virtualKey;
        int32_t bit;
    } keys[] = {{VirtualKey::LButton, 1}, {VirtualKey::MButton, 2}, {VirtualKey::RButton, 4}};
    for (const auto& key : keys)
    {
        bool down = false;
        bool toggled = false;
        GetKeyState(key.virtualKey, down, toggled);
        if (down)
            buttons |= key.bit;
    }
    return buttons;
}

RCPtr<LPrefwarden> ApplicationBaseCore::GetPrefwardenObject()
{
    // Loaded at the first use, so that a run that opens no settings file (the status query) never
    // maps the library. Without the library the program runs on with default settings.
    std::call_once(m_prefwardenLoad,
                   [this]
                   {
                       if (m_prefwarden)
                           m_prefwarden->Load(m_prefwardenFolder);
                   });
    return m_prefwarden;
}

int32_t ApplicationBaseCore::OnPowerBroadcast(int32_t event, intptr_t data)
{
    return 1;
}

Platform::PixelImage ApplicationBaseCore::GetIcon()
{
    Platform::PixelImage icon;
    if (const FwResource* found = FwFindResource("ICON", "128"))
        Platform::DecodePng(found->data, found->size, icon);
    return icon;
}

VXRESULT ApplicationBaseCore::CreateMainWindow(int32_t rendererType)
{
    return m_windowRoad ? m_windowRoad->CreateMainWindow(rendererType) : E_NOTIMPL;
}

VXRESULT ApplicationBaseCore::CreateMainControl()
{
    return m_windowRoad ? m_windowRoad->CreateMainControl(GetMainControlName()) : E_NOTIMPL;
}

void ApplicationBaseCore::ShowMainWindow()
{
    if (m_windowRoad)
        m_windowRoad->ShowMainWindow();
}

bool ApplicationBaseCore::ProcessWindowEvents(bool sendIdle)
{
    return m_windowRoad && m_windowRoad->ProcessWindowEvents(sendIdle);
}

void ApplicationBaseCore::SetWindowRoad(IWindowRoad* road)
{
    m_windowRoad = road;
    if (road && IsSkinChosen())
        road->ApplySkin();
}

void ApplicationBaseCore::ApplySkinToWindows()
{
    if (m_windowRoad)
        m_windowRoad->ApplySkin();
}

void ApplicationBaseCore::RequestCloseSecondaryWindows()
{
    if (m_windowRoad)
        m_windowRoad->RequestCloseSecondaryWindows();
}

bool ApplicationBaseCore::Run()
{
    if (m_windowRoad)
        m_windowRoad->InvalidateMainWindow();
    bool more = LFrameworkApp::Run();
    // A loop that ended without an accepted exit (an exception inside it) must not end the
    // program while it may not end: it runs again, and the exit it asked for comes when allowed.
    while (!IsQuitPosted() || !CanExit())
    {
        m_quitPosted = false;
        m_exitPending = true;
        more = LFrameworkApp::Run();
    }
    return more;
}

VXRESULT ApplicationBaseCore::RunApplicationStartup()
{
    if (FAILED(LFrameworkApp::RunApplicationStartup()))
        return E_FAIL;
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    Register(center.Get(), Nid::AppExitRequest);
    Platform::SetDisplayLostHandler(&OnDisplayConnectionLost);
    // The keys are made from their codes, as Parse reads "Alt+VKEY_F4": a name would build the
    // whole key-name table, which a run without a window never needs.
    const auto keyOf = [](int32_t virtualKey, uint32_t modifiers)
    { return KeyCode::FromParts(KeyWords::Pressed(virtualKey, modifiers), 0, 0); };
    // Alt+F4 asks to exit, unless a loaded binding already gave the key another command.
    const KeyCode altF4 = keyOf(VirtualKey::F1 + 3, KeyCode::AltBit);
    if (m_hotKeyManager && m_hotKeyManager->GetCommandForKey(altF4).IsEmpty())
        m_hotKeyManager->AddBinding(altF4, String(Nid::AppExitRequest));
    // The edit keys reach the focused text entry through the clipboard's edit commands (a key
    // the focused control uses itself never gets here); loaded bindings win here too.
    static const struct
    {
        int32_t virtualKey;
        uint32_t modifiers;
        const char16_t* command;
    } editKeys[] = {{VirtualKey::KeyA + ('X' - 'A'), KeyCode::CtrlBit, Nid::EditCutRequest},
                    {VirtualKey::KeyA + ('C' - 'A'), KeyCode::CtrlBit, Nid::EditCopyRequest},
                    {VirtualKey::KeyA + ('V' - 'A'), KeyCode::CtrlBit, Nid::EditPasteRequest},
                    {VirtualKey::Delete, 0, Nid::EditDeleteRequest}};
    for (const auto& key : editKeys)
    {
        const KeyCode code = keyOf(key.virtualKey, key.modifiers);
        if (m_hotKeyManager && m_hotKeyManager->GetCommandForKey(code).IsEmpty())
            m_hotKeyManager->AddBinding(code, String(key.command));
    }
    return S_OK;
}

VXRESULT ApplicationBaseCore::RunMessageLoop()
{
    // With windows, SIGINT, SIGTERM and SIGHUP are exit requests like the close box: while the
    // program may not end they wait (the exit comes once it may), they are never dropped.
    std::optional<Platform::TerminationDeferral> deferral;
    std::optional<LoopWakeScope> wake;
    // A dialog open meanwhile (the file dialog, a message box) is ended by such a signal while the
    // program may end, so that the exit comes at once.
    std::optional<Platform::ModalWaitSignalCheck> modalCheck;
    if (m_windowRoad)
    {
        deferral.emplace();
        wake.emplace(m_windowRoad, m_instanceGuard);
        modalCheck.emplace([this] { return CanExit(); });
        OnLoopReady();
    }
    while (!IsQuitPosted())
    {
        if (m_windowRoad)
        {
            const int signal = Platform::TakeTerminationSignal();
            // A destroyed window asks to close through its own event; only while that request is
            // refused is it kept here, so the program does not live on windowless.
            const bool mayExit = CanExit();
            const bool destroyed = Platform::TakeWindowDestroyedByOthers() && !mayExit;
            // A kill to come (even after an earlier signal was taken as an exit request) stops the
            // work cleanly first, when the application can.
            if (signal != 0 && !mayExit && StopWorkForSignal(signal))
            {
                m_exitPending = true;
            }
            else if ((signal != 0 || destroyed) && !m_exitPending)
            {
                if (!mayExit)
                {
                    const std::string why = signal != 0
                                                ? "signal " + std::to_string(signal) + " received"
                                                : std::string("the window was closed by another program");
                    std::fprintf(stderr, "%s: %s: the program ends once the work under way is over\n",
                                 program_invocation_short_name, why.c_str());
                }
                m_exitPending = true;
            }
        }
        if (m_exitPending && CanExit())
        {
            m_exitPending = false;
            if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
                center->Post(LNotification::Create(Nid::AppExitRequest));
        }
        // The idle rule: up to three passes in a row while work remains; after the third, work
        // may remain.
        int32_t count = 0;
        while (OnIdle(count))
            ++count;
        ProcessRemoteCommandLines();
        if (wake && !m_windowRoad->IsModalRunning())
            wake->Rearm();
        if (IsQuitPosted())
            break;
        if (m_windowRoad)
            WaitForWork(count >= 2);
        else
            m_clock->Sleep(IdleTick);
    }
    return S_OK;
}

void ApplicationBaseCore::OnDisplayLost()
{
    const std::string name = Platform::GetDisplayName();
    std::fprintf(stderr, "%s: the connection to the display %s was lost; ending\n",
                 program_invocation_short_name, name.c_str());
    std::fflush(stderr);
    Platform::RunEndingCleanup();
    _exit(Platform::ExitCodeDisplayLost);
}

void ApplicationBaseCore::WaitForWork(bool moreWork)
{
    if (!m_windowRoad)
        return;
    LoopWake& wake = GetLoopWake();
    uint32_t timeout = Platform::WindowTickMilliseconds;
    bool wakeable = false;
    {
        std::lock_guard<std::mutex> lock(wake.mutex);
        wakeable = wake.road == m_windowRoad;
    }
    // The controls' idle requests: every tick for an untimed one, else until the earliest wake time
    // of the timed ones (a caret's blink), else none.
    const double nextIdle = m_windowRoad->GetNextIdleTime();
    if (wakeable && !moreWork && !m_exitPending && !wake.postedDuringWait && !wake.posted.load() &&
        nextIdle != -std::numeric_limits<double>::infinity())
    {
        wake.armed.store(true);
        // A post after the passes and before the arming is seen here; a later one wakes the wait.
        if (wake.posted.load())
            wake.armed.store(false);
        else
            timeout = WaitUntil(nextIdle);
    }
    m_windowRoad->PumpEvents(timeout);
    wake.armed.store(false);
    wake.postedDuringWait = wake.posted.exchange(false);
}

uint32_t ApplicationBaseCore::WaitUntil(double time)
{
    if (!(time < std::numeric_limits<double>::infinity()))
        return Platform::WaitForever;
    const double seconds = time - GetTime();
    if (!(seconds > 0))
        return 0;
    // Rounded up, so the wait never ends just before the time and costs a second wake-up; the
    // tolerance keeps a difference of whole milliseconds whole.
    const double milliseconds = std::ceil(seconds * 1000.0 - 1e-6);
    return milliseconds >= double(Platform::WaitForever) ? Platform::WaitForever - 1 : uint32_t(milliseconds);
}

VXRESULT ApplicationBaseCore::RunApplicationShutdown()
{
    LFrameworkApp::RunApplicationShutdown();
    return S_OK;
}

void ApplicationBaseCore::PostQuitMessage(int32_t code)
{
    m_quitPosted = true;
}

void ApplicationBaseCore::SetClock(IClock* clock)
{
    m_clock = clock ? clock : &SystemClock();
    m_lastTick = m_clock->GetMilliseconds();
}

int32_t ApplicationBaseCore::ProcessRemoteCommandLines()
{
    // While a modal window runs the command lines wait, as a disabled window takes no message.
    if (!m_instanceGuard || (m_windowRoad && m_windowRoad->IsModalRunning()))
        return 0;
    std::vector<std::string> texts;
    m_instanceGuard->ReceivePending(texts);
    if (!texts.empty() && m_windowRoad)
        m_windowRoad->BringMainWindowForward();
    for (const std::string& text : texts)
        ProcessRemoteCommandLine(String(text.c_str()));
    return static_cast<int32_t>(texts.size());
}

} // namespace VX::Detail
