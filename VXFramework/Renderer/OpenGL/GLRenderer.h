#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Platform/GLContext.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/FontRenderer/FontRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLDisplayList.h"
#include "VXFramework/Renderer/OpenGL/GLHeaders.h"
#include "VXFramework/Renderer/OpenGL/GLRenderContextInfo.h"
#include "VXFramework/Renderer/OpenGL/GLTexture.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/Utilities/Storage/Cache.h"

#include <cstdint>

namespace VX
{

// The OpenGL renderer: fixed-function OpenGL in a top-left pixel coordinate system, drawing into
// its contexts' framebuffer objects. Polylines and coloured rectangle lists are kept in display
// lists while their owners ask for it, bitmaps in textures keyed by their root image, polygons are
// filled through the GLU tessellator, and text goes through the text engine and its glyph atlas.
// The clip is the scissor box; stencils do not affect drawing.
//
// The window given must provide a GL context (Platform::IGLContextProvider); the renderer keeps it
// current on the user-interface thread while it draws, measures or frees GL objects. Further
// windows drawn by the same renderer take that context onto their own surfaces
// (IGLContextProvider::ShareGLContext), so its textures, lists and state serve them all.
class LGLRenderer : public LRenderer
{
public:
    using ListCache = PurgableObjectCache<LGLDisplayList, PolylineT<float>, int32_t,
                                          &PolylineT<float>::GetHandle, 8, &GetBits<8, 4, int32_t>>;
    using RectListCache = PurgableObjectCache<LGLDisplayList, ColorRectListT<float>, int32_t,
                                              &ColorRectListT<float>::GetHandle, 8, &GetBits<8, 4, int32_t>>;
    using TextureCache = PurgableObjectCache<LGLTexture, ConstRCPtr<LBitmap>, uintptr_t, &LBitmap::GetHandle,
                                             8, &GetBits<8, 4, uintptr_t>>;

    static constexpr int32_t ListCacheSize = 256;
    static constexpr int32_t TextureCacheSize = 64;
    // An opaque bitmap drawn one to one over at least this many pixels is copied, not drawn:
    // smaller ones cost less as a quad than the copy's wait for the drawing queued before it.
    static constexpr int64_t CopyMinPixels = 128 * 128;
    // Caches are purged at the end of an outermost frame this many milliseconds after the last purge.
    static constexpr uint32_t PurgePeriod = 300000;

    // What the caches did, for tests and benchmarks.
    struct Statistics
    {
        int32_t compiledLists = 0;
        int32_t loadedTextures = 0;
        int32_t purges = 0;
        // Opaque bitmaps drawn one to one by copying their pixels instead of drawing a quad.
        int32_t copiedBitmaps = 0;
    };

    // Raises a Runtime Error when the window gives no GL context or it cannot be made current.
    LGLRenderer(const RCPtr<LFontRenderer>& textEngine, const RCPtr<IWindowSurface>& window);
    ~LGLRenderer() override;

    VXRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                            int32_t& descent) override;
    RectT<float> MeasureText(const String& text, const ConstRCPtr<LFont>& font) override;
    RendererType GetRendererType() override { return RendererTypeOpenGL; }
    VXRESULT InitRenderContextInfo(const RectT<int32_t>& viewport, const RCPtr<IWindowSurface>& window,
                                   int32_t offscreen, RCPtr<LRenderContextInfo>& out) override;
    VXRESULT SetViewport(const RectT<int32_t>& rect) override;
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
    // A null bitmap raises E_INVALIDARG; an unknown resize type raises when the sizes differ.
    void DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect, ResizeType type) override;
    VXRESULT DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& point,
                               const RectT<int32_t>& sourceRect) override;
    VXRESULT PresentRenderContext(const RCPtr<LRenderContextInfo>& context,
                                  const PointT<int32_t>& point) override;
    void SetClipRect(const RectT<double>& rect) override;
    void TranslateOrigin(const PointT<double>& delta) override;

    // The scissor box for a rectangle in window pixels (GL counts rows from the bottom); an empty
    // one becomes a 1 x 1 box just right of the viewport. Returns x, y, width, height.
    static RectT<int32_t> ScissorBox(const RectT<double>& rect, int32_t viewportWidth,
                                     int32_t viewportHeight);
    void PurgeCaches();

    const RCPtr<LFontRenderer>& GetTextEngine() const { return m_textEngine; }
    // The context of the window the renderer was made for; null once that window let it go.
    Platform::IGLContext* GetGLContext() const { return m_provider ? m_provider->GetGLContext() : nullptr; }
    const Statistics& GetStatistics() const { return m_statistics; }
    ListCache& GetFillLists() { return m_fillLists; }
    ListCache& GetOutlineLists() { return m_outlineLists; }
    ListCache& GetLineLists() { return m_lineLists; }
    ListCache& GetPolylineLists() { return m_polylineLists; }
    RectListCache& GetRectLists() { return m_rectLists; }
    TextureCache& GetBitmapTextures() { return m_bitmapTextures; }

private:
    bool MakeCurrent();
    void InitGLState();
    void ApplyScissor(const RectT<double>& rect);
    // The current clip moved by the origin, in viewport pixels.
    RectT<double> CurrentClip();
    LGLRenderContextInfo* Current();
    // Compiles body into the source's list while the caller keeps it cached, then calls it.
    template <class Cache, class Source, class Body>
    void WithList(Cache& cache, Source& source, bool keepCached, ListCache* other, Body body);
    // Copies an opaque bitmap's pixels drawn one to one at rect; false when it must be drawn.
    bool CopyOpaqueBitmap(LGLTexture& texture, const RectT<int32_t>& source, const RectT<int32_t>& rect);
    void DrawPath(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                  const PointT<float>& scale, bool keepCached, ListCache& cache, GLenum mode);

    // Declared first so it goes last: it keeps the GL context alive while the caches free theirs.
    RCPtr<IWindowSurface> m_window;
    Platform::IGLContextProvider* m_provider = nullptr;
    RCPtr<LFontRenderer> m_textEngine;
    uint32_t m_lastPurge;
    ListCache m_fillLists{ListCacheSize};
    ListCache m_outlineLists{ListCacheSize};
    ListCache m_lineLists{ListCacheSize};
    ListCache m_polylineLists{ListCacheSize};
    RectListCache m_rectLists{ListCacheSize};
    TextureCache m_bitmapTextures{TextureCacheSize};
    bool m_stateReady = false;
    bool m_canCopyImages = false;
    // False while the frame cannot draw (no current context or framebuffer).
    bool m_drawing = false;
    GLuint m_scratchTexture = 0;
    Statistics m_statistics;
};

} // namespace VX
