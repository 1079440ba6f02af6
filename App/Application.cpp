#include "App/Application.h"

#include "Engine/RunFailure.h"
#include "Engine/UpdateEngine.h"
#include "UI/MainControl.h"
#include "VXFramework/Application/CursorName.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Containers/StatusBar.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Platform/CommandLine.h"
#include "VXFramework/Platform/Display.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"
#include "VXFramework/Renderer/FontConfiguration.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/System/IPrefwarden.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/WindowControlServices.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>

using namespace VX;

static_assert(ExitStatusHandedOver == ExitCodeOtherInstance,
              "one status for a second instance that did nothing");
static_assert(ExitStatusCannotOpenDisplay != Platform::ExitCodeDisplayLost &&
              ExitStatusCannotOpenDisplay != ExitCodeInstanceGuardUnusable);

namespace
{

// A cancelled search stops within one of its steps (a listing of the HID devices, or a 50 ms wait
// for a reply); a HID stack that hangs is not waited for longer than this.
constexpr uint32_t SearchStopWaitMs = 10000;

// On a command line that may end without a window (a status query, a silent or a conditional run)
// the start-up reads no documents: the string tables are read when a text is first asked for (the
// start-up error's, say), the skins when a window road opens.
class LUpdaterControlFactory final : public LControlFactory
{
public:
    explicit LUpdaterControlFactory(const String& name) : LControlFactory(name) {}

    VXRESULT LoadSkinsAndStrings(const String& folder, int32_t locale) override
    {
        if (folder != String(u"::") || !LApplication::IsSilentCommandLine(Platform::GetCommandLineText()))
            return LControlFactory::LoadSkinsAndStrings(folder, locale);
        SetImagePath(folder);
        m_locale = locale;
        m_stringsDeferred = m_skinsDeferred = true;
        return S_OK;
    }

    bool HasDeferred() const { return (m_stringsDeferred && !m_stringsRead.load()) || m_skinsDeferred; }

    // Reads what the start-up left: the string tables (once, whichever thread asks first), and the
    // skins too when asked (the user-interface thread).
    VXRESULT LoadDeferred(bool skins)
    {
        if (m_stringsDeferred)
        {
            std::call_once(m_stringsOnce,
                           [this]
                           {
                               try
                               {
                                   m_stringsResult = LoadStrings(String(u"::APP_STRINGS"),
                                                                 String(u"::FRAMEWORK_STRINGS"), m_locale);
                               }
                               catch (const std::exception&)
                               {
                                   m_stringsResult = E_FAIL;
                               }
                               m_stringsRead = true;
                           });
            if (FAILED(m_stringsResult))
                return m_stringsResult;
        }
        if (!skins || !m_skinsDeferred)
            return S_OK;
        m_skinsDeferred = false;
        return LoadSkins(String(u"::APP_SKINS"));
    }

    // A text that cannot be read is none: the caller's default stands.
    bool GetFrameworkText(const String& id, String& text) const override
    {
        const_cast<LUpdaterControlFactory*>(this)->LoadDeferred(false);
        return LControlFactory::GetFrameworkText(id, text);
    }

    // Only the application's shortcuts are asked for before the window road opens, and without a
    // window there is nothing to press them in: the road binds them when it opens.
    void GetApplicationStringPairs(IStringPairTable::Pairs& pairs) const override
    {
        if (m_stringsDeferred && !m_stringsRead.load())
            pairs.clear();
        else
            LControlFactory::GetApplicationStringPairs(pairs);
    }

private:
    int32_t m_locale = 0;
    // Set at start-up, before any other thread runs.
    bool m_stringsDeferred = false;
    bool m_skinsDeferred = false;
    std::once_flag m_stringsOnce;
    std::atomic<bool> m_stringsRead{false};
    VXRESULT m_stringsResult = S_OK;
};

} // namespace

const String& GetUniqueAppName()
{
    static const String name = String(u"Halvek") + u"_" + u"DEVICE_FAMILY_NAME_String" + u"_Flashwright";
    return name;
}

RCPtr<LControlFactory> LApplication::CreateControlFactory()
{
    return RCPtr<LControlFactory>(new LUpdaterControlFactory(GetUniqueAppName()));
}

bool LApplication::IsSilentCommandLine(const String& commandLine)
{
    return LUpdateProcessor::IsSilentCommandLine(commandLine);
}

int32_t LApplication::GetHandOverExitStatus(const String& commandLine)
{
    return LUpdateProcessor::GetHandOverExitStatus(commandLine);
}

int32_t LApplication::CheckCommandLineBeforeHandOver(const String& commandLine)
{
    return LUpdateProcessor::CheckOptionValues(commandLine) ? 0 : ExitStatusBadOption;
}

RCPtr<LApplication> LApplication::Create(const RCPtr<LRefCountedObject>& resourceManager,
                                         const RCPtr<LRefCountedObject>& stringTable,
                                         const String& commandLine)
{
    return RCPtr<LApplication>(new LApplication(resourceManager, stringTable, commandLine));
}

LApplication::LApplication(const RCPtr<LRefCountedObject>& resourceManager,
                           const RCPtr<LRefCountedObject>& stringTable, const String& commandLine,
                           const String& prefwardenFolder)
    : LApplicationBase<LApplication>(resourceManager, stringTable, commandLine, prefwardenFolder)
{
}

// The processor (and with it the engine) goes before the framework part; the settings handles
// stay open for the settings library to close.
LApplication::~LApplication() = default;

LApplication::String LApplication::GetSettingsVersion()
{
    return String(u"1_0_0");
}

LApplication::String LApplication::GetMainControlName()
{
    return String(u"mainControl");
}

int32_t LApplication::GetRendererType()
{
    return 1;
}

namespace
{

// Says once in the process (on stderr, which is the debug log's console when it has one, else in
// the debug log too) why the settings of a folder are not used.
void SaySettingsRefused(const std::string& folder, const SFolderRefusal& refusal)
{
    static std::mutex lock;
    static std::set<std::string> said;
    const std::string text = "the settings in " + folder +
                             " are neither read nor written, since another user could change " +
                             refusal.folder + " (" + refusal.why + "); the defaults are used";
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!said.insert(text).second)
            return;
    }
    std::fprintf(stderr, "flashwright: %s\n", text.c_str());
    std::fflush(stderr);
    if (DebugOutput::IsActive() && !DebugOutput::IsConsoleAttached())
        DebugOutput::Print("settings: " + text + "\n");
}

} // namespace

int32_t LApplication::GetSettingsFile(int32_t kind)
{
    int32_t* handle = nullptr;
    const char16_t* fileName = nullptr;
    int32_t folderId = 0;
    switch (kind)
    {
    case SettingsFileApplication:
        handle = &m_applicationSettings;
        fileName = u"AppSettings.ini";
        folderId = FolderCommonAppData;
        break;
    case SettingsFileUser:
        handle = &m_userSettings;
        fileName = u"UserSettings.ini";
        folderId = FolderUserAppData;
        break;
    default:
        return 0;
    }
    if (*handle != 0)
        return *handle;

    IPrefwarden* prefwarden = GetPrefwarden();
    if (prefwarden == nullptr)
        return 0;
    try
    {
        // The settings library opens and replaces its files by path: it is given the folder's path
        // without links, once the check found that nobody but this user and root can change
        // anything on it. A folder that fails the check, or cannot be made, leaves the settings
        // at their defaults, and nothing is written.
        const std::string asked(GetFolder(folderId).ToUTF8().GetData());
        CFileDescriptor folder;
        std::string resolved;
        SFolderRefusal refusal;
        if (const int error = OpenStorageFolder(asked, false, 0, folder, resolved, refusal); error != 0)
        {
            if (error == EPERM)
                SaySettingsRefused(asked, refusal);
            else if (DebugOutput::IsActive())
                DebugOutput::Print("settings: the folder \"" + asked + "\" cannot be opened (" +
                                   std::strerror(error) + "); the defaults are used\n");
            return 0;
        }
        const String path =
            String((resolved == "/" ? std::string() : resolved).c_str()) + String(u"/") + String(fileName);
        int32_t opened = 0;
        const VXRESULT result = prefwarden->OpenIniFile(path, GetSettingsVersion(), GetProductName(), opened);
        if (SUCCEEDED(result))
            *handle = opened;
        // The settings library kept a file that was not settings text beside it (".damaged").
        constexpr VXRESULT SetAside = 2;
        if (result == SetAside && DebugOutput::IsActive())
            DebugOutput::Print("settings: " + std::string(path.ToUTF8().GetData()) +
                               " was not a settings file; it is kept as " +
                               std::string(path.ToUTF8().GetData()) + ".damaged and the defaults are used\n");
    }
    catch (const std::exception&)
    {
        return 0;
    }
    return *handle;
}

RCPtr<LUpdateProcessor> LApplication::CreateUpdateProcessor()
{
    return RCPtr<LUpdateProcessor>(new LUpdateProcessor());
}

VXRESULT LApplication::RunApplicationStartup()
{
    const VXRESULT baseResult = LApplicationBase<LApplication>::RunApplicationStartup();
    if (FAILED(baseResult))
        return baseResult;

    // A command line that leaves the rest to the window needs the display before anything is
    // touched: an update must never run where nobody can see it.
    const String commandLine(GetCommandLineUTF8());
    std::string problem;
    if (!IsSilentCommandLine(commandLine) && !OpenDisplay(problem))
    {
        std::fprintf(stderr, "flashwright: %s; nothing was done\n", problem.c_str());
        ExitStatus = ExitStatusCannotOpenDisplay;
        return LUpdateProcessor::QuitWithoutWindow;
    }

    m_processor = CreateUpdateProcessor();
    // The window opens at once and shows that it is looking for the controller; a road that may
    // end without a window searches before it decides.
    m_processor->SetSearchInBackground(!IsSilentCommandLine(commandLine));
    const VXRESULT result = m_processor->Initialize(commandLine);
    if (result == 0 && IsSilentCommandLine(commandLine) && !OpenDisplay(problem))
    {
        // The silent road left the rest to the window (no controller answered), or an update is
        // wanted after -SILENT_IF_UPDATE_NOT_NEEDED: neither can go on without a display.
        const bool noController = Platform::HasCommandLineOption(commandLine, u"-SILENT");
        std::fprintf(stderr, "flashwright: %s\n",
                     noController ? "no controller found; no display for the window"
                                  : (problem + "; nothing was done").c_str());
        ExitStatus = noController ? ExitStatusNoControllerNoDisplay : ExitStatusCannotOpenDisplay;
        return LUpdateProcessor::QuitWithoutWindow;
    }
    if (result == 0)
    {
        MainScreenContext context;
        context.engine = m_processor->GetUpdateEngine();
        const RCPtr<LUpdateProcessor> processor = m_processor;
        context.getAllowDowngrade = [processor] { return processor->GetAllowDowngrade(); };
        context.setAllowDowngrade = [processor](bool allow) { processor->SetAllowDowngrade(allow); };
        context.updaterVersion = GetProductVersion();
        context.searchSettled = [processor] { processor->ContinueAfterStartupSearch(); };
        // A test seam: a test that acts during the reset wait makes it long enough to act in.
        context.resetWaitMs = LUpdateEngine::MillisecondsFromEnvironment("FLASHWRIGHT_RESET_WAIT_MS", 1,
                                                                         600000, LMainControl::ResetWaitMs);
        context.waitAnswering = [this](uint32_t milliseconds) { return WaitWhileAnswering(milliseconds); };
        context.runOutsideDelivery = [this](std::function<void()> work)
        { m_deferred.push_back(std::move(work)); };
        LMainControl::SetContext(context);
        OpenWindowRoad();
    }
    return result;
}

bool LApplication::ProcessIdle(bool sendIdle)
{
    bool more = LApplicationBase<LApplication>::ProcessIdle(sendIdle);
    // Here no queue is being delivered and no window event is on its way: a wait run from here
    // may deliver them all, an exit request included.
    if (!m_runningDeferred && !m_deferred.empty())
    {
        m_runningDeferred = true;
        std::vector<std::function<void()>> work;
        work.swap(m_deferred);
        for (const std::function<void()>& step : work)
            if (!IsExiting())
                step();
        m_runningDeferred = false;
        more = true;
    }
    return more;
}

bool LApplication::WaitWhileAnswering(uint32_t milliseconds)
{
    const uint32_t start = GetMilliseconds();
    for (;;)
    {
        // Exit requests, the engine's notices and the windows' own steps are handled as the loop
        // would; a click on the screen meanwhile meets its handler's busy flag.
        ProcessIdle(false);
        if (IsExiting() || IsQuitPosted())
            return false;
        const uint32_t elapsed = GetMilliseconds() - start;
        if (elapsed >= milliseconds)
            return true;
        const uint32_t slice = std::min<uint32_t>(milliseconds - elapsed, Platform::WindowTickMilliseconds);
        if (IWindowRoad* road = GetWindowRoad())
            road->PumpEvents(slice);
        else
            SystemClock().Sleep(slice);
    }
}

bool LApplication::OpenDisplay(std::string& problem)
{
    bool startupFailed = false;
    if (Platform::OpenDisplay(problem, &startupFailed))
    {
        // Before anything draws: fontconfig is to run with the program's own configuration, never
        // with the default one (which would write its caches where the machine keeps them). It
        // fails only when memory ran out; the screen cannot say anything without its fonts.
        if (UseProgramFontConfiguration())
        {
            // What the fonts' check refused was said on stderr, the debug log's console when it has
            // one.
            const std::string notices = TakeFontConfigurationNotices();
            if (!notices.empty() && DebugOutput::IsActive() && !DebugOutput::IsConsoleAttached())
                DebugOutput::Print(notices);
            return true;
        }
        problem = "no window can open: memory ran out (the fonts cannot be looked up)";
        startupFailed = true;
    }
    // The display is there, but no window can open on it: a library the window needs cannot be
    // loaded, or memory ran out. That is a failed start-up (its status, 70, and the reason), not a
    // display that cannot be opened.
    if (startupFailed)
        throw std::runtime_error(problem);
    return false;
}

namespace
{

// How the update ended, on stderr; said also when memory has run out (the texts are fixed, the
// cause read as plain values).
void SayHowTheRunEnded(LUpdateEngineInterface& engine)
{
    switch (engine.GetUpdateResult(false))
    {
    case LUpdateEngineInterface::UpdateResultSucceeded:
        std::fputs("flashwright: the update ran to its end\n", stderr);
        return;
    case LUpdateEngineInterface::UpdateResultCancelled:
        std::fputs("flashwright: the update was cancelled; the controller stays in update mode and can be "
                   "updated again\n",
                   stderr);
        return;
    case LUpdateEngineInterface::UpdateResultFailed:
        break;
    default:
        return;
    }
    const auto* source = dynamic_cast<IRunFailureSource*>(&engine);
    const RunEnd end = source ? source->GetLastRunEnd() : RunEnd();
    if (end.cause == RunFailure::Cause::OutOfMemory)
    {
        std::fputs(
            end.controllerWritten
                ? "flashwright: the update failed: the program ran out of memory; the controller may be "
                  "left in update mode, part-written, and can be updated again: run the update again "
                  "with more memory\n"
                : "flashwright: the update could not be started: the program ran out of memory; nothing "
                  "was written, the controller is as it was\n",
            stderr);
        return;
    }
    std::string cause;
    try
    {
        if (source && end.cause != RunFailure::Cause::None)
            cause = ": " + source->GetLastRunFailure().Describe();
    }
    catch (const std::exception&)
    {
    }
    std::fprintf(stderr,
                 "flashwright: the update failed%s; the controller may be left in update mode: run the "
                 "update again\n",
                 cause.c_str());
}

} // namespace

void LApplication::OnDisplayLost()
{
    if (Platform::WasDisplayLostForLackOfMemory())
    {
        // The display is there; the program could not talk to it. Before the window is shown no
        // run has begun: a failed start-up.
        if (m_processor && m_processor->IsWindowShown())
        {
            std::fputs("flashwright: the window failed: the program ran out of memory\n", stderr);
            EndWithoutWindow("the window failed", ExitStatusWindowFailed);
        }
        std::fputs("flashwright: the start-up failed: memory ran out while the window was being opened\n",
                   stderr);
        EndWithoutWindow("the window could not be opened", ExitCodeStartupFailure);
    }
    std::fprintf(stderr, "flashwright: the connection to the display %s was lost\n",
                 Platform::GetDisplayName().c_str());
    EndWithoutWindow("the window's display is gone", Platform::ExitCodeDisplayLost);
}

void LApplication::EndWithoutWindow(const char* why, int32_t status)
{
    // The program ends here in any case: a signal meanwhile must not cut what is said below. One
    // that comes while a run goes on cancels it, as on the silent road.
    Platform::TerminationDeferral deferral;
    RCPtr<LUpdateEngineInterface> engine = m_processor ? m_processor->GetUpdateEngine() : nullptr;
    if (engine && FAILED(engine->WaitForUpdate(0)))
    {
        std::fputs(
            "flashwright: the firmware update goes on without the window; the program ends when it is over\n",
            stderr);
        // Nothing may touch the windows now: the run's reports are not drained (the engine keeps
        // their queue bounded).
        m_processor->SetPump([] {});
        m_processor->WaitForRunToEnd();
    }
    // Also a run that ended before: the window may not have shown its end.
    if (engine)
        SayHowTheRunEnded(*engine);
    // The settings are written now: no exit handler will.
    if (IPrefwarden* prefwarden = GetPrefwarden())
        for (const int32_t handle : {m_applicationSettings, m_userSettings})
            if (handle != 0)
            {
                try
                {
                    prefwarden->WriteIniFile(handle);
                }
                catch (const std::exception&)
                {
                    std::fputs("flashwright: the settings could not be saved\n", stderr);
                }
            }
    std::fprintf(stderr, "flashwright: ending, since %s\n", why);
    std::fflush(stderr);
    // No exit handler runs: what the process keeps only while it runs goes now.
    Platform::RunEndingCleanup();
    _exit(status);
}

void LApplication::OnLoopReady()
{
    if (!m_processor || m_processor->IsWindowShown())
        return;
    // Before any automatic start, for whoever follows the window road on the debug console.
    if (DebugOutput::IsActive())
        DebugOutput::Print("window: shown\n");
    m_processor->SetWindowShown();
}

bool LApplication::Run()
{
    try
    {
        return LApplicationBase<LApplication>::Run();
    }
    catch (const std::exception& error)
    {
        LApplication::OnLoopFailure(&error);
    }
    catch (...)
    {
        LApplication::OnLoopFailure(nullptr);
    }
}

void LApplication::OnLoopFailure(const std::exception* error)
{
    const char* what = "an unknown error";
    if (dynamic_cast<const std::bad_alloc*>(error))
        what = "the program ran out of memory";
    else if (error)
        what = error->what();
    // Before the window counts as shown no run has begun: the start-up failed.
    if (!m_processor || !m_processor->IsWindowShown())
    {
        std::fprintf(stderr, "flashwright: the start-up failed: %s\n", what);
        EndWithoutWindow("the window could not be opened", ExitCodeStartupFailure);
    }
    std::fprintf(stderr, "flashwright: the window failed: %s\n", what);
    EndWithoutWindow("the window failed", ExitStatusWindowFailed);
}

void LApplication::OpenWindowRoad()
{
    auto* factory = dynamic_cast<LUpdaterControlFactory*>(GetSkinLoader());
    if (factory && factory->HasDeferred())
    {
        if (const VXRESULT loaded = factory->LoadDeferred(true); FAILED(loaded))
        {
            std::fprintf(stderr, "the built-in skins and string tables could not be read: %s\n",
                         factory->GetLastLoadError().c_str());
            ThrowFailedResult(loaded, VX_FUNCTION, __FILE__, __LINE__);
        }
        // What the start-up does with them when it reads them itself.
        if (const int32_t skins = GetSkinCount(); skins > 0)
            SetSkin(ClampSkinIndex(GetCurrentSkinIndex(), skins));
        if (const RCPtr<LGlobalHotKeyManager>& keys = GetHotKeyManager())
            keys->LoadBindings(GetApplicationStringPairs(), String(u"GHK"));
    }
    m_windows = std::make_unique<LApplicationWindows>(nullptr, Platform::GetEventSource());
    // The main window comes back where the user left it.
    m_windows->KeepPlacementPerUser();
    m_services = std::make_unique<LWindowControlServices>(*m_windows);
    if (LControlFactory* factory = LWindowControlServices::GetFactory())
        m_services->SetControlFactory(RCPtr<LControlFactory>(factory));
    LWindowControlServices* services = m_services.get();
    if (const VXRESULT registered =
            RegisterCoreControls([services](const char16_t* name, ControlCreateFunction create)
                                 { return services->RegisterControlType(String(name), create); });
        FAILED(registered))
        ThrowFailedResult(registered, VX_FUNCTION, __FILE__, __LINE__);
    services->RegisterControlType(String(LMainControl::TypeName), &CreateControlOfClass<LMainControl>);
    SetWindowRoad(m_windows.get());
}

String LApplication::GetAppString(const String& id)
{
    String text;
    if (LControlFactory* factory = LWindowControlServices::GetFactory())
        if (const RCPtr<LStringTable> table = factory->GetApplicationStringTable())
            table->GetString(id, text);
    return text;
}

VX::Platform::CursorHandle LApplication::GetCursor(const String& name)
{
    namespace Cursor = VX::CursorName;
    // Both 32 x 32 with the hot spot at the arrow's tip.
    if (name == Cursor::DropMove)
        return GetResourceCursor("102", 16, 8);
    if (name == Cursor::DropCopy)
        return GetResourceCursor("103", 16, 8);
    for (const String* none : {&Cursor::SplitV, &Cursor::SplitH, &Cursor::Rotate, &Cursor::Mag,
                               &Cursor::MagPlus, &Cursor::MagMinus})
        if (name == *none)
            return nullptr;
    return LApplicationBase<LApplication>::GetCursor(name);
}

RCPtr<IStatusTextTarget> LApplication::GetStatusBar()
{
    return RCPtr<IStatusTextTarget>(FindStatusBar().Get());
}

VXRESULT LApplication::RunApplicationShutdown()
{
    if (m_processor)
    {
        RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
        if (engine && FAILED(engine->WaitForUpdate(0)))
        {
            std::fputs("flashwright: waiting for the firmware update to end\n", stderr);
            m_processor->WaitForRunToEnd();
        }
        if (engine && m_stoppedForSignal)
        {
            switch (engine->GetUpdateResult(false))
            {
            case LUpdateEngineInterface::UpdateResultSucceeded:
                // A cancel after the last block leaves the update whole.
                std::fputs("flashwright: the update ran to its end before the cancel could take effect\n",
                           stderr);
                break;
            case LUpdateEngineInterface::UpdateResultCancelled:
                std::fputs(
                    "flashwright: the update was cancelled; the controller stays in update mode and can "
                    "be updated again\n",
                    stderr);
                ExitStatus = ExitStatusSilentUpdateCancelled;
                break;
            default:
                std::fputs(
                    "flashwright: the update failed; the controller may be left in update mode: run the "
                    "update again\n",
                    stderr);
                ExitStatus = ExitStatusSilentUpdateFailed;
                break;
            }
        }
        // A search still looking (the window closed meanwhile) stops at its next step; nothing is
        // written to the controller during a search.
        if (engine)
        {
            engine->CancelDeviceSearch();
            if (!engine->WaitForDeviceSearch(SearchStopWaitMs))
                std::fputs("flashwright: the device search does not stop; ending without it\n", stderr);
        }
    }
    SetWindowRoad(nullptr);
    m_services.reset();
    m_windows.reset();
    LMainControl::ClearContext();
    return LApplicationBase<LApplication>::RunApplicationShutdown();
}

bool LApplication::StopWorkForSignal(int signal)
{
    if (signal != SIGXCPU || !m_processor)
        return false;
    RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
    if (!engine || SUCCEEDED(engine->WaitForUpdate(0)))
        return false;
    std::fprintf(
        stderr,
        "flashwright: signal %d received (the CPU-time limit is reached; a kill follows): cancelling "
        "the update; the controller stays in update mode and can be updated again; the program ends "
        "once the update has stopped\n",
        signal);
    engine->CancelUpdate();
    m_stoppedForSignal = true;
    return true;
}

bool LApplication::CanExit()
{
    if (!m_processor)
        return true;
    RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
    if (!engine)
        return true;
    // Also the moment between the worker's last state change and the end of its task.
    return engine->GetDeviceState() != LUpdateEngineInterface::DeviceStateUpdating &&
           SUCCEEDED(engine->WaitForUpdate(0));
}
