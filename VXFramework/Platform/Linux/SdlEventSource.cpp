#include "VXFramework/Platform/Linux/SdlEventSource.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>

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

int g_modalDialogs = 0;

bool IsInput(WindowEvent::Type type)
{
    switch (type)
    {
    case WindowEvent::Type::ButtonDown:
    case WindowEvent::Type::ButtonUp:
    case WindowEvent::Type::MouseMove:
    case WindowEvent::Type::Wheel:
    case WindowEvent::Type::KeyDown:
    case WindowEvent::Type::KeyUp:
    case WindowEvent::Type::Character:
        return true;
    default:
        return false;
    }
}

} // namespace

ModalDialogScope::ModalDialogScope()
{
    ++g_modalDialogs;
}

ModalDialogScope::~ModalDialogScope()
{
    if (--g_modalDialogs > 0 || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // What reached the window system while the dialog was up is read in now and dropped, before
    // the loop delivers anything.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    SDL_FlushEvents(SDL_FINGERDOWN, SDL_MULTIGESTURE);
}

bool IsModalDialogOpen()
{
    return g_modalDialogs > 0;
}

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

SdlEventSource::SdlEventSource()
{
    const Uint32 type = SDL_RegisterEvents(1);
    m_wakeType = type == Uint32(-1) ? Uint32(SDL_USEREVENT) : type;
}

int32_t SdlEventSource::Pump(uint32_t timeoutMilliseconds)
{
    SDL_Event event;
    // SDL sleeps in the window system's connection until an event or a pushed wake arrives.
    const int timeout =
        timeoutMilliseconds == WaitForever ? -1 : int(std::min<uint32_t>(timeoutMilliseconds, INT32_MAX));
    if (!SDL_WaitEventTimeout(&event, timeout))
        return 0;
    int32_t delivered = Deliver(event);
    for (int32_t taken = 1; taken < MaxEventsPerPump && SDL_PollEvent(&event); ++taken)
        delivered += Deliver(event);
    return delivered;
}

void SdlEventSource::Wake()
{
    // SDL's queue is thread-safe, and a push wakes its wait.
    SDL_Event event{};
    event.type = m_wakeType;
    SDL_PushEvent(&event);
}

int32_t SdlEventSource::Deliver(const SDL_Event& event)
{
    m_translated.clear();
    if (event.type == m_wakeType)
        return 0;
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
    {
        // Text input follows the window that takes the keys.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            SdlNativeWindow::ApplyTextInputOfFocused(event.window.windowID);
        // The modifiers as they were when the event happened: SDL's own state is that of the last
        // event it read from the window system, and a busy loop reads a Shift+click's release of
        // Shift before it delivers the click. Key events carry theirs; the rest take the last key's.
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            m_modState = event.key.keysym.mod;
        else if (!m_modStateKnown)
            m_modState = uint16_t(SDL_GetModState());
        m_modStateKnown = true;
        TranslateSdlEvent(event, m_modState, m_translated);
    }
    // A sink may pump again (a dialog it opens keeps the windows painted): the events are its own.
    std::vector<WindowEvent> events;
    events.swap(m_translated);
    int32_t delivered = 0;
    for (const WindowEvent& e : events)
    {
        if (g_modalDialogs > 0 && IsInput(e.type))
            continue;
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
    // The buffer is kept for the next event.
    events.clear();
    if (m_translated.capacity() < events.capacity())
        m_translated.swap(events);
    return delivered;
}

} // namespace VX::Platform
