#include "VXFramework/Platform/Linux/SdlEventSource.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "VXFramework/Platform/Linux/SdlEventTranslation.h"
#include "VXFramework/Platform/Linux/SdlNativeWindow.h"
#include "VXFramework/Platform/Linux/SdlVideo.h"

namespace VX::Platform
{

namespace
{

// One pass takes at most this many events, so a flood of input cannot starve painting and the
// idle passes.
constexpr int32_t MaxEventsPerPump = 256;

} // namespace

IEventSource* GetEventSource()
{
    if (!EnsureSdlVideo())
        return nullptr;
    static SdlEventSource source;
    return &source;
}

IEventSource* GetRunningEventSource()
{
    return SDL_WasInit(SDL_INIT_VIDEO) ? GetEventSource() : nullptr;
}

int32_t SdlEventSource::Pump(uint32_t timeoutMilliseconds)
{
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, int(timeoutMilliseconds)))
        return 0;
    int32_t delivered = Deliver(event);
    for (int32_t taken = 1; taken < MaxEventsPerPump && SDL_PollEvent(&event); ++taken)
        delivered += Deliver(event);
    return delivered;
}

int32_t SdlEventSource::Deliver(const SDL_Event& event)
{
    m_translated.clear();
    if (event.type == SDL_SYSWMEVENT)
    {
        // A window destroyed by another client is gone for the user: it is asked to close, as by
        // its close box, so the program does not go on without a window (or ends when allowed).
        const SDL_SysWMmsg* message = event.syswm.msg;
        if (message && message->subsystem == SDL_SYSWM_X11 && message->msg.x11.event.type == DestroyNotify)
        {
            if (SdlNativeWindow* window =
                    SdlNativeWindow::FromX11Window(message->msg.x11.event.xdestroywindow.window))
            {
                WindowEvent close;
                close.type = WindowEvent::Type::CloseRequest;
                close.windowId = window->GetId();
                m_translated.push_back(close);
            }
        }
    }
    else
        TranslateSdlEvent(event, uint16_t(SDL_GetModState()), m_translated);
    int32_t delivered = 0;
    for (const WindowEvent& e : m_translated)
    {
        IWindowEventSink* sink = m_applicationSink;
        if (e.windowId)
        {
            // Events of a window that is gone (or of a window of no sink) are dropped.
            SdlNativeWindow* window = SdlNativeWindow::FromId(e.windowId);
            sink = window ? window->GetEventSink() : nullptr;
        }
        if (sink)
        {
            sink->OnWindowEvent(e);
            ++delivered;
        }
    }
    return delivered;
}

} // namespace VX::Platform
