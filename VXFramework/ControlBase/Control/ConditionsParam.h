#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Graphics/Point.h"

#include <cstddef>
#include <cstdint>

namespace VX
{

// The condition masks of a control before and after its last change, and where the last press
// began. Each control keeps one and changes it in place for every change. Pooled.
class LConditionsParam : public virtual LRefCountedObject
{
public:
    static void Create(RCPtr<LConditionsParam>& out, int32_t oldConditions, int32_t newConditions,
                       const PointT<double>& pressPoint);

    LConditionsParam(int32_t o, int32_t n, const PointT<double>& p)
        : oldConditions(o), newConditions(n), pressPoint(p)
    {
    }

    // "(%g, %g)" with the press point.
    String ToString() const override;

    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    int32_t oldConditions = 0;
    int32_t newConditions = 0;
    PointT<double> pressPoint;
};

} // namespace VX
