#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

class LControl;
class LControlDescriptor;

// Creates a control of one registered type as a child of parent (none for a root control), named
// and built from the descriptor, and hands it back in control.
using ControlCreateFunction = void (*)(RCPtr<LControl>& control, LControl* parent,
                                       const LControlDescriptor& descriptor);

} // namespace VX
