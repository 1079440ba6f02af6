#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/RetriggerableThreader.h"
#include "VXFramework/Notification/ThreadWorker.h"
#include "VXFramework/ObjectBase/Event.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// Names of the engine's notifications, posted into the "application" center's queue.
inline constexpr const char16_t* NID_DEVICE_STATE_CHANGE = u"NID_DEVICE_STATE_CHANGE";
inline constexpr const char16_t* NID_FIRMWARE_FILE_STATE_CHANGE = u"NID_FIRMWARE_FILE_STATE_CHANGE";
inline constexpr const char16_t* NID_FIRMWARE_UPDATE_PROGRESS = u"NID_FIRMWARE_UPDATE_PROGRESS";
inline constexpr const char16_t* NID_FIRMWARE_UPDATE_COMPLETED = u"NID_FIRMWARE_UPDATE_COMPLETED";
inline constexpr const char16_t* NID_FOUND_DEVICE_LIST_CHANGE = u"NID_FOUND_DEVICE_LIST_CHANGE";

// The data objects are made once with the values of the moment and never changed afterwards.
// A state that changed, with the state before; the device's and the image file's are told apart by type.
class LStateChangeNotificationData : public virtual LRefCountedObject
{
public:
    LStateChangeNotificationData(int32_t newStateValue, int32_t oldStateValue)
        : newState(newStateValue), oldState(oldStateValue)
    {
    }

    const int32_t newState;
    const int32_t oldState;
};

class LDeviceStateChangeNotificationData final : public LStateChangeNotificationData
{
public:
    using LStateChangeNotificationData::LStateChangeNotificationData;
};

class LFirmwareFileStateChangeNotificationData final : public LStateChangeNotificationData
{
public:
    using LStateChangeNotificationData::LStateChangeNotificationData;
};

class LFirmwareUpdateCompletedNotificationData : public virtual LRefCountedObject
{
public:
    explicit LFirmwareUpdateCompletedNotificationData(bool successValue) : success(successValue) {}

    const bool success;
};

// Made by the engine, which reuses the object for a later block once nobody else holds it. While
// it is queued, only the share done may still change: when the user-interface thread falls far
// behind, the newest queued report takes the latest share instead of a new report being queued.
class LFirmwareUpdateProgressNotificationData : public virtual LRefCountedObject
{
public:
    LFirmwareUpdateProgressNotificationData(int32_t stageValue, double fractionValue,
                                            int32_t secondsRemainingValue, bool estimateTimeRemainingValue,
                                            bool spareFlagValue, const String& textValue)
        : stage(stageValue), fraction(fractionValue), secondsRemaining(secondsRemainingValue),
          estimateTimeRemaining(estimateTimeRemainingValue), spareFlag(spareFlagValue), text(textValue)
    {
    }

    int32_t stage;
    // Share of the work done, 0.0 to 1.0.
    std::atomic<double> fraction;
    // Only meaningful when estimateTimeRemaining is false.
    int32_t secondsRemaining;
    bool estimateTimeRemaining;
    bool spareFlag;
    String text;
};

} // namespace VX

// A firmware version of the device or of the image. Compared by major, minor and build only.
struct FirmwareVersion
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t extra = 0;
    VX::String text;
};

// Leaves a new element uninitialised: an image buffer is read into at once, so filling it first
// would only cost time.
template <typename T> struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U> void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// An image's bytes as read from its file.
using ImageBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// The firmware update engine as the application sees it. All operations belong to the
// user-interface thread, except DoWork and what it runs, which belong to the engine's worker.
class LUpdateEngineInterface : public virtual VX::LRefCountedObject, protected virtual VX::LThreadWorker
{
public:
    enum DeviceState : int32_t
    {
        DeviceStateNoDeviceDefined = 0,
        DeviceStateNoDeviceFound = 1,
        DeviceStateScanning = 2,
        DeviceStateDevicesAvailable = 3,
        DeviceStateDeviceFailed = 4,
        DeviceStateNotInUpdateMode = 5,
        DeviceStateEnteringUpdateMode = 6,
        DeviceStateInUpdateMode = 7,
        DeviceStateUpdating = 8,
    };

    enum FirmwareFileState : int32_t
    {
        FirmwareFileStateNone = 0,
        FirmwareFileStateInvalid = 1,
        FirmwareFileStateVersionUnknown = 2,
        FirmwareFileStateVersionKnown = 3,
    };

    enum UpdateResult : int32_t
    {
        UpdateResultNone = 0,
        UpdateResultRunning = 1,
        UpdateResultFailed = 2,
        UpdateResultCancelled = 3,
        UpdateResultSucceeded = 4,
    };

    enum DeviceFailureReason : int32_t
    {
        DeviceFailureNoReason = 0,
        DeviceFailureDriverTooOld = 1,
        DeviceFailureSystem = 2,
        DeviceFailureFileAccess = 3,
        DeviceFailureDeviceAccess = 4,
        // Another run (of any instance, of any user) is updating the device: nothing was sent.
        DeviceFailureInUse = 5,
    };

    // How the device moves between normal and update mode (GetModeTransitionType).
    enum ModeTransitionType : int32_t
    {
        // Neither move is waited for.
        ModeTransitionNone = 0,
        // After an update the device resets and is polled until it shows up in normal mode.
        ModeTransitionResetAfterUpdate = 1,
        // Asked to enter update mode, the device is polled until it shows up in update mode.
        ModeTransitionPolledEntry = 3,
        // Both: the entry is polled, and the device resets after an update.
        ModeTransitionPolledEntryAndReset = 4,
    };

    enum ThreadWorkerTask : int32_t
    {
        TaskEnterUpdateMode = 0,
        TaskUpdateFirmware = 1,
    };

    // The USB ids by which the engine looks for one kind of controller.
    struct DeviceDefinition
    {
        int32_t vid = 0;
        int32_t pid = 0;
        int32_t updateModeVid = 0;
        int32_t updateModePid = 0;
    };

    explicit LUpdateEngineInterface(VX::ThreadOptions workerOptions = {});
    LUpdateEngineInterface(const LUpdateEngineInterface&) = delete;
    LUpdateEngineInterface& operator=(const LUpdateEngineInterface&) = delete;
    ~LUpdateEngineInterface() override;

    virtual VX::VXRESULT Initialize(const VX::String commandLine);
    virtual DeviceState GetDeviceState();
    virtual VX::VXRESULT ReservedHook(intptr_t argument);
    virtual VX::VXRESULT SetDeviceDefinitions(const VX::Array<DeviceDefinition>& definitions);
    virtual VX::VXRESULT RefreshDevices();
    virtual VX::VXRESULT GetFoundDevices(VX::Array<DeviceDefinition>& out) = 0;
    virtual VX::VXRESULT SelectDevice(uint32_t index);
    virtual int32_t GetSelectedDeviceIndex();
    virtual VX::VXRESULT GetSelectedDeviceStatus(int32_t* status);
    virtual VX::VXRESULT GetSelectedDeviceVersionText(VX::String& out);
    virtual VX::VXRESULT RefreshSelectedDevice() = 0;
    virtual ModeTransitionType GetModeTransitionType();
    virtual VX::VXRESULT DoEnterUpdateMode() = 0;
    virtual VX::VXRESULT EnterUpdateMode();
    virtual bool IsFirmwareFileNewer();
    virtual bool ReservedQuery();
    virtual VX::VXRESULT StartUpdate();
    virtual VX::VXRESULT WaitForUpdate(uint32_t timeoutMs);
    virtual VX::VXRESULT CancelUpdate() = 0;
    virtual UpdateResult GetUpdateResult(bool reset);
    virtual FirmwareFileState GetFirmwareFileState();
    virtual VX::VXRESULT SetFirmwareFileAndVersion(const VX::String path, const FirmwareVersion& version);
    // Checks and reads the image: E_FAIL when it cannot be used, E_OUTOFMEMORY when memory ran out
    // (the image is then invalid, and its problem says so).
    virtual VX::VXRESULT SetFirmwareFile(const VX::String path);
    // Names the image of a road that never writes (the status query): checked as SetFirmwareFile
    // checks it, and its version known, but its bytes are not read, so no run can start from it.
    virtual VX::VXRESULT CheckFirmwareFile(const VX::String path);
    // Why the image named last cannot be used, as found when it was checked or read; empty while
    // it is usable or none was named.
    virtual std::string GetFirmwareFileProblem();
    virtual void SetFirmwareVersion(const FirmwareVersion& version);
    virtual VX::VXRESULT GetFirmwareFilePath(VX::String& out);
    virtual VX::VXRESULT GetFirmwareVersionText(VX::String& out);
    virtual VX::VXRESULT GetFirmwareVersion(FirmwareVersion& out);
    virtual bool ParseVersionFromFileName();
    virtual void SetDeviceState(DeviceState state);
    virtual bool IsEnterUpdateModeAsync();
    // The text by reference: a run reports once a block, and copying even an empty text counts
    // its shared buffer up and down.
    virtual void PostUpdateProgress(int32_t stage, double fraction, bool estimateTimeRemaining,
                                    int32_t secondsRemaining, bool spareFlag, const VX::String& text);
    virtual void PostDeviceStateChange(int32_t newState, int32_t oldState);
    virtual void PostFirmwareFileStateChange(int32_t newState, int32_t oldState);
    virtual void PostFoundDeviceListChange();
    virtual void PostUpdateCompleted(bool success);
    virtual void SetFirmwareFileState(FirmwareFileState state);
    virtual VX::VXRESULT RefreshDeviceList() = 0;
    virtual uint32_t GetFoundDeviceCount() = 0;
    virtual bool IsDeviceInUpdateMode(uint32_t index) = 0;
    virtual VX::VXRESULT GetDeviceStatus(uint32_t index, int32_t* status) = 0;
    virtual VX::VXRESULT GetDeviceVersion(uint32_t index, FirmwareVersion& out) = 0;
    virtual VX::VXRESULT RunUpdate() = 0;

    // The device search in the background, for a window that must not wait for it.
    // StartDeviceSearch enters DeviceStateScanning and lists the devices on a thread of its own;
    // once listed it posts NID_FOUND_DEVICE_LIST_CHANGE, and FinishDeviceSearch settles the device
    // state as RefreshDevices does (the selection's notifications follow). Both belong to the
    // user-interface thread; StartDeviceSearch is refused (E_FAIL) where RefreshDevices is, and
    // while an update task or an earlier search has not ended.
    virtual VX::VXRESULT StartDeviceSearch();
    // The search's result once listed (a cancelled search: E_ABORT, no device found); S_FALSE
    // while it still lists, E_FAIL when no search was started.
    virtual VX::VXRESULT FinishDeviceSearch();
    // The search gives up at its next attempt, pause or wait for a reply; any thread.
    virtual void CancelDeviceSearch();
    // Waits until the search has ended and let go of the engine (true), or no longer than
    // timeoutMs (false). True when none runs.
    bool WaitForDeviceSearch(uint32_t timeoutMs);

    // While off, no device-state, file-state or completion notification is posted (on from construction).
    void SetNotificationsEnabled(bool enabled);
    bool AreNotificationsEnabled() const;

    // Makes the worker's thread; E_FAIL when it cannot be made, since such a worker would refuse
    // every update. It is given an empty task, which the first hand-over waits for (up to a
    // minute) before it hands over the real one. A road that may update calls it at start-up; one
    // that never updates (the status query) starts no thread. A hand-over makes the worker when
    // no call came before. User-interface thread.
    virtual VX::VXRESULT StartWorker();

    // How many progress reports the engine has made so far; any thread. A waiter that sees it
    // stand still knows the run has stalled.
    uint64_t GetProgressCount() const { return m_progressCount.load(std::memory_order_relaxed); }

protected:
    // The worker's task; runs on the worker thread.
    VX::VXRESULT DoWork(const VX::ConstRCPtr<VX::LRefCountedObject>& argument) override;

    // Ends a run whose task threw (out of memory, say) as a failure with the reason; worker thread.
    // Nothing here may throw again.
    virtual void EndRunThatThrew(const char* reason, bool outOfMemory) noexcept;
    // Hands a task to the worker; on refusal the device state goes back to what it was before.
    VX::VXRESULT HandOver(ThreadWorkerTask task, DeviceState previousState);
    // True from a successful hand-over until the worker has signalled the task's end.
    bool IsTaskOutstanding();
    // True on the engine's own worker thread.
    bool IsOnWorkerThread() const;
    // True on the background search's thread.
    bool IsOnSearchThread() const;
    // True on the background search's thread once the search was cancelled: it tries nothing more.
    bool IsSearchCancelled() const;
    // The search thread's pause: returns early when the search is cancelled.
    void SearchPause(uint32_t milliseconds);
    // What RefreshDevices makes of a listing: no device, one (selected), or several.
    void SettleFoundDevices(VX::VXRESULT listed);
    // A usable image: an existing, readable regular file of 1 to 16,777,216 bytes.
    virtual bool IsFirmwareFileUsable(const VX::String& path);
    // Checks and (when read) reads the image at path as the image of the next runs; when it cannot
    // be used, none is kept, the problem is noted, and the result is E_FAIL, or E_OUTOFMEMORY when
    // memory ran out.
    VX::VXRESULT TakeFirmwareImage(const VX::String& path, bool read = true);
    // What SetFirmwareFile and CheckFirmwareFile share.
    VX::VXRESULT NameFirmwareFile(const VX::String& path, bool read);
    // Records how a run ended (EndRun of the engines): a run that failed or was cancelled leaves
    // the controller wanting an update, whatever version it reports afterwards.
    void SetLastRunComplete(bool complete) { m_lastRunIncomplete = !complete; }

public:
    // The largest image any engine takes (the block offset field has 24 bits).
    static constexpr int64_t kMaxImageBytes = 16777216;
    // Reads a whole image: a regular file of 1 to kMaxImageBytes bytes that does not change size
    // while it is read; E_FAIL (and nothing read) otherwise, E_OUTOFMEMORY when there is no room
    // for its bytes.
    // When problem is given, why it failed goes there.
    static VX::VXRESULT ReadImageFile(const VX::String& path, ImageBytes& bytes,
                                      std::string* problem = nullptr);
    // Whether the path names a usable image; when not, what is wrong with it in a few words. An
    // image that another local user could replace is not usable: it must belong to root or us, and
    // every folder on its way (links followed) must belong to root or us and be writable by nobody
    // else, unless sticky with the entry in it ours or root's.
    static bool CheckImageFile(const VX::String& path, std::string* problem);
    // The part of that check that holds for any file the program takes in (the HID library too):
    // whether no other local user could replace the file at the path; when one could, why.
    static bool IsBeyondOthersReach(const std::string& path, std::string& problem);
    // Checks the image and reads it whole, once: the bytes a run writes are these, never read from
    // the path again. E_FAIL with the problem when it cannot be used (E_OUTOFMEMORY as ReadImageFile).
    static VX::VXRESULT LoadImageFile(const VX::String& path, ImageBytes& bytes, std::string* problem);

protected:
    // Made by StartWorker or the first hand-over; null until then.
    std::unique_ptr<VX::RetriggerableThreader> m_worker;
    VX::RCPtr<VX::LEvent> m_completionEvent;
    // Written by the worker during a run and read by the user-interface thread.
    std::atomic<int32_t> m_deviceState{DeviceStateNoDeviceDefined};
    VX::Array<DeviceDefinition> m_deviceDefinitions;
    std::atomic<int32_t> m_selectedDevice{-1};
    std::atomic<int32_t> m_updateResult{UpdateResultNone};
    std::atomic<bool> m_cancelRequested{false};
    bool m_enterUpdateModeAsync = false;
    std::atomic<int32_t> m_firmwareFileState{FirmwareFileStateNone};
    VX::String m_firmwareFilePath;
    // The image's bytes as they were read when it was set and checked (null while none is usable).
    std::shared_ptr<const ImageBytes> m_firmwareImage;
    // Why the image named last cannot be used (empty while it can).
    std::string m_firmwareFileProblem;
    FirmwareVersion m_firmwareVersion;
    // The image path and bytes as they were when the update was handed over; the run uses only these.
    VX::String m_runImagePath;
    std::shared_ptr<const ImageBytes> m_runImage;

private:
    // The worker, made on first need (user-interface thread).
    VX::RetriggerableThreader& Worker();
    VX::ThreadOptions m_workerOptions;
    // StartWorker's empty task until a hand-over has seen it done.
    VX::RCPtr<VX::LEvent> m_workerProbe;

    // Progress reports in flight, reused in turn once the queue has let go of them, so a run posts
    // its report per block without making objects; at most this many are queued at once.
    static constexpr size_t kProgressSlots = 1024;
    struct ProgressSlot
    {
        VX::RCPtr<VX::LNotification> notification;
        VX::LFirmwareUpdateProgressNotificationData* data = nullptr;
    };
    // Worker thread only (or the caller's, outside runs).
    std::vector<ProgressSlot> m_progressSlots;
    size_t m_nextProgressSlot = 0;
    VX::LFirmwareUpdateProgressNotificationData* m_latestProgress = nullptr;
    // The "application" center, looked up once per run instead of once per block.
    VX::RCPtr<VX::LNotificationCenter> m_runCenter;
    // The run's completion notices (failed, succeeded), made by StartUpdate so that the end of a
    // run reaches the screen when nothing more can be allocated; PostUpdateCompleted takes one.
    void PrepareCompletion();
    std::mutex m_completionLock;
    VX::RCPtr<VX::LNotification> m_preparedCompletion[2];

    std::atomic<bool> m_notificationsEnabled{true};
    std::atomic<uint64_t> m_progressCount{0};
    std::atomic<bool> m_lastRunIncomplete{false};
    std::atomic<bool> m_taskOutstanding{false};
    std::atomic<std::thread::id> m_workerThreadId{};

    // The background search: its own thread, made at the first search, so that a search never
    // holds up an update's worker and a road without a window starts no thread for it.
    class SearchTask;
    VX::VXRESULT RunDeviceSearch();
    std::unique_ptr<VX::RetriggerableThreader> m_searcher;
    // The searcher's own completion signal, for a new search that comes while the last returns.
    VX::RCPtr<VX::LEvent> m_searcherIdle;
    // User-interface thread: a search was started and not yet finished.
    bool m_searchStarted = false;
    std::atomic<VX::VXRESULT> m_searchResult{VX::S_OK};
    std::atomic<bool> m_searchCancelRequested{false};
    std::atomic<std::thread::id> m_searchThreadId{};
    // Under the lock: the search is listing (from its start until it has listed, just before its
    // notice is posted).
    std::mutex m_searchLock;
    std::condition_variable m_searchChanged;
    bool m_searchListing = false;
};

// Creates the program's update engine, the controller's HID engine.
VX::RCPtr<LUpdateEngineInterface> CreateUpdateEngine();
