/*
 * Shows a borderless splash window over a private Xlib connection. Open centres the window on the
 * work area, marks it as a splash window and maps it. Paint composes the picture and progress bar
 * into m_frame in software and pushes it with XPutImage. ProcessEvents drains queued events and
 * repaints from the bar state Paint last stored. Close frees the GC, window and display, and is a
 * no-op once the display is gone, so it can run again from the destructor.
 */
#include "VXFramework/Platform/Linux/X11SplashSurface.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>

namespace VX::Platform
{

namespace
{

constexpr uint32_t WindowColour = 0xFFFFFFFF;
constexpr uint32_t BarFrame = 0xFFBCBCBC;
constexpr uint32_t BarTrack = 0xFFE6E6E6;
constexpr uint32_t BarFill = 0xFF06B025;

// Blends the source's alpha over an opaque background per channel, rounding with +127 before
// dividing by 255; the result is always opaque. Example: 0x80FF0000 over white gives green (0 +
// 255*127 + 127)/255 = 127, so 0xFFFF7F7F.
uint32_t Over(uint32_t source, uint32_t background)
{
    const uint32_t a = source >> 24;
    auto mix = [a](uint32_t s, uint32_t d) { return (s * a + d * (255 - a) + 127) / 255; };
    const uint32_t r = mix((source >> 16) & 0xFF, (background >> 16) & 0xFF);
    const uint32_t g = mix((source >> 8) & 0xFF, (background >> 8) & 0xFF);
    const uint32_t b = mix(source & 0xFF, background & 0xFF);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Clips the rectangle to the frame, so negative x or y, or a rectangle running past an edge,
// writes only the visible part; a zero or negative w or h writes nothing.
void Fill(std::vector<uint32_t>& frame, int32_t width, int32_t height, int32_t x, int32_t y, int32_t w,
          int32_t h, uint32_t colour)
{
    for (int32_t row = std::max(0, y); row < std::min(height, y + h); ++row)
    {
        for (int32_t col = std::max(0, x); col < std::min(width, x + w); ++col)
            frame[size_t(row) * size_t(width) + size_t(col)] = colour;
    }
}

// The work area the window manager announces, else the whole screen.
void WorkArea(Display* display, int screen, int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    x = 0;
    y = 0;
    w = DisplayWidth(display, screen);
    h = DisplayHeight(display, screen);
    // With only_if_exists set this yields None when no window manager has made the atom, and the
    // whole screen is kept.
    const Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
    if (workArea == None)
        return;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Reads just the first four values, the first desktop's area; format 32 data comes back from
    // Xlib as longs, hence the cast below.
    if (XGetWindowProperty(display, RootWindow(display, screen), workArea, 0, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4)
    {
        const auto* v = reinterpret_cast<const long*>(data);
        x = int32_t(v[0]);
        y = int32_t(v[1]);
        w = int32_t(v[2]);
        h = int32_t(v[3]);
    }
    if (data)
        XFree(data);
}

} // namespace

std::unique_ptr<ISplashSurface> CreateSplashSurface()
{
    return std::make_unique<X11SplashSurface>();
}

X11SplashSurface::~X11SplashSurface()
{
    Close();
}

void X11SplashSurface::Compose(const PixelImage& image, bool barVisible, int32_t position,
                               std::vector<uint32_t>& out)
{
    const int32_t w = image.width;
    const int32_t h = image.height;
    // image.pixels must hold width*height words; every entry is overwritten by the blend below.
    out.assign(size_t(w) * size_t(h), WindowColour);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = Over(image.pixels[i], WindowColour);
    if (!barVisible)
        return;
    // The bar sits 4 pixels from the sides and 4 from the bottom, 16 high.
    const int32_t barX = 4;
    const int32_t barY = h - 20;
    const int32_t barW = w - 8;
    const int32_t barH = 16;
    // Frames 10 pixels wide or less, or under 20 high, get no bar.
    if (barW <= 2 || barY < 0)
        return;
    Fill(out, w, h, barX, barY, barW, barH, BarFrame);
    Fill(out, w, h, barX + 1, barY + 1, barW - 2, barH - 2, BarTrack);
    // Example: a 400-pixel frame has barW 392 and an inner width of 390, so position 50 fills 195
    // pixels; out-of-range positions are clamped to 0..100.
    const int32_t filled = (barW - 2) * std::clamp(position, 0, 100) / 100;
    Fill(out, w, h, barX + 1, barY + 1, filled, barH - 2, BarFill);
}

bool X11SplashSurface::Open(const PixelImage& image, const std::string& titleUtf8)
{
    // Refuses an empty image and a second Open while a display is still open.
    if (image.IsEmpty() || m_display)
        return false;
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    const int screen = DefaultScreen(m_display);
    Visual* visual = DefaultVisual(m_display, screen);
    // Only a 24-bit visual with these masks matches m_frame's 0xAARRGGBB words, so Paint can send
    // them without converting.
    if (DefaultDepth(m_display, screen) != 24 || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
    {
        Close();
        return false;
    }
    m_image = image;
    int32_t ax, ay, aw, ah;
    WorkArea(m_display, screen, ax, ay, aw, ah);
    // Centres on the work area. Example: ax 0, aw 1920, width 400 gives (0 + 0 + 1920 - 400)/2 =
    // 760.
    m_x = (ax + ax + aw - image.width) / 2;
    m_y = (ay + ay + ah - image.height) / 2;

    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from placing or decorating the window.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(m_display, screen);
    attributes.event_mask = ExposureMask;
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), m_x, m_y, unsigned(image.width),
                             unsigned(image.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    if (!m_window)
    {
        Close();
        return false;
    }
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(titleUtf8.c_str()),
                    int(titleUtf8.size()));
    const Atom splash = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_SPLASH", False);
    XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&splash), 1);
    m_gc = XCreateGC(m_display, m_window, 0, nullptr);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
    return true;
}

int X11SplashSurface::GetEventDescriptor() const
{
    return m_display ? ConnectionNumber(m_display) : -1;
}

void X11SplashSurface::ProcessEvents()
{
    if (!m_display)
        return;
    bool exposed = false;
    // Drains every queued event, so several Expose events lead to a single repaint.
    while (XPending(m_display) > 0)
    {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == Expose)
            exposed = true;
    }
    if (exposed)
        Paint(m_barVisible, m_position);
}

void X11SplashSurface::Paint(bool barVisible, int32_t position)
{
    // Stored before the display check, so a later Expose repaints with the latest state.
    m_barVisible = barVisible;
    m_position = position;
    if (!m_display || !m_window)
        return;
    Compose(m_image, barVisible, position, m_frame);
    // Wraps m_frame without copying: depth 24, 32 bits per pixel, rows width*4 bytes apart.
    XImage* ximage = XCreateImage(m_display, DefaultVisual(m_display, DefaultScreen(m_display)), 24, ZPixmap,
                                  0, reinterpret_cast<char*>(m_frame.data()), unsigned(m_image.width),
                                  unsigned(m_image.height), 32, m_image.width * 4);
    if (!ximage)
        return;
    XPutImage(m_display, m_window, m_gc, ximage, 0, 0, 0, 0, unsigned(m_image.width),
              unsigned(m_image.height));
    // The pixels belong to m_frame, not to the image.
    ximage->data = nullptr;
    // With data cleared, XDestroyImage frees only the XImage and leaves the vector's buffer alone.
    XDestroyImage(ximage);
    XFlush(m_display);
}

void X11SplashSurface::Close()
{
    if (!m_display)
        return;
    if (m_gc)
        XFreeGC(m_display, m_gc);
    if (m_window)
        XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
    // Reset so that Open can run again and further Close calls return early.
    m_display = nullptr;
    m_window = 0;
    m_gc = nullptr;
}

void X11SplashSurface::GetBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    x = m_x;
    y = m_y;
    width = m_image.width;
    height = m_image.height;
}

} // namespace VX::Platform
