#pragma once

#include "VXFramework/Platform/GLContext.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Utilities/Graphics/WindowSurface.h"

#include <memory>

namespace VX
{

// A native window made for OpenGL as the OpenGL renderer's window: it owns the window's GL context
// and hands it to the renderer. Pictures are not presented through it (the renderer presents).
// The native window must outlive it.
class LGLWindowSurface : public IWindowSurface, public Platform::IGLContextProvider
{
public:
    explicit LGLWindowSurface(Platform::INativeWindow* window);
    ~LGLWindowSurface() override;

    PointT<int32_t> GetSize() override;
    void Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const RectT<int32_t>* rects, int32_t count) override;
    Platform::IGLContext* GetGLContext() override { return m_context.get(); }

private:
    Platform::INativeWindow* m_window;
    std::unique_ptr<Platform::IGLContext> m_context;
};

} // namespace VX
