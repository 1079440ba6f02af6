#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

class LMenuDescriptor;

// What a control asks of the popup it makes from the skin's "contextMenu" descriptor: show a copy
// of this menu, then open at the pointer. The popup menu implements it.
class IMenuPopupBox
{
public:
    virtual ~IMenuPopupBox() = default;
    virtual VXRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu) = 0;
    virtual VXRESULT PlaceNearAnchor() = 0;
};

} // namespace VX
