#pragma once

#include <cstdint>

#include "VXFramework/Platform/WindowEvent.h"

namespace VX::Platform
{

// The wait of the message loop while something moves (work remains, a control asked for idle
// passes, notifications arrive): the window timer's period.
constexpr uint32_t WindowTickMilliseconds = 33;
// A wait without time-out: until an event arrives or Wake is called.
constexpr uint32_t WaitForever = UINT32_MAX;

// The window system's event queue. Pump waits up to the time-out for the first event, then takes
// every waiting event, translates it and hands it to the sink of the window it belongs to; events
// of no window (quit, clipboard, display changes) go to the application sink. User-interface
// thread only.
class IEventSource
{
public:
    virtual ~IEventSource() = default;
    // The number of events delivered; 0 when the time-out passed or a wake came. WaitForever waits
    // until an event or a wake.
    virtual int32_t Pump(uint32_t timeoutMilliseconds) = 0;
    // Any thread: the running or the next Pump returns without waiting further.
    virtual void Wake() = 0;
    virtual void SetApplicationSink(IWindowEventSink* sink) = 0;
};

// Held while a modal dialog the window system runs apart from our windows is open (the file
// dialog's program, a message box): input meant for the program's own windows (keys, text,
// buttons, pointer moves, the wheel) is dropped meanwhile, and when the last such dialog closes the
// input still queued is dropped too, so nothing typed or clicked behind a dialog acts afterwards.
// Scopes nest. User-interface thread only.
class ModalDialogScope
{
public:
    ModalDialogScope();
    ~ModalDialogScope();
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};
bool IsModalDialogOpen();

// The event source of the platform's window system (starts the video system on first use); null
// without a display.
IEventSource* GetEventSource();
// The event source only when the video system runs already; never starts it.
IEventSource* GetRunningEventSource();

} // namespace VX::Platform
