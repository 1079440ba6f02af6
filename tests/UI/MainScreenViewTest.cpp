#include "UI/MainScreenView.h"

#include "Engine/UpdateEngineInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Engine = LUpdateEngineInterface;

std::string Describe(const MainScreenInput& in)
{
    return "r=" + std::to_string(in.result) + " d=" + std::to_string(in.device) +
           " f=" + std::to_string(in.file) + " reason=" + std::to_string(in.failureReason) +
           " newer=" + std::to_string(in.newer) + " downgrade=" + std::to_string(in.allowDowngrade) +
           " started=" + std::to_string(in.updateStarted) +
           " unfinished=" + std::to_string(in.lastRunUnfinished) +
           " version=" + std::to_string(in.hasDeviceVersion) +
           " image_version=" + std::to_string(in.deviceReportsImageVersion) +
           " reach=" + std::to_string(int(in.lastRunReach));
}

template <class F> void ForEveryInput(F check)
{
    for (int32_t r = 0; r <= 4; ++r)
        for (int32_t d = 0; d <= 8; ++d)
            for (int32_t f = 0; f <= 3; ++f)
                for (int32_t reason = 0; reason <= 4; ++reason)
                    for (int32_t bits = 0; bits < 128; ++bits)
                        for (int32_t reach = 0; reach <= 2; ++reach)
                        {
                            MainScreenInput in;
                            in.result = r;
                            in.device = d;
                            in.file = f;
                            in.failureReason = reason;
                            in.newer = bits & 1;
                            in.allowDowngrade = bits & 2;
                            in.updateStarted = bits & 4;
                            in.lastRunUnfinished = bits & 8;
                            in.hasDeviceVersion = bits & 16;
                            in.deviceReportsImageVersion = bits & 32;
                            if ((bits & 64) && reach > 0)
                                continue; // the reach only matters after a run; 64 is spare
                            in.lastRunReach = MainScreenInput::RunReach(reach);
                            check(in, ComputeMainScreenView(in));
                        }
}
} // namespace

// Every combination of result, device, file, newer, downgrade, started, unfinished run and version
// against what the screen must never do.
TEST(MainScreenView, EveryCombinationKeepsTheSafetyRules)
{
    ForEveryInput(
        [](const MainScreenInput& in, const MainScreenView& v)
        {
            const bool updating = in.result == Engine::UpdateResultRunning ||
                                  in.device == Engine::DeviceStateUpdating ||
                                  in.device == Engine::DeviceStateEnteringUpdateMode;
            const std::string what = Describe(in);
            // While the device is searched for nothing but EXIT is offered.
            const bool searching = !updating && in.device == Engine::DeviceStateScanning;
            if (updating)
            {
                // Nothing that ends the program or starts another run while the device is written.
                EXPECT_FALSE(v.showExit) << what;
                EXPECT_FALSE(v.showUpdate) << what;
                EXPECT_FALSE(v.showReinitialize) << what;
                EXPECT_FALSE(v.showSelectFile) << what;
                EXPECT_TRUE(v.showProgress) << what;
                EXPECT_EQ(v.updateInformation, u"LABEL_UPDATE_IN_PROGRESS") << what;
            }
            else
            {
                // Never a dead end: the user can always leave.
                EXPECT_TRUE(v.showExit) << what;
                EXPECT_FALSE(v.showAbort) << what;
                EXPECT_FALSE(v.showProgress) << what;
            }
            // Success only as the silent road's 0: a good run, the controller asked again after it
            // and reporting the image's version.
            if (v.showUpdateInformation && v.updateInformation == u"LABEL_UPDATE_SUCCEEDED")
            {
                EXPECT_EQ(in.result, Engine::UpdateResultSucceeded) << what;
                EXPECT_EQ(in.device, Engine::DeviceStateNotInUpdateMode) << what;
                EXPECT_TRUE(in.deviceReportsImageVersion) << what;
                EXPECT_FALSE(in.updateStarted) << what;
            }
            // The focus is on the button the screen asks for, which is shown; nothing holds it
            // during an update or a search (no key can end a run or queue a search), and EXIT is
            // never the default while the controller may be half-written.
            using Focus = MainScreenFocus;
            const std::pair<Focus, bool> shownFor[] = {{Focus::Update, v.showUpdate},
                                                       {Focus::Scan, v.showScan},
                                                       {Focus::Reinitialize, v.showReinitialize},
                                                       {Focus::SelectFile, v.showSelectFile},
                                                       {Focus::ManualReady, v.showManualReady},
                                                       {Focus::ManualRescan, v.showManualRescan},
                                                       {Focus::Exit, v.showExit}};
            for (const auto& [focus, shown] : shownFor)
            {
                if (v.focus == focus)
                    EXPECT_TRUE(shown) << what;
            }
            if (updating || searching)
                EXPECT_EQ(v.focus, Focus::None) << what;
            const Focus asked = v.showUpdate         ? Focus::Update
                                : v.showScan         ? Focus::Scan
                                : v.showReinitialize ? Focus::Reinitialize
                                : v.showSelectFile   ? Focus::SelectFile
                                                     : v.focus;
            EXPECT_EQ(v.focus, asked) << what;
            if (in.lastRunUnfinished || in.result == Engine::UpdateResultFailed ||
                in.result == Engine::UpdateResultCancelled)
            {
                EXPECT_NE(v.focus, Focus::Exit) << what;
            }
            if (searching)
            {
                EXPECT_FALSE(v.showUpdate || v.showScan || v.showReinitialize || v.showSelectFile) << what;
                EXPECT_EQ(v.deviceInformation, u"LABEL_SCANNING_FOR_DEVICE") << what;
            }
            if (in.result == Engine::UpdateResultFailed || in.result == Engine::UpdateResultCancelled)
            {
                EXPECT_NE(v.cannotUpdate, u"LABEL_UPDATE_NOT_NEEDED") << what;
                EXPECT_NE(v.updateInformation, u"LABEL_UPDATE_SUCCEEDED") << what;
                EXPECT_TRUE(updating || searching || v.showReinitialize) << what;
            }
            // The only offer to update comes with the button that does it, and with a usable image.
            if (v.deviceInformation == u"LABEL_DEVICE_IN_UPDATE_MODE")
                EXPECT_TRUE(v.showUpdate) << what;
            if (v.showUpdate)
                EXPECT_EQ(in.file, Engine::FirmwareFileStateVersionKnown) << what;
            // A missing image has a way to choose one: at once, or after TRY AGAIN (the two buttons
            // share their place on the screen).
            if (!updating && !searching && in.file != Engine::FirmwareFileStateVersionKnown)
                EXPECT_TRUE(v.showSelectFile || v.showReinitialize) << what;
            EXPECT_FALSE(v.showSelectFile && v.showReinitialize) << what;
            // The text that asks for SCAN FOR DEVICE comes with the button.
            if (v.showDeviceInformation && v.deviceInformation == u"LABEL_NO_DEVICE_FOUND")
                EXPECT_TRUE(v.showScan) << what;
            if (!updating && in.result == Engine::UpdateResultNone &&
                in.file != Engine::FirmwareFileStateVersionKnown)
                EXPECT_TRUE(v.showFileInformation) << what;
            // A half-written device is never "up to date".
            if (in.lastRunUnfinished && in.file == Engine::FirmwareFileStateVersionKnown)
                EXPECT_NE(v.cannotUpdate, u"LABEL_UPDATE_NOT_NEEDED") << what;
            // Each visible label has a defined text.
            if (v.showUpdateInformation)
                EXPECT_FALSE(v.updateInformation.empty()) << what;
            if (v.showCannotUpdate)
                EXPECT_FALSE(v.cannotUpdate.empty()) << what;
        });
}

// The screens a user meets on the road, with what each must show.
TEST(MainScreenView, RoadStates)
{
    struct Case
    {
        const char* name;
        MainScreenInput in;
        bool update, exit, reinitialize, scan;
        std::u16string device, update_text, cannot;
    };
    const Case cases[] = {
        {"no controller", {0, 1, 3, 0, false}, false, true, false, true, u"LABEL_NO_DEVICE_FOUND", u"", u""},
        {"found, newer image",
         {0, 7, 3, 0, true},
         true,
         true,
         false,
         false,
         u"",
         u"LABEL_READY_FOR_UPDATE",
         u""},
        {"found, not newer",
         {0, 7, 3, 0, false},
         false,
         true,
         false,
         false,
         u"",
         u"",
         u"LABEL_UPDATE_NOT_NEEDED"},
        {"found, not newer, downgrade on",
         {0, 7, 3, 0, false, true},
         true,
         true,
         false,
         false,
         u"",
         u"LABEL_READY_FOR_DOWNGRADE_UPDATE",
         u""},
        // The moment between the click and the worker's start.
        {"started, worker not yet running",
         {0, 8, 3, 0, true},
         false,
         false,
         false,
         false,
         u"",
         u"LABEL_UPDATE_IN_PROGRESS",
         u""},
        {"success",
         {4, 5, 3, 0, false, false, false, false, true, true},
         false,
         true,
         false,
         false,
         u"",
         u"LABEL_UPDATE_SUCCEEDED",
         u""},
        // The run ended well but the controller still reports another version (a downgrade to
        // 1.10 of a controller that kept 2.0): not a success, whatever "newer" says.
        {"version kept after the run",
         {4, 5, 3, 0, false, true, false, false, true, false},
         false,
         true,
         true,
         false,
         u"",
         u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
         u""},
        {"success, not yet asked after the reset",
         {4, 5, 3, 0, false, false, true, false, true, true},
         false,
         true,
         false,
         false,
         u"",
         u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE",
         u""},
        {"sent, version unchanged",
         {4, 5, 3, 0, true},
         false,
         true,
         true,
         false,
         u"",
         u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL",
         u""},
        // After a good run the screen waits for the controller's reset; if it does not come back
        // the success is unknown and TRY AGAIN is offered.
        {"waiting for the reset",
         {4, 7, 3, 0, false, false, true},
         false,
         true,
         false,
         false,
         u"",
         u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE",
         u""},
        {"not back after the reset wait",
         {4, 4, 3, 4, false},
         false,
         true,
         true,
         false,
         u"",
         u"LABEL_UPDATE_SUCESS_UNKNOWN",
         u""},
        {"failed, disconnected during the blocks",
         {2, 4, 3, 4, false, false, false, false, false, false, MainScreenInput::RunReach::Part},
         false,
         true,
         true,
         false,
         u"",
         u"",
         u"LABEL_UPDATE_FAILED_PART_WRITTEN"},
        // Unplugged while idle, then UPDATE: nothing was written.
        {"failed before the first block",
         {2, 4, 3, 4, false},
         false,
         true,
         true,
         false,
         u"",
         u"",
         u"LABEL_UPDATE_NOT_STARTED"},
        // A bad reply to the closing commands is not a cable problem.
        {"failed at the end",
         {2, 4, 3, 4, false, false, false, false, false, false, MainScreenInput::RunReach::AllBlocks},
         false,
         true,
         true,
         false,
         u"",
         u"",
         u"LABEL_UPDATE_NOT_CONFIRMED"},
        {"device out of reach, no run",
         {0, 4, 3, 4, false},
         false,
         true,
         true,
         false,
         u"",
         u"",
         u"LABEL_DEVICE_NOT_ACCESSIBLE"},
        // Another run (another session or user) holds the controller: the search asked it nothing,
        // and a run it refused wrote nothing. Both say why, with TRY AGAIN for later.
        {"in use elsewhere, no run",
         {0, 4, 3, 5, false},
         false,
         true,
         true,
         false,
         u"",
         u"",
         u"LABEL_DEVICE_IN_USE"},
        {"in use elsewhere, run refused",
         {2, 4, 3, 5, false},
         false,
         true,
         true,
         false,
         u"",
         u"",
         u"LABEL_DEVICE_IN_USE"},
        {"cancelled", {3, 7, 3, 0, false}, false, true, true, false, u"", u"LABEL_UPDATE_ABORTED", u""},
        {"image missing, controller found", {0, 7, 1, 0, false}, false, true, false, false, u"", u"", u""},
        // After a failed run the device may report the new version: it is offered the update again.
        {"try again after failure, new version reported",
         {0, 7, 3, 0, false, false, false, true},
         true,
         true,
         false,
         false,
         u"",
         u"LABEL_READY_FOR_UPDATE",
         u""},
    };
    for (const Case& c : cases)
    {
        const MainScreenView v = ComputeMainScreenView(c.in);
        EXPECT_EQ(v.showUpdate, c.update) << c.name;
        EXPECT_EQ(v.showExit, c.exit) << c.name;
        EXPECT_EQ(v.showReinitialize, c.reinitialize) << c.name;
        EXPECT_EQ(v.showScan, c.scan) << c.name;
        EXPECT_EQ(v.showDeviceInformation ? v.deviceInformation : u"", c.device) << c.name;
        EXPECT_EQ(v.showUpdateInformation ? v.updateInformation : u"", c.update_text) << c.name;
        EXPECT_EQ(v.showCannotUpdate ? v.cannotUpdate : u"", c.cannot) << c.name;
    }
}

// Where Return goes in each state a user meets: the button the text asks for.
TEST(MainScreenView, FocusIsOnTheAskedAction)
{
    using Focus = MainScreenFocus;
    using Reach = MainScreenInput::RunReach;
    struct Case
    {
        const char* name;
        MainScreenInput in;
        Focus focus;
    };
    const Case cases[] = {
        {"no controller", {0, 1, 3}, Focus::Scan},
        // After a failure and TRY AGAIN the controller is gone: the text asks for SCAN, and one
        // Return must not quit with a half-written controller.
        {"no controller after a failed run", {0, 1, 3, 0, false, false, false, true}, Focus::Scan},
        {"found, newer image", {0, 7, 3, 0, true}, Focus::Update},
        {"image missing, controller found", {0, 7, 1}, Focus::SelectFile},
        {"image missing after a failed run", {0, 7, 1, 0, false, false, false, true}, Focus::SelectFile},
        {"up to date", {0, 7, 3, 0, false}, Focus::Exit},
        {"updating", {1, 8, 3, 0, true}, Focus::None},
        {"failed", {2, 4, 3, 4, false, false, false, false, false, false, Reach::Part}, Focus::Reinitialize},
        {"aborted", {3, 7, 3}, Focus::Reinitialize},
        {"success", {4, 5, 3, 0, false, false, false, false, true, true}, Focus::Exit},
        {"sent, version kept", {4, 5, 3, 0, false, true, false, false, true, false}, Focus::Reinitialize},
        {"searching", {0, 2, 3}, Focus::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(ComputeMainScreenView(c.in).focus), int(c.focus)) << c.name;
}
