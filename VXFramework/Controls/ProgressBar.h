#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

class LLabel;
class LPanel;

// A fraction shown as a filled part (the child panel "activeOverlay"), a whole percentage (the
// label "percentCompleteLabel") and, on request, the estimated time left ("timeRemainingLabel",
// for example "1 Hour 2 Minutes 5 Seconds Remaining") ("Framework.ProgressBar"). Its value range is
// 0 to 100. Missing children leave out what they show.
class LProgressBar : public LControl
{
public:
    // The longest time the bar shows (99 hours 59 minutes 59 seconds): a rate near zero does not
    // turn into a number that no text can hold.
    static constexpr int32_t MaximumSecondsShown = 359999;

    LProgressBar(const RCPtr<LControl>& parent, const String& name);
    ~LProgressBar() override;

    // Shows the time label with the text of s seconds; the result of the label's SetText (E_FAIL
    // without the label).
    VXRESULT SetTimeRemaining(int32_t seconds);
    void EnableTimeEstimate(bool on);
    bool IsEstimating() const { return m_estimating; }
    // The time text of s seconds with the words of the framework string table.
    String FormatTimeRemaining(int32_t seconds) const;
    // The percentage text of a value: rounded to a whole number, but never "100" before the value
    // is 1 (the last blocks of a run may still fail).
    static String FormatPercent(double value);

    const RCPtr<LPanel>& GetActiveOverlay() const { return m_activeOverlay; }
    const RCPtr<LLabel>& GetTimeRemainingLabel() const { return m_timeRemainingLabel; }
    const RCPtr<LLabel>& GetPercentCompleteLabel() const { return m_percentCompleteLabel; }

    void OnValueChange() override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

private:
    void UpdateOverlay();

    RCPtr<LPanel> m_activeOverlay;
    RCPtr<LLabel> m_timeRemainingLabel;
    RCPtr<LLabel> m_percentCompleteLabel;
    String m_hoursSingular;
    String m_hoursPlural;
    String m_minutesSingular;
    String m_minutesPlural;
    String m_secondsSingular;
    String m_secondsPlural;
    String m_remaining;
    uint32_t m_estimateStartTime = 0;
    double m_estimateStartValue = 0.0;
    uint32_t m_markTime = 0;
    double m_markValue = 0.0;
    bool m_estimating = false;
    // The overlay width last set (-1: none yet), so equal widths cause no layout work.
    int64_t m_overlayWidth = -1;
};

} // namespace VX
