#pragma once

#include "VXFramework/ObjectBase/Result.h"

namespace VX
{

// What a control asks of the tool tip it creates from the skin's "toolTip" descriptor: show
// itself at the pointer after its wait, or go. The tool-tip control implements it.
class IToolTipBox
{
public:
    virtual ~IToolTipBox() = default;
    virtual VXRESULT PlaceAtCursor() = 0;
    virtual VXRESULT Dismiss() = 0;
};

} // namespace VX
