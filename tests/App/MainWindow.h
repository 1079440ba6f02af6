// What the black-box window tests know of the updater's main window: its title, where its
// buttons are, and how to find it on the X server.
#pragma once

// Before Xlib: its None and Bool macros would break GoogleTest's own names in a unity batch.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <string>

namespace apptest
{
inline const char* const WindowTitle = "Dulcevo Orvane Zet Firmware Updater";
// Button centres in the window (the skin's layout of the 480 x 340 screen).
inline constexpr int UpdateX = 96, ButtonY = 308, ExitX = 416, TryAgainX = 244;
// SCAN FOR DEVICE takes UPDATE FIRMWARE's place, ABORT its left part; SELECT FIRMWARE FILE is
// where TRY AGAIN is; ABORT stands where TRY AGAIN does, never where the button that started the
// run was.
inline constexpr int ScanX = UpdateX, AbortX = TryAgainX, SelectFileX = 274;

// The top-level window of that name, searched from the root (there is no window manager).
inline Window FindWindowNamed(Display* display, Window parent, const char* name)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
    {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title)
        {
            if (std::string(title) == name)
                found = children[i];
            XFree(title);
        }
        if (!found)
            found = FindWindowNamed(display, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}
} // namespace apptest
