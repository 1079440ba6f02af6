/*
 * Shows a level and a peak by resizing and moving panels found in the meter's skin, and drives a
 * clip light child. Initialize finds the parts by name; PostInitialize hides them, records the
 * peak marker's two end places and picks the orientation from the rect's shape. SetLevelsWithMode
 * stores the level as the control's value, and m_settingLevels stops OnValueChange from calling
 * back into it. A value set from anywhere else reaches the bar through OnValueChange, with a peak
 * of 0.
 */
#include "VXFramework/Controls/Values/LevelMeter.h"

#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Values/ValueMath.h"
#include "VXFramework/Notification/NIDTable.h"

namespace VX
{

using namespace ValueMath;

LLevelMeter::LLevelMeter(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LLevelMeter::~LLevelMeter() = default;

VXRESULT LLevelMeter::SetLevels(double level, double peak)
{
    return SetLevelsWithMode(level, peak, m_meterMode);
}

VXRESULT LLevelMeter::SetLevelsWithMode(double level, double peak, int32_t mode)
{
    RCPtr<LControl> self(this);
    if (m_clipButton)
    {
        // A mode change lights the light. The same mode puts it out unless the latch is on, in
        // which case it stays lit until clicked.
        if (mode != m_meterMode)
            m_clipButton->SetValue(1.0);
        else if (!m_clipLatchEnabled)
            m_clipButton->SetValue(0.0);
    }
    m_meterMode = mode;
    // The flag makes the OnValueChange caused by SetValue skip redrawing, since this call does
    // that itself.
    m_settingLevels = true;
    SetValue(level);
    m_settingLevels = false;
    const int32_t axis = m_vertical ? 1 : 0;
    const double length = m_vertical ? GetRect().height : GetRect().width;
    // The bar and the marker stay within the meter whatever the level: a huge level or NaN would
    // otherwise become a part of billions of pixels, or of none at all.
    const double shown = Unit(level);
    if (m_activeOverlay)
    {
        // Example: a vertical meter 200 high at level 0.25 gets a 150-pixel bar covering the part
        // above the level; a horizontal one 200 wide gets a 50-pixel bar.
        const double n = Near(length * (m_vertical ? 1.0 - shown : shown));
        if (n > 0)
        {
            m_activeOverlay->SetVisible(true);
            PositionSpec position;
            SizeSpec size;
            if (m_activeOverlay->GetLayout())
                m_activeOverlay->GetLayout()->GetAxisSpecs(axis, position, size);
            // The bar's size becomes a fixed pixel length, and its position spec is kept.
            size.mode = LLayoutDescriptor::SizeSelf;
            size.rel = 0;
            size.abs = n;
            m_activeOverlay->SetAxisSpecs(axis, position, size);
        }
        else
        {
            // A length of 0 hides the bar rather than leaving a bar of no size.
            m_activeOverlay->SetVisible(false);
        }
    }
    if (m_peakLo)
    {
        // Example: peakLo at x 10 and peakHi at x 110 give a travel of 100, so a peak of 0.3 gives
        // k = 30.
        const double travel =
            m_vertical ? m_peakHiOrigin.y - m_peakLoOrigin.y : m_peakHiOrigin.x - m_peakLoOrigin.x;
        const double k = Near(travel * Unit(peak));
        // Only k = 0 hides the marker; a peakHi placed before peakLo gives a negative k, which is
        // still shown.
        if (k != 0)
        {
            m_peakLo->SetVisible(true);
            PositionSpec position;
            SizeSpec size;
            if (m_peakLo->GetLayout())
                m_peakLo->GetLayout()->GetAxisSpecs(axis, position, size);
            position.abs = k;
            m_peakLo->SetAxisSpecs(axis, position, size);
        }
        else
        {
            m_peakLo->SetVisible(false);
        }
    }
    return S_OK;
}

VXRESULT LLevelMeter::SetClipLatchEnabled(bool on)
{
    if (!m_clipButton)
        return E_FAIL;
    RCPtr<LControl> self(this);
    // The light goes out before the unchanged-setting return, so this call always clears it.
    m_clipButton->SetValue(0.0);
    if (on == m_clipLatchEnabled)
        return S_OK;
    m_clipLatchEnabled = on;
    if (on)
    {
        // The early return above means the click handler is never added twice.
        if (RCPtr<LNotificationHandler<LLevelMeter>> level = GetLevel<LLevelMeter>())
            level->AddHandler(&LLevelMeter::OnClipLightClick, m_clipButton.Get(), Nid::LeftClick);
    }
    else
    {
        UnregisterNotification(ConstRCPtr<LNotificationDistributor>(m_clipButton.Get()),
                               NIDTable::Intern(Nid::LeftClick));
    }
    return S_OK;
}

bool LLevelMeter::IsClipLatched() const
{
    return m_clipButton && m_clipButton->GetValue() >= 0.5;
}

Handled LLevelMeter::OnClipLightClick(const ConstRCPtr<LNotificationDistributor>&,
                                      const ConstRCPtr<LNotification>&)
{
    // A click on an unlit light does nothing and sends no notification.
    if (IsClipLatched())
    {
        m_clipButton->SetValue(0.0);
        Notify(Nid::ClipLightUnlatched, nullptr);
    }
    return Handled::Yes;
}

void LLevelMeter::OnValueChange()
{
    if (!m_settingLevels)
        SetLevelsWithMode(GetValue(), 0.0, m_meterMode);
}

VXRESULT LLevelMeter::Initialize()
{
    const VXRESULT base = LControl::Initialize();
    if (FAILED(base))
        return base;
    // The handler level must exist before SetClipLatchEnabled can add handlers to it.
    CreateLevel(this);
    m_peakLo = FindPart<LPanel>(String(u"peakLo"));
    m_activeOverlay = FindPart<LPanel>(String(u"activeOverlay"));
    // The bar and marker show the meter's tooltip rather than one of their own.
    for (const RCPtr<LPanel>& part : {m_peakLo, m_activeOverlay})
        if (part)
            part->SetUseParentToolTip(true);
    m_clipButton = FindChild(String(u"clipButton"));
    return S_OK;
}

VXRESULT LLevelMeter::PostInitialize()
{
    LControl::PostInitialize();
    // A square meter counts as horizontal.
    m_vertical = GetRect().height > GetRect().width;
    if (m_peakLo)
    {
        m_peakLo->SetVisible(false);
        m_peakLo->SetNotFocusable(true);
        m_peakLoOrigin = PointT<double>(m_peakLo->GetRect().x, m_peakLo->GetRect().y);
        if (RCPtr<LControl> peakHi = FindChild(String(u"peakHi")))
        {
            peakHi->SetVisible(false);
            peakHi->SetNotFocusable(true);
            m_peakHiOrigin = PointT<double>(peakHi->GetRect().x, peakHi->GetRect().y);
        }
        else
        {
            // Without peakHi there is no travel to move along, so the marker is dropped and
            // SetLevelsWithMode skips it.
            m_peakLo = nullptr;
        }
    }
    if (m_activeOverlay)
    {
        m_activeOverlay->SetVisible(false);
        m_activeOverlay->SetNotFocusable(true);
    }
    if (m_clipButton)
        m_clipButton->SetNotFocusable(true);
    SetNotFocusable(true);
    // Shows the value the meter starts with, with a peak of 0.
    OnValueChange();
    return S_OK;
}

} // namespace VX
