#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"

#include <cstdint>

namespace VX
{

class LRenderer;

// What the renderers ask of the application: its current renderer (for font metrics) and its
// millisecond clock (for cache purges). The application object implements it and installs it;
// without one, fonts measure with the process's measuring renderer and the clock is the
// monotonic system clock.
class IRenderHost
{
public:
    virtual ~IRenderHost() = default;
    // The renderer of the first root window; null when there is none.
    virtual RCPtr<LRenderer> GetRenderer() = 0;
    // The application's millisecond tick (wraps like any 32-bit tick).
    virtual uint32_t GetMilliseconds() = 0;
};

// Installs the host (null removes it). The host must outlive its installation.
void SetRenderHost(IRenderHost* host);
IRenderHost* GetRenderHost();

// The host's clock, else the monotonic system clock.
uint32_t GetRenderMilliseconds();

} // namespace VX
