#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

class LButton;

// A 0..1 value shown as the position of a thumb in a track ("Framework.ScrollBar"). Its children
// by name: "dec" and "inc" (repeat buttons that step by the line step), "channel" (the track: a
// press beside the thumb pages, and keeps paging while held) and, inside it, "thumb" (dragged to set
// the value). Scroll views set its steps and thumb size and follow its "NID_VALUE_CHANGE".
class LScrollbar : public LControl
{
public:
    enum Orientation : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum PagingDirection : int32_t
    {
        PagingNone = 0,
        PagingTowardsStart = 1,
        PagingTowardsEnd = 2,
    };
    // Which keys the bar takes.
    enum KeyMaskBits : int32_t
    {
        KeyUp = 0x01,
        KeyDown = 0x02,
        KeyLeft = 0x04,
        KeyRight = 0x08,
        KeyPageUp = 0x10,
        KeyPageDown = 0x20,
        KeyHome = 0x40,
        KeyEnd = 0x80,
    };

    LScrollbar(const RCPtr<LControl>& parent, const String& name);
    ~LScrollbar() override;

    // The steps and thumb fraction; a scroll view sets them and then calls UpdateThumbSize.
    double m_lineStep = 0.02;
    double m_pageStep = 0.2;
    double m_thumbFraction = 0.1;

    void UpdateThumbSize();
    void UpdateThumbPosition();
    void SetValueFromThumb();
    // Like SetValue, also during a drag.
    VXRESULT ApplyValue(double value);
    // 0; E_INVALIDARG for a mask above 255 (whose low byte is kept all the same).
    VXRESULT SetKeyMask(int32_t mask);
    int32_t GetKeyMask() const { return m_keyMask; }
    // 1 between the travel start and the thumb, 2 between the thumb's far edge and the travel end,
    // else 0 (along the axis, in the channel's client coordinates).
    int32_t HitTestChannel(const PointT<double>& point) const;

    int32_t GetOrientation() const { return m_orientation; }
    const RCPtr<LControl>& GetThumb() const { return m_thumb; }
    double GetThumbLength() const { return m_thumbLength; }
    double GetTravelStart() const { return m_travelStart; }
    double GetTravelEnd() const { return m_travelEnd; }
    double GetMinimumThumbLength() const { return m_minimumThumbLength; }
    void SetMinimumThumbLength(double length) { m_minimumThumbLength = length; }
    bool IsDragging() const { return m_dragging; }
    int32_t GetPagingDirection() const { return m_pagingDirection; }
    double GetPendingValue() const { return m_pendingValue; }
    // The thumb's position along the axis.
    double GetThumbPosition() const;

    // While the thumb is dragged the value waits as the pending value (the present one is kept).
    VXRESULT SetValue(double value) override;
    VXRESULT SetValueRange(double minimum, double maximum, int32_t scale) override;
    void EndLayoutUpdate() override;
    void OnIdle() override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;

    // The handlers (public so that a test or an owner can drive them through the same road).
    Handled OnStepButtonRepeat(const ConstRCPtr<LNotificationDistributor>& sender,
                               const ConstRCPtr<LNotification>& notification);
    Handled OnChannelLeftDragChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                    const ConstRCPtr<LNotification>& notification);
    Handled OnChannelHoverChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                 const ConstRCPtr<LNotification>& notification);
    Handled OnThumbLeftDragChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                  const ConstRCPtr<LNotification>& notification);
    Handled OnThumbMouseMove(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);
    Handled OnSiblingKey(const ConstRCPtr<LNotificationDistributor>& sender,
                         const ConstRCPtr<LNotification>& notification);

private:
    bool IsPointerOverPagingPart() const;
    void UpdatePagingLook();
    void ResetChannelLook();
    void PageOnce();
    // Moves the thumb along the axis (whole pixels).
    void PlaceThumb(double position);
    double Along(const PointT<double>& point) const { return m_orientation == Vertical ? point.y : point.x; }

    int32_t m_orientation = Vertical;
    RCPtr<LControl> m_thumb;
    RCPtr<LControl> m_channel;
    double m_minimumThumbLength = 10.0;
    double m_thumbLength = 0.0;
    double m_travelStart = 0.0;
    double m_travelEnd = 0.0;
    double m_channelOrigin = 0.0;
    bool m_dragging = false;
    PointT<int32_t> m_grabOffset{0, 0};
    int32_t m_pagingDirection = PagingNone;
    double m_repeatInterval = 0.2;
    double m_firstRepeatDelay = 0.4;
    uint32_t m_lastTick = 0;
    double m_timeToNextStep = 0.0;
    double m_pendingValue = -1.0;
    bool m_applyPendingValue = true;
    int32_t m_keyMask = 0;
    bool m_keysRegistered = false;
    bool m_holdsIdleRequest = false;
    // The range in force (the base keeps it private).
};

} // namespace VX
