/*
 * Moves a thumb along a straight track between two hidden marker children and keeps it in step
 * with the value. Initialize builds the thumb from the start marker's descriptor and registers
 * handlers for the thumb's drags, mouse moves and clicks; PostInitialize hides the markers. Each
 * EndLayoutUpdate places the thumb again from the value. PositionThumb turns a value into a thumb
 * position, and ValueFromPoint turns a position back into a value. While the thumb is dragged,
 * PositionThumb does nothing and SetValue calls wait in m_pendingValue. Pressing the track pages
 * the value towards the pointer, once at once and then repeatedly from OnIdle; keys and the wheel
 * go to m_stepper.
 */
#include "VXFramework/Controls/Values/Slider.h"

#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Control/ValueParam.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/ControlTime.h"
#include "VXFramework/Controls/Values/ValueMath.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using namespace ValueMath;

namespace
{
// These are seconds, counted down in OnIdle: the first repeat comes after 0.3 s and later ones
// every 0.1 s.
constexpr double FirstPagingDelay = 0.3;
constexpr double PagingInterval = 0.1;
// The slider counts as focused whether it or a control inside it has the focus.
constexpr int32_t FocusBits = ConditionHasFocus | ConditionContainsFocus;
} // namespace

LSlider::LSlider(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

LSlider::~LSlider() = default;

// --- Geometry

bool LSlider::GetMarkers(PointT<double>& start, PointT<double>& end) const
{
    if (!m_thumbStart || !m_thumbEnd)
        return false;
    start = PointT<double>(m_thumbStart->GetRect().x, m_thumbStart->GetRect().y);
    end = PointT<double>(m_thumbEnd->GetRect().x, m_thumbEnd->GetRect().y);
    return true;
}

PointT<double> LSlider::GetThumbPosition() const
{
    return m_thumb ? PointT<double>(m_thumb->GetRect().x, m_thumb->GetRect().y) : PointT<double>(0, 0);
}

PointT<double> LSlider::OwnToContent(double x, double y) const
{
    RectT<double> client;
    GetLookClientRect(client, -1);
    // Example: a client origin x of 4, a scroll offset of 10 and x = 20 give a content x of 26.
    return PointT<double>(x - client.x + GetScrollOffset().x, y - client.y + GetScrollOffset().y);
}

void LSlider::MoveThumbTo(const PointT<double>& position)
{
    if (!m_thumb)
        return;
    PositionSpec px, py;
    SizeSpec sx, sy;
    // The thumb keeps its layout's size specs, or its current size when it has no layout; only the
    // absolute position changes.
    if (const RCPtr<LLayoutDescriptor>& layout = m_thumb->GetLayout())
    {
        layout->GetAxisSpecs(0, px, sx);
        layout->GetAxisSpecs(1, py, sy);
    }
    else
    {
        sx.abs = m_thumb->GetRect().width;
        sy.abs = m_thumb->GetRect().height;
    }
    px.abs = position.x;
    py.abs = position.y;
    m_thumb->SetLayoutSpecs(px, sx, py, sy);
}

double LSlider::ValueFromPoint(double x, double y) const
{
    PointT<double> start, end;
    if (!GetMarkers(start, end))
        return 0.0;
    // Projects the point onto the track. Example: start (0,0), end (100,0) and point (25,7) give t
    // = 2500 / 10000 = 0.25; the y offset is ignored.
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double squaredLength = dx * dx + dy * dy;
    // Markers at one place make a track of no length: every point reads as its start.
    if (!(squaredLength > 0) || !std::isfinite(squaredLength))
        return 0.0;
    // The distance along the track, signed: a point before the start reads below 0 (and is then
    // clamped to 0), never as a point beyond it.
    double t = ((x - start.x) * dx + (y - start.y) * dy) / squaredLength;
    if (m_squareLaw)
        t = t < 0 ? -t * t : t * t;
    // Infinite coordinates can make t NaN, which reads as 0.
    return std::isnan(t) ? 0.0 : t;
}

PointT<double> LSlider::GetTrack(double x, double y) const
{
    PointT<double> start, end;
    if (!m_thumb || !GetMarkers(start, end))
        return GetThumbPosition();
    start = PointT<double>(Near(start.x), Near(start.y));
    end = PointT<double>(Near(end.x), Near(end.y));
    // Subtracting the grab offset keeps the thumb under the spot where it was grabbed, rather than
    // snapping its origin to the pointer.
    const double px = x - m_grabOffset.x;
    const double py = y - m_grabOffset.y;
    double tx = 0;
    double ty = 0;
    if (end.x != start.x && end.y != start.y)
    {
        // The foot of the perpendicular from the point onto the slanted track.
        const float m = static_cast<float>(end.y - start.y) / static_cast<float>(end.x - start.x);
        const float c = static_cast<float>(start.y) - static_cast<float>(start.x) * m;
        tx = Near((static_cast<float>(py) + static_cast<float>(px) / m - c) / (m + 1.0f / m));
        ty = Near(static_cast<float>(tx) * m + c);
    }
    else if (end.y == start.y)
    {
        // On a horizontal track, x follows the pointer and y stays at the thumb's current row.
        tx = Near(px);
        ty = std::trunc(m_thumb->GetRect().y);
    }
    else
    {
        tx = std::trunc(m_thumb->GetRect().x);
        ty = Near(py);
    }
    // Clamping to the box spanned by the markers keeps the thumb between the track's ends.
    tx = std::clamp(tx, std::min(start.x, end.x), std::max(start.x, end.x));
    ty = std::clamp(ty, std::min(start.y, end.y), std::max(start.y, end.y));
    return PointT<double>(tx, ty);
}

void LSlider::PositionThumb()
{
    PointT<double> start, end;
    // During a drag, the pointer sets the thumb's place; moving it here from the value it just
    // produced would fight the pointer.
    if (m_thumbDragging || !m_thumb || !GetMarkers(start, end))
        return;
    start = PointT<double>(Near(start.x), Near(start.y));
    end = PointT<double>(Near(end.x), Near(end.y));
    double t = Unit(GetValue());
    // The square root undoes the square law of ValueFromPoint: a value of 0.25 puts the thumb
    // halfway.
    if (m_squareLaw)
        t = std::sqrt(t);
    // Example: start (10,0), end (110,0) and a value of 0.5 give x = 10 + 50 = 60.
    const PointT<double> position(start.x + Near((end.x - start.x) * t),
                                  start.y + Near((end.y - start.y) * t));
    const PointT<double> now = GetThumbPosition();
    // The thumb's layout is only touched when its position actually changes.
    if (position.x != now.x || position.y != now.y)
        MoveThumbTo(position);
}

// --- Value

VXRESULT LSlider::SetValueFromTrack(double value)
{
    RCPtr<LControl> self(this);
    const VXRESULT result = LControl::SetValue(value);
    PositionThumb();
    return result;
}

void LSlider::UpdateValueFromThumb()
{
    const PointT<double> position = GetThumbPosition();
    // The rounded thumb position is read back into the value, so the value matches the pixel the
    // thumb sits on.
    SetValueFromTrack(ValueFromPoint(Near(position.x), Near(position.y)));
}

VXRESULT LSlider::SetValue(double value)
{
    if (m_thumbDragging)
    {
        m_pendingValue = value;
        return S_FALSE;
    }
    return SetValueFromTrack(value);
}

void LSlider::PageTowards(const PointT<double>& point)
{
    PointT<double> start, end;
    if (!GetMarkers(start, end))
        return;
    // Shifting by the thumb's centre makes the target the place where the thumb's origin would sit
    // with its centre under the pointer.
    const PointT<double> p(point.x - m_thumbCentre.x, point.y - m_thumbCentre.y);
    const double target = ValueFromPoint(p.x, p.y);
    const double value = GetValue();
    const PointT<double> thumb = GetThumbPosition();
    const double here = m_thumb ? ValueFromPoint(thumb.x, thumb.y) : value;
    const double next =
        target >= here ? std::min(value + m_pageStep, target) : std::max(value - m_pageStep, target);
    SetValueFromTrack(next);
}

// --- Thumb drag

Handled LSlider::OnThumbLeftDragChange(const ConstRCPtr<LNotificationDistributor>&,
                                       const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = Payload<LConditionsParam>(notification);
    if (!c || !m_thumb)
        return Handled::Yes;
    if (TurnsOn(*c, ConditionLeftDragging))
    {
        m_thumbDragging = true;
        const PointT<double> thumb = GetThumbPosition();
        // The offset between the press and the thumb's origin is what GetTrack subtracts on every
        // move.
        m_grabOffset =
            PointT<int32_t>(DoubleToLong(c->pressPoint.x - thumb.x), DoubleToLong(c->pressPoint.y - thumb.y));
        m_pendingValue = -1.0;
        Notify(Nid::ValueChangeCapture, LHolder<bool>::Create(true));
    }
    else if (TurnsOff(*c, ConditionLeftDragging))
    {
        m_thumbDragging = false;
        // On release, a value set during the drag is applied if the option is on and it lies
        // within 0..1.
        if (m_applyPendingOnRelease && m_pendingValue >= 0.0 && m_pendingValue <= 1.0)
            SetValueFromTrack(m_pendingValue);
        m_pendingValue = -1.0;
        Notify(Nid::ValueChangeCapture, LHolder<bool>::Create(false));
        if (m_notifyValueOnRelease)
        {
            RCPtr<LValueParam> param;
            LValueParam::Create(param, GetValue(), GetValueScaled());
            Notify(Nid::ValueChange, param);
        }
    }
    return Handled::Yes;
}

Handled LSlider::OnThumbMouseMove(const ConstRCPtr<LNotificationDistributor>& sender,
                                  const ConstRCPtr<LNotification>& notification)
{
    // Only the thumb's own moves during its drag count. Returning No leaves the move to other
    // handlers as well.
    if (!m_thumbDragging || !m_thumb ||
        sender.Get() != static_cast<const LNotificationDistributor*>(m_thumb.Get()))
        return Handled::No;
    const LPointParam* point = Payload<LPointParam>(notification);
    if (!point)
        return Handled::No;
    // The payload is in the thumb's coordinates; its rect places it in the slider's content.
    const PointT<double> target = GetTrack(point->x + m_thumb->GetRect().x, point->y + m_thumb->GetRect().y);
    const PointT<double> now = GetThumbPosition();
    if (target.x != now.x || target.y != now.y)
    {
        MoveThumbTo(target);
        // Moving first and then reading the value back makes the value follow the thumb's rounded
        // position.
        UpdateValueFromThumb();
    }
    return Handled::No;
}

Handled LSlider::OnThumbLeftClick(const ConstRCPtr<LNotificationDistributor>&,
                                  const ConstRCPtr<LNotification>& notification)
{
    if (const LMouseButtonParam* click = Payload<LMouseButtonParam>(notification))
        ResetIfAsked(*click);
    return Handled::Yes;
}

void LSlider::ResetIfAsked(const LMouseButtonParam& click)
{
    // A double-click or a Ctrl-click resets the value when that option is on.
    if (m_resetOnDoubleClick && (click.doubleClick || (click.modifiers & KeyModifiers::Ctrl)))
        SetValueFromTrack(m_resetValue);
}

// --- Paging, keys, wheel

void LSlider::StopPaging()
{
    if (!m_paging)
        return;
    m_paging = false;
    RemoveIdleRequest();
}

void LSlider::ShowStateLook()
{
    // Disabled outranks focused.
    if (!IsEnabled(true))
        SetLook(LookDisabled);
    else
        SetLook((ComputeConditions() & FocusBits) ? LookFocused : LookNormal);
}

void LSlider::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LPanel::OnConditionChange(conditions);
    if (!conditions)
        return;
    const LConditionsParam& c = *conditions;
    if (TurnsOn(c, ConditionLeftDragging))
    {
        // A left drag on the track itself starts paging once. The idle request makes OnIdle run,
        // and the first repeat waits the longer delay.
        if (IsEnabled(true) && !m_paging)
        {
            m_paging = true;
            AddIdleRequest();
            m_lastPagingTime = GetControlMilliseconds();
            m_pagingDelay = FirstPagingDelay;
        }
    }
    else if (TurnsOff(c, ConditionLeftDragging))
    {
        StopPaging();
    }
    // Losing the focus lets the stepper drop an arrow key it still holds.
    if (TurnsOff(c, FocusBits))
        m_stepper.ReleaseHeldKey(*this);
    if (Changes(c, FocusBits | ConditionEnabled))
        ShowStateLook();
}

void LSlider::OnIdle()
{
    // Repeats only while the pointer hovers over the slider, so paging pauses when the pointer
    // leaves and resumes on return.
    if (!m_paging || !IsEnabled(true) ||
        !(ComputeConditions() & (ConditionHover | ConditionHoverOrHighlighted)))
        return;
    RCPtr<LControl> self(this);
    const uint32_t now = GetControlMilliseconds();
    // Counts the delay down by the time since the last idle call. Example: 0.3 minus 0.1 s leaves
    // 0.2, and HasRunOut decides when it is spent.
    m_pagingDelay -= SecondsBetween(m_lastPagingTime, now);
    m_lastPagingTime = now;
    if (!HasRunOut(m_pagingDelay))
        return;
    m_pagingDelay = PagingInterval;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return;
    const PointT<int32_t> cursor = window->GetCursorPosition();
    PointT<double> origin;
    // The cursor is made relative to the slider's window position, then converted into content
    // coordinates.
    GetWindowPosition(origin);
    PageTowards(OwnToContent(cursor.x - origin.x, cursor.y - origin.y));
}

void LSlider::ProcessLeftClick(const RCPtr<LMouseButtonParam>& param)
{
    if (!param)
        return;
    RCPtr<LControl> self(this);
    // A click pages once straight away; the repeats come from OnIdle while a drag lasts.
    PageTowards(OwnToContent(param->x, param->y));
    ResetIfAsked(*param);
}

void LSlider::NotifyArrowKey(const char16_t* nid, const RCPtr<LRefCountedObject>& key)
{
    Notify(nid, key);
}

InputUse LSlider::ProcessShortcutKey(const RCPtr<LKeyParam>& key)
{
    // Arrow keys are tried on the shortcut route as well, falling back to the panel's handling.
    if (m_stepper.ProcessArrowKey(*this, key) == InputUse::Used)
        return InputUse::Used;
    return LPanel::ProcessShortcutKey(key);
}

InputUse LSlider::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (m_stepper.ProcessArrowKey(*this, key) == InputUse::Used)
        return InputUse::Used;
    return LPanel::ProcessKey(key);
}

InputUse LSlider::OnMouseWheel(const RCPtr<LMouseWheelParam>& param)
{
    return m_stepper.ProcessWheel(*this, param, WheelCode::Up);
}

InputUse LSlider::OnMouseHWheel(const RCPtr<LMouseWheelParam>& param)
{
    return m_stepper.ProcessWheel(*this, param, WheelCode::Right);
}

// --- Creation and layout

RCPtr<LControlDescriptor> LSlider::MakeThumbDescriptor() const
{
    const LControlDescriptor* source = m_thumbStart ? m_thumbStart->GetDescriptor().Get() : nullptr;
    // A start marker without a descriptor means no thumb is built.
    if (!source)
        return nullptr;
    RCPtr<LLayoutDescriptor> layout =
        m_thumbStart->GetLayout() ? m_thumbStart->GetLayout()->Clone() : LLayoutDescriptor::Create();
    // The thumb is placed by absolute positions only.
    layout->m_tabStop = 0;
    layout->m_xIsDocked = false;
    layout->m_yIsDocked = false;
    layout->m_xPlacementAnchor = 0;
    layout->m_yPlacementAnchor = 0;
    layout->m_xPositionRel = 0;
    layout->m_yPositionRel = 0;
    layout->m_isVisible = true;
    if (dynamic_cast<LButton*>(m_thumbStart.Get()))
    {
        // A button marker is cloned whole under the name "thumb", with the absolute-only layout.
        RCPtr<LControlDescriptor> copy = source->Clone(String(u"thumb"));
        copy->SetLayout(layout);
        return copy;
    }
    // A marker of another type still gives a button, which keeps its pressed look while dragged.
    RCPtr<LControlDescriptor> copy =
        LControlDescriptor::Create(String(u"Framework.Button"), String(u"thumb"), nullptr);
    copy->SetSkin(source->GetSkin());
    copy->SetLayout(layout);
    copy->SetCreateParameters(source->GetCreateParameters());
    const LControlDescriptor::Children& children = source->GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
        copy->AddChild(children.GetAt(uint32_t(i)));
    return copy;
}

VXRESULT LSlider::Initialize()
{
    if (FAILED(LPanel::Initialize()))
        return E_FAIL;
    LNotificationHandler<LSlider>& level = CreateLevel(this);
    m_thumbEnd = FindChild(String(u"thumbEnd"));
    m_thumbStart = FindChild(String(u"thumbStart"));
    if (m_thumbStart)
    {
        m_thumbDescriptor = MakeThumbDescriptor();
        if (m_thumbDescriptor)
            m_thumb = LControlServices::Get().CreateControl(m_thumbDescriptor, this);
        if (m_thumb)
        {
            m_thumb->SetVisible(true);
            Require(level.AddHandler(&LSlider::OnThumbMouseMove, m_thumb.Get(), Nid::MouseMove), VX_FUNCTION);
            Require(level.AddHandler(&LSlider::OnThumbLeftClick, m_thumb.Get(), Nid::LeftClick), VX_FUNCTION);
            Require(level.AddHandler(&LSlider::OnThumbLeftDragChange, m_thumb.Get(),
                                     Nid::LeftDragConditionChange),
                    VX_FUNCTION);
            // Keeping the pressed look shows the thumb as held during a drag.
            if (auto* button = dynamic_cast<LButton*>(m_thumb.Get()))
                button->SetKeepPressedLook(true);
        }
    }
    // Runs the layout bracket so the thumb is placed from the value before the range is set.
    EndLayoutUpdate();
    SetValueRange(0.0, 127.0, 0);
    SetDragThreshold(0);
    return S_OK;
}

VXRESULT LSlider::AttachChildControl(const RCPtr<LControl>& child,
                                     const RCPtr<LControlDescriptor>& descriptor)
{
    // A child named "thumb" that arrives without a descriptor is given the built thumb descriptor
    // and shown, instead of taking the panel's usual path.
    if (child && !descriptor && m_thumbDescriptor && child->GetName() == u"thumb")
    {
        const VXRESULT result = child->SetParent(RCPtr<LControl>(this));
        if (!FAILED(result))
        {
            child->ApplyDescriptor(m_thumbDescriptor);
            child->SetVisible(true);
        }
        return result;
    }
    return LPanel::AttachChildControl(child, descriptor);
}

VXRESULT LSlider::PostInitialize()
{
    LPanel::PostInitialize();
    if (m_thumbEnd)
        m_thumbEnd->SetVisible(false);
    if (m_thumbStart)
    {
        m_thumbStart->SetVisible(false);
        const RectT<double>& rect = m_thumbStart->GetRect();
        // The thumb's centre defaults to half its size; a nonzero placement anchor overrides it.
        // Example: a width of 20 and an anchor of 0.25 give 5.
        m_thumbCentre = PointT<int32_t>(DoubleToLong(rect.width * 0.5), DoubleToLong(rect.height * 0.5));
        if (const RCPtr<LLayoutDescriptor>& layout = m_thumbStart->GetLayout())
        {
            if (layout->m_xPlacementAnchor != 0)
                m_thumbCentre.x = DoubleToLong(layout->m_xPlacementAnchor * rect.width);
            if (layout->m_yPlacementAnchor != 0)
                m_thumbCentre.y = DoubleToLong(layout->m_yPlacementAnchor * rect.height);
        }
    }
    // Sets the normal, focused or disabled look for the state at creation.
    ShowStateLook();
    EndLayoutUpdate();
    return S_OK;
}

void LSlider::EndLayoutUpdate()
{
    // The panel's bracket ends as usual; then the thumb follows the markers.
    LPanel::EndLayoutUpdate();
    // A thumb not kept from Initialize is looked up by name among the children.
    if (!m_thumb)
        m_thumb = FindChild(String(u"thumb"));
    if (m_thumb)
        PositionThumb();
}

} // namespace VX
