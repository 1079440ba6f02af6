/*
 * A push, toggle or radio button control. UpdateLook chooses a look index from the enabled, on,
 * pressed, hover and focus states. A click sets the value when auto value set is on, and a radio
 * button that turns on clears its radio siblings. Return or the SimulateClick notification starts
 * a simulated press that keeps the pressed look until OnIdle sees the press duration pass and
 * delivers the click. Auto-repeat sends notifications while the button is held and hovered. Both
 * timers share one idle request, and BalanceIdleRequest adds or removes it.
 */
#include "VXFramework/Controls/Button.h"

#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/ControlTime.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/ObjectBase/Exception.h"

namespace VX
{

namespace
{

// True only on a rising edge: the bit is set in the new conditions and was clear in the old ones.
bool IsNew(const LConditionsParam& param, int32_t bit)
{
    return (param.newConditions & bit) && !(param.oldConditions & bit);
}

bool IsGone(const LConditionsParam& param, int32_t bit)
{
    return (param.oldConditions & bit) && !(param.newConditions & bit);
}

} // namespace

LButton::LButton(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LButton::~LButton() = default;

VXRESULT LButton::SetAutoValueSet(bool on)
{
    m_autoValueSet = on;
    return S_OK;
}

VXRESULT LButton::SetIsRadio(bool on)
{
    m_isRadio = on;
    return S_OK;
}

// Returns IsOn rather than the argument, so the caller sees the value that was actually stored.
bool LButton::SetChecked(bool checked)
{
    LControl::SetValue(checked ? 1.0 : 0.0);
    return IsOn();
}

VXRESULT LButton::UpdateLook()
{
    // The look is left alone during a simulated press so that the pressed look stays until OnIdle
    // ends it.
    if (m_passThrough || m_simulatedPressActive)
        return S_OK;
    const bool on = IsOn();
    if (!IsEnabled(true))
        return SetLook(on ? LookDisabled + LookOnOffset : LookDisabled);
    // Example: captured, left-dragging, hovered, on and focused gives LookPressed + LookOnOffset +
    // LookFocusOffset. Dragging outside without m_keepPressedLook drops to LookHover, and hovering
    // while holding capture without a drag stays LookNormal.
    const bool pressed = HasCapture() && (ComputeConditions() & ConditionLeftDragging);
    int32_t base = LookNormal;
    if (pressed)
        base = (IsHovered() || m_keepPressedLook) ? LookPressed : LookHover;
    else if (IsHovered() && !HasCapture())
        base = LookHover;
    const int32_t index = base + (on ? LookOnOffset : 0) + (HasFocus() ? LookFocusOffset : 0);
    return SetLook(index);
}

void LButton::SimulateClick()
{
    // Holds a reference, so the button stays alive while an earlier press's click is delivered.
    RCPtr<LControl> self(this);
    // A press still running is completed first, so its click is delivered before the new press
    // starts.
    if (m_simulatedPressActive)
        FinishSimulatedPress();
    m_simulatedPressActive = true;
    SetFocus(true);
    // Called after the flag is set, because it reads that flag to decide whether to add the idle
    // request.
    BalanceIdleRequest();
    m_simulatedPressStart = GetControlMilliseconds();
    SetLook(IsOn() ? LookPressed + LookOnOffset : LookPressed);
    InvalidateRect(RectT<double>(0, 0, GetRect().width, GetRect().height), true);
}

void LButton::FinishSimulatedPress()
{
    if (m_autoRepeat)
        Notify(Nid::ButtonAutoRepeat, nullptr);
    RCPtr<LRootWindow> window = GetRootWindow();
    RCPtr<LMouseButtonParam> param;
    // Builds a left-button parameter at 0,0 carrying the window's current button state, or 0
    // without a window.
    LMouseButtonParam::Create(param, MouseButtonLeft, 0, 0, 0, 0, window ? window->GetMouseButtons() : 0, 0);
    OnLeftClick(param);
}

void LButton::ProcessLeftClick(const RCPtr<LMouseButtonParam>&)
{
    // A radio button only ever sets itself on, while a plain button toggles between 0 and 1.
    if (m_autoValueSet)
        LControl::SetValue((!m_isRadio && IsOn()) ? 0.0 : 1.0);
}

bool LButton::IsActionable() const
{
    return IsVisible(1) && IsEnabled(true);
}

InputUse LButton::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key || key->key.GetWord() != KeyWords::Return)
        return InputUse::NotUsed;
    // A button that was hidden or disabled while it kept the focus must not click.
    if (!IsActionable())
        return InputUse::NotUsed;
    SimulateClick();
    return InputUse::Used;
}

void LButton::OnValueChange()
{
    if (m_isRadio && IsOn() && GetParent())
    {
        RCPtr<LControl> parent = GetParent();
        const ChildControlList& siblings = parent->GetChildren();
        // Walks the list from the end and re-checks each index, in case the list shrinks while
        // sibling values are being set.
        for (int32_t i = siblings.GetCount() - 1; i >= 0; --i)
        {
            if (i >= siblings.GetCount())
                continue;
            RCPtr<LControl> sibling = siblings.GetAt(i, ChildControlList::Insertion);
            auto* button = dynamic_cast<LButton*>(sibling.Get());
            if (button && button != this && button->m_isRadio)
                button->LControl::SetValue(0.0);
        }
    }
    UpdateLook();
}

void LButton::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    if (conditions)
    {
        const LConditionsParam& c = *conditions;
        // Restarts the repeat clock when the pointer comes back. OnIdle advances it only while
        // hovered, so time spent outside is not counted.
        if (m_autoRepeat && IsNew(c, ConditionHoverOrHighlighted))
        {
            m_lastRepeatTime = GetControlMilliseconds();
        }
        else if (IsNew(c, ConditionLeftDragPending))
        {
            // The first repeat is sent right away at the press; the next comes after
            // m_repeatDelay.
            if (m_autoRepeat && IsEnabled(true) && !m_autoRepeatActive)
            {
                m_autoRepeatActive = true;
                BalanceIdleRequest();
                m_lastRepeatTime = GetControlMilliseconds();
                m_timeToNextRepeat = m_repeatDelay;
                Notify(Nid::ButtonAutoRepeat, nullptr);
            }
        }
        else if (IsGone(c, ConditionCapture))
        {
            if (m_autoRepeat && m_autoRepeatActive)
            {
                m_autoRepeatActive = false;
                BalanceIdleRequest();
            }
        }
    }
    UpdateLook();
}

void LButton::OnIdle()
{
    const uint32_t now = GetControlMilliseconds();
    if (m_simulatedPressActive && SecondsBetween(m_simulatedPressStart, now) >= m_simulatedPressDuration)
    {
        // The flag is cleared before UpdateLook, which does nothing while it is set, so the
        // released look is shown before the click runs.
        m_simulatedPressActive = false;
        m_simulatedPressStart = 0;
        BalanceIdleRequest();
        UpdateLook();
        FinishSimulatedPress();
    }
    if (m_autoRepeatActive && IsHovered() && IsEnabled(true))
    {
        // Subtracts the seconds since the last idle. When the time runs out it resets to
        // m_repeatInterval and sends a notification.
        m_timeToNextRepeat -= SecondsBetween(m_lastRepeatTime, now);
        m_lastRepeatTime = now;
        if (HasRunOut(m_timeToNextRepeat))
        {
            m_timeToNextRepeat = m_repeatInterval;
            Notify(Nid::ButtonAutoRepeat, nullptr);
        }
    }
}

void LButton::BalanceIdleRequest()
{
    // One idle request covers both reasons. For example, when auto-repeat ends while a simulated
    // press is still running, the request is kept.
    const bool wanted = m_autoRepeatActive || m_simulatedPressActive;
    if (wanted && !m_holdsIdleRequest)
    {
        m_holdsIdleRequest = true;
        AddIdleRequest();
    }
    else if (!wanted && m_holdsIdleRequest)
    {
        m_holdsIdleRequest = false;
        RemoveIdleRequest();
    }
}

bool LButton::ContainsPoint(const PointT<int32_t>& point) const
{
    // A pass-through button reports no point as inside.
    return !m_passThrough && LControl::ContainsPoint(point);
}

void LButton::SetEnabled(bool enabled)
{
    LControl::SetEnabled(enabled);
    UpdateLook();
}

VXRESULT LButton::Initialize()
{
    const VXRESULT base = LControl::Initialize();
    if (FAILED(base))
        return base;
    LNotificationHandler<LButton>& level = CreateLevel(this);
    Require(level.AddDirectHandler(&LButton::OnSimulateClickNotification, Nid::SimulateClick), VX_FUNCTION);
    const LCreateParams params = GetCreateParams();
    // Each create parameter falls back to the current member value when it is absent.
    SetAutoValueSet(params.Flag(u"AUTO_VALUE_SET", m_autoValueSet));
    SetIsRadio(params.Flag(u"IS_RADIO", m_isRadio));
    return S_OK;
}

Handled LButton::OnSimulateClickNotification(const ConstRCPtr<LNotificationDistributor>&,
                                             const ConstRCPtr<LNotification>&)
{
    if (IsActionable())
        SimulateClick();
    return Handled::Yes;
}

String LButton::GetToolTipText() const
{
    // A truncated label shows its full text as the tooltip.
    if (IsTextTruncated())
        return GetText();
    return LControl::GetToolTipText();
}

} // namespace VX
