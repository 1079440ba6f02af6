#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "VXFramework/ObjectBase/Event.h"
#include "VXFramework/ObjectBase/EventLock.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/TrafficLight.h"

namespace VX
{

// The routine a thread runs once; its result is the thread's exit code.
using ThreadCallback = uint32_t (*)(void* userData);

// Creates the operating-system thread that runs routine; throws std::system_error when it cannot.
using ThreadLauncher = std::function<std::thread(std::function<void()> routine)>;

struct ThreadOptions
{
    // How long the destructor waits for the thread to end.
    uint32_t teardownJoinMs = 60000;
    // Empty: a std::thread.
    ThreadLauncher launcher;
};

// The state a thread routine shares with its Thread. The routine holds it too, so a thread that
// outlives its Thread (detached after the join time-outs) never touches freed memory.
struct ThreadState
{
    std::thread handle;
    ThreadCallback callback = nullptr;
    void* userData = nullptr;
    // Guards the start and join steps and flags.
    EventLock lock;
    // 0 created; bit 0 started; bit 1 the callback is not to run (2 alone: creating the thread failed).
    std::atomic<int32_t> flags{0};
    std::atomic<bool> started{false};
    // Manual-reset; set together with started, so that Join need not poll.
    Event startedSignal{false};
    // Green while no routine runs, red while the callback runs.
    RCPtr<LWrapper<TrafficLight, LRefCountedObject>> done;

    // The kernel id of the running thread (0 when not running), for priority changes.
    std::mutex idLock;
    int threadId = 0;
    std::atomic<int32_t> priority{0};
    std::atomic<bool> priorityChanged{false};
};

// One operating-system thread that runs a callback once. It is created by Start and joined with a
// time-out; a thread that does not end in time is left running detached (and logged), never killed.
class Thread
{
public:
    Thread(ThreadCallback callback, void* userData, ThreadOptions options = {});
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread();

    // True when this call started the thread; false when it was started already or cannot be created.
    bool Start();
    bool IsFinished();
    // True when the thread has ended (or never had anything to run); false on time-out.
    bool Join(uint32_t timeoutMs);
    // Windows-style priority (-15, -2..2, 15), mapped onto the thread's nice value.
    bool SetPriority(int32_t priority);
    // Linux has no priority boost; answers whether there is a thread to apply it to.
    bool SetPriorityBoost(bool enable);

    static uint32_t ThreadProc(ThreadState* state);

private:
    std::shared_ptr<ThreadState> m_state;
    ThreadOptions m_options;
};

} // namespace VX
