#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

namespace VX::Test
{

// The pointer's cursor as the X server of DISPLAY shows it: size, hot spot and a sum of its
// pixels; empty without a display.
inline std::string CursorSignature()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    std::string signature;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display))
    {
        unsigned long sum = 0;
        for (int i = 0; i < image->width * image->height; ++i)
            sum = sum * 31 + image->pixels[i];
        signature = std::to_string(image->width) + "x" + std::to_string(image->height) + "@" +
                    std::to_string(image->xhot) + "," + std::to_string(image->yhot) + "#" +
                    std::to_string(sum);
        XFree(image);
    }
    XCloseDisplay(display);
    return signature;
}

} // namespace VX::Test
