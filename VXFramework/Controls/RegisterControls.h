#pragma once

// The framework's controls, and how a control class is written (the kit, in ControlBase/Control/Control.h).
// A class derives from LControl or one of these controls, with the constructor (parent, name).
// - Notifications: a class that handles some calls CreateLevel(this) in its Initialize, after its
//   base's Initialize (a failed base result is returned at once), and registers its entries on the
//   level it gets there, all in that one place. The base offers every notification to the levels
//   most derived first, stops at an answer but Handled::No, clears a pair from every level on unregister
//   and pins the control while a handler runs; no class overrides ReceiveNotification or
//   UnregisterNotification, and no class keeps its handler in a member (GetLevel<T>() finds it).
//   A registration the class cannot do without goes through Require(result, VX_FUNCTION),
//   which raises the failed-result exception.
// - Create parameters: GetCreateParams() reads Flag, Integer, Number and Text with the shared rules.
// - Children: FindPart<T>(name) for an optional child; RequirePart<T>(name, VX_FUNCTION) for one the
//   class cannot work without: missing or of another class, it raises a Runtime Error that takes
//   the half-made control out of its parent.
// - Names: notification ids come from ControlBase/Control/Nids.h (Nid::LeftClick...), pointer numbers from
//   ControlBase/Control/InputTypes.h (MouseButtonLeft, DragMove...).
// - Hooks (OnIdle, OnConditionChange, the On... pointer hooks) run with the control pinned by the
//   base; an operation others call that may drop the last reference pins itself.
// - Drag, drop and scroll-animation state lives in an object the base makes on first use, so a
//   control that is never dragged carries one pointer for it.

#include "VXFramework/ControlBase/Skin/ControlCreateFunction.h"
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

// Hands every type name this layer builds (the core controls and every family under Controls/),
// in the framework's registration order, to the registration function (the control factory's);
// stops at and returns the first negative result, else 0. The program's start-up calls it once and
// fails when it fails.
using ControlTypeRegistrar = std::function<VXRESULT(const char16_t* name, ControlCreateFunction create)>;
VXRESULT RegisterCoreControls(const ControlTypeRegistrar& registrar);

} // namespace VX
