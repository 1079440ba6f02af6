#pragma once

#include "VXFramework/Controls/Values/Slider.h"

namespace VX
{

// A slider with two range indicators, "lowRangeBounds" and "highRangeBounds" (each with a "fill"),
// that follow the thumb's centre along a horizontal or vertical track ("Framework.CenteredSlider").
// How far each reaches comes from its own layout; the slider only moves them. They never take the
// pointer. A slider without thumb, or a slanted one, leaves them where the skin put them.
class LCenteredSlider : public LSlider
{
public:
    LCenteredSlider(const RCPtr<LControl>& parent, const String& name);
    ~LCenteredSlider() override;

    // Both indicators to the thumb's centre (X on a horizontal track, Y on a vertical one).
    virtual void SetBoundsPosFromThumbPos();

    VXRESULT SetValueFromTrack(double value) override;
    void PositionThumb() override;
    VXRESULT Initialize() override;

    const RCPtr<LControl>& GetLowRangeBounds() const { return m_lowRangeBounds; }
    const RCPtr<LControl>& GetHighRangeBounds() const { return m_highRangeBounds; }

private:
    Handled OnThumbMouseMove(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);

    RCPtr<LControl> m_lowRangeBounds;
    RCPtr<LControl> m_highRangeBounds;
};

} // namespace VX
