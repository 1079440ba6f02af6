/*
 * Edits one number through a text box and two repeating buttons, all built on the panel's scaled
 * value and range. Initialize finds the three parts, gives the box a character filter and
 * registers for the box's validation and the buttons' repeats. Values flow two ways. A step or a
 * typed entry goes through NormalizeValue into SetValue, and OnValueChange writes FormatValue back
 * into the box. OnTextBoxValidating checks the typed text, holds it to the range and rewrites the
 * box's text through the validation parameters. The filter depends on decimals and on the range's
 * minimum, so it is rebuilt whenever the range is set.
 */
#include "VXFramework/Controls/Text/NumericUpDown.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Platform/VirtualKeys.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <cmath>

namespace VX
{

namespace
{

// The only number forms the box may hold: an optional leading minus and one decimal point.
bool IsMalformed(const String& text)
{
    // Only the shape is checked: digits and other characters are kept out by the text box's
    // filter. "", "-", ".", "1.2.3" and "3-" are malformed; "-5" and "5." are not.
    const int32_t length = text.GetLength();
    if (length == 0 || text == u"-" || text == u".")
        return true;
    const char16_t* units = text.GetData();
    int32_t points = 0;
    int32_t lastMinus = -1;
    for (int32_t i = 0; i < length; ++i)
    {
        if (units[i] == u'.')
            ++points;
        else if (units[i] == u'-')
            lastMinus = i;
    }
    // A minus anywhere but first is malformed, so "--5" fails too.
    return points > 1 || lastMinus > 0;
}

} // namespace

LNumericUpDown::LNumericUpDown(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LNumericUpDown::~LNumericUpDown() = default;

String LNumericUpDown::FormatValue() const
{
    // One rounding rule for the shown number: halves away from zero (2.5 shows as 3).
    const int32_t digits = std::max(0, std::min(decimals, 15));
    const double scale = std::pow(10.0, digits);
    double shown = std::round(GetValueScaled() * scale) / scale;
    // A value that is not finite shows as 0.
    if (shown == 0.0 || !std::isfinite(shown))
        shown = 0.0; // never "-0"
    return VX::ToString(shown, digits);
}

void LNumericUpDown::UpdateCharacterFilter()
{
    if (!m_textBox)
        return;
    // Digits always; a point only when decimals are shown; a minus only when the range reaches
    // below zero. Pasted text meets the same filter.
    String allowed(u"0123456789");
    if (decimals > 0)
        allowed += String(u".");
    if (GetValueRangeMin() < 0)
        allowed += String(u"-");
    m_textBox->characterFilter = allowed;
    m_textBox->filterIsAllowList = true;
}

VXRESULT LNumericUpDown::SetText(const String& text)
{
    SetValue(NormalizeValue(WToF(text.GetData())));
    return S_OK;
}

void LNumericUpDown::OnValueChange()
{
    if (!m_textBox)
        return;
    RCPtr<LTextBox> box = m_textBox;
    box->SetText(FormatValue());
    // Validates the written text at once, so listeners of the validation notifications see the new
    // value.
    box->CanLoseFocus();
}

VXRESULT LNumericUpDown::SetValueRange(double minimum, double maximum, int32_t scale)
{
    const VXRESULT result = LPanel::SetValueRange(minimum, maximum, scale);
    if (FAILED(result))
        return result;
    // The range's sign may have changed, so the minus may now be allowed or refused.
    UpdateCharacterFilter();
    if (m_textBox)
        RCPtr<LTextBox>(m_textBox)->SetText(FormatValue());
    return S_OK;
}

InputUse LNumericUpDown::ProcessShortcutKey(const RCPtr<LKeyParam>& key)
{
    if (key && (key->key.GetWord() == KeyWords::Up || key->key.GetWord() == KeyWords::Down))
    {
        // Up and Down are always used, even when the matching button is missing.
        RCPtr<LButton> button = key->key.GetWord() == KeyWords::Up ? m_buttonUp : m_buttonDown;
        if (button)
            button->SimulateClick();
        return InputUse::Used;
    }
    return LPanel::ProcessShortcutKey(key);
}

VXRESULT LNumericUpDown::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    m_textBox = RequirePart<LTextBox>(String(u"textBox"), VX_FUNCTION);
    m_buttonUp = RequirePart<LButton>(String(u"buttonUp"), VX_FUNCTION);
    m_buttonDown = RequirePart<LButton>(String(u"buttonDown"), VX_FUNCTION);
    for (LButton* button : {m_buttonUp.Get(), m_buttonDown.Get()})
    {
        // Both buttons repeat while held; repeating starts inactive.
        button->SetAutoRepeat(true);
        button->SetAutoRepeatActive(false);
    }
    UpdateCharacterFilter();
    LNotificationHandler<LNumericUpDown>& level = CreateLevel(this);
    level.AddHandler(&LNumericUpDown::OnTextBoxValidating, m_textBox.Get(), Nid::TextBoxValidating);
    level.AddHandler(&LNumericUpDown::OnTextBoxValidated, m_textBox.Get(), Nid::TextBoxValidated);
    level.AddHandler(&LNumericUpDown::OnButtonAutoRepeat, m_buttonUp.Get(), Nid::ButtonAutoRepeat);
    level.AddHandler(&LNumericUpDown::OnButtonAutoRepeat, m_buttonDown.Get(), Nid::ButtonAutoRepeat);
    return result;
}

VXRESULT LNumericUpDown::PostInitialize()
{
    // The panel takes the focus while its buttons do not.
    SetNotFocusable(false);
    m_buttonUp->SetNotFocusable(true);
    m_buttonDown->SetNotFocusable(true);
    return S_OK;
}

Handled LNumericUpDown::OnButtonAutoRepeat(const ConstRCPtr<LNotificationDistributor>& sender,
                                           const ConstRCPtr<LNotification>&)
{
    double next = 0;
    // Steps in the scaled value. A repeat from any other sender is ignored.
    if (sender.Get() == static_cast<LNotificationDistributor*>(m_buttonUp.Get()))
        next = GetValueScaled() + step;
    else if (sender.Get() == static_cast<LNotificationDistributor*>(m_buttonDown.Get()))
        next = GetValueScaled() - step;
    else
        return Handled::Yes;
    RCPtr<LControl> self(this);
    SetValue(NormalizeValue(next));
    return Handled::Yes;
}

Handled LNumericUpDown::OnTextBoxValidated(const ConstRCPtr<LNotificationDistributor>&,
                                           const ConstRCPtr<LNotification>& notification)
{
    Notify(Nid::TextBoxValidated, notification ? notification->data : RCPtr<LRefCountedObject>());
    return Handled::Yes;
}

Handled LNumericUpDown::OnTextBoxValidating(const ConstRCPtr<LNotificationDistributor>&,
                                            const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LRefCountedObject> data = notification ? notification->data : RCPtr<LRefCountedObject>();
    auto* params = dynamic_cast<LTextValidationParams*>(data.Get());
    if (!params)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    // Listeners see the typed text first. If one marks it invalid, nothing here changes it.
    Notify(Nid::TextBoxValidating, data);
    if (!params->valid)
        return Handled::Yes;
    const String typed = params->text;
    const double current = GetValueScaled();
    const auto reformat = [&]
    {
        params->text = FormatValue();
        params->valid = true;
    };
    double entered = WToF(typed.GetData());
    // A malformed entry is replaced by the current value's text and counts as the current value.
    if (IsMalformed(typed))
    {
        reformat();
        entered = current;
    }
    const double minimum = GetValueRangeMin();
    const double maximum = GetValueRangeMax();
    // With a range of 0 to 10, typing "15" gives 10.
    if (entered < minimum)
        entered = minimum;
    else if (entered > maximum)
        entered = maximum;
    if (entered == current)
    {
        // An entry equal to the value is rewritten only at a range end or at zero. "15" with 10
        // current shows "10", and "000" shows "0". Any other unchanged text, such as "4.0", stays
        // as typed.
        if (current == minimum || current == maximum || entered == 0)
            reformat();
    }
    else
    {
        // A new value is stored first, so FormatValue in reformat shows it.
        SetValue(NormalizeValue(entered));
        reformat();
    }
    return Handled::Yes;
}

} // namespace VX
