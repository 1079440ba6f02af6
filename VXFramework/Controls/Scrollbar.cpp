/*
 * Keeps a normalized value from 0 to 1 and shows it as the thumb's position along one axis of the
 * channel: the position is the start of travel plus the room (travel length less thumb length)
 * times the value. Dragging the thumb runs that mapping backwards. SetValue holds values given
 * during a drag as a pending value until release. A press beside the thumb pages once; OnIdle then
 * repeats the page after a first delay and at a fixed interval while the pointer stays over the
 * paged part, which is highlighted through the channel's look regions. Initialize finds the named
 * children, wires their notifications and infers the orientation, and EndLayoutUpdate recomputes
 * the travel and thumb.
 */
#include "VXFramework/Controls/Scrollbar.h"

#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Control/SiblingKeyParam.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/ControlTime.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// One key the bar can take: the mask bit that enables it, the key word compared with the sibling
// key's word, and the orientation it is limited to.
struct KeyRow
{
    int32_t bit;
    uint32_t word;
    int32_t orientation; // -1 either
};

// OnSiblingKey acts on the first row whose word matches, whose bit is in the mask and whose
// orientation fits, so Home and End work on either bar, while the page keys work only on a
// vertical one.
constexpr KeyRow KeyTable[] = {
    {LScrollbar::KeyUp, 0x20260000u, LScrollbar::Vertical},
    {LScrollbar::KeyDown, 0x20280000u, LScrollbar::Vertical},
    {LScrollbar::KeyLeft, 0x20250000u, LScrollbar::Horizontal},
    {LScrollbar::KeyRight, 0x20270000u, LScrollbar::Horizontal},
    {LScrollbar::KeyPageUp, 0x20210000u, LScrollbar::Vertical},
    {LScrollbar::KeyPageDown, 0x20220000u, LScrollbar::Vertical},
    {LScrollbar::KeyHome, 0x20240000u, -1},
    {LScrollbar::KeyEnd, 0x20230000u, -1},
};

// Null both for a null notification and for data of another type, so callers check a single
// pointer.
template <class P> P* Payload(const ConstRCPtr<LNotification>& notification)
{
    return notification ? dynamic_cast<P*>(notification->data.Get()) : nullptr;
}

// True only for the change from clear to set: old 0b01 and new 0b11 turn bit 0b10 on, while a bit
// set in both gives false.
bool TurnsOn(const LConditionsParam& c, int32_t bit)
{
    return (c.newConditions & bit) && !(c.oldConditions & bit);
}

bool TurnsOff(const LConditionsParam& c, int32_t bit)
{
    return (c.oldConditions & bit) && !(c.newConditions & bit);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v)
{
    return std::round(v);
}

} // namespace

LScrollbar::LScrollbar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
    // The qualified call sets only the base's range; the override would also renormalize the value
    // and move a thumb that does not exist yet.
    LControl::SetValueRange(0.0, 100.0, 0);
}

LScrollbar::~LScrollbar() = default;

double LScrollbar::GetThumbPosition() const
{
    // Along the axis, in the channel's client coordinates; 0 while there is no thumb.
    return m_thumb ? Along(PointT<double>(m_thumb->GetRect().x, m_thumb->GetRect().y)) : 0.0;
}

void LScrollbar::PlaceThumb(double position)
{
    if (!m_thumb)
        return;
    PositionSpec p;
    SizeSpec s;
    // The layout's specs are read first so that only the absolute position changes and the size
    // spec stays as it was; without a layout the thumb's current length is kept.
    if (m_thumb->GetLayout())
        m_thumb->GetLayout()->GetAxisSpecs(m_orientation == Vertical ? 1 : 0, p, s);
    else
        s.abs = m_orientation == Vertical ? m_thumb->GetRect().height : m_thumb->GetRect().width;
    p.abs = position;
    m_thumb->SetAxisSpecs(m_orientation == Vertical ? 1 : 0, p, s);
}

void LScrollbar::UpdateThumbSize()
{
    if (!m_thumb)
        return;
    // Adding 0.5 and truncating rounds to the nearest pixel. Travel 200 with fraction 0.1 gives
    // 20; travel 50 gives 5, which the minimum of 10 raises to 10.
    const double length =
        std::trunc(std::max(m_minimumThumbLength, (m_travelEnd - m_travelStart) * m_thumbFraction) + 0.5);
    m_thumbLength = length;
    const int32_t axis = m_orientation == Vertical ? 1 : 0;
    PositionSpec p;
    SizeSpec s;
    if (m_thumb->GetLayout())
        m_thumb->GetLayout()->GetAxisSpecs(axis, p, s);
    else
        p.abs = GetThumbPosition();
    // The length becomes a fixed absolute size with no share relative to the channel, so layout
    // does not stretch the thumb.
    s.mode = LLayoutDescriptor::SizeSelf;
    s.rel = 0;
    s.abs = length;
    m_thumb->SetAxisSpecs(axis, p, s);
    // A new length changes the room, so the same value needs a new position.
    UpdateThumbPosition();
}

void LScrollbar::UpdateThumbPosition()
{
    // The thumb is not moved while dragged, so it stays under the pointer.
    if (m_dragging || !m_thumb)
        return;
    // A thumb longer than its travel has no room to move: it stays at the start.
    const double room = std::max(0.0, m_travelEnd - m_travelStart - m_thumbLength);
    // Travel 0 to 200, thumb 20 and value 0.5 give room 180 and position 90.
    const double position = RoundHalfAway(room * GetValue() + m_travelStart);
    if (position != GetThumbPosition())
        PlaceThumb(position);
}

// Inverse of UpdateThumbPosition: a thumb at 45 with room 180 gives 0.25. The base's SetValue is
// called directly so the value changes during a drag too, where the override would only hold it.
void LScrollbar::SetValueFromThumb()
{
    const double room = m_travelEnd - m_travelStart - m_thumbLength;
    // A thumb that fills the travel (or more) leaves nothing to divide by: the value is 0.
    double value = room > 0 ? (GetThumbPosition() - m_travelStart) / room : 0.0;
    value = std::max(0.0, std::min(1.0, value));
    LControl::SetValue(value);
    UpdateThumbPosition();
}

VXRESULT LScrollbar::SetValue(double value)
{
    if (m_dragging)
    {
        m_pendingValue = value;
        // The present value is kept; OnThumbLeftDragChange applies the held one on release.
        return S_FALSE;
    }
    return ApplyValue(value);
}

VXRESULT LScrollbar::ApplyValue(double value)
{
    // Holds a reference to the bar for the duration of the call.
    RCPtr<LControl> self(this);
    if (std::isnan(value))
        value = 0;
    const VXRESULT result = LControl::SetValue(std::max(0.0, std::min(1.0, value)));
    UpdateThumbPosition();
    return result;
}

VXRESULT LScrollbar::SetValueRange(double minimum, double maximum, int32_t scale)
{
    // The scaled value is remembered and normalized again in the new range, so the value in range
    // units is kept, not the 0..1 one. It goes through SetValue, so during a drag it is held.
    const double remembered = GetValueScaled();
    const VXRESULT result = LControl::SetValueRange(minimum, maximum, scale);
    SetValue(NormalizeValue(remembered));
    UpdateThumbPosition();
    return result;
}

void LScrollbar::EndLayoutUpdate()
{
    LControl::EndLayoutUpdate();
    if (!m_thumb || !m_channel)
        return;
    RectT<double> client;
    m_channel->GetLookClientRect(client, -1);
    // Where the channel's client area starts within the bar, along the axis.
    m_channelOrigin =
        Along(PointT<double>(m_channel->GetRect().x + client.x, m_channel->GetRect().y + client.y));
    m_travelStart = 0.0;
    // Travel runs from 0 to the client length, in the same coordinates as the thumb's rect.
    m_travelEnd = m_orientation == Vertical ? client.height : client.width;
    UpdateThumbSize();
}

Handled LScrollbar::OnStepButtonRepeat(const ConstRCPtr<LNotificationDistributor>& sender,
                                       const ConstRCPtr<LNotification>&)
{
    const auto* button = dynamic_cast<const LControl*>(sender.Get());
    if (!button)
        return Handled::Yes;
    // Senders are told apart by name; any other sender changes nothing, and SetValue's clamp stops
    // steps at 0 and 1.
    if (button->GetName() == u"dec")
        SetValue(GetValue() - m_lineStep);
    else if (button->GetName() == u"inc")
        SetValue(GetValue() + m_lineStep);
    return Handled::Yes;
}

int32_t LScrollbar::HitTestChannel(const PointT<double>& point) const
{
    if (!m_thumb)
        return PagingNone;
    const double p = Along(point);
    const double thumb = GetThumbPosition();
    const double length = m_orientation == Vertical ? m_thumb->GetRect().height : m_thumb->GetRect().width;
    // Both ends are inclusive and the thumb's actual rect length is used. Travel 0 to 200 with the
    // thumb at 60 and 20 long: 30 gives 1, 70 gives 0, 90 gives 2, 210 gives 0.
    if (m_travelStart <= p && p <= thumb)
        return PagingTowardsStart;
    if (p >= thumb + length && p <= m_travelEnd)
        return PagingTowardsEnd;
    return PagingNone;
}

void LScrollbar::PageOnce()
{
    if (m_pagingDirection == PagingTowardsStart)
        SetValue(GetValue() - m_pageStep);
    else if (m_pagingDirection == PagingTowardsEnd)
        SetValue(GetValue() + m_pageStep);
}

// A press starting a pending drag on the channel pages at once and starts the repeat; losing
// capture ends paging, clears the highlight and gives back the idle request.
Handled LScrollbar::OnChannelLeftDragChange(const ConstRCPtr<LNotificationDistributor>&,
                                            const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = Payload<LConditionsParam>(notification);
    if (!c || !m_channel)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    if (TurnsOn(*c, ConditionLeftDragPending))
    {
        // The press point arrives in the channel's parent (the bar's) coordinates.
        RectT<double> client;
        m_channel->GetLookClientRect(client, -1);
        // The point is rounded to whole pixels, then the channel's position and its look's client
        // offset are taken off to reach the coordinates HitTestChannel uses.
        const PointT<double> inChannel(std::round(c->pressPoint.x) - (m_channel->GetRect().x + client.x),
                                       std::round(c->pressPoint.y) - (m_channel->GetRect().y + client.y));
        const int32_t direction = HitTestChannel(inChannel);
        if (direction != PagingNone)
        {
            m_pagingDirection = direction;
            PageOnce();
            UpdatePagingLook();
            m_lastTick = GetControlMilliseconds();
            m_timeToNextStep = m_firstRepeatDelay;
            // The flag keeps a single idle request per paging press, so release removes exactly
            // one.
            if (!m_holdsIdleRequest)
            {
                m_holdsIdleRequest = true;
                AddIdleRequest();
            }
        }
    }
    else if (TurnsOff(*c, ConditionCapture) && m_pagingDirection != PagingNone)
    {
        m_pagingDirection = PagingNone;
        ResetChannelLook();
        if (m_holdsIdleRequest)
        {
            m_holdsIdleRequest = false;
            RemoveIdleRequest();
        }
    }
    if (m_pagingDirection != PagingNone)
        UpdatePagingLook();
    return Handled::Yes;
}

bool LScrollbar::IsPointerOverPagingPart() const
{
    // Paging pauses, without ending, while the pointer is off the channel, over the thumb or on
    // the other side of it.
    if (!m_channel || !m_channel->IsHovered() || m_pagingDirection == PagingNone)
        return false;
    RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return false;
    const PointT<int32_t> cursor = window->GetCursorPosition();
    PointT<double> point(cursor.x, cursor.y);
    m_channel->GetRelativePosition(nullptr, point);
    // Only the side being paged counts, so paging stops once the thumb reaches the pointer.
    return HitTestChannel(point) == m_pagingDirection;
}

void LScrollbar::OnIdle()
{
    // While paused, the tick is not advanced; OnChannelHoverChange resets it when hover turns on
    // again.
    if (m_pagingDirection == PagingNone || !IsPointerOverPagingPart())
        return;
    RCPtr<LControl> self(this);
    const uint32_t now = GetControlMilliseconds();
    m_timeToNextStep -= SecondsBetween(m_lastTick, now);
    m_lastTick = now;
    if (HasRunOut(m_timeToNextStep))
    {
        // After the first delay of 0.4 s, pages repeat every 0.2 s.
        m_timeToNextStep = m_repeatInterval;
        PageOnce();
        UpdatePagingLook();
    }
}

Handled LScrollbar::OnChannelHoverChange(const ConstRCPtr<LNotificationDistributor>&,
                                         const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = Payload<LConditionsParam>(notification);
    if (c && TurnsOn(*c, ConditionHoverOrHighlighted))
        m_lastTick = GetControlMilliseconds();
    if (m_pagingDirection != PagingNone)
        UpdatePagingLook();
    return Handled::Yes;
}

void LScrollbar::UpdatePagingLook()
{
    if (!m_channel)
        return;
    if (!IsPointerOverPagingPart())
    {
        ResetChannelLook();
        return;
    }
    RectT<double> client;
    m_channel->GetLookClientRect(client, -1);
    const double offset = m_orientation == Vertical ? client.y : client.x;
    const double length =
        m_orientation == Vertical ? m_channel->GetRect().height : m_channel->GetRect().width;
    const double across =
        m_orientation == Vertical ? m_channel->GetRect().width : m_channel->GetRect().height;
    double from = 0;
    double to = 0;
    // The highlighted part runs from the channel's start to the thumb's near edge, or from its far
    // edge to the channel's end; the client offset is added because the thumb's position is in
    // client coordinates.
    if (m_pagingDirection == PagingTowardsStart)
    {
        from = 0;
        to = GetThumbPosition() + offset;
    }
    else
    {
        from = GetThumbPosition() + m_thumbLength + offset;
        to = length;
    }
    const int32_t a = static_cast<int32_t>(std::round(from));
    const int32_t b = static_cast<int32_t>(std::round(to));
    const int32_t t = static_cast<int32_t>(std::round(across));
    // The size is held at 0 or more when the rounded edges cross.
    const RectT<double> part = m_orientation == Vertical ? RectT<double>(0, a, t, std::max(0, b - a))
                                                         : RectT<double>(a, 0, std::max(0, b - a), t);
    // Look 1 gets full weight in the paged part and look 0 keeps the rest.
    m_channel->SetLookWeight(1, 1.0f, false);
    // The new region replaces the paged part's old one.
    RectRegion region;
    region.AddRect(part);
    m_channel->SetLookRegion(1, region);
    m_channel->SetLookRegionComplement(0, 1);
}

void LScrollbar::ResetChannelLook()
{
    if (!m_channel)
        return;
    // Drops the paged part's region and gives look 0 full weight again.
    m_channel->ClearLookRegions();
    m_channel->SetLookWeight(0, 1.0f, true);
}

Handled LScrollbar::OnThumbLeftDragChange(const ConstRCPtr<LNotificationDistributor>&,
                                          const ConstRCPtr<LNotification>& notification)
{
    const LConditionsParam* c = Payload<LConditionsParam>(notification);
    if (!c || !m_thumb)
        return Handled::Yes;
    RCPtr<LControl> self(this);
    if (TurnsOn(*c, ConditionLeftDragging))
    {
        m_dragging = true;
        // The grab point inside the thumb is kept so the thumb does not jump to the pointer.
        m_grabOffset =
            PointT<int32_t>(static_cast<int32_t>(std::round(c->pressPoint.x - m_thumb->GetRect().x)),
                            static_cast<int32_t>(std::round(c->pressPoint.y - m_thumb->GetRect().y)));
        // -1 lies outside 0..1 and marks that nothing is held.
        m_pendingValue = -1.0;
    }
    else if (TurnsOff(*c, ConditionLeftDragging))
    {
        m_dragging = false;
        // Only a held value within 0..1 is applied; one set outside that range during the drag is
        // dropped.
        if (m_applyPendingValue && m_pendingValue >= 0.0 && m_pendingValue <= 1.0)
            ApplyValue(m_pendingValue);
        m_pendingValue = -1.0;
    }
    return Handled::Yes;
}

Handled LScrollbar::OnThumbMouseMove(const ConstRCPtr<LNotificationDistributor>& sender,
                                     const ConstRCPtr<LNotification>& notification)
{
    // Only moves sent by the thumb during a drag count; every path returns No, leaving the move to
    // other handlers.
    if (!m_dragging || !m_thumb || !m_channel ||
        sender.Get() != static_cast<const LNotificationDistributor*>(m_thumb.Get()))
        return Handled::No;
    const LPointParam* point = Payload<LPointParam>(notification);
    if (!point)
        return Handled::No;
    RCPtr<LControl> self(this);
    // The payload is in the thumb's own coordinates; the thumb's rect places it in the channel's
    // content, and the scroll offsets of channel and bar bring it to the channel's client area.
    const PointT<double> scroll(m_channel->GetScrollOffset().x + GetScrollOffset().x,
                                m_channel->GetScrollOffset().y + GetScrollOffset().y);
    const double pointer = std::round(Along(PointT<double>(point->x + m_thumb->GetRect().x - scroll.x,
                                                           point->y + m_thumb->GetRect().y - scroll.y)));
    const double grab = m_orientation == Vertical ? m_grabOffset.y : m_grabOffset.x;
    const double low = m_travelStart;
    const double high = m_travelEnd - m_thumbLength;
    // On a bar too short for its thumb the upper bound lies below the lower one: the start wins.
    const double position = std::max(low, std::min(high, pointer - grab));
    if (position != GetThumbPosition())
    {
        PlaceThumb(position);
        SetValueFromThumb();
    }
    return Handled::No;
}

VXRESULT LScrollbar::SetKeyMask(int32_t mask)
{
    const RCPtr<LNotificationHandler<LScrollbar>> level = GetLevel<LScrollbar>();
    // The handlers are added once, on the first non-zero mask, for keys from the parent and keys
    // sent to the bar itself; later masks, 0 included, only filter in OnSiblingKey.
    if (mask != 0 && !m_keysRegistered && level)
    {
        m_keysRegistered = true;
        if (GetParent())
            level->AddHandler(&LScrollbar::OnSiblingKey, GetParent().Get(), Nid::SiblingKey);
        level->AddDirectHandler(&LScrollbar::OnSiblingKey, Nid::SiblingKey);
    }
    m_keyMask = mask & 0xFF;
    return (mask > 255 || mask < 0) ? E_INVALIDARG : S_OK;
}

Handled LScrollbar::OnSiblingKey(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification)
{
    LSiblingKeyParam* param = Payload<LSiblingKeyParam>(notification);
    if (!param || !IsVisible(1))
        return Handled::No;
    const uint32_t word = param->key.GetWord();
    for (const KeyRow& row : KeyTable)
    {
        // A row is skipped when its word differs or its bit is not in the mask.
        if (row.word != word || !(m_keyMask & row.bit))
            continue;
        if (row.orientation != -1 && row.orientation != m_orientation)
            continue;
        RCPtr<LControl> self(this);
        switch (row.bit)
        {
        case KeyUp:
        case KeyLeft:
            SetValue(GetValue() - m_lineStep);
            break;
        case KeyDown:
        case KeyRight:
            SetValue(GetValue() + m_lineStep);
            break;
        case KeyPageUp:
            SetValue(GetValue() - m_pageStep);
            break;
        case KeyPageDown:
            SetValue(GetValue() + m_pageStep);
            break;
        case KeyHome:
            SetValue(0.0);
            break;
        // Only End reaches here, as every row's bit is one of the cases above.
        default:
            SetValue(1.0);
            break;
        }
        // Marks the key as used by this bar; the table holds one row per word, so the loop stops
        // at the first match.
        param->handledBy = LSiblingKeyParam::UsedByAReceiver;
        break;
    }
    return Handled::No;
}

VXRESULT LScrollbar::Initialize()
{
    if (FAILED(LControl::Initialize()))
        return E_FAIL;
    LNotificationHandler<LScrollbar>& level = CreateLevel(this);
    // Each part is optional: without a channel there is no paging or thumb, and without a thumb
    // most thumb methods return early.
    m_channel = FindChild(u"channel");
    if (m_channel)
    {
        level.AddHandler(&LScrollbar::OnChannelLeftDragChange, m_channel.Get(), Nid::LeftDragConditionChange);
        level.AddHandler(&LScrollbar::OnChannelHoverChange, m_channel.Get(), Nid::HoverConditionChange);
        m_thumb = m_channel->FindChild(u"thumb");
        if (m_thumb)
        {
            level.AddHandler(&LScrollbar::OnThumbMouseMove, m_thumb.Get(), Nid::MouseMove);
            level.AddHandler(&LScrollbar::OnThumbLeftDragChange, m_thumb.Get(), Nid::LeftDragConditionChange);
            if (auto* button = dynamic_cast<LButton*>(m_thumb.Get()))
                button->SetKeepPressedLook(true);
        }
    }
    RCPtr<LControl> dec = FindChild(u"dec");
    RCPtr<LControl> inc = FindChild(u"inc");
    for (const RCPtr<LControl>& step : {dec, inc})
    {
        if (!step)
            continue;
        level.AddHandler(&LScrollbar::OnStepButtonRepeat, step.Get(), Nid::ButtonAutoRepeat);
        if (auto* button = dynamic_cast<LButton*>(step.Get()))
        {
            button->SetAutoRepeat(true);
            button->SetAutoRepeatActive(false);
        }
    }
    // Inc to the right more than below dec means horizontal: dec at (0,0) and inc at (0,180)
    // compare 0 with 180 and give vertical, as does a tie.
    if (dec && inc)
        m_orientation = (inc->GetRect().x - dec->GetRect().x > inc->GetRect().y - dec->GetRect().y)
                            ? Horizontal
                            : Vertical;
    // The travel and thumb size need the channel's laid-out client rect before the key setup.
    EndLayoutUpdate();
    // All eight keys are taken by default.
    SetKeyMask(255);
    return S_OK;
}

VXRESULT LScrollbar::PostInitialize()
{
    SetNotFocusable(true);
    for (const char16_t* name : {u"dec", u"inc"})
        if (RCPtr<LControl> child = FindChild(name))
            child->SetNotFocusable(true);
    if (m_channel)
        m_channel->SetNotFocusable(true);
    if (m_thumb)
    {
        m_thumb->SetNotFocusable(true);
        // A thumb is never shorter than it is thick.
        m_minimumThumbLength =
            m_orientation == Vertical ? m_thumb->GetRect().width : m_thumb->GetRect().height;
    }
    EndLayoutUpdate();
    return S_OK;
}

} // namespace VX
