// A control's tool tip: made from the current skin's "toolTip" descriptor as a child of the control
// when the root window makes the control the tip's owner, and sent away when it stops being one.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/ToolTipBox.h"

namespace VX
{

VXRESULT LControl::ShowToolTip(bool show)
{
    RCPtr<LControl> self(this);
    const String tipName(u"toolTip");
    if (!show)
    {
        // Every tip this control made goes (a quick hover in and out may have made two).
        for (int32_t i = m_children.GetCount() - 1; i >= 0; --i)
        {
            if (i >= m_children.GetCount())
                continue;
            RCPtr<LControl> child = m_children.GetAt(uint32_t(i), ChildControlList::Insertion);
            if (auto* tip = dynamic_cast<IToolTipBox*>(child.Get()); tip && child->GetName() == tipName)
                tip->Dismiss();
        }
        return S_OK;
    }
    const String text = GetToolTipText();
    if (text.IsEmpty())
        return S_OK;
    const RCPtr<LControlFactory>& factory = LControlServices::Get().GetControlFactory();
    if (!factory)
        return S_OK;
    const RCPtr<LControlDescriptor>& descriptor = factory->FindControlDescriptor(tipName);
    if (!descriptor)
        return S_OK; // a skin without tips shows none
    const RCPtr<LControl> child = LControlServices::Get().CreateControl(descriptor, this);
    auto* tip = dynamic_cast<IToolTipBox*>(child.Get());
    if (!tip)
        return S_OK;
    child->SetText(text);
    return tip->PlaceAtCursor();
}

} // namespace VX
