#pragma once

#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

// Push, toggle, radio and repeat button ("Framework.Button"); also the part of scroll bars and list
// rows. Its value is on at 0.5 and above. It picks one of 14 looks (base + 7 when on; base 0 normal,
// 1 pointer over, 2 pressed, +3 with focus, 6 disabled). A repeat button sends
// "NID_BUTTON_AUTOREPEAT" at the press, after repeatDelay and then every repeatInterval while held
// over it; Return clicks a focused button after a short pressed look.
class LButton : public LControl
{
public:
    // The look indices.
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookHover = 1;
    static constexpr int32_t LookPressed = 2;
    static constexpr int32_t LookFocusOffset = 3;
    static constexpr int32_t LookDisabled = 6;
    static constexpr int32_t LookOnOffset = 7;

    LButton(const RCPtr<LControl>& parent, const String& name);
    ~LButton() override;

    VXRESULT SetAutoValueSet(bool on);
    VXRESULT SetIsRadio(bool on);
    // Sets the value 1 or 0; true when the button is on afterwards.
    bool SetChecked(bool checked);
    VXRESULT UpdateLook();
    // A keyboard or programmatic click: the pressed look at once, the click itself on the first
    // idle pass after simulatedPressDuration.
    void SimulateClick();

    bool GetAutoValueSet() const { return m_autoValueSet; }
    bool GetIsRadio() const { return m_isRadio; }
    bool IsOn() const { return GetValue() >= 0.5; }
    bool IsAutoRepeatActive() const { return m_autoRepeatActive; }
    bool IsSimulatedPressActive() const { return m_simulatedPressActive; }

    // Set directly by the control that owns the button.
    void SetAutoRepeat(bool on) { m_autoRepeat = on; }
    void SetAutoRepeatActive(bool on) { m_autoRepeatActive = on; }
    void SetPassThrough(bool on) { m_passThrough = on; }
    void SetKeepPressedLook(bool on) { m_keepPressedLook = on; }
    bool GetKeepPressedLook() const { return m_keepPressedLook; }
    void SetRepeatTiming(double delay, double interval)
    {
        m_repeatDelay = delay;
        m_repeatInterval = interval;
    }

    // Toggles (or, for a radio button, turns on) the value before "NID_LEFT_CLICK" goes out.
    void ProcessLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    // Return (without modifiers) clicks a shown, enabled button: Used; any other key NotUsed.
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;

    void OnValueChange() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    void OnIdle() override;
    bool ContainsPoint(const PointT<int32_t>& point) const override;
    void SetEnabled(bool enabled) override;
    VXRESULT Initialize() override;
    String GetToolTipText() const override;

private:
    Handled OnSimulateClickNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                        const ConstRCPtr<LNotification>& notification);
    // Ends a simulated press: repeat notification, then the click.
    void FinishSimulatedPress();
    // Holds one idle request while a repeat or a simulated press runs, none otherwise.
    void BalanceIdleRequest();
    // Shown and enabled, with all ancestors.
    bool IsActionable() const;

    bool m_autoValueSet = false;
    bool m_isRadio = false;
    bool m_autoRepeat = false;
    bool m_passThrough = false;
    bool m_autoRepeatActive = false;
    bool m_keepPressedLook = false;
    double m_repeatInterval = 0.1;
    double m_repeatDelay = 0.3;
    uint32_t m_lastRepeatTime = 0;
    double m_timeToNextRepeat = 0.0;
    double m_simulatedPressDuration = 0.15;
    uint32_t m_simulatedPressStart = 0;
    bool m_simulatedPressActive = false;
    bool m_holdsIdleRequest = false;
};

} // namespace VX
