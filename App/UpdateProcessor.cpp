#include "App/UpdateProcessor.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include <pthread.h>

#include "Engine/RunFailure.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Platform/CommandLine.h"
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/Utilities/Storage/Array.h"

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

const char16_t* const IdOptions[] = {OptionDevicePid, OptionDeviceVid, OptionBootloaderPid};

std::string Utf8(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

void Say(const std::string& text)
{
    std::fprintf(stderr, "flashwright: %s\n", text.c_str());
    std::fflush(stderr);
}

// A USB id in decimal: digits only, 1 to 65535 (0 would match any device).
bool ParseUsbId(const String& text, int32_t& id)
{
    const char16_t* digits = text.GetData();
    const int32_t length = text.GetLength();
    if (length == 0 || length > 5)
        return false;
    int32_t value = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        if (digits[i] < u'0' || digits[i] > u'9')
            return false;
        value = value * 10 + (digits[i] - u'0');
    }
    if (value < 1 || value > 0xFFFF)
        return false;
    id = value;
    return true;
}

// "-FIRMWARE_IMAGE_NAME=" names an image in the program's folder: a name that leads elsewhere
// (a separator, "..") is refused, with the option named on stderr.
bool CheckImageNameOption(const String& commandLine)
{
    String name;
    if (!LUpdateProcessor::GetCommandLineOption(commandLine, String(OptionImageName), name))
        return true;
    if (name.Find(String(u"/")) < 0 && name.Find(String(u"\\")) < 0 && name != String(u"..") &&
        name != String(u"."))
        return true;
    Say(Utf8(String(OptionImageName)) + " takes the name of an image in the program's folder, not \"" +
        Utf8(name) + "\"; give a path with -ABSOLUTE_FIRMWARE_FILE_PATH= instead; nothing was done");
    return false;
}

std::string ControllerInUseMessage()
{
    return "another update of this controller is running (another instance or another user); nothing was "
           "sent to it: try again once it has finished";
}

// Why the engine's last run failed, when the engine keeps it.
RunFailure LastRunFailure(const RCPtr<LUpdateEngineInterface>& engine)
{
    const auto* source = dynamic_cast<const IRunFailureSource*>(engine.Get());
    return source ? source->GetLastRunFailure() : RunFailure();
}

} // namespace

int32_t LUpdateProcessor::GetDefaultVendorId()
{
    return static_cast<int32_t>(FW_DEFAULT_VID);
}

LUpdateProcessor::LUpdateProcessor() : m_engine(CreateUpdateEngine()), m_clock(&SystemClock()) {}

LUpdateProcessor::LUpdateProcessor(RCPtr<LUpdateEngineInterface> engine, const String& programFolder)
    : m_engine(std::move(engine)), m_hasProgramFolder(true), m_programFolder(programFolder),
      m_clock(&SystemClock())
{
}

LUpdateProcessor::~LUpdateProcessor()
{
    EndTerminationDeferral();
}

bool LUpdateProcessor::GetCommandLineOption(const String& commandLine, const String& option, String& value)
{
    return Platform::FindCommandLineOption(commandLine, option, value);
}

bool LUpdateProcessor::IsSilentCommandLine(const String& commandLine)
{
    return Platform::HasCommandLineOption(commandLine, OptionSilent) ||
           Platform::HasCommandLineOption(commandLine, OptionSilentIfNotNeeded) ||
           Platform::HasCommandLineOption(commandLine, OptionReturnStatus);
}

int32_t LUpdateProcessor::GetHandOverExitStatus(const String& commandLine)
{
    // The first instance does not run a handed-over line: a scripted road must not read as done.
    const bool scripted = Platform::HasCommandLineOption(commandLine, OptionSilent) ||
                          Platform::HasCommandLineOption(commandLine, OptionReturnStatus);
    return scripted ? ExitStatusHandedOver : 0;
}

bool LUpdateProcessor::HasOption(const char16_t* option) const
{
    return Platform::HasCommandLineOption(m_commandLine, option);
}

void LUpdateProcessor::SetClock(IClock* clock)
{
    m_clock = clock ? clock : &SystemClock();
}

void LUpdateProcessor::SetPump(std::function<void()> pump)
{
    m_pump = std::move(pump);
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
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetFolder(0) : String();
}

bool LUpdateProcessor::CheckIdOptions(const String& commandLine)
{
    for (const char16_t* option : IdOptions)
    {
        String value;
        int32_t id = 0;
        if (GetCommandLineOption(commandLine, String(option), value) && !ParseUsbId(value, id))
        {
            Say(Utf8(String(option)) + " needs a USB id from 1 to 65535 in decimal, not \"" + Utf8(value) +
                "\"; nothing was done");
            return false;
        }
    }
    return true;
}

bool LUpdateProcessor::CheckOptionValues(const String& commandLine)
{
    return CheckIdOptions(commandLine) && CheckImageNameOption(commandLine);
}

void LUpdateProcessor::SetDeviceDefinitionsFromCommandLine()
{
    LUpdateEngineInterface::DeviceDefinition definition;
    const int32_t defaultVendor = GetDefaultVendorId();

    // Initialize has checked every id option that is present.
    String value;
    const bool hasPid = GetCommandLineOption(m_commandLine, String(OptionDevicePid), value);
    if (hasPid)
    {
        ParseUsbId(value, definition.pid);
        int32_t vendor = defaultVendor;
        if (GetCommandLineOption(m_commandLine, String(OptionDeviceVid), value))
            ParseUsbId(value, vendor);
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

    definition.updateModePid = DefaultProductId;
    if (GetCommandLineOption(m_commandLine, String(OptionBootloaderPid), value))
        ParseUsbId(value, definition.updateModePid);

    Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.Add(definition);
    m_engine->SetDeviceDefinitions(definitions);
}

void LUpdateProcessor::SetFirmwareFileFromCommandLine()
{
    String path;
    String value;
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
    if (path.IsEmpty())
        return;
    // The status query never writes: checking the image answers it, so its bytes are not read.
    const VXRESULT named =
        HasOption(OptionReturnStatus) ? m_engine->CheckFirmwareFile(path) : m_engine->SetFirmwareFile(path);
    // Memory that runs out during the start-up fails the start-up, here as at any other step.
    if (named == E_OUTOFMEMORY)
        throw std::bad_alloc();
}

VXRESULT LUpdateProcessor::Reinitialize()
{
    return Initialize(m_commandLine);
}

namespace
{

// A start-up step that failed ends the start-up; its text names the step and says when memory is
// what ran out (room for a thread's stack, or the HID library's mapping), which the step's own result
// does not tell. probeBytes: what the step needed at most.
[[noreturn]] void ThrowStartupStep(VXRESULT code, const std::string& step, size_t probeBytes,
                                   std::string_view method, int line)
{
    std::string text = step;
    if (code == E_OUTOFMEMORY || Platform::IsShortOfMemory(probeBytes))
        text += ": memory ran out";
    ThrowException<FailedResultException>(text + " (" + FormatResultCode(code) + ")", method, __FILE__, line);
}

// What a new thread maps for its stack: the default size threads are made with, and its guard.
size_t ThreadStackBytes()
{
    size_t size = 8u * 1024 * 1024;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size + 64 * 1024;
}

} // namespace

VXRESULT LUpdateProcessor::Initialize(const String& commandLine)
{
    using Engine = LUpdateEngineInterface;

    if (m_commandLine.IsEmpty())
    {
        m_commandLine = commandLine;
        if (HasOption(OptionAlwaysUpdate))
            m_allowDowngrade = true;
    }

    // A bad id must not fall back to another device: refuse before anything is searched.
    if (!CheckOptionValues(m_commandLine))
    {
        ExitStatus = ExitStatusBadOption;
        return QuitWithoutWindow;
    }

    const bool returnStatus = HasOption(OptionReturnStatus);
    const VXRESULT result = m_engine->Initialize(m_commandLine);
    if (FAILED(result))
        ThrowStartupStep(result, "the update engine could not start", 16u * 1024 * 1024, VX_FUNCTION,
                         __LINE__);
    // The status query never updates: it starts no worker thread.
    if (!returnStatus)
    {
        const VXRESULT started = m_engine->StartWorker();
        if (FAILED(started))
            ThrowStartupStep(started, "the update's worker thread could not be started",
                             std::max<size_t>(16u * 1024 * 1024, ThreadStackBytes()), VX_FUNCTION, __LINE__);
    }
    m_engine->GetUpdateResult(true);

    Engine::DeviceState state = m_engine->GetDeviceState();
    if (state == Engine::DeviceStateDeviceFailed)
    {
        if (!returnStatus)
            return result;
        ExitStatus = 1;
        return QuitWithoutWindow;
    }

    SetFirmwareFileFromCommandLine();
    if (state == Engine::DeviceStateNoDeviceDefined)
        SetDeviceDefinitionsFromCommandLine();
    if (m_engine->GetDeviceState() == Engine::DeviceStateNoDeviceFound)
    {
        // The window shows while it looks; the rest of the start-up follows the search.
        if (m_searchInBackground && !IsSilentCommandLine(m_commandLine) &&
            SUCCEEDED(m_engine->StartDeviceSearch()))
        {
            m_startupSearchPending = true;
            return 0;
        }
        m_engine->RefreshDevices();
    }

    state = m_engine->GetDeviceState();
    const bool silent = HasOption(OptionSilent);
    int32_t reason = Engine::DeviceFailureNoReason;
    if ((returnStatus || silent) && state == Engine::DeviceStateDeviceFailed &&
        SUCCEEDED(m_engine->GetSelectedDeviceStatus(&reason)) && reason == Engine::DeviceFailureInUse)
    {
        Say(ControllerInUseMessage());
        ExitStatus = ExitStatusControllerInUse;
        return QuitWithoutWindow;
    }
    // Found, but left alone since its lock cannot be used: not "no controller found".
    if (const auto* source = dynamic_cast<const IRunFailureSource*>(m_engine.Get());
        (returnStatus || silent) && state == Engine::DeviceStateDeviceFailed && source &&
        !source->GetSearchProblem().empty())
    {
        Say("the controller was found but not asked anything: " + source->GetSearchProblem() +
            "; nothing was sent to it");
        ExitStatus = returnStatus ? 1 : ExitStatusSilentUpdateNotStarted;
        return QuitWithoutWindow;
    }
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

    if (state <= Engine::DeviceStateDeviceFailed)
        return 0;
    if (m_engine->GetFirmwareFileState() != Engine::FirmwareFileStateVersionKnown)
    {
        if (!silent)
            return 0;
        // The controller answered; what stands in the way is the image, so say what is wrong with it.
        String path;
        m_engine->GetFirmwareFilePath(path);
        // The reason found when it was checked or read: the path may no longer show it.
        std::string problem = m_engine->GetFirmwareFileProblem();
        if (problem.empty())
            LUpdateEngineInterface::CheckImageFile(path, &problem);
        Say(path.IsEmpty() ? "no firmware image was named; nothing was done"
                           : "the firmware image \"" + Utf8(path) + "\" cannot be used: " + problem +
                                 "; nothing was done");
        ExitStatus = ExitStatusSilentUpdateNotStarted;
        return QuitWithoutWindow;
    }

    const bool wanted = m_engine->IsFirmwareFileNewer() || m_allowDowngrade;
    if (!wanted && HasOption(OptionSilentIfNotNeeded))
        return QuitWithoutWindow;

    bool started = false;
    if (wanted && silent)
        started = StartAsAsked(state);
    else if (wanted && HasOption(OptionStartAutomatically))
    {
        // The window decides nothing here: the run waits for it to be up.
        m_startWhenShown = true;
        StartAutomaticallyWhenShown();
    }

    if (!silent)
        return 0;
    ExitStatus = FinishSilentUpdate(wanted, started);
    return QuitWithoutWindow;
}

bool LUpdateProcessor::StartAsAsked(LUpdateEngineInterface::DeviceState state)
{
    // From here until the run has ended a signal cancels the run instead of killing the process.
    if (!m_deferringTermination)
    {
        Platform::DeferTermination();
        m_deferringTermination = true;
    }
    m_startResult = E_FAIL;
    if (state == LUpdateEngineInterface::DeviceStateNotInUpdateMode)
    {
        m_engine->EnterUpdateMode();
        if (m_engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateInUpdateMode)
            m_startResult = m_engine->StartUpdate();
    }
    else
    {
        m_startResult = m_engine->StartUpdate();
    }
    const bool started = SUCCEEDED(m_startResult);
    if (!started)
        EndTerminationDeferral();
    return started;
}

const char* LUpdateProcessor::StartRefusalReason() const
{
    return m_startResult == E_OUTOFMEMORY ? " (the program ran out of memory)" : "";
}

void LUpdateProcessor::ContinueAfterStartupSearch()
{
    if (!m_startupSearchPending)
        return;
    m_startupSearchPending = false;
    // The window road's rest of the start-up: only -START_UPDATE_AUTOMATICALLY acts here.
    if (!HasOption(OptionStartAutomatically))
        return;
    m_startWhenShown = true;
    StartAutomaticallyWhenShown();
}

void LUpdateProcessor::SetWindowShown()
{
    m_windowShown = true;
    StartAutomaticallyWhenShown();
}

void LUpdateProcessor::StartAutomaticallyWhenShown()
{
    using Engine = LUpdateEngineInterface;
    if (!m_startWhenShown || !m_windowShown)
        return;
    m_startWhenShown = false;
    // Asked again now: the controller and the image are as the window shows them.
    const Engine::DeviceState state = m_engine->GetDeviceState();
    const bool wanted =
        (state == Engine::DeviceStateInUpdateMode || state == Engine::DeviceStateNotInUpdateMode) &&
        m_engine->GetFirmwareFileState() == Engine::FirmwareFileStateVersionKnown &&
        (m_engine->IsFirmwareFileNewer() || m_allowDowngrade);
    const bool started = wanted && StartAsAsked(state);
    if (wanted && !started)
        std::fprintf(stderr,
                     "flashwright: the automatic update could not begin%s; nothing was written; the window "
                     "offers the update\n",
                     StartRefusalReason());
    // For whoever follows the window road on the debug console: the window now shows the run, or
    // offers the update.
    if (DebugOutput::IsActive())
        DebugOutput::Print(
            started  ? "start: the automatic update begins\n"
            : wanted ? "start: the automatic update could not begin; the window offers it\n"
                     : "start: no automatic update: the controller or the image no longer wants it\n");
}

void LUpdateProcessor::EndTerminationDeferral()
{
    if (!m_deferringTermination)
        return;
    m_deferringTermination = false;
    Platform::UndeferTermination();
}

LUpdateProcessor::WaitOutcome LUpdateProcessor::WaitForRunToEnd()
{
    WaitOutcome outcome;
    uint64_t progress = m_engine->GetProgressCount();
    uint32_t progressAt = m_clock->GetMilliseconds();
    bool cancelled = false;
    while (FAILED(m_engine->WaitForUpdate(SilentWaitSliceMs)))
    {
        // Nobody else drains on this road: what the run posts must not pile up. Short of memory,
        // this round is skipped: the wait itself must go on until the run has ended.
        try
        {
            if (m_pump)
                m_pump();
            else if (LFrameworkApp::Instance)
                LFrameworkApp::Instance->ProcessIdle(false);
        }
        catch (const std::bad_alloc&)
        {
        }

        const uint32_t now = m_clock->GetMilliseconds();
        const uint64_t latest = m_engine->GetProgressCount();
        if (latest != progress)
        {
            progress = latest;
            progressAt = now;
        }
        if (cancelled)
            continue;
        // Said without allocating: this wait also runs when memory has run out.
        if (const int signal = Platform::TakeTerminationSignal(); signal != 0)
        {
            // How it ends is said once it has: a cancel after the last block changes nothing.
            std::fprintf(
                stderr, "flashwright: signal %d received: cancelling the update and waiting for it to stop\n",
                signal);
            outcome.signal = signal;
            cancelled = true;
        }
        else if (now - progressAt >= SilentUpdateTimeoutMs)
        {
            std::fprintf(stderr,
                         "flashwright: the update made no progress for %u seconds: cancelling it and waiting "
                         "for it to stop\n",
                         unsigned(SilentUpdateTimeoutMs / 1000));
            outcome.stalled = true;
            cancelled = true;
        }
        if (cancelled)
            m_engine->CancelUpdate();
    }
    EndTerminationDeferral();
    return outcome;
}

bool LUpdateProcessor::DeviceReportsImageVersion()
{
    FirmwareVersion image;
    FirmwareVersion device;
    const int32_t selected = m_engine->GetSelectedDeviceIndex();
    if (FAILED(m_engine->GetFirmwareVersion(image)) || selected < 0 ||
        FAILED(m_engine->GetDeviceVersion(uint32_t(selected), device)))
        return false;
    return image.major == device.major && image.minor == device.minor && image.build == device.build;
}

int32_t LUpdateProcessor::FinishSilentUpdate(bool wanted, bool started)
{
    using Engine = LUpdateEngineInterface;

    const WaitOutcome outcome = WaitForRunToEnd();
    if (!wanted)
        return 0;
    if (!started)
    {
        Say(std::string("the update could not be started") + StartRefusalReason() + "; nothing was written");
        return ExitStatusSilentUpdateNotStarted;
    }
    const bool cancelAsked = outcome.signal != 0 || outcome.stalled;
    switch (m_engine->GetUpdateResult(false))
    {
    case Engine::UpdateResultSucceeded:
        if (cancelAsked)
            Say("the cancel came after the last block was written: the update ran to its end");
        if (DeviceReportsImageVersion())
            return 0;
        Say("the update ran to its end, but the controller does not report the image's version: it does not "
            "appear to have been successful");
        return ExitStatusSilentVersionNotReported;
    case Engine::UpdateResultCancelled:
        Say("the update was cancelled; the controller stays in update mode and can be updated again");
        return outcome.stalled ? ExitStatusSilentUpdateTimedOut : ExitStatusSilentUpdateCancelled;
    default:
    {
        const RunFailure failure = LastRunFailure(m_engine);
        if (failure.cause == RunFailure::Cause::InUse)
        {
            Say(failure.detail.empty()
                    ? ControllerInUseMessage()
                    : "the update could not be started: " + failure.Describe() + "; nothing was written");
            return failure.detail.empty() ? ExitStatusControllerInUse : ExitStatusSilentUpdateNotStarted;
        }
        // A run that failed before it sent the controller anything has not begun the update.
        if (failure.Failed() && !failure.controllerWritten)
        {
            // A signal during the search stops the run before it sent anything: it was cancelled.
            if (outcome.signal != 0)
                return ExitStatusSilentUpdateCancelled;
            Say("the update could not be started: " + failure.Describe() + "; nothing was written");
            return ExitStatusSilentUpdateNotStarted;
        }
        Say("the update failed" + (failure.Failed() ? ": " + failure.Describe() : std::string()) +
            "; the controller may be left in update mode: run the update again");
        return ExitStatusSilentUpdateFailed;
    }
    }
}
