#pragma once

#include "VXFramework/Renderer/RenderContextInfo.h"

namespace VX
{

// The recording renderer's context: the base context, 4096 x 4096 at most.
class LRecordingRenderContextInfo : public LRenderContextInfo
{
public:
    using LRenderContextInfo::LRenderContextInfo;

    PointT<int32_t> GetMaxSize() const override { return PointT<int32_t>(4096, 4096); }
};

} // namespace VX
