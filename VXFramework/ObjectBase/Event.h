#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

namespace Detail
{
struct EventRecord;
} // namespace Detail

// An event threads wait on: auto-reset (one waiter takes each signal) or manual-reset (a gate).
class Event
{
public:
    explicit Event(bool autoReset);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    virtual ~Event();

    // WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT when the time ran out; INFINITE waits for ever.
    uint32_t Wait(uint32_t milliseconds);
    // A zero-time wait; on an auto-reset event a true answer consumes the signal.
    bool IsSet();
    bool Set();
    bool Reset();

    // Threads inside Wait or IsSet right now.
    int32_t GetWaiterCount() const noexcept;

private:
    std::unique_ptr<Detail::EventRecord> m_record;
};

// An auto-reset event shared by counted references, so it lives as long as any waiter holds it.
class LEvent : public virtual LRefCountedObject
{
public:
    LEvent();

    uint32_t Wait(uint32_t milliseconds) { return m_event.Wait(milliseconds); }
    bool IsSet() { return m_event.IsSet(); }
    bool Set() { return m_event.Set(); }
    bool Reset() { return m_event.Reset(); }
    int32_t GetWaiterCount() const noexcept { return m_event.GetWaiterCount(); }

private:
    Event m_event;
};

} // namespace VX
