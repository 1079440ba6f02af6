#include "UI/MainControl.h"

#include "VXFramework/ControlBase/WaitCursor.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/System/DebugOutput.h"

#include <optional>
#include <string>

using namespace VX;

namespace
{
std::optional<MainScreenContext>& SharedContext()
{
    static std::optional<MainScreenContext> context;
    return context;
}

const char16_t* const MenuFileSelect = u"NID_MENU_FILE_SELECT";
const char16_t* const MenuFileExit = u"NID_MENU_FILE_EXIT_REQ";
const char16_t* const MenuAllowDowngrade = u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE";
constexpr const char* InitializeMethod = "LMainControl::Initialize";

// The screen's requests: the engine's from the application center, the menu's from the root
// window. Each is also taken when handed straight to the screen.
struct Request
{
    const char16_t* nid;
    int32_t (LMainControl::*handler)(const ConstRCPtr<LNotificationDistributor>&,
                                     const ConstRCPtr<LNotification>&);
};

String FromU16(const std::u16string& text)
{
    return String(text.c_str());
}

// The format's first "%s" replaced by the value; table texts are never used as printf formats.
String FillIn(const String& format, const String& value)
{
    const int32_t at = format.Find(String(u"%s"));
    if (at < 0)
        return format;
    return format.Left(at) + value + format.Mid(at + 2);
}

// The versions as the engine's own queries give them (its overridable ones, not its stored state).
String FileVersionText(LUpdateEngineInterface& engine)
{
    FirmwareVersion version;
    if (engine.GetFirmwareFileState() != LUpdateEngineInterface::FirmwareFileStateVersionKnown ||
        FAILED(engine.GetFirmwareVersion(version)))
        return String();
    return String(version.text);
}

String DeviceVersionText(LUpdateEngineInterface& engine)
{
    const int32_t state = engine.GetDeviceState();
    const int32_t index = engine.GetSelectedDeviceIndex();
    FirmwareVersion version;
    if (state < LUpdateEngineInterface::DeviceStateDeviceFailed || index < 0 ||
        FAILED(engine.GetDeviceVersion(uint32_t(index), version)))
        return String();
    return String(version.text);
}

std::string Narrow(const std::u16string& text)
{
    return String(text.c_str()).ToUTF8().GetData();
}

// One line per refresh for whoever reads the debug console: what the screen shows.
std::string DescribeScreen(const MainScreenInput& in, const MainScreenView& v, const String& fileVersion,
                           const String& deviceVersion)
{
    std::string line = "screen: r=" + std::to_string(in.result) + " d=" + std::to_string(in.device) +
                       " f=" + std::to_string(in.file) + " shown=";
    const std::pair<bool, const char*> members[] = {
        {v.showUpdate, "update"},    {v.showExit, "exit"},   {v.showReinitialize, "tryagain"},
        {v.showScan, "scan"},        {v.showAbort, "abort"}, {v.showSelectFile, "selectfile"},
        {v.showProgress, "progress"}};
    for (const auto& [shown, name] : members)
        if (shown)
            line += std::string(name) + ",";
    line += " device=" + (v.showDeviceInformation ? Narrow(v.deviceInformation) : std::string("-"));
    line += " file=" + (v.showFileInformation ? Narrow(v.fileInformation) : std::string("-"));
    line += " process=" + (v.showUpdateInformation ? Narrow(v.updateInformation) : std::string("-"));
    line += " error=" + (v.showCannotUpdate ? Narrow(v.cannotUpdate) : std::string("-"));
    line += " image=" + std::string(v.showFileVersion ? fileVersion.ToUTF8().GetData() : "-");
    line += " device_version=" + std::string(v.showDeviceVersion ? deviceVersion.ToUTF8().GetData() : "-");
    return line + "\n";
}

} // namespace

LMainControl::LMainControl(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
    if (SharedContext())
        m_context = *SharedContext();
}

LMainControl::~LMainControl() = default;

void LMainControl::SetContext(const MainScreenContext& context)
{
    SharedContext() = context;
}

void LMainControl::ClearContext()
{
    SharedContext().reset();
}

RCPtr<LButton> LMainControl::FindButton(const char16_t* name, bool required)
{
    RCPtr<LButton> button =
        required ? RequirePart<LButton>(String(name), InitializeMethod) : FindPart<LButton>(String(name));
    if (button)
        Require(
            GetLevel<LMainControl>()->AddHandler(&LMainControl::OnButtonClick, button.Get(), Nid::LeftClick),
            InitializeMethod);
    return button;
}

RCPtr<LLabel> LMainControl::FindLabel(const char16_t* name, bool required)
{
    return required ? RequirePart<LLabel>(String(name), InitializeMethod) : FindPart<LLabel>(String(name));
}

VXRESULT LMainControl::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    if (FAILED(result))
        return result;
    LNotificationHandler<LMainControl>& level = CreateLevel(this);
    m_update = FindButton(u"buttonUpdateFirmware", true);
    m_exit = FindButton(u"buttonExit", true);
    m_reinitialize = FindButton(u"buttonReinitialize", true);
    m_scan = FindButton(u"buttonScanForDevice", false);
    m_abort = FindButton(u"buttonAbort", false);
    m_selectFile = FindButton(u"buttonSelectFirmwareFile", false);
    m_deviceInformation = FindLabel(u"labelDeviceInformation", true);
    m_fileInformation = FindLabel(u"labelFirmwareFileInformation", true);
    m_updateInformation = FindLabel(u"labelUpdateProcessInformation", true);
    m_cannotUpdate = FindLabel(u"labelDeviceCannotUpdateError", true);
    m_fileVersion = FindLabel(u"labelFileFirmwareVersion", true);
    m_deviceVersion = FindLabel(u"labelDeviceFirmwareVersion", true);
    m_updaterVersion = FindLabel(u"updaterVersionLabel", true);
    m_progress = RequirePart<LProgressBar>(String(u"progressBar"), InitializeMethod);
    m_updaterVersion->SetText(
        FillIn(m_updaterVersion->GetString(String(u"LABEL")), m_context.updaterVersion));

    const Request engineRequests[] = {{NID_DEVICE_STATE_CHANGE, &LMainControl::OnDeviceStateChange},
                                      {NID_FIRMWARE_FILE_STATE_CHANGE, &LMainControl::OnFileStateChange},
                                      {NID_FIRMWARE_UPDATE_PROGRESS, &LMainControl::OnUpdateProgress},
                                      {NID_FIRMWARE_UPDATE_COMPLETED, &LMainControl::OnUpdateCompleted}};
    const Request menuRequests[] = {{MenuFileSelect, &LMainControl::OnMenuFileSelect},
                                    {MenuFileExit, &LMainControl::OnMenuFileExit},
                                    {MenuAllowDowngrade, &LMainControl::OnMenuAllowDowngrade}};
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    for (const Request& request : engineRequests)
    {
        if (center)
            Require(level.AddHandler(request.handler, center.Get(), request.nid), InitializeMethod);
        Require(level.AddDirectHandler(request.handler, request.nid), InitializeMethod);
    }
    for (const Request& request : menuRequests)
        Require(level.AddDirectHandler(request.handler, request.nid), InitializeMethod);
    Refresh();
    return result;
}

void LMainControl::ProcessRootWindowAquired()
{
    LControl::ProcessRootWindowAquired();
    if (m_rootRegistered)
        return;
    const RCPtr<LNotificationHandler<LMainControl>> level = GetLevel<LMainControl>();
    if (const RCPtr<LRootWindow> window = GetRootWindow(); window && level)
    {
        level->AddHandler(&LMainControl::OnMenuFileSelect, window.Get(), MenuFileSelect);
        level->AddHandler(&LMainControl::OnMenuFileExit, window.Get(), MenuFileExit);
        level->AddHandler(&LMainControl::OnMenuAllowDowngrade, window.Get(), MenuAllowDowngrade);
        m_rootRegistered = true;
    }
}

MainScreenInput LMainControl::ReadInput()
{
    MainScreenInput input;
    input.updateStarted = m_updateStarted;
    input.lastRunUnfinished = m_lastRunUnfinished;
    input.allowDowngrade = m_context.getAllowDowngrade && m_context.getAllowDowngrade();
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine)
    {
        input.device = LUpdateEngineInterface::DeviceStateNoDeviceDefined;
        return input;
    }
    input.result = engine->GetUpdateResult(false);
    input.device = engine->GetDeviceState();
    input.file = engine->GetFirmwareFileState();
    int32_t reason = 0;
    if (SUCCEEDED(engine->GetSelectedDeviceStatus(&reason)))
        input.failureReason = reason;
    input.newer = engine->IsFirmwareFileNewer();
    input.hasDeviceVersion = !DeviceVersionText(*engine).IsEmpty();
    return input;
}

void LMainControl::ShowLabel(const RCPtr<LLabel>& label, bool visible, const std::u16string& id)
{
    if (!label)
        return;
    String text = id.empty() ? String() : label->GetString(FromU16(id));
    // A table without the text for the reset wait still says that the update is not over.
    if (text.IsEmpty() && id == u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE")
        text = label->GetString(String(u"LABEL_UPDATE_IN_PROGRESS"));
    label->SetText(text);
    label->SetVisible(visible);
}

void LMainControl::Refresh()
{
    RCPtr<LControl> self(this);
    const MainScreenInput input = ReadInput();
    m_view = ComputeMainScreenView(input);
    const auto show = [](const RCPtr<LButton>& button, bool visible)
    {
        if (button)
            button->SetVisible(visible);
    };
    show(m_update, m_view.showUpdate);
    show(m_exit, m_view.showExit);
    show(m_reinitialize, m_view.showReinitialize);
    show(m_scan, m_view.showScan);
    show(m_abort, m_view.showAbort);
    show(m_selectFile, m_view.showSelectFile);
    ShowLabel(m_deviceInformation, m_view.showDeviceInformation, m_view.deviceInformation);
    ShowLabel(m_fileInformation, m_view.showFileInformation, m_view.fileInformation);
    ShowLabel(m_updateInformation, m_view.showUpdateInformation, m_view.updateInformation);
    ShowLabel(m_cannotUpdate, m_view.showCannotUpdate, m_view.cannotUpdate);
    String fileVersion, deviceVersion;
    if (m_context.engine)
    {
        fileVersion = FileVersionText(*m_context.engine);
        deviceVersion = DeviceVersionText(*m_context.engine);
    }
    m_fileVersion->SetText(FillIn(m_fileVersion->GetString(String(u"LABEL")), fileVersion));
    m_fileVersion->SetVisible(m_view.showFileVersion);
    m_deviceVersion->SetText(FillIn(m_deviceVersion->GetString(String(u"LABEL")), deviceVersion));
    m_deviceVersion->SetVisible(m_view.showDeviceVersion);
    m_progress->SetVisible(m_view.showProgress);
    if (DebugOutput::IsActive())
        DebugOutput::Print(DescribeScreen(input, m_view, fileVersion, deviceVersion));
}

int32_t LMainControl::OnButtonClick(const Sender& sender, const Notification&)
{
    const LNotificationDistributor* from = sender.Get();
    const auto is = [from](const RCPtr<LButton>& button)
    { return button && static_cast<const LNotificationDistributor*>(button.Get()) == from; };
    if (is(m_update))
        OnUpdateFirmwareClick();
    else if (is(m_exit))
        OnExitClick();
    else if (is(m_reinitialize))
        OnReinitializeClick();
    else if (is(m_scan))
        OnScanForDeviceClick();
    else if (is(m_abort))
        OnAbortClick();
    else if (is(m_selectFile))
        OnSelectFirmwareFileClick();
    else
        return 0;
    return 1;
}

int32_t LMainControl::OnUpdateProgress(const Sender&, const Notification& notification)
{
    if (const auto* data =
            dynamic_cast<const LFirmwareUpdateProgressNotificationData*>(notification->data.Get()))
    {
        // The control's value is the fraction itself (0 to 1); its scaled value is the percentage.
        const double fraction = data->fraction;
        m_progress->SetValue(fraction);
        // The engine may give the time left itself; otherwise the bar estimates it from the
        // progress since the first report.
        if (!data->estimateTimeRemaining)
            m_progress->SetTimeRemaining(data->secondsRemaining);
        m_progress->EnableTimeEstimate(data->estimateTimeRemaining);
        const int32_t percent = static_cast<int32_t>(fraction * 100.0);
        if (DebugOutput::IsActive() && percent != m_loggedPercent)
            DebugOutput::Print("screen: progress=" + std::to_string(percent) + "\n");
        m_loggedPercent = percent;
    }
    return 1;
}

int32_t LMainControl::OnUpdateCompleted(const Sender&, const Notification& notification)
{
    const auto* data =
        dynamic_cast<const LFirmwareUpdateCompletedNotificationData*>(notification->data.Get());
    const bool success = data && data->success;
    m_lastRunUnfinished = !success;
    const int32_t transition = m_context.engine ? m_context.engine->GetModeTransitionType() : 0;
    if (success && !m_inHandler && (transition == 4 || transition == 1))
        WaitForDeviceReset();
    m_updateStarted = false;
    Refresh();
    return 1;
}

int32_t LMainControl::OnDeviceStateChange(const Sender&, const Notification&)
{
    if (m_context.engine &&
        m_context.engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateDevicesAvailable)
        m_context.engine->SelectDevice(0);
    Refresh();
    return 1;
}

int32_t LMainControl::OnFileStateChange(const Sender&, const Notification&)
{
    Refresh();
    return 1;
}

int32_t LMainControl::OnMenuFileSelect(const Sender&, const Notification&)
{
    OnSelectFirmwareFileClick();
    return 1;
}

int32_t LMainControl::OnMenuFileExit(const Sender&, const Notification&)
{
    OnExitClick();
    return 1;
}

int32_t LMainControl::OnMenuAllowDowngrade(const Sender&, const Notification&)
{
    OnAllowDowngradeMenu();
    return 1;
}

void LMainControl::OnUpdateFirmwareClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine || m_inHandler)
        return;
    m_inHandler = true;
    const MainScreenInput input = ReadInput();
    if (!ComputeMainScreenView(input).busy &&
        input.device == LUpdateEngineInterface::DeviceStateInUpdateMode && IsUpdateWanted(input))
    {
        engine->GetUpdateResult(true);
        m_progress->SetValue(0.0);
        m_progress->EnableTimeEstimate(false);
        // Only a start the engine took counts as started.
        if (SUCCEEDED(engine->StartUpdate()))
            m_updateStarted = true;
    }
    m_inHandler = false;
    Refresh();
}

void LMainControl::OnExitClick()
{
    // The application refuses the request while the device is written.
    if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
        center->Post(LNotification::Create(u"NID_APP_EXIT_REQ"));
}

void LMainControl::Search()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine)
        return;
    // The search can take seconds and blocks the window: say so on screen first, with the busy cursor.
    ShowLabel(m_deviceInformation, true, u"LABEL_SCANNING_FOR_DEVICE");
    const LWaitCursor wait(String(u"Looking for device."));
    PaintNow();
    try
    {
        engine->RefreshDevices();
        if (engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateDevicesAvailable)
            engine->SelectDevice(0);
    }
    catch (const std::exception&)
    {
        // The engine reports the failed search as its device state.
    }
}

void LMainControl::PaintNow()
{
    // The loop does not run while a handler holds the thread: the window is drawn from here.
    if (const RCPtr<LRootWindow> window = GetRootWindow())
    {
        window->InvalidateAll();
        if (IWindowOSServices* os = window->GetOSWindow())
            os->Redraw();
    }
}

void LMainControl::WaitForDeviceReset()
{
    const RCPtr<LUpdateEngineInterface> engine = m_context.engine;
    if (!engine)
        return;
    m_inHandler = true;
    // Also a run the command line started: the screen says the update is not over yet.
    m_updateStarted = true;
    {
        const LWaitCursor wait(String(u"Waiting for Device Reset To Complete..."));
        Refresh();
        PaintNow();
        IClock& clock = m_context.clock ? *m_context.clock : SystemClock();
        for (uint32_t elapsed = 0; elapsed < ResetWaitMs; elapsed += ResetPollMs)
        {
            clock.Sleep(ResetPollMs);
            if (FAILED(engine->RefreshSelectedDevice()) ||
                engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateNotInUpdateMode)
                break;
        }
    }
    m_inHandler = false;
}

void LMainControl::OnReinitializeClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine || m_inHandler || ComputeMainScreenView(ReadInput()).busy)
        return;
    // Only the search again: the command line's roads (silent waits, automatic starts, its image)
    // belong to the start, and the file the user chose stays.
    engine->GetUpdateResult(true);
    m_updateStarted = false;
    Search();
    Refresh();
}

void LMainControl::OnScanForDeviceClick()
{
    if (m_inHandler || ComputeMainScreenView(ReadInput()).busy)
        return;
    Search();
    Refresh();
}

void LMainControl::OnAbortClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine)
        return;
    const int32_t device = engine->GetDeviceState();
    if (device == LUpdateEngineInterface::DeviceStateUpdating ||
        device == LUpdateEngineInterface::DeviceStateEnteringUpdateMode)
        engine->CancelUpdate();
}

void LMainControl::OnSelectFirmwareFileClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    // No other image while one is being written.
    if (!engine || !m_context.chooseFirmwareFile || m_updateStarted || m_inHandler ||
        ComputeMainScreenView(ReadInput()).busy)
        return;
    // The dialog keeps the window's events flowing while it is open: the screen takes no other
    // request meanwhile (a second dialog, an update started behind the dialog's back).
    m_inHandler = true;
    const String path = m_context.chooseFirmwareFile();
    m_inHandler = false;
    if (!path.IsEmpty() && !m_updateStarted && !ComputeMainScreenView(ReadInput()).busy)
        engine->SetFirmwareFile(path);
    Refresh();
}

void LMainControl::OnAllowDowngradeMenu()
{
    // Changing what counts as wanted during a run would change what its end is shown as.
    if (!m_context.getAllowDowngrade || !m_context.setAllowDowngrade || m_updateStarted || m_inHandler ||
        ComputeMainScreenView(ReadInput()).busy)
        return;
    m_context.setAllowDowngrade(!m_context.getAllowDowngrade());
    Refresh();
}
