// Drawing a control and its subtree, the second pass for controls that float above their parents,
// and hit testing.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/Control/Extents.h"
#include "VXFramework/Renderer/RenderContextInfo.h"
#include "VXFramework/Renderer/Renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace VX
{

namespace
{

// Both sides must exceed Epsilon52, so zero, negative or near-zero rectangles count as empty.
bool HasArea(const RectT<double>& r)
{
    return r.width > Epsilon52 && r.height > Epsilon52;
}

// Pushes a copy of the renderer's state with its opacity multiplied, and pops it on leaving.
class RenderStateScope
{
public:
    // Multiplying compounds nested scopes: a control alpha of 0.5 under a look weight of 0.5 draws
    // at 0.25. If the renderer has no top context, only the push and pop happen.
    RenderStateScope(const RCPtr<LRenderer>& renderer, float factor) : m_renderer(renderer)
    {
        m_renderer->PushClip();
        if (LRenderContextInfo* context = m_renderer->GetTopContext())
            context->GetState().factor *= factor;
    }
    // Scopes end in reverse order of declaration, so each PopClip undoes the matching push.
    ~RenderStateScope() { m_renderer->PopClip(); }
    RenderStateScope(const RenderStateScope&) = delete;
    RenderStateScope& operator=(const RenderStateScope&) = delete;

private:
    RCPtr<LRenderer> m_renderer;
};

// A clip push undone on leaving.
class ClipScope
{
public:
    ClipScope(const RCPtr<LRenderer>& renderer, const RectT<double>& frame, const RectT<double>& clip,
              const RCPtr<LStencil>& stencil)
        : m_renderer(renderer)
    {
        m_renderer->PushClip(frame, clip, stencil, true);
    }
    // Shifts the origin only, with no clip change.
    ClipScope(const RCPtr<LRenderer>& renderer, const PointT<double>& offset) : m_renderer(renderer)
    {
        m_renderer->PushClip(offset);
    }
    ~ClipScope() { m_renderer->PopClip(); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    RCPtr<LRenderer> m_renderer;
};

// Null when the renderer has no top context; callers then draw nothing.
RenderState* CurrentState(const RCPtr<LRenderer>& renderer)
{
    LRenderContextInfo* context = renderer->GetTopContext();
    return context ? &context->GetState() : nullptr;
}

// Gives 0, 1 or 2; a control without a layout counts as docked on no axis.
int32_t DockedAxes(const LControl* control)
{
    const LLayoutDescriptor* layout = control->GetLayout().Get();
    return layout ? int32_t(layout->m_xIsDocked) + int32_t(layout->m_yIsDocked) : 0;
}

// A control without a layout counts as clipping, which keeps it out of the second pass.
bool ClipsToParent(const LControl* control)
{
    const LLayoutDescriptor* layout = control->GetLayout().Get();
    return !layout || layout->m_clipToParent;
}

// Checks only this control's own flag and size, not its ancestors'; zero width or height counts as
// hidden.
bool OwnVisible(const LControl* control)
{
    const LLayoutDescriptor* layout = control->GetLayout().Get();
    const RectT<double>& r = control->GetRect();
    return layout && layout->m_isVisible && r.width > 0 && r.height > 0;
}

} // namespace

// The normal pass (pass false) draws only controls that clip to their parent. The second pass
// (pass true) draws only controls that don't. Non-clipping controls met on the way are appended to
// unclipped for that second pass.
VXRESULT LControl::Draw(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                        std::vector<RCPtr<LControl>>& unclipped, bool pass)
{
    // A control offered in the wrong pass is refused.
    if (pass == ClipsToParent(this))
        return E_INVALIDARG;
    if (!renderer || !OwnVisible(this))
        return S_OK;
    RenderState* state = CurrentState(renderer);
    if (!state)
        return S_OK;
    if (!pass)
    {
        RectT<double> visible;
        // Off-clip controls still hand their floating descendants to the second pass, or those
        // would never be drawn.
        if (!RectT<double>::Intersect(visible, m_rect, state->clip))
        {
            if (m_unclippedDescendantCount > 0)
                CollectUnclipped(unclipped, true, false);
            return S_OK;
        }
    }
    RCPtr<LControl> self(this);
    const RectT<int32_t> whole = m_rect.ToLong();
    // The frame is the rectangle rounded to integers; the clip is the exact rectangle.
    ClipScope clip(renderer, RectT<double>(whole.x, whole.y, whole.width, whole.height), m_rect, nullptr);
    RenderStateScope opacity(renderer, m_alpha);
    // Fetched again because the two pushes changed the top context.
    state = CurrentState(renderer);
    const RectT<double> own(0, 0, m_rect.width, m_rect.height);
    if (!region.IntersectsRect(own, state->origin))
    {
        if (m_unclippedDescendantCount > 0)
            CollectUnclipped(unclipped, true, false);
        return S_OK;
    }
    // A look is shown when it exists and its weight is above zero; weight 0 keeps its slot but
    // draws nothing.
    const auto drawn = [this](size_t i) { return m_looks[i] && m_lookWeights[i] > 0; };
    // Layers go across all shown looks in turn: images, parts, content, label text with children,
    // then overlay. Each layer therefore lies above every look's layer before it.
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (drawn(i))
        {
            RenderStateScope weight(renderer, m_lookWeights[i]);
            m_looks[i]->DrawImage(renderer, region);
        }
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (drawn(i))
        {
            RenderStateScope weight(renderer, m_lookWeights[i]);
            m_looks[i]->DrawParts(renderer, region);
        }
    // The region's rectangles in own coordinates, cut to the control.
    std::vector<RectT<double>> pieces;
    for (const RectRegionNode* node = region.GetHead(); node; node = node->next)
    {
        // Region nodes use the origin's coordinates; for example, a node left of 110 with origin.x
        // 100 becomes x 10 in own coordinates.
        RectT<double> r(double(node->left) - state->origin.x, double(node->top) - state->origin.y,
                        double(node->right) - node->left, double(node->bottom) - node->top);
        if (RectT<double>::Intersect(r, r, own))
            pieces.push_back(r);
    }
    for (const RectT<double>& r : pieces)
    {
        ClipScope piece(renderer, own, r, nullptr);
        // Content is drawn once per piece, each time clipped to that piece.
        DrawContent(renderer);
    }
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (drawn(i))
        {
            RenderStateScope weight(renderer, m_lookWeights[i]);
            m_looks[i]->DrawLabelText(renderer, region,
                                      m_textScrolls ? GetScrollOffset() : PointT<double>(0, 0));
            // Children are drawn inside each shown look, clipped to that look's client rectangle.
            if (m_children.GetCount() > 0)
            {
                const RectT<int32_t> c = m_looks[i]->GetClientRect();
                DrawChildren(renderer, region, unclipped, RectT<double>(c.x, c.y, c.width, c.height));
            }
        }
    for (const RectT<double>& r : pieces)
    {
        ClipScope piece(renderer, own, r, nullptr);
        DrawOverlay(renderer);
    }
    // Only direct children are appended here; deeper floating controls are gathered through
    // CollectUnclipped.
    for (int32_t i = 0; i < m_children.GetCount(); ++i)
    {
        const RCPtr<LControl>& child = m_children.GetAt(i, ChildControlList::Paint);
        if (!ClipsToParent(child.Get()) && OwnVisible(child.Get()))
            unclipped.push_back(child);
    }
    return S_OK;
}

void LControl::DrawChildren(const RCPtr<LRenderer>& renderer, const RectRegion& region,
                            std::vector<RCPtr<LControl>>& unclipped, const RectT<double>& client)
{
    const int32_t count = m_children.GetCount();
    int32_t i = 0;
    // Client origin minus scroll; for example, client.x 4 with scroll x 10 gives -6.
    const PointT<double> contentOrigin(client.x - GetScrollOffset().x, client.y - GetScrollOffset().y);
    // Runs A and B: docked on no axis, then on one, clipped to the client rect.
    for (int32_t run = 0; run < 2; ++run)
    {
        const int32_t start = i;
        // A run takes children in paint order while they clip and are docked on the run's axis
        // count; the first child that doesn't ends the run.
        while (i < count)
        {
            const LControl* child = m_children.GetAt(i, ChildControlList::Paint).Get();
            if (!ClipsToParent(child) || DockedAxes(child) != run)
                break;
            ++i;
        }
        if (start == i)
            continue;
        RenderState* state = CurrentState(renderer);
        RectT<double> inClip;
        // With no state, an empty client rectangle or a client outside the clip, the run isn't
        // drawn, but its floating descendants are still collected.
        if (!state || !HasArea(client) || !RectT<double>::Intersect(inClip, client, state->clip))
        {
            for (int32_t k = start; k < i; ++k)
            {
                const RCPtr<LControl>& child = m_children.GetAt(k, ChildControlList::Paint);
                if (child->m_unclippedDescendantCount > 0)
                    child->CollectUnclipped(unclipped, true, false);
            }
            continue;
        }
        // Clip to the client rectangle first, then shift by the negative scroll, so child
        // rectangles are read in content coordinates.
        ClipScope clip(renderer, client, client, nullptr);
        ClipScope scroll(renderer, PointT<double>(-GetScrollOffset().x, -GetScrollOffset().y));
        for (int32_t k = start; k < i; ++k)
            RCPtr<LControl>(m_children.GetAt(k, ChildControlList::Paint))
                ->Draw(renderer, region, unclipped, false);
    }
    // Run C: docked on both axes, no client clip, so they may cover the look's frame.
    const int32_t start = i;
    while (i < count)
    {
        const LControl* child = m_children.GetAt(i, ChildControlList::Paint).Get();
        if (!ClipsToParent(child) || DockedAxes(child) != 2)
            break;
        ++i;
    }
    if (start == i)
        return;
    ClipScope offset(renderer, contentOrigin);
    for (int32_t k = start; k < i; ++k)
        RCPtr<LControl>(m_children.GetAt(k, ChildControlList::Paint))
            ->Draw(renderer, region, unclipped, false);
}

// Returns how many controls were appended. With skipHidden, a hidden control's whole subtree is
// skipped. With includeSelf false, the starting control is left out but its descendants are not.
int32_t LControl::CollectUnclipped(std::vector<RCPtr<LControl>>& out, bool skipHidden, bool includeSelf)
{
    const size_t before = out.size();
    // Iterative: a deep skin must not exhaust the stack.
    std::vector<std::pair<LControl*, bool>> stack{{this, includeSelf}};
    while (!stack.empty())
    {
        auto [control, self] = stack.back();
        stack.pop_back();
        const bool hidden = !OwnVisible(control);
        if (hidden && skipHidden)
            continue;
        // Descendants of a non-clipping control are walked too, so nested floating controls are
        // appended after it.
        if (self && !ClipsToParent(control))
            out.emplace_back(control);
        // Pushed in reverse, so that the paint order comes out in order.
        for (int32_t i = control->m_children.GetCount() - 1; i >= 0; --i)
            stack.emplace_back(control->m_children.GetAt(i, ChildControlList::Paint).Get(), true);
    }
    return static_cast<int32_t>(out.size() - before);
}

// Returns the highest z among the non-clipping controls from here to the root, or INT_MIN when all
// of them clip. For example, a clipping child of a floating parent with z 3 gets 3.
int32_t LControl::GetEffectiveZOrder() const
{
    int32_t z = INT_MIN;
    for (const LControl* control = this; control; control = control->m_parent.Get())
        if (!ClipsToParent(control))
            z = std::max(z, control->m_layout->m_zOrder);
    return z;
}

// The point is in this control's coordinates. On a hit, local receives it in the hit control's
// coordinates and bestZ that control's effective z.
RCPtr<LControl> LControl::HitTest(const PointT<int32_t>& point, bool acceptClipped, PointT<int32_t>& local,
                                  int32_t& bestZ)
{
    if (!OwnVisible(this))
        return nullptr;
    const bool contains = ContainsPoint(point);
    // Outside the control, only floating descendants can still be hit.
    if (!contains && m_unclippedDescendantCount == 0)
        return nullptr;
    const int32_t myZ = GetEffectiveZOrder();
    RCPtr<LControl> found;
    PointT<int32_t> foundLocal;
    int32_t foundZ = bestZ;
    for (size_t i = 0; i < m_looks.size(); ++i)
    {
        if (!m_looks[i] || !(m_lookWeights[i] > 0))
            continue;
        const RectT<int32_t> r = m_looks[i]->GetClientRect();
        // Compared in 64 bits so that x plus width cannot overflow.
        const bool inClient = r.x <= point.x && point.x < int64_t(r.x) + r.width && r.y <= point.y &&
                              point.y < int64_t(r.y) + r.height;
        const PointT<int32_t> scroll = GetScrollOffset().ToLong();
        // Point in content coordinates; for example, point.x 50 with scroll 20 and client x 10
        // gives 60.
        const PointT<int32_t> pc(SaturateToLong(int64_t(point.x) + scroll.x - r.x),
                                 SaturateToLong(int64_t(point.y) + scroll.y - r.y));
        // Children are tested last in paint order first, so the topmost is tried first.
        for (int32_t k = m_children.GetCount() - 1; k >= 0; --k)
        {
            const RCPtr<LControl>& child = m_children.GetAt(k, ChildControlList::Paint);
            const bool floating = !ClipsToParent(child.Get()) || child->m_unclippedDescendantCount > 0;
            // Floating children are always tried. Other children are tried only before any hit,
            // and only if this control floats, or if the point is inside it, clipped hits are
            // accepted, and the child is docked on both axes or the point lies in the client
            // rectangle.
            const bool eligible =
                !found &&
                (myZ != INT_MIN || (contains && acceptClipped && (DockedAxes(child.Get()) == 2 || inClient)));
            if (!floating && !eligible)
                continue;
            const PointT<int32_t> at = PointT<double>(child->m_rect.x, child->m_rect.y).ToLong();
            const PointT<int32_t> childPoint(SaturateToLong(int64_t(pc.x) - at.x),
                                             SaturateToLong(int64_t(pc.y) - at.y));
            PointT<int32_t> childLocal;
            int32_t z = foundZ;
            RCPtr<LControl> hit =
                RCPtr<LControl>(child)->HitTest(childPoint, acceptClipped && contains, childLocal, z);
            // Only a strictly higher effective z replaces an earlier hit, so on a tie the child
            // higher in paint order wins.
            if (hit && (!found || hit->GetEffectiveZOrder() > found->GetEffectiveZOrder()))
            {
                found = hit;
                foundLocal = childLocal;
                foundZ = z;
            }
        }
    }
    if (found)
    {
        local = foundLocal;
        bestZ = foundZ;
        return found;
    }
    // This control is hit only where some shown look is not fully transparent.
    if (IsTransparentAt(point) || m_hitTestDisabled || !contains)
        return nullptr;
    // A clipped child not docked on both axes must also lie inside the parent's look client
    // rectangle.
    if (m_parent && ClipsToParent(this) && DockedAxes(this) != 2)
    {
        PointT<double> inParent(point.x, point.y);
        m_parent->GetRelativePosition(this, inParent);
        RectT<double> look;
        m_parent->GetLookClientRect(look, -1);
        const PointT<int32_t> p = inParent.ToLong();
        if (!(look.x <= p.x && p.x < look.x + look.width && look.y <= p.y && p.y < look.y + look.height))
            return nullptr;
    }
    // A clipping control (z INT_MIN) needs acceptClipped; a floating one must beat the z found so
    // far.
    if (myZ == INT_MIN ? !acceptClipped : myZ <= bestZ)
        return nullptr;
    local = point;
    bestZ = myZ;
    return RCPtr<LControl>(this);
}

void LControl::GetClientRect(RectT<double>& out) const
{
    RectT<double> look;
    GetLookClientRect(look, -1);
    // Position is the scroll offset; size comes from the look's client rectangle.
    out = {GetScrollOffset().x, GetScrollOffset().y, look.width, look.height};
}

void LControl::GetLookClientRect(RectT<double>& out, int32_t lookIndex) const
{
    const RCPtr<LLook>& look = GetLook(lookIndex);
    if (!look)
    {
        // Without a look, the whole own rectangle is the client rectangle.
        out = {0, 0, m_rect.width, m_rect.height};
        return;
    }
    const RectT<int32_t> r = look->GetClientRect();
    out = {std::clamp(double(r.x), -Limit52, Limit52), std::clamp(double(r.y), -Limit52, Limit52),
           std::clamp(double(r.width), -Limit52, Limit52), std::clamp(double(r.height), -Limit52, Limit52)};
}

uint32_t LControl::GetColorAtPoint(const PointT<int32_t>& point, int32_t lookIndex) const
{
    if (lookIndex < 0 || lookIndex >= GetLookCount() || !m_looks[size_t(lookIndex)])
        return 0x00FFFFFFu;
    return m_looks[size_t(lookIndex)]->GetColorAtPoint(point);
}

bool LControl::IsTransparentAt(const PointT<int32_t>& point) const
{
    // Transparent unless a shown look has a nonzero top (alpha) byte at the point; with no shown
    // looks, always transparent.
    for (size_t i = 0; i < m_looks.size(); ++i)
        if (m_looks[i] && m_lookWeights[i] > 0 && (GetColorAtPoint(point, int32_t(i)) >> 24) != 0)
            return false;
    return true;
}

void LControl::GetChildrenBounds(RectT<int32_t>& out) const
{
    // Gathered in 64 bits: the empty result's far edges lie just beyond the int range.
    int64_t left = INT32_MAX;
    int64_t top = INT32_MAX;
    int64_t right = INT32_MIN;
    int64_t bottom = INT32_MIN;
    bool any = false;
    for (int32_t i = 0; i < m_children.GetCount(); ++i)
    {
        const LControl* child = m_children.GetAt(i, 0).Get();
        if (DockedAxes(child) > 0)
        {
            const LLayoutDescriptor* layout = child->m_layout.Get();
            if (layout && (layout->m_xIsDocked || layout->m_yIsDocked))
                continue;
        }
        const RectT<int32_t> r = child->m_rect.ToLong();
        left = std::min<int64_t>(left, r.x);
        top = std::min<int64_t>(top, r.y);
        right = std::max<int64_t>(right, int64_t(r.x) + r.width);
        bottom = std::max<int64_t>(bottom, int64_t(r.y) + r.height);
        any = true;
    }
    if (!any)
    {
        out = {INT32_MAX, INT32_MAX, 1, 1};
        return;
    }
    // For example, children at x -5 width 10 and x 20 width 5 give left -5 and width 30.
    out = {SaturateToLong(left), SaturateToLong(top), SaturateToLong(right - left),
           SaturateToLong(bottom - top)};
}

} // namespace VX
