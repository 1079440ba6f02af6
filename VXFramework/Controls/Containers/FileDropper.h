#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

namespace VX
{

// A control that exists to be dragged onto a drop target once and then go away
// ("Framework.FileDropper"). A left press switches it to drag and drop with no threshold, so the
// first movement carries it; when that drag ends, dropped or not, its parent removes it at its
// next idle pass. Visible from creation, never focusable. The drag stays within the program:
// files dragged in from other programs are not taken.
class LFileDropper : public LControl
{
public:
    LFileDropper(const RCPtr<LControl>& parent, const String& name);
    ~LFileDropper() override;

    void EndDrag() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    VXRESULT PostInitialize() override;
};

} // namespace VX
