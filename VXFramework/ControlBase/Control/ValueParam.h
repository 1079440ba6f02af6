#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <cstddef>

namespace VX
{

// A control's value: normalised 0..1 and scaled over the control's range. Pooled.
class LValueParam : public virtual LRefCountedObject
{
public:
    static void Create(RCPtr<LValueParam>& out, double normalized, double scaled);

    LValueParam(double n, double s) : normalized(n), scaled(s) {}

    // "ValueParam = %lf" with the normalised value.
    String ToString() const override;

    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    double normalized = 0.0;
    double scaled = 0.0;
};

} // namespace VX
