#pragma once

#include "VXFramework/Renderer/RenderContextInfo.h"

namespace VX
{

// The placeholder renderer's context: the base context with nothing added.
class LD3D9RenderContextInfo : public LRenderContextInfo
{
public:
    using LRenderContextInfo::LRenderContextInfo;

    // 0 x 0.
    PointT<int32_t> GetMaxSize() const override { return PointT<int32_t>(0, 0); }
};

} // namespace VX
