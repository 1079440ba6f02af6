#pragma once

#include "VXFramework/Controls/Lists/DropDownControl.h"

#include <cstdint>

namespace VX
{

class LPanel;
class LSlider;

// A compact value field that shows its value as text and opens a panel with a slider to change it
// ("Framework.ComboSlider"). The skin gives it a "dropDownPanel" (shown below it, kept inside the
// window) holding a "slider"; both keep the same normalised value, and the text is the combo
// slider's own scaled value with m_decimals decimals. Looks: 0 normal, 1 focused, 2 hot,
// 3 hot and focused, 4 open, 5 open and hot, 6 disabled. Without its panel or slider it still
// keeps and shows its value; it just has nothing to open.
class LComboSlider : public LDropDownControl
{
public:
    static constexpr int32_t MaxDecimals = 15;

    LComboSlider(const RCPtr<LControl>& parent, const String& name);
    ~LComboSlider() override;

    // Decimals of the value text (0..15; others are taken as the nearest); an owner sets it.
    int32_t m_decimals = 0;

    // 0, or E_FAIL without a drop-down panel.
    VXRESULT SetDropDownOpen(bool open);
    const RCPtr<LPanel>& GetDropDownPanel() const { return m_dropDownPanel; }
    RCPtr<LSlider> GetInnerSlider() const;
    // The value as the text shows it.
    String FormatValue() const;

    // The inner slider first (it defers the value while its thumb is dragged), then this one.
    VXRESULT SetValue(double value) override;
    void OnValueChange() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    bool IsDroppedDown() override;
    void ShowDropDown(bool open) override;
    VXRESULT Initialize() override;
    // Escape closes the open panel, from the combo slider or from the slider inside it; the focus
    // stays with (or comes back to) the combo slider.
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;
    InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& key) override;
    // Tab from inside the open panel closes it and moves on from the combo slider.
    InputUse ProcessNavigationKey(const RCPtr<LKeyParam>& key) override;

private:
    Handled OnSliderValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);
    void UpdateLook();
    // Escape with the panel open: closed, the focus back on this control.
    bool CloseOnEscape(const RCPtr<LKeyParam>& key);

    RCPtr<LPanel> m_dropDownPanel;
};

} // namespace VX
