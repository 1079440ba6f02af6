#pragma once

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// Points of a logical font height given in pixels at 96 dots per inch (the sign is ignored).
float PointsFromLogicalHeight(int32_t logicalHeight);

// The system's user-interface font: the family fontconfig chooses for "sans-serif", at the size of
// the usual icon-title font (12 pixels, 9 points), with the style bits of the match (1 bold,
// 2 italic). E_FAIL with empty outputs when fontconfig has no answer.
VXRESULT GetSystemFont(String& face, float& size, int32_t& style);

} // namespace VX
