/*
 * Creates and formats pointer payloads whose memory comes from a pool that is made on first use
 * and kept for the whole run. Create is the allocating entry point: its new expression goes
 * through the class's operator new into that pool, and a failed allocation leaves the output null
 * instead of throwing.
 */
#include "VXFramework/Application/PointWithModifiersParam.h"

#include "VXFramework/Utilities/Storage/ReuseAllocator.h"

#include <new>

namespace VX
{

namespace
{

// Never destroyed: a payload released during static destruction still finds its pool.
ReuseAllocator<LPointWithModifiersParam, 32>& PointPool()
{
    static auto* pool = new ReuseAllocator<LPointWithModifiersParam, 32>();
    return *pool;
}

} // namespace

void LPointWithModifiersParam::Create(RCPtr<LPointWithModifiersParam>& out, int32_t px, int32_t py,
                                      int32_t modifiers, int32_t pointerIndex)
{
    try
    {
        out = RCPtr<LPointWithModifiersParam>(new LPointWithModifiersParam(px, py, modifiers, pointerIndex));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
}

String LPointWithModifiersParam::ToString() const
{
    // For x 3, y 4 and Ctrl with Shift (0x9) this gives "point(3, 4)  modifiers: 0x00000009".
    return LPointParam::ToString() + String::FromFormat(u"  modifiers: 0x%08x", unsigned(modifiers));
}

void* LPointWithModifiersParam::operator new(size_t size)
{
    return PointPool().Allocate(size);
}

void LPointWithModifiersParam::operator delete(void* memory) noexcept
{
    PointPool().Free(memory);
}

} // namespace VX
