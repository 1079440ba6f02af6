/*
 * Holds the installed host in an atomic pointer without owning it, and falls back to the steady
 * clock when none is installed.
 */
#include "VXFramework/Renderer/RenderHost.h"

#include <atomic>
#include <chrono>

namespace VX
{

namespace
{
std::atomic<IRenderHost*> gHost{nullptr};
}

void SetRenderHost(IRenderHost* host)
{
    gHost.store(host);
}

IRenderHost* GetRenderHost()
{
    return gHost.load();
}

uint32_t GetRenderMilliseconds()
{
    if (IRenderHost* host = gHost.load())
        return host->GetMilliseconds();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds since the clock's epoch, cut to 32 bits, so it wraps like the host's tick.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace VX
