#pragma once

#include "Engine/UpdateEngineInterface.h"
#include "UI/MainScreenView.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Platform/Clock.h"

#include <functional>
#include <optional>

namespace VX
{
class LButton;
class LLabel;
class LProgressBar;
class LFileDialog;
} // namespace VX

// What the main screen asks of the program around it. Set before the screen is created.
struct MainScreenContext
{
    VX::RCPtr<LUpdateEngineInterface> engine;
    std::function<bool()> getAllowDowngrade;
    std::function<void(bool)> setAllowDowngrade;
    // The path the user chose, or empty when the dialog was dismissed. Unset: the screen shows
    // its own file dialog, owned by its window.
    std::function<VX::String()> chooseFirmwareFile;
    VX::String updaterVersion;
    // What the waits for the controller take their time from; null: the system clock.
    VX::IClock* clock = nullptr;
    // Waits the time given while the window answers (it paints, takes input and delivers
    // notifications); false when the program is to end, and the wait stops. Unset: the clock's
    // sleep.
    std::function<bool(uint32_t milliseconds)> waitAnswering;
    // Runs the work once no event or notification is being delivered, so that during a wait the
    // window's events and an exit request can be handled. Unset: at once.
    std::function<void(std::function<void()> work)> runOutsideDelivery;
    // Called on the user-interface thread each time a background search has been settled (the
    // start-up's own rest follows its search).
    std::function<void()> searchSettled;
    // How long the controller's reset after a good run is waited for; 0: LMainControl::ResetWaitMs.
    uint32_t resetWaitMs = 0;
};

// The updater's one screen ("Flashwright.MainControl"): the controller's and the image's
// versions, the update with its progress, and how it ended. Its texts come from the labels' own
// string tables by the ids MainScreenView names.
class LMainControl : public VX::LControl
{
public:
    static constexpr const char16_t* TypeName = u"Flashwright.MainControl";
    // After a good run the controller resets: it is asked this often, for at most this long.
    static constexpr uint32_t ResetPollMs = 500;
    static constexpr uint32_t ResetWaitMs = 10000;
    // A controller asked to enter update mode is asked this often, for at most this long.
    static constexpr uint32_t UpdateModePollMs = 500;
    static constexpr uint32_t UpdateModeWaitMs = 10000;

    LMainControl(const VX::RCPtr<VX::LControl>& parent, const VX::String& name);
    ~LMainControl() override;

    // The context the next screens created take.
    static void SetContext(const MainScreenContext& context);
    static void ClearContext();

    VX::VXRESULT Initialize() override;
    // The menu's requests come from the root window.
    void ProcessRootWindowAquired() override;
    // The window passes the focus on to this screen when it gains the system's focus; while the
    // screen offers nothing to the keys (a search or a run), no button takes it.
    VX::VXRESULT SetFocus(bool forward) override;

    // Shows the engine's present state.
    void Refresh();
    const MainScreenView& GetView() const { return m_view; }
    bool IsUpdateStarted() const { return m_updateStarted; }

    // The buttons' actions (also what a click does).
    void OnUpdateFirmwareClick();
    // UPDATE FIRMWARE: a controller in normal mode is first asked into update mode and waited
    // for; one in update mode is updated.
    void StartUpdateProcess();
    // Until the controller is in update mode (0), or E_FAIL when it went elsewhere or the wait is
    // over, E_ABORT when the program is to end meanwhile. E_FAIL at once unless the transition
    // type is 3 or 4.
    VX::VXRESULT WaitForUpdateMode();
    void OnExitClick();
    void OnReinitializeClick();
    void OnScanForDeviceClick();
    void OnAbortClick();
    void OnSelectFirmwareFileClick();
    // READY: the device was put into update mode by hand; Next: ask the device again after its reset.
    void OnManualDeviceReadyClick();
    void OnManualDeviceRescanClick();
    // The transition animation while the device enters update mode.
    void OnIdle() override;
    // Turns offering an image that is not newer on or off (never during an update).
    void OnAllowDowngradeMenu();
    // Whether choosing an image or turning the downgrade choice acts now (not during a run).
    bool CanSelectFile();
    bool CanToggleDowngrade();
    // The menu bar's entry states: allow-downgrade is checked while it is on; both it and the file
    // choice are disabled while they cannot act. S_OK for every entry.
    VX::VXRESULT UpdateMenuItemState(const VX::LMenuDescriptor* menu, int32_t item, VX::NID nid,
                                     VX::LMenuItemState& state) override;

private:
    using Sender = VX::ConstRCPtr<VX::LNotificationDistributor>;
    using Notification = VX::ConstRCPtr<VX::LNotification>;
    // The handlers of the screen's level: Handled::Yes when handled.
    VX::Handled OnButtonClick(const Sender& sender, const Notification& notification);
    VX::Handled OnUpdateProgress(const Sender& sender, const Notification& notification);
    VX::Handled OnUpdateCompleted(const Sender& sender, const Notification& notification);
    VX::Handled OnExitRequest(const Sender& sender, const Notification& notification);
    VX::Handled OnDeviceStateChange(const Sender& sender, const Notification& notification);
    VX::Handled OnFileStateChange(const Sender& sender, const Notification& notification);
    // The background search has listed the devices: the screen settles it.
    VX::Handled OnDevicesListed(const Sender& sender, const Notification& notification);
    VX::Handled OnMenuFileSelect(const Sender& sender, const Notification& notification);
    VX::Handled OnMenuFileExit(const Sender& sender, const Notification& notification);
    VX::Handled OnMenuAllowDowngrade(const Sender& sender, const Notification& notification);

    VX::RCPtr<VX::LButton> FindButton(const char16_t* name, bool required);
    VX::RCPtr<VX::LLabel> FindLabel(const char16_t* name, bool required);
    // Starts the background search; nothing while one looks.
    void Search();
    bool IsSearching() const;
    void PaintNow();
    // Until the controller is back in normal mode after a good run, or the wait is over.
    void WaitForDeviceReset();
    // Asks the controller every pollMs until ask says the wait is over or waitMs of the clock have
    // passed (the asks' own time included), the window answering between the asks. False when
    // the program is to end meanwhile.
    bool PollController(uint32_t pollMs, uint32_t waitMs, const std::function<bool()>& ask);
    // One pause of a wait; false when the program is to end.
    bool Pause(uint32_t milliseconds);
    // The rest of a completion, after the reset wait where there is one.
    void FinishCompletion(bool success);
    void RunOutsideDelivery(std::function<void()> work);
    VX::IClock& Clock() const;
    void ShowLabel(const VX::RCPtr<VX::LLabel>& label, bool visible, const std::u16string& id);
    MainScreenInput ReadInput();
    void ApplyFocus();
    void ShowTransition(bool shown);
    // The file dialog's choice; empty when dismissed or when it could not be shown (then said).
    VX::String ChooseFile();

    MainScreenContext m_context;
    VX::RCPtr<VX::LButton> m_update, m_exit, m_reinitialize, m_scan, m_abort, m_selectFile, m_manualReady,
        m_manualRescan;
    // Optional, of any control type: the animation while entering update mode, the no-device picture.
    VX::RCPtr<VX::LControl> m_transition, m_deviceNotFound;
    VX::RCPtr<VX::LFileDialog> m_fileDialog;
    VX::RCPtr<VX::LLabel> m_deviceInformation, m_fileInformation, m_updateInformation, m_cannotUpdate,
        m_fileVersion, m_deviceVersion, m_updaterVersion;
    VX::RCPtr<VX::LProgressBar> m_progress;
    MainScreenView m_view;
    // Shown instead of the engine's device state while set (the entering look before the request).
    std::optional<int32_t> m_shownDevice;
    bool m_updateStarted = false;
    bool m_lastRunUnfinished = false;
    bool m_rootRegistered = false;
    // Set while a handler waits (start, reset wait): the waits drain the queues, and a click or
    // menu request met there is not acted on.
    bool m_inHandler = false;
    // A start that waits for the controller is on its way to running outside the delivery.
    bool m_startPending = false;
    int32_t m_loggedPercent = -1;
    // How far the present or last run got, from its progress reports.
    MainScreenInput::RunReach m_runReach = MainScreenInput::RunReach::None;
    // A close or EXIT refused during the run: the screen says why it stays open.
    bool m_exitRefused = false;
    // The file dialog could not be shown: said until the next choice.
    bool m_dialogFailed = false;
    int32_t m_idleRequests = 0;
    MainScreenFocus m_appliedFocus = MainScreenFocus::None;
    bool m_focusApplied = false;
};
