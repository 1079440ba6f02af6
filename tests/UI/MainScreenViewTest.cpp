#include "UI/MainScreenView.h"

#include "Engine/UpdateEngineInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Engine = LUpdateEngineInterface;

std::string Describe(const MainScreenInput& in)
{
    return "r=" + std::to_string(in.result) + " d=" + std::to_string(in.device) + " f=" + std::to_string(in.file) +
           " reason=" + std::to_string(in.failureReason) + " newer=" + std::to_string(in.newer) +
           " downgrade=" + std::to_string(in.allowDowngrade) + " started=" + std::to_string(in.updateStarted) +
           " unfinished=" + std::to_string(in.lastRunUnfinished) + " version=" + std::to_string(in.hasDeviceVersion);
}

template <class F> void ForEveryInput(F check)
{
    for (int32_t r = 0; r <= 4; ++r)
        for (int32_t d = 0; d <= 8; ++d)
            for (int32_t f = 0; f <= 3; ++f)
                for (int32_t reason = 0; reason <= 4; ++reason)
                    for (int32_t bits = 0; bits < 32; ++bits)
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
            const bool updating = in.result == Engine::UpdateResultRunning || in.device == Engine::DeviceStateUpdating ||
                                  in.device == Engine::DeviceStateEnteringUpdateMode;
            const std::string what = Describe(in);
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
            // Success only once the controller is back in normal mode after a good run.
            if (v.updateInformation == u"LABEL_UPDATE_SUCCEEDED")
            {
                EXPECT_EQ(in.result, Engine::UpdateResultSucceeded) << what;
                EXPECT_EQ(in.device, Engine::DeviceStateNotInUpdateMode) << what;
            }
            if (in.result == Engine::UpdateResultFailed || in.result == Engine::UpdateResultCancelled)
            {
                EXPECT_NE(v.cannotUpdate, u"LABEL_UPDATE_NOT_NEEDED") << what;
                EXPECT_NE(v.updateInformation, u"LABEL_UPDATE_SUCCEEDED") << what;
                if (!updating)
                    EXPECT_TRUE(v.showReinitialize) << what;
            }
            // The only offer to update comes with the button that does it, and with a usable image.
            if (v.deviceInformation == u"LABEL_DEVICE_IN_UPDATE_MODE")
                EXPECT_TRUE(v.showUpdate) << what;
            if (v.showUpdate)
                EXPECT_EQ(in.file, Engine::FirmwareFileStateVersionKnown) << what;
            // A missing image has a way to choose one: at once, or after TRY AGAIN (the two buttons
            // share their place on the screen).
            if (!updating && in.file != Engine::FirmwareFileStateVersionKnown)
                EXPECT_TRUE(v.showSelectFile || v.showReinitialize) << what;
            EXPECT_FALSE(v.showSelectFile && v.showReinitialize) << what;
            // The text that asks for SCAN FOR DEVICE comes with the button.
            if (v.showDeviceInformation && v.deviceInformation == u"LABEL_NO_DEVICE_FOUND")
                EXPECT_TRUE(v.showScan) << what;
            if (!updating && in.result == Engine::UpdateResultNone && in.file != Engine::FirmwareFileStateVersionKnown)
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
        {"found, newer image", {0, 7, 3, 0, true}, true, true, false, false, u"",
         u"LABEL_READY_FOR_UPDATE", u""},
        {"found, not newer", {0, 7, 3, 0, false}, false, true, false, false, u"", u"", u"LABEL_UPDATE_NOT_NEEDED"},
        {"found, not newer, downgrade on", {0, 7, 3, 0, false, true}, true, true, false, false, u"",
         u"LABEL_READY_FOR_DOWNGRADE_UPDATE", u""},
        // The moment between the click and the worker's start.
        {"started, worker not yet running", {0, 8, 3, 0, true}, false, false, false, false, u"",
         u"LABEL_UPDATE_IN_PROGRESS", u""},
        {"success", {4, 5, 3, 0, false}, false, true, false, false, u"", u"LABEL_UPDATE_SUCCEEDED", u""},
        {"sent, version unchanged", {4, 5, 3, 0, true}, false, true, true, false, u"",
         u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL", u""},
        // After a good run the screen waits for the controller's reset; if it does not come back
        // the success is unknown and TRY AGAIN is offered.
        {"waiting for the reset", {4, 7, 3, 0, false, false, true}, false, true, false, false, u"",
         u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE", u""},
        {"not back after the reset wait", {4, 4, 3, 4, false}, false, true, true, false, u"",
         u"LABEL_UPDATE_SUCESS_UNKNOWN", u""},
        {"failed, disconnected", {2, 4, 3, 4, false}, false, true, true, false, u"", u"",
         u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE"},
        {"cancelled", {3, 7, 3, 0, false}, false, true, true, false, u"", u"LABEL_UPDATE_ABORTED", u""},
        {"image missing, controller found", {0, 7, 1, 0, false}, false, true, false, false, u"", u"", u""},
        // After a failed run the device may report the new version: it is offered the update again.
        {"try again after failure, new version reported", {0, 7, 3, 0, false, false, false, true}, true, true,
         false, false, u"", u"LABEL_READY_FOR_UPDATE", u""},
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
