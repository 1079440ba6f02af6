#pragma once

#include "VXFramework/ControlBase/ControlCreateFunction.h"
#include "VXFramework/ObjectBase/Result.h"

#include <functional>

namespace VX
{

// One type name of this layer's controls and the function that builds its class.
struct ControlTypeEntry
{
    const char16_t* name;
    ControlCreateFunction create;
};

// Hands every type name this layer builds, in the framework's registration order, to the
// registration function (the control factory's); stops at and returns the first negative result,
// else 0.
using ControlTypeRegistrar = std::function<VXRESULT(const char16_t* name, ControlCreateFunction create)>;
VXRESULT RegisterCoreControls(const ControlTypeRegistrar& registrar);

} // namespace VX
