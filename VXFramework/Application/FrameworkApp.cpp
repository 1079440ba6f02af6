/*
 * The framework's application object, which the process reaches through Instance. Its constructor
 * builds a private queue, distributor and receiver so that any thread can hand status text to the
 * user-interface thread. ProcessIdle drains the notification centers, then that status queue, then
 * the window hooks. Start-up enables notification pooling, loads key bindings, initialises the
 * clipboard and selects the stored skin, clamped to the skins the loader has. The destructor
 * undoes the registrations; if that throws, it keeps the notification centers alive instead of
 * releasing them. Window, skin and status-bar hooks are empty here and are filled by the layers
 * above.
 */
#include "VXFramework/Application/FrameworkApp.h"

#include <exception>

#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Application/SkinLoader.h"
#include "VXFramework/Application/StatusTextTarget.h"
#include "VXFramework/Application/StringPairTable.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Notification/NotificationQueue.h"
#include "VXFramework/ObjectBase/StringObject.h"
#include "VXFramework/Platform/MessageBox.h"
#include "VXFramework/System/IPrefwarden.h"
#include "VXFramework/System/Prefwarden.h"
#include "VXFramework/System/Version.h"

namespace VX
{

int32_t ExitStatus = 0;

const char16_t* const DefaultStartupErrorText =
    u"The application encountered problems during startup and will now close.";
const char16_t* const DefaultStartupErrorCaption = u"Error";

LFrameworkApp* LFrameworkApp::Instance = nullptr;

namespace
{

// The start-up error format for the system layer, taken from the application object of the moment.
String StartupErrorFormat()
{
    // Reads Instance at call time, so it gives an empty String before the constructor has run or
    // after the destructor has cleared Instance.
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetFrameworkString(u"EXCEPTION_ID") : String();
}

// A copy of the application string table's pairs.
class PairTable : public IStringPairTable
{
public:
    explicit PairTable(Pairs pairs) : m_pairs(std::move(pairs)) {}
    // Copies the whole stored list on every call; the order is the one the loader gave when the
    // table was built.
    void GetSortedPairs(Pairs& pairs) const override { pairs = m_pairs; }

private:
    Pairs m_pairs;
};

} // namespace

// Receives, on the user-interface thread, the latest status text other threads queued, and hands
// it to the status bar; a notification without text asks for the bar's own text.
class LFrameworkApp::StatusTextReceiver : public LNotificationClient
{
public:
    explicit StatusTextReceiver(LFrameworkApp* app) : m_app(app) {}

    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // m_app is null after Detach, so a text delivered while the application is being destroyed
        // is dropped.
        if (!m_app || !notification)
            return S_OK;
        const RCPtr<IStatusTextTarget> bar = m_app->GetStatusBar();
        if (!bar)
            return S_OK;
        // Null data, which QueueStatusText posts for a refresh, fails the cast, so the bar's
        // current text is posted again.
        if (const auto* text = dynamic_cast<const LStringObject*>(notification->data.Get()))
            bar->PostStatusText(*text);
        else
            bar->PostStatusText(bar->GetStatusText());
        return S_OK;
    }

    void Detach() { m_app = nullptr; }

private:
    LFrameworkApp* m_app;
};

bool IsQuitResult(VXRESULT result)
{
    const uint32_t code = static_cast<uint32_t>(result);
    // Compared as unsigned 32-bit codes: the four codes from QuitResultFirst upward, one single
    // code, and QuitResultSilent.
    return (code >= 0x8000A000u && code <= 0x8000A003u) || code == 0x8000A010u || code == 0x8000A020u;
}

int32_t ClampSkinIndex(int32_t storedIndex, int32_t skinCount)
{
    // Examples: (5, 3) gives 2, (-1, 3) gives 0, (1, 0) gives 0, and (1, 3) stays 1.
    if (skinCount <= 0 || storedIndex < 0)
        return 0;
    return storedIndex < skinCount ? storedIndex : skinCount - 1;
}

LFrameworkApp::LFrameworkApp(const RCPtr<LRefCountedObject>& controlFactory,
                             const RCPtr<LRefCountedObject>& stringTable, const StringUTF8& commandLine)
    : m_controlFactory(controlFactory), m_stringTable(stringTable), m_commandLine(commandLine),
      m_userInterfaceThread(std::this_thread::get_id())
{
    // Set first, so StartupErrorFormat and anything the later steps call can already reach this
    // object; a second construction overwrites it.
    Instance = this;
    m_statusTexts = RCPtr<LNotificationQueue>(new LNotificationQueue());
    m_statusTextDistributor = RCPtr<LNotificationDistributor>(new LNotificationDistributor());
    m_statusTextReceiver = RCPtr<StatusTextReceiver>(new StatusTextReceiver(this));
    // Registered latest-only, so when several texts are queued between idle passes, only the
    // newest reaches the status bar.
    m_statusTextReceiver->Register(m_statusTextDistributor.Get(), Nid::SetStatusText,
                                   LNotificationDistributor::LatestOnly);
    // Processing the queue delivers through this distributor to the receiver registered above.
    m_statusTexts->SetDistributor(m_statusTextDistributor.Get());
    SetStartupErrorFormatSource(&StartupErrorFormat);
    m_exiting = false;
    // The "application" center exists from now on, so the engine and the screen can post into it;
    // a bound key becomes a notification posted there.
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    // Without an application center, the hot-key manager gets a null receiver, so bound keys have
    // nowhere to post.
    m_hotKeyManager = LGlobalHotKeyManager::Create(center ? center->GetPostingReceiver() : nullptr);
    m_clipboard = LClipboard::Create();
}

LFrameworkApp::~LFrameworkApp()
{
    // Nothing here may raise: short of memory, undoing a registration can fail (it needs memory).
    bool unregistered = false;
    try
    {
        // The queue is shut down first, so posts from other threads fail with E_FAIL instead of
        // landing in a queue that is being torn down.
        m_statusTexts->Shutdown();
        // Detached before unregistering, so any delivery still in flight finds no application.
        m_statusTextReceiver->Detach();
        m_statusTextReceiver->UnregisterAll();
        UnregisterAll();
        unregistered = true;
    }
    catch (const std::exception&)
    {
    }
    try
    {
        // unregistered stays false when any step above threw, and then the manager is pinned with
        // an extra reference instead of released.
        if (unregistered)
            LNotificationCenterManager::ReleaseInstance();
        // The process ends next: the centers that still list this object are kept alive rather
        // than torn down, since their teardown would reach into it.
        else if (const RCPtr<LNotificationCenterManager> centers = LNotificationCenterManager::Instance())
            centers->AddRef();
        // Reverses the pooling that RunApplicationStartup turned on.
        LNotification::SetPoolingEnabled(false);
    }
    catch (const std::exception&)
    {
    }
    // Clears Instance only when it still names this object, so a newer object's value is not
    // erased.
    if (Instance == this)
        Instance = nullptr;
}

VXRESULT LFrameworkApp::ReceiveNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                            const ConstRCPtr<LNotification>& notification)
{
    if (notification && notification->nid == NIDTable::Intern(Nid::AppExitRequest))
    {
        m_exiting = true;
        // m_exiting is set before the hook, so OnIdle stops running idle passes from now on.
        RequestCloseSecondaryWindows();
    }
    return S_OK;
}

VXRESULT LFrameworkApp::PreStartup(const String& commandLine)
{
    return S_OK;
}

VXRESULT LFrameworkApp::PostStartup(const String& commandLine)
{
    return S_OK;
}

VXRESULT LFrameworkApp::ProcessRemoteCommandLine(const String& commandLine)
{
    return S_OK;
}

bool LFrameworkApp::Run()
{
    try
    {
        OnBeforeRun();
        // One idle pass before the loop, so work queued during start-up is handled before the
        // first message.
        ProcessIdle(true);
        RunMessageLoop();
    }
    catch (const std::exception& error)
    {
        OnLoopFailure(&error);
    }
    catch (...)
    {
        OnLoopFailure(nullptr);
    }
    // Runs even after a failure, so the exit request that OnLoopFailure posted is drained; the
    // result says whether work still remained.
    return ProcessIdle(true);
}

void LFrameworkApp::OnLoopFailure(const std::exception*)
{
    // Each text falls back to its default when the table has no entry or there is no loader.
    MessageBox(GetFrameworkString(u"STARTUP_ERROR", DefaultStartupErrorText),
               GetFrameworkString(u"STARTUP_ERROR_CAPTION", DefaultStartupErrorCaption), MB_ICONERROR);
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    if (center)
        center->Post(LNotification::Create(Nid::AppExitRequest));
}

bool LFrameworkApp::IsExiting() const
{
    return m_exiting;
}

int32_t LFrameworkApp::GetCurrentSkinIndex()
{
    const int32_t file = GetSettingsFile(SettingsFileUser);
    IPrefwarden* settings = GetPrefwarden();
    // A file handle of 0 means there is no user settings file.
    if (!file || !settings)
        return 0;
    int32_t index = 0;
    // The result of the read is ignored; index keeps its initial 0 if the value is missing.
    settings->GetIniValueInt(file, u"CurrentSkinIndex", 0, index);
    return index;
}

VXRESULT LFrameworkApp::SetSkin(int32_t index)
{
    // Stored unchecked; start-up clamps before calling. The loader, the windows and then the
    // settings are updated in that order, and S_OK is returned even when nothing was saved.
    m_skinIndex = index;
    m_skinChosen = true;
    if (ISkinLoader* loader = GetSkinLoader())
        loader->SetCurrentSkinIndex(index);
    ApplySkinToWindows();
    const int32_t file = GetSettingsFile(SettingsFileUser);
    if (IPrefwarden* settings = GetPrefwarden(); file && settings)
        settings->SetIniValueInt(file, u"CurrentSkinIndex", index);
    return S_OK;
}

int32_t LFrameworkApp::GetSkinCount()
{
    const ISkinLoader* loader = GetSkinLoader();
    return loader ? loader->GetSkinCount() : 0;
}

ISkinLoader* LFrameworkApp::GetSkinLoader() const
{
    return dynamic_cast<ISkinLoader*>(m_controlFactory.Get());
}

IPrefwarden* LFrameworkApp::GetPrefwarden()
{
    const RCPtr<LPrefwarden> object = GetPrefwardenObject();
    // The application keeps the object for its whole life.
    return object.Get();
}

bool LFrameworkApp::ProcessIdle(bool sendIdle)
{
    bool more = false;
    if (const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::Instance())
        more = manager->ProcessAllQueues(sendIdle);
    // Before the windows' step, so the status bar shows the text in this same pass.
    DeliverQueuedStatusTexts();
    // Any one source with work left makes the whole pass report more.
    if (ProcessWindowEvents(sendIdle))
        more = true;
    return more;
}

void LFrameworkApp::ApplySkinToWindows() {}

RCPtr<IStatusTextTarget> LFrameworkApp::GetStatusBar()
{
    return nullptr;
}

VXRESULT LFrameworkApp::QueueStatusText(const String* text)
{
    return m_statusTexts->Post(
        LNotification::Create(Nid::SetStatusText, text ? NewStringObject(*text) : nullptr));
}

void LFrameworkApp::DeliverQueuedStatusTexts()
{
    m_statusTexts->Process(false);
}

VXRESULT LFrameworkApp::SetStatusText(const String& text, bool immediate)
{
    if (!IsUserInterfaceThread())
        return QueueStatusText(&text);
    // What other threads queued before this text is older: it must not replace this one later.
    DeliverQueuedStatusTexts();
    const RCPtr<IStatusTextTarget> bar = GetStatusBar();
    if (!bar)
        return E_FAIL;
    return immediate ? bar->SetStatusText(text) : bar->PostStatusText(text);
}

VXRESULT LFrameworkApp::RefreshStatusText(bool immediate)
{
    if (!IsUserInterfaceThread())
        return QueueStatusText(nullptr);
    DeliverQueuedStatusTexts();
    const RCPtr<IStatusTextTarget> bar = GetStatusBar();
    if (!bar)
        return E_FAIL;
    const String text = bar->GetStatusText();
    return immediate ? bar->SetStatusText(text) : bar->PostStatusText(text);
}

bool LFrameworkApp::OnIdle(int32_t count)
{
    if (IsExiting())
        return false;
    const bool more = ProcessIdle(count == 0);
    // Example: with work left, counts 0 and 1 return true, and count 2 returns false, so the loop
    // stops asking after three passes in a row.
    return more && count < 2;
}

VXRESULT LFrameworkApp::RunApplicationStartup()
{
    try
    {
        LNotification::SetPoolingEnabled(true);
        // GetApplicationStringPairs gives null without a loader, and that null is passed on to
        // LoadBindings.
        if (m_hotKeyManager)
            m_hotKeyManager->LoadBindings(GetApplicationStringPairs(), String(u"GHK"));
        if (m_clipboard && FAILED(m_clipboard->Initialize()))
            return E_FAIL;
        // A stored index may be anything a user or an older version wrote: keep it in range.
        const int32_t skins = GetSkinCount();
        // Example: a stored index of 7 with 3 skins selects 2. With no skins, SetSkin never runs
        // and IsSkinChosen stays false.
        if (skins > 0)
            SetSkin(ClampSkinIndex(GetCurrentSkinIndex(), skins));
    }
    catch (const std::exception&)
    {
        // Only std::exception is turned into E_FAIL; any other thrown value propagates to the
        // caller.
        return E_FAIL;
    }
    return S_OK;
}

void LFrameworkApp::OnBeforeRun() {}

VXRESULT LFrameworkApp::RunApplicationShutdown()
{
    m_controlFactory = nullptr;
    m_hotKeyManager = nullptr;
    m_clipboard = nullptr;
    return S_OK;
}

LFrameworkApp::String LFrameworkApp::GetFrameworkString(const char16_t* id)
{
    String text;
    if (const ISkinLoader* loader = GetSkinLoader())
        loader->GetFrameworkText(String(id), text);
    return text;
}

LFrameworkApp::String LFrameworkApp::GetFrameworkString(const char16_t* id, const char16_t* fallback)
{
    const String text = GetFrameworkString(id);
    // An empty entry in the table also yields the fallback.
    return text.IsEmpty() ? String(fallback) : text;
}

bool LFrameworkApp::ProcessWindowEvents(bool sendIdle)
{
    return false;
}

void LFrameworkApp::RequestCloseSecondaryWindows() {}

const IStringPairTable* LFrameworkApp::GetApplicationStringPairs()
{
    const ISkinLoader* loader = GetSkinLoader();
    if (!loader)
        return nullptr;
    IStringPairTable::Pairs pairs;
    loader->GetApplicationStringPairs(pairs);
    // Replaces the previous table, so a pointer from an earlier call is no longer valid.
    m_applicationPairs = std::make_unique<PairTable>(std::move(pairs));
    return m_applicationPairs.get();
}

} // namespace VX
