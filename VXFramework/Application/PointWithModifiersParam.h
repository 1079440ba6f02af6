#pragma once

#include <cstddef>

#include "VXFramework/Application/PointParam.h"
#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

// A pointer position with the modifier mask (Ctrl 0x1, Shift 0x8, Alt 0x40) and the pointer's
// index. Made at a high rate, so its memory comes from a pool of its own.
class LPointWithModifiersParam : public LPointParam
{
public:
    static void Create(RCPtr<LPointWithModifiersParam>& out, int32_t px, int32_t py, int32_t modifiers,
                       int32_t pointerIndex);

    LPointWithModifiersParam() = default;
    LPointWithModifiersParam(int32_t px, int32_t py, int32_t mods, int32_t index)
        : LPointParam(px, py), modifiers(mods), pointerIndex(index)
    {
    }

    // The point text followed by "  modifiers: 0x%08x".
    String ToString() const override;

    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    int32_t modifiers = 0;
    int32_t pointerIndex = 0;
};

} // namespace VX
