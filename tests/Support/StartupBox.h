// The start-up error's box as a user meets it: a dialog window on an X display (drawn by a copy of
// the program, or zenity's), found among the top-level windows and dismissed with Return.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <thread>

namespace TestSupport
{

// The text of a box zenity shows for a process whose environment holds the entry (zenity inherits
// it): its "--text" argument; empty when no such zenity runs (SDL draws its own box's text, which
// cannot be read back).
inline std::string ZenityBoxText(const std::string& entry)
{
    const auto read = [](const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto split = [](const std::string& text)
    {
        std::vector<std::string> parts;
        for (size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
            parts.push_back(text.substr(at, end - at));
        return parts;
    };
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string name = process.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::vector<std::string> args = split(read(process.path() / "cmdline"));
        if (args.empty() || std::filesystem::path(args[0]).filename() != "zenity")
            continue;
        const std::vector<std::string> environment = split(read(process.path() / "environ"));
        if (std::find(environment.begin(), environment.end(), entry) == environment.end())
            continue;
        for (size_t i = 1; i + 1 < args.size(); ++i)
            if (args[i] == "--text")
                return args[i + 1];
    }
    return std::string();
}

// What a run saw of the start-up box: whether it was shown, its title, and whether Return took it
// down.
struct StartupBoxSeen
{
    bool shown = false;
    std::string title;
    bool dismissed = false;
};

class StartupBox
{
public:
    // Connects to the display (DISPLAY's syntax); the connection stays open for the object's life.
    explicit StartupBox(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
    StartupBox(const StartupBox&) = delete;
    StartupBox& operator=(const StartupBox&) = delete;
    ~StartupBox()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool Connected() const { return m_display != nullptr; }

    // A viewable top-level dialog window (both SDL's box and zenity's say they are dialogs); 0 when
    // there is none. Its title in title when one is given.
    Window Find(std::string* title = nullptr)
    {
        if (!m_display)
            return 0;
        const IgnoreErrors ignore(m_display);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        {
            for (unsigned int i = count; i-- > 0 && !found;)
                if (Viewable(children[i]) && IsDialog(children[i]))
                    found = children[i];
            XFree(children);
        }
        if (found && title)
            *title = Title(found);
        return found;
    }

    // Waits up to the time given for a box; 0 when none came.
    Window WaitFor(int milliseconds, std::string* title = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;)
        {
            if (const Window box = Find(title))
                return box;
            if (std::chrono::steady_clock::now() > deadline)
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Presses Return on the box (its default button, OK), once, as a user would; whether the box
    // went away within 30 s. A box that does not take the key is a fault: nothing is pressed again.
    bool Dismiss(Window box)
    {
        if (!m_display)
            return false;
        SendKey(box, XK_Return);
        return Gone(box, 30000);
    }

    // The box of a run, met once: when it is up and was not seen yet, it is noted, whenShown takes
    // what the test wants from while it is up, and it is dismissed. Whether it was seen just now.
    bool SeeAndDismiss(StartupBoxSeen& seen, const std::function<void()>& whenShown = {})
    {
        if (seen.shown)
            return false;
        const Window box = Find(&seen.title);
        if (!box)
            return false;
        seen.shown = true;
        if (whenShown)
            whenShown();
        seen.dismissed = Dismiss(box);
        return true;
    }

private:
    // A window that goes away while it is looked at is no error of the test's (Xlib's default
    // handler would end the process).
    class IgnoreErrors
    {
    public:
        explicit IgnoreErrors(Display* display) : m_display(display), m_old(XSetErrorHandler(&Ignore)) {}
        IgnoreErrors(const IgnoreErrors&) = delete;
        IgnoreErrors& operator=(const IgnoreErrors&) = delete;
        ~IgnoreErrors()
        {
            XSync(m_display, False);
            XSetErrorHandler(m_old);
        }

    private:
        static int Ignore(Display*, XErrorEvent*) { return 0; }
        Display* m_display;
        XErrorHandler m_old;
    };

    bool Viewable(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }

    bool IsDialog(Window window)
    {
        const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_display, window, type, 0, 16, False, XA_ATOM, &actual, &format, &items,
                               &after, &data) == Success &&
            data)
        {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < items && !found; ++i)
                found = atoms[i] == dialog;
            XFree(data);
        }
        return found;
    }

    std::string Title(Window window)
    {
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, name, 0, 256, False, utf8, &actual, &format, &items, &after,
                               &data) == Success &&
            data)
        {
            title.assign(reinterpret_cast<const char*>(data), items);
            XFree(data);
        }
        return title;
    }

    // The key pressed and released on the box, which gets the focus first (there is no window
    // manager to give it). Through the XTest extension where its library is there, as a keyboard
    // would (zenity's toolkit takes no key sent as an event); else sent to the box as an event,
    // which SDL's own box takes.
    void SendKey(Window window, KeySym key)
    {
        const IgnoreErrors ignore(m_display);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        const unsigned int code = XKeysymToKeycode(m_display, key);
        using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
        static const auto fakeKey = []() -> FakeKey
        {
            void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
            return library ? reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent")) : nullptr;
        }();
        if (fakeKey && fakeKey(m_display, code, True, 0) && fakeKey(m_display, code, False, 0))
        {
            XSync(m_display, False);
            return;
        }
        XEvent event{};
        event.xkey.display = m_display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(m_display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = code;
        event.xkey.type = KeyPress;
        XSendEvent(m_display, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(m_display, window, True, KeyReleaseMask, &event);
        XFlush(m_display);
    }

    bool Gone(Window box, int milliseconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (Find() == box)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    Display* m_display;
};

} // namespace TestSupport
