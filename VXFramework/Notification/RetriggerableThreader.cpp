#include "VXFramework/Notification/RetriggerableThreader.h"

namespace VX
{

RetriggerableThreader::RetriggerableThreader(const String& name, ThreadOptions options)
    : m_core(new Core()), m_thread(&RetriggerableThreader::ThreadCallback, m_core.Get(), options),
      m_name(name)
{
    m_thread.SetPriorityBoost(false);
    // The thread's own reference, handed over to ThreadCallback.
    m_core->AddRef();
    if (!m_thread.Start())
        m_core->Release();
}

RetriggerableThreader::~RetriggerableThreader()
{
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->stopping.store(true);
        m_core->wake = true;
    }
    m_core->wakeCondition.notify_one();
    // m_thread's destructor joins it (or leaves it detached after its time-out) before m_core goes.
}

String RetriggerableThreader::ToString() const
{
    return m_name;
}

VXRESULT RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& worker,
                                        const RCPtr<LRefCountedObject>& argument,
                                        const RCPtr<LEvent>& completionEvent, int32_t priority)
{
    Core& core = *m_core;
    {
        std::lock_guard<std::mutex> lock(core.mutex);
        if (core.stopping.load())
            return E_FAIL;
        // A thread that is not running would never take the task.
        if (m_thread.IsFinished())
        {
            core.busy.store(false);
            return E_FAIL;
        }
        if (core.busy.load())
            return E_FAIL;
        m_thread.SetPriority(priority);
        core.worker = worker;
        core.argument = argument;
        core.completionEvent = completionEvent;
        if (completionEvent)
            completionEvent->Reset();
        core.busy.store(true);
        core.wake = true;
    }
    core.wakeCondition.notify_one();
    return S_OK;
}

bool RetriggerableThreader::IsBusy() const
{
    return m_core->busy.load();
}

VXRESULT RetriggerableThreader::GetLastResult() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->lastResult;
}

uint32_t RetriggerableThreader::ThreadCallback(void* userData)
{
    Core* core = static_cast<Core*>(userData);
    core->Run();
    core->Release();
    return 0;
}

void RetriggerableThreader::Core::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        wakeCondition.wait(lock, [this] { return wake; });
        wake = false;
        RCPtr<LThreadWorker> task = worker;
        RCPtr<LRefCountedObject> taskArgument = argument;
        worker = nullptr;
        argument = nullptr;
        const bool run = !stopping.load() && task;
        // The task and its argument are let go without the lock: their last release may run any
        // code, the owner's teardown included.
        lock.unlock();
        VXRESULT result = S_OK;
        if (run)
            result = task->DoWork(taskArgument);
        task = nullptr;
        taskArgument = nullptr;
        lock.lock();
        if (run)
            lastResult = result;
        const RCPtr<LEvent> completed = completionEvent;
        completionEvent = nullptr;
        busy.store(false);
        // Signalled under the lock: a trigger that finds busy clear cannot be overtaken by it.
        if (completed)
            completed->Set();
        if (stopping.load())
            return;
    }
}

} // namespace VX
