#pragma once

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Controls/Values/ValueStepper.h"

#include <cstdint>

namespace VX
{

// A rotary value drawn as a film strip ("Framework.Knob"): the look list holds one look per
// position, up to its first empty entry, and the knob shows the look of its value. A look after
// that gap is the focus overlay, the one after it the disabled overlay: their client pictures are
// laid over every position look while the knob has the focus or is disabled.
// Dragging turns it, linearly (right or up turns it up; LINEAR_GESTURE_FULL_RANGE pixels for the
// whole range, Ctrl for fine steps by FINE_ADJUST_MULTIPLIER) or, with RADIAL_GESTURE_START_ANGLE
// or RADIAL_GESTURE_END_ANGLE (degrees clockwise from 12 o'clock), by the pointer's angle around
// its centre. The arrow keys and the wheel step one unit of its range (0..127).
class LKnob : public LControl
{
public:
    LKnob(const RCPtr<LControl>& parent, const String& name);
    ~LKnob() override;

    // Options an owner sets directly.
    bool m_applyPendingOnRelease = true;
    bool m_notifyValueOnRelease = false;

    bool IsRadial() const { return m_radial; }
    int32_t GetLinearFullRange() const { return m_linearFullRange; }
    double GetStartAngle() const { return m_startAngle; }
    double GetEndAngle() const { return m_endAngle; }
    double GetFineAdjustMultiplier() const { return m_fineAdjustMultiplier; }
    int32_t GetPositionCount() const { return m_positionCount; }
    int32_t GetFocusOverlayLook() const { return m_focusOverlayLook; }
    int32_t GetDisabledOverlayLook() const { return m_disabledOverlayLook; }
    const PointT<int32_t>& GetCentre() const { return m_centre; }
    double GetPendingValue() const { return m_pendingValue; }
    // The look of a value: round((positions - 1) x value).
    int32_t GetPositionLook(double value) const;

    // While the knob is dragged the value waits until the drag ends.
    VXRESULT SetValue(double value) override;
    void OnValueChange() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    InputUse OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    InputUse OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    void ProcessLeftClick(const RCPtr<LMouseButtonParam>&) override {}
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

private:
    void RadialStep(const PointT<int32_t>& point);
    void LinearStep(const PointT<int32_t>& point, bool fine);
    // Lays the overlay look's picture over every position look (or takes it away).
    void ApplyOverlay(int32_t overlayLook, bool on);
    friend class ValueStepper;
    void NotifyArrowKey(const char16_t* nid, const RCPtr<LRefCountedObject>& key);
    bool IsCtrlDown(const LPointWithModifiersParam& param) const;

    bool m_radial = false;
    int32_t m_linearFullRange = 0;
    double m_startAngle = 0.0;
    double m_endAngle = 0.0;
    double m_fineAdjustMultiplier = 0.0;
    int32_t m_positionCount = 0;
    PointT<int32_t> m_previousPoint{0, 0};
    PointT<int32_t> m_pointBeforePrevious{0, 0};
    PointT<int32_t> m_centre{0, 0};
    double m_pendingValue = -1.0;
    int32_t m_focusOverlayLook = -1;
    int32_t m_disabledOverlayLook = -1;
    // A Down press counts with Ctrl or Shift held too; a word marked invalid is no release.
    ValueStepper m_stepper{{KeyCode::KeyDownBit | KeyCode::InvalidBit, KeyCode::CtrlBit | KeyCode::ShiftBit}};
};

} // namespace VX
