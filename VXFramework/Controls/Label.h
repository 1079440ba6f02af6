#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

namespace VX
{

// Text and looks that never take the keyboard focus ("Framework.Label"). Most of a screen is made
// of labels, and other controls use them as parts.
class LLabel : public LControl
{
public:
    LLabel(const RCPtr<LControl>& parent, const String& name);
    ~LLabel() override;

    // Not focusable, whatever the skin says.
    VXRESULT PostInitialize() override;
    // The own text when it is cut off, else the "TOOLTIP" text.
    String GetToolTipText() const override;
};

} // namespace VX
