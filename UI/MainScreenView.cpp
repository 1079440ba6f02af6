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
        if (input.device != Engine::DeviceStateNotInUpdateMode)
        {
            // The controller has not come back in normal mode: while the screen waits for its
            // reset the update is not over; after the wait its success is unknown.
            view.updateInformation = input.updateStarted ? u"LABEL_UPDATE_TRANSITIONING_AFTER_UPDATE"
                                                         : u"LABEL_UPDATE_SUCESS_UNKNOWN";
            view.showReinitialize = !input.updateStarted;
        }
        else if (!input.newer && fileOk)
        {
            view.updateInformation = u"LABEL_UPDATE_SUCCEEDED";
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
        view.cannotUpdate = ReasonText(deviceFailed ? input.failureReason : Engine::DeviceFailureNoReason);
        view.showReinitialize = true;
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
        view.cannotUpdate = ReasonText(input.failureReason);
        view.showReinitialize = true;
        return view;
    }
    const bool inUpdateMode = input.device == Engine::DeviceStateInUpdateMode;
    view.showDeviceVersion = input.hasDeviceVersion &&
                             (inUpdateMode || input.device == Engine::DeviceStateNotInUpdateMode);
    if (!inUpdateMode)
    {
        view.showDeviceInformation = true;
        view.deviceInformation = DeviceText(input.device);
        // The device text asks for SCAN FOR DEVICE; searching needs no image.
        view.showScan = input.device == Engine::DeviceStateNoDeviceFound;
        return view;
    }
    if (!fileOk)
        return view; // the file text says what is missing; no button to click is named
    if (IsUpdateWanted(input))
    {
        // One sentence asks for the click (the device text would repeat it).
        view.showUpdate = true;
        view.showUpdateInformation = true;
        view.updateInformation = (!input.newer && !input.lastRunUnfinished) ? u"LABEL_READY_FOR_DOWNGRADE_UPDATE"
                                                                            : u"LABEL_READY_FOR_UPDATE";
    }
    else
    {
        view.showCannotUpdate = true;
        view.cannotUpdate = u"LABEL_UPDATE_NOT_NEEDED";
    }
    return view;
}

} // namespace

MainScreenView ComputeMainScreenView(const MainScreenInput& input)
{
    MainScreenView view = ComputeButtonsAndTexts(input);
    // TRY AGAIN and SELECT FIRMWARE FILE share their place on the screen: TRY AGAIN first, and the
    // file can be chosen once the search is over.
    if (view.showReinitialize)
        view.showSelectFile = false;
    return view;
}
