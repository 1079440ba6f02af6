#pragma once

#include "VXFramework/Application/InputUse.h"
#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseWheelParam.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Control/Nids.h"
#include "VXFramework/Controls/Values/ValueMath.h"

#include <cstdint>

namespace VX
{

// The wheel and arrow-key stepping the value controls share: one scaled unit a wheel event or an
// arrow press, up and right adding. A held arrow key announces itself once at its first press and
// once at its release (or when the control loses the focus with it down). The control gives
// NotifyArrowKey(nid, key), which sends through its own distributor, and makes ValueStepper a friend.
class ValueStepper
{
public:
    // How a control tells its arrow keys: a key word that has none of releaseExcludes is a release,
    // and a Down press may carry the modifier bits of downModifiers.
    struct ArrowKeys
    {
        uint32_t releaseExcludes = KeyCode::KeyDownBit;
        uint32_t downModifiers = 0;
    };

    // The hooks' answers: Used, or NotUsed when the key or wheel goes on to others.
    template <class Control> InputUse ProcessArrowKey(Control& control, const RCPtr<LKeyParam>& key)
    {
        if (!key)
            return InputUse::NotUsed;
        const uint32_t word = key->key.GetWord();
        RCPtr<LControl> self(&control);
        if (ValueMath::IsArrowKey(ValueMath::VirtualKeyOf(word)) && !(word & m_keys.releaseExcludes))
        {
            m_held = false;
            control.NotifyArrowKey(Nid::ValueChangeKeyUp, key);
            return InputUse::Used;
        }
        double units = 0;
        if (word == ValueMath::UpPressed || word == ValueMath::RightPressed)
            units = 1;
        else if (word == ValueMath::LeftPressed || (word & ~m_keys.downModifiers) == ValueMath::DownPressed)
            units = -1;
        else
            return InputUse::NotUsed;
        if (!m_held)
        {
            m_held = true;
            control.NotifyArrowKey(Nid::ValueChangeKeyDown, key);
        }
        Step(control, units);
        return InputUse::Used;
    }

    // A wheel event steps up when it turns towards `forward` (WheelCode::Up on the vertical wheel,
    // WheelCode::Right on the horizontal one), down otherwise.
    template <class Control>
    InputUse ProcessWheel(Control& control, const RCPtr<LMouseWheelParam>& wheel, int32_t forward)
    {
        if (!wheel)
            return InputUse::NotUsed;
        Step(control, wheel->code == forward ? 1 : -1);
        return InputUse::Used;
    }

    // The focus went with an arrow key down: its release will not reach the control.
    template <class Control> void ReleaseHeldKey(Control& control)
    {
        if (!m_held)
            return;
        m_held = false;
        control.NotifyArrowKey(Nid::ValueChangeKeyUp, nullptr);
    }

    ValueStepper() = default;
    explicit ValueStepper(const ArrowKeys& keys) : m_keys(keys) {}

    static void Step(LControl& control, double units)
    {
        control.SetValue(control.NormalizeValue(control.GetValueScaled() + units));
    }

private:
    ArrowKeys m_keys;
    bool m_held = false;
};

} // namespace VX
