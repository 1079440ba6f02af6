/*
 * Reads the updater's command line and drives the engine from it. Initialize keeps the first line
 * it is given, starts the engine, names the image and the device definition, and lists devices
 * when none was found. It then picks one of three roads: the status road (exit status 1 to 5, no
 * window), the window, or an update. The silent road waits in FinishSilentUpdate and maps the
 * run's result to an exit status. Every option is read through GetCommandLineOption.
 */
#include "Engine/UpdateProcessor.h"

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#ifndef FW_DEFAULT_VID
#error "FW_DEFAULT_VID must name the controller's USB vendor id"
#endif

using namespace VX;

const char16_t* const LUpdateProcessor::DefaultFirmwareImageName = u"VRKL_ICYH108C02_Y1-10_C903.bin";

namespace
{
const char16_t* const OptionAlwaysUpdate = u"-ALWAYS_UPDATE";
const char16_t* const OptionReturnStatus = u"-RETURN_UPDATE_MODE_STATUS";
const char16_t* const OptionSilentIfNotNeeded = u"-SILENT_IF_UPDATE_NOT_NEEDED";
const char16_t* const OptionSilent = u"-SILENT";
const char16_t* const OptionStartAutomatically = u"-START_UPDATE_AUTOMATICALLY";
const char16_t* const OptionDevicePid = u"-DEVICE_PID=";
const char16_t* const OptionDeviceVid = u"-DEVICE_VID=";
const char16_t* const OptionBootloaderPid = u"-DEVICE_BOOTLOADER_PID=";
const char16_t* const OptionAbsolutePath = u"-ABSOLUTE_FIRMWARE_FILE_PATH=";
const char16_t* const OptionImageName = u"-FIRMWARE_IMAGE_NAME=";
} // namespace

int32_t LUpdateProcessor::GetDefaultVendorId()
{
    return static_cast<int32_t>(FW_DEFAULT_VID);
}

LUpdateProcessor::LUpdateProcessor() : m_engine(CreateUpdateEngine()) {}

LUpdateProcessor::LUpdateProcessor(RCPtr<LUpdateEngineInterface> engine, const String& programFolder)
    : m_engine(std::move(engine)), m_hasProgramFolder(true), m_programFolder(programFolder)
{
}

LUpdateProcessor::~LUpdateProcessor() = default;

// Options are found in an upper-cased copy, but values are cut from the line as given. Example:
// option -FIRMWARE_IMAGE_NAME= in a line holding -firmware_image_name="a b.bin" -SILENT puts end
// just past the "=". The quote branch then yields a b.bin.
bool LUpdateProcessor::GetCommandLineOption(const String& commandLine, const String& option, String& value)
{
    value.Empty();
    const int32_t optionLength = option.GetLength();
    // An option must start with "-" and have at least one more character; anything else matches
    // nothing.
    if (optionLength < 2 || option.GetData()[0] != u'-')
        return false;

    const String upper = commandLine.ToUpper();
    const int32_t found = upper.Find(option);
    if (found < 0)
        return false;

    const char16_t* line = commandLine.GetData();
    const int32_t length = commandLine.GetLength();
    const int32_t end = found + optionLength;

    // A flag counts only when a blank or the line's end follows it. So "-SILENT" whose first
    // occurrence begins "-SILENT_IF_UPDATE_NOT_NEEDED" gives false, because "_" follows.
    if (option.GetData()[optionLength - 1] != u'=')
        return end == length || line[end] == u' ';

    // A value option at the line's end is present with an empty value; one followed by a blank
    // counts as absent.
    if (end == length)
        return true;
    if (line[end] == u' ')
        return false;
    if (line[end] == u'"')
    {
        // One pair of enclosing quotes is dropped, so a path with blanks can be given.
        for (int32_t quote = end + 1; quote < length; ++quote)
        {
            if (line[quote] == u'"')
            {
                value = commandLine.Mid(end + 1, quote - end - 1);
                return true;
            }
        }
        // With no closing quote, the value runs to the line's end, opening quote included.
        value = commandLine.Mid(end, length - end);
        return true;
    }
    // An unquoted value ends at the next blank.
    int32_t blank = end;
    while (blank < length && line[blank] != u' ')
        ++blank;
    value = commandLine.Mid(end, blank - end);
    return true;
}

bool LUpdateProcessor::HasOption(const char16_t* option) const
{
    String value;
    return GetCommandLineOption(m_commandLine, String(option), value);
}

int LUpdateProcessor::SetAllowDowngrade(bool allow)
{
    if (m_allowDowngrade == allow)
        return 1;
    m_allowDowngrade = allow;
    return 0;
}

String LUpdateProcessor::GetProgramFolder() const
{
    if (m_hasProgramFolder)
        return m_programFolder;
    // Without a folder given at construction, this is folder 0 of the running framework
    // application, or empty when there is none.
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetFolder(0) : String();
}

void LUpdateProcessor::SetDeviceDefinitionsFromCommandLine()
{
    LUpdateEngineInterface::DeviceDefinition definition;
    const int32_t defaultVendor = GetDefaultVendorId();

    String value;
    const bool hasPid = GetCommandLineOption(m_commandLine, String(OptionDevicePid), value);
    // A normal-mode product id brings its vendor, from -DEVICE_VID= or the default, and that
    // vendor is used for both modes.
    if (hasPid)
    {
        definition.pid = WToI(value.GetData());
        int32_t vendor = defaultVendor;
        if (GetCommandLineOption(m_commandLine, String(OptionDeviceVid), value))
            vendor = WToI(value.GetData());
        definition.vid = vendor;
        definition.updateModeVid = vendor;
    }
    else
    {
        // The search matches the update-mode ids, so the default vendor holds whenever no
        // product id of the normal mode names a vendor of its own.
        definition.vid = defaultVendor;
        definition.updateModeVid = defaultVendor;
        definition.pid = DefaultProductId;
    }

    // The update-mode product id is independent of -DEVICE_PID=. For example, "-DEVICE_PID=12"
    // alone gives pid 12 and update-mode pid 0x55.
    if (GetCommandLineOption(m_commandLine, String(OptionBootloaderPid), value))
        definition.updateModePid = WToI(value.GetData());
    else
        definition.updateModePid = DefaultProductId;

    Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.Add(definition);
    m_engine->SetDeviceDefinitions(definitions);
}

void LUpdateProcessor::SetFirmwareFileFromCommandLine()
{
    String path;
    String value;
    // The absolute path wins. Otherwise the image name, given or default, is joined to the program
    // folder with "/".
    if (GetCommandLineOption(m_commandLine, String(OptionAbsolutePath), value))
    {
        path = value;
    }
    else
    {
        String name(DefaultFirmwareImageName);
        if (GetCommandLineOption(m_commandLine, String(OptionImageName), value))
            name = value;
        path = GetProgramFolder() + String(u"/") + name;
    }
    // Only an empty -ABSOLUTE_FIRMWARE_FILE_PATH= value can leave the path empty; the engine's
    // image is then not set.
    if (!path.IsEmpty())
        m_engine->SetFirmwareFile(path);
}

VXRESULT LUpdateProcessor::Reinitialize()
{
    // Because the kept line is not empty, Initialize reads -ALWAYS_UPDATE no more, so a
    // SetAllowDowngrade choice survives.
    return Initialize(m_commandLine);
}

VXRESULT LUpdateProcessor::Initialize(const String& commandLine)
{
    using Engine = LUpdateEngineInterface;

    if (m_commandLine.IsEmpty())
    {
        m_commandLine = commandLine;
        if (HasOption(OptionAlwaysUpdate))
            m_allowDowngrade = true;
    }

    const VXRESULT result = m_engine->Initialize(m_commandLine);
    VX_THROW_FAILED(result, "LUpdateProcessor::Initialize");
    // The result is asked for with reset set, and what it returns is discarded.
    m_engine->GetUpdateResult(true);

    const bool returnStatus = HasOption(OptionReturnStatus);
    Engine::DeviceState state = m_engine->GetDeviceState();
    // Failures threw above, so the result passed back here is a success. The image and definitions
    // are not set on this path.
    if (state == Engine::DeviceStateDeviceFailed)
    {
        if (!returnStatus)
            return result;
        ExitStatus = 1;
        return QuitWithoutWindow;
    }

    SetFirmwareFileFromCommandLine();
    // Definitions come from the command line only while the engine has none, and devices are
    // listed only while none is found.
    if (state == Engine::DeviceStateNoDeviceDefined)
        SetDeviceDefinitionsFromCommandLine();
    if (m_engine->GetDeviceState() == Engine::DeviceStateNoDeviceFound)
        m_engine->RefreshDevices();

    state = m_engine->GetDeviceState();
    // The status code is 1 for no device, 2 or 3 in update mode, and 4 or 5 in normal mode; the
    // higher code means the image is newer. For example, normal mode with a newer image gives 5.
    // Other states leave ExitStatus unchanged.
    if (returnStatus)
    {
        const bool newer = m_engine->IsFirmwareFileNewer();
        switch (state)
        {
        case Engine::DeviceStateNoDeviceFound:
            ExitStatus = 1;
            break;
        case Engine::DeviceStateInUpdateMode:
            ExitStatus = newer ? 3 : 2;
            break;
        case Engine::DeviceStateNotInUpdateMode:
            ExitStatus = newer ? 5 : 4;
            break;
        default:
            break;
        }
        return QuitWithoutWindow;
    }

    // This relies on the enum order: every state up to DeviceStateDeviceFailed shows the window,
    // as does an image whose version is not known.
    if (state <= Engine::DeviceStateDeviceFailed ||
        m_engine->GetFirmwareFileState() != Engine::FirmwareFileStateVersionKnown)
        return 0;

    const bool silent = HasOption(OptionSilent);
    // With -ALWAYS_UPDATE, an older or equal image is wanted too.
    const bool wanted = m_engine->IsFirmwareFileNewer() || m_allowDowngrade;
    if (!wanted && HasOption(OptionSilentIfNotNeeded))
        return QuitWithoutWindow;

    bool started = false;
    // A device in normal mode is put into update mode first. The update starts only if the state
    // right after EnterUpdateMode is already DeviceStateInUpdateMode.
    if (wanted && (silent || HasOption(OptionStartAutomatically)))
    {
        if (state == Engine::DeviceStateNotInUpdateMode)
        {
            m_engine->EnterUpdateMode();
            if (m_engine->GetDeviceState() == Engine::DeviceStateInUpdateMode)
                started = SUCCEEDED(m_engine->StartUpdate());
        }
        else
        {
            started = SUCCEEDED(m_engine->StartUpdate());
        }
    }

    // Without -SILENT the window shows, even after an automatic start.
    if (!silent)
        return 0;
    ExitStatus = FinishSilentUpdate(wanted, started);
    return QuitWithoutWindow;
}

int32_t LUpdateProcessor::FinishSilentUpdate(bool wanted, bool started)
{
    using Engine = LUpdateEngineInterface;

    bool timedOut = false;
    if (FAILED(m_engine->WaitForUpdate(SilentUpdateTimeoutMs)))
    {
        // The program must not end while the device is being written: stop the run and wait for
        // the worker to let go of it.
        timedOut = true;
        m_engine->CancelUpdate();
        // Each further wait takes up to another full timeout; the loop ends only when a wait
        // succeeds.
        while (FAILED(m_engine->WaitForUpdate(SilentUpdateTimeoutMs)))
        {
        }
    }

    if (!wanted)
        return 0;
    if (!started)
        return ExitStatusSilentUpdateNotStarted;
    switch (m_engine->GetUpdateResult(false))
    {
    case Engine::UpdateResultSucceeded:
        return 0;
    case Engine::UpdateResultCancelled:
        // A cancel after the time ran out gives 8, and any other cancel 7. Every result other than
        // success or cancel gives 6.
        return timedOut ? ExitStatusSilentUpdateTimedOut : ExitStatusSilentUpdateCancelled;
    default:
        return ExitStatusSilentUpdateFailed;
    }
}
