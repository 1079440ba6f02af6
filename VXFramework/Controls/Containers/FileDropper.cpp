#include "VXFramework/Controls/Containers/FileDropper.h"

namespace VX
{

LFileDropper::LFileDropper(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LFileDropper::~LFileDropper() = default;

void LFileDropper::EndDrag()
{
    RCPtr<LControl> self(this);
    LControl::EndDrag();
    // Used for one drag only. A dropper at the top of a window has no parent to remove it: it
    // hides instead.
    if (const RCPtr<LControl> parent = GetParent())
        parent->ScheduleChildRemoval(self);
    else
        SetVisible(false);
}

void LFileDropper::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    if (conditions && (conditions->newConditions & ConditionLeftDragPending) &&
        !(conditions->oldConditions & ConditionLeftDragPending))
    {
        SetDragMode(DragAndDrop, 3);
        SetDragThreshold(0);
    }
}

VXRESULT LFileDropper::PostInitialize()
{
    SetNotFocusable(true);
    SetVisible(true);
    return S_OK;
}

} // namespace VX
