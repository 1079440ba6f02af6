/*
 * Keeps the renderer's clip stack paired within a scope. Each constructor makes one PushClip call
 * on the renderer it holds, and the destructor makes one PopClip call, so leaving the scope by
 * return or by exception undoes the push.
 */
#include "VXFramework/Renderer/AutoClip.h"

#include "VXFramework/ObjectBase/Exception.h"

#include <stdexcept>

namespace VX
{

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer) : m_renderer(renderer)
{
    m_renderer->PushClip();
}

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer, const PushClipParams& params) : m_renderer(renderer)
{
    switch (params.flavor)
    {
    // The flavour numbers select a PushClip overload: 0 is plain, 1 is the rectangle with a
    // stencil, and 2 is the offset.
    case 0:
        m_renderer->PushClip();
        break;
    case 1:
        m_renderer->PushClip(params.frame, params.clip, params.stencil, params.relative);
        break;
    case 2:
        m_renderer->PushClip(params.offset);
        break;
    default:
        // When the constructor throws, the destructor never runs, so no PopClip follows for a push
        // that did not happen.
        VX_THROW(std::runtime_error, "Unknown PushClip flavor");
    }
}

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer, const RectT<double>& frame, const RectT<double>& clip,
                     const RCPtr<LStencil>& stencil)
    : CAutoClip(renderer, frame, clip, stencil, true)
{
}

CAutoClip::CAutoClip(const RCPtr<LRenderer>& renderer, const RectT<double>& frame, const RectT<double>& clip,
                     const RCPtr<LStencil>& stencil, bool relative)
    : m_renderer(renderer)
{
    m_renderer->PushClip(frame, clip, stencil, relative);
}

CAutoClip::~CAutoClip()
{
    m_renderer->PopClip();
}

} // namespace VX
