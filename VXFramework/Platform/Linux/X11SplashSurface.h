#pragma once

#include <X11/Xlib.h>
#include <vector>

#include "VXFramework/Platform/SplashSurface.h"

namespace VX::Platform
{

// The splash window on a connection of its own to the X server, so that its thread can run it
// while SDL's event loop belongs to the user-interface thread. The picture is drawn over the
// window colour (white) and the bar below it, in software, and put with XPutImage.
class X11SplashSurface : public ISplashSurface
{
public:
    X11SplashSurface() = default;
    X11SplashSurface(const X11SplashSurface&) = delete;
    X11SplashSurface& operator=(const X11SplashSurface&) = delete;
    ~X11SplashSurface() override;

    bool Open(const PixelImage& image, const std::string& titleUtf8) override;
    int GetEventDescriptor() const override;
    void ProcessEvents() override;
    void Paint(bool barVisible, int32_t position) override;
    void Close() override;
    void GetBounds(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override;

    // The picture as Paint draws it (also used without a display by tests).
    static void Compose(const PixelImage& image, bool barVisible, int32_t position,
                        std::vector<uint32_t>& out);

private:
    Display* m_display = nullptr;
    Window m_window = 0;
    GC m_gc = nullptr;
    PixelImage m_image;
    std::vector<uint32_t> m_frame;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_barVisible = false;
    int32_t m_position = 0;
};

} // namespace VX::Platform
