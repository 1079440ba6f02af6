#pragma once

#include <cstdint>

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The payload of pointer events: a position in window or control coordinates.
class LPointParam : public virtual LRefCountedObject
{
public:
    LPointParam() = default;
    LPointParam(int32_t px, int32_t py) : x(px), y(py) {}

    // "point(x, y)".
    String ToString() const override;

    int32_t x = 0;
    int32_t y = 0;
};

} // namespace VX
