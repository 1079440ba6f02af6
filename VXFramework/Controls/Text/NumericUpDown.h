#pragma once

#include "VXFramework/Controls/Panel.h"

#include <cstdint>

namespace VX
{

class LButton;
class LTextBox;

// Edits one number ("Framework.NumericUpDown"): the text box "textBox" shows the value and takes
// typed numbers, the repeat buttons "buttonUp" and "buttonDown" (and the Up and Down keys) step
// it. The value is the control's normalized value in its range; a changed value is written into
// the box, and the box's validated text becomes the value (malformed entries are replaced by the
// current value, numbers outside the range are held to it). The value is shown rounded to
// `decimals` digits, halves away from zero; a shown text nobody edited never changes the value.
// It passes the box's "NID_TEXTBOX_VALIDATING" and "NID_TEXTBOX_VALIDATED" on as its own.
class LNumericUpDown : public LPanel
{
public:
    LNumericUpDown(const RCPtr<LControl>& parent, const String& name);
    ~LNumericUpDown() override;

    // The shown form of the value.
    String FormatValue() const;
    void UpdateCharacterFilter();

    // The number at the start of the text becomes the value (the label is not changed). 0.
    VXRESULT SetText(const String& text) override;
    void OnValueChange() override;
    VXRESULT SetValueRange(double minimum, double maximum, int32_t scale) override;
    InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

    Handled OnButtonAutoRepeat(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);
    Handled OnTextBoxValidating(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);
    Handled OnTextBoxValidated(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);

    const RCPtr<LTextBox>& GetTextBox() const { return m_textBox; }

    // Written by the owner after creation.
    double step = 1.0;
    int32_t decimals = 0;

private:
    RCPtr<LTextBox> m_textBox;
    RCPtr<LButton> m_buttonUp;
    RCPtr<LButton> m_buttonDown;
};

} // namespace VX
