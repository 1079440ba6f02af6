#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

class LPanel;

// A level shown by parts of its skin ("Framework.LevelMeter"): the bar "activeOverlay" sized along
// the long side (on a vertical meter it covers the part above the level), the peak marker "peakLo"
// moved towards "peakHi", and the clip light "clipButton", lit by a change of meter mode and, with
// the latch on, kept lit until clicked. Driven by SetLevels or by its value. It draws nothing itself.
class LLevelMeter : public LControl
{
public:
    LLevelMeter(const RCPtr<LControl>& parent, const String& name);
    ~LLevelMeter() override;

    virtual VXRESULT SetLevels(double level, double peak);
    // The clip light lights when the mode differs from the last one; the value becomes the level
    // (announced); the bar and the peak follow. Levels outside 0..1 (or NaN) show as the nearest
    // end of the meter. 0.
    virtual VXRESULT SetLevelsWithMode(double level, double peak, int32_t mode);
    // E_FAIL without a clip light; the light is put out either way. 0.
    virtual VXRESULT SetClipLatchEnabled(bool on);
    virtual bool IsClipLatched() const;
    virtual int32_t GetMeterMode() const { return m_meterMode; }
    virtual void SetMeterMode(int32_t mode) { m_meterMode = mode; }

    bool IsClipLatchEnabled() const { return m_clipLatchEnabled; }
    bool IsVertical() const { return m_vertical; }
    const RCPtr<LPanel>& GetPeakMarker() const { return m_peakLo; }
    const RCPtr<LPanel>& GetBar() const { return m_activeOverlay; }
    const RCPtr<LControl>& GetClipLight() const { return m_clipButton; }

    void OnValueChange() override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

private:
    Handled OnClipLightClick(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);

    int32_t m_meterMode = 0;
    bool m_clipLatchEnabled = false;
    PointT<double> m_peakLoOrigin{0, 0};
    PointT<double> m_peakHiOrigin{0, 0};
    RCPtr<LPanel> m_peakLo;
    RCPtr<LPanel> m_activeOverlay;
    RCPtr<LControl> m_clipButton;
    bool m_settingLevels = false;
    bool m_vertical = false;
};

} // namespace VX
