#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Support/PngWriter.h"
#include "Support/XvfbServer.h"
#include "VXFramework/Platform/EventSource.h"

namespace VX::Test
{

// Pumps the program's event source until the condition holds or 10 s pass (the wait is for the
// X server's answer, not a timing assertion).
inline bool PumpUntil(const std::function<bool()>& done)
{
    Platform::IEventSource* source = Platform::GetEventSource();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (source)
            source->Pump(10);
    }
    return true;
}

// The pixels of a drawable as 0x00RRGGBB, read through a connection of the test's own.
inline std::vector<uint32_t> ReadPixels(unsigned long drawable, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return pixels;
    XImage* image = XGetImage(display, drawable, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image)
    {
        for (int row = 0; row < height; ++row)
        {
            for (int col = 0; col < width; ++col)
                pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xFFFFFF);
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

inline unsigned long RootWindowId()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const unsigned long root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

// Saves what the test saw when VX_TEST_SCREENSHOT_DIR names a folder.
inline void Screenshot(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height)
{
    if (const char* dir = std::getenv("VX_TEST_SCREENSHOT_DIR"))
        WritePng(std::string(dir) + "/" + name + ".png", pixels, width, height);
}

} // namespace VX::Test

// Starts the test program's own Xvfb; skips only when Xvfb (or a tool the test needs) is missing.
#define VX_REQUIRE_X11(...)                                                                                  \
    do                                                                                                       \
    {                                                                                                        \
        if (!::VX::Test::XvfbServer::Start())                                                                \
            GTEST_SKIP() << ::VX::Test::XvfbServer::GetError();                                              \
        for (const char* tool : std::vector<const char*>{__VA_ARGS__})                                       \
        {                                                                                                    \
            if (!::VX::Test::XvfbServer::HasProgram(tool))                                                   \
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";           \
        }                                                                                                    \
    } while (0)
