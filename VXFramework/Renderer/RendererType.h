#pragma once

#include <cstdint>

namespace VX
{

// The kinds of renderer LRenderer::Create makes.
enum RendererType : int32_t
{
    RendererTypeOpenGL = 0,
    RendererTypeGDIPlus = 1,
    RendererTypeD3D9 = 2,
};

} // namespace VX
