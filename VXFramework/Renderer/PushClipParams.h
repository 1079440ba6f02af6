#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Renderer/Stencil.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>

namespace VX
{

// The arguments of one clip push: flavour 0 plain, 1 clip rectangle, 2 offset.
struct PushClipParams
{
    int32_t flavor = 0;
    RectT<double> frame;
    RectT<double> clip;
    RCPtr<LStencil> stencil;
    bool relative = false;
    PointT<double> offset;
};

} // namespace VX
