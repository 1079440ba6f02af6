#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Renderer/Stencil.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

namespace VX
{

// The drawing state of a render context: where (0, 0) lies, what may be drawn, the opacity factor
// and the stencil. The clip is in the coordinates of the current origin.
struct RenderState
{
    // Everything: the single-precision values of -5e15 and 1e16, held as doubles.
    static constexpr double DefaultClipStart = -5000000136282112.0;
    static constexpr double DefaultClipExtent = 10000000272564224.0;

    virtual ~RenderState() = default;

    PointT<double> origin{0.0, 0.0};
    RectT<double> clip{DefaultClipStart, DefaultClipStart, DefaultClipExtent, DefaultClipExtent};
    float factor = 1.0f;
    bool stencilActive = false;
    RCPtr<LStencil> stencil;
};

} // namespace VX
