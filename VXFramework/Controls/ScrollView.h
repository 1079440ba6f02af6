#pragma once

#include "VXFramework/Application/MouseWheelParam.h"
#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

class LScrollbar;

// The base of controls whose content can be larger than their visible area: it keeps the content's
// extent, derives the viewport (the client area less the shown bars), shows the bars "hBar" and
// "vBar" only when needed (a bar is hidden by a thickness of 0; "corner", when present, carries the
// thickness), keeps bars and scroll offset in step both ways and scrolls on the wheel.
class LScrollView : public LControl
{
public:
    // The scroll range of an axis whose extent is not set: unbounded.
    static constexpr double UnboundedRange = 4503599627370496.0;

    LScrollView(const RCPtr<LControl>& parent, const String& name);
    ~LScrollView() override;

    // 1 when the size equals the stored one; else stores it, calls OnClientExtentChange and sends
    // "NID_CLIENT_EXTENT_CHANGE"; 0.
    VXRESULT SetClientExtent(const PointT<double>& size);
    const PointT<double>& GetClientExtent() const { return m_clientExtent; }
    // Bit 0: the width follows the children, bit 1: the height; the extras are added.
    VXRESULT SetAutoClientExtent(int32_t mask, int32_t extraWidth, int32_t extraHeight);
    VXRESULT UpdateAutoClientExtent();
    // The bars' thickness (vertical bar's width, horizontal bar's height).
    PointT<double> GetScrollbarSize() const;
    // 1 when it was already running, else 0.
    VXRESULT UpdateScrollbarLayout();
    void ShowScrollbar(int32_t axis, bool show);
    void UpdateScrollbars();
    VXRESULT AttachScrollbars();
    // Rows of a fixed height move the vertical bar (a list's rows).
    void SetItemStepping(bool on, int32_t rowHeight);
    // Per axis 0 to extent - viewport, unbounded (2^52) while the extent is not set.
    void GetScrollRange(RectT<double>& out, LControl* control) override;
    const PointT<double>& GetBarThickness() const { return m_barThickness; }
    const RCPtr<LScrollbar>& GetHorizontalBar() const { return m_hBar; }
    const RCPtr<LScrollbar>& GetVerticalBar() const { return m_vBar; }
    bool IsBarShown(const RCPtr<LScrollbar>& bar) const;

    // Moves the content (a child moved meanwhile changes no extent).
    const PointT<double>& SetScrollOffset(const PointT<double>& offset) override;
    // The bars follow the offset without sending their change back.
    void OnScrollOffsetChange(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    // NotUsed when neither bar is shown; else Used.
    InputUse OnMouseWheel(const RCPtr<LMouseWheelParam>& param) override;
    InputUse OnMouseHWheel(const RCPtr<LMouseWheelParam>& param) override;
    virtual void OnClientExtentChange();
    virtual void OnClientAreaChange() {}
    virtual void OnScrollbarVisibilityChange(int32_t) {}

    void GetViewportRect(RectT<double>& out) const override;
    void BeginLayoutUpdate() override;
    void EndLayoutUpdate() override;
    bool UpdateContentExtent(LControl* child) override;
    void GetMaximumSize(PointT<double>& out) override;
    void OnChildRemoved(LControl* child, int32_t index) override;
    VXRESULT Initialize() override;
    VXRESULT ApplyCreateParams() override;
    // After creation (a skin switch): the descriptor without the automatic extent, then the bars
    // and the extent again.
    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;

    Handled OnScrollbarValueChange(const ConstRCPtr<LNotificationDistributor>& sender,
                                   const ConstRCPtr<LNotification>& notification);

private:
    // The largest right and bottom edges of the children not docked on that axis.
    PointT<double> GetUndockedChildrenExtent() const;
    InputUse WheelOn(const RCPtr<LScrollbar>& bar, const LMouseWheelParam& param, bool forward);

    bool m_updatingBars = false;
    bool m_settingOffset = false;
    bool m_inLayoutUpdate = false;
    RCPtr<LScrollbar> m_hBar;
    RCPtr<LScrollbar> m_vBar;
    RCPtr<LControl> m_corner;
    PointT<double> m_clientExtent{0, 0};
    PointT<double> m_barThickness{0, 0};
    bool m_itemStepping = false;
    int32_t m_rowHeight = 0;
    int32_t m_autoExtentMask = 0;
    int32_t m_extraWidth = 0;
    int32_t m_extraHeight = 0;
};

} // namespace VX
