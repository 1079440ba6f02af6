#pragma once

#include "VXFramework/Application/PointWithModifiersParam.h"

namespace VX
{

// A mouse button pressed or released: the button (1 left, 2 middle, 4 right), 1 on the second
// press of a double click and the release after it, and the buttons still down. Pooled.
class LMouseButtonParam : public LPointWithModifiersParam
{
public:
    static void Create(RCPtr<LMouseButtonParam>& out, int32_t button, int32_t px, int32_t py,
                       int32_t modifiers, int32_t doubleClick, int32_t buttons, int32_t pointerIndex);

    LMouseButtonParam(int32_t b, int32_t px, int32_t py, int32_t mods, int32_t dbl, int32_t down,
                      int32_t index)
        : LPointWithModifiersParam(px, py, mods, index), button(b), doubleClick(dbl), buttons(down)
    {
    }

    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    int32_t button = 0;
    int32_t doubleClick = 0;
    int32_t buttons = 0;
};

} // namespace VX
