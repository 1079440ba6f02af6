#include "VXFramework/Controls/Values/CenteredSlider.h"

namespace VX
{

LCenteredSlider::LCenteredSlider(const RCPtr<LControl>& parent, const String& name) : LSlider(parent, name) {}

LCenteredSlider::~LCenteredSlider() = default;

void LCenteredSlider::SetBoundsPosFromThumbPos()
{
    // Without a thumb there is nothing to follow: the indicators keep their place (this runs inside
    // key, wheel and idle handlers, where a raise would end the whole input road).
    const RCPtr<LControl>& thumb = GetThumb();
    PointT<double> start, end;
    if (!thumb || !thumb->GetLayout() || !GetMarkers(start, end))
        return;
    int32_t axis = 0;
    double centre = 0;
    const LLayoutDescriptor& layout = *thumb->GetLayout();
    if (start.y == end.y)
    {
        axis = 0;
        centre = layout.m_xPositionAbs + layout.m_xSizeAbs * 0.5;
    }
    else if (start.x == end.x)
    {
        axis = 1;
        centre = layout.m_yPositionAbs + layout.m_ySizeAbs * 0.5;
    }
    else
    {
        return;
    }
    RCPtr<LControl> self(this);
    for (const RCPtr<LControl>& bounds : {m_lowRangeBounds, m_highRangeBounds})
    {
        if (!bounds)
            continue;
        PositionSpec position;
        SizeSpec size;
        if (bounds->GetLayout())
            bounds->GetLayout()->GetAxisSpecs(axis, position, size);
        if (position.abs == centre)
            continue;
        position.abs = centre;
        bounds->SetAxisSpecs(axis, position, size);
    }
}

VXRESULT LCenteredSlider::SetValueFromTrack(double value)
{
    const VXRESULT result = LSlider::SetValueFromTrack(value);
    SetBoundsPosFromThumbPos();
    return result;
}

void LCenteredSlider::PositionThumb()
{
    LSlider::PositionThumb();
    SetBoundsPosFromThumbPos();
}

Handled LCenteredSlider::OnThumbMouseMove(const ConstRCPtr<LNotificationDistributor>&,
                                          const ConstRCPtr<LNotification>&)
{
    SetBoundsPosFromThumbPos();
    // The slider's own handler for the same move runs after this one.
    return Handled::No;
}

VXRESULT LCenteredSlider::Initialize()
{
    if (FAILED(LSlider::Initialize()))
        return E_FAIL;
    LNotificationHandler<LCenteredSlider>& level = CreateLevel(this);
    m_lowRangeBounds = FindChild(String(u"lowRangeBounds"));
    m_highRangeBounds = FindChild(String(u"highRangeBounds"));
    for (const RCPtr<LControl>& bounds : {m_lowRangeBounds, m_highRangeBounds})
    {
        if (!bounds)
            continue;
        bounds->SetHitTestDisabled(true);
        // An indicator without "fill" is still moved; there is just no fill to let presses through.
        if (RCPtr<LControl> fill = bounds->FindChild(String(u"fill")))
            fill->SetHitTestDisabled(true);
    }
    if (GetThumb())
        Require(level.AddHandler(&LCenteredSlider::OnThumbMouseMove, GetThumb().Get(), Nid::MouseMove),
                VX_FUNCTION);
    SetBoundsPosFromThumbPos();
    return S_OK;
}

} // namespace VX
