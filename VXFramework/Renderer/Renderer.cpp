/*
 * Builds the concrete renderer for a kind and keeps the bookkeeping every back end shares.
 * RenderStart and RenderFinish treat m_contexts as a strict stack. The clip functions work only on
 * the top context's RenderState and its deque of saved copies. Each PushClip copies the whole
 * state before changing it, so one PopClip undoes origin, clip, stencil, factor and the stencil
 * flag together.
 */
#include "VXFramework/Renderer/Renderer.h"

#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/Renderer/D3D9/D3D9Renderer.h"
#include "VXFramework/Renderer/FontRenderer/FreetypeFontRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLGlyphRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLRenderer.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"

#include <cmath>
#include <stdexcept>

namespace VX
{

VXRESULT LRenderer::Create(RCPtr<LRenderer>& out, int32_t type, const RectT<int32_t>& clientRect,
                           const RCPtr<IWindowSurface>& window)
{
    // The cases follow RendererType's values.
    switch (type)
    {
    case RendererTypeOpenGL:
    {
        // One glyph renderer draws and measures for the text engine.
        const RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
        const RCPtr<LFontRenderer> text(new LFreetypeFontRenderer(glyphs, glyphs));
        out = RCPtr<LRenderer>(new LGLRenderer(text, window));
        return S_OK;
    }
    case RendererTypeGDIPlus:
        out = RCPtr<LRenderer>(new LGDIRenderer());
        return S_OK;
    case RendererTypeD3D9:
        out = RCPtr<LRenderer>(new LD3D9Renderer());
        return S_OK;
    default:
        // An unknown kind returns no result code; the exception is the only report, and out is
        // left as it was.
        VX_THROW(std::domain_error, "");
    }
}

LRenderContextInfo* LRenderer::GetTopContext() const
{
    // The raw pointer stays usable while m_contexts holds the context.
    return m_contexts.empty() ? nullptr : m_contexts.back().Get();
}

VXRESULT LRenderer::SetViewport(const RectT<int32_t>& rect)
{
    if (LRenderContextInfo* context = GetTopContext())
        context->SetViewport(rect);
    return S_OK;
}

VXRESULT LRenderer::SetStencil(const RCPtr<LStencil>& stencil)
{
    if (LRenderContextInfo* context = GetTopContext())
        context->GetState().stencil = stencil;
    return S_OK;
}

VXRESULT LRenderer::RenderStart(const RCPtr<LRenderContextInfo>& context)
{
    if (!context)
        VX_THROW(std::runtime_error, "Render context is NULL");
    // Scans the whole stack, not just the top, so a context is never nested inside itself; the
    // throw comes before the push, leaving the stack unchanged.
    for (const RCPtr<LRenderContextInfo>& c : m_contexts)
        if (c.Get() == context.Get())
            VX_THROW(std::runtime_error, "Render context reentered.");
    m_contexts.push_back(context);
    return S_OK;
}

VXRESULT LRenderer::RenderFinish(const RCPtr<LRenderContextInfo>& context)
{
    // Contexts are compared by pointer; an empty stack or a different top raises before anything
    // is popped.
    if (m_contexts.empty() || m_contexts.back().Get() != context.Get())
        VX_THROW(std::runtime_error, "RenderFinish context does not match RenderStart context");
    m_contexts.pop_back();
    return S_OK;
}

void LRenderer::PushClip()
{
    if (LRenderContextInfo* context = GetTopContext())
        context->GetSavedStates().push_back(context->GetState());
}

void LRenderer::PushClip(const PointT<double>& offset)
{
    LRenderContextInfo* context = GetTopContext();
    // With no saved state the call is ignored, so it only takes effect inside an earlier PushClip.
    if (!context || context->GetSavedStates().empty())
        return;
    context->GetSavedStates().push_back(context->GetState());
    // For example, offset (2.6, -1.4) rounds to (3, -1); a clip at x 10, y 5 then becomes x 7, y
    // 6, the same place on screen.
    const PointT<double> rounded(std::round(offset.x), std::round(offset.y));
    TranslateOrigin(rounded);
    RenderState& state = context->GetState();
    state.clip.x -= rounded.x;
    state.clip.y -= rounded.y;
}

void LRenderer::PushClip(const RectT<double>& frame, const RectT<double>& clip,
                         const RCPtr<LStencil>& stencil, bool relative)
{
    LRenderContextInfo* context = GetTopContext();
    if (!context)
        return;
    RenderState& state = context->GetState();
    // A relative frame is already in current coordinates; an absolute one is made relative by
    // subtracting the origin, e.g. origin (30,40) and corner (50,60) give delta (20,20).
    PointT<double> delta(frame.x, frame.y);
    if (!relative)
    {
        delta.x -= state.origin.x;
        delta.y -= state.origin.y;
    }
    delta = PointT<double>(std::round(delta.x), std::round(delta.y));

    // The state is saved before any change so PopClip restores exactly this; state refers to the
    // live state, not the deque entry.
    context->GetSavedStates().push_back(state);

    RectT<double> r = clip;
    if (relative)
    {
        // The clip is cut to the frame and then to the current clip, all still in the old
        // coordinates.
        RectT<double>::Intersect(r, r, frame);
        RectT<double>::Intersect(r, r, state.clip);
        // A frame outside the clip leaves nothing to draw. Its negative extent would be turned
        // around by Normalize into the gap between the two rectangles.
        if (r.width < 0)
            r.width = 0;
        if (r.height < 0)
            r.height = 0;
    }
    // In absolute mode the clip is taken as given and only normalized.
    r.Normalize();

    // For example, in relative mode frame (10,20,100,50), clip (0,0,200,200) and the default clip
    // give r (10,20,100,50); the origin then moves by (10,20), and the shift below makes the clip
    // (0,0,100,50).
    SetClipRect(r);
    TranslateOrigin(delta);
    if (relative)
    {
        // The clip was set before the origin moved, so it is shifted here by the same delta to
        // stay on the same pixels.
        state.clip.x -= delta.x;
        state.clip.y -= delta.y;
    }

    if (stencil)
    {
        // When an outer level already set a stencil, a clone of the new one is installed instead
        // of the object itself; only the first stencil level sets the flag.
        if (state.stencilActive)
        {
            SetStencil(stencil->Clone());
        }
        else
        {
            SetStencil(stencil);
            state.stencilActive = true;
        }
    }
}

void LRenderer::PopClip()
{
    LRenderContextInfo* context = GetTopContext();
    if (!context || context->GetSavedStates().empty())
        return;
    // The state is copied by value because pop_back destroys the element that a reference would
    // point to.
    const RenderState saved = context->GetSavedStates().back();
    context->GetSavedStates().pop_back();
    RenderState& state = context->GetState();
    // The origin moves back by the difference through the virtual TranslateOrigin, so overrides
    // see the move.
    TranslateOrigin(PointT<double>(saved.origin.x - state.origin.x, saved.origin.y - state.origin.y));
    state.factor = saved.factor;
    // Clip and stencil also go through the virtuals; a null saved stencil clears the stencil.
    SetClipRect(saved.clip);
    SetStencil(saved.stencil);
    state.stencilActive = saved.stencilActive;
}

void LRenderer::SetClipRect(const RectT<double>& rect)
{
    if (LRenderContextInfo* context = GetTopContext())
        context->GetState().clip = rect;
}

void LRenderer::TranslateOrigin(const PointT<double>& delta)
{
    if (LRenderContextInfo* context = GetTopContext())
    {
        context->GetState().origin.x += delta.x;
        context->GetState().origin.y += delta.y;
    }
}

} // namespace VX
