/*
 * Joins a drop-down control to a slider inside its "dropDownPanel" part, and keeps the value, the
 * slider and the text in step. SetValue moves the slider first and then the base. OnValueChange
 * mirrors the value into the slider and writes the formatted text. The slider's ValueChange
 * notification feeds its value back through SetValue. Opening the panel places it at its designed
 * X, shifted left so it stays inside the top-level control. UpdateLook derives the look from
 * enablement, openness, focus and hover. Escape closes the panel, and navigation keys while it is
 * open move the focus on from it and close it.
 */
#include "VXFramework/Controls/Values/ComboSlider.h"
#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Values/Slider.h"

#include <algorithm>

namespace VX
{

LComboSlider::LComboSlider(const RCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name)
{
}

LComboSlider::~LComboSlider() = default;

// Empty when there is no panel or the panel has no "slider" part; every caller then skips the
// slider.
RCPtr<LSlider> LComboSlider::GetInnerSlider() const
{
    return m_dropDownPanel ? m_dropDownPanel->FindPart<LSlider>(String(u"slider")) : RCPtr<LSlider>();
}

String LComboSlider::FormatValue() const
{
    // A count below 0 or beyond what a double holds would make no format, or a text of thousands
    // of zeros.
    const int32_t decimals = std::clamp(m_decimals, 0, MaxDecimals);
    // %% yields a literal %, so 2 decimals builds "%0.2f", and a scaled value of 3.14159 then
    // prints as 3.14.
    const String format = String::FromFormat(u"%%0.%df", decimals);
    return String::FromFormat(format.GetData(), GetValueScaled());
}

VXRESULT LComboSlider::SetValue(double value)
{
    RCPtr<LControl> self(this);
    // A slider change that comes back through OnSliderValueChange calls SetValue again with the
    // slider's value.
    if (RCPtr<LSlider> slider = GetInnerSlider())
        slider->SetValue(value);
    return LDropDownControl::SetValue(value);
}

void LComboSlider::OnValueChange()
{
    // Runs whatever set the value, so the slider and the text both follow it.
    if (RCPtr<LSlider> slider = GetInnerSlider())
        slider->SetValue(GetValue());
    SetText(FormatValue());
}

Handled LComboSlider::OnSliderValueChange(const ConstRCPtr<LNotificationDistributor>&,
                                          const ConstRCPtr<LNotification>&)
{
    // Reports the notification handled even when there is no slider.
    if (RCPtr<LSlider> slider = GetInnerSlider())
        SetValue(slider->GetValue());
    return Handled::Yes;
}

bool LComboSlider::IsDroppedDown()
{
    return m_dropDownPanel && m_dropDownPanel->IsVisible(0);
}

void LComboSlider::ShowDropDown(bool open)
{
    // The result is dropped: without a panel nothing happens.
    SetDropDownOpen(open);
}

VXRESULT LComboSlider::SetDropDownOpen(bool open)
{
    if (!m_dropDownPanel)
        return E_FAIL;
    RCPtr<LControl> self(this);
    if (open)
    {
        const RCPtr<LControlDescriptor>& designed = m_dropDownPanel->GetDescriptor();
        // Each opening starts again from the designed X, so an earlier shift does not pile up.
        double x = designed && designed->GetLayout() ? designed->GetLayout()->m_xPositionAbs : 0.0;
        // Kept inside the top-level control: moved left so that it ends at its right edge, never
        // past its left one.
        LControl* top = GetTopLevelControl();
        if (top && top != this)
        {
            PointT<double> point(x, 0);
            // point is taken into the top-level control's coordinates for the width check. With a
            // top width of 600, a panel width of 250 and X at 400 there, the panel would end at
            // 650, so it moves to 350; a panel wider than the top goes to 0. The moved point is
            // then taken back into this control's coordinates.
            top->GetRelativePosition(this, point);
            const double width = m_dropDownPanel->GetRect().width;
            if (point.x + width > top->GetRect().width)
            {
                point.x = std::max(0.0, top->GetRect().width - width);
                GetRelativePosition(top, point);
                x = point.x;
            }
        }
        PositionSpec position;
        SizeSpec size;
        if (m_dropDownPanel->GetLayout())
            m_dropDownPanel->GetLayout()->GetAxisSpecs(0, position, size);
        // The layout is written only when X actually changes.
        if (position.abs != x)
        {
            position.abs = x;
            m_dropDownPanel->SetAxisSpecs(0, position, size);
        }
    }
    // Visibility and look follow on both opening and closing.
    m_dropDownPanel->SetVisible(open);
    UpdateLook();
    return S_OK;
}

void LComboSlider::UpdateLook()
{
    const int32_t conditions = ComputeConditions();
    const bool hot = (conditions & ConditionHover) != 0;
    // Look 6 means disabled, 4 open, 5 open and hot. Otherwise the look is 1 for focus on or
    // inside the control plus 2 for hot, so a closed box that is focused and hovered gets look 3.
    int32_t look = 0;
    if (!IsEnabled(true))
        look = 6;
    else if (IsDroppedDown())
        look = hot ? 5 : 4;
    else
        look = ((conditions & (ConditionHasFocus | ConditionContainsFocus)) ? 1 : 0) + (hot ? 2 : 0);
    SetLook(look);
}

void LComboSlider::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LDropDownControl::OnConditionChange(conditions);
    // The base runs first, so the look reflects the new conditions.
    UpdateLook();
}

VXRESULT LComboSlider::Initialize()
{
    if (FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    m_dropDownPanel = FindPart<LPanel>(String(u"dropDownPanel"));
    // A skin without the panel leaves a plain drop-down: initialization still succeeds, and
    // SetDropDownOpen then fails.
    if (!m_dropDownPanel)
        return S_OK;
    m_dropDownPanel->SetVisible(false);
    LNotificationHandler<LComboSlider>& level = CreateLevel(this);
    // Only a slider present at initialization is listened to.
    if (RCPtr<LSlider> slider = GetInnerSlider())
        Require(level.AddHandler(&LComboSlider::OnSliderValueChange, slider.Get(), Nid::ValueChange),
                VX_FUNCTION);
    return S_OK;
}

bool LComboSlider::CloseOnEscape(const RCPtr<LKeyParam>& key)
{
    // Only Escape while the panel is open is taken; any other key goes on to the base.
    if (!key || key->key.GetWord() != KeyWords::Escape || !IsDroppedDown())
        return false;
    RCPtr<LControl> self(this);
    // Read before the panel is hidden.
    const bool focusInside = m_dropDownPanel->HasFocus() || m_dropDownPanel->ContainsFocus();
    SetDropDownOpen(false);
    // The focus comes back here when it was in the panel or lies nowhere within this control;
    // focus already on this control is left as it is.
    if (focusInside || !(HasFocus() || ContainsFocus()))
        SetFocus(true);
    return true;
}

InputUse LComboSlider::ProcessKey(const RCPtr<LKeyParam>& key)
{
    // Escape closes the panel whether it arrives as an ordinary key or as a shortcut.
    if (CloseOnEscape(key))
        return InputUse::Used;
    return LDropDownControl::ProcessKey(key);
}

InputUse LComboSlider::ProcessShortcutKey(const RCPtr<LKeyParam>& key)
{
    if (CloseOnEscape(key))
        return InputUse::Used;
    return LDropDownControl::ProcessShortcutKey(key);
}

InputUse LComboSlider::ProcessNavigationKey(const RCPtr<LKeyParam>& key)
{
    // With the panel closed, or with a Ctrl combination, navigation goes to the base.
    if (!key || !IsDroppedDown() || (key->key.GetWord() & KeyCode::CtrlBit))
        return LDropDownControl::ProcessNavigationKey(key);
    RCPtr<LControl> self(this);
    const RCPtr<LPanel> panel = m_dropDownPanel;
    // The focus moves on first (which closes the panel): a panel hidden while it held the focus
    // would hand it back to this control first.
    if (const RCPtr<LRootWindow> window = GetRootWindow())
        window->MoveFocusOn(key->key, panel.Get(), this);
    // Closes the panel if moving the focus did not already do so.
    if (IsDroppedDown())
        SetDropDownOpen(false);
    return InputUse::Used;
}

} // namespace VX
