#pragma once

#include <SDL.h>
#include <vector>

#include "VXFramework/Platform/EventSource.h"

namespace VX::Platform
{

// SDL's event queue, translated and routed to the native windows' sinks.
class SdlEventSource : public IEventSource
{
public:
    SdlEventSource();
    int32_t Pump(uint32_t timeoutMilliseconds) override;
    void Wake() override;
    void SetApplicationSink(IWindowEventSink* sink) override { m_applicationSink = sink; }

private:
    int32_t Deliver(const SDL_Event& event);

    IWindowEventSink* m_applicationSink = nullptr;
    // The event type of a wake (SDL_RegisterEvents); SDL_USEREVENT when none could be had.
    uint32_t m_wakeType;
    std::vector<WindowEvent> m_translated;
    // The keyboard's modifiers after the last key event delivered (SDL_Keymod bits).
    uint16_t m_modState = 0;
    bool m_modStateKnown = false;
};

} // namespace VX::Platform
