#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/Utilities/Storage/Cache.h"
#include "VXFramework/Utilities/Storage/HashedList.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace VX
{

// The renderer the updater draws with, on cairo image surfaces, following the conventions of the
// drawing library the framework was made for: shapes without antialiasing, pixel centres on whole
// coordinates (strokes are offset by half a pixel), nearest-neighbour bitmap scaling, text through
// fontconfig and cairo's FreeType faces at 96 dots per inch.
//
// The origin is added to every coordinate here instead of being a cairo transform, and coordinates
// are limited to +-2^22 before cairo sees them: its fixed-point numbers overflow at about 2^23. The
// clip is kept per surface in device pixels. Bitmaps are prepared once per target size and kept in
// a cache that forgets what was not drawn for a purge period; polylines keep their figures while
// their owners ask for it.
class LGDIRenderer : public LRenderer
{
public:
    // A bitmap prepared for one target size: premultiplied pixels ready to copy.
    class LCachedBitmap : public virtual LRefCountedObject
    {
    public:
        // pixelsOf: the bitmap whose image the surface shows in place (kept alive with it), or null
        // for a copy. padded: its edge pixels reach beyond it (a one-pixel strip stretched).
        LCachedBitmap(cairo_surface_t* surface, uint32_t generation,
                      const ConstRCPtr<LBitmap>& pixelsOf = nullptr, bool padded = false)
            : m_surface(surface), m_generation(generation), m_pixelsOf(pixelsOf), m_padded(padded)
        {
        }
        LCachedBitmap(const LCachedBitmap&) = delete;
        LCachedBitmap& operator=(const LCachedBitmap&) = delete;
        ~LCachedBitmap() override { cairo_surface_destroy(m_surface); }
        cairo_surface_t* GetSurface() const { return m_surface; }
        // The source image's generation it was made from.
        uint32_t GetGeneration() const { return m_generation; }
        bool IsPadded() const { return m_padded; }

    private:
        cairo_surface_t* m_surface;
        uint32_t m_generation;
        ConstRCPtr<LBitmap> m_pixelsOf;
        bool m_padded;
    };

    // The figures of a polyline for one way of drawing it.
    class LGraphicsPath : public virtual LRefCountedObject
    {
    public:
        enum Kind : int32_t
        {
            Segments,
            OpenFigure,
            ClosedFigure,
        };
        LGraphicsPath(Kind kind, std::vector<std::vector<PointT<float>>> figures)
            : m_kind(kind), m_figures(std::move(figures))
        {
        }
        Kind GetKind() const { return m_kind; }
        const std::vector<std::vector<PointT<float>>>& GetFigures() const { return m_figures; }

    private:
        Kind m_kind;
        std::vector<std::vector<PointT<float>>> m_figures;
    };

    // The bitmap cache's key: the bitmap (kept alive by the key), the target size and the resize
    // type (one bitmap drawn stretched and tiled at one size needs two prepared forms).
    template <int Bits> struct CashableBitmapDescriptor
    {
        ConstRCPtr<LBitmap> bitmap;
        int32_t width = 0;
        int32_t height = 0;
        int32_t resizeType = 0;

        bool operator==(const CashableBitmapDescriptor& other) const
        {
            return bitmap.Get() == other.bitmap.Get() && width == other.width && height == other.height &&
                   resizeType == other.resizeType;
        }
        static CashableBitmapDescriptor GetSelf(const CashableBitmapDescriptor& descriptor)
        {
            return descriptor;
        }
        // Bits 4 and up of the address of the image behind the bitmap.
        static uint32_t GetHashBits(const CashableBitmapDescriptor& descriptor)
        {
            return GetBits<Bits, 4>(LBitmap::GetHandle(descriptor.bitmap));
        }
    };

    using BitmapCache =
        PurgableObjectCache<LCachedBitmap, CashableBitmapDescriptor<8>, CashableBitmapDescriptor<8>,
                            &CashableBitmapDescriptor<8>::GetSelf, 8,
                            &CashableBitmapDescriptor<8>::GetHashBits>;
    using PathCache = PurgableObjectCache<LGraphicsPath, PolylineT<float>, int32_t,
                                          &PolylineT<float>::GetHandle, 8, &GetBits<8, 4, int32_t>>;

    // Prepared bitmaps are purged at the first RenderFinish more than this many milliseconds after
    // the previous purge.
    static constexpr int32_t PurgePeriod = 300000;

    // What the caches did, for tests and benchmarks.
    struct Statistics
    {
        int32_t preparedBitmaps = 0;
        int32_t builtPaths = 0;
    };

    LGDIRenderer();
    ~LGDIRenderer() override;

    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override;
    RectT<float> MeasureText(const String& text, const ConstRCPtr<LFont>& font) override;
    // The hinted glyphs' ink as DrawText lays them out: after the leading padding of 1/6 em, at the
    // text scale; an inkless text (blanks) has width 0.
    bool MeasureTextInk(const String& text, const ConstRCPtr<LFont>& font, RectT<float>& ink) override;
    bool MeasureTextPen(const String& text, const ConstRCPtr<LFont>& font, float& start, float& end) override;
    RendererType GetRendererType() override { return RendererTypeGDIPlus; }
    VXRESULT InitRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                                   int32_t offscreen, RCPtr<LRenderContextInfo>& out) override;
    VXRESULT RenderStart(const RCPtr<LRenderContextInfo>& context) override;
    VXRESULT RenderFinish(const RCPtr<LRenderContextInfo>& context) override;
    void DrawText(const String& text, const ConstRCPtr<LFont>& font, const PointT<int32_t>& position,
                  const RGBAColor& color) override;
    void DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width) override;
    void FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend) override;
    void DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill, const RGBAColor& border,
                        float width) override;
    void DrawColorRects(ColorRectListT<float>& list, const PointT<double>& offset, bool keepCached) override;
    void DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                  float width) override;
    void DrawLines(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                   const PointT<float>& scale, bool keepCached) override;
    void DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                      const PointT<float>& scale, bool keepCached) override;
    void DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    void FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                     const PointT<float>& scale, bool keepCached) override;
    // Raises without a current context, and for an unknown resize type when the sizes differ.
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect, ResizeType type) override;
    VXRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& point,
                               const RectT<int32_t>& sourceRect) override;
    VXRESULT PresentRenderContext(const RCPtr<LRenderContextInfo>& context,
                                  const PointT<int32_t>& point) override;
    void SetClipRect(const RectT<double>& rect) override;
    void TranslateOrigin(const PointT<double>& delta) override;

    float GetTextScale() const { return m_textScale; }
    const RCPtr<LGDIRenderContextInfo>& GetCurrentContext() const { return m_current; }
    const BitmapCache& GetBitmapCache() const { return m_bitmapCache; }
    const PathCache& GetPathCache() const { return m_pathCache; }
    const Statistics& GetStatistics() const { return m_statistics; }

private:
    cairo_t* Graphics();
    PointT<double> DeviceOrigin();
    void DrawPath(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                  const PointT<float>& scale, bool keepCached, LGraphicsPath::Kind kind, bool fill);
    RCPtr<LCachedBitmap> PrepareBitmap(const ConstRCPtr<LBitmap>& bitmap, int32_t width, int32_t height,
                                       ResizeType type);

    float m_textScale = 1.0f;
    RCPtr<LGDIRenderContextInfo> m_current;
    int32_t m_screenDpi = 96;
    BitmapCache m_bitmapCache{256};
    PathCache m_pathCache{256};
    uint32_t m_lastPurgeTime;
    Statistics m_statistics;
};

} // namespace VX
