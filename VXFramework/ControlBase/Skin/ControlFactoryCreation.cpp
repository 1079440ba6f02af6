// The two factory operations that need the control itself: creating a window's top control by name
// and applying a new skin to an existing control.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

namespace VX
{

RCPtr<LControl> LControlFactory::CreateControl(const String& name, LRootWindow*)
{
    const RCPtr<LControlDescriptor>& descriptor = FindControlDescriptor(name);
    if (!descriptor)
        return nullptr;
    if (descriptor->GetLayout())
        descriptor->GetLayout()->m_isVisible = true;
    RCPtr<LControl> control;
    CreateControl(control, *descriptor, nullptr);
    return control;
}

VXRESULT LControlFactory::ReapplyDescriptor(const RCPtr<LControl>& control)
{
    if (!control)
        return E_INVALIDARG;
    const RCPtr<LControlDescriptor>& descriptor = FindControlDescriptor(control->GetName());
    if (!descriptor)
        return E_FAIL;
    if (descriptor->GetLayout())
        descriptor->GetLayout()->m_isVisible = true;
    return control->ApplyDescriptor(descriptor);
}

} // namespace VX
