#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "VXFramework/Notification/Thread.h"
#include "VXFramework/Notification/ThreadWorker.h"
#include "VXFramework/ObjectBase/Event.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// Keeps one thread sleeping and runs one task each time it is triggered, signalling the caller's
// completion event when the task is done. A trigger while a task runs is refused, not queued.
class RetriggerableThreader : public IStringable
{
public:
    explicit RetriggerableThreader(const String& name, ThreadOptions options = {});
    RetriggerableThreader(const RetriggerableThreader&) = delete;
    RetriggerableThreader& operator=(const RetriggerableThreader&) = delete;
    ~RetriggerableThreader() override;

    String ToString() const override;

    // 0 when the worker took the task; E_FAIL while it is busy or stopping, or when its thread
    // is not running. The completion event (optional) is reset here and set when the task ends.
    VXRESULT Trigger(const RCPtr<LThreadWorker>& worker, const RCPtr<LRefCountedObject>& argument,
                     const RCPtr<LEvent>& completionEvent, int32_t priority);

    bool IsBusy() const;
    VXRESULT GetLastResult() const;

    static uint32_t ThreadCallback(void* userData);

private:
    // What the worker thread shares with the owner. The thread holds its own reference, so that a
    // thread left running past the teardown time-outs still finds it.
    class Core : public LRefCountedObject
    {
    public:
        void Run();

        // The flags and the hand-over live under one lock, so that a quick re-trigger can never
        // meet a wake-up or a completion signal of the task before.
        mutable std::mutex mutex;
        std::condition_variable wakeCondition;
        bool wake = false;
        std::atomic<bool> busy{false};
        std::atomic<bool> stopping{false};
        RCPtr<LThreadWorker> worker;
        RCPtr<LRefCountedObject> argument;
        RCPtr<LEvent> completionEvent;
        VXRESULT lastResult = S_OK;
    };

    RCPtr<Core> m_core;
    Thread m_thread;
    String m_name;
};

} // namespace VX
