#pragma once

#include <atomic>
#include <cstdint>

#include "VXFramework/ObjectBase/Event.h"

namespace VX
{

// A small lock that costs one atomic exchange while uncontended; contenders wait on an event.
// Not re-entrant: locking it twice from one thread waits for ever.
class EventLock
{
public:
    EventLock() : m_event(true) {}
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;

    void Lock();
    void Unlock();

    // 0 free, 1 held, 2 held and another thread may be waiting.
    int32_t GetLockWord() const noexcept { return m_word.load(); }

private:
    std::atomic<int32_t> m_word{0};
    Event m_event;
};

// Holds an EventLock for the lifetime of the scope.
class EventLockGuard
{
public:
    explicit EventLockGuard(EventLock& lock) : m_lock(&lock) { m_lock->Lock(); }
    EventLockGuard(const EventLockGuard&) = delete;
    EventLockGuard& operator=(const EventLockGuard&) = delete;
    ~EventLockGuard() { m_lock->Unlock(); }

private:
    EventLock* m_lock;
};

} // namespace VX
