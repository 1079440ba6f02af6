#include "UI/MainControl.h"

#include "App/RecordingEngine.h"
#include "ControlsFixture.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "Support/FakeClock.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

#include <functional>
#include <random>

using namespace ControlsTest;
using apptest::RecordingEngine;
using Engine = LUpdateEngineInterface;

namespace
{
const char16_t* const LabelIds[] = {u"LABEL_NO_DEVICE_DEFINED",
                                    u"LABEL_NO_DEVICE_FOUND",
                                    u"LABEL_SCANNING_FOR_DEVICE",
                                    u"LABEL_DEVICES_AVAILABLE_NONE_SELECTED",
                                    u"LABEL_DEVICE_NOT_IN_UPDATE_MODE",
                                    u"LABEL_DEVICE_IN_UPDATE_MODE",
                                    u"LABEL_NO_FILE_DEFINED",
                                    u"LABEL_FIRMARE_FILE_INVALID",
                                    u"LABEL_READY_FOR_UPDATE",
                                    u"LABEL_READY_FOR_DOWNGRADE_UPDATE",
                                    u"LABEL_UPDATE_IN_PROGRESS",
                                    u"LABEL_UPDATE_ABORTED",
                                    u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
                                    u"LABEL_UPDATE_SUCCEEDED",
                                    u"LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON",
                                    u"LABEL_DRIVER_IS_TOO_OLD",
                                    u"LABEL_CANNOT_UPDATE_SYSTEM_FAILURE",
                                    u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE",
                                    u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE",
                                    u"LABEL_UPDATE_NOT_NEEDED",
                                    u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE",
                                    u"LABEL_UPDATE_SUCESS_UNKNOWN",
                                    u"LABEL_UPDATE_NOT_STARTED",
                                    u"LABEL_UPDATE_FAILED_PART_WRITTEN",
                                    u"LABEL_UPDATE_NOT_CONFIRMED",
                                    u"LABEL_DEVICE_NOT_ACCESSIBLE",
                                    u"LABEL_EXIT_REFUSED_DURING_UPDATE",
                                    u"LABEL_FILE_DIALOG_FAILED"};

const char* const Buttons[] = {"buttonUpdateFirmware", "buttonExit",  "buttonReinitialize",
                               "buttonScanForDevice",  "buttonAbort", "buttonSelectFirmwareFile"};
const char* const Labels[] = {
    "labelDeviceInformation",       "labelFirmwareFileInformation", "labelUpdateProcessInformation",
    "labelDeviceCannotUpdateError", "labelFileFirmwareVersion",     "labelDeviceFirmwareVersion",
    "updaterVersionLabel"};

using FakeClock = VX::Test::FakeClock;

// Listens to the application center for the exit requests the screen posts.
class ExitListener : public LNotificationClient
{
public:
    int requests = 0;
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>&) override
    {
        ++requests;
        return S_OK;
    }
};
} // namespace

class MainControlTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        services.Register("Flashwright.MainControl", &CreateControlOfClass<LMainControl>);
        // Each text reads as its id, so the test sees which one the screen chose.
        for (const char* label : Labels)
            for (const char16_t* id : LabelIds)
                services.SetString(std::string("Flashwright.MainControl|") + label, id, id);
        services.SetString("Flashwright.MainControl|labelFileFirmwareVersion", u"LABEL",
                           u"Update to firmware version: %s");
        services.SetString("Flashwright.MainControl|labelDeviceFirmwareVersion", u"LABEL",
                           u"Device's current firmware version: %s");
        services.SetString("Flashwright.MainControl|updaterVersionLabel", u"LABEL", u"Updater: %s %s");
        engine->SetFirmwareFile(String(u"/tmp/image.bin"));
        engine->RefreshDevices();
        exits = RCPtr<ExitListener>(new ExitListener());
        exits->Register(LNotificationCenterManager::GetApplicationCenter().Get(), u"NID_APP_EXIT_REQ");
    }
    void TearDown() override
    {
        exits->UnregisterAll();
        exits = nullptr;
        screen = nullptr;
        LMainControl::ClearContext();
        ControlsFixture::TearDown();
    }

    void Open(bool withOptional = true, const char* without = nullptr)
    {
        MainScreenContext context;
        context.engine = RCPtr<Engine>(engine.Get());
        context.getAllowDowngrade = [this] { return allowDowngrade; };
        context.setAllowDowngrade = [this](bool allow) { allowDowngrade = allow; };
        context.clock = &clock;
        context.resetWaitMs = resetWaitMs;
        if (screenContextWait)
            context.waitAnswering = [this](uint32_t milliseconds) { return screenContextWait(milliseconds); };
        if (runOutside)
            context.runOutsideDelivery = [this](std::function<void()> work) { runOutside(std::move(work)); };
        context.chooseFirmwareFile = [this]
        {
            ++dialogs;
            if (duringDialog)
                duringDialog();
            return String(chosenPath.c_str());
        };
        context.updaterVersion = String(u"1.2.3");
        context.searchSettled = [this]
        {
            if (searchSettled)
                searchSettled();
        };
        LMainControl::SetContext(context);
        std::vector<Spec> children;
        double y = 0;
        for (const char* name : Buttons)
            if ((withOptional || std::string(name) != "buttonAbort") &&
                (!without || std::string(name) != without))
                children.push_back(
                    Make("Framework.Button", name, At(0, y += 20, 100, 18), {}, NumberedLooks(14, true)));
        for (const char* name : Labels)
            if (!without || std::string(name) != without)
                children.push_back(
                    Make("Framework.Label", name, At(120, y += 20, 400, 18), {}, NumberedLooks(1, true)));
        if (withManual)
        {
            for (const char* name :
                 {"buttonManualDeviceReadyForUpdateButton", "buttonManualDeviceHasUpdatedRescanButton"})
                children.push_back(
                    Make("Framework.Button", name, At(0, y += 20, 100, 18), {}, NumberedLooks(14, true)));
            children.push_back(
                Make("Framework.ProgressBar", "controlTransitioningToUpdateMode", At(0, y += 20, 100, 18),
                     {Make("Framework.Panel", "activeOverlay", At(0, 0, 0, 18), {}, NumberedLooks(1))},
                     NumberedLooks(1)));
            children.push_back(Make("Framework.Label", "labelDeviceNotFound", At(0, y += 20, 100, 18), {},
                                    NumberedLooks(1, true)));
        }
        children.push_back(Make(
            "Framework.ProgressBar", "progressBar", At(0, 400, 400, 20),
            {Make("Framework.Panel", "activeOverlay", At(0, 0, 0, 20), {}, NumberedLooks(1)),
             Make("Framework.Label", "timeRemainingLabel", At(200, 0, 200, 20), {}, NumberedLooks(1, true))},
            NumberedLooks(1)));
        Create({Make("Flashwright.MainControl", "mainControl", At(0, 0, 640, 480), std::move(children),
                     NumberedLooks(1))});
        screen = RCPtr<LMainControl>(FindAs<LMainControl>("mainControl"));
        ASSERT_TRUE(screen);
    }

    bool Visible(const char* name) const
    {
        const LControl* control = screen->FindChild(String(name)).Get();
        return control && control->IsVisible(0);
    }
    std::string Text(const char* name) const
    {
        const LControl* control = screen->FindChild(String(name)).Get();
        return control && control->IsVisible(0) ? Utf8(control->GetText()) : std::string();
    }
    void Click(const char* name)
    {
        auto* button = dynamic_cast<LButton*>(screen->FindChild(String(name)).Get());
        ASSERT_TRUE(button);
        screen->ReceiveNotification(ConstRCPtr<LNotificationDistributor>(button),
                                    ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_LEFT_CLICK")));
    }
    void Deliver(const char16_t* nid, const RCPtr<LRefCountedObject>& data = nullptr)
    {
        screen->ReceiveNotification(ConstRCPtr<LNotificationDistributor>(),
                                    ConstRCPtr<LNotification>(LNotification::CreateNew(nid, data)));
    }
    // The worker's end: the engine's run ends, then its completion arrives.
    void FinishRun(bool success)
    {
        engine->resultAfterRun = success ? Engine::UpdateResultSucceeded : Engine::UpdateResultFailed;
        engine->WaitForUpdate(0);
        // The device reports the image's version after a good run.
        if (success)
            engine->newer = false;
        Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
                RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(success)));
    }
    void DrainExits() { LNotificationCenterManager::GetApplicationCenter()->Process(false); }
    // The button holding the keyboard focus, or "".
    std::string focused() const
    {
        for (const char* name : Buttons)
            if (const LControl* control = screen->FindChild(String(name)).Get();
                control && control->HasFocus())
                return name;
        return "";
    }
    // The background search has listed: its notice reaches the screen.
    void EndSearch() { Deliver(NID_FOUND_DEVICE_LIST_CHANGE); }

    RCPtr<RecordingEngine> engine{new RecordingEngine()};
    RCPtr<LMainControl> screen;
    RCPtr<ExitListener> exits;
    bool allowDowngrade = false;
    std::function<void()> searchSettled;
    bool withManual = false;
    int dialogs = 0;
    // What the file dialog gives.
    std::string chosenPath = "/tmp/chosen.bin";
    // What the user does while the file dialog is open (its events still reach the window).
    std::function<void()> duringDialog;
    FakeClock clock;
    // The application's wait while the window answers; unset: the clock's sleep.
    std::function<bool(uint32_t)> screenContextWait;
    // The application's running of work outside any delivery; unset: at once.
    std::function<void(std::function<void()>)> runOutside;
    // The reset wait the program asks for; 0: the screen's own.
    uint32_t resetWaitMs = 0;
};

TEST_F(MainControlTest, OpensWithBothVersionsAndTheUpdateButton)
{
    Open();
    EXPECT_TRUE(Visible("buttonUpdateFirmware"));
    EXPECT_TRUE(Visible("buttonExit"));
    EXPECT_FALSE(Visible("buttonAbort"));
    EXPECT_FALSE(Visible("progressBar"));
    EXPECT_EQ(Text("labelFileFirmwareVersion"), "Update to firmware version: 1.10");
    EXPECT_EQ(Text("labelDeviceFirmwareVersion"), "Device's current firmware version: 1.3");
    // A second "%s" stays as it is: table texts are never formats.
    EXPECT_EQ(Text("updaterVersionLabel"), "Updater: 1.2.3 %s");
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_READY_FOR_UPDATE");
}

TEST_F(MainControlTest, EachRequiredMemberMissingIsNamed)
{
    for (const char* name : {"buttonExit", "labelDeviceInformation", "updaterVersionLabel"})
    {
        try
        {
            Open(true, name);
            ADD_FAILURE() << name << " missing was accepted";
        }
        catch (const std::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(std::string("LMainControl couldn't find ") + name),
                      std::string::npos)
                << error.what();
        }
        services.topLevel.clear();
        top = nullptr;
    }
}

// Between the click and the worker's start the engine reports no result yet: the screen is busy
// at once, with no EXIT and no second start.
TEST_F(MainControlTest, ClickShowsTheUpdateAtOnceWithoutExit)
{
    Open();
    Click("buttonUpdateFirmware");
    ASSERT_TRUE(engine->Called("StartUpdate"));
    ASSERT_EQ(engine->GetUpdateResult(false), Engine::UpdateResultNone);
    EXPECT_FALSE(Visible("buttonExit"));
    EXPECT_FALSE(Visible("buttonUpdateFirmware"));
    EXPECT_TRUE(Visible("buttonAbort"));
    EXPECT_TRUE(Visible("progressBar"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_IN_PROGRESS");
    EXPECT_TRUE(screen->IsUpdateStarted());
    engine->calls.clear();
    Click("buttonUpdateFirmware");
    EXPECT_FALSE(engine->Called("StartUpdate"));
    FinishRun(true);
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
    EXPECT_EQ(Text("labelDeviceFirmwareVersion"), "Device's current firmware version: 1.10");
    EXPECT_TRUE(Visible("buttonExit"));
}

// The bar follows the engine's fraction: a quarter done fills a quarter of it, not all of it.
TEST_F(MainControlTest, ProgressFillsTheBarByTheFraction)
{
    Open();
    Click("buttonUpdateFirmware");
    LControl* bar = screen->FindChild(String(u"progressBar")).Get();
    LControl* fill = bar->FindChild(String(u"activeOverlay")).Get();
    for (const double fraction : {0.01, 0.25, 0.5, 1.0})
    {
        Deliver(NID_FIRMWARE_UPDATE_PROGRESS,
                RCPtr<LRefCountedObject>(
                    new LFirmwareUpdateProgressNotificationData(0, fraction, -1, true, false, String())));
        EXPECT_DOUBLE_EQ(bar->GetValue(), fraction);
        EXPECT_DOUBLE_EQ(bar->GetValueScaled(), fraction * 100.0);
        EXPECT_DOUBLE_EQ(fill->GetRect().width, 400.0 * fraction) << fraction;
    }
}

// The bar estimates the time left when the engine asks it to, and shows the engine's own time
// otherwise; a new run starts without the last run's estimate.
TEST_F(MainControlTest, ProgressTakesTheTimeRemainingFromTheReport)
{
    Open();
    Click("buttonUpdateFirmware");
    auto* bar = dynamic_cast<LProgressBar*>(screen->FindChild(String(u"progressBar")).Get());
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsEstimating());
    Deliver(NID_FIRMWARE_UPDATE_PROGRESS,
            RCPtr<LRefCountedObject>(
                new LFirmwareUpdateProgressNotificationData(0, 0.1, -1, true, false, String())));
    EXPECT_TRUE(bar->IsEstimating());
    Deliver(NID_FIRMWARE_UPDATE_PROGRESS,
            RCPtr<LRefCountedObject>(
                new LFirmwareUpdateProgressNotificationData(0, 0.2, 65, false, false, String())));
    EXPECT_FALSE(bar->IsEstimating());
    ASSERT_TRUE(bar->GetTimeRemainingLabel());
    EXPECT_EQ(Utf8(bar->GetTimeRemainingLabel()->GetText()), Utf8(bar->FormatTimeRemaining(65)));
}

// EXIT asks the application, which decides: one request per click.
TEST_F(MainControlTest, ExitAsksTheApplication)
{
    Open();
    Click("buttonExit");
    DrainExits();
    EXPECT_EQ(exits->requests, 1);
}

TEST_F(MainControlTest, RefusedStartLeavesNothingStarted)
{
    engine->startResult = E_FAIL;
    Open();
    Click("buttonUpdateFirmware");
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_TRUE(Visible("buttonExit"));
}

// A run that failed may leave the device reporting the new version; after TRY AGAIN it is
// offered the update again, with no stale "in progress" text.
TEST_F(MainControlTest, TryAgainAfterFailureOffersTheUpdateAgain)
{
    Open();
    Click("buttonUpdateFirmware");
    FinishRun(false);
    EXPECT_TRUE(Visible("buttonReinitialize"));
    EXPECT_NE(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
    engine->newer = false;
    EXPECT_NE(Text("labelDeviceCannotUpdateError"), "LABEL_UPDATE_NOT_NEEDED");
    Click("buttonReinitialize");
    EndSearch();
    EXPECT_TRUE(engine->Called("StartDeviceSearch"));
    EXPECT_TRUE(Visible("buttonUpdateFirmware"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_READY_FOR_UPDATE");
    EXPECT_EQ(Text("labelDeviceCannotUpdateError"), "");
    // TRY AGAIN keeps the image: no file set anew.
    EXPECT_EQ(engine->firmwarePaths.size(), 1u);
}

TEST_F(MainControlTest, NoFileChoiceDuringAnUpdate)
{
    engine->fileExists = false;
    engine->SetFirmwareFile(String(u"/tmp/missing.bin"));
    engine->fileExists = true;
    Open();
    // The missing image is said, and the way to choose one is there.
    EXPECT_EQ(Text("labelFirmwareFileInformation"), "LABEL_FIRMARE_FILE_INVALID");
    EXPECT_EQ(Text("labelDeviceInformation"), "");
    EXPECT_TRUE(Visible("buttonSelectFirmwareFile"));
    Click("buttonSelectFirmwareFile");
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(Visible("buttonUpdateFirmware"));
    Click("buttonUpdateFirmware");
    Click("buttonSelectFirmwareFile");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(engine->firmwarePaths.back(), "/tmp/chosen.bin");
}

// While the dialog is open the screen takes no other request: no second dialog, no update started
// behind it; the chosen image is taken once the dialog is closed.
TEST_F(MainControlTest, NothingElseIsTakenWhileTheFileDialogIsOpen)
{
    engine->fileExists = false;
    engine->SetFirmwareFile(String(u"/tmp/missing.bin"));
    engine->fileExists = true;
    Open();
    bool updateWasOffered = false;
    duringDialog = [&]
    {
        Click("buttonSelectFirmwareFile");
        updateWasOffered = Visible("buttonUpdateFirmware");
        Click("buttonUpdateFirmware");
    };
    Click("buttonSelectFirmwareFile");
    duringDialog = nullptr;
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(updateWasOffered);
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_EQ(engine->firmwarePaths.back(), "/tmp/chosen.bin");
    EXPECT_TRUE(Visible("buttonUpdateFirmware"));
    Click("buttonUpdateFirmware");
    EXPECT_TRUE(screen->IsUpdateStarted());
}

// Random clicks and engine events; after each step the screen keeps its rules, and at the end the
// controls hold no idle requests.
TEST_F(MainControlTest, RandomSequencesKeepTheRules)
{
    Open();
    const int32_t idleBefore = OpenIdleRequests();
    std::mt19937 random(19);
    for (int step = 0; step < 400; ++step)
    {
        switch (random() % 8)
        {
        case 0:
            Click("buttonUpdateFirmware");
            break;
        case 1:
            Click("buttonExit");
            break;
        case 2:
            Click("buttonReinitialize");
            // The search ends now or after some more steps.
            if (random() % 2)
                EndSearch();
            break;
        case 3:
            Click("buttonAbort");
            break;
        case 4:
            Click("buttonSelectFirmwareFile");
            break;
        case 5:
            if (engine->GetDeviceState() == Engine::DeviceStateUpdating)
                FinishRun(random() % 2);
            break;
        case 6:
            engine->newer = random() % 2;
            Deliver(NID_DEVICE_STATE_CHANGE);
            break;
        default:
            allowDowngrade = !allowDowngrade;
            screen->Refresh();
            break;
        }
        const std::string at = "step " + std::to_string(step);
        const Engine::UpdateResult r = engine->GetUpdateResult(false);
        if (engine->GetDeviceState() == Engine::DeviceStateUpdating)
        {
            EXPECT_FALSE(Visible("buttonExit")) << at;
            EXPECT_FALSE(Visible("buttonUpdateFirmware")) << at;
            // An exit asked for now is the application's to refuse; the screen offers none.
        }
        if (Text("labelUpdateProcessInformation") == "LABEL_UPDATE_SUCCEEDED")
            EXPECT_EQ(r, Engine::UpdateResultSucceeded) << at;
        if (r == Engine::UpdateResultFailed || r == Engine::UpdateResultCancelled)
            EXPECT_NE(Text("labelDeviceCannotUpdateError"), "LABEL_UPDATE_NOT_NEEDED") << at;
        EXPECT_TRUE(Visible("buttonExit") || Visible("buttonAbort")) << at << ": a dead end";
    }
    Idle();
    EXPECT_EQ(OpenIdleRequests(), idleBefore);
}

// The search runs in the background: the click returns at once with the window saying that it
// looks and offering only EXIT; clicks meanwhile start no second search; EXIT still asks the
// application; the listing's notice settles the search and the screen shows what was found, and
// only the start-up's own search continues the start-up.
TEST_F(MainControlTest, SearchRunsWhileTheWindowStaysLive)
{
    int settled = 0;
    searchSettled = [&] { ++settled; };
    engine->stateAfterRefresh = Engine::DeviceStateNoDeviceFound;
    engine->RefreshDevices();
    Open();
    ASSERT_TRUE(Visible("buttonScanForDevice"));
    engine->stateAfterRefresh = Engine::DeviceStateInUpdateMode;
    Click("buttonScanForDevice");
    ASSERT_EQ(engine->GetDeviceState(), Engine::DeviceStateScanning) << "the click waited for the search";
    EXPECT_EQ(Text("labelDeviceInformation"), "LABEL_SCANNING_FOR_DEVICE");
    for (const char* hidden : {"buttonScanForDevice", "buttonUpdateFirmware", "buttonReinitialize",
                               "buttonSelectFirmwareFile", "buttonAbort"})
        EXPECT_FALSE(Visible(hidden)) << hidden;
    EXPECT_TRUE(Visible("buttonExit"));
    // Clicks during the search, also on buttons no longer shown, start nothing.
    Click("buttonScanForDevice");
    Click("buttonReinitialize");
    Click("buttonUpdateFirmware");
    EXPECT_EQ(engine->CallCount("StartDeviceSearch"), 1);
    EXPECT_FALSE(engine->Called("StartUpdate"));
    DrainExits();
    const int exitsBefore = exits->requests;
    Click("buttonExit");
    DrainExits();
    EXPECT_EQ(exits->requests, exitsBefore + 1);
    EXPECT_EQ(settled, 0);
    EndSearch();
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(engine->CallCount("FinishDeviceSearch"), 1);
    EXPECT_TRUE(Visible("buttonUpdateFirmware"));
    EXPECT_EQ(Text("labelDeviceFirmwareVersion"), "Device's current firmware version: 1.3");
    EXPECT_EQ(focused(), "buttonUpdateFirmware");
    EXPECT_FALSE(engine->Called("StartUpdate")) << "a search the user asked for only offers the update";
}

// After a good run the controller resets: the screen asks for it every 500 ms for at most 10 s (or
// the time the program gives), says meanwhile that the update is not over, and calls it a success
// only once it is back.
TEST_F(MainControlTest, SuccessWaitsForTheControllersReset)
{
    using Answers = std::deque<std::pair<VXRESULT, Engine::DeviceState>>;
    const auto back = std::make_pair(S_OK, Engine::DeviceStateNotInUpdateMode);
    const auto resetting = std::make_pair(S_OK, Engine::DeviceStateInUpdateMode);
    Answers late(39, resetting);
    late.push_back(back);
    struct Case
    {
        const char* name;
        Answers answers;
        uint32_t waited;
        const char* text;
        bool tryAgain;
        uint32_t programsWait = 0;
    };
    const Case cases[] = {
        {"back at the first ask", {back}, 500, "LABEL_UPDATE_SUCCEEDED", false},
        {"back at the third ask", {resetting, resetting, back}, 1500, "LABEL_UPDATE_SUCCEEDED", false},
        {"never back", Answers(30, resetting), 10000, "LABEL_UPDATE_SUCESS_UNKNOWN", true},
        {"never back within the program's 3 s", Answers(30, resetting), 3000, "LABEL_UPDATE_SUCESS_UNKNOWN",
         true, 3000},
        {"back after 20 s of the program's 180 s", late, 20000, "LABEL_UPDATE_SUCCEEDED", false, 180000},
        {"the ask fails",
         {{E_FAIL, Engine::DeviceStateInUpdateMode}},
         500,
         "LABEL_UPDATE_SUCESS_UNKNOWN",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        resetWaitMs = c.programsWait;
        engine = RCPtr<RecordingEngine>(new RecordingEngine());
        engine->SetFirmwareFile(String(u"/tmp/image.bin"));
        engine->RefreshDevices();
        Open();
        Click("buttonUpdateFirmware");
        engine->resultAfterRun = Engine::UpdateResultSucceeded;
        engine->WaitForUpdate(0);
        engine->newer = false;
        // The controller is still in its bootloader when the run's end arrives.
        engine->ForceState(Engine::DeviceStateInUpdateMode);
        engine->selectedRefreshes = c.answers;
        std::vector<std::string> textsDuringWait;
        int dialogsDuringWait = -1;
        engine->onRefreshSelected = [&]
        {
            textsDuringWait.push_back(Text("labelUpdateProcessInformation"));
            // Nothing the user asks meanwhile is acted on.
            Click("buttonSelectFirmwareFile");
            Deliver(u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE");
            dialogsDuringWait = dialogs;
        };
        const uint32_t start = clock.now;
        Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
                RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(true)));
        engine->onRefreshSelected = nullptr;
        EXPECT_EQ(clock.now - start, c.waited);
        EXPECT_EQ(uint32_t(engine->CallCount("RefreshSelectedDevice")), c.waited / LMainControl::ResetPollMs);
        ASSERT_FALSE(textsDuringWait.empty());
        for (const std::string& text : textsDuringWait)
            EXPECT_EQ(text, "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE");
        EXPECT_EQ(dialogsDuringWait, 0);
        EXPECT_FALSE(allowDowngrade);
        EXPECT_EQ(Text("labelUpdateProcessInformation"), c.text);
        EXPECT_EQ(Visible("buttonReinitialize"), c.tryAgain);
        EXPECT_TRUE(Visible("buttonExit"));
        EXPECT_FALSE(screen->IsUpdateStarted());
        exits->UnregisterAll();
        services.topLevel.clear();
        top = nullptr;
        screen = nullptr;
    }
}

// A run the program started itself (the automatic start), seen under way by the screen: once it has
// ended, the screen says the update is not over until the controller's reset was waited for, as for
// a run the user started, even when it is refreshed before the run's completion arrives.
TEST_F(MainControlTest, ARunStartedByTheProgramIsNotCalledASuccessBeforeTheReset)
{
    Open();
    ASSERT_EQ(engine->StartUpdate(), S_OK);
    Deliver(NID_DEVICE_STATE_CHANGE);
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_IN_PROGRESS");
    engine->resultAfterRun = Engine::UpdateResultSucceeded;
    engine->WaitForUpdate(0);
    engine->newer = false;
    // The engine's state change comes before the run's completion.
    Deliver(NID_DEVICE_STATE_CHANGE);
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE");
    EXPECT_FALSE(Visible("buttonReinitialize"));
    engine->selectedRefreshes = {{S_OK, Engine::DeviceStateNotInUpdateMode}};
    const uint32_t start = clock.now;
    Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
            RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(true)));
    EXPECT_EQ(clock.now - start, LMainControl::ResetPollMs) << "the reset was not waited for";
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
    EXPECT_FALSE(screen->IsUpdateStarted());
}

// A controller in normal mode: UPDATE FIRMWARE shows the entering look, asks the engine to switch
// it, and (transition types 3 and 4) asks every 500 ms for at most 10 s until it is in update mode;
// only then does the update start. Elsewhere or too late, no device is found.
TEST_F(MainControlTest, NormalModeIsSwitchedAndWaitedForBeforeTheUpdate)
{
    using Answers = std::deque<std::pair<VXRESULT, Engine::DeviceState>>;
    const auto entering = std::make_pair(S_OK, Engine::DeviceStateEnteringUpdateMode);
    const auto ready = std::make_pair(S_OK, Engine::DeviceStateInUpdateMode);
    struct Case
    {
        const char* name;
        Engine::ModeTransitionType transition;
        Engine::DeviceState afterEnter;
        Answers answers;
        uint32_t waited;
        bool started;
        Engine::DeviceState end;
    };
    const Case cases[] = {
        {"type 4, ready at the third ask", Engine::ModeTransitionPolledEntryAndReset,
         Engine::DeviceStateEnteringUpdateMode,
         Answers{entering, {E_FAIL, Engine::DeviceStateNoDeviceFound}, ready}, 1500, true,
         Engine::DeviceStateUpdating},
        {"type 3, ready at the first ask", Engine::ModeTransitionPolledEntry,
         Engine::DeviceStateEnteringUpdateMode, Answers{ready}, 500, true, Engine::DeviceStateUpdating},
        {"never ready", Engine::ModeTransitionPolledEntryAndReset, Engine::DeviceStateEnteringUpdateMode,
         Answers(30, entering), 10000, false, Engine::DeviceStateNoDeviceFound},
        {"gone elsewhere", Engine::ModeTransitionPolledEntryAndReset, Engine::DeviceStateEnteringUpdateMode,
         Answers{entering, {S_OK, Engine::DeviceStateDeviceFailed}}, 1000, false,
         Engine::DeviceStateNoDeviceFound},
        {"type 1 is not waited for", Engine::ModeTransitionResetAfterUpdate,
         Engine::DeviceStateEnteringUpdateMode, Answers{ready}, 0, false,
         Engine::DeviceStateEnteringUpdateMode},
        // This program's engine cannot switch a controller: it says so, and nothing is waited for.
        {"the engine cannot switch it", Engine::ModeTransitionPolledEntryAndReset,
         Engine::DeviceStateDeviceFailed, Answers{ready}, 0, false, Engine::DeviceStateDeviceFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine = RCPtr<RecordingEngine>(new RecordingEngine());
        engine->SetFirmwareFile(String(u"/tmp/image.bin"));
        engine->stateAfterRefresh = Engine::DeviceStateNotInUpdateMode;
        engine->RefreshDevices();
        engine->transitionType = c.transition;
        engine->stateAfterEnter = c.afterEnter;
        engine->selectedRefreshes = c.answers;
        Open();
        // What the screen shows when the engine is asked, and at each ask.
        std::vector<std::string> shown;
        const auto look = [&]
        { shown.push_back(Text("labelUpdateProcessInformation") + (Visible("buttonExit") ? " exit" : "")); };
        engine->onEnter = look;
        engine->onRefreshSelected = look;
        const uint32_t start = clock.now;
        Click("buttonUpdateFirmware");
        engine->onEnter = nullptr;
        engine->onRefreshSelected = nullptr;
        EXPECT_EQ(clock.now - start, c.waited);
        EXPECT_EQ(uint32_t(engine->CallCount("RefreshSelectedDevice")),
                  c.waited / LMainControl::UpdateModePollMs);
        ASSERT_FALSE(shown.empty());
        for (const std::string& text : shown)
            EXPECT_EQ(text, "LABEL_UPDATE_IN_PROGRESS");
        EXPECT_EQ(engine->Called("StartUpdate"), c.started);
        EXPECT_EQ(screen->IsUpdateStarted(), c.started);
        EXPECT_EQ(engine->GetDeviceState(), c.end);
        EXPECT_EQ(engine->Called("SetDeviceState 1"), c.end == Engine::DeviceStateNoDeviceFound);
        exits->UnregisterAll();
        services.topLevel.clear();
        top = nullptr;
        screen = nullptr;
    }
}

// Clicking UPDATE FIRMWARE without an image of known version does nothing at all.
TEST_F(MainControlTest, UpdateWithoutAKnownImageDoesNothing)
{
    engine->fileExists = false;
    engine->SetFirmwareFile(String(u"/tmp/missing.bin"));
    engine->stateAfterRefresh = Engine::DeviceStateNotInUpdateMode;
    engine->RefreshDevices();
    Open();
    const size_t calls = engine->calls.size();
    screen->StartUpdateProcess();
    EXPECT_EQ(engine->calls.size(), calls) << engine->calls.back();
}

// Each wait for the controller keeps its 10 s as a whole, also when every ask costs time (a
// controller back under its ids but mute), and ends at once when the program is to end; the
// window answers between the asks.
TEST_F(MainControlTest, WaitsKeepTheirLimitAndEndWithTheProgram)
{
    using Answers = std::deque<std::pair<VXRESULT, Engine::DeviceState>>;
    struct Case
    {
        const char* name;
        bool reset; // else the wait for update mode
        uint32_t askCostMs;
        int endAtPause; // the program ends during this pause (0: never)
        uint32_t waited;
        int asks;
    };
    const Case cases[] = {
        {"reset, every ask costs 5 s", true, 5000, 0, 11000, 2},
        {"reset, every ask costs 250 ms", true, 250, 0, 10250, 14},
        {"update mode, every ask costs 5 s", false, 5000, 0, 11000, 2},
        {"reset, the program ends at the third pause", true, 0, 3, 1500, 2},
        {"update mode, the program ends at the second pause", false, 0, 2, 1000, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine = RCPtr<RecordingEngine>(new RecordingEngine());
        engine->SetFirmwareFile(String(u"/tmp/image.bin"));
        if (!c.reset)
        {
            engine->stateAfterRefresh = Engine::DeviceStateNotInUpdateMode;
            engine->stateAfterEnter = Engine::DeviceStateEnteringUpdateMode;
        }
        engine->RefreshDevices();
        int pauses = 0;
        std::vector<uint32_t> pauseLengths;
        // What the application's wait does: the window's events meanwhile; here the clock only.
        screenContextWait = [&](uint32_t milliseconds)
        {
            pauseLengths.push_back(milliseconds);
            clock.now += milliseconds;
            return ++pauses != c.endAtPause;
        };
        Open();
        if (c.reset)
        {
            Click("buttonUpdateFirmware");
            engine->resultAfterRun = Engine::UpdateResultSucceeded;
            engine->WaitForUpdate(0);
            engine->ForceState(Engine::DeviceStateInUpdateMode);
            engine->selectedRefreshes = Answers(40, {S_OK, Engine::DeviceStateDeviceFailed});
        }
        else
            engine->selectedRefreshes = Answers(40, {S_OK, Engine::DeviceStateEnteringUpdateMode});
        engine->onRefreshSelected = [&] { clock.now += c.askCostMs; };
        const uint32_t start = clock.now;
        if (c.reset)
            Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
                    RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(true)));
        else
            Click("buttonUpdateFirmware");
        engine->onRefreshSelected = nullptr;
        EXPECT_EQ(clock.now - start, c.waited);
        EXPECT_EQ(engine->CallCount("RefreshSelectedDevice"), c.asks);
        for (const uint32_t length : pauseLengths)
            EXPECT_LE(length, 500u);
        // A program that ends during the wait for update mode starts no update.
        if (!c.reset)
            EXPECT_FALSE(engine->Called("StartUpdate"));
        EXPECT_FALSE(screen->IsUpdateStarted());
        screenContextWait = nullptr;
        exits->UnregisterAll();
        services.topLevel.clear();
        top = nullptr;
        screen = nullptr;
    }
}

// The waits run outside the delivery of the click or the completion that asked for them (where the
// application lets them); until then the screen already says what comes, and takes nothing else:
// a second click starts no second switch, a click meanwhile is not acted on.
TEST_F(MainControlTest, WaitsRunOutsideTheDeliveryThatAskedForThem)
{
    std::vector<std::function<void()>> later;
    runOutside = [&](std::function<void()> work) { later.push_back(std::move(work)); };
    engine->stateAfterRefresh = Engine::DeviceStateNotInUpdateMode;
    engine->RefreshDevices();
    engine->stateAfterEnter = Engine::DeviceStateEnteringUpdateMode;
    engine->selectedRefreshes = {{S_OK, Engine::DeviceStateInUpdateMode}};
    Open();
    Click("buttonUpdateFirmware");
    Click("buttonUpdateFirmware");
    EXPECT_FALSE(engine->Called("EnterUpdateMode"));
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    later.clear();
    EXPECT_EQ(engine->CallCount("EnterUpdateMode"), 1);
    EXPECT_TRUE(engine->Called("StartUpdate"));
    ASSERT_TRUE(screen->IsUpdateStarted());

    // The good run's end: the reset wait comes later, the screen says the update is not over.
    engine->resultAfterRun = Engine::UpdateResultSucceeded;
    engine->WaitForUpdate(0);
    engine->newer = false;
    engine->ForceState(Engine::DeviceStateInUpdateMode);
    engine->selectedRefreshes = {{S_OK, Engine::DeviceStateNotInUpdateMode}};
    const int asked = engine->CallCount("RefreshSelectedDevice");
    Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
            RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(true)));
    EXPECT_EQ(engine->CallCount("RefreshSelectedDevice"), asked);
    EXPECT_TRUE(screen->IsUpdateStarted());
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE");
    Click("buttonSelectFirmwareFile");
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    EXPECT_EQ(engine->CallCount("RefreshSelectedDevice"), asked + 1);
    EXPECT_FALSE(screen->IsUpdateStarted());
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
}

// A failed or cancelled run is shown at once: there is no reset to wait for.
TEST_F(MainControlTest, FailureDoesNotWaitForAReset)
{
    Open();
    Click("buttonUpdateFirmware");
    const uint32_t start = clock.now;
    FinishRun(false);
    EXPECT_EQ(clock.now, start);
    EXPECT_FALSE(engine->Called("RefreshSelectedDevice"));
}

// The allow-downgrade request (the menu's, from the root window) offers an image that is not
// newer; it is refused while an update runs, and a failure is never turned into "up to date".
TEST_F(MainControlTest, AllowDowngradeOffersAnImageThatIsNotNewer)
{
    engine->newer = false;
    Open();
    EXPECT_FALSE(Visible("buttonUpdateFirmware"));
    EXPECT_EQ(Text("labelDeviceCannotUpdateError"), "LABEL_UPDATE_NOT_NEEDED");
    window->root->Distribute(
        ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE")));
    EXPECT_TRUE(allowDowngrade);
    EXPECT_TRUE(Visible("buttonUpdateFirmware"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_READY_FOR_DOWNGRADE_UPDATE");
    EXPECT_EQ(Text("labelDeviceCannotUpdateError"), "");

    Click("buttonUpdateFirmware");
    ASSERT_TRUE(engine->Called("StartUpdate"));
    window->root->Distribute(
        ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE")));
    EXPECT_TRUE(allowDowngrade) << "toggled during the update";
    FinishRun(false);
    EXPECT_NE(Text("labelDeviceCannotUpdateError"), "LABEL_UPDATE_NOT_NEEDED");
    // Turned off again once the run is over.
    window->root->Distribute(
        ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE")));
    EXPECT_FALSE(allowDowngrade);
}

// The menu bar asks the screen for its entries' states: allow-downgrade is checked while it is on;
// it and the file choice are disabled while a run is started or goes on (they could not act), and
// enabled again after it; every other entry is answered as it is.
TEST_F(MainControlTest, MenuEntryStatesShowTheSettingAndWhatCanAct)
{
    Open();
    enum Phase
    {
        Before,
        During,
        After
    };
    for (const Phase phase : {Before, During, After})
    {
        if (phase == During)
            Click("buttonUpdateFirmware");
        else if (phase == After)
            FinishRun(true);
        for (const bool allow : {false, true})
        {
            allowDowngrade = allow;
            const bool canAct = phase != During;
            const struct
            {
                const char16_t* nid;
                bool checked;
                bool enabled;
            } rows[] = {{u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE", allow, canAct},
                        {u"NID_MENU_FILE_SELECT", false, canAct},
                        {u"NID_MENU_FILE_EXIT_REQ", false, true},
                        {u"NID_OTHER", false, true}};
            for (const auto& row : rows)
            {
                SCOPED_TRACE(testing::Message()
                             << "phase " << phase << ", allow " << allow << ", " << Utf8(String(row.nid)));
                LMenuItemState state;
                state.enabled = true;
                state.label = u"label";
                EXPECT_EQ(screen->GetMenuItemUpdater()->UpdateMenuItemState(nullptr, 0,
                                                                            NIDTable::Intern(row.nid), state),
                          S_OK);
                EXPECT_EQ(state.checked, row.checked);
                EXPECT_EQ(state.enabled, row.enabled);
                EXPECT_EQ(state.label, u"label");
            }
        }
        allowDowngrade = false;
    }
}

// The file menu's requests reach the screen from the root window like the buttons' clicks.
TEST_F(MainControlTest, FileMenuRequestsFromTheRootWindow)
{
    Open();
    DrainExits();
    exits->requests = 0;
    window->root->Distribute(ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_MENU_FILE_SELECT")));
    EXPECT_EQ(dialogs, 1);
    window->root->Distribute(ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_MENU_FILE_EXIT_REQ")));
    DrainExits();
    EXPECT_EQ(exits->requests, 1);
}

// Return goes to the button the screen asks for: UPDATE FIRMWARE, then nothing during the run
// (not ABORT), TRY AGAIN after a failure, SCAN FOR DEVICE when the controller is gone; EXIT is
// never the default while the controller may be half-written.
TEST_F(MainControlTest, FocusIsOnTheButtonTheScreenAsksFor)
{
    Open();
    EXPECT_EQ(focused(), "buttonUpdateFirmware");
    Click("buttonUpdateFirmware");
    EXPECT_EQ(focused(), "") << "nothing a key could press during the run";
    FinishRun(false);
    EXPECT_EQ(focused(), "buttonReinitialize");
    // TRY AGAIN with the controller gone: the text asks for SCAN FOR DEVICE.
    engine->stateAfterRefresh = Engine::DeviceStateNoDeviceFound;
    Click("buttonReinitialize");
    EXPECT_EQ(focused(), "") << "nothing a key could press during the search";
    EndSearch();
    ASSERT_EQ(Text("labelDeviceInformation"), "LABEL_NO_DEVICE_FOUND");
    EXPECT_EQ(focused(), "buttonScanForDevice");
    // The user's Tab within one state stays where it is.
    auto* exit = dynamic_cast<LButton*>(screen->FindChild(String("buttonExit")).Get());
    exit->SetFocus(true);
    screen->Refresh();
    EXPECT_EQ(focused(), "buttonExit");
}

// A close or EXIT refused during the run is answered on the screen; the text goes with the run.
TEST_F(MainControlTest, RefusedExitDuringTheRunIsSaid)
{
    Open();
    Click("buttonUpdateFirmware");
    LNotificationCenterManager::GetApplicationCenter()->Post(LNotification::Create(u"NID_APP_EXIT_REQ"));
    DrainExits();
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_EXIT_REFUSED_DURING_UPDATE");
    FinishRun(true);
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
}

// How far the run got decides the failure's text: nothing sent, part-written, or unconfirmed.
TEST_F(MainControlTest, FailureSaysHowFarTheRunGot)
{
    struct Case
    {
        std::vector<double> fractions;
        const char* text;
    };
    const Case cases[] = {{{}, "LABEL_UPDATE_NOT_STARTED"},
                          {{0.0}, "LABEL_UPDATE_NOT_STARTED"},
                          {{0.0, 0.25}, "LABEL_UPDATE_FAILED_PART_WRITTEN"},
                          {{0.0, 0.5, 1.0}, "LABEL_UPDATE_NOT_CONFIRMED"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        engine = RCPtr<RecordingEngine>(new RecordingEngine());
        engine->SetFirmwareFile(String(u"/tmp/image.bin"));
        engine->RefreshDevices();
        Open();
        Click("buttonUpdateFirmware");
        for (double fraction : c.fractions)
            Deliver(NID_FIRMWARE_UPDATE_PROGRESS,
                    RCPtr<LRefCountedObject>(
                        new LFirmwareUpdateProgressNotificationData(0, fraction, -1, true, false, String())));
        FinishRun(false);
        engine->ForceState(Engine::DeviceStateDeviceFailed);
        screen->Refresh();
        EXPECT_EQ(Text("labelDeviceCannotUpdateError"), c.text);
        EXPECT_TRUE(Visible("buttonReinitialize"));
        exits->UnregisterAll();
        services.topLevel.clear();
        top = nullptr;
        screen = nullptr;
    }
}

// After a good run the controller reports another version than the image's: never a success,
// whatever "newer" says (a downgrade the controller did not take).
TEST_F(MainControlTest, VersionKeptAfterTheRunIsNotSuccess)
{
    allowDowngrade = true;
    engine->newer = false;
    engine->versionAfterRun = FirmwareVersion{2, 0, 0, 0, u"2.0"};
    Open();
    Click("buttonUpdateFirmware");
    engine->resultAfterRun = Engine::UpdateResultSucceeded;
    engine->WaitForUpdate(0);
    engine->selectedRefreshes = {{S_OK, Engine::DeviceStateNotInUpdateMode}};
    Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
            RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(true)));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL");
    EXPECT_EQ(Text("labelDeviceFirmwareVersion"), "Device's current firmware version: 2.0");
    EXPECT_TRUE(Visible("buttonReinitialize"));
}

// The optional members: READY and the animation while the device enters update mode, Next after
// a reset the screen did not see, the picture for a missing device.
TEST_F(MainControlTest, OptionalMembersFollowTheState)
{
    withManual = true;
    Open();
    auto* bar =
        dynamic_cast<LProgressBar*>(screen->FindChild(String("controlTransitioningToUpdateMode")).Get());
    ASSERT_TRUE(bar);
    EXPECT_FALSE(Visible("controlTransitioningToUpdateMode"));
    EXPECT_FALSE(Visible("buttonManualDeviceReadyForUpdateButton"));

    engine->ForceState(Engine::DeviceStateEnteringUpdateMode);
    screen->Refresh();
    EXPECT_TRUE(Visible("buttonManualDeviceReadyForUpdateButton"));
    EXPECT_TRUE(Visible("controlTransitioningToUpdateMode"));
    EXPECT_FALSE(Visible("labelDeviceInformation"));
    EXPECT_EQ(screen->GetIdleRequestCount() > 0, true);
    const double before = bar->GetValue();
    screen->OnIdle();
    EXPECT_NEAR(bar->GetValue(), before + 0.02, 1e-9);
    bar->SetValue(1.0);
    screen->OnIdle();
    EXPECT_EQ(bar->GetValue(), 0.0) << "past the end it starts again";
    // READY: the device is in update mode now; the update starts.
    engine->selectedRefreshes = {{S_OK, Engine::DeviceStateInUpdateMode}};
    Click("buttonManualDeviceReadyForUpdateButton");
    EXPECT_TRUE(engine->Called("StartUpdate"));
    EXPECT_FALSE(Visible("controlTransitioningToUpdateMode"));

    // The reset wait ends without the controller: Next asks it again, and it is back.
    engine->resultAfterRun = Engine::UpdateResultSucceeded;
    engine->WaitForUpdate(0);
    engine->ForceState(Engine::DeviceStateInUpdateMode);
    engine->selectedRefreshes =
        std::deque<std::pair<VXRESULT, Engine::DeviceState>>(30, {S_OK, Engine::DeviceStateDeviceFailed});
    Deliver(NID_FIRMWARE_UPDATE_COMPLETED,
            RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(true)));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCESS_UNKNOWN");
    EXPECT_TRUE(Visible("buttonManualDeviceHasUpdatedRescanButton"));
    engine->selectedRefreshes = {{S_OK, Engine::DeviceStateNotInUpdateMode}};
    Click("buttonManualDeviceHasUpdatedRescanButton");
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
    EXPECT_FALSE(Visible("buttonManualDeviceHasUpdatedRescanButton"));

    engine->GetUpdateResult(true);
    engine->ForceState(Engine::DeviceStateNoDeviceFound);
    screen->Refresh();
    EXPECT_TRUE(Visible("labelDeviceNotFound"));
}

namespace
{
// An engine whose image cannot be used, at a path the screen can name.
class MissingImageEngine : public RecordingEngine
{
public:
    VXRESULT GetFirmwareFilePath(String& out) override
    {
        out = String(u"/nonexistent/folder/image.bin");
        return S_OK;
    }
};
} // namespace

// The window says which file is wrong and why, as the silent road does; a file dialog that cannot
// be shown is said too.
TEST_F(MainControlTest, InvalidImageIsNamedWithItsReason)
{
    engine = RCPtr<RecordingEngine>(new MissingImageEngine());
    engine->fileExists = false;
    engine->SetFirmwareFile(String(u"/nonexistent/folder/image.bin"));
    engine->RefreshDevices();
    services.SetString("Flashwright.MainControl|labelFirmwareFileInformation",
                       u"LABEL_FIRMARE_FILE_INVALID_REASON", u"The firmware file %s cannot be used: %s.");
    Open();
    EXPECT_EQ(Text("labelFirmwareFileInformation"),
              "The firmware file /nonexistent/folder/image.bin cannot be used: there is no such file.");
    EXPECT_TRUE(Visible("buttonSelectFirmwareFile"));
}

namespace
{
// An engine whose image was refused when it was read, at a path that looks usable by now.
class ChangedImageEngine : public RecordingEngine
{
public:
    VXRESULT GetFirmwareFilePath(String& out) override
    {
        // Owned by root, in folders only root may write: the path's own check finds nothing wrong.
        out = String(u"/etc/passwd");
        return S_OK;
    }
    std::string GetFirmwareFileProblem() override
    {
        return "it changed while it was read: it grew past its 4 bytes";
    }
};
} // namespace

// The reason is the one found at the read: the path alone would no longer show it.
TEST_F(MainControlTest, ImageRefusedAtItsReadIsNamedWithThatReason)
{
    engine = RCPtr<RecordingEngine>(new ChangedImageEngine());
    engine->fileExists = false;
    engine->SetFirmwareFile(String(u"/etc/passwd"));
    engine->RefreshDevices();
    services.SetString("Flashwright.MainControl|labelFirmwareFileInformation",
                       u"LABEL_FIRMARE_FILE_INVALID_REASON", u"The firmware file %s cannot be used: %s.");
    Open();
    EXPECT_EQ(Text("labelFirmwareFileInformation"), "The firmware file /etc/passwd cannot be used: it "
                                                    "changed while it was read: it grew past its 4 bytes.");
}

namespace
{
// An engine that names the image chosen last, and refuses it as empty while fileExists is off.
class EmptyImageEngine : public RecordingEngine
{
public:
    VXRESULT GetFirmwareFilePath(String& out) override
    {
        out = firmwarePaths.empty() ? String() : String(firmwarePaths.back().c_str());
        return S_OK;
    }
    std::string GetFirmwareFileProblem() override
    {
        return GetFirmwareFileState() == FirmwareFileStateInvalid ? "it is empty" : "";
    }
};
} // namespace

// An image chosen once a run has ended starts afresh: the screen describes that image (its problem
// named, no TRY AGAIN for a run it had no part in), and choosing the run's image again shows no
// verdict without a run. A controller a failed run left half-written is still offered the update.
class ImageAfterARunTest : public MainControlTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ImageAfterARunTest, StartsAfresh)
{
    const bool success = GetParam();
    engine = RCPtr<RecordingEngine>(new EmptyImageEngine());
    engine->SetFirmwareFile(String(u"/tmp/image.bin"));
    engine->RefreshDevices();
    services.SetString("Flashwright.MainControl|labelFirmwareFileInformation",
                       u"LABEL_FIRMARE_FILE_INVALID_REASON", u"The firmware file %s cannot be used: %s.");
    Open();
    Click("buttonUpdateFirmware");
    FinishRun(success);
    if (success)
        ASSERT_EQ(Text("labelUpdateProcessInformation"), "LABEL_UPDATE_SUCCEEDED");
    else
        ASSERT_TRUE(Visible("buttonReinitialize"));
    const auto chooseFromTheMenu = [&](const char* path, bool usable)
    {
        engine->fileExists = usable;
        chosenPath = path;
        window->root->Distribute(
            ConstRCPtr<LNotification>(LNotification::CreateNew(u"NID_MENU_FILE_SELECT")));
    };

    chooseFromTheMenu("/tmp/empty.bin", false);
    EXPECT_EQ(Text("labelFirmwareFileInformation"),
              "The firmware file /tmp/empty.bin cannot be used: it is empty.");
    EXPECT_EQ(Text("labelUpdateProcessInformation"), "");
    EXPECT_EQ(Text("labelDeviceCannotUpdateError"), "");
    EXPECT_FALSE(Visible("buttonReinitialize"));
    EXPECT_TRUE(Visible("buttonSelectFirmwareFile"));

    // The run's image again, not newer than the controller's: nothing has run since.
    engine->newer = false;
    chooseFromTheMenu("/tmp/image.bin", true);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(engine->GetUpdateResult(false), Engine::UpdateResultNone);
    EXPECT_EQ(Text("labelFirmwareFileInformation"), "");
    EXPECT_FALSE(Visible("buttonReinitialize"));
    EXPECT_EQ(Text("labelUpdateProcessInformation"), success ? "" : "LABEL_READY_FOR_UPDATE");
    EXPECT_EQ(Visible("buttonUpdateFirmware"), !success);
}

INSTANTIATE_TEST_SUITE_P(MainControl, ImageAfterARunTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "AfterAGoodRun" : "AfterAFailedRun"; });
