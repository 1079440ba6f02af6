#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Renderer/PushClipParams.h"
#include "VXFramework/Renderer/Renderer.h"

namespace VX
{

// Pushes one clip state on construction and pops it on destruction.
class CAutoClip
{
public:
    // Plain flavour.
    explicit CAutoClip(const RCPtr<LRenderer>& renderer);
    // The flavour of the record; an unknown one raises and pushes nothing.
    CAutoClip(const RCPtr<LRenderer>& renderer, const PushClipParams& params);
    // Clip-rectangle flavour, relative.
    CAutoClip(const RCPtr<LRenderer>& renderer, const RectT<double>& frame, const RectT<double>& clip,
              const RCPtr<LStencil>& stencil);
    CAutoClip(const RCPtr<LRenderer>& renderer, const RectT<double>& frame, const RectT<double>& clip,
              const RCPtr<LStencil>& stencil, bool relative);
    CAutoClip(const CAutoClip&) = delete;
    CAutoClip& operator=(const CAutoClip&) = delete;
    ~CAutoClip();

private:
    RCPtr<LRenderer> m_renderer;
};

} // namespace VX
