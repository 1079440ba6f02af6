#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

class LRenderer;

// The one renderer the process shares for measuring text while no window has a renderer of its
// own (text layout asks it through the LMeasurementRenderer interface, like any renderer): a cairo
// renderer that never draws. Made on first use.
const RCPtr<LRenderer>& GetMeasuringRenderer();

} // namespace VX
