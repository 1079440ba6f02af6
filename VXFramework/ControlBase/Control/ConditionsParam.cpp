/*
 * Makes pooled LConditionsParam objects: the class's new and delete go through one shared
 * ReuseAllocator, and Create turns an allocation failure into a null pointer rather than an
 * exception.
 */
#include "VXFramework/ControlBase/Control/ConditionsParam.h"

#include "VXFramework/Utilities/Storage/ReuseAllocator.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <new>

namespace VX
{

namespace
{

ReuseAllocator<LConditionsParam, 4>& Pool()
{
    // Built on first use and never deleted, so a delete during static destruction still finds the
    // pool.
    static auto* pool = new ReuseAllocator<LConditionsParam, 4>();
    return *pool;
}

} // namespace

void LConditionsParam::Create(RCPtr<LConditionsParam>& out, int32_t oldConditions, int32_t newConditions,
                              const PointT<double>& pressPoint)
{
    try
    {
        out = RCPtr<LConditionsParam>(new LConditionsParam(oldConditions, newConditions, pressPoint));
    }
    catch (const std::bad_alloc&)
    {
        // Callers test for null instead; the LControl constructor does and then throws.
        out = nullptr;
    }
}

String LConditionsParam::ToString() const
{
    return String::FromFormat(u"(%g, %g)", pressPoint.x, pressPoint.y);
}

void* LConditionsParam::operator new(size_t size)
{
    return Pool().Allocate(size);
}

void LConditionsParam::operator delete(void* memory) noexcept
{
    Pool().Free(memory);
}

} // namespace VX
