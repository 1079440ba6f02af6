// The tool-tip owner of a root window: the control under the pointer that has a tip (or, marked
// USE_PARENT_TOOLTIP without a text of its own, its nearest ancestor with one). Presses, the wheel
// and keys take the tip away.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

namespace VX
{

void LRootWindow::UpdateToolTipOwner(const RCPtr<LControl>& hover)
{
    RCPtr<LControl> candidate = hover;
    if (candidate && candidate.Get() == m_captureControl.Get())
        candidate = nullptr;
    while (candidate && candidate->GetToolTipText().IsEmpty() && candidate->UsesParentToolTip())
        candidate = candidate->GetParent();
    if (candidate && candidate->GetToolTipText().IsEmpty())
        candidate = nullptr;
    if (candidate.Get() == m_toolTipOwner.Get())
        return;
    HideToolTip();
    m_toolTipOwner = candidate;
    if (candidate)
        candidate->ShowToolTip(true);
}

void LRootWindow::HideToolTip()
{
    // The owner stays: the tip comes back only when the pointer rests on another control.
    if (RCPtr<LControl> owner = m_toolTipOwner)
        owner->ShowToolTip(false);
}

void LRootWindow::ForgetToolTipOwner()
{
    HideToolTip();
    m_toolTipOwner = nullptr;
}

} // namespace VX
