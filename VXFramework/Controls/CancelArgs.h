#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"

namespace VX
{

// The data of "NID_DIALOG_CLOSING": a receiver that wants the dialog to stay open sets cancel.
// Made fresh for every closing attempt and shared with the receivers.
class LCancelArgs : public virtual LRefCountedObject
{
public:
    static RCPtr<LCancelArgs> Create() { return RCPtr<LCancelArgs>(new LCancelArgs()); }

    bool cancel = false;

private:
    LCancelArgs() = default;
};

} // namespace VX
