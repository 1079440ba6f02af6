#include "VXFramework/Controls/Text/CheckedComboBox.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Renderer/Bitmap.h"

namespace VX
{

LCheckedComboBox::LCheckedComboBox(const RCPtr<LControl>& parent, const String& name)
    : LComboBox(parent, name)
{
}

LCheckedComboBox::~LCheckedComboBox() = default;

RCPtr<LButton> LCheckedComboBox::GetCheckBoxChild() const
{
    return FindPart<LButton>(String(u"checkBox"));
}

void LCheckedComboBox::SetIconMode(bool on)
{
    m_iconMode = on;
    if (const RCPtr<LButton> checkBox = GetCheckBoxChild())
        checkBox->SetPassThrough(on);
}

void LCheckedComboBox::ShowIcon(int32_t index)
{
    const RCPtr<LButton> checkBox = GetCheckBoxChild();
    if (!checkBox)
        return;
    // -1 (nothing chosen) must not wrap round to an item of the icon array.
    RCPtr<LBitmap> icon;
    if (m_checkedList && index >= 0 && index < int32_t(m_checkedList->GetItemCount()))
        icon = m_checkedList->GetItemIcon(uint32_t(index));
    for (int32_t i = checkBox->GetLookCount() - 1; i >= 0; --i)
        if (checkBox->GetLook(i))
            checkBox->SetLookImage(icon, 0, i, true);
}

int32_t LCheckedComboBox::SetItemCount(int32_t count)
{
    RCPtr<LControl> self(this);
    const int32_t result = LComboBox::SetItemCount(count);
    UpdateLook();
    return result;
}

int32_t LCheckedComboBox::SetSelectedIndex(int32_t index)
{
    RCPtr<LControl> self(this);
    if (const RCPtr<LButton> checkBox = GetCheckBoxChild())
    {
        if (m_checkedList && index >= 0 && index < int32_t(m_checkedList->GetItemCount()))
            checkBox->SetValue(m_checkedList->IsItemChecked(uint32_t(index)) ? 1.0 : 0.0);
        ShowIcon(index);
    }
    return LComboBox::SetSelectedIndex(index);
}

int32_t LCheckedComboBox::UpdateLook()
{
    const int32_t checkedSet = m_checkedList && m_checkedList->GetCheckedCount() > 0 ? 7 : 0;
    int32_t look = 0;
    if (!IsEnabled(true))
        look = 6;
    else if (IsDroppedDown())
        look = IsHovered() ? 5 : 4;
    else
        look = (IsHovered() ? 2 : 0) + (HasFocus() || ContainsFocus() ? 1 : 0);
    SetLook(look + checkedSet);
    return 0;
}

VXRESULT LCheckedComboBox::Initialize()
{
    m_checkedList = FindPart<LCheckedListBox>(String(u"listBox"));
    const VXRESULT base = LComboBox::Initialize();
    if (FAILED(base) || !m_checkedList)
    {
        // Nothing of a combo box that cannot work may stay registered.
        UnregisterParts();
        m_checkedList = nullptr;
        return E_FAIL;
    }
    if (const RCPtr<LButton> checkBox = GetCheckBoxChild())
    {
        checkBox->SetUseParentToolTip(true);
        // The check box only shows the choice's check: it takes no keyboard focus, else the combo
        // box would pass the focus into it and Tab would cycle there with no way out, and the keys
        // that open the list would reach the check box instead.
        checkBox->SetNotFocusable(true);
    }
    m_checkedList->SetDropDownMode(true);
    if (!m_checkedList->GetIcons().empty())
        SetIconMode(true);
    LNotificationHandler<LCheckedComboBox>& level = CreateLevel(this);
    Require(level.AddHandler(&LCheckedComboBox::OnItemCheckChange, m_checkedList.Get(), Nid::ItemCheckChange),
            VX_FUNCTION);
    return S_OK;
}

VXRESULT LCheckedComboBox::PostInitialize()
{
    ShowIcon(GetSelectedIndex());
    return LComboBox::PostInitialize();
}

Handled LCheckedComboBox::OnItemCheckChange(const ConstRCPtr<LNotificationDistributor>&,
                                            const ConstRCPtr<LNotification>& notification)
{
    RCPtr<LControl> self(this);
    // The look set changes only when the first item is checked or the last one unchecked.
    if (m_checkedList && m_checkedList->GetCheckedCount() <= 1)
        UpdateLook();
    if (notification)
        Distribute(LNotification::Create(notification->nid, notification->data));
    return Handled::Yes;
}

} // namespace VX
