// Sees from outside when a program's window first shows something: a connection of its own to the X
// server watches the top-level windows come and go (SubstructureNotify on the root) and every
// drawing on the screen (the DAMAGE extension on the root window, raw rectangles, which report
// drawing into every window below it). The first drawing inside a window mapped since the last
// Expect() is that window's first frame, as the user sees it, whatever program drew it and however
// it times itself. Times are CLOCK_MONOTONIC: the server's own time stamp of the drawing where the
// server keeps that clock (Xvfb and Xorg do, in milliseconds; checked at Open), else the moment the
// event was read. Header-only; links libxcb.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <poll.h>
#include <sys/uio.h>
#include <time.h>

namespace BenchSupport
{

class XFrameWatcher
{
public:
    struct Frame
    {
        bool seen = false;
        int64_t ns = 0;      // CLOCK_MONOTONIC
        uint32_t window = 0; // the top-level window drawn into
    };

    XFrameWatcher() = default;
    ~XFrameWatcher()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    XFrameWatcher(const XFrameWatcher&) = delete;
    XFrameWatcher& operator=(const XFrameWatcher&) = delete;

    // False, with Error() saying why, when the display cannot be watched.
    bool Open(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return Fail("cannot connect to " + display);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &DamageExtension());
        if (!damage || !damage->present)
            return Fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // DamageQueryVersion 1.1 first (the server answers nothing else before it), then a damage
        // object on the root that reports each drawn rectangle.
        const uint32_t version[3] = {0, 1, 1};
        xcb_generic_error_t* error = nullptr;
        void* reply = xcb_wait_for_reply(m_connection, Send(0, version, sizeof version, false), &error);
        std::free(reply);
        if (!reply || error)
        {
            std::free(error);
            return Fail("the DAMAGE extension did not answer");
        }
        const uint32_t create[4] = {0, xcb_generate_id(m_connection), m_root, 0 /* raw rectangles */};
        Send(1, create, sizeof create, true);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_protocols = Atom("WM_PROTOCOLS");
        m_deleteWindow = Atom("WM_DELETE_WINDOW");
        m_serverClock = ServerKeepsMonotonicTime();
        Expect();
        return !xcb_connection_has_error(m_connection) || Fail("the X connection failed");
    }
    const std::string& Error() const { return m_error; }
    // Whether the times are the server's stamps (true) or the reading's.
    bool ServerTimes() const { return m_serverClock; }

    // Takes everything the server reported so far as old: the windows known until now are no
    // one's first frame. Call just before starting the program to watch.
    void Expect()
    {
        Sync();
        Pump(0);
        m_newWindows.clear();
        m_frame = Frame();
        m_lastDrawingNs = 0;
    }

    // The first drawing inside a window mapped since Expect(), waiting for it until the deadline.
    Frame WaitForFirstFrame(int64_t deadlineNs)
    {
        while (!m_frame.seen && Now() < deadlineNs)
            Pump(deadlineNs);
        return m_frame;
    }

    // Waits until the windows mapped since Expect() have not been drawn into for quietNs, counted
    // from now at the earliest; false when the deadline came first.
    bool WaitUntilQuiet(int64_t quietNs, int64_t deadlineNs)
    {
        const int64_t from = Now();
        for (;;)
        {
            const int64_t now = Now();
            const int64_t quietAt = std::max(m_lastDrawingNs, from) + quietNs;
            if (now >= quietAt)
                return true;
            if (now >= deadlineNs)
                return false;
            Pump(std::min(quietAt, deadlineNs));
        }
    }

    // Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
    void AskToClose(uint32_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    struct Window
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool mapped = false;
    };

    static xcb_extension_t& DamageExtension()
    {
        static xcb_extension_t extension = {"DAMAGE", 0};
        return extension;
    }

    static int64_t Now()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    bool Fail(const std::string& why)
    {
        m_error = why;
        return false;
    }

    // A request of the DAMAGE extension; its first word's opcode and length are filled in by xcb.
    unsigned Send(uint8_t opcode, const void* request, size_t size, bool noReply)
    {
        iovec parts[3];
        parts[2].iov_base = const_cast<void*>(request);
        parts[2].iov_len = size;
        xcb_protocol_request_t what = {1, &DamageExtension(), opcode, noReply};
        return xcb_send_request(m_connection, 0, parts + 2, &what);
    }

    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // Returns once the server has handled everything sent so far.
    void Sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // A property change on the root answers with the server's time: is it this clock's milliseconds?
    bool ServerKeepsMonotonicTime()
    {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        const xcb_atom_t probe = Atom("FW_BENCH_CLOCK_PROBE");
        const int64_t before = Now() / 1000000;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, probe, XCB_ATOM_STRING, 8, 1, "x");
        xcb_delete_property(m_connection, m_root, probe);
        Sync();
        const int64_t after = Now() / 1000000;
        bool agrees = false;
        for (int i = 0; i < 2; ++i)
        {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event)
                break;
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            {
                const uint32_t stamp = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
                agrees = Within(stamp, before, after) || agrees;
            }
            std::free(event);
        }
        const uint32_t watch = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &watch);
        return agrees;
    }

    // Whether a 32-bit millisecond stamp lies within [before - 2, after + 2] of this clock.
    static bool Within(uint32_t stamp, int64_t beforeMs, int64_t afterMs)
    {
        const int32_t fromBefore = int32_t(stamp - uint32_t(beforeMs - 2));
        return fromBefore >= 0 && fromBefore <= int32_t(afterMs - beforeMs + 4);
    }

    // The stamp as CLOCK_MONOTONIC nanoseconds, near the read time (the stamp wraps every 49 days).
    static int64_t StampNs(uint32_t stamp, int64_t readNs)
    {
        const int64_t readMs = readNs / 1000000;
        return (readMs - int64_t(int32_t(uint32_t(readMs) - stamp))) * 1000000;
    }

    // Reads every event there is, waiting for one until the deadline (0: no wait).
    void Pump(int64_t deadlineNs)
    {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event && deadlineNs > 0)
        {
            const int64_t left = deadlineNs - Now();
            if (left > 0)
            {
                pollfd fd = {xcb_get_file_descriptor(m_connection), POLLIN, 0};
                poll(&fd, 1, int((left + 999999) / 1000000));
            }
            event = xcb_poll_for_event(m_connection);
        }
        for (; event; event = xcb_poll_for_event(m_connection))
        {
            Handle(event, Now());
            std::free(event);
        }
    }

    void Handle(const xcb_generic_event_t* event, int64_t readNs)
    {
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY)
        {
            const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            if (e->parent == m_root)
                m_newWindows[e->window] = Window{e->x, e->y, e->width, e->height, false};
        }
        else if (type == XCB_CONFIGURE_NOTIFY)
        {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            const auto found = m_newWindows.find(e->window);
            if (found != m_newWindows.end())
                found->second = Window{e->x, e->y, e->width, e->height, found->second.mapped};
        }
        else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY)
        {
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            const auto found = m_newWindows.find(e->window);
            if (found != m_newWindows.end())
                found->second.mapped = type == XCB_MAP_NOTIFY;
        }
        else if (type == m_damageEvent)
        {
            // DamageNotify: level, sequence, drawable, damage, timestamp, area (x, y, width, height).
            const auto* bytes = reinterpret_cast<const uint8_t*>(event);
            uint32_t stamp = 0;
            int16_t x = 0, y = 0;
            uint16_t width = 0, height = 0;
            std::memcpy(&stamp, bytes + 12, 4);
            std::memcpy(&x, bytes + 16, 2);
            std::memcpy(&y, bytes + 18, 2);
            std::memcpy(&width, bytes + 20, 2);
            std::memcpy(&height, bytes + 22, 2);
            for (const auto& [id, window] : m_newWindows)
            {
                if (!window.mapped || x >= window.x + window.width || y >= window.y + window.height ||
                    x + width <= window.x || y + height <= window.y)
                    continue;
                m_lastDrawingNs = readNs;
                if (!m_frame.seen)
                    m_frame = Frame{true, m_serverClock ? StampNs(stamp, readNs) : readNs, id};
                break;
            }
        }
    }

    xcb_connection_t* m_connection = nullptr;
    std::string m_error;
    uint8_t m_damageEvent = 0;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
    bool m_serverClock = false;
    std::map<uint32_t, Window> m_newWindows;
    Frame m_frame;
    int64_t m_lastDrawingNs = 0;
};

} // namespace BenchSupport
