#pragma once

#include "VXFramework/Application/PointWithModifiersParam.h"

namespace VX
{

// The direction of a wheel event, as its code.
namespace WheelCode
{
constexpr int32_t Down = 0;
constexpr int32_t Up = 1;
constexpr int32_t Left = 2;
constexpr int32_t Right = 3;
} // namespace WheelCode

// One wheel step at a pointer position: code 0 down, 1 up, 2 and 3 horizontal. Pooled.
class LMouseWheelParam : public LPointWithModifiersParam
{
public:
    static void Create(RCPtr<LMouseWheelParam>& out, int32_t px, int32_t py, int32_t modifiers, int32_t code);

    LMouseWheelParam(int32_t px, int32_t py, int32_t mods, int32_t c)
        : LPointWithModifiersParam(px, py, mods, 0), code(c)
    {
    }

    // The modifiers text followed by "  direction: up" (any code but 0) or "down".
    String ToString() const override;

    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    int32_t code = 0;
};

} // namespace VX
