#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/GraphicsStatus.h"
#include "VXFramework/Utilities/Graphics/WindowSurface.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cairo.h>

namespace VX
{

// One drawing surface of a cairo render context: a 32-bit premultiplied ARGB image and the cairo
// context that draws on it ("the graphics"), with the status of its last failed call.
//
// A cairo context that fails once ignores all later drawing, where the drawing library this
// renderer follows records the failure and draws on. So GetGraphics records the error as the last
// status and replaces a failed context by a fresh one with the same clip.
class LGDIRendererOffscreenSurface : public virtual LRefCountedObject
{
public:
    static RCPtr<LGDIRendererOffscreenSurface> Create(const PointT<int32_t>& size,
                                                      const RCPtr<IWindowSurface>& window);
    ~LGDIRendererOffscreenSurface() override;

    // A new, transparent image of the size (1 x 1 at least); the clip is removed. Without memory the
    // surface has no image and size (0, 0).
    VXRESULT Resize(const PointT<int32_t>& size);
    // The image's size; (0, 0) without one.
    PointT<int32_t> GetSize() const;

    // The graphics, healthy and clipped as last set; null without an image.
    cairo_t* GetGraphics();
    cairo_surface_t* GetBitmap() const { return m_bitmap; }

    // The clip in device pixels, kept while the graphics is replaced; ClearClip removes it.
    void SetClip(const RectT<double>& deviceClip);
    void ClearClip();
    bool HasClip() const { return m_hasClip; }
    const RectT<double>& GetClip() const { return m_clip; }

    GraphicsStatus GetLastStatus() const { return m_lastStatus; }
    void SetLastStatus(GraphicsStatus status) { m_lastStatus = status; }
    // Records the graphics' state after a drawing call.
    void CheckStatus();

private:
    explicit LGDIRendererOffscreenSurface(const RCPtr<IWindowSurface>& window);
    void Destroy();
    void MakeGraphics();

    RCPtr<IWindowSurface> m_window;
    cairo_surface_t* m_bitmap = nullptr;
    cairo_t* m_graphics = nullptr;
    GraphicsStatus m_lastStatus = GraphicsStatus::Ok;
    bool m_hasClip = false;
    bool m_clipApplied = false;
    RectT<double> m_clip;
};

} // namespace VX
