/*
 * Serves mouse-wheel params from a shared reuse pool of 4 through class-level new and delete.
 * Create turns a bad_alloc into a null out pointer, and ToString adds the direction to the base
 * text.
 */
#include "VXFramework/Application/MouseWheelParam.h"

#include "VXFramework/Utilities/Storage/ReuseAllocator.h"

#include <new>

namespace VX
{

namespace
{

ReuseAllocator<LMouseWheelParam, 4>& WheelPool()
{
    static auto* pool = new ReuseAllocator<LMouseWheelParam, 4>();
    return *pool;
}

} // namespace

void LMouseWheelParam::Create(RCPtr<LMouseWheelParam>& out, int32_t px, int32_t py, int32_t modifiers,
                              int32_t code)
{
    try
    {
        out = RCPtr<LMouseWheelParam>(new LMouseWheelParam(px, py, modifiers, code));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
}

String LMouseWheelParam::ToString() const
{
    // Any nonzero code reads as up and zero as down.
    return LPointWithModifiersParam::ToString() +
           String::FromFormat(u"  direction: %s", code != 0 ? u"up" : u"down");
}

void* LMouseWheelParam::operator new(size_t size)
{
    return WheelPool().Allocate(size);
}

void LMouseWheelParam::operator delete(void* memory) noexcept
{
    WheelPool().Free(memory);
}

} // namespace VX
