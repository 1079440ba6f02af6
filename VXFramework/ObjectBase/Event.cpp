/*
 * Implements Event as a mutex, a condition variable and a set flag kept in a separately allocated
 * record. Waiters sleep until the flag is set, and on an auto-reset event the one waiter that
 * takes the signal clears it again.
 */
#include "VXFramework/ObjectBase/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace VX
{

namespace Detail
{
struct EventRecord
{
    explicit EventRecord(bool autoReset) : autoReset(autoReset) {}

    std::mutex mutex;
    std::condition_variable signalled;
    bool set = false;
    const bool autoReset;
    std::atomic<int32_t> waiters{0};
};
} // namespace Detail

namespace
{
// Keeps the waiter count right on every way out of a wait.
class WaiterScope
{
public:
    explicit WaiterScope(std::atomic<int32_t>& count) : m_count(count) { m_count.fetch_add(1); }
    ~WaiterScope() { m_count.fetch_sub(1); }

private:
    std::atomic<int32_t>& m_count;
};
} // namespace

Event::Event(bool autoReset) : m_record(std::make_unique<Detail::EventRecord>(autoReset)) {}

Event::~Event() = default;

uint32_t Event::Wait(uint32_t milliseconds)
{
    Detail::EventRecord& record = *m_record;
    // Counted before the mutex is taken, so threads still queued for it show up in GetWaiterCount.
    WaiterScope waiting(record.waiters);
    std::unique_lock<std::mutex> lock(record.mutex);
    const auto isSet = [&record] { return record.set; };
    if (milliseconds == INFINITE)
    {
        record.signalled.wait(lock, isSet);
    }
    else if (!record.signalled.wait_until(
                 lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds), isSet))
    {
        return WAIT_TIMEOUT;
    }
    // Cleared under the mutex by the waiter that woke, so of several waiters only one sees each
    // signal of an auto-reset event.
    if (record.autoReset)
        record.set = false;
    return WAIT_OBJECT_0;
}

bool Event::IsSet()
{
    return Wait(0) != WAIT_TIMEOUT;
}

bool Event::Set()
{
    Detail::EventRecord& record = *m_record;
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.set = true;
    }
    // Notified after the mutex is released. An auto-reset signal can satisfy only one waiter,
    // while a manual-reset one opens the gate for all of them.
    if (record.autoReset)
        record.signalled.notify_one();
    else
        record.signalled.notify_all();
    return true;
}

bool Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_record->mutex);
    m_record->set = false;
    return true;
}

int32_t Event::GetWaiterCount() const noexcept
{
    return m_record->waiters.load();
}

LEvent::LEvent() : m_event(true) {}

} // namespace VX
