#include "UI/MainControl.h"

#include "Engine/RunFailure.h"
#include "UI/MainScreenNids.h"
#include "VXFramework/Application/FileDialog.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/System/DebugOutput.h"

#include <algorithm>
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

constexpr const char* InitializeMethod = "LMainControl::Initialize";

using Engine = LUpdateEngineInterface;

// Whether the device, asked to enter update mode, is polled until it shows up there.
bool PollsForUpdateMode(Engine::ModeTransitionType transition)
{
    return transition == Engine::ModeTransitionPolledEntryAndReset ||
           transition == Engine::ModeTransitionPolledEntry;
}

// The screen's requests: the engine's and the exit request from the application center, the
// menu's from the root window. Each is also taken when handed straight to the screen.
struct Request
{
    const char16_t* nid;
    Handled (LMainControl::*handler)(const ConstRCPtr<LNotificationDistributor>&,
                                     const ConstRCPtr<LNotification>&);
};

String FromU16(const std::u16string& text)
{
    return String(text.c_str());
}

// Each "%s" of the format replaced by the next value; table texts are never used as printf formats.
String FillIn(const String& format, std::initializer_list<String> values)
{
    String text;
    int32_t from = 0;
    for (const String& value : values)
    {
        const int32_t at = format.Find(String(u"%s"), from);
        if (at < 0)
            break;
        text += format.Mid(from, at - from) + value;
        from = at + 2;
    }
    return text + format.Mid(from);
}

String FillIn(const String& format, const String& value)
{
    return FillIn(format, {value});
}

// Both versions known and equal: what the silent road's success also needs.
bool DeviceReportsImageVersion(LUpdateEngineInterface& engine)
{
    FirmwareVersion image;
    FirmwareVersion device;
    const int32_t selected = engine.GetSelectedDeviceIndex();
    if (engine.GetFirmwareFileState() != LUpdateEngineInterface::FirmwareFileStateVersionKnown ||
        FAILED(engine.GetFirmwareVersion(image)) || selected < 0 ||
        FAILED(engine.GetDeviceVersion(uint32_t(selected), device)) || device.text.IsEmpty())
        return false;
    return image.major == device.major && image.minor == device.minor && image.build == device.build;
}

// The application's own text (dialog title, filter...), empty when the table lacks it.
String AppString(const char16_t* id)
{
    String text;
    if (const RCPtr<LControlFactory>& factory = LControlServices::Get().GetControlFactory())
        if (const RCPtr<LStringTable> table = factory->GetApplicationStringTable())
            table->GetString(String(id), text);
    return text;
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
        {v.showUpdate, "update"},     {v.showExit, "exit"},         {v.showReinitialize, "tryagain"},
        {v.showScan, "scan"},         {v.showAbort, "abort"},       {v.showSelectFile, "selectfile"},
        {v.showProgress, "progress"}, {v.showManualReady, "ready"}, {v.showManualRescan, "next"}};
    for (const auto& [shown, name] : members)
        if (shown)
            line += std::string(name) + ",";
    line += " device=" + (v.showDeviceInformation ? Narrow(v.deviceInformation) : std::string("-"));
    line += " file=" + (v.showFileInformation ? Narrow(v.fileInformation) : std::string("-"));
    line += " process=" + (v.showUpdateInformation ? Narrow(v.updateInformation) : std::string("-"));
    line += " error=" + (v.showCannotUpdate ? Narrow(v.cannotUpdate) : std::string("-"));
    static const char* const focusNames[] = {"-",          "update", "scan", "tryagain",
                                             "selectfile", "ready",  "next", "exit"};
    line += " focus=" + std::string(focusNames[int32_t(v.focus)]);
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
    m_manualReady = FindButton(u"buttonManualDeviceReadyForUpdateButton", false);
    m_manualRescan = FindButton(u"buttonManualDeviceHasUpdatedRescanButton", false);
    m_deviceInformation = FindLabel(u"labelDeviceInformation", true);
    m_fileInformation = FindLabel(u"labelFirmwareFileInformation", true);
    m_updateInformation = FindLabel(u"labelUpdateProcessInformation", true);
    m_cannotUpdate = FindLabel(u"labelDeviceCannotUpdateError", true);
    m_fileVersion = FindLabel(u"labelFileFirmwareVersion", true);
    m_deviceVersion = FindLabel(u"labelDeviceFirmwareVersion", true);
    m_updaterVersion = FindLabel(u"updaterVersionLabel", true);
    m_progress = RequirePart<LProgressBar>(String(u"progressBar"), InitializeMethod);
    m_transition = FindChild(String(u"controlTransitioningToUpdateMode"));
    m_deviceNotFound = FindChild(String(u"labelDeviceNotFound"));
    m_updaterVersion->SetText(
        FillIn(m_updaterVersion->GetString(String(u"LABEL")), m_context.updaterVersion));

    // Exit requests (EXIT, the close box, Alt+F4, signals) are refused during an update: the
    // screen says so.
    const Request centerRequests[] = {{NID_DEVICE_STATE_CHANGE, &LMainControl::OnDeviceStateChange},
                                      {NID_FIRMWARE_FILE_STATE_CHANGE, &LMainControl::OnFileStateChange},
                                      {NID_FIRMWARE_UPDATE_PROGRESS, &LMainControl::OnUpdateProgress},
                                      {NID_FIRMWARE_UPDATE_COMPLETED, &LMainControl::OnUpdateCompleted},
                                      {NID_FOUND_DEVICE_LIST_CHANGE, &LMainControl::OnDevicesListed},
                                      {Nid::AppExitRequest, &LMainControl::OnExitRequest}};
    const Request menuRequests[] = {{MainMenuNid::FileSelect, &LMainControl::OnMenuFileSelect},
                                    {MainMenuNid::FileExit, &LMainControl::OnMenuFileExit},
                                    {MainMenuNid::AllowDowngrade, &LMainControl::OnMenuAllowDowngrade}};
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    for (const Request& request : centerRequests)
    {
        if (center)
            Require(level.AddHandler(request.handler, center.Get(), request.nid), InitializeMethod);
        Require(level.AddDirectHandler(request.handler, request.nid), InitializeMethod);
    }
    for (const Request& request : menuRequests)
        Require(level.AddDirectHandler(request.handler, request.nid), InitializeMethod);
    // The menu bar asks this screen for its entries' states.
    if (const RCPtr<LMainMenu> bar = FindPart<LMainMenu>(String(u"mainMenu")))
        bar->SetMenuItemUpdater(GetMenuItemUpdater());
    Refresh();
    return result;
}

VXRESULT LMainControl::SetFocus(bool forward)
{
    if (m_view.focus == MainScreenFocus::None)
        return S_FALSE;
    return LControl::SetFocus(forward);
}

void LMainControl::ProcessRootWindowAquired()
{
    LControl::ProcessRootWindowAquired();
    if (m_rootRegistered)
        return;
    const RCPtr<LNotificationHandler<LMainControl>> level = GetLevel<LMainControl>();
    if (const RCPtr<LRootWindow> window = GetRootWindow(); window && level)
    {
        level->AddHandler(&LMainControl::OnMenuFileSelect, window.Get(), MainMenuNid::FileSelect);
        level->AddHandler(&LMainControl::OnMenuFileExit, window.Get(), MainMenuNid::FileExit);
        level->AddHandler(&LMainControl::OnMenuAllowDowngrade, window.Get(), MainMenuNid::AllowDowngrade);
        m_rootRegistered = true;
        // In its window now: the focus can go to the button the screen asks for.
        if (IsCreated())
            ApplyFocus();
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
    if (m_shownDevice)
    {
        input.result = LUpdateEngineInterface::UpdateResultNone;
        input.device = *m_shownDevice;
    }
    input.file = engine->GetFirmwareFileState();
    int32_t reason = 0;
    if (SUCCEEDED(engine->GetSelectedDeviceStatus(&reason)))
        input.failureReason = reason;
    input.newer = engine->IsFirmwareFileNewer();
    input.hasDeviceVersion = !DeviceVersionText(*engine).IsEmpty();
    input.deviceReportsImageVersion = DeviceReportsImageVersion(*engine);
    input.lastRunReach = m_runReach;
    // The engine's own record of the run's end (plain values, read without allocating): its
    // cause, and whether anything was written even when no progress report got through.
    if (input.result == LUpdateEngineInterface::UpdateResultFailed)
        if (const auto* source = dynamic_cast<const IRunFailureSource*>(engine.Get()))
        {
            const RunEnd end = source->GetLastRunEnd();
            input.lastRunOutOfMemory = end.cause == RunFailure::Cause::OutOfMemory;
            if (end.controllerWritten && input.lastRunReach == MainScreenInput::RunReach::None)
                input.lastRunReach = MainScreenInput::RunReach::Part;
        }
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
    MainScreenInput input = ReadInput();
    // A run under way counts as started whoever started it (the program's automatic start too):
    // once it has ended, it is not over until the controller's reset was waited for.
    if (!m_updateStarted && (input.result == LUpdateEngineInterface::UpdateResultRunning ||
                             input.device == LUpdateEngineInterface::DeviceStateUpdating))
        m_updateStarted = input.updateStarted = true;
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
    show(m_manualReady, m_view.showManualReady);
    show(m_manualRescan, m_view.showManualRescan);
    ShowLabel(m_deviceInformation, m_view.showDeviceInformation, m_view.deviceInformation);
    ShowLabel(m_fileInformation, m_view.showFileInformation, m_view.fileInformation);
    ShowLabel(m_updateInformation, m_view.showUpdateInformation, m_view.updateInformation);
    ShowLabel(m_cannotUpdate, m_view.showCannotUpdate, m_view.cannotUpdate);
    if (m_view.showFileInformation && m_view.fileInformation == u"LABEL_FIRMARE_FILE_INVALID" &&
        m_context.engine)
    {
        // Which file and why, as the silent road says it: the reason found when it was read, which
        // the path may no longer show.
        String path;
        std::string problem = m_context.engine->GetFirmwareFileProblem();
        m_context.engine->GetFirmwareFilePath(path);
        if (!path.IsEmpty() && (!problem.empty() || !LUpdateEngineInterface::CheckImageFile(path, &problem)))
        {
            const String format = m_fileInformation->GetString(String(u"LABEL_FIRMARE_FILE_INVALID_REASON"));
            if (!format.IsEmpty())
                m_fileInformation->SetText(FillIn(format, {path, String(problem.c_str())}));
        }
    }
    if (m_dialogFailed && m_view.showFileInformation)
        m_fileInformation->SetText(m_fileInformation->GetString(String(u"LABEL_FILE_DIALOG_FAILED")));
    bool refusalShown = false;
    if (m_exitRefused && m_view.busy)
    {
        const String text = m_updateInformation->GetString(String(u"LABEL_EXIT_REFUSED_DURING_UPDATE"));
        refusalShown = !text.IsEmpty();
        if (refusalShown)
            m_updateInformation->SetText(text);
    }
    ShowTransition(m_view.showTransition);
    if (m_deviceNotFound)
        m_deviceNotFound->SetVisible(m_view.showDeviceNotFound);
    String fileVersion, deviceVersion;
    if (m_context.engine)
    {
        fileVersion = FileVersionText(*m_context.engine);
        deviceVersion = DeviceVersionText(*m_context.engine);
    }
    String fileFormat = m_fileVersion->GetString(FromU16(m_view.fileVersionFormat));
    if (fileFormat.IsEmpty())
        fileFormat = m_fileVersion->GetString(String(u"LABEL"));
    m_fileVersion->SetText(FillIn(fileFormat, fileVersion));
    m_fileVersion->SetVisible(m_view.showFileVersion);
    m_deviceVersion->SetText(FillIn(m_deviceVersion->GetString(String(u"LABEL")), deviceVersion));
    m_deviceVersion->SetVisible(m_view.showDeviceVersion);
    m_progress->SetVisible(m_view.showProgress);
    ApplyFocus();
    if (DebugOutput::IsActive())
    {
        // The refusal is said in the process text's place.
        MainScreenView shown = m_view;
        if (refusalShown)
            shown.updateInformation = u"LABEL_EXIT_REFUSED_DURING_UPDATE";
        DebugOutput::Print(DescribeScreen(input, shown, fileVersion, deviceVersion));
    }
}

void LMainControl::ApplyFocus()
{
    RCPtr<LButton> target;
    switch (m_view.focus)
    {
    case MainScreenFocus::Update:
        target = m_update;
        break;
    case MainScreenFocus::Scan:
        target = m_scan;
        break;
    case MainScreenFocus::Reinitialize:
        target = m_reinitialize;
        break;
    case MainScreenFocus::SelectFile:
        target = m_selectFile;
        break;
    case MainScreenFocus::ManualReady:
        target = m_manualReady;
        break;
    case MainScreenFocus::ManualRescan:
        target = m_manualRescan;
        break;
    case MainScreenFocus::Exit:
        target = m_exit;
        break;
    case MainScreenFocus::None:
        break;
    }
    // The focus is the window's: before the screen is in its window it cannot be given.
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return;
    const RCPtr<LControl> focused =
        window->GetFocusControl() ? window->GetFocusControl() : window->GetLastFocusControl();
    const bool held = focused && focused->IsVisible(1);
    // A new screen state moves the focus to its button; within one state the user's Tab stays.
    if (m_focusApplied && m_view.focus == m_appliedFocus && (held || !target))
        return;
    if (target && target->IsVisible(0))
    {
        // A control that kept its focus flag from before the window knew it is given the focus anew.
        if (target->HasFocus() && window->GetFocusControl().Get() != target.Get())
            target->KillFocus();
        target->SetFocus(true);
        m_focusApplied = window->GetFocusControl().Get() == target.Get() || target->HasFocus();
    }
    else
    {
        if (ContainsFocus() || HasFocus())
            KillFocus(); // nothing a key could press: no key may end a run or start a search
        m_focusApplied = true;
    }
    m_appliedFocus = m_view.focus;
}

void LMainControl::ShowTransition(bool shown)
{
    if (!m_transition)
        return;
    // The animation runs on idle calls while the control shows.
    const bool animated = dynamic_cast<LProgressBar*>(m_transition.Get()) != nullptr;
    if (animated && shown && m_idleRequests == 0 && SUCCEEDED(AddIdleRequest()))
        ++m_idleRequests;
    else if (animated && !shown && m_idleRequests > 0 && SUCCEEDED(RemoveIdleRequest()))
        --m_idleRequests;
    if (shown)
    {
        m_deviceInformation->SetVisible(false);
        m_cannotUpdate->SetVisible(false);
    }
    m_transition->SetVisible(shown);
}

void LMainControl::OnIdle()
{
    auto* bar = dynamic_cast<LProgressBar*>(m_transition.Get());
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!bar || !engine || engine->GetDeviceState() != LUpdateEngineInterface::DeviceStateEnteringUpdateMode)
        return;
    if (!PollsForUpdateMode(engine->GetModeTransitionType()))
        return;
    // Two hundredths a step; past the end it starts again.
    double value = bar->GetValue() + 0.02;
    if (value > 1.0)
        value = 0.0;
    bar->SetValue(value);
}

Handled LMainControl::OnButtonClick(const Sender& sender, const Notification&)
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
    else if (is(m_manualReady))
        OnManualDeviceReadyClick();
    else if (is(m_manualRescan))
        OnManualDeviceRescanClick();
    else
        return Handled::No;
    return Handled::Yes;
}

Handled LMainControl::OnUpdateProgress(const Sender&, const Notification& notification)
{
    if (const auto* data =
            dynamic_cast<const LFirmwareUpdateProgressNotificationData*>(notification->data.Get()))
    {
        // The control's value is the fraction itself (0 to 1); its scaled value is the percentage.
        const double fraction = data->fraction;
        m_progress->SetValue(fraction);
        // The first report (0) follows the start of the update; each later one, a block written.
        if (fraction >= 1.0)
            m_runReach = MainScreenInput::RunReach::AllBlocks;
        else if (fraction > 0.0)
            m_runReach = MainScreenInput::RunReach::Part;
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
    return Handled::Yes;
}

Handled LMainControl::OnUpdateCompleted(const Sender&, const Notification& notification)
{
    const auto* data =
        dynamic_cast<const LFirmwareUpdateCompletedNotificationData*>(notification->data.Get());
    const bool success = data && data->success;
    m_lastRunUnfinished = !success;
    const Engine::ModeTransitionType transition =
        m_context.engine ? m_context.engine->GetModeTransitionType() : Engine::ModeTransitionNone;
    if (success && !m_inHandler &&
        (transition == Engine::ModeTransitionPolledEntryAndReset ||
         transition == Engine::ModeTransitionResetAfterUpdate))
    {
        // The screen says the update is not over until the wait has run; nothing is taken meanwhile.
        m_inHandler = true;
        m_updateStarted = true;
        Refresh();
        const RCPtr<LMainControl> self(this);
        RunOutsideDelivery(
            [self]
            {
                self->m_inHandler = false;
                self->WaitForDeviceReset();
                self->FinishCompletion(true);
            });
        return Handled::Yes;
    }
    FinishCompletion(success);
    return Handled::Yes;
}

void LMainControl::FinishCompletion(bool success)
{
    // A run that ended without the controller reporting the image's version is offered again.
    if (success && m_context.engine)
        m_lastRunUnfinished = !DeviceReportsImageVersion(*m_context.engine);
    m_updateStarted = false;
    Refresh();
}

void LMainControl::RunOutsideDelivery(std::function<void()> work)
{
    if (m_context.runOutsideDelivery)
        m_context.runOutsideDelivery(std::move(work));
    else
        work();
}

Handled LMainControl::OnExitRequest(const Sender&, const Notification&)
{
    // The application refuses it while the device is written; the screen says why it stays. The
    // request goes on to the application either way.
    if (m_view.busy && !m_exitRefused)
    {
        m_exitRefused = true;
        Refresh();
    }
    return Handled::No;
}

Handled LMainControl::OnDeviceStateChange(const Sender&, const Notification&)
{
    if (m_context.engine &&
        m_context.engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateDevicesAvailable)
        m_context.engine->SelectDevice(0);
    Refresh();
    return Handled::Yes;
}

Handled LMainControl::OnFileStateChange(const Sender&, const Notification&)
{
    Refresh();
    return Handled::Yes;
}

Handled LMainControl::OnDevicesListed(const Sender&, const Notification&)
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    // The engine settles its state here, on this thread; its notifications refresh the screen.
    if (!engine || engine->FinishDeviceSearch() == S_FALSE)
        return Handled::Yes;
    if (m_context.searchSettled)
        m_context.searchSettled();
    Refresh();
    return Handled::Yes;
}

Handled LMainControl::OnMenuFileSelect(const Sender&, const Notification&)
{
    OnSelectFirmwareFileClick();
    return Handled::Yes;
}

Handled LMainControl::OnMenuFileExit(const Sender&, const Notification&)
{
    OnExitClick();
    return Handled::Yes;
}

Handled LMainControl::OnMenuAllowDowngrade(const Sender&, const Notification&)
{
    OnAllowDowngradeMenu();
    return Handled::Yes;
}

void LMainControl::OnUpdateFirmwareClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    // A controller in normal mode is waited for: that start runs outside the click's delivery.
    if (!engine || engine->GetDeviceState() != LUpdateEngineInterface::DeviceStateNotInUpdateMode)
    {
        StartUpdateProcess();
        return;
    }
    if (m_startPending || m_inHandler)
        return;
    m_startPending = true;
    const RCPtr<LMainControl> self(this);
    RunOutsideDelivery(
        [self]
        {
            self->m_startPending = false;
            self->StartUpdateProcess();
        });
}

void LMainControl::StartUpdateProcess()
{
    const RCPtr<LUpdateEngineInterface> engine = m_context.engine;
    if (!engine || m_inHandler)
        return;
    // Without an image of known version nothing happens, not even a refresh.
    if (engine->GetFirmwareFileState() != LUpdateEngineInterface::FirmwareFileStateVersionKnown)
        return;
    RCPtr<LControl> self(this);
    const MainScreenInput input = ReadInput();
    if (ComputeMainScreenView(input).busy || !IsUpdateWanted(input))
    {
        Refresh();
        return;
    }
    m_inHandler = true;
    bool ending = false;
    if (input.device == LUpdateEngineInterface::DeviceStateNotInUpdateMode)
    {
        // The entering look shows before the engine is asked.
        m_shownDevice = LUpdateEngineInterface::DeviceStateEnteringUpdateMode;
        Refresh();
        m_shownDevice.reset();
        PaintNow();
        const LWaitCursor wait(AppString(u"WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE"));
        const bool polled = PollsForUpdateMode(engine->GetModeTransitionType());
        if (SUCCEEDED(engine->EnterUpdateMode()) &&
            engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateEnteringUpdateMode && polled)
        {
            const VXRESULT waited = WaitForUpdateMode();
            // A program that is ending starts nothing; the device's state stays as it is.
            ending = waited == E_ABORT;
            if (FAILED(waited) && !ending)
                engine->SetDeviceState(LUpdateEngineInterface::DeviceStateNoDeviceFound);
        }
    }
    if (!ending && engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateInUpdateMode)
    {
        engine->GetUpdateResult(true);
        m_runReach = MainScreenInput::RunReach::None;
        m_exitRefused = false;
        m_progress->SetValue(0.0);
        m_progress->EnableTimeEstimate(false);
        // Only a start the engine took counts as started.
        if (SUCCEEDED(engine->StartUpdate()))
            m_updateStarted = true;
    }
    m_inHandler = false;
    Refresh();
    if (const RCPtr<LRootWindow> window = GetRootWindow())
        window->InvalidateAll();
}

VXRESULT LMainControl::WaitForUpdateMode()
{
    const RCPtr<LUpdateEngineInterface> engine = m_context.engine;
    if (!engine)
        return E_FAIL;
    if (!PollsForUpdateMode(engine->GetModeTransitionType()))
        return E_FAIL;
    VXRESULT result = E_FAIL;
    const bool answered =
        PollController(UpdateModePollMs, UpdateModeWaitMs,
                       [&]
                       {
                           // A failed ask just goes on.
                           if (FAILED(engine->RefreshSelectedDevice()))
                               return false;
                           const int32_t state = engine->GetDeviceState();
                           if (state == LUpdateEngineInterface::DeviceStateInUpdateMode)
                               result = S_OK;
                           return state != LUpdateEngineInterface::DeviceStateEnteringUpdateMode;
                       });
    return answered ? result : E_ABORT;
}

void LMainControl::OnExitClick()
{
    // The application refuses the request while the device is written.
    if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
        center->Post(LNotification::Create(Nid::AppExitRequest));
}

void LMainControl::Search()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    // The engine looks on a thread of its own: the window stays live and shows that it is looking
    // (only EXIT offered, nothing focused), and its result comes back as notifications. A search
    // already under way is not started again.
    if (engine)
        engine->StartDeviceSearch();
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
    RCPtr<LControl> self(this);
    m_inHandler = true;
    // Also a run the command line started: the screen says the update is not over yet.
    m_updateStarted = true;
    {
        const LWaitCursor wait(String(u"Waiting for Device Reset To Complete..."));
        Refresh();
        PaintNow();
        PollController(ResetPollMs, m_context.resetWaitMs != 0 ? m_context.resetWaitMs : ResetWaitMs,
                       [&]
                       {
                           return FAILED(engine->RefreshSelectedDevice()) ||
                                  engine->GetDeviceState() ==
                                      LUpdateEngineInterface::DeviceStateNotInUpdateMode;
                       });
    }
    m_inHandler = false;
}

bool LMainControl::PollController(uint32_t pollMs, uint32_t waitMs, const std::function<bool()>& ask)
{
    IClock& clock = Clock();
    const uint32_t start = clock.GetMilliseconds();
    for (;;)
    {
        // The whole wait keeps its limit, also when the asks themselves take time.
        const uint32_t elapsed = clock.GetMilliseconds() - start;
        if (elapsed >= waitMs)
            return true;
        PaintNow();
        if (!Pause(std::min(pollMs, waitMs - elapsed)))
            return false;
        if (ask())
            return true;
    }
}

bool LMainControl::Pause(uint32_t milliseconds)
{
    if (m_context.waitAnswering)
        return m_context.waitAnswering(milliseconds);
    Clock().Sleep(milliseconds);
    return true;
}

IClock& LMainControl::Clock() const
{
    return m_context.clock ? *m_context.clock : SystemClock();
}

bool LMainControl::IsSearching() const
{
    return m_context.engine &&
           m_context.engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateScanning;
}

void LMainControl::OnReinitializeClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine || m_inHandler || IsSearching() || ComputeMainScreenView(ReadInput()).busy)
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
    if (m_inHandler || IsSearching() || ComputeMainScreenView(ReadInput()).busy)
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
    if (!CanSelectFile())
        return;
    // The dialog keeps the window's events flowing while it is open: the screen takes no other
    // request meanwhile (a second dialog, an update started behind the dialog's back).
    m_inHandler = true;
    const String path = m_context.chooseFirmwareFile ? m_context.chooseFirmwareFile() : ChooseFile();
    m_inHandler = false;
    if (!path.IsEmpty() && !m_updateStarted && !ComputeMainScreenView(ReadInput()).busy)
    {
        // Another image starts afresh: the last run's end was about that run, and the screen now
        // describes the image chosen (its problem named, its update offered or not).
        engine->GetUpdateResult(true);
        m_runReach = MainScreenInput::RunReach::None;
        engine->SetFirmwareFile(path);
    }
    Refresh();
}

void LMainControl::OnAllowDowngradeMenu()
{
    // Changing what counts as wanted during a run would change what its end is shown as.
    if (!CanToggleDowngrade())
        return;
    m_context.setAllowDowngrade(!m_context.getAllowDowngrade());
    Refresh();
}

bool LMainControl::CanSelectFile()
{
    return m_context.engine && !m_inHandler && ComputeMainScreenView(ReadInput()).fileChoiceOpen;
}

bool LMainControl::CanToggleDowngrade()
{
    return m_context.getAllowDowngrade && m_context.setAllowDowngrade && !m_inHandler &&
           ComputeMainScreenView(ReadInput()).fileChoiceOpen;
}

VXRESULT LMainControl::UpdateMenuItemState(const LMenuDescriptor*, int32_t, NID nid, LMenuItemState& state)
{
    if (!nid)
        return S_OK;
    // An entry that would do nothing shows so.
    if (nid == NIDTable::Intern(MainMenuNid::FileSelect))
        state.enabled = CanSelectFile();
    else if (nid == NIDTable::Intern(MainMenuNid::AllowDowngrade))
    {
        if (m_context.getAllowDowngrade)
            state.checked = m_context.getAllowDowngrade();
        state.enabled = CanToggleDowngrade();
    }
    return S_OK;
}

String LMainControl::ChooseFile()
{
    // One dialog for the screen's life: it opens in the folder last chosen.
    if (!m_fileDialog)
        m_fileDialog = RCPtr<LFileDialog>(new LFileDialog(String()));
    // The dialog belongs to this window: it stays above it.
    const RCPtr<LRootWindow> window = GetRootWindow();
    IWindowOSServices* os = window ? window->GetOSWindow() : nullptr;
    m_fileDialog->SetOwner(os ? os->GetHandle() : nullptr);
    // The table gives the extension as a pattern ("*.bin"); the dialog wants the extension alone.
    String extension = AppString(u"SELECT_FIRMWARE_FILE_DEFAULT_FILE_EXTENSION");
    if (extension.Left(2) == String(u"*."))
        extension = extension.Mid(2);
    const VXRESULT shown =
        m_fileDialog->Show(AppString(u"SELECT_FIRMWARE_FILE_DIALOG_FILE_FILTER"), extension,
                           AppString(u"SELECT_FIRMWARE_FILE_DIALOG_TITLE"), false);
    // A dismissed dialog says nothing; one that could not be shown says so.
    m_dialogFailed = FAILED(shown) && m_fileDialog->HasFailed();
    return SUCCEEDED(shown) ? m_fileDialog->GetFileName() : String();
}

void LMainControl::OnManualDeviceReadyClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine || m_inHandler)
        return;
    const LWaitCursor wait{String()};
    if (SUCCEEDED(engine->RefreshSelectedDevice()) &&
        engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateInUpdateMode)
        StartUpdateProcess();
}

void LMainControl::OnManualDeviceRescanClick()
{
    const RCPtr<LUpdateEngineInterface>& engine = m_context.engine;
    if (!engine || m_inHandler || ComputeMainScreenView(ReadInput()).busy)
        return;
    const LWaitCursor wait(AppString(u"WAITING_FOR_DEVICE_TO_ENTER_UPDATE_MODE_CURSOR_TITLE"));
    // Asks the device again: back after its reset, it tells the version it now holds.
    if (SUCCEEDED(engine->RefreshSelectedDevice()) &&
        engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateNotInUpdateMode)
        m_updateStarted = false;
    Refresh();
}
