#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>

namespace VX
{

// A stencil carried by the render state. The looks of the controls make them; the renderers here
// only carry them along.
class LStencil : public virtual LRefCountedObject
{
public:
    static RCPtr<LStencil> Create(const PointT<int32_t>& size);
    // A new stencil of the same width and height, its rectangle again at (0, 0).
    RCPtr<LStencil> Clone() const;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const RectT<int32_t>& GetRect() const { return m_rect; }
    void SetRect(const RectT<int32_t>& rect) { m_rect = rect; }

private:
    explicit LStencil(const PointT<int32_t>& size);

    int32_t m_width;
    int32_t m_height;
    RectT<int32_t> m_rect;
};

} // namespace VX
