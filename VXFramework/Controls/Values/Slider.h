#pragma once

#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Values/ValueStepper.h"

#include <cstdint>

namespace VX
{

// A value set by a thumb on a straight track ("Framework.Slider"). The skin gives two markers,
// "thumbStart" and "thumbEnd": the thumb's top-left corner lies on the start marker's at value 0
// and on the end marker's at value 1, so the track may run in any direction. The thumb is made from
// the start marker's descriptor (as a button, so it keeps its pressed look while dragged); the
// markers are hidden. Dragging the thumb sets the value, holding the button on the channel pages
// towards the pointer (0.3 s, then every 0.1 s), the arrow keys and the wheel step one unit of the
// range (0..127 unless set). Looks: 0 normal, 1 focus inside, 2 disabled.
//
// Points are taken in the slider's content coordinates, the markers' and the thumb's, so a look
// with a client inset or a scrolled slider places the thumb where the pointer is.
class LSlider : public LPanel
{
public:
    static constexpr int32_t LookNormal = 0;
    static constexpr int32_t LookFocused = 1;
    static constexpr int32_t LookDisabled = 2;

    LSlider(const RCPtr<LControl>& parent, const String& name);
    ~LSlider() override;

    // Options an owner sets directly.
    double m_pageStep = 0.1;
    // Set by a double click, or a click with Ctrl, when m_resetOnDoubleClick.
    double m_resetValue = 0.0;
    bool m_resetOnDoubleClick = false;
    bool m_applyPendingOnRelease = true;
    bool m_notifyValueOnRelease = false;
    // The value grows with the square of the thumb's distance from the start.
    bool m_squareLaw = false;

    // Stores and announces the value (clamped), then places the thumb.
    virtual VXRESULT SetValueFromTrack(double value);
    // The value of the thumb's present position.
    virtual void UpdateValueFromThumb();
    // The thumb where the value puts it (not during a drag).
    virtual void PositionThumb();
    // Where on the track the thumb goes for a pointer at (x, y) (content coordinates), with the
    // grab offset of the drag taken off.
    virtual PointT<double> GetTrack(double x, double y) const;
    // The value of a thumb position: its distance along the track from the start, over the track's
    // length (squared with the square law); before the start it is below 0. Not clamped. 0 on a track
    // of no length.
    virtual double ValueFromPoint(double x, double y) const;
    virtual double GetSliderValue() const { return GetValue(); }
    // One paging step towards a point (content coordinates), never past it.
    void PageTowards(const PointT<double>& point);

    const RCPtr<LControl>& GetThumb() const { return m_thumb; }
    const RCPtr<LControl>& GetThumbStart() const { return m_thumbStart; }
    const RCPtr<LControl>& GetThumbEnd() const { return m_thumbEnd; }
    bool IsThumbDragging() const { return m_thumbDragging; }
    bool IsPaging() const { return m_paging; }
    double GetPendingValue() const { return m_pendingValue; }
    const PointT<int32_t>& GetThumbCentre() const { return m_thumbCentre; }

    // While the thumb is dragged the value waits until the drag ends.
    VXRESULT SetValue(double value) override;
    void EndLayoutUpdate() override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    InputUse OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    InputUse OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    void ProcessLeftClick(const RCPtr<LMouseButtonParam>& param) override;
    // The arrow keys the focused thumb passes on; the others go to the panel's road.
    InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& key) override;
    // The arrow keys when the slider holds the focus itself (a slider without thumb).
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    VXRESULT Initialize() override;
    VXRESULT AttachChildControl(const RCPtr<LControl>& child,
                                const RCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT PostInitialize() override;

protected:
    // A point of the slider's own coordinates in its content coordinates.
    PointT<double> OwnToContent(double x, double y) const;
    // The markers' top-left corners; false without both markers.
    bool GetMarkers(PointT<double>& start, PointT<double>& end) const;
    PointT<double> GetThumbPosition() const;
    void MoveThumbTo(const PointT<double>& position);

private:
    Handled OnThumbMouseMove(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);
    Handled OnThumbLeftClick(const ConstRCPtr<LNotificationDistributor>& sender,
                             const ConstRCPtr<LNotification>& notification);
    Handled OnThumbLeftDragChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                  const ConstRCPtr<LNotification>& notification);
    friend class ValueStepper;
    void NotifyArrowKey(const char16_t* nid, const RCPtr<LRefCountedObject>& key);
    void ShowStateLook();
    void ResetIfAsked(const LMouseButtonParam& click);
    // The descriptor of the thumb: the start marker's, with its position made absolute.
    RCPtr<LControlDescriptor> MakeThumbDescriptor() const;
    void StopPaging();

    RCPtr<LControl> m_thumb;
    RCPtr<LControl> m_thumbStart;
    RCPtr<LControl> m_thumbEnd;
    RCPtr<LControlDescriptor> m_thumbDescriptor;
    bool m_thumbDragging = false;
    PointT<int32_t> m_grabOffset{0, 0};
    bool m_paging = false;
    uint32_t m_lastPagingTime = 0;
    double m_pagingDelay = 0.0;
    double m_pendingValue = -1.0;
    ValueStepper m_stepper;
    PointT<int32_t> m_thumbCentre{0, 0};
};

} // namespace VX
