#include "Engine/UpdateEngineInterface.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine/EngineLog.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"
#include "VXFramework/Utilities/Storage/Path.h"

using namespace VX;

namespace
{

constexpr uint32_t kProbeWaitMs = 60000;
// A search that has listed has only to return: a new search waits this long for that.
constexpr uint32_t kSearchReturnWaitMs = 10000;

// Callers pass ids interned once: interning a name's text takes the framework lock, and progress
// is posted once a block. A notification the queue refuses is dropped without a report.
void Post(NID id, const RCPtr<LRefCountedObject>& data)
{
    const RCPtr<LNotification> notification = LNotification::Create(id, data);
    if (!notification)
        return;
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter();
    if (center)
        center->Post(notification);
}

// Why an image cannot be used when there was no memory to check or read it.
constexpr const char* OutOfMemoryProblem = "it cannot be read: the program ran out of memory";

// The same for a notice whose data is made here: one that cannot be made for lack of memory is
// dropped too. The state it tells of is set already, and the run's end has its notice made
// before the run begins.
template <class Data, class... Arguments> void PostNew(NID id, Arguments... arguments) noexcept
{
    try
    {
        Post(id, RCPtr<LRefCountedObject>(new Data(arguments...)));
    }
    catch (const std::bad_alloc&)
    {
    }
}

} // namespace

LUpdateEngineInterface::LUpdateEngineInterface(ThreadOptions workerOptions)
    : m_completionEvent(new LEvent()), m_workerOptions(std::move(workerOptions))
{
}

RetriggerableThreader& LUpdateEngineInterface::Worker()
{
    if (!m_worker)
        m_worker = std::make_unique<RetriggerableThreader>(String(), m_workerOptions);
    return *m_worker;
}

// The search's work: the engine is held until the search has returned, as the worker holds it
// for an update.
class LUpdateEngineInterface::SearchTask final : public LThreadWorker
{
public:
    explicit SearchTask(LUpdateEngineInterface* engine) : m_engine(engine) {}
    VXRESULT DoWork(const ConstRCPtr<LRefCountedObject>&) override { return m_engine->RunDeviceSearch(); }

private:
    RCPtr<LUpdateEngineInterface> m_engine;
};

LUpdateEngineInterface::~LUpdateEngineInterface()
{
    // The last reference may go with a task on one of the engine's own threads, which cannot wait
    // for its own end: another thread stops and joins it once the task has unwound.
    const auto release = [](std::unique_ptr<RetriggerableThreader>& threader, bool own)
    {
        if (own && threader)
            std::thread([released = std::move(threader)]() mutable { released.reset(); }).detach();
        else
            threader.reset(); // a task still running is waited for (up to the join time-out)
    };
    release(m_searcher, IsOnSearchThread());
    release(m_worker, IsOnWorkerThread());
}

VXRESULT LUpdateEngineInterface::Initialize(const String commandLine)
{
    return S_OK;
}

VXRESULT LUpdateEngineInterface::StartWorker()
{
    if (IsTaskOutstanding() || m_workerProbe || Worker().IsBusy())
        return S_OK;
    // A thread that could not be made refuses at once. An empty task proves that it runs; it is
    // waited for only by the first hand-over, so the thread starts while the caller searches.
    const RCPtr<LEvent> probe(new LEvent());
    if (FAILED(m_worker->Trigger(nullptr, nullptr, probe, 0)))
        return E_FAIL;
    m_workerProbe = probe;
    return S_OK;
}

LUpdateEngineInterface::DeviceState LUpdateEngineInterface::GetDeviceState()
{
    return DeviceState(m_deviceState.load());
}

VXRESULT LUpdateEngineInterface::ReservedHook(intptr_t argument)
{
    return S_OK;
}

namespace
{

bool IsBusyState(int32_t state)
{
    return state == LUpdateEngineInterface::DeviceStateScanning ||
           state == LUpdateEngineInterface::DeviceStateEnteringUpdateMode ||
           state == LUpdateEngineInterface::DeviceStateUpdating;
}

} // namespace

VXRESULT LUpdateEngineInterface::SetDeviceDefinitions(const Array<DeviceDefinition>& definitions)
{
    if (IsBusyState(m_deviceState.load()))
        return E_FAIL;
    m_deviceDefinitions = definitions;
    m_selectedDevice = -1;
    SetDeviceState(DeviceStateNoDeviceFound);
    return S_OK;
}

VXRESULT LUpdateEngineInterface::RefreshDevices()
{
    if (IsBusyState(m_deviceState.load()))
        return E_FAIL;
    m_selectedDevice = -1;
    const VXRESULT result = RefreshDeviceList();
    SettleFoundDevices(result);
    return result;
}

void LUpdateEngineInterface::SettleFoundDevices(VXRESULT listed)
{
    const uint32_t count = GetFoundDeviceCount();
    if (count == 0 || FAILED(listed))
        SetDeviceState(DeviceStateNoDeviceFound);
    else if (count == 1)
    {
        // The selection's notification is the only one, and its old state reads 3.
        m_deviceState = DeviceStateDevicesAvailable;
        SelectDevice(0);
    }
    else
        SetDeviceState(DeviceStateDevicesAvailable);
}

VXRESULT LUpdateEngineInterface::StartDeviceSearch()
{
    if (IsBusyState(m_deviceState.load()) || m_searchStarted || IsTaskOutstanding())
        return E_FAIL;
    if (!m_searcher)
    {
        m_searcher = std::make_unique<RetriggerableThreader>(String(u"search"));
        m_searcherIdle = RCPtr<LEvent>(new LEvent());
    }
    // The last search posted its listing as its last step; it has only to return.
    if (m_searcher->IsBusy() && m_searcherIdle->Wait(kSearchReturnWaitMs) != WAIT_OBJECT_0)
        return E_FAIL;
    const DeviceState previous = GetDeviceState();
    {
        std::lock_guard<std::mutex> guard(m_searchLock);
        m_searchCancelRequested = false;
        m_searchListing = true;
    }
    m_selectedDevice = -1;
    SetDeviceState(DeviceStateScanning);
    const RCPtr<LThreadWorker> task(new SearchTask(this));
    if (FAILED(m_searcher->Trigger(task, nullptr, m_searcherIdle, 0)))
    {
        {
            std::lock_guard<std::mutex> guard(m_searchLock);
            m_searchListing = false;
        }
        SetDeviceState(previous);
        return E_FAIL;
    }
    m_searchStarted = true;
    return S_OK;
}

VXRESULT LUpdateEngineInterface::RunDeviceSearch()
{
    m_searchThreadId = std::this_thread::get_id();
    VXRESULT result = E_FAIL;
    try
    {
        result = RefreshDeviceList();
    }
    catch (const std::exception&)
    {
        // Found nothing, as a search that failed.
    }
    m_searchResult = result;
    {
        std::lock_guard<std::mutex> guard(m_searchLock);
        m_searchListing = false;
    }
    m_searchChanged.notify_all();
    // Only the user-interface thread changes the state: it settles the search on this notice.
    PostFoundDeviceListChange();
    return result;
}

VXRESULT LUpdateEngineInterface::FinishDeviceSearch()
{
    if (!m_searchStarted)
        return E_FAIL;
    {
        std::lock_guard<std::mutex> guard(m_searchLock);
        if (m_searchListing)
            return S_FALSE;
    }
    m_searchStarted = false;
    const VXRESULT result = m_searchCancelRequested.load() ? E_ABORT : m_searchResult.load();
    SettleFoundDevices(result);
    return result;
}

void LUpdateEngineInterface::CancelDeviceSearch()
{
    {
        std::lock_guard<std::mutex> guard(m_searchLock);
        m_searchCancelRequested = true;
    }
    m_searchChanged.notify_all();
}

bool LUpdateEngineInterface::WaitForDeviceSearch(uint32_t timeoutMs)
{
    // Until the searcher has let go of the engine, not only until the listing was posted.
    if (!m_searcher || !m_searcher->IsBusy())
        return true;
    return m_searcherIdle->Wait(timeoutMs) == WAIT_OBJECT_0 || !m_searcher->IsBusy();
}

bool LUpdateEngineInterface::IsOnSearchThread() const
{
    return m_searchThreadId.load() == std::this_thread::get_id();
}

bool LUpdateEngineInterface::IsSearchCancelled() const
{
    return m_searchCancelRequested.load() && IsOnSearchThread();
}

void LUpdateEngineInterface::SearchPause(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_searchLock);
    m_searchChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [this] { return m_searchCancelRequested.load(); });
}

VXRESULT LUpdateEngineInterface::SelectDevice(uint32_t index)
{
    const int32_t state = m_deviceState.load();
    if (state < DeviceStateDevicesAvailable || state == DeviceStateEnteringUpdateMode ||
        state == DeviceStateUpdating)
        return E_FAIL;
    m_selectedDevice = -1;
    if (index >= GetFoundDeviceCount())
    {
        SetDeviceState(DeviceStateDevicesAvailable);
        return E_INVALIDARG;
    }
    m_selectedDevice = int32_t(index);
    int32_t status = 0;
    if (FAILED(GetDeviceStatus(index, &status)) || status != DeviceFailureNoReason)
    {
        SetDeviceState(DeviceStateDeviceFailed);
        return S_OK;
    }
    SetDeviceState(IsDeviceInUpdateMode(index) ? DeviceStateInUpdateMode : DeviceStateNotInUpdateMode);
    return S_OK;
}

int32_t LUpdateEngineInterface::GetSelectedDeviceIndex()
{
    return m_selectedDevice.load();
}

VXRESULT LUpdateEngineInterface::GetSelectedDeviceStatus(int32_t* status)
{
    if (m_deviceState.load() != DeviceStateDeviceFailed)
    {
        if (status)
            *status = DeviceFailureNoReason;
        return E_FAIL;
    }
    return GetDeviceStatus(uint32_t(m_selectedDevice.load()), status);
}

VXRESULT LUpdateEngineInterface::GetSelectedDeviceVersionText(String& out)
{
    out = u"N/A";
    const int32_t state = m_deviceState.load();
    if (state < DeviceStateDeviceFailed || state > DeviceStateUpdating)
        return E_FAIL;
    FirmwareVersion version;
    if (FAILED(GetDeviceVersion(uint32_t(m_selectedDevice.load()), version)))
        return E_FAIL;
    out = version.text;
    return S_OK;
}

LUpdateEngineInterface::ModeTransitionType LUpdateEngineInterface::GetModeTransitionType()
{
    return ModeTransitionPolledEntryAndReset;
}

VXRESULT LUpdateEngineInterface::EnterUpdateMode()
{
    if (IsEnterUpdateModeAsync())
    {
        const DeviceState previous = GetDeviceState();
        m_cancelRequested = false;
        SetDeviceState(DeviceStateEnteringUpdateMode);
        return HandOver(TaskEnterUpdateMode, previous);
    }
    return DoEnterUpdateMode();
}

bool LUpdateEngineInterface::IsFirmwareFileNewer()
{
    if (m_firmwareFileState.load() != FirmwareFileStateVersionKnown ||
        m_deviceState.load() <= DeviceStateDevicesAvailable)
        return false;
    const int32_t selected = m_selectedDevice.load();
    if (selected < 0 || uint32_t(selected) >= GetFoundDeviceCount())
        return false;
    // A half-written controller may report any version, the new one included.
    if (m_lastRunIncomplete.load())
        return true;
    FirmwareVersion device;
    if (FAILED(GetDeviceVersion(uint32_t(selected), device)))
        return false;
    const uint32_t image[3] = {uint32_t(m_firmwareVersion.major), uint32_t(m_firmwareVersion.minor),
                               uint32_t(m_firmwareVersion.build)};
    const uint32_t present[3] = {uint32_t(device.major), uint32_t(device.minor), uint32_t(device.build)};
    // A controller that reports no version (0, or erased 0xFF) holds no usable firmware.
    if (present[0] == 0 && present[1] == 0 && present[2] == 0)
        return true;
    for (int i = 0; i < 3; ++i)
        if (image[i] != present[i])
            return image[i] > present[i];
    return false;
}

bool LUpdateEngineInterface::ReservedQuery()
{
    return true;
}

VXRESULT LUpdateEngineInterface::StartUpdate()
{
    const int32_t fileState = m_firmwareFileState.load();
    if ((fileState != FirmwareFileStateVersionUnknown && fileState != FirmwareFileStateVersionKnown) ||
        m_deviceState.load() != DeviceStateInUpdateMode)
        return E_FAIL;
    // The run writes the bytes that were checked and shown, never what the path holds by now.
    if (!m_firmwareImage)
        return E_FAIL;
    // The run's end must reach the screen and the exit guard even when nothing more can be
    // allocated by then: its notices are made now, and a run that cannot have them does not begin.
    try
    {
        PrepareCompletion();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    m_cancelRequested = false;
    m_runImagePath = m_firmwareFilePath;
    m_runImage = m_firmwareImage;
    SetDeviceState(DeviceStateUpdating);
    return HandOver(TaskUpdateFirmware, DeviceStateInUpdateMode);
}

void LUpdateEngineInterface::PrepareCompletion()
{
    static const NID id = NIDTable::Intern(NID_FIRMWARE_UPDATE_COMPLETED);
    RCPtr<LNotification> made[2];
    for (const bool success : {false, true})
        made[success] = LNotification::CreateNew(
            id, RCPtr<LRefCountedObject>(new LFirmwareUpdateCompletedNotificationData(success)));
    std::lock_guard<std::mutex> guard(m_completionLock);
    for (int i = 0; i < 2; ++i)
        m_preparedCompletion[i].Swap(made[i]);
    // What was replaced (a start that was then refused) goes with made, outside the lock.
}

VXRESULT LUpdateEngineInterface::HandOver(ThreadWorkerTask task, DeviceState previousState)
{
    RCPtr<LRefCountedObject> argument;
    try
    {
        argument = RCPtr<LRefCountedObject>(new LHolder<ThreadWorkerTask>(task));
    }
    catch (const std::bad_alloc&)
    {
        // Nothing was handed over: the device is as it was.
        SetDeviceState(previousState);
        return E_OUTOFMEMORY;
    }
    // The worker keeps the engine until the task has returned.
    const RCPtr<LThreadWorker> self(static_cast<LThreadWorker*>(this));
    // A worker that never ran its start-up task would never run this one either.
    const bool ready = !m_workerProbe || m_workerProbe->Wait(kProbeWaitMs) == WAIT_OBJECT_0;
    m_workerProbe = nullptr;
    m_taskOutstanding = true;
    const VXRESULT result = ready ? Worker().Trigger(self, argument, m_completionEvent, 0) : E_FAIL;
    if (FAILED(result))
    {
        m_taskOutstanding = false;
        SetDeviceState(previousState);
    }
    return result;
}

bool LUpdateEngineInterface::IsTaskOutstanding()
{
    if (!m_taskOutstanding.load())
        return false;
    // The worker sets the event once the task has ended (and never before it took it).
    if (m_completionEvent->IsSet())
    {
        m_taskOutstanding = false;
        return false;
    }
    return true;
}

bool LUpdateEngineInterface::IsOnWorkerThread() const
{
    return m_workerThreadId.load() == std::this_thread::get_id();
}

VXRESULT LUpdateEngineInterface::WaitForUpdate(uint32_t timeoutMs)
{
    if (!m_taskOutstanding.load())
        return S_OK;
    if (m_completionEvent->Wait(timeoutMs) != WAIT_OBJECT_0)
        return E_FAIL;
    m_taskOutstanding = false;
    return S_OK;
}

LUpdateEngineInterface::UpdateResult LUpdateEngineInterface::GetUpdateResult(bool reset)
{
    int32_t result = m_updateResult.load();
    // Only a final result is cleared, and only when no run has replaced it meanwhile.
    if (reset && result > UpdateResultRunning)
        m_updateResult.compare_exchange_strong(result, UpdateResultNone);
    return UpdateResult(result);
}

LUpdateEngineInterface::FirmwareFileState LUpdateEngineInterface::GetFirmwareFileState()
{
    return FirmwareFileState(m_firmwareFileState.load());
}

VXRESULT LUpdateEngineInterface::ReadImageFile(const String& path, ImageBytes& image, std::string* problem)
{
    image.clear();
    const auto fail = [problem](std::string why)
    {
        if (problem)
            *problem = std::move(why);
        return E_FAIL;
    };
    if (path.IsEmpty())
        return fail("no path was given");
    // The file may have been swapped since it was checked: a FIFO or a device would block a plain
    // open (until a writer comes, with the worker deaf to a cancel), so the open never waits and
    // the opened file itself is checked.
    const int fd = ::open(ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(std::string("it cannot be read: ") + std::strerror(errno));
    struct stat info
    {
    };
    std::string why;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        why = std::string("it cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = "it is not a regular file";
    else if (info.st_size < 1)
        why = "it is empty";
    else if (info.st_size > kMaxImageBytes)
        why = "it has " + std::to_string(info.st_size) + " bytes, more than the " +
              std::to_string(kMaxImageBytes) + " a controller can take";
    if (!why.empty())
    {
        ::close(fd);
        return fail(why);
    }
    // Read straight into the buffer: nothing fills it first. An image the program has no room for
    // cannot be read, as one the system refuses.
    ImageBytes bytes;
    try
    {
        bytes.resize(size_t(info.st_size));
    }
    catch (const std::bad_alloc&)
    {
        ::close(fd);
        fail(OutOfMemoryProblem);
        return E_OUTOFMEMORY;
    }
    size_t have = 0;
    int error = 0;
    while (have < bytes.size())
    {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        have += size_t(got);
    }
    // A file that changed size while being read is not the image that was checked.
    uint8_t extra = 0;
    ssize_t after = 0;
    if (error == 0 && have == bytes.size())
    {
        do
            after = ::read(fd, &extra, 1);
        while (after < 0 && errno == EINTR);
        if (after < 0)
            error = errno;
    }
    ::close(fd);
    const std::string size = std::to_string(bytes.size());
    if (error != 0)
        return fail(std::string("it cannot be read: ") + std::strerror(error));
    if (have < bytes.size())
        return fail("it changed while it was read: it ended after " + std::to_string(have) + " of its " +
                    size + " bytes");
    if (after > 0)
        return fail("it changed while it was read: it grew past its " + size + " bytes");
    image = std::move(bytes);
    return S_OK;
}

bool LUpdateEngineInterface::IsBeyondOthersReach(const std::string& path, std::string& problem)
{
    return IsFileBeyondOthersReach(path, problem);
}

bool LUpdateEngineInterface::CheckImageFile(const String& path, std::string* problem)
{
    auto fail = [problem](std::string why)
    {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    if (path.IsEmpty())
        return fail("no path was given");
    // Arguments are decoded one by one; bytes that were not UTF-8 stand as U+FFFD.
    const bool undecodable = path.Find(String(u"\uFFFD")) >= 0;
    const std::string native = ToNativePath(path);
    struct stat info
    {
    };
    if (::stat(native.c_str(), &info) != 0)
    {
        const int error = errno;
        if (undecodable)
            return fail("its path is not valid UTF-8; give a path without such bytes");
        return fail(error == ENOENT ? "there is no such file" : std::strerror(error));
    }
    if (S_ISDIR(info.st_mode))
        return fail("it is a folder");
    if (!S_ISREG(info.st_mode))
        return fail("it is not a regular file");
    if (info.st_size < 1)
        return fail("it is empty");
    if (info.st_size > kMaxImageBytes)
        return fail("it has " + std::to_string(info.st_size) + " bytes, more than the " +
                    std::to_string(kMaxImageBytes) + " a controller can take");
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(std::string("it cannot be read: ") + std::strerror(errno));
    ::close(fd);
    std::string untrusted;
    if (!IsBeyondOthersReach(native, untrusted))
        return fail(untrusted);
    return true;
}

VXRESULT LUpdateEngineInterface::LoadImageFile(const String& path, ImageBytes& bytes, std::string* problem)
{
    bytes.clear();
    if (!CheckImageFile(path, problem))
        return E_FAIL;
    const VXRESULT read = ReadImageFile(path, bytes, problem);
    if (FAILED(read))
        bytes.clear();
    return read;
}

bool LUpdateEngineInterface::IsFirmwareFileUsable(const String& path)
{
    return CheckImageFile(path, nullptr);
}

VXRESULT LUpdateEngineInterface::TakeFirmwareImage(const String& path, bool read)
{
    m_firmwareImage.reset();
    m_firmwareFileProblem.clear();
    try
    {
        std::string problem;
        if (!IsFirmwareFileUsable(path))
        {
            CheckImageFile(path, &problem);
            m_firmwareFileProblem = problem.empty() ? std::string("it is not usable") : problem;
            return E_FAIL;
        }
        if (!read)
            return S_OK;
        ImageBytes bytes;
        if (const VXRESULT loaded = LoadImageFile(path, bytes, &problem); FAILED(loaded))
        {
            // The reason found at the read: the path may no longer show it.
            m_firmwareFileProblem = problem.empty() ? std::string("it cannot be read") : problem;
            return loaded;
        }
        m_firmwareImage = std::make_shared<const ImageBytes>(std::move(bytes));
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        // Short of memory anywhere in the check or the read: the image cannot be read, and no
        // part of it is kept.
        m_firmwareImage.reset();
        try
        {
            m_firmwareFileProblem = OutOfMemoryProblem;
        }
        catch (const std::bad_alloc&)
        {
            m_firmwareFileProblem.clear();
        }
        return E_OUTOFMEMORY;
    }
}

VXRESULT LUpdateEngineInterface::SetFirmwareFileAndVersion(const String path, const FirmwareVersion& version)
{
    m_firmwareFilePath = path;
    m_firmwareVersion = version;
    const VXRESULT taken = TakeFirmwareImage(path);
    if (SUCCEEDED(taken))
    {
        SetFirmwareFileState(FirmwareFileStateVersionKnown);
        return S_OK;
    }
    SetFirmwareFileState(FirmwareFileStateInvalid);
    return taken;
}

VXRESULT LUpdateEngineInterface::SetFirmwareFile(const String path)
{
    return NameFirmwareFile(path, true);
}

VXRESULT LUpdateEngineInterface::CheckFirmwareFile(const String path)
{
    return NameFirmwareFile(path, false);
}

std::string LUpdateEngineInterface::GetFirmwareFileProblem()
{
    return m_firmwareFileProblem;
}

VXRESULT LUpdateEngineInterface::NameFirmwareFile(const String& path, bool read)
{
    m_firmwareFilePath = path;
    if (const VXRESULT taken = TakeFirmwareImage(path, read); FAILED(taken))
    {
        if (EngineLog::IsOn())
            EngineLog::Print("image: %s cannot be used: %s", path.ToUTF8().GetData(),
                             m_firmwareFileProblem.c_str());
        SetFirmwareFileState(FirmwareFileStateInvalid);
        return taken;
    }
    m_firmwareVersion.major = 1;
    m_firmwareVersion.minor = 10;
    m_firmwareVersion.build = 0;
    m_firmwareVersion.extra = 0;
    m_firmwareVersion.text = u"1.10";
    if (EngineLog::IsOn())
    {
        if (m_firmwareImage)
            EngineLog::Print("image: %s, %lld bytes, version %s", path.ToUTF8().GetData(),
                             (long long)m_firmwareImage->size(), m_firmwareVersion.text.ToUTF8().GetData());
        else
            EngineLog::Print("image: %s, checked and not read, version %s", path.ToUTF8().GetData(),
                             m_firmwareVersion.text.ToUTF8().GetData());
    }
    SetFirmwareFileState(FirmwareFileStateVersionKnown);
    return S_OK;
}

void LUpdateEngineInterface::SetFirmwareVersion(const FirmwareVersion& version)
{
    m_firmwareVersion = version;
    if (m_firmwareFileState.load() == FirmwareFileStateVersionUnknown)
        SetFirmwareFileState(FirmwareFileStateVersionKnown);
}

VXRESULT LUpdateEngineInterface::GetFirmwareFilePath(String& out)
{
    out = m_firmwareFilePath;
    return m_firmwareFilePath.IsEmpty() ? E_FAIL : S_OK;
}

VXRESULT LUpdateEngineInterface::GetFirmwareVersionText(String& out)
{
    out = u"N/A";
    if (m_firmwareFileState.load() != FirmwareFileStateVersionKnown)
        return E_FAIL;
    out = m_firmwareVersion.text;
    return S_OK;
}

VXRESULT LUpdateEngineInterface::GetFirmwareVersion(FirmwareVersion& out)
{
    out = m_firmwareVersion;
    return m_firmwareFileState.load() == FirmwareFileStateVersionKnown ? S_OK : E_FAIL;
}

namespace
{

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool LUpdateEngineInterface::ParseVersionFromFileName()
{
    String path;
    if (FAILED(GetFirmwareFilePath(path)))
        return false;
    const String name = GetFileNameFromPath(path);
    const int32_t tag = name.ToUpper().Find(String(u"_V"));
    if (tag < 0)
        return false;
    const char16_t* text = name.GetData();
    const int32_t length = name.GetLength();
    int32_t at = tag + 2;
    auto digitAt = [&](int32_t i) { return i < length && IsDigit(text[i]); };
    if (!digitAt(at))
        return false;
    int32_t major = text[at++] - u'0';
    if (digitAt(at))
        major = major * 10 + (text[at++] - u'0');
    if (at >= length || text[at] != u'_')
        return false;
    ++at;
    if (!digitAt(at))
        return false;
    const int32_t minor = text[at++] - u'0';
    if (!digitAt(at))
        return false;
    const int32_t build = text[at] - u'0';

    FirmwareVersion version;
    version.major = major;
    version.minor = minor;
    version.build = build;
    version.extra = 0;
    version.text = String::FromFormat(u"%d.%d.%d", major, minor, build);
    SetFirmwareVersion(version);
    return true;
}

void LUpdateEngineInterface::SetDeviceState(DeviceState state)
{
    const int32_t old = m_deviceState.exchange(state);
    if (old != state)
        PostDeviceStateChange(state, old);
}

bool LUpdateEngineInterface::IsEnterUpdateModeAsync()
{
    return m_enterUpdateModeAsync;
}

void LUpdateEngineInterface::PostUpdateProgress(int32_t stage, double fraction, bool estimateTimeRemaining,
                                                int32_t secondsRemaining, bool spareFlag, const String& text)
{
    m_progressCount.fetch_add(1, std::memory_order_relaxed);
    static const NID id = NIDTable::Intern(NID_FIRMWARE_UPDATE_PROGRESS);
    // During a run the run's own reference keeps the center: no reference per block, whose count
    // the user-interface thread touches too.
    RCPtr<LNotificationCenter> looked;
    LNotificationCenter* center = IsOnWorkerThread() ? m_runCenter.Get() : nullptr;
    if (!center)
    {
        looked = LNotificationCenterManager::GetApplicationCenter();
        center = looked.Get();
    }
    if (!center)
        return;

    if (m_progressSlots.empty())
        m_progressSlots.resize(kProgressSlots);
    // Slots are taken in turn and the queue lets go of them in the same order, so the next one is
    // the first to be free again.
    ProgressSlot& slot = m_progressSlots[m_nextProgressSlot];
    bool free =
        !slot.notification || (slot.notification->GetRefCount() == 1 && slot.data->GetRefCount() == 1);
    const bool last = fraction >= 1.0;
    // Only a slot still in the queue means the queue is behind (every slot is queued then); one
    // that was delivered and is held by a receiver is left to it and replaced.
    const bool lagging = !free && slot.notification->IsPosted();
    if (lagging && !last && m_latestProgress)
    {
        // The queue is far behind: the newest queued report shows the latest share when it arrives.
        m_latestProgress->fraction.store(fraction, std::memory_order_relaxed);
        return;
    }
    if (lagging)
    {
        // The last report of a run always arrives on its own.
        Post(id, RCPtr<LRefCountedObject>(new LFirmwareUpdateProgressNotificationData(
                     stage, fraction, secondsRemaining, estimateTimeRemaining, spareFlag, text)));
        m_latestProgress = nullptr;
        return;
    }
    if (!free)
    {
        slot.notification = nullptr;
        slot.data = nullptr;
    }
    if (!slot.notification)
    {
        slot.data = new LFirmwareUpdateProgressNotificationData(stage, fraction, secondsRemaining,
                                                                estimateTimeRemaining, spareFlag, text);
        slot.notification = LNotification::CreateNew(id, RCPtr<LRefCountedObject>(slot.data));
        if (!slot.notification)
            return;
    }
    else
    {
        // Nobody but the engine holds it any more.
        slot.data->stage = stage;
        slot.data->fraction.store(fraction, std::memory_order_relaxed);
        slot.data->secondsRemaining = secondsRemaining;
        slot.data->estimateTimeRemaining = estimateTimeRemaining;
        slot.data->spareFlag = spareFlag;
        if (slot.data->text != text)
            slot.data->text = text;
    }
    if (FAILED(center->Post(slot.notification)))
        return;
    m_latestProgress = slot.data;
    m_nextProgressSlot = (m_nextProgressSlot + 1) % m_progressSlots.size();
}

void LUpdateEngineInterface::EndRunThatThrew(const char*, bool) noexcept
{
    m_updateResult = UpdateResultFailed;
    try
    {
        SetDeviceState(DeviceStateDeviceFailed);
        PostUpdateCompleted(false);
    }
    catch (...)
    {
        // The result and the state are set; only a notice is lost.
    }
}

void LUpdateEngineInterface::PostDeviceStateChange(int32_t newState, int32_t oldState)
{
    if (!m_notificationsEnabled.load())
        return;
    static const NID id = NIDTable::Intern(NID_DEVICE_STATE_CHANGE);
    PostNew<LDeviceStateChangeNotificationData>(id, newState, oldState);
}

void LUpdateEngineInterface::PostFirmwareFileStateChange(int32_t newState, int32_t oldState)
{
    if (!m_notificationsEnabled.load())
        return;
    static const NID id = NIDTable::Intern(NID_FIRMWARE_FILE_STATE_CHANGE);
    PostNew<LFirmwareFileStateChangeNotificationData>(id, newState, oldState);
}

void LUpdateEngineInterface::PostFoundDeviceListChange()
{
    static const NID id = NIDTable::Intern(NID_FOUND_DEVICE_LIST_CHANGE);
    try
    {
        Post(id, nullptr);
    }
    catch (const std::bad_alloc&)
    {
    }
}

void LUpdateEngineInterface::PostUpdateCompleted(bool success)
{
    if (!m_notificationsEnabled.load())
        return;
    // The notice made when the run was handed over: posting it needs no memory. Nothing made for
    // the run is let go of here (a last release may need memory to keep the object for reuse):
    // the next PrepareCompletion or the engine's end does that.
    RCPtr<LNotification> prepared;
    {
        std::lock_guard<std::mutex> guard(m_completionLock);
        prepared = m_preparedCompletion[success ? 1 : 0];
    }
    RCPtr<LNotificationCenter> looked;
    LNotificationCenter* center = IsOnWorkerThread() ? m_runCenter.Get() : nullptr;
    if (prepared && !center)
    {
        looked = LNotificationCenterManager::GetApplicationCenter();
        center = looked.Get();
    }
    // A posted notice is not posted again: the next run has notices of its own.
    if (prepared && !prepared->IsPosted() && center && SUCCEEDED(center->Post(prepared)))
        return;
    static const NID id = NIDTable::Intern(NID_FIRMWARE_UPDATE_COMPLETED);
    PostNew<LFirmwareUpdateCompletedNotificationData>(id, success);
}

void LUpdateEngineInterface::SetFirmwareFileState(FirmwareFileState state)
{
    const int32_t old = m_firmwareFileState.exchange(state);
    if (old != state)
        PostFirmwareFileStateChange(state, old);
}

void LUpdateEngineInterface::SetNotificationsEnabled(bool enabled)
{
    m_notificationsEnabled = enabled;
}

bool LUpdateEngineInterface::AreNotificationsEnabled() const
{
    return m_notificationsEnabled.load();
}

VXRESULT LUpdateEngineInterface::DoWork(const ConstRCPtr<LRefCountedObject>& argument)
{
    m_workerThreadId = std::this_thread::get_id();
    const auto* holder = dynamic_cast<const LHolder<ThreadWorkerTask>*>(argument.Get());
    if (!holder)
        return E_FAIL;
    switch (holder->Value())
    {
    case TaskEnterUpdateMode:
        return DoEnterUpdateMode();
    case TaskUpdateFirmware:
    {
        m_runCenter = LNotificationCenterManager::GetApplicationCenter();
        m_latestProgress = nullptr;
        VXRESULT result = E_FAIL;
        // Nothing thrown on the worker may end the process mid-run: the run ends as a failure.
        try
        {
            result = RunUpdate();
        }
        catch (const std::bad_alloc&)
        {
            EndRunThatThrew("the program ran out of memory", true);
        }
        catch (const std::exception& error)
        {
            EndRunThatThrew(error.what(), false);
        }
        m_runCenter = nullptr;
        return result;
    }
    default:
        return E_FAIL;
    }
}
