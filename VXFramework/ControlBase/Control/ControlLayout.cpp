// The layout engine and placement of a control: rules to rect, the rect's consequences, and the
// way an invalid rectangle travels up to the root window.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Extents.h"
#include "VXFramework/ControlBase/Control/FontText.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// Skin values and sums of them are kept finite and within what a double holds exactly, so NaN or
// an overflow never reaches a rect.
double Sane(double v)
{
    // NaN collapses to 0 instead of spreading through later sums, so a broken skin value counts as
    // "no offset".
    if (std::isnan(v))
        return 0.0;
    // Infinities and huge values are pinned to the bounds; finite values inside them pass through
    // unchanged.
    return std::clamp(v, -Limit52, Limit52);
}

// The nearest whole number, halves away from zero.
double Near(double v)
{
    return std::round(Sane(v));
}

} // namespace

// --- Reference frames

void LControl::GetReference(int32_t axis, int32_t mode, const String& name, const RectT<double>& frame,
                            const PointT<double>& client, const PointT<double>& scroll, bool topLevel,
                            const PointT<double>& namedPoint, double& origin, double& size) const
{
    // Mode 0 uses the frame rect and mode 1 uses the client size with origin 0. Every other mode
    // falls through to a sibling looked up by name.
    switch (mode)
    {
    case 0:
        origin = axis == 0 ? frame.x : frame.y;
        size = axis == 0 ? frame.width : frame.height;
        return;
    case 1:
        origin = 0;
        size = client[axis];
        return;
    default:
        break;
    }
    // A missing parent or an unknown name leaves the reference at origin 0 and size 0, so relative
    // terms add nothing.
    origin = size = 0;
    // A root control has no siblings. Its named reference is the supplied point, with size 0.
    if (topLevel)
    {
        origin = namedPoint[axis];
        return;
    }
    if (!m_parent)
        return;
    // The name is looked up among this control's siblings, the parent's children.
    const LControl* named = m_parent->m_children.Find(name);
    if (!named)
        return;
    origin = axis == 0 ? named->m_rect.x : named->m_rect.y;
    size = axis == 0 ? named->m_rect.width : named->m_rect.height;
    const LLayoutDescriptor* layout = named->m_layout.Get();
    // Docked positions get the scroll offset added in ComputeLayout. Subtracting it here puts a
    // docked sibling back in the same frame as undocked rules.
    if (layout && (axis == 0 ? layout->m_xIsDocked : layout->m_yIsDocked))
        origin -= scroll[axis];
}

// For each axis, the start is rel times the reference size, plus the reference origin, plus abs.
// The size is either the absolute value or the distance to a second edge, spread around the
// anchor.
VXRESULT LControl::ComputeLayout(const LLayoutDescriptor* layout, const RectT<double>& frame,
                                 const PointT<double>& client, const PointT<double>& scroll, bool topLevel,
                                 const PointT<double>& namedPoint, RectT<double>& out) const
{
    // Without a layout the output rect is left untouched.
    if (!layout)
        return E_INVALIDARG;
    PointT<double> position;
    PointT<double> size;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        PositionSpec ps;
        SizeSpec ss;
        layout->GetAxisSpecs(axis, ps, ss);
        const double a = Sane(ps.anchor);
        double ro = 0;
        double rs = 0;
        // Modes other than 0 and 1 are all treated as a named reference.
        GetReference(axis, ps.mode == 0 || ps.mode == 1 ? ps.mode : 2, ps.toControl, frame, client, scroll,
                     topLevel, namedPoint, ro, rs);
        // Example: rel 0.5 of a reference 301 wide at origin 10, with abs 4, gives Near(150.5) =
        // 151, then 151 + 10 + 4 = 165.
        double p = Near(Sane(ps.rel) * rs) + ro + Sane(ps.abs);
        double s = 0;
        if (ss.mode == LLayoutDescriptor::SizeSelf)
        {
            // A negative own size becomes 0 rather than an inverted rect.
            s = ss.abs < 0 ? 0 : Sane(ss.abs);
        }
        else
        {
            GetReference(axis, ss.mode == 0 || ss.mode == 1 ? ss.mode : 2, ss.toControl, frame, client,
                         scroll, topLevel, namedPoint, ro, rs);
            const double e = Near(Sane(ss.rel) * rs) + ro + Sane(ss.abs);
            // d is the distance from the anchor point p to the end edge e. The anchor fraction a
            // says how much of the size lies before p.
            const double d = e - p;
            if (d > 0 && a >= 0 && a < 1)
                s = d / (1 - a);
            else if (d < 0 && a > 0 && a <= 1)
                s = -d / a;
        }
        s = Sane(s);
        // Shifts the start so that the anchor fraction of the size sits before the computed point.
        p = Sane(p - a * s);
        // Docked controls follow the scroll offset, so they keep their place in the visible area.
        if (ps.docked)
            p += scroll[axis];
        position[axis] = p;
        size[axis] = s;
    }
    // Each edge to the nearest whole pixel.
    const double left = Near(position.x);
    const double top = Near(position.y);
    out = {left, top, Near(position.x + size.x) - left, Near(position.y + size.y) - top};
    return S_OK;
}

// Grows the proposed rect to the minimum on each axis. Returns 0 if nothing changed, 1 after an
// adjustment, and E_FAIL when the anchor cannot grow toward the edge.
int32_t LControl::ApplyMinimumSize(PointT<double>& position, PointT<double>& size)
{
    if (!m_layout)
        return 0;
    int32_t result = 0;
    const RCPtr<LLook>& look = GetLook(-1);
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        PositionSpec ps;
        SizeSpec ss;
        m_layout->GetAxisSpecs(axis, ps, ss);
        LimitSpec minimum;
        LimitSpec maximum;
        m_layout->GetAxisSizeLimits(axis, minimum, maximum);
        const double a = Sane(ps.anchor);
        double& p = position[axis];
        double& s = size[axis];
        // An unnamed minimum is an absolute size, which text that does not fit may raise further.
        if (!minimum.named)
        {
            double m = Sane(minimum.abs);
            const int32_t overflow =
                axis == 0 ? m_layout->m_textOverflowXType : m_layout->m_textOverflowYType;
            LFontText* text = look ? look->GetFontText() : nullptr;
            const LLookDescriptor* descriptor = look ? look->GetDescriptor().Get() : nullptr;
            // Text is measured only when overflow handling is on for the axis and the look has
            // font text and a text placement.
            if (overflow != 0 && text && descriptor && descriptor->HasTextPlacement())
            {
                const TextPlacement& tp = descriptor->GetTextPlacement();
                // The text box is measured at the proposed size, not the current rect.
                const RectT<float> box = look->GetTextRect(float(size.x), float(size.y));
                // With horizontal expansion the text is measured on one line. extra is the whole
                // number of pixels it lacks in the box.
                if (axis == 0 && overflow == LLayoutDescriptor::OverflowExpand)
                {
                    text->SetWrap(false);
                    double extra = std::ceil(double(text->GetNaturalWidth()) - box.width);
                    if (extra > 0)
                    {
                        // The placement spans only part of the control. Dividing by that fraction
                        // turns missing text pixels into control pixels. Example: 40 missing at a
                        // span of 0.8 gives 50.
                        const double span = double(tp.rightRel) - double(tp.leftRel);
                        if (span > 0)
                            extra = std::ceil(extra / span);
                        m = std::max(m, extra + s);
                        // A positive absolute maximum below the grown minimum caps it. The text is
                        // then wrapped to fit instead.
                        if (!maximum.named && maximum.abs > 0 && maximum.abs < m)
                        {
                            m = maximum.abs;
                            text->SetWrap(true);
                        }
                    }
                }
                else if (axis == 1)
                {
                    // A negative box width is measured as 0.
                    const int32_t width = DoubleToLong(std::max(0.0f, box.width));
                    double extra = std::ceil(double(text->GetTextHeight(width)) - box.height);
                    if (extra > 0)
                    {
                        const double span = double(tp.bottomRel) - double(tp.topRel);
                        if (span > 0)
                            extra = std::ceil(extra / span);
                        m = std::max(m, extra + s);
                    }
                }
            }
            // Growth keeps the anchor point in place. Example: a 0.5, s 100, m 140 moves p back by
            // 20.
            if (s < m)
            {
                p -= Near(a * (m - s));
                s = m;
                result = 1;
            }
            // The named-minimum code below applies only when the minimum names a reference.
            continue;
        }
        // With no children, a named minimum has nothing to measure and changes nothing.
        if (m_children.GetCount() == 0)
            continue;
        // The reference, in the parent's coordinates at the new position.
        RectT<double> client;
        GetLookClientRect(client, -1);
        // Maps a child's stored rect into this control's parent coordinates, at the proposed
        // position p. Scroll is removed and the client offset added.
        const auto converted = [&](const LControl* child)
        {
            double pos = (axis == 0 ? child->m_rect.x : child->m_rect.y) - GetScrollOffset()[axis] +
                         (axis == 0 ? client.x : client.y) + p;
            const LLayoutDescriptor* cl = child->m_layout.Get();
            // A docked child's stored rect carries the scroll offset a second time, so it is
            // removed once more.
            if (cl && (axis == 0 ? cl->m_xIsDocked : cl->m_yIsDocked))
                pos -= GetScrollOffset()[axis];
            return pos;
        };
        double o = 0;
        double x = 0;
        if (const LControl* named = m_children.Find(minimum.toControl))
        {
            o = converted(named);
            x = axis == 0 ? named->m_rect.width : named->m_rect.height;
        }
        else if (minimum.toControl == u"Children")
        {
            double lo = 0;
            double hi = 0;
            for (int32_t i = 0; i < m_children.GetCount(); ++i)
            {
                const LControl* child = m_children.GetAt(i, 0).Get();
                // After the first child, children with a layout that does not clip to this control
                // are left out of the union. The first child always counts.
                if (i > 0 && child->m_layout && !child->m_layout->m_clipToParent)
                    continue;
                const double start = converted(child);
                const double end = start + (axis == 0 ? child->m_rect.width : child->m_rect.height);
                lo = i == 0 ? start : std::min(lo, start);
                hi = i == 0 ? end : std::max(hi, end);
            }
            x = hi - lo;
            // For the union, the reference origin is set so that the anchor sits at the current
            // position.
            o = p - a * x;
        }
        if (x > 0)
        {
            const double e = Sane(double(minimum.rel) * x + o + Sane(minimum.abs));
            // The far edge stops short of e, so the rect grows toward e with the anchor point
            // fixed. Example: p 0, s 50, e 100, a 0.5 moves p back by 50 to -50 and sets s to 150,
            // keeping the anchor at 25.
            if (p <= e && p + s < e)
            {
                if (a >= 0 && a < 1)
                {
                    p -= Near(a * (e - (p + s)) / (1 - a));
                    s = Near(e) - p;
                    result = std::max(result, 1);
                }
                else
                {
                    result = E_FAIL;
                }
            }
            else if (e < p)
            {
                if (a > 0 && a <= 1)
                {
                    s += Near((p - e) / a);
                    p = e;
                    result = std::max(result, 1);
                }
                else
                {
                    result = E_FAIL;
                }
            }
        }
        // For the union, the look's non-client margin is added, so the children fit inside the
        // client area.
        if (minimum.toControl == u"Children" && look)
        {
            const RectT<int32_t> lc = look->GetClientRect();
            s += (axis == 0 ? m_rect.width - lc.width : m_rect.height - lc.height);
        }
    }
    return result;
}

// Shrinks the proposed rect to the maximum per axis. Named maximums go to ApplyNamedMaximum. An
// absolute limit of 0 or less means no limit. Returns 1 if anything changed.
int32_t LControl::ApplyMaximumSize(PointT<double>& position, PointT<double>& size)
{
    if (!m_layout)
        return 0;
    int32_t result = 0;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        PositionSpec ps;
        SizeSpec ss;
        m_layout->GetAxisSpecs(axis, ps, ss);
        LimitSpec minimum;
        LimitSpec maximum;
        m_layout->GetAxisSizeLimits(axis, minimum, maximum);
        if (maximum.named)
        {
            result = std::max(result, ApplyNamedMaximum(axis, maximum, position, size));
            continue;
        }
        const double limit = Sane(maximum.abs);
        if (limit > 0 && size[axis] > limit)
        {
            // limit minus size is negative here, so the start moves forward to keep the anchor.
            // Example: a 0.5, size 200, limit 120 moves it by 40.
            position[axis] -= Near(Sane(ps.anchor) * (limit - size[axis]));
            size[axis] = limit;
            result = 1;
        }
    }
    return result;
}

// Caps one axis at an edge taken from a named child or from the union of all children. Returns 1
// when the size was cut.
int32_t LControl::ApplyNamedMaximum(int32_t axis, const LimitSpec& maximum, PointT<double>& position,
                                    PointT<double>& size)
{
    if (m_children.GetCount() == 0)
        return 0;
    RectT<double> client;
    GetLookClientRect(client, -1);
    // p is the proposed start on this axis. The lambda reads both axes of the proposed position.
    const double p = position[axis];
    // A child's rect in the parent's coordinates at the new position, on both axes.
    const auto converted = [&](const LControl* child, int32_t along)
    {
        double pos = (along == 0 ? child->m_rect.x : child->m_rect.y) - GetScrollOffset()[along] +
                     (along == 0 ? client.x : client.y) + position[along];
        const LLayoutDescriptor* cl = child->m_layout.Get();
        if (cl && (along == 0 ? cl->m_xIsDocked : cl->m_yIsDocked))
            pos -= GetScrollOffset()[along];
        return pos;
    };
    double lo[2] = {0, 0};
    double hi[2] = {0, 0};
    bool any = false;
    if (const LControl* named = m_children.Find(maximum.toControl))
    {
        for (int32_t along = 0; along < 2; ++along)
        {
            lo[along] = converted(named, along);
            hi[along] = lo[along] + (along == 0 ? named->m_rect.width : named->m_rect.height);
        }
        any = true;
    }
    else if (maximum.toControl == u"Children")
    {
        for (int32_t i = 0; i < m_children.GetCount(); ++i)
        {
            const LControl* child = m_children.GetAt(i, 0).Get();
            const LLayoutDescriptor* cl = child->m_layout.Get();
            // A first child docked on both axes leaves the axis without maximum.
            if (i == 0 && cl && cl->m_xIsDocked && cl->m_yIsDocked)
                return 0;
            for (int32_t along = 0; along < 2; ++along)
            {
                const double start = converted(child, along);
                const double end = start + (along == 0 ? child->m_rect.width : child->m_rect.height);
                // any marks whether a first extent has been stored. Unlike the minimum, every
                // child counts here, clipped or not.
                lo[along] = any ? std::min(lo[along], start) : start;
                hi[along] = any ? std::max(hi[along], end) : end;
            }
            any = true;
        }
    }
    // An empty or NaN extent on either axis imposes no maximum.
    if (!any || !(hi[0] - lo[0] > Epsilon52) || !(hi[1] - lo[1] > Epsilon52))
        return 0;
    const double x = hi[axis] - lo[axis];
    PositionSpec ps;
    SizeSpec ss;
    m_layout->GetAxisSpecs(axis, ps, ss);
    // If no child is literally named "Children", the union is anchored at the proposed position,
    // as for the minimum. A named child uses its own start.
    const double o = maximum.toControl == u"Children" && !m_children.Find(maximum.toControl)
                         ? p - Sane(ps.anchor) * x
                         : lo[axis];
    const double e = Sane(double(maximum.rel) * x + o + Sane(maximum.abs));
    int32_t result = 0;
    // Only a control that reaches beyond the edge: its far side comes back to it.
    if (p < e && e < p + size[axis])
    {
        // Example: p 10, size 200, e 150 cuts the size to 140.
        size[axis] = Near(e) - p;
        result = 1;
    }
    // The union adds the look's non-client margin even when the size was not cut. The returned
    // result does not reflect this.
    if (maximum.toControl == u"Children" && !m_children.Find(maximum.toControl))
        if (const RCPtr<LLook>& look = GetLook(-1))
        {
            const RectT<int32_t> lc = look->GetClientRect();
            size[axis] += (axis == 0 ? m_rect.width - lc.width : m_rect.height - lc.height);
        }
    return result;
}

// Builds the reference frame from the parent or the root window, computes the rect, applies the
// minimum and then the maximum, and places the result through SetRect.
VXRESULT LControl::UpdateLayout()
{
    if (!m_layout)
        return E_FAIL;
    LControlServices& services = LControlServices::Get();
    RectT<double> frame;
    PointT<double> client;
    PointT<double> scroll;
    PointT<double> named;
    const bool topLevel = !m_parent;
    if (m_parent)
    {
        RectT<double> pc;
        m_parent->GetLookClientRect(pc, -1);
        // The frame starts at minus the client offset, so frame-relative rules measure from the
        // parent's outer corner, expressed in client coordinates.
        frame = {-pc.x, -pc.y, m_parent->m_rect.width, m_parent->m_rect.height};
        client = {pc.width, pc.height};
        scroll = m_parent->GetScrollOffset();
    }
    else
    {
        RCPtr<LRootWindow> window = m_rootWindow;
        // A created control that has lost its root window fails. Only a control not yet created
        // falls back to the active window.
        if (!window && m_created)
            return E_FAIL;
        if (!window)
            window = services.GetActiveRootWindow();
        if (!window)
            return E_FAIL;
        const RectT<int32_t> area = window->GetClientArea();
        const RectT<int32_t> work = services.GetWorkArea();
        // A top-level frame is as large as the work area, placed relative to the window's client
        // area.
        frame = {-double(area.x), -double(area.y), double(work.width), double(work.height)};
        client = {double(area.width), double(area.height)};
        const PointT<int32_t> cursor = services.GetCursorPos();
        // The cursor, relative to the client area, is the named point for top-level references.
        named = {double(cursor.x) - area.x, double(cursor.y) - area.y};
    }
    RectT<double> rect;
    // The result is not checked. The layout was already tested as non-null.
    ComputeLayout(m_layout.Get(), frame, client, scroll, topLevel, named, rect);
    PointT<double> position(rect.x, rect.y);
    PointT<double> size(rect.width, rect.height);
    // The maximum runs last, so it wins when the two limits conflict.
    ApplyMinimumSize(position, size);
    ApplyMaximumSize(position, size);
    RectT<double> result(Sane(position.x), Sane(position.y), Sane(size.x), Sane(size.y));
    result.Normalize();
    // Returns S_FALSE when the rect is unchanged.
    return SetRect(PointT<double>(result.x, result.y), PointT<double>(result.width, result.height));
}

void LControl::GetMinimumSize(PointT<double>& out)
{
    // Measured on a scratch rect: asking for a size must not move the control, repaint, relay its
    // siblings out or move the focus.
    out = {0, 0};
    if (!m_layout)
        return;
    const RCPtr<LLook>& look = GetLook(-1);
    LFontText* text = look ? look->GetFontText() : nullptr;
    const bool wrap = text && text->GetWrap();
    // One axis at a time: that axis's size rule becomes "Self" with 0 while the other keeps the
    // control's size, so a wrapped text is measured at the width it has.
    RCPtr<LLayoutDescriptor> saved = m_layout;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        // Each axis gets a fresh copy, so the rules changed for one axis never leak into the
        // other.
        RCPtr<LLayoutDescriptor> scratch = saved->Clone();
        PositionSpec ps;
        SizeSpec ss;
        scratch->GetAxisSpecs(axis, ps, ss);
        ss.mode = LLayoutDescriptor::SizeSelf;
        ss.abs = 0;
        ss.rel = 0;
        scratch->SetAxisSpecs(axis, ps, ss);
        m_layout = scratch;
        PointT<double> position(m_rect.x, m_rect.y);
        // The measured axis starts from 0, so the minimum alone decides its size.
        PointT<double> size(axis == 0 ? 0.0 : m_rect.width, axis == 1 ? 0.0 : m_rect.height);
        // The maximum wins over the minimum, as in the layout itself.
        ApplyMinimumSize(position, size);
        ApplyMaximumSize(position, size);
        // The real layout is restored before the next axis or the return.
        m_layout = saved;
        (axis == 0 ? out.x : out.y) = axis == 0 ? size.x : size.y;
    }
    // ApplyMinimumSize may switch wrapping while measuring, so the caller's setting is put back.
    if (text)
        text->SetWrap(wrap);
}

// Reports the absolute maximums as stored. A named maximum reads as 0. The value is not passed
// through Sane.
void LControl::GetMaximumSize(PointT<double>& out)
{
    out = {0, 0};
    if (!m_layout)
        return;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        LimitSpec minimum;
        LimitSpec maximum;
        m_layout->GetAxisSizeLimits(axis, minimum, maximum);
        out[axis] = maximum.named ? 0 : maximum.abs;
    }
}

// The new size is not used. The layout is recomputed from the current references, and the result
// is always S_OK.
VXRESULT LControl::HandleWindowResize(const PointT<int32_t>&)
{
    UpdateLayout();
    return S_OK;
}

// --- Placement

VXRESULT LControl::SetRect(const PointT<double>& position, const PointT<double>& size)
{
    // Exact equality is the shortcut. Any difference, however small, goes through the whole
    // placement.
    if (position.x == m_rect.x && position.y == m_rect.y && size.x == m_rect.width && size.y == m_rect.height)
        return S_FALSE;
    // Holds a reference, so callbacks below cannot free the control while it runs.
    RCPtr<LControl> self(this);
    BeginLayoutUpdate();
    // Width and height differences below this tolerance do not count as a resize, so children are
    // not relaid for rounding noise.
    const bool sizeChanged = !(std::fabs(m_rect.width - size.x) < 2.220446049250313e-15 &&
                               std::fabs(m_rect.height - size.y) < 2.220446049250313e-15);
    const bool clip = !m_layout || m_layout->m_clipToParent;
    // The old area is repainted before m_rect changes. Afterwards the old rect is no longer known.
    InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), clip);
    if (m_unclippedDescendantCount > 0)
        InvalidateOutsideParent();
    m_rect = {position.x, position.y, size.x, size.y};
    // Looks get whole-pixel sizes.
    const PointT<int32_t> whole = PointT<double>(size.x, size.y).ToLong();
    for (const RCPtr<LLook>& look : m_looks)
        if (look)
            look->SetSize(whole);
    // m_layoutRunning stops the children's layout, and this control's own layout, from re-entering
    // this block through nested SetRect calls.
    if (sizeChanged && !m_layoutRunning)
    {
        m_layoutRunning = true;
        for (int32_t i = 0; i < m_children.GetCount(); ++i)
            RCPtr<LControl>(m_children.GetAt(i, 0))->HandleWindowResize(whole);
        // The layout runs again after the children moved, since named minimums and maximums depend
        // on their rects.
        UpdateLayout();
        m_layoutRunning = false;
    }
    if (m_parent)
    {
        // Siblings placed after this one may refer to it, so they are laid out again.
        LayoutFollowingSiblings();
    }
    else if (RCPtr<LRootWindow> window = m_rootWindow)
    {
        // A top-level control pushes its size to the OS window, keeping the client origin where it
        // is on screen.
        if (IWindowOSServices* os = window->GetOSWindow())
        {
            const PointT<int32_t> origin = os->ClientToScreen(PointT<int32_t>(0, 0));
            window->SetClientRect(RectT<int32_t>(origin.x, origin.y, whole.x, whole.y));
        }
    }
    // A control shrunk to nothing cannot keep the focus, so the parent takes it.
    if ((size.x <= 0 || size.y <= 0) && m_parent && HoldsFocus())
        RCPtr<LControl>(m_parent)->SetFocus(true);
    // The new area is repainted, with clipping decided as for the old one.
    InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), !m_layout || m_layout->m_clipToParent);
    if (m_unclippedDescendantCount > 0)
        InvalidateOutsideParent();
    EndLayoutUpdate();
    return S_OK;
}

// Relays the siblings after this control, then notifies the parent. Expects m_parent to be set.
void LControl::LayoutFollowingSiblings()
{
    RCPtr<LControl> parent = m_parent;
    // While the parent lays out all its children, or walks its children already, the siblings
    // after this one are reached by that loop: walking them here too makes a resize quadratic.
    if (parent->m_layoutRunning || parent->m_siblingWalkRunning)
    {
        // Inside a walk but not a full layout, only the content extent is refreshed.
        if (!parent->m_layoutRunning)
            parent->UpdateContentExtent(this);
        return;
    }
    // If the control is not found among the parent's children, no walk happens, but the parent is
    // still notified.
    const int32_t index = parent->m_children.IndexOf(this);
    if (index >= 0)
    {
        parent->m_siblingWalkRunning = true;
        for (int32_t i = index + 1; i < parent->m_children.GetCount(); ++i)
            RCPtr<LControl>(parent->m_children.GetAt(i, 0))->UpdateLayout();
        parent->m_siblingWalkRunning = false;
    }
    // The parent may relayout itself, since its size can depend on its children.
    parent->OnChildLayoutChange(this);
}

// Creates a layout on demand, stores both axes and relays. Returns true if reading the specs back
// gives something other than what was passed in.
bool LControl::SetLayoutSpecs(const PositionSpec& xPosition, const SizeSpec& xSize,
                              const PositionSpec& yPosition, const SizeSpec& ySize)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    // Changing the docked flag touches the parent's child list. A plain size or position change
    // does not.
    if (m_parent && (xPosition.docked != m_layout->m_xIsDocked || yPosition.docked != m_layout->m_yIsDocked))
        m_parent->m_children.Touch();
    m_layout->SetAxisSpecs(0, xPosition, xSize);
    m_layout->SetAxisSpecs(1, yPosition, ySize);
    UpdateLayout();
    PositionSpec px;
    SizeSpec sx;
    PositionSpec py;
    SizeSpec sy;
    m_layout->GetAxisSpecs(0, px, sx);
    m_layout->GetAxisSpecs(1, py, sy);
    return px != xPosition || sx != xSize || py != yPosition || sy != ySize;
}

// Same as SetLayoutSpecs, for one axis.
bool LControl::SetAxisSpecs(int32_t axis, const PositionSpec& position, const SizeSpec& size)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    const bool docked = axis == 0 ? m_layout->m_xIsDocked : m_layout->m_yIsDocked;
    if (m_parent && position.docked != docked)
        m_parent->m_children.Touch();
    m_layout->SetAxisSpecs(axis, position, size);
    UpdateLayout();
    PositionSpec p;
    SizeSpec s;
    m_layout->GetAxisSpecs(axis, p, s);
    return p != position || s != size;
}

// Stores the limits, relays, and returns true if they read back different from the request.
bool LControl::SetAxisSizeLimits(int32_t axis, const LimitSpec& minimum, const LimitSpec& maximum)
{
    if (!m_layout)
        SetLayout(LLayoutDescriptor::Create());
    m_layout->SetAxisSizeLimits(axis, minimum, maximum);
    UpdateLayout();
    LimitSpec mn;
    LimitSpec mx;
    m_layout->GetAxisSizeLimits(axis, mn, mx);
    return mn != minimum || mx != maximum;
}

void LControl::BeginLayoutUpdate()
{
    // A flag, not a counter. A nested End clears it for the outer update too.
    m_layoutUpdateActive = true;
}

void LControl::EndLayoutUpdate()
{
    m_layoutUpdateActive = false;
}

// Docked children return true at once. Otherwise the result is true only outside scrolling and
// outside a layout update. A null child takes the second path.
bool LControl::UpdateContentExtent(LControl* child)
{
    const LLayoutDescriptor* layout = child ? child->m_layout.Get() : nullptr;
    if (layout && (layout->m_xIsDocked || layout->m_yIsDocked))
        return true;
    return !m_scrollingNow && !m_layoutUpdateActive;
}

VXRESULT LControl::OnChildLayoutChange(LControl* child)
{
    // Skipped while this control is already laying out its children.
    if (!m_layoutRunning)
        UpdateLayout();
    UpdateContentExtent(child);
    return S_OK;
}

// --- Invalidation

VXRESULT LControl::InvalidateRect(const RectT<double>& rect, bool clip)
{
    // The rect is moved from own coordinates into window coordinates. The own-coordinate copy
    // drives the clipping walk.
    PointT<double> origin;
    GetRootOrigin(origin);
    const RectT<double> window(rect.x + origin.x, rect.y + origin.y, rect.width, rect.height);
    return InvalidateChildRect(window, clip, rect);
}

// Climbs from this control to the root, clipping the rect at each clipping level. It then
// invalidates the covering whole pixels in the root window.
VXRESULT LControl::InvalidateChildRect(const RectT<double>& windowRect, bool clip,
                                       const RectT<double>& ownRect)
{
    // Iterative: the walk climbs once per tree level.
    LControl* control = this;
    RectT<double> q = ownRect;
    for (;;)
    {
        // A hidden or empty control at any level leaves nothing to repaint.
        if (!control->m_layout || !control->m_layout->m_isVisible || !(control->m_rect.width > 0) ||
            !(control->m_rect.height > 0))
            return S_FALSE;
        // Clipping applies only while every level so far clips. After the first level that does
        // not, clip stays false up to the root.
        if (clip && control->m_layout->m_clipToParent)
        {
            RectT<double> visible;
            control->GetVisibleArea(visible);
            // The rect, in this level's coordinates, is cut to the parent's area. An empty result
            // ends the walk.
            if (!RectT<double>::Intersect(q, q, visible))
                return S_FALSE;
        }
        else
        {
            clip = false;
        }
        if (!control->m_parent)
            break;
        PointT<double> position;
        // Moves q into the parent's outer coordinates for the next level.
        control->GetPositionInParent(position);
        q.x += position.x;
        q.y += position.y;
        control = control->m_parent.Get();
    }
    // control is now the root. Without a window there is nothing to repaint.
    RCPtr<LRootWindow> window = control->m_rootWindow;
    if (!window)
        return S_OK;
    RectT<double> target = windowRect;
    if (clip)
    {
        // The root's position turns q into window coordinates for the final cut.
        PointT<double> origin(control->m_rect.x, control->m_rect.y);
        RectT<double> cut(q.x + origin.x, q.y + origin.y, q.width, q.height);
        RectT<double>::Intersect(target, target, cut);
    }
    if (target.width > 0 && target.height > 0)
    {
        // Whole pixels covering the rectangle.
        const double left = std::floor(Sane(target.x));
        const double top = std::floor(Sane(target.y));
        const double right = std::ceil(Sane(target.x + target.width));
        const double bottom = std::ceil(Sane(target.y + target.height));
        window->Invalidate(RectT<int32_t>(DoubleToLong(left), DoubleToLong(top), DoubleToLong(right - left),
                                          DoubleToLong(bottom - top)));
    }
    return S_OK;
}

void LControl::InvalidateOutsideParent()
{
    // With no unclipped descendants, only the control itself can reach outside its parent.
    if (m_unclippedDescendantCount < 1)
    {
        if (m_layout && !m_layout->m_clipToParent)
            InvalidateRect(RectT<double>(0, 0, m_rect.width, m_rect.height), false);
        return;
    }
    // A list of its own per call, so that a paint inside an invalidation cannot disturb it.
    std::vector<RCPtr<LControl>> list;
    CollectUnclipped(list, true, true);
    // The collected controls are invalidated from the last to the first.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        LControl* control = it->Get();
        control->InvalidateRect(RectT<double>(0, 0, control->m_rect.width, control->m_rect.height),
                                !control->m_layout || control->m_layout->m_clipToParent);
    }
}

// --- Positions

void LControl::GetPositionInParent(PointT<double>& out) const
{
    // Own start, minus the parent's scroll, plus the parent's client offset, gives the position in
    // the parent's outer frame.
    out = {m_rect.x, m_rect.y};
    if (!m_parent)
        return;
    RectT<double> client;
    m_parent->GetLookClientRect(client, -1);
    out.x = Sane(out.x - m_parent->GetScrollOffset().x + client.x);
    out.y = Sane(out.y - m_parent->GetScrollOffset().y + client.y);
}

void LControl::GetWindowPosition(PointT<double>& out) const
{
    // The window position is the root origin, which includes the root control's own position.
    GetRootOrigin(out);
}

VXRESULT LControl::GetWindowOffset(PointT<double>& out) const
{
    out = {0, 0};
    if (!m_parent)
        return S_OK;
    // The negated root origin of the parent maps window coordinates into this control's frame.
    m_parent->GetRootOrigin(out);
    out = {-out.x, -out.y};
    return S_OK;
}

void LControl::GetRootOrigin(PointT<double>& out) const
{
    out = {m_rect.x, m_rect.y};
    // Each level adds the parent's position and client offset and removes its scroll. The root's
    // own position is included.
    for (const LControl* control = this; control->m_parent; control = control->m_parent.Get())
    {
        const LControl* parent = control->m_parent.Get();
        RectT<double> client;
        parent->GetLookClientRect(client, -1);
        out.x = Sane(out.x + parent->m_rect.x - parent->GetScrollOffset().x + client.x);
        out.y = Sane(out.y + parent->m_rect.y - parent->GetScrollOffset().y + client.y);
    }
}

void LControl::GetRelativePosition(const LControl* other, PointT<double>& point) const
{
    PointT<double> theirs;
    PointT<double> mine;
    // A null other counts as origin (0, 0).
    if (other)
        other->GetRootOrigin(theirs);
    GetRootOrigin(mine);
    const PointT<int32_t> a = theirs.ToLong();
    const PointT<int32_t> b = mine.ToLong();
    // Adds to point, so the caller must set it first. The difference is taken in 64 bits so it
    // cannot overflow 32. Example: theirs (30, 40) and mine (10, 5) add (20, 35).
    point.x += double(int64_t(a.x) - b.x);
    point.y += double(int64_t(a.y) - b.y);
}

void LControl::GetVisibleArea(RectT<double>& out) const
{
    if (m_parent)
    {
        PointT<double> position;
        GetPositionInParent(position);
        // The parent's outer rect, expressed in this control's own coordinates.
        out = {-position.x, -position.y, m_parent->m_rect.width, m_parent->m_rect.height};
        return;
    }
    if (m_rootWindow)
    {
        const RectT<int32_t> area = m_rootWindow->GetClientArea();
        // A root control sees its window's client area, shifted by its own position.
        out = {-m_rect.x, -m_rect.y, double(area.width), double(area.height)};
        return;
    }
    // With no parent and no window, the visible area is the control itself.
    out = {0, 0, m_rect.width, m_rect.height};
}

void LControl::GetViewportRect(RectT<double>& out) const
{
    // The look's client size, at origin 0, when a look exists.
    if (const RCPtr<LLook>& look = GetLook(-1))
    {
        const RectT<int32_t> client = look->GetClientRect();
        out = {0, 0, double(client.width), double(client.height)};
        return;
    }
    out = {0, 0, m_rect.width, m_rect.height};
}

bool LControl::ContainsPoint(const PointT<int32_t>& point) const
{
    // point is relative to the rounded origin. The test against the exact rect is half-open.
    // Example: x 10.6 with width 20 gives origin 11, so point 0 maps to 11 and is inside, while
    // point 20 maps to 31, at or beyond 30.6, and is outside.
    const PointT<int32_t> origin = PointT<double>(m_rect.x, m_rect.y).ToLong();
    const double x = double(origin.x) + point.x;
    const double y = double(origin.y) + point.y;
    return m_rect.x <= x && x < m_rect.x + m_rect.width && m_rect.y <= y && y < m_rect.y + m_rect.height;
}

} // namespace VX
