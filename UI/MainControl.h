#pragma once

#include "Engine/UpdateEngineInterface.h"
#include "UI/MainScreenView.h"
#include "VXFramework/ControlBase/Control.h"
#include "VXFramework/Platform/Clock.h"

#include <functional>

namespace VX
{
class LButton;
class LLabel;
class LProgressBar;
} // namespace VX

// What the main screen asks of the program around it. Set before the screen is created.
struct MainScreenContext
{
    VX::RCPtr<LUpdateEngineInterface> engine;
    std::function<bool()> getAllowDowngrade;
    std::function<void(bool)> setAllowDowngrade;
    // The path the user chose, or empty when the dialog was dismissed.
    std::function<VX::String()> chooseFirmwareFile;
    VX::String updaterVersion;
    // What the waits for the controller take their time from; null: the system clock.
    VX::IClock* clock = nullptr;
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

    LMainControl(const VX::RCPtr<VX::LControl>& parent, const VX::String& name);
    ~LMainControl() override;

    // The context the next screens created take.
    static void SetContext(const MainScreenContext& context);
    static void ClearContext();

    VX::VXRESULT Initialize() override;
    // The menu's requests come from the root window.
    void ProcessRootWindowAquired() override;

    // Shows the engine's present state.
    void Refresh();
    const MainScreenView& GetView() const { return m_view; }
    bool IsUpdateStarted() const { return m_updateStarted; }

    // The buttons' actions (also what a click does).
    void OnUpdateFirmwareClick();
    void OnExitClick();
    void OnReinitializeClick();
    void OnScanForDeviceClick();
    void OnAbortClick();
    void OnSelectFirmwareFileClick();
    // Turns offering an image that is not newer on or off (never during an update).
    void OnAllowDowngradeMenu();

private:
    using Sender = VX::ConstRCPtr<VX::LNotificationDistributor>;
    using Notification = VX::ConstRCPtr<VX::LNotification>;
    // The handlers of the screen's level: 1 when handled.
    int32_t OnButtonClick(const Sender& sender, const Notification& notification);
    int32_t OnUpdateProgress(const Sender& sender, const Notification& notification);
    int32_t OnUpdateCompleted(const Sender& sender, const Notification& notification);
    int32_t OnDeviceStateChange(const Sender& sender, const Notification& notification);
    int32_t OnFileStateChange(const Sender& sender, const Notification& notification);
    int32_t OnMenuFileSelect(const Sender& sender, const Notification& notification);
    int32_t OnMenuFileExit(const Sender& sender, const Notification& notification);
    int32_t OnMenuAllowDowngrade(const Sender& sender, const Notification& notification);

    VX::RCPtr<VX::LButton> FindButton(const char16_t* name, bool required);
    VX::RCPtr<VX::LLabel> FindLabel(const char16_t* name, bool required);
    void Search();
    void PaintNow();
    // Until the controller is back in normal mode after a good run, or the wait is over.
    void WaitForDeviceReset();
    void ShowLabel(const VX::RCPtr<VX::LLabel>& label, bool visible, const std::u16string& id);
    MainScreenInput ReadInput();

    MainScreenContext m_context;
    VX::RCPtr<VX::LButton> m_update, m_exit, m_reinitialize, m_scan, m_abort, m_selectFile;
    VX::RCPtr<VX::LLabel> m_deviceInformation, m_fileInformation, m_updateInformation, m_cannotUpdate,
        m_fileVersion, m_deviceVersion, m_updaterVersion;
    VX::RCPtr<VX::LProgressBar> m_progress;
    MainScreenView m_view;
    bool m_updateStarted = false;
    bool m_lastRunUnfinished = false;
    bool m_rootRegistered = false;
    // Set while a handler waits (start, reset wait): the waits drain the queues, and a click or
    // menu request met there is not acted on.
    bool m_inHandler = false;
    int32_t m_loggedPercent = -1;
};
