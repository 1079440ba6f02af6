#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Renderer/Gdi/GDIRendererOffscreenSurface.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

namespace VX
{

// The cairo renderer's context: two surfaces the size of the viewport (a window's context makes its
// second one only when asked for it). The renderer draws into the
// drawing surface; at the end of a frame a window's context copies the dirty rectangles from it to
// the window, while an offscreen context keeps its pixels for drawing from and presenting.
class LGDIRenderContextInfo : public LRenderContextInfo
{
public:
    LGDIRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                          int32_t offscreen);

    // 4096 x 4096.
    PointT<int32_t> GetMaxSize() const override;

    // Called as a frame starts: the surfaces are made anew when the drawing surface's size is not
    // the viewport's, or when the whole viewport, as one rectangle, is to be repainted.
    void Prepare();
    // Called as a frame ends: finishes the drawing and, for a window's context, copies the dirty
    // rectangles (within both the drawing and the window) to the window. The region stays as it is.
    void Flush();
    // Exchanges the two surfaces; returns the new second surface.
    const RCPtr<LGDIRendererOffscreenSurface>& Swap();

    const RCPtr<LGDIRendererOffscreenSurface>& GetDrawingSurface() const { return m_drawingSurface; }
    // A window's context makes it on first use, fresh and of the drawing surface's size.
    const RCPtr<LGDIRendererOffscreenSurface>& GetSecondSurface() const;
    // The drawing surface's graphics; null without an image.
    cairo_t* GetDrawingGraphics() { return m_drawingSurface->GetGraphics(); }

    // How many times Prepare made the surfaces anew.
    int32_t GetSurfaceGeneration() const { return m_surfaceGeneration; }

private:
    RCPtr<LGDIRendererOffscreenSurface> m_drawingSurface;
    mutable RCPtr<LGDIRendererOffscreenSurface> m_secondSurface;
    int32_t m_surfaceGeneration = 0;
};

} // namespace VX
