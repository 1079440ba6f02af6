#pragma once

#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Utilities/Graphics/WindowSurface.h"

#include <cstdint>
#include <memory>

namespace VX
{

// The pixels of a native window as the renderer presents into them. It counts what it presented,
// so that tests and benchmarks can see how much of the window a paint sent to the screen. A window
// made for OpenGL gives the OpenGL renderer its context instead: its own, made when first asked,
// or the one of the renderer it shares.
class LNativeWindowSurface : public IWindowSurface, public Platform::IGLContextProvider
{
public:
    explicit LNativeWindowSurface(Platform::INativeWindow* window) : m_window(window) {}
    ~LNativeWindowSurface() override;

    PointT<int32_t> GetSize() override;
    void Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const RectT<int32_t>* rects, int32_t count) override;

    // The window is going away: nothing more is presented, and its GL context goes before it.
    void Detach();

    Platform::IGLContext* GetGLContext() override;
    Platform::IGLContext* ShareGLContext(Platform::IGLContext& context) override;

    // The pixels presented so far (each rectangle's area), and the number of presents.
    int64_t GetPresentedArea() const { return m_presentedArea; }
    int32_t GetPresentCount() const { return m_presentCount; }
    // The smallest rectangle holding every rectangle presented since the last call (empty when
    // nothing was), so that a benchmark can tell which part of the window an update repainted.
    RectT<int32_t> TakePresentedBounds();

private:
    Platform::INativeWindow* m_window;
    std::unique_ptr<Platform::IGLContext> m_gl;
    // The context m_gl shares (null when m_gl is the window's own).
    const Platform::IGLContext* m_sharedFrom = nullptr;
    int64_t m_presentedArea = 0;
    int32_t m_presentCount = 0;
    RectT<int32_t> m_bounds;
};

} // namespace VX
