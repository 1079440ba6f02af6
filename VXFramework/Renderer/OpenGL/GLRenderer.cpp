/*
 * The OpenGL renderer. It makes its context current on the window it was made for and creates an
 * LGLRenderContextInfo for each drawing target. Between RenderStart and RenderFinish it draws
 * fixed-function primitives into the framebuffer of the context on top of the stack. m_drawing is
 * the state every draw shares: Current() is null unless a frame is bound, so draw calls outside a
 * frame do nothing. Clip and origin live in the base renderer's state; ApplyScissor turns the clip
 * into the GL scissor box, and TranslateOrigin mirrors origin moves into the modelview matrix.
 * Path and rectangle geometry can be compiled into display lists cached per source, and bitmaps
 * into cached textures. These caches are purged when the last frame ends and enough time has
 * passed.
 */
#include "VXFramework/Renderer/OpenGL/GLRenderer.h"

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Renderer/OpenGL/GLExtension.h"
#include "VXFramework/Renderer/OpenGL/GLPolygon.h"
#include "VXFramework/Renderer/RenderHost.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace VX
{

namespace
{

void SetColor(const RGBAColor& color)
{
    glColor4f(color.red, color.green, color.blue, color.alpha);
}

// Undoes a matrix push when the drawing between throws.
struct MatrixGuard
{
    // Pushes the current matrix stack, which during a frame is the modelview, since RenderStart
    // and SetViewport both leave that mode selected.
    MatrixGuard() { glPushMatrix(); }
    ~MatrixGuard() { glPopMatrix(); }
    // Not copyable, so each push is popped exactly once.
    MatrixGuard(const MatrixGuard&) = delete;
    MatrixGuard& operator=(const MatrixGuard&) = delete;
};

// DrawPath hands points.data() to glVertexPointer with stride 0, which only works if each point is
// two adjacent floats with no padding.
static_assert(sizeof(PointT<float>) == 2 * sizeof(float), "points are sent as packed float pairs");

} // namespace

// m_lastPurge starts at construction time, so the first purge comes no earlier than PurgePeriod
// after the renderer is made.
LGLRenderer::LGLRenderer(const RCPtr<LFontRenderer>& textEngine, const RCPtr<IWindowSurface>& window)
    : m_window(window), m_textEngine(textEngine), m_lastPurge(GetRenderMilliseconds())
{
    // A window that is not a GL context provider leaves m_provider null, and then no context is
    // found.
    m_provider = dynamic_cast<Platform::IGLContextProvider*>(window.Get());
    Platform::IGLContext* gl = GetGLContext();
    // Construction fails rather than leaving a renderer with nothing to draw with.
    if (!gl)
        VX_THROW(std::runtime_error, "The window has no OpenGL context.");
    if (!gl->MakeCurrent())
        VX_THROW(std::runtime_error, "The OpenGL context cannot be made current: " + gl->GetLastError());
    // The fixed-function state is set up once here, while the new context is current.
    InitGLState();
}

LGLRenderer::~LGLRenderer()
{
    // GL objects are freed while this renderer's context is current.
    MakeCurrent();
    // The scratch texture is only made by PresentRenderContext, so zero means it was never
    // created.
    if (m_scratchTexture)
        glDeleteTextures(1, &m_scratchTexture);
    // The caches and the text engine's atlases go with the members, the context still current;
    // the window, and so the context, goes last.
}

bool LGLRenderer::MakeCurrent()
{
    // Inside a frame the context stays on the surface drawn (one context serves every window).
    if (m_drawing)
        if (auto* top = static_cast<LGLRenderContextInfo*>(GetTopContext()))
            if (Platform::IGLContext* gl = top->GetGLContext())
                return gl->MakeCurrent();
    // Outside a frame, or when the top context no longer has a GL context, the renderer's own
    // context is used; the result is false when that context is missing or refuses.
    Platform::IGLContext* gl = GetGLContext();
    return gl && gl->MakeCurrent();
}

void LGLRenderer::InitGLState()
{
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    // Texturing is on by default here, but RenderStart turns it off for each frame.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The normal alpha blend. PresentRenderContext switches to a plain copy for one quad and then
    // restores this.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // Pixel rows are read with no padding to four bytes, so image widths that are not a multiple
    // of four upload correctly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha of at most 1/255 (one 8-bit step) are discarded, so fully transparent
    // texels leave the target untouched.
    glAlphaFunc(GL_GREATER, 0.003921569f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Scissoring stays on for good; ApplyScissor moves the box to follow the current clip.
    glEnable(GL_SCISSOR_TEST);
    // Errors left by the state calls are cleared first, so they are not taken for a failed version
    // query.
    DrainGLErrors();
    GLint major = 0;
    GLint minor = 0;
    // GL_MAJOR_VERSION exists only from GL 3.0. On older contexts the query raises an error and
    // leaves the zeros, which are drained right after.
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    DrainGLErrors();
    // Image copies are core from 4.3, or come from the ARB extension on 3.x. For example, 4.2
    // without the extension gives false, and 3.3 with it gives true.
    m_canCopyImages = major > 4 || (major == 4 && minor >= 3) ||
                      (major >= 3 && HasGLExtension(GetGLExtensions(), "GL_ARB_copy_image"));
    // InitRenderContextInfo runs this setup again only while the flag is false.
    m_stateReady = true;
}

// Null outside a frame, or when RenderStart could not bind a framebuffer; every draw method checks
// this and returns early.
LGLRenderContextInfo* LGLRenderer::Current()
{
    return m_drawing ? static_cast<LGLRenderContextInfo*>(GetTopContext()) : nullptr;
}

VXRESULT LGLRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t& lineHeight, int32_t& ascent,
                                     int32_t& descent)
{
    // Without a text engine there are no metrics; the outputs are left untouched.
    if (!m_textEngine)
        return E_FAIL;
    // Made current first so any GL work the engine does goes to this renderer's context.
    MakeCurrent();
    return m_textEngine->GetFontMetrics(font, lineHeight, ascent, descent);
}

RectT<float> LGLRenderer::MeasureText(const String& text, const ConstRCPtr<LFont>& font)
{
    if (!m_textEngine)
        return RectT<float>(0, 0, 0, 0);
    MakeCurrent();
    return m_textEngine->MeasureText(text, font);
}

VXRESULT LGLRenderer::InitRenderContextInfo(const RectT<int32_t>& viewport,
                                            const RCPtr<IWindowSurface>& window, int32_t offscreen,
                                            RCPtr<LRenderContextInfo>& out)
{
    // The new context's constructor asks the driver for its maximum size, which needs a current
    // context; failing that, creation throws rather than returning an error code.
    Platform::IGLContext* own = GetGLContext();
    if (!own || !own->MakeCurrent())
        VX_THROW(std::runtime_error,
                 "The OpenGL context cannot be made current: " + (own ? own->GetLastError() : std::string()));
    // A window of its own (not the one the renderer was made for) draws with the renderer's
    // context moved onto its surface; one that cannot take it cannot be drawn by this renderer.
    Platform::IGLContextProvider* provider = m_provider;
    // A null window, the renderer's own window, or a window that is not a provider all keep the
    // renderer's provider.
    if (window && window.Get() != m_window.Get())
        if (auto* other = dynamic_cast<Platform::IGLContextProvider*>(window.Get()))
        {
            // When the window cannot take the shared context, E_FAIL is returned and out is left
            // unchanged.
            if (!other->ShareGLContext(*own))
                return E_FAIL;
            provider = other;
        }
    // The renderer's window is passed as owner, so it lives as long as this context.
    out =
        RCPtr<LRenderContextInfo>(new LGLRenderContextInfo(viewport, window, offscreen, provider, m_window));
    if (!m_stateReady)
        InitGLState();
    return S_OK;
}

VXRESULT LGLRenderer::SetViewport(const RectT<int32_t>& rect)
{
    LRenderer::SetViewport(rect);
    // Outside a frame only the base state is recorded; RenderStart applies it to GL when drawing
    // begins.
    if (!m_drawing)
        return S_OK;
    // The framebuffer object is the viewport: drawing starts at its corner.
    glViewport(0, 0, rect.width, rect.height);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The viewport is read back so the size the driver accepted is used. Top is 0 and bottom is
    // the height, so y grows downward: with 800x600, (0,0) is the top-left and (800,600) the
    // bottom-right.
    glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    return S_OK;
}

VXRESULT LGLRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    // The base renderer pushes the context first, so GetTopContext returns it from here on.
    LRenderer::RenderStart(context);
    auto* gl = dynamic_cast<LGLRenderContextInfo*>(context.Get());
    // m_drawing is false for a non-GL context, a context that cannot be made current, or no
    // framebuffer (empty viewport). S_OK is still returned and the draws become no-ops, but the
    // context is on the stack, so RenderFinish must still be called.
    m_drawing = gl && gl->MakeCurrent() && gl->BindFramebuffer();
    if (!m_drawing)
        return S_OK;
    try
    {
        SetViewport(gl->GetViewport());
        // Each context brings its own origin: the matrix is set from its state, not inherited.
        glMatrixMode(GL_MODELVIEW);
        // This push is balanced by the pop in RenderFinish.
        glPushMatrix();
        glLoadIdentity();
        const PointT<double>& origin = gl->GetState().origin;
        glTranslated(origin.x, origin.y, 0);
        ApplyScissor(CurrentClip());
        // Texturing is on only while a textured quad is drawn.
        glDisable(GL_TEXTURE_2D);
    }
    catch (...)
    {
        // The base stack is popped again so a throw leaves no context pushed for a frame that
        // never started.
        m_drawing = false;
        LRenderer::RenderFinish(context);
        throw;
    }
    return S_OK;
}

VXRESULT LGLRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    // Only the top context can be finished. The base call handles the mismatch, and none of the GL
    // cleanup below runs.
    if (GetTopContext() != context.Get())
        return LRenderer::RenderFinish(context); // raises: not the context on top
    if (m_drawing)
    {
        auto* gl = static_cast<LGLRenderContextInfo*>(context.Get());
        // Errors pending from the frame are cleared so they do not carry into the next one.
        DrainGLErrors();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        // An offscreen drawing is only flushed, since it stays in its texture for
        // DrawRenderContext; a window's drawing is copied out and presented.
        if (gl->GetOffscreen() != 0)
            glFlush();
        else
            gl->SwapLayerBuffers();
        DrainGLErrors();
    }
    LRenderer::RenderFinish(context);
    m_drawing = false;

    // With nested frames, the frame below is made current and bound again, and its viewport and
    // clip are restored.
    if (auto* below = dynamic_cast<LGLRenderContextInfo*>(GetTopContext()))
    {
        // Back to the frame underneath: its framebuffer, viewport and clip.
        m_drawing = below->MakeCurrent() && below->BindFramebuffer();
        if (m_drawing)
        {
            SetViewport(below->GetViewport());
            ApplyScissor(CurrentClip());
        }
        return S_OK;
    }
    // Unsigned subtraction still gives elapsed time across a wrap of the millisecond counter: last
    // 4294967000 and now 200 give 496.
    const uint32_t now = GetRenderMilliseconds();
    // Purging waits until no frame is open, so nothing a frame is drawing with is freed.
    if (GetContextCount() == 0 && now - m_lastPurge > PurgePeriod)
    {
        m_lastPurge = now;
        PurgeCaches();
    }
    return S_OK;
}

void LGLRenderer::PurgeCaches()
{
    // Made current because the cached GL objects must be freed in this context.
    MakeCurrent();
    const auto purge = [](auto& cache)
    {
        // Purge gets the mark recorded at the previous purge, and the clock at this purge becomes
        // the mark for the next one.
        cache.Purge(cache.GetPurgeMark());
        cache.SetPurgeMark(cache.GetClock());
    };
    purge(m_bitmapTextures);
    purge(m_fillLists);
    purge(m_outlineLists);
    purge(m_lineLists);
    purge(m_polylineLists);
    purge(m_rectLists);
    ++m_statistics.purges;
}

RectT<int32_t> LGLRenderer::ScissorBox(const RectT<double>& rect, int32_t viewportWidth,
                                       int32_t viewportHeight)
{
    // Whole pixels, halves away from zero; cut in doubles, so the clip that covers everything
    // (edges near +-5e15) does not wrap when it becomes a box.
    const auto round = [](double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); };
    // Rounding sends halves away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
    double x = round(rect.x);
    // Scissor rows count from the bottom. With a viewport height of 600, a rect at y 100 and
    // height 50 gives y = 600 - 150 = 450.
    double y = round(double(viewportHeight) - (rect.y + rect.height));
    double w = round(rect.width);
    double h = round(rect.height);
    // Parts left of or below the viewport are cut off: x -10 with width 30 becomes x 0 with width
    // 20.
    if (x < 0)
    {
        w += x;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        y = 0;
    }
    // An empty, NaN or out-of-range box becomes one pixel just right of the viewport, so nothing
    // inside it is drawn.
    if (!(w >= 1) || !(h >= 1) || !(x < 2147483647.0) || !(y < 2147483647.0))
        return RectT<int32_t>(viewportWidth, 0, 1, 1);
    // The size is capped at the int32 maximum, so the clip that covers everything still converts.
    return RectT<int32_t>(int32_t(x), int32_t(y), DoubleToLong(std::min(w, 2147483647.0)),
                          DoubleToLong(std::min(h, 2147483647.0)));
}

void LGLRenderer::ApplyScissor(const RectT<double>& rect)
{
    LRenderContextInfo* context = GetTopContext();
    // Outside a frame nothing is set; RenderStart applies the clip once drawing begins.
    if (!m_drawing || !context)
        return;
    const RectT<int32_t>& viewport = context->GetViewport();
    const RectT<int32_t> box = ScissorBox(rect, viewport.width, viewport.height);
    glScissor(box.x, box.y, box.width, box.height);
}

// The clip is stored relative to the origin, and adding the origin gives viewport coordinates.
// With no context the result is an empty rectangle.
RectT<double> LGLRenderer::CurrentClip()
{
    LRenderContextInfo* context = GetTopContext();
    if (!context)
        return RectT<double>();
    const RenderState& state = context->GetState();
    return RectT<double>(state.clip.x + state.origin.x, state.clip.y + state.origin.y, state.clip.width,
                         state.clip.height);
}

void LGLRenderer::SetClipRect(const RectT<double>& rect)
{
    LRenderer::SetClipRect(rect);
    ApplyScissor(CurrentClip());
}

void LGLRenderer::TranslateOrigin(const PointT<double>& delta)
{
    LRenderer::TranslateOrigin(delta);
    // The modelview follows origin moves only during a frame; otherwise RenderStart builds it from
    // the state's origin.
    if (m_drawing && (delta.x != 0.0 || delta.y != 0.0))
        glTranslatef(float(delta.x), float(delta.y), 0.0f);
}

void LGLRenderer::DrawLine(const PointT<float>& from, const PointT<float>& to, const RGBAColor& color,
                           float width)
{
    if (!Current())
        return;
    glLineWidth(width);
    SetColor(color);
    glBegin(GL_LINES);
    glVertex2f(from.x, from.y);
    glVertex2f(to.x, to.y);
    glEnd();
}

void LGLRenderer::DrawRect(const RectT<int32_t>& rect, const RGBAColor& color, float width)
{
    if (!Current())
        return;
    glLineWidth(width);
    SetColor(color);
    RectT<double> r = rect.ToDouble();
    r.Normalize();
    // Five vertices, with the last returning to the first corner, so the outline closes.
    glBegin(GL_LINE_STRIP);
    glVertex2d(r.x, r.y);
    glVertex2d(r.x + r.width, r.y);
    glVertex2d(r.x + r.width, r.y + r.height);
    glVertex2d(r.x, r.y + r.height);
    glVertex2d(r.x, r.y);
    glEnd();
}

void LGLRenderer::FillRect(const RectT<int32_t>& rect, const RGBAColor& color, bool blend)
{
    LGLRenderContextInfo* context = Current();
    if (!context)
        return;
    RectT<double> r = rect.ToDouble();
    r.Normalize();
    // Without blending the colour is ignored and the rectangle is cleared. glClear ignores the
    // modelview, so the origin is added by hand and the scissor is narrowed to the rectangle, then
    // put back to the clip.
    if (!blend)
    {
        // Cleared to transparent black, within the rectangle only.
        const PointT<double>& origin = context->GetState().origin;
        ApplyScissor(RectT<double>(r.x + origin.x, r.y + origin.y, r.width, r.height));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ApplyScissor(CurrentClip());
        return;
    }
    SetColor(color);
    // A bound texture would modulate the colour, so texturing is turned off for the plain quad.
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glVertex2d(r.x, r.y);
    glVertex2d(r.x + r.width, r.y);
    glVertex2d(r.x + r.width, r.y + r.height);
    glVertex2d(r.x, r.y + r.height);
    glEnd();
}

void LGLRenderer::DrawFilledRect(const RectT<int32_t>& rect, const RGBAColor& fill, const RGBAColor& border,
                                 float width)
{
    // Fully transparent parts are skipped. The fill is drawn first so the border lies on top of
    // it.
    if (fill.alpha > 0)
        FillRect(rect, fill, true);
    if (border.alpha > 0)
        DrawRect(rect, border, width);
}

template <class Cache, class Source, class Body>
void LGLRenderer::WithList(Cache& cache, Source& source, bool keepCached, ListCache* other, Body body)
{
    RCPtr<LGLDisplayList> list;
    if (keepCached)
    {
        // The changed flag is used up here: read, then cleared, so the next call reuses the cached
        // list.
        const bool changed = source.IsChanged();
        source.SetChanged(false);
        // Fill and outline caches are paired. The other cache will read the flag as already
        // cleared, so its entry for this source is dropped now.
        if (changed && other)
            other->Invalidate(source.GetHandle());
        RCPtr<LGLDisplayList>* slot = cache.GetEntry(source, changed);
        // A cached list is replayed and the body does not run.
        if (*slot)
        {
            (*slot)->Call(0, 1);
            return;
        }
        *slot = LGLDisplayList::Create(1);
        list = *slot;
        // If the list cannot be opened, the body draws directly below.
        if (list->BeginList(0) < 0)
            list = nullptr;
        else
            ++m_statistics.compiledLists;
    }
    else
    {
        // When not caching, the entries in both caches are dropped, so a later cached draw cannot
        // replay a list made from an older state of the source.
        cache.Invalidate(source.GetHandle());
        if (other)
            other->Invalidate(source.GetHandle());
    }
    if (!list)
    {
        body();
        return;
    }
    // The list is closed whatever the body does, so GL never stays in compile mode.
    struct EndGuard
    {
        LGLDisplayList* list;
        ~EndGuard() { list->EndList(); }
    };
    {
        EndGuard guard{list.Get()};
        body();
    }
    // The list is only compiled while the body runs, so it is replayed to draw this call too.
    list->Call(0, 1);
}

void LGLRenderer::DrawColorRects(ColorRectListT<float>& list, const PointT<double>& offset, bool keepCached)
{
    if (!Current())
        return;
    MatrixGuard matrix;
    glTranslatef(float(offset.x), float(offset.y), 0.0f);
    WithList(m_rectLists, list, keepCached, nullptr,
             [&]
             {
                 // Drawn in reverse, so the first rectangle ends up on top. Scaling happens before
                 // the rectangle is rounded to whole units.
                 for (int32_t i = list.GetCount() - 1; i >= 0; --i)
                 {
                     RectT<float> r = list.GetRect(i);
                     r.x *= list.GetScaleX();
                     r.width *= list.GetScaleX();
                     r.y *= list.GetScaleY();
                     r.height *= list.GetScaleY();
                     FillRect(r.ToLong(), RGBAColor(list.GetColor(i)), true);
                 }
             });
}

void LGLRenderer::DrawPath(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                           const PointT<float>& scale, bool keepCached, ListCache& cache, GLenum mode)
{
    if (!Current())
        return;
    MatrixGuard matrix;
    glTranslatef(offset.x, offset.y, 0.0f);
    glScalef(scale.x, scale.y, 1.0f);
    glDisable(GL_TEXTURE_2D);
    // The colour is set outside the list, so a cached list replays with the colour of each call.
    SetColor(color);
    WithList(cache, polyline, keepCached, nullptr,
             [&]
             {
                 glLineWidth(polyline.GetLineWidth());
                 const std::vector<PointT<float>>& points = polyline.GetPoints();
                 // With no points the list records only the line width.
                 if (points.empty())
                     return;
                 glEnableClientState(GL_VERTEX_ARRAY);
                 // Vertex arrays are read when the list compiles, so a cached list keeps its own
                 // copy of the points.
                 glVertexPointer(2, GL_FLOAT, 0, points.data());
                 glDrawArrays(mode, 0, GLsizei(points.size()));
                 glDisableClientState(GL_VERTEX_ARRAY);
             });
}

void LGLRenderer::DrawLines(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                            const PointT<float>& scale, bool keepCached)
{
    // GL_LINES joins points in pairs; with an odd count the last point is ignored.
    DrawPath(polyline, color, offset, scale, keepCached, m_lineLists, GL_LINES);
}

void LGLRenderer::DrawPolyline(PolylineT<float>& polyline, const RGBAColor& color,
                               const PointT<float>& offset, const PointT<float>& scale, bool keepCached)
{
    // GL_LINE_STRIP connects each point to the next.
    DrawPath(polyline, color, offset, scale, keepCached, m_polylineLists, GL_LINE_STRIP);
}

void LGLRenderer::DrawPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    if (!Current())
        return;
    MatrixGuard matrix;
    glTranslatef(offset.x, offset.y, 0.0f);
    glScalef(scale.x, scale.y, 1.0f);
    SetColor(color);
    glLineWidth(polyline.GetLineWidth());
    WithList(m_outlineLists, polyline, keepCached, &m_fillLists,
             [&]
             {
                 // The strip closes only if the last point repeats the first.
                 glBegin(GL_LINE_STRIP);
                 for (const PointT<float>& p : polyline.GetPoints())
                     glVertex2f(p.x, p.y);
                 glEnd();
             });
}

void LGLRenderer::FillPolygon(PolylineT<float>& polyline, const RGBAColor& color, const PointT<float>& offset,
                              const PointT<float>& scale, bool keepCached)
{
    if (!Current())
        return;
    MatrixGuard matrix;
    glTranslatef(offset.x, offset.y, 0.0f);
    glScalef(scale.x, scale.y, 1.0f);
    SetColor(color);
    glDisable(GL_TEXTURE_2D);
    WithList(m_fillLists, polyline, keepCached, &m_outlineLists,
             [&]
             {
                 // Tessellation runs inside the list, so a cached fill replays without
                 // tessellating again.
                 CGLPolygon polygon;
                 polygon.Tessellate(polyline);
             });
}

void LGLRenderer::DrawText(const String& text, const ConstRCPtr<LFont>& font, const PointT<int32_t>& position,
                           const RGBAColor& color)
{
    if (!m_textEngine || text.IsEmpty() || !Current())
        return;
    SetColor(color);
    const PointT<double> point(position.x, position.y);
    // The engine draws at 0,0, so the origin is moved to the text position and the guard moves it
    // back.
    TranslateOrigin(point);
    // The origin goes back even when the text's font cannot be resolved and the engine raises.
    struct OriginGuard
    {
        LGLRenderer* renderer;
        PointT<double> point;
        ~OriginGuard() { renderer->TranslateOrigin(PointT<double>(-point.x, -point.y)); }
    } guard{this, point};
    m_textEngine->RenderText(text, font, m_textEngine->GetMeasuringProcessor(), 0, 0.0f,
                             LGlyphProcessor::DrawFlags);
    m_textEngine->GetTextBounds();
}

void LGLRenderer::DrawBitmap(const ConstRCPtr<LBitmap>& bitmap, const RectT<int32_t>& rect, ResizeType type)
{
    if (!bitmap)
        VX_THROW_FAILED(E_INVALIDARG);
    const RectT<int32_t>& source = bitmap->GetRect();
    const bool oneToOne = source.width == rect.width && source.height == rect.height;
    // The resize type is checked only when the sizes differ, and before Current, so a bad type
    // raises even outside a frame.
    if (!oneToOne && type != ResizeTypeStretch && type != ResizeTypeTile && type != ResizeTypeCenter)
        VX_THROW(std::logic_error, "Invalid ResizeType passed to DrawBitmap!");
    if (!Current())
        return;

    RCPtr<LGLTexture>* slot = m_bitmapTextures.GetEntry(bitmap, false);
    Image* image = bitmap->GetImage();
    // A cached texture is stale when the image's generation has moved on since it was loaded.
    const bool stale = *slot && image && (*slot)->GetGeneration() != image->GetGeneration();
    if (!*slot || !(*slot)->IsValid() || stale)
    {
        *slot = RCPtr<LGLTexture>(new LGLTexture());
        (*slot)->LoadBitmap(bitmap);
        ++m_statistics.loadedTextures;
    }
    const RCPtr<LGLTexture> texture = *slot;
    if (oneToOne && CopyOpaqueBitmap(*texture, source, rect))
        return;
    glColor4f(1, 1, 1, 1);
    float sl = float(source.x);
    float st = float(source.y);
    float sr = float(source.x) + float(source.width);
    float sb = float(source.y) + float(source.height);
    const ResizeType kind = oneToOne ? ResizeTypeStretch : type;
    if (kind == ResizeTypeStretch)
    {
        // Scaled, the filter would blend the source's edge texels with their neighbours outside
        // it (another slice, or past the picture): samples stay half a texel inside, so a strip
        // one texel across shows that texel all the way, as cairo draws it.
        if (source.width > 0 && source.width != rect.width)
        {
            // For example, a 10-texel-wide source starting at 10 and drawn 40 wide samples from
            // 10.5 to 19.5.
            sl += 0.5f;
            sr -= 0.5f;
        }
        if (source.height > 0 && source.height != rect.height)
        {
            st += 0.5f;
            sb -= 0.5f;
        }
    }
    switch (kind)
    {
    case ResizeTypeStretch:
        texture->DrawQuad(sl, st, sr, sb, float(rect.x), float(rect.y), float(rect.x) + float(rect.width),
                          float(rect.y) + float(rect.height));
        break;
    case ResizeTypeTile:
    {
        // A source without extent would never advance: nothing to tile.
        if (source.width <= 0 || source.height <= 0)
            break;
        // The ends are computed in 64 bits so they do not overflow near the int32 maximum. Each
        // tile is full size, so with rect width 25 and source width 10, tiles start at 0, 10 and
        // 20, and the last one covers 20..30.
        const int64_t right = int64_t(rect.x) + rect.width;
        const int64_t bottom = int64_t(rect.y) + rect.height;
        for (int64_t x = rect.x; x < right; x += source.width)
            for (int64_t y = rect.y; y < bottom; y += source.height)
                texture->DrawQuad(sl, st, sr, sb, float(x), float(y), float(x + source.width),
                                  float(y + source.height));
        break;
    }
    default:
    {
        // Centring uses integer division: rect x 0, width 100 and source width 30 give 35. A
        // source larger than the rect gets a negative offset and overhangs on both sides.
        const float x = float(rect.x + (rect.width - source.width) / 2);
        const float y = float(rect.y + (rect.height - source.height) / 2);
        texture->DrawQuad(sl, st, sr, sb, x, y, x + float(source.width), y + float(source.height));
        break;
    }
    }
}

bool LGLRenderer::CopyOpaqueBitmap(LGLTexture& texture, const RectT<int32_t>& source,
                                   const RectT<int32_t>& rect)
{
    // A quad of an opaque image, white, one texel per pixel at whole-pixel places, blended over
    // anything, gives the image's pixels exactly: so does a copy, without rasterising.
    LGLRenderContextInfo* context = Current();
    // Small images are drawn normally; copying starts at CopyMinPixels.
    if (!m_canCopyImages || !context || int64_t(rect.width) * int64_t(rect.height) < CopyMinPixels)
        return false;
    const int32_t fbWidth = context->GetFramebufferWidth();
    const int32_t fbHeight = context->GetFramebufferHeight();
    const RectT<int32_t>& viewport = context->GetViewport();
    // Framebuffer pixels equal viewport pixels only when the viewport matches the framebuffer's
    // size.
    if (!context->GetColorTexture() || viewport.width != fbWidth || viewport.height != fbHeight)
        return false;
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // The modelview must be the identity apart from translation. The indices with i % 5 == 0 (0,
    // 5, 10 and 15) are the diagonal.
    for (int32_t i = 0; i < 16; ++i)
        if (i != 12 && i != 13 && m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    // The translation must be whole pixels, and small enough that the int64 conversions below are
    // exact.
    if (m[12] != std::floor(m[12]) || m[13] != std::floor(m[13]) || std::fabs(m[12]) > 1e9f ||
        std::fabs(m[13]) > 1e9f)
        return false;
    if (!texture.IsOpaque())
        return false;
    const float imageWidth = texture.GetImageWidth();
    const float imageHeight = texture.GetImageHeight();
    if (source.x < 0 || source.y < 0 || float(int64_t(source.x) + source.width) > imageWidth ||
        float(int64_t(source.y) + source.height) > imageHeight)
        return false;
    // Without the row-copy texture there is nothing to copy from.
    const GLuint rows = texture.GetRowCopyTexture();
    if (!rows)
        return false;

    // The target in framebuffer pixels, rows counted from the bottom, cut by the scissor box.
    const int64_t left = int64_t(rect.x) + int64_t(m[12]);
    const int64_t top = int64_t(rect.y) + int64_t(m[13]);
    int64_t x0 = left;
    int64_t x1 = left + rect.width;
    // For example, fbHeight 600, top 100 and height 50 give rows 450 to 500.
    int64_t y0 = int64_t(fbHeight) - (top + rect.height);
    int64_t y1 = int64_t(fbHeight) - top;
    GLint box[4] = {0, 0, fbWidth, fbHeight};
    if (glIsEnabled(GL_SCISSOR_TEST))
        glGetIntegerv(GL_SCISSOR_BOX, box);
    // Cut to the scissor box and the framebuffer.
    x0 = std::max<int64_t>({x0, box[0], 0});
    y0 = std::max<int64_t>({y0, box[1], 0});
    x1 = std::min<int64_t>({x1, int64_t(box[0]) + box[2], fbWidth});
    y1 = std::min<int64_t>({y1, int64_t(box[1]) + box[3], fbHeight});
    ++m_statistics.copiedBitmaps;
    // A target that is wholly clipped counts as done, with nothing to draw.
    if (x0 >= x1 || y0 >= y1)
        return true;
    // Image row r lies at copy row (height - 1 - r); the pixel at framebuffer row y shows image row
    // source.y + (fbHeight - 1 - y - top).
    const int64_t srcX = int64_t(source.x) + (x0 - left);
    // For example, imageHeight 50, source.y 0, fbHeight 600, top 100 and y0 450 give srcY 0:
    // bottom row 450 shows image row 49, which is copy row 0.
    const int64_t srcY = y0 + (int64_t(imageHeight) - source.y - fbHeight + top);
    DrainGLErrors();
    glCopyImageSubData(rows, GL_TEXTURE_2D, 0, GLint(srcX), GLint(srcY), 0, context->GetColorTexture(),
                       GL_TEXTURE_2D, 0, GLint(x0), GLint(y0), 0, GLsizei(x1 - x0), GLsizei(y1 - y0), 1);
    // On an error the copy path is switched off for the renderer's lifetime, and the count is
    // taken back.
    if (glGetError() != GL_NO_ERROR)
    {
        // Not copied: drawn from now on.
        DrainGLErrors();
        m_canCopyImages = false;
        --m_statistics.copiedBitmaps;
        return false;
    }
    return true;
}

VXRESULT LGLRenderer::DrawRenderContext(const RCPtr<LRenderContextInfo>& source, const PointT<int32_t>& point,
                                        const RectT<int32_t>& sourceRect)
{
    auto* context = dynamic_cast<LGLRenderContextInfo*>(source.Get());
    // Only offscreen contexts keep a drawing that can be read as a texture.
    if (!context || context->GetOffscreen() == 0)
        return E_INVALIDARG;
    if (!Current() || !context->GetColorTexture())
        return E_FAIL;
    const float w = float(context->GetFramebufferWidth());
    const float h = float(context->GetFramebufferHeight());
    const float s0 = float(sourceRect.x) / w;
    const float s1 = float(sourceRect.x + sourceRect.width) / w;
    // Texture rows count from the bottom, so t is flipped: h 600, y 0 and height 100 give t0 1 and
    // t1 about 0.833.
    const float t0 = (h - float(sourceRect.y)) / h;
    const float t1 = (h - float(sourceRect.y) - float(sourceRect.height)) / h;
    const float px = float(point.x);
    const float py = float(point.y);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, context->GetColorTexture());
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(px, py);
    glTexCoord2f(s0, t1);
    glVertex2f(px, py + float(sourceRect.height));
    glTexCoord2f(s1, t1);
    glVertex2f(px + float(sourceRect.width), py + float(sourceRect.height));
    glTexCoord2f(s1, t0);
    glVertex2f(px + float(sourceRect.width), py);
    glEnd();
    // Unbinding the texture and turning texturing off again leaves the state other draws expect.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    return S_OK;
}

VXRESULT LGLRenderer::PresentRenderContext(const RCPtr<LRenderContextInfo>& target,
                                           const PointT<int32_t>& point)
{
    auto* context = dynamic_cast<LGLRenderContextInfo*>(target.Get());
    if (!context || context->GetOffscreen() == 0)
        return E_INVALIDARG;
    // RenderStart pushes the context even when it cannot draw, so the guard finishes it on every
    // return.
    RenderStart(target);
    struct FinishGuard
    {
        LGLRenderer* renderer;
        const RCPtr<LRenderContextInfo>& context;
        ~FinishGuard() { renderer->RenderFinish(context); }
    } finish{this, target};
    if (!m_drawing)
        return E_FAIL;
    const RectT<int32_t>& viewport = context->GetViewport();
    const RectT<double> frame = viewport.ToDouble();
    // The clip is opened to the whole frame so the shifted copy can cover all of it.
    PushClip(frame, frame, nullptr, false);
    // The drawing moves by the point: it is copied aside first, as a texture cannot be read while
    // it is drawn into.
    const int32_t w = context->GetFramebufferWidth();
    const int32_t h = context->GetFramebufferHeight();
    if (!m_scratchTexture)
        glGenTextures(1, &m_scratchTexture);
    glBindTexture(GL_TEXTURE_2D, m_scratchTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The whole bound framebuffer is copied into the scratch texture, which is made on first use.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, w, h, 0);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    // Pixels are replaced with source values, alpha included, not blended.
    glBlendFunc(GL_ONE, GL_ZERO);
    const float px = float(point.x);
    const float py = float(point.y);
    glBegin(GL_QUADS);
    // The copied rows are bottom-up, so t 1 goes at the top edge.
    glTexCoord2f(0, 1);
    glVertex2f(px, py);
    glTexCoord2f(0, 0);
    glVertex2f(px, py + float(h));
    glTexCoord2f(1, 0);
    glVertex2f(px + float(w), py + float(h));
    glTexCoord2f(1, 1);
    glVertex2f(px + float(w), py);
    glEnd();
    // Restores the blend function set by InitGLState.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    DrainGLErrors();
    PopClip();
    return S_OK;
}

} // namespace VX
