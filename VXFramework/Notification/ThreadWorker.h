#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

// A task the retriggerable worker runs on its thread.
class LThreadWorker : public virtual LRefCountedObject
{
public:
    virtual VXRESULT DoWork(const ConstRCPtr<LRefCountedObject>& argument) = 0;
};

} // namespace VX
