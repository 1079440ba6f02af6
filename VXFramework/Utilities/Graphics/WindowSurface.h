#pragma once

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>

namespace VX
{

// The pixels of a native window as a render context shows its drawing in it. It lives in this
// bottom layer so that the window layer, which implements it (an SDL window surface), and the
// renderers, which present through it, can both see it; tests record what reaches it.
class IWindowSurface : public virtual LRefCountedObject
{
public:
    // The window surface's size in pixels now; it can differ from the drawing's after a resize.
    virtual PointT<int32_t> GetSize() = 0;
    // Copies each rectangle of the image to the same place in the window and shows them. pixels is
    // 32-bit premultiplied ARGB, stride in bytes; every rectangle lies inside both the image and the
    // window's size.
    virtual void Present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                         const RectT<int32_t>* rects, int32_t count) = 0;
};

} // namespace VX
