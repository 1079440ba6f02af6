/*
 * Value parameters take their memory from one shared reuse pool through class-level new and
 * delete. Create reports an allocation failure as a null pointer rather than throwing.
 */
#include "VXFramework/ControlBase/Control/ValueParam.h"

#include "VXFramework/Utilities/Storage/ReuseAllocator.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <new>

namespace VX
{

namespace
{

ReuseAllocator<LValueParam, 4>& Pool()
{
    // Allocated once and never destroyed, so deletes that run during static teardown still find
    // the pool.
    static auto* pool = new ReuseAllocator<LValueParam, 4>();
    return *pool;
}

} // namespace

void LValueParam::Create(RCPtr<LValueParam>& out, double normalized, double scaled)
{
    try
    {
        out = RCPtr<LValueParam>(new LValueParam(normalized, scaled));
    }
    catch (const std::bad_alloc&)
    {
        out = nullptr;
    }
}

String LValueParam::ToString() const
{
    return String::FromFormat(u"ValueParam = %lf", normalized);
}

void* LValueParam::operator new(size_t size)
{
    return Pool().Allocate(size);
}

void LValueParam::operator delete(void* memory) noexcept
{
    Pool().Free(memory);
}

} // namespace VX
