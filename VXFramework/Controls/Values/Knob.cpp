/*
 * Turns pointer drags, arrow keys and wheel steps into a knob value, and shows that value as one
 * look of a film strip. Initialize reads the gesture options from the create parameters.
 * PostInitialize then counts the position looks, finds the overlay looks and works out the centre
 * that radial drags measure from, so it must come second. When a left drag starts, the press point
 * is recorded; each later mouse move goes to RadialStep or LinearStep, which set the value
 * directly. Values given from outside during the drag wait in m_pendingValue until release, and
 * keys and the wheel are handed to m_stepper.
 */
#include "VXFramework/Controls/Values/Knob.h"

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/Control/ValueParam.h"
#include "VXFramework/Controls/Values/ValueMath.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using namespace ValueMath;

namespace
{

constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double HalfPi = 1.5707963267948966;
constexpr double DefaultFineAdjust = 0.25;

// An angle in degrees into 0 <= a < 360 by a remainder, so that any size of angle takes one step;
// a number that is no angle (NaN, infinite) counts as 0.
double WrapDegrees(double angle)
{
    // std::fmod of an infinite angle would give NaN, so such angles are turned into 0 here, before
    // the remainder is taken.
    if (!std::isfinite(angle))
        return 0.0;
    angle = std::fmod(angle, 360.0);
    if (angle < 0)
        angle += 360.0;
    // A tiny negative remainder plus 360 can round to exactly 360; that case becomes 0 so the
    // result stays below 360.
    return angle >= 360.0 ? 0.0 : angle;
}

} // namespace

LKnob::LKnob(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LKnob::~LKnob() = default;

int32_t LKnob::GetPositionLook(double value) const
{
    // A knob without position looks is taken as one of a single position.
    const int32_t positions = std::max(m_positionCount, 1);
    // Unit keeps the value within 0..1 before scaling. Example: 5 positions and a value of 0.5
    // give Near(4 x 0.5) = look 2.
    return DoubleToLong(Near((positions - 1) * Unit(value)));
}

VXRESULT LKnob::SetValue(double value)
{
    // During a drag the value is held back, and S_FALSE tells the caller it was not applied; the
    // release in OnConditionChange may apply it later.
    if (IsDragging(0))
    {
        m_pendingValue = value;
        return S_FALSE;
    }
    return LControl::SetValue(value);
}

void LKnob::OnValueChange()
{
    // With no position looks the look is left as it is.
    if (m_positionCount > 0)
        SetLook(GetPositionLook(GetValue()), 1);
}

void LKnob::ApplyOverlay(int32_t overlayLook, bool on)
{
    // -1 means PostInitialize found no such overlay look.
    if (overlayLook < 0)
        return;
    // When switched off, the bitmap stays null, so the loop clears the overlay image from every
    // position look.
    RCPtr<LBitmap> bitmap;
    if (on)
        if (const RCPtr<LLook>& look = GetLook(overlayLook))
            if (look->GetClientPart())
                bitmap = look->GetClientPart()->GetBitmap();
    for (int32_t i = 0; i < m_positionCount; ++i)
        SetLookImage(bitmap, 0, i, false);
}

void LKnob::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionChange(conditions);
    if (!conditions)
        return;
    const LConditionsParam& c = *conditions;
    // Holds a reference to this knob while notifications are sent from inside the handler.
    RCPtr<LControl> self(this);
    if (TurnsOn(c, ConditionLeftDragging))
    {
        // Subtracting the knob's rect origin gives the press point in the same frame as m_centre
        // and the mouse-move points.
        const PointT<int32_t> press(DoubleToLong(c.pressPoint.x - GetRect().x),
                                    DoubleToLong(c.pressPoint.y - GetRect().y));
        // Both history points start at the press, so the first LinearStep sees no earlier movement
        // in e.
        m_previousPoint = press;
        m_pointBeforePrevious = press;
        // A radial knob jumps to the pressed angle at once, before any mouse move.
        if (m_radial)
            RadialStep(press);
        // -1 marks that nothing is pending; the release only applies values within 0..1.
        m_pendingValue = -1.0;
        Notify(Nid::ValueChangeCapture, LHolder<bool>::Create(true));
    }
    else if (TurnsOff(c, ConditionLeftDragging))
    {
        if (m_applyPendingOnRelease && m_pendingValue >= 0.0 && m_pendingValue <= 1.0)
            LControl::SetValue(m_pendingValue);
        m_pendingValue = -1.0;
        Notify(Nid::ValueChangeCapture, LHolder<bool>::Create(false));
        if (m_notifyValueOnRelease)
        {
            RCPtr<LValueParam> param;
            LValueParam::Create(param, GetValue(), GetValueScaled());
            Notify(Nid::ValueChange, param);
        }
    }
    else if (TurnsOff(c, ConditionHasFocus))
    {
        // Losing the focus mid-press lets the stepper drop an arrow key it still holds.
        m_stepper.ReleaseHeldKey(*this);
    }
    // Overlays follow later changes here; PostInitialize covers the state present at creation.
    if (Changes(c, ConditionHasFocus))
        ApplyOverlay(m_focusOverlayLook, (c.newConditions & ConditionHasFocus) != 0);
    if (Changes(c, ConditionEnabled))
        ApplyOverlay(m_disabledOverlayLook, (c.newConditions & ConditionEnabled) == 0);
}

void LKnob::RadialStep(const PointT<int32_t>& point)
{
    const double dx = point.x - m_centre.x;
    const double dy = point.y - m_centre.y;
    // At the centre itself the angle is undefined, so the value is left unchanged.
    if (dx == 0 && dy == 0)
        return;
    // With y growing downward, atan2 gives 0 at 3 o'clock and grows clockwise; the added quarter
    // turn moves 0 to 12 o'clock. Example: a point straight above the centre gives atan2 = -pi/2,
    // which reads as 0 degrees.
    double angle = WrapDegrees((std::atan2(dy, dx) + HalfPi) * DegreesPerRadian);
    const double start = m_startAngle;
    double end = m_endAngle;
    // An arc through 12 o'clock is unrolled: start 300 and end 60 give an end of 420. Equal angles
    // give one full turn.
    if (end <= start)
        end += 360.0;
    // Example with start 300 and end 420: an angle of 30 becomes 390, which lies on the arc and
    // gives (390 - 300) / 120 = 0.75.
    if (angle <= start)
        angle += 360.0;
    double value = 0;
    if (start <= angle && angle <= end)
    {
        value = (angle - start) / (end - start);
        if (!(value >= 0 && value <= 1))
            return;
    }
    else
    {
        // Beyond the arc: the half next to its end reads 1, the other half 0.
        value = angle <= end + (start + 360.0 - end) / 2 ? 1.0 : 0.0;
    }
    LControl::SetValue(value);
}

void LKnob::LinearStep(const PointT<int32_t>& point, bool fine)
{
    double dx = point.x - m_previousPoint.x;
    double dy = point.y - m_previousPoint.y;
    // e is the x change minus the y change over the last two moves, and shows which axis has been
    // leading.
    const double e = (point.x - m_pointBeforePrevious.x) - (point.y - m_pointBeforePrevious.y);
    // Right raises the value and down lowers it, so a move that goes both right and down would
    // cancel itself. When the current move's larger axis disagrees with the trend in e, that axis
    // is dropped. Example: dx 1, dy 3, e 2 gives dy = 0.
    if (dx > 0 && dy > 0)
    {
        if (e > 0 && dx < dy)
            dy = 0;
        else if (e < 0 && dx > dy)
            dx = 0;
    }
    else if (dx < 0 && dy < 0)
    {
        // This is the mirrored case for moves up and to the left: the axis that matches the trend
        // is kept.
        if (e > 0 && dx < dy)
            dx = 0;
        else if (e < 0 && dx > dy)
            dy = 0;
    }
    const double range = m_linearFullRange;
    // A range of one pixel or less, or a multiplier as large as the range, would leave no step to
    // divide by: there is always at least one.
    double steps = std::max(1.0, range - 1);
    // Example: a range of 128 gives 127 steps, so one pixel to the right adds 1/127.
    double delta = (dx - dy) / steps;
    if (fine)
    {
        delta *= m_fineAdjustMultiplier;
        // Fine moves are both smaller and finer-grained: with a multiplier of 0.25 and a range of
        // 128, there are 511 steps.
        steps = std::max(1.0, range / m_fineAdjustMultiplier - 1);
    }
    const double value = Unit(GetValue() + delta);
    // The result is snapped onto the step grid. Example: 127 steps and a value of 0.504 give
    // Near(64.008) / 127 = 64/127.
    LControl::SetValue(Near(steps * value) / steps);
    m_pointBeforePrevious = m_previousPoint;
    m_previousPoint = point;
}

bool LKnob::IsCtrlDown(const LPointWithModifiersParam& param) const
{
    // The event's own modifiers come first; otherwise the application's live key state is asked,
    // and without an application Ctrl counts as up.
    if (param.modifiers & KeyModifiers::Ctrl)
        return true;
    bool down = false;
    bool toggled = false;
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        return SUCCEEDED(app->GetKeyState(VirtualKey::Control, down, toggled)) && down;
    return false;
}

void LKnob::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    // Mouse moves only turn the knob while it is being dragged.
    if (!param || !IsDragging(0))
        return;
    RCPtr<LControl> self(this);
    const PointT<int32_t> point(param->x, param->y);
    if (m_radial)
        RadialStep(point);
    else
        LinearStep(point, IsCtrlDown(*param));
}

InputUse LKnob::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    return m_stepper.ProcessWheel(*this, param, WheelCode::Up);
}

InputUse LKnob::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return m_stepper.ProcessWheel(*this, param, WheelCode::Right);
}

void LKnob::NotifyArrowKey(const char16_t* nid, const RCPtr<LRefCountedObject>& key)
{
    Notify(nid, key);
}

InputUse LKnob::ProcessKey(const RCPtr<LKeyParam>& key)
{
    return m_stepper.ProcessArrowKey(*this, key);
}

VXRESULT LKnob::Initialize()
{
    const VXRESULT base = LControl::Initialize();
    if (FAILED(base))
        return base;
    const LCreateParams params = GetCreateParams();
    // A negative range counts as 0, and 0 lets PostInitialize derive the range from the position
    // looks.
    m_linearFullRange = std::max(0, params.Integer(u"LINEAR_GESTURE_FULL_RANGE"));
    const double start = params.Number(u"RADIAL_GESTURE_START_ANGLE");
    const double end = params.Number(u"RADIAL_GESTURE_END_ANGLE");
    // The knob is radial when either angle parameter is nonzero and not NaN; otherwise it turns
    // linearly.
    m_radial = (start != 0 && !std::isnan(start)) || (end != 0 && !std::isnan(end));
    m_startAngle = WrapDegrees(start);
    m_endAngle = WrapDegrees(end);
    // A multiplier that is no positive number would turn fine steps round or make them NaN.
    const double fine = params.Number(u"FINE_ADJUST_MULTIPLIER");
    // Example: a multiplier of -2 or infinity falls back to 0.25.
    m_fineAdjustMultiplier = (fine > 0 && std::isfinite(fine)) ? fine : DefaultFineAdjust;
    SetValueRange(0.0, 127.0, 0);
    return S_OK;
}

VXRESULT LKnob::PostInitialize()
{
    LControl::PostInitialize();
    m_positionCount = 0;
    // Position looks run from 0 up to the first missing look.
    while (m_positionCount < GetLookCount() && GetLook(m_positionCount))
        ++m_positionCount;
    const auto lookAt = [this](int32_t index) { return index < GetLookCount() && GetLook(index); };
    // The overlays sit one and two places after that gap. Example: looks 0..4 present, 5 empty, 6
    // and 7 present give 5 positions, a focus overlay at 6 and a disabled overlay at 7.
    m_focusOverlayLook = lookAt(m_positionCount + 1) ? m_positionCount + 1 : -1;
    m_disabledOverlayLook = lookAt(m_positionCount + 2) ? m_positionCount + 2 : -1;
    // OnConditionChange only reacts to changes, so focus or disablement that already exists at
    // creation is applied here.
    if (HasFocus())
        ApplyOverlay(m_focusOverlayLook, true);
    if (!IsEnabled(true))
        ApplyOverlay(m_disabledOverlayLook, true);
    if (!m_radial && m_linearFullRange == 0)
    {
        const int32_t positions = std::max(m_positionCount, 1);
        // A linear range that was not given becomes a multiple of the position count.
        m_linearFullRange = positions * DoubleToLong(128.0 / positions);
    }
    RectT<double> client;
    if (GetLookCount() > 0 && GetLook(-1))
        GetLookClientRect(client, -1);
    else
        client = RectT<double>(0, 0, GetRect().width, GetRect().height);
    // static_cast truncates the centre toward zero.
    m_centre = PointT<int32_t>(static_cast<int32_t>(client.x + client.width / 2),
                               static_cast<int32_t>(client.y + client.height / 2));
    // Shows the position look for the value the knob starts with.
    OnValueChange();
    return S_OK;
}

} // namespace VX
