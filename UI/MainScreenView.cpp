#include "UI/MainScreenView.h"

#include "Engine/UpdateEngineInterface.h"

namespace
{
using Engine = LUpdateEngineInterface;

std::u16string ReasonText(int32_t reason)
{
    switch (reason)
    {
    case Engine::DeviceFailureDriverTooOld:
        return u"LABEL_DRIVER_IS_TOO_OLD";
    case Engine::DeviceFailureSystem:
        return u"LABEL_CANNOT_UPDATE_SYSTEM_FAILURE";
    case Engine::DeviceFailureFileAccess:
        return u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE";
    case Engine::DeviceFailureDeviceAccess:
        return u"LABEL_DEVICE_DEVICE_ACCESS_FAILURE";
    case Engine::DeviceFailureInUse:
        return u"LABEL_DEVICE_IN_USE";
    default:
        return u"LABEL_DEVICE_CANNOT_BE_UPDATED_NO_REASON";
    }
}

std::u16string FileText(int32_t file)
{
    return file == Engine::FirmwareFileStateNone ? u"LABEL_NO_FILE_DEFINED" : u"LABEL_FIRMARE_FILE_INVALID";
}

std::u16string DeviceText(int32_t device)
{
    switch (device)
    {
    case Engine::DeviceStateNoDeviceDefined:
        return u"LABEL_NO_DEVICE_DEFINED";
    case Engine::DeviceStateNoDeviceFound:
        return u"LABEL_NO_DEVICE_FOUND";
    case Engine::DeviceStateScanning:
        return u"LABEL_SCANNING_FOR_DEVICE";
    case Engine::DeviceStateDevicesAvailable:
        return u"LABEL_DEVICES_AVAILABLE_NONE_SELECTED";
    case Engine::DeviceStateNotInUpdateMode:
        return u"LABEL_DEVICE_NOT_IN_UPDATE_MODE";
    default:
        return u"LABEL_DEVICE_IN_UPDATE_MODE";
    }
}
} // namespace

bool IsUpdateWanted(const MainScreenInput& input)
{
    if (input.file != Engine::FirmwareFileStateVersionKnown)
        return false;
    return input.newer || input.allowDowngrade || input.lastRunUnfinished;
}

namespace
{

MainScreenView ComputeButtonsAndTexts(const MainScreenInput& input)
{
    MainScreenView view;
    const bool fileOk = input.file == Engine::FirmwareFileStateVersionKnown;
    // The worker sets "running" only once it has started; the device state says so at once.
    view.busy = input.result == Engine::UpdateResultRunning || input.device == Engine::DeviceStateUpdating ||
                input.device == Engine::DeviceStateEnteringUpdateMode;
    view.showFileVersion = fileOk;
    if (view.busy)
    {
        view.showUpdateInformation = true;
        view.updateInformation = u"LABEL_UPDATE_IN_PROGRESS";
        view.showProgress = true;
        view.showAbort = true;
        // A device put into update mode by hand: READY once it is, and the animation meanwhile.
        const bool entering =
            input.result == Engine::UpdateResultNone && input.device == Engine::DeviceStateEnteringUpdateMode;
        view.showManualReady = entering;
        view.showTransition = entering;
        return view;
    }

    view.showExit = true;
    view.showSelectFile = !fileOk;
    const bool deviceFailed = input.device == Engine::DeviceStateDeviceFailed;
    switch (input.result)
    {
    case Engine::UpdateResultSucceeded:
        view.showDeviceVersion = input.hasDeviceVersion;
        view.showUpdateInformation = true;
        if (input.updateStarted || input.device != Engine::DeviceStateNotInUpdateMode)
        {
            // Until the controller has been asked again after its reset the update is not over;
            // not back after the wait, its success is unknown. Next asks it again.
            view.updateInformation = input.updateStarted ? u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"
                                                         : u"LABEL_UPDATE_SUCESS_UNKNOWN";
            view.showReinitialize = !input.updateStarted;
            view.showManualRescan = input.device != Engine::DeviceStateNotInUpdateMode;
        }
        else if (input.deviceReportsImageVersion && fileOk)
        {
            // What the silent road's success needs: the controller answers with the image's version.
            view.updateInformation = u"LABEL_UPDATE_SUCCEEDED";
            view.fileVersionFormat = u"LABEL_IMAGE_VERSION";
        }
        else
        {
            // The device does not report the image's version: never call that a success.
            view.updateInformation = u"LABEL_UPDATE_SENT_BUT_NOT_SUCCESSFUL";
            view.showReinitialize = true;
        }
        return view;
    case Engine::UpdateResultFailed:
        view.showCannotUpdate = true;
        view.showReinitialize = true;
        if (input.lastRunOutOfMemory)
        {
            // Said as it is: the device is not at fault, and it can be updated again.
            view.cannotUpdate = input.lastRunReach == MainScreenInput::RunReach::None
                                    ? u"LABEL_UPDATE_NOT_STARTED_OUT_OF_MEMORY"
                                    : u"LABEL_UPDATE_FAILED_OUT_OF_MEMORY";
        }
        else if (!fileOk && input.lastRunReach == MainScreenInput::RunReach::None)
        {
            // The image could not be read at the start of the run.
            view.showFileInformation = true;
            view.fileInformation = FileText(input.file);
            view.cannotUpdate = u"LABEL_CANNOT_UPDATE_FILE_ACCESS_FAILURE";
        }
        else if (!deviceFailed || input.failureReason == Engine::DeviceFailureDeviceAccess ||
                 input.failureReason == Engine::DeviceFailureNoReason)
        {
            // Say how far the run got: not begun, left part-written, or written but not confirmed.
            switch (input.lastRunReach)
            {
            case MainScreenInput::RunReach::None:
                view.cannotUpdate = u"LABEL_UPDATE_NOT_STARTED";
                break;
            case MainScreenInput::RunReach::Part:
                view.cannotUpdate = u"LABEL_UPDATE_FAILED_PART_WRITTEN";
                break;
            case MainScreenInput::RunReach::AllBlocks:
                view.cannotUpdate = u"LABEL_UPDATE_NOT_CONFIRMED";
                break;
            }
        }
        else
        {
            view.cannotUpdate = ReasonText(input.failureReason);
        }
        return view;
    case Engine::UpdateResultCancelled:
        view.showUpdateInformation = true;
        view.updateInformation = u"LABEL_UPDATE_ABORTED";
        view.showReinitialize = true;
        return view;
    default:
        break;
    }

    if (!fileOk)
    {
        view.showFileInformation = true;
        view.fileInformation = FileText(input.file);
    }
    if (deviceFailed)
    {
        view.showCannotUpdate = true;
        // No update was tried: the device is simply out of reach.
        view.cannotUpdate = input.failureReason == Engine::DeviceFailureDeviceAccess
                                ? u"LABEL_DEVICE_NOT_ACCESSIBLE"
                                : ReasonText(input.failureReason);
        view.showReinitialize = true;
        return view;
    }
    const bool inUpdateMode = input.device == Engine::DeviceStateInUpdateMode;
    view.showDeviceVersion =
        input.hasDeviceVersion && (inUpdateMode || input.device == Engine::DeviceStateNotInUpdateMode);
    if (!inUpdateMode)
    {
        view.showDeviceInformation = true;
        view.deviceInformation = DeviceText(input.device);
        // The device text asks for SCAN FOR DEVICE; searching needs no image.
        view.showScan = input.device == Engine::DeviceStateNoDeviceFound;
        view.showDeviceNotFound = input.device == Engine::DeviceStateNoDeviceFound &&
                                  (input.file == Engine::FirmwareFileStateVersionUnknown || fileOk);
        return view;
    }
    if (!fileOk)
        return view; // the file text says what is missing; no button to click is named
    if (IsUpdateWanted(input))
    {
        // One sentence asks for the click (the device text would repeat it).
        view.showUpdate = true;
        view.showUpdateInformation = true;
        view.updateInformation = (!input.newer && !input.lastRunUnfinished)
                                     ? u"LABEL_READY_FOR_DOWNGRADE_UPDATE"
                                     : u"LABEL_READY_FOR_UPDATE";
    }
    else
    {
        view.showCannotUpdate = true;
        view.cannotUpdate = u"LABEL_UPDATE_NOT_NEEDED";
        // Nothing is offered: the image's version is not an "update to".
        view.fileVersionFormat = u"LABEL_IMAGE_VERSION";
    }
    return view;
}

// The button the screen's text asks for. During an update or a search none: no key can end the
// run or start another search. EXIT only where nothing is left half-done.
MainScreenFocus ChooseFocus(const MainScreenInput& input, const MainScreenView& view)
{
    if (view.busy || input.device == Engine::DeviceStateScanning)
        return MainScreenFocus::None;
    if (view.showUpdate)
        return MainScreenFocus::Update;
    if (view.showScan)
        return MainScreenFocus::Scan;
    if (view.showReinitialize)
        return MainScreenFocus::Reinitialize;
    if (view.showSelectFile)
        return MainScreenFocus::SelectFile;
    if (view.showManualRescan)
        return MainScreenFocus::ManualRescan;
    const bool unfinished = input.lastRunUnfinished || input.result == Engine::UpdateResultFailed ||
                            input.result == Engine::UpdateResultCancelled ||
                            (input.result == Engine::UpdateResultSucceeded &&
                             view.updateInformation != u"LABEL_UPDATE_SUCCEEDED");
    return unfinished ? MainScreenFocus::None : MainScreenFocus::Exit;
}

} // namespace

MainScreenView ComputeMainScreenView(const MainScreenInput& input)
{
    MainScreenView view = ComputeButtonsAndTexts(input);
    // TRY AGAIN and SELECT FIRMWARE FILE share their place on the screen: TRY AGAIN first, and the
    // file can be chosen once the search is over.
    if (view.showReinitialize)
        view.showSelectFile = false;
    // The engine's search state: the screen looks for the device.
    if (input.device == Engine::DeviceStateScanning && !view.busy)
    {
        // While the screen looks for the device only EXIT is offered: nothing queues another search.
        view.showUpdate = view.showScan = view.showReinitialize = view.showSelectFile = false;
        view.showManualRescan = view.showDeviceNotFound = false;
        view.showCannotUpdate = view.showUpdateInformation = false;
        view.showDeviceInformation = true;
        view.deviceInformation = u"LABEL_SCANNING_FOR_DEVICE";
    }
    view.fileChoiceOpen = !view.busy && !input.updateStarted;
    view.focus = ChooseFocus(input, view);
    return view;
}
