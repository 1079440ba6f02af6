#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VXFramework/Platform/PixelImage.h"

namespace VX::Platform
{

// The splash window's own window: a borderless window with a picture and a progress bar, owned
// by the splash thread. It has its own connection to the window system, so it runs beside the
// user-interface thread's event loop.
class ISplashSurface
{
public:
    virtual ~ISplashSurface() = default;

    // Opens the window centred in the work area with the picture; false when it can't.
    virtual bool Open(const PixelImage& image, const std::string& titleUtf8) = 0;
    // A descriptor that becomes readable when the window system has events for the surface
    // (-1 when there is none).
    virtual int GetEventDescriptor() const = 0;
    // Answers the window system's events (repaints what was uncovered).
    virtual void ProcessEvents() = 0;
    // Draws the picture and, when barVisible, the bar at position (0-100).
    virtual void Paint(bool barVisible, int32_t position) = 0;
    virtual void Close() = 0;
    // Where the window is on the screen (after Open).
    virtual void GetBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const = 0;
};

// The X11 surface; null when the platform has none.
std::unique_ptr<ISplashSurface> CreateSplashSurface();

} // namespace VX::Platform
