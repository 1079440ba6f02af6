/*
 * Wraps one cairo ARGB32 image surface and the cairo context that draws on it, turning cairo's
 * failures into GraphicsStatus values kept as the last status. Resize throws away the old image
 * and context and builds both anew. SetClip and ClearClip only record the clip and mark it as not
 * applied. GetGraphics then replaces a failed context before returning one, and applies the
 * recorded clip to it at that point. Callers must therefore fetch the graphics through GetGraphics
 * after every clip change or Resize, not keep an older pointer.
 */
#include "VXFramework/Renderer/Gdi/GDIRendererOffscreenSurface.h"

#include <algorithm>

namespace VX
{

namespace
{

// Only the listed cairo codes have their own status; every other error becomes GenericError.
GraphicsStatus FromCairo(cairo_status_t status)
{
    switch (status)
    {
    case CAIRO_STATUS_SUCCESS:
        return GraphicsStatus::Ok;
    case CAIRO_STATUS_NO_MEMORY:
        return GraphicsStatus::OutOfMemory;
    case CAIRO_STATUS_INVALID_MATRIX:
    case CAIRO_STATUS_INVALID_SIZE:
    case CAIRO_STATUS_INVALID_STRING:
        return GraphicsStatus::InvalidParameter;
    default:
        return GraphicsStatus::GenericError;
    }
}

} // namespace

LGDIRendererOffscreenSurface::LGDIRendererOffscreenSurface(const RCPtr<IWindowSurface>& window)
    : m_window(window)
{
}

LGDIRendererOffscreenSurface::~LGDIRendererOffscreenSurface()
{
    Destroy();
}

RCPtr<LGDIRendererOffscreenSurface> LGDIRendererOffscreenSurface::Create(const PointT<int32_t>& size,
                                                                         const RCPtr<IWindowSurface>& window)
{
    RCPtr<LGDIRendererOffscreenSurface> surface(new LGDIRendererOffscreenSurface(window));
    // Resize's result is not checked. When the image cannot be made, the surface is still
    // returned, with size (0, 0) and null graphics.
    surface->Resize(size);
    return surface;
}

void LGDIRendererOffscreenSurface::Destroy()
{
    // Destroy runs from both Resize and the destructor. Nulling the pointers afterwards keeps a
    // second call from destroying them twice.
    if (m_graphics)
        cairo_destroy(m_graphics);
    if (m_bitmap)
        cairo_surface_destroy(m_bitmap);
    m_graphics = nullptr;
    m_bitmap = nullptr;
}

VXRESULT LGDIRendererOffscreenSurface::Resize(const PointT<int32_t>& size)
{
    Destroy();
    m_hasClip = false;
    m_clipApplied = false;
    // A zero or negative side becomes 1, so a requested (0, 5) gives a 1 x 5 image.
    const int32_t width = std::max(size.x, 1);
    const int32_t height = std::max(size.y, 1);
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure cairo hands back an error surface rather than null, and that surface must still
    // be destroyed.
    if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS)
    {
        m_lastStatus = FromCairo(cairo_surface_status(bitmap));
        cairo_surface_destroy(bitmap);
        return E_FAIL;
    }
    m_bitmap = bitmap;
    MakeGraphics();
    m_lastStatus = GraphicsStatus::Ok;
    return S_OK;
}

void LGDIRendererOffscreenSurface::MakeGraphics()
{
    m_graphics = cairo_create(m_bitmap);
    // Shapes unantialiased, as the drawing library draws them at its speed settings; text keeps its
    // own antialiasing (font options).
    cairo_set_antialias(m_graphics, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(m_graphics, CAIRO_OPERATOR_OVER);
    cairo_set_fill_rule(m_graphics, CAIRO_FILL_RULE_EVEN_ODD);
    // A new context has no clip, so the recorded clip has to be applied again by GetGraphics.
    m_clipApplied = false;
}

PointT<int32_t> LGDIRendererOffscreenSurface::GetSize() const
{
    if (!m_bitmap)
        return PointT<int32_t>(0, 0);
    return PointT<int32_t>(cairo_image_surface_get_width(m_bitmap), cairo_image_surface_get_height(m_bitmap));
}

void LGDIRendererOffscreenSurface::CheckStatus()
{
    if (m_graphics && cairo_status(m_graphics) != CAIRO_STATUS_SUCCESS)
        m_lastStatus = FromCairo(cairo_status(m_graphics));
}

cairo_t* LGDIRendererOffscreenSurface::GetGraphics()
{
    if (!m_bitmap)
        return nullptr;
    // A context in an error state ignores all later drawing. It is recorded, destroyed and
    // replaced, and the clip flag reset by MakeGraphics reapplies the clip.
    if (cairo_status(m_graphics) != CAIRO_STATUS_SUCCESS)
    {
        m_lastStatus = FromCairo(cairo_status(m_graphics));
        cairo_destroy(m_graphics);
        MakeGraphics();
    }
    if (!m_clipApplied)
    {
        // The reset comes first because cairo_clip intersects with the current clip. Without it,
        // an earlier, smaller clip would survive.
        cairo_reset_clip(m_graphics);
        if (m_hasClip)
        {
            // Any path left over from drawing would otherwise be added to the clip rectangle.
            cairo_new_path(m_graphics);
            cairo_rectangle(m_graphics, m_clip.x, m_clip.y, m_clip.width, m_clip.height);
            cairo_clip(m_graphics);
        }
        m_clipApplied = true;
    }
    return m_graphics;
}

void LGDIRendererOffscreenSurface::SetClip(const RectT<double>& deviceClip)
{
    // Only the part on the image matters, and cairo's fixed-point coordinates must not overflow:
    // the default clip reaches far beyond them.
    const PointT<int32_t> size = GetSize();
    // Example: on a 100 x 50 image, a clip of (-1e9, -1e9, 2e9, 2e9) becomes left -1, top -1,
    // right 101, bottom 51, stored as (-1, -1, 102, 52).
    double left = std::max(deviceClip.x, -1.0);
    double top = std::max(deviceClip.y, -1.0);
    double right = std::min(deviceClip.x + deviceClip.width, double(size.x) + 1.0);
    double bottom = std::min(deviceClip.y + deviceClip.height, double(size.y) + 1.0);
    // NaN edges clip everything.
    if (!(right > left))
        right = left = 0.0;
    // An inverted or empty range gives a zero-sized clip at 0, which hides all drawing.
    if (!(bottom > top))
        bottom = top = 0.0;
    m_clip = RectT<double>(left, top, right - left, bottom - top);
    m_hasClip = true;
    m_clipApplied = false;
}

void LGDIRendererOffscreenSurface::ClearClip()
{
    m_hasClip = false;
    m_clipApplied = false;
}

} // namespace VX
