/*
 * Drives a progress display from the control's value, read here as a fraction from 0 to 1:
 * Initialize finds the optional parts "activeOverlay", "timeRemainingLabel" and
 * "percentCompleteLabel" and loads the time words from the framework string table. PostInitialize
 * then runs OnValueChange once so the parts show the starting value. Each value change resizes the
 * overlay, rewrites the percentage and, after EnableTimeEstimate(true), estimates the time left
 * from the average rate since the estimate began. Estimating stops by itself once the value
 * reaches 1.
 */
#include "VXFramework/Controls/ProgressBar.h"

#include "VXFramework/Controls/ControlTime.h"
#include "VXFramework/Controls/FrameworkStrings.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Panel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace VX
{

namespace
{
// Decimal text of a 64-bit number; 32 characters hold any long long with its sign.
String Number(int64_t n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n));
    return String(buffer);
}
} // namespace

LProgressBar::LProgressBar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LProgressBar::~LProgressBar() = default;

String LProgressBar::FormatPercent(double value)
{
    double percent = value * 100.0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", percent);
    // strtod re-reads the rounded text: 0.996 gives "100", which is below a value of 1, so it
    // becomes "99".
    if (value < 1.0 && std::strtod(buffer, nullptr) >= 100.0)
        std::snprintf(buffer, sizeof buffer, "%d", 99);
    return String(buffer);
}

String LProgressBar::FormatTimeRemaining(int32_t s) const
{
    // With 0 or fewer seconds the text is "0 <seconds plural> <remaining>", so a finished or
    // overdue estimate still reads as a time.
    if (s <= 0)
        return String(u"0 ") + m_secondsPlural + u" " + m_remaining;
    // Example 3725: h = 1, m = 125 / 60 = 2, sec = 125 % 60 = 5, giving the hour, minute and
    // second words in turn.
    const int32_t h = s >= 3600 ? s / 3600 : 0;
    const int32_t m = s >= 60 ? (s % 3600) / 60 : 0;
    const int32_t sec = (s % 3600) % 60;
    String text;
    if (h > 0)
    {
        text += Number(h) + u" " + (h == 1 ? m_hoursSingular : m_hoursPlural) + u" ";
        // A whole hour still names its minutes: 3605 shows "1 <hour> 0 <minutes> 5 <seconds>".
        if (m == 0)
            text += String(u"0 ") + m_minutesPlural + u" ";
    }
    if (m > 0)
        text += Number(m) + u" " + (m == 1 ? m_minutesSingular : m_minutesPlural) + u" ";
    // Seconds always appear, so 60 gives "1 <minute> 0 <seconds> <remaining>".
    text += Number(sec) + u" " + (sec == 1 ? m_secondsSingular : m_secondsPlural) + u" " + m_remaining;
    return text;
}

VXRESULT LProgressBar::SetTimeRemaining(int32_t seconds)
{
    if (!m_timeRemainingLabel)
        return E_FAIL;
    m_timeRemainingLabel->SetVisible(true);
    return m_timeRemainingLabel->SetText(FormatTimeRemaining(seconds));
}

void LProgressBar::EnableTimeEstimate(bool on)
{
    // Enabling while already on keeps the running start point; turning off leaves the marks as
    // they are.
    if (on == m_estimating)
        return;
    m_estimating = on;
    if (on)
    {
        m_estimateStartTime = m_markTime = GetControlMilliseconds();
        m_estimateStartValue = m_markValue = GetValue();
    }
}

void LProgressBar::UpdateOverlay()
{
    if (!m_activeOverlay)
        return;
    const double percent = GetValue() * 100.0;
    // Example: width 200 and value 0.333 give round(66.6) = 67 pixels.
    const double w = std::round(GetRect().width * percent / 100.0);
    if (w < 1)
    {
        m_activeOverlay->SetVisible(false);
        // Resetting the cache to 0 makes the next visible width count as a change.
        m_overlayWidth = 0;
        return;
    }
    m_activeOverlay->SetVisible(true);
    if (static_cast<int64_t>(w) == m_overlayWidth)
        return;
    m_overlayWidth = static_cast<int64_t>(w);
    if (!m_activeOverlay->GetLayout())
        return;
    PositionSpec position;
    SizeSpec size;
    m_activeOverlay->GetLayout()->GetAxisSpecs(0, position, size);
    // Only the X size changes; the overlay's position spec is kept from its layout.
    size.mode = LLayoutDescriptor::SizeSelf;
    size.abs = w;
    m_activeOverlay->SetAxisSpecs(0, position, size);
}

void LProgressBar::OnValueChange()
{
    // Pins the bar while the labels change and notify.
    RCPtr<LControl> self(this);
    UpdateOverlay();
    if (m_percentCompleteLabel)
        m_percentCompleteLabel->SetText(FormatPercent(GetValue()));
    if (!m_estimating)
        return;
    const uint32_t now = GetControlMilliseconds();
    const double v = GetValue();
    // The estimate advances only when the value rose past the mark and the clock moved.
    if (v - m_markValue > 0 && now != m_markTime)
    {
        const double elapsed = SecondsBetween(m_estimateStartTime, now);
        // Average rate over the whole estimate: starting at 0 and reaching 0.25 after 10 s gives
        // 0.025 per second, and (1 - 0.25) / 0.025 = 30 seconds left.
        const double rate = elapsed > 0 ? (v - m_estimateStartValue) / elapsed : 0.0;
        // The mark moves at most about once a second, so small steps between calls still count
        // against an older value.
        if (SecondsBetween(m_markTime, now) > 1.0)
        {
            m_markValue = v;
            m_markTime = now;
        }
        // A rate near zero (or none) would give a time beyond any integer.
        double seconds = rate > 0 ? std::round((1.0 - v) / rate) : static_cast<double>(MaximumSecondsShown);
        // The negated test also catches a NaN result and clamps it to the maximum.
        if (!(seconds < MaximumSecondsShown))
            seconds = MaximumSecondsShown;
        SetTimeRemaining(static_cast<int32_t>(seconds));
    }
    if (v >= 1.0)
        m_estimating = false;
}

VXRESULT LProgressBar::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    if (FAILED(result))
        return result;
    // The level is made after the base's Initialize, as the control rules require.
    CreateLevel(this);
    m_activeOverlay = FindPart<LPanel>(u"activeOverlay");
    m_timeRemainingLabel = FindPart<LLabel>(u"timeRemainingLabel");
    if (m_timeRemainingLabel)
        m_timeRemainingLabel->SetVisible(false);
    m_percentCompleteLabel = FindPart<LLabel>(u"percentCompleteLabel");
    const RCPtr<LStringTable> words = FrameworkStrings::Get();
    m_hoursSingular = FrameworkStrings::Lookup(words.Get(), u"HOURS_SINGULAR");
    m_hoursPlural = FrameworkStrings::Lookup(words.Get(), u"HOURS_PLURAL");
    m_minutesSingular = FrameworkStrings::Lookup(words.Get(), u"MINUTES_SINGULAR");
    m_minutesPlural = FrameworkStrings::Lookup(words.Get(), u"MINUTES_PLURAL");
    m_secondsSingular = FrameworkStrings::Lookup(words.Get(), u"SECONDS_SINGULAR");
    m_secondsPlural = FrameworkStrings::Lookup(words.Get(), u"SECONDS_PLURAL");
    m_remaining = FrameworkStrings::Lookup(words.Get(), u"REMAINING");
    LControl::SetValue(0.0);
    LControl::SetValueRange(0.0, 100.0, 0);
    return result;
}

VXRESULT LProgressBar::PostInitialize()
{
    SetNotFocusable(true);
    OnValueChange();
    return S_OK;
}

} // namespace VX
