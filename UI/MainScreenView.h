#pragma once

#include <cstdint>
#include <string>

// What the main screen shows for one state of the engine and the screen: which members are
// visible and which string id each label shows (ids of the label's own table; empty: no text).
// Kept apart from the controls so every combination can be checked without a window.
struct MainScreenInput
{
    int32_t result = 0;        // the engine's update result (none, running, failed, cancelled, succeeded)
    int32_t device = 1;        // the engine's device state
    int32_t file = 0;          // the engine's firmware file state
    int32_t failureReason = 0; // the selected device's failure reason (device failed)
    bool newer = false;        // the image is newer than what the device reports
    bool allowDowngrade = false;
    bool updateStarted = false;
    // The last run on the device in this process did not succeed: it may hold a half-written
    // image while reporting the new version, so it is offered the update again.
    bool lastRunUnfinished = false;
    bool hasDeviceVersion = false; // the device reported a version text
    // The device's version equals the image's: what a good run must end with to be a success.
    bool deviceReportsImageVersion = false;
    // How far the last run got: nothing written yet (no progress), part of the image, or every
    // block (the failure came at the closing commands).
    enum class RunReach : int32_t
    {
        None,
        Part,
        AllBlocks,
    };
    RunReach lastRunReach = RunReach::None;
    // The last run failed because the program ran out of memory: not the device's fault, and it
    // can be updated again.
    bool lastRunOutOfMemory = false;
};

// The button that holds the keyboard focus: the one the screen's text asks for.
enum class MainScreenFocus : int32_t
{
    None, // during an update nothing holds it: no key may end the run
    Update,
    Scan,
    Reinitialize,
    SelectFile,
    ManualReady,
    ManualRescan,
    Exit,
};

struct MainScreenView
{
    bool busy = false; // an update is being started or runs: nothing may end it from the screen
    // The image and the downgrade choice may change (File > Select Firmware File, Options > Allow
    // Downgrade): never while a run is started or goes on, whose end they would change.
    bool fileChoiceOpen = false;
    bool showUpdate = false;
    bool showExit = false;
    bool showReinitialize = false;
    bool showScan = false;
    bool showAbort = false;
    bool showSelectFile = false;
    bool showProgress = false;
    bool showFileVersion = false;
    bool showDeviceVersion = false;
    bool showDeviceInformation = false;
    bool showFileInformation = false;
    bool showUpdateInformation = false;
    bool showCannotUpdate = false;
    bool showManualReady = false;    // READY: the device is being put into update mode by hand
    bool showManualRescan = false;   // Next: ask the device again after its reset
    bool showTransition = false;     // the optional animation while the device enters update mode
    bool showDeviceNotFound = false; // the optional picture for a missing device
    MainScreenFocus focus = MainScreenFocus::None;
    // The format of the image's version line: offered as the update, or just the image's version.
    std::u16string fileVersionFormat = u"LABEL";
    std::u16string deviceInformation;
    std::u16string fileInformation;
    std::u16string updateInformation;
    std::u16string cannotUpdate;
};

MainScreenView ComputeMainScreenView(const MainScreenInput& input);
// Whether an update may be offered for the device and image of the input.
bool IsUpdateWanted(const MainScreenInput& input);
