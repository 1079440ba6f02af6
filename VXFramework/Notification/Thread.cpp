/*
 * Runs one callback on its own operating-system thread. The Thread and the running routine share a
 * ThreadState by shared_ptr. Start launches ThreadProc through the options' launcher, and
 * ThreadProc records its kernel id, applies any pending priority, runs the callback and turns the
 * done light green. Join, IsFinished and the destructor read the flags, the started signal and
 * that light.
 */
#include "VXFramework/Notification/Thread.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

namespace
{

// Maps the Windows-style scale onto nice values, where lower means favoured: -15 or less gives 19,
// 15 or more gives -20, and between them each step is 5 points, so 2 gives -10 and -2 gives 10.
int NiceOf(int32_t priority)
{
    if (priority <= -15)
        return 19;
    if (priority >= 15)
        return -20;
    return std::clamp(-5 * priority, -20, 19);
}

bool ApplyPriority(int threadId, int32_t priority)
{
    // On Linux, PRIO_PROCESS with a thread id changes the nice value of that one thread.
    return setpriority(PRIO_PROCESS, id_t(threadId), NiceOf(priority)) == 0;
}

} // namespace

Thread::Thread(ThreadCallback callback, void* userData, ThreadOptions options)
    : m_state(std::make_shared<ThreadState>()), m_options(std::move(options))
{
    m_state->callback = callback;
    m_state->userData = userData;
    m_state->done =
        RCPtr<LWrapper<TrafficLight, LRefCountedObject>>(new LWrapper<TrafficLight, LRefCountedObject>());
    m_state->done->SetGreen();
    if (!m_options.launcher)
        m_options.launcher = [](std::function<void()> routine) { return std::thread(std::move(routine)); };
}

Thread::~Thread()
{
    const bool ended = Join(m_options.teardownJoinMs);
    EventLockGuard guard(m_state->lock);
    if (!m_state->handle.joinable())
        return;
    if (ended)
    {
        m_state->handle.join();
        return;
    }
    // Killing a thread can leave any lock it holds taken for good: leave it running instead.
    m_state->handle.detach();
    std::fprintf(stderr, "Thread: the thread did not end within %u ms; it was left running detached\n",
                 m_options.teardownJoinMs);
}

bool Thread::Start()
{
    EventLockGuard guard(m_state->lock);
    if (m_state->flags.load() != 0)
        return false;
    // Set before launching, so that a second Start is refused.
    m_state->flags.store(1);
    try
    {
        // The routine's own copy keeps the state alive if this Thread is destroyed while the
        // routine still runs.
        std::shared_ptr<ThreadState> state = m_state;
        m_state->handle = m_options.launcher([state] { ThreadProc(state.get()); });
    }
    catch (const std::system_error&)
    {
        m_state->flags.store(2);
        return false;
    }
    return true;
}

bool Thread::IsFinished()
{
    EventLockGuard guard(m_state->lock);
    if (m_state->started.load())
        return m_state->done->IsSet();
    return m_state->flags.load() == 2;
}

bool Thread::Join(uint32_t timeoutMs)
{
    if (IsFinished())
        return true;
    EventLockGuard guard(m_state->lock);
    if ((m_state->flags.load() & 1) == 0)
    {
        // Never started: there is nothing to run, so it counts as started and finished at once.
        m_state->flags.fetch_or(3);
        // From here on flags is no longer 0, so a later Start returns false.
        m_state->started.store(true);
        m_state->startedSignal.Set();
        return true;
    }
    // A thread cannot wait for its own end.
    if (m_state->handle.get_id() == std::this_thread::get_id())
        return false;
    // Waits for the routine to record itself before trusting the done light, which stays the
    // constructor's green until ThreadProc turns it red; without this wait, a thread that had not
    // begun yet would read as finished.
    m_state->startedSignal.Wait(INFINITE);
    if (m_state->done->Wait(timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (m_state->handle.joinable())
        m_state->handle.join();
    return true;
}

bool Thread::SetPriority(int32_t priority)
{
    if (m_state->flags.load() == 2)
        return false;
    // Stored before the id is read under idLock. Either the starting routine then sees
    // priorityChanged and applies the priority itself, or this call sees the routine's id and
    // applies it here.
    m_state->priority.store(priority);
    m_state->priorityChanged.store(true);
    std::lock_guard<std::mutex> idGuard(m_state->idLock);
    // Not running yet: the routine applies it when it begins.
    if (m_state->threadId == 0)
        return true;
    return ApplyPriority(m_state->threadId, priority);
}

bool Thread::SetPriorityBoost(bool enable)
{
    return m_state->flags.load() != 2;
}

uint32_t Thread::ThreadProc(ThreadState* state)
{
    const RCPtr<LWrapper<TrafficLight, LRefCountedObject>> done = state->done;
    done->SetRed();
    {
        std::lock_guard<std::mutex> idGuard(state->idLock);
        state->threadId = int(gettid());
        if (state->priorityChanged.load())
            ApplyPriority(state->threadId, state->priority.load());
    }
    state->started.store(true);
    state->startedSignal.Set();
    const uint32_t exitCode = state->callback ? state->callback(state->userData) : 0;
    {
        // The id may be reused once this thread has gone.
        std::lock_guard<std::mutex> idGuard(state->idLock);
        state->threadId = 0;
    }
    done->SetGreen();
    return exitCode;
}

} // namespace VX
