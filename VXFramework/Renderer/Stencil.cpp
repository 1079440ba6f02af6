/*
 * Creates counted stencils whose rectangle starts as the whole size at (0, 0); Clone keeps the
 * size but not a later SetRect.
 */
#include "VXFramework/Renderer/Stencil.h"

namespace VX
{

LStencil::LStencil(const PointT<int32_t>& size)
    : m_width(size.x), m_height(size.y), m_rect(0, 0, size.x, size.y)
{
}

RCPtr<LStencil> LStencil::Create(const PointT<int32_t>& size)
{
    return RCPtr<LStencil>(new LStencil(size));
}

RCPtr<LStencil> LStencil::Clone() const
{
    return Create(PointT<int32_t>(m_width, m_height));
}

} // namespace VX
