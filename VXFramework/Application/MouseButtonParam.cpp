/*
 * Serves mouse-button params from a shared reuse pool of 32 through class-level new and delete,
 * with Create turning a bad_alloc into a null out pointer.
 */
#include "VXFramework/Application/MouseButtonParam.h"

#include "VXFramework/Utilities/Storage/ReuseAllocator.h"

#include <new>

namespace VX
{

namespace
{

ReuseAllocator<LMouseButtonParam, 32>& ButtonPool()
{
    // The pool is made on the heap and never destroyed, so delete still reaches it for params
    // released while the program exits.
    static auto* pool = new ReuseAllocator<LMouseButtonParam, 32>();
    return *pool;
}

} // namespace

void LMouseButtonParam::Create(RCPtr<LMouseButtonParam>& out, int32_t button, int32_t px, int32_t py,
                               int32_t modifiers, int32_t doubleClick, int32_t buttons, int32_t pointerIndex)
{
    try
    {
        out = RCPtr<LMouseButtonParam>(
            new LMouseButtonParam(button, px, py, modifiers, doubleClick, buttons, pointerIndex));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
}

void* LMouseButtonParam::operator new(size_t size)
{
    return ButtonPool().Allocate(size);
}

void LMouseButtonParam::operator delete(void* memory) noexcept
{
    ButtonPool().Free(memory);
}

} // namespace VX
