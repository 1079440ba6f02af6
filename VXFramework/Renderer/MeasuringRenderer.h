#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

class LRenderer;

// The process's renderer for measuring text while no window has a renderer of its own: a cairo
// renderer that never draws. Made on first use.
const RCPtr<LRenderer>& GetMeasuringRenderer();

} // namespace VX
