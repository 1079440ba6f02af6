#include "VXFramework/Utilities/Graphics/RectRegion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace VX
{

namespace
{

// Both intervals must overlap with positive length, so an empty rectangle overlaps nothing.
bool Overlaps(const RectRegionNode& n, const RectEdges& r)
{
    return std::max(n.left, r.left) < std::min(n.right, r.right) &&
           std::max(n.top, r.top) < std::min(n.bottom, r.bottom);
}

// Toward zero, saturated at the int range (NaN gives the lowest value).
int64_t TruncateSaturated(double v)
{
    if (!(v >= -2147483648.0))
        return INT32_MIN;
    if (!(v <= 2147483647.0))
        return INT32_MAX;
    return static_cast<int64_t>(v);
}

} // namespace

RectRegion::RectRegion(const RectRegion& other)
{
    AppendRegion(other);
}

RectRegion::RectRegion(RectRegion&& other) noexcept : m_head(std::exchange(other.m_head, nullptr)) {}

RectRegion& RectRegion::operator=(const RectRegion& other)
{
    if (this != &other)
    {
        RectRegion copy(other);
        std::swap(m_head, copy.m_head);
    }
    return *this;
}

RectRegion& RectRegion::operator=(RectRegion&& other) noexcept
{
    if (this != &other)
    {
        Clear();
        m_head = std::exchange(other.m_head, nullptr);
    }
    return *this;
}

RectRegion::~RectRegion()
{
    Clear();
}

void RectRegion::PushFront(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    RectRegionNode* node = RectRegionPool::Instance().Allocate();
    node->left = left;
    node->top = top;
    node->right = right;
    node->bottom = bottom;
    node->next = m_head;
    m_head = node;
}

void RectRegion::FreeList(RectRegionNode* node)
{
    while (node)
    {
        RectRegionNode* next = node->next;
        RectRegionPool::Instance().Free(node);
        node = next;
    }
}

void RectRegion::AddRect(const RectEdges& rect)
{
    if (rect.IsEmpty())
        return;
    SubtractRect(rect, nullptr);
    PushFront(rect.left, rect.top, rect.right, rect.bottom);
}

void RectRegion::AddRect(const RectT<double>& rect)
{
    const int64_t left = TruncateSaturated(rect.x + 0.5);
    const int64_t top = TruncateSaturated(rect.y + 0.5);
    const int64_t right =
        std::clamp<int64_t>(left + TruncateSaturated(rect.width + 0.5), INT32_MIN, INT32_MAX);
    const int64_t bottom =
        std::clamp<int64_t>(top + TruncateSaturated(rect.height + 0.5), INT32_MIN, INT32_MAX);
    AddRect(RectEdges(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)));
}

void RectRegion::AppendRegion(const RectRegion& other)
{
    if (&other == this)
    {
        const RectRegion copy(other);
        AppendRegion(copy);
        return;
    }
    for (const RectRegionNode* n = other.m_head; n; n = n->next)
        PushFront(n->left, n->top, n->right, n->bottom);
}

void RectRegion::SubtractRect(const RectEdges& r, RectRegion* out)
{
    RectRegionNode* previous = nullptr;
    RectRegionNode* node = m_head;
    while (node)
    {
        RectRegionNode* next = node->next;
        if (!Overlaps(*node, r))
        {
            previous = node;
            node = next;
            continue;
        }
        // Unlink first; the remainders then go onto the front of the list, where the walk, which
        // goes on with the former successor, does not see them again.
        if (previous)
            previous->next = next;
        else
            m_head = next;
        RectRegionNode& n = *node;
        if (n.top < r.top)
        {
            PushFront(n.left, n.top, n.right, r.top);
            n.top = r.top;
        }
        if (r.bottom < n.bottom)
        {
            PushFront(n.left, r.bottom, n.right, n.bottom);
            n.bottom = r.bottom;
        }
        if (n.left < r.left)
        {
            PushFront(n.left, n.top, r.left, n.bottom);
            n.left = r.left;
        }
        if (r.right < n.right)
        {
            PushFront(r.right, n.top, n.right, n.bottom);
            n.right = r.right;
        }
        if (!previous)
        {
            // The pieces went in before the former successor; keep the walk's predecessor on the
            // last of them so a later unlink patches the right link.
            for (RectRegionNode* p = m_head; p && p != next; p = p->next)
                previous = p;
        }
        if (out)
        {
            node->next = out->m_head;
            out->m_head = node;
        }
        else
        {
            RectRegionPool::Instance().Free(node);
        }
        node = next;
    }
}

void RectRegion::SubtractRegion(const RectRegion& other, RectRegion* out)
{
    if (&other == this)
    {
        const RectRegion copy(other);
        SubtractRegion(copy, out);
        return;
    }
    for (const RectRegionNode* n = other.m_head; n; n = n->next)
        SubtractRect(RectEdges(n->left, n->top, n->right, n->bottom), out);
}

void RectRegion::IntersectRegion(const RectRegion& other)
{
    if (&other == this)
        return;
    RectRegion covered;
    SubtractRegion(other, &covered);
    Clear();
    m_head = std::exchange(covered.m_head, nullptr);
}

void RectRegion::Offset(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (RectRegionNode* n = m_head; n; n = n->next)
    {
        n->left += dx;
        n->right += dx;
        n->top += dy;
        n->bottom += dy;
    }
}

void RectRegion::Clear()
{
    FreeList(std::exchange(m_head, nullptr));
}

bool RectRegion::GetBounds(RectEdges& bounds) const
{
    if (!m_head)
    {
        bounds = RectEdges();
        return false;
    }
    bounds = RectEdges(m_head->left, m_head->top, m_head->right, m_head->bottom);
    for (const RectRegionNode* n = m_head->next; n; n = n->next)
    {
        bounds.left = std::min(bounds.left, n->left);
        bounds.top = std::min(bounds.top, n->top);
        bounds.right = std::max(bounds.right, n->right);
        bounds.bottom = std::max(bounds.bottom, n->bottom);
    }
    return true;
}

void RectRegion::GetRects(Array<RectT<int32_t>>& rects) const
{
    rects.SetCount(0);
    for (const RectRegionNode* n = m_head; n; n = n->next)
        rects.Add(RectT<int32_t>(n->left, n->top, n->right - n->left, n->bottom - n->top));
}

int32_t RectRegion::GetCount() const
{
    int32_t count = 0;
    for (const RectRegionNode* n = m_head; n; n = n->next)
        ++count;
    return count;
}

bool RectRegion::IntersectsRect(const RectEdges& rect) const
{
    for (const RectRegionNode* n = m_head; n; n = n->next)
        if (Overlaps(*n, rect))
            return true;
    return false;
}

bool RectRegion::IntersectsRect(const RectT<double>& rect, const PointT<double>& offset) const
{
    double left = rect.x + offset.x;
    double top = rect.y + offset.y;
    double right = left + rect.width;
    double bottom = top + rect.height;
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, 2147483647.0);
    bottom = std::min(bottom, 2147483647.0);
    // Written so that NaN on any edge answers false.
    if (!(right - left > 2.220446049250313e-16) || !(bottom - top > 2.220446049250313e-16))
        return false;
    return IntersectsRect(
        RectEdges(DoubleToLong(left), DoubleToLong(top), DoubleToLong(right), DoubleToLong(bottom)));
}

// Phase 1: sorted by top, keeping the order of equal tops; the same order repeated passes of
// neighbour swaps would give, found by a merge sort in N log N steps.
void RectRegion::SortByTop()
{
    size_t count = 0;
    for (RectRegionNode* n = m_head; n; n = n->next)
        ++count;
    for (size_t width = 1; width < count; width *= 2)
    {
        RectRegionNode* rest = m_head;
        RectRegionNode** tail = &m_head;
        while (rest)
        {
            // Two runs of width nodes each, merged; on equal tops the first run's node goes first.
            RectRegionNode* a = rest;
            RectRegionNode* b = a;
            size_t lengthA = 0;
            while (b && lengthA < width)
            {
                b = b->next;
                ++lengthA;
            }
            size_t lengthB = 0;
            rest = b;
            while (rest && lengthB < width)
            {
                rest = rest->next;
                ++lengthB;
            }
            while (lengthA > 0 || lengthB > 0)
            {
                RectRegionNode* take;
                if (lengthB == 0 || (lengthA > 0 && a->top <= b->top))
                {
                    take = a;
                    a = a->next;
                    --lengthA;
                }
                else
                {
                    take = b;
                    b = b->next;
                    --lengthB;
                }
                *tail = take;
                tail = &take->next;
            }
        }
        *tail = nullptr;
    }
}

// Phase 2: every run of equal tops is cut at its band end (the smallest bottom in the run, or the
// next top when that is smaller); the lower parts are inserted further down in top order.
void RectRegion::SplitIntoBands()
{
    RectRegionNode* first = m_head;
    while (first)
    {
        const int32_t top = first->top;
        RectRegionNode* last = first;
        int32_t bandEnd = first->bottom;
        while (last->next && last->next->top == top)
        {
            last = last->next;
            bandEnd = std::min(bandEnd, last->bottom);
        }
        RectRegionNode* following = last->next;
        if (following && following->top < bandEnd)
            bandEnd = following->top;
        for (RectRegionNode* n = first;; n = n->next)
        {
            if (n->bottom > bandEnd)
            {
                RectRegionNode* piece = RectRegionPool::Instance().Allocate();
                piece->left = n->left;
                piece->top = bandEnd;
                piece->right = n->right;
                piece->bottom = n->bottom;
                n->bottom = bandEnd;
                RectRegionNode* after = last;
                if (following && following->top == bandEnd)
                    after = following;
                else
                    while (after->next && after->next->top < bandEnd)
                        after = after->next;
                piece->next = after->next;
                after->next = piece;
            }
            if (n == last)
                break;
        }
        first = last->next;
    }
}

// Phase 3: within each band, order by left and merge neighbours that touch; passes repeat while
// one swaps or merges.
void RectRegion::MergeWithinBands()
{
    for (RectRegionNode* first = m_head; first;)
    {
        const int32_t top = first->top;
        bool swapped = true;
        while (swapped)
        {
            swapped = false;
            RectRegionNode* n = first;
            while (n->next && n->next->top == top)
            {
                RectRegionNode* s = n->next;
                if (s->right == n->left || s->left == n->right)
                {
                    n->left = std::min(n->left, s->left);
                    n->right = std::max(n->right, s->right);
                    n->next = s->next;
                    RectRegionPool::Instance().Free(s);
                    // A merged rectangle may now touch one it passed earlier: another pass.
                    swapped = true;
                    continue;
                }
                if (s->left < n->left)
                {
                    // Same band, so only the horizontal edges differ.
                    std::swap(n->left, s->left);
                    std::swap(n->right, s->right);
                    swapped = true;
                }
                n = s;
            }
        }
        RectRegionNode* n = first;
        while (n->next && n->next->top == top)
            n = n->next;
        first = n->next;
    }
}

// Phase 4: a rectangle whose bottom meets the top of a rectangle of the band below with the same
// left and right is merged into that one.
void RectRegion::MergeBandsDownwards()
{
    RectRegionNode* upperLink = nullptr; // node before the upper band, null for the head
    RectRegionNode* upper = m_head;
    while (upper)
    {
        const int32_t upperBottom = upper->bottom;
        RectRegionNode* upperLast = upper;
        while (upperLast->next && upperLast->next->bottom == upperBottom)
            upperLast = upperLast->next;
        RectRegionNode* lower = upperLast->next;
        if (!lower)
            break;
        const int32_t lowerBottom = lower->bottom;
        RectRegionNode* lowerEnd = lower;
        while (lowerEnd && lowerEnd->bottom == lowerBottom)
            lowerEnd = lowerEnd->next;

        // Walk both bands left to right; unlink each matched upper rectangle.
        RectRegionNode* previous = upperLink;
        RectRegionNode* u = upper;
        RectRegionNode* d = lower;
        RectRegionNode* newUpperLast = nullptr;
        const RectRegionNode* stop = lower;
        while (u != stop)
        {
            RectRegionNode* nextU = u->next;
            while (d != lowerEnd && d->left < u->left)
                d = d->next;
            if (d != lowerEnd && d->top == u->bottom && d->left == u->left && d->right == u->right)
            {
                d->top = u->top;
                if (previous)
                    previous->next = nextU;
                else
                    m_head = nextU;
                RectRegionPool::Instance().Free(u);
                d = d->next;
            }
            else
            {
                newUpperLast = u;
                previous = u;
            }
            u = nextU;
        }
        // The lower band becomes the upper one; its predecessor is the last upper rectangle left.
        upperLink = newUpperLast ? newUpperLast : upperLink;
        upper = lower;
    }
}

void RectRegion::Normalize()
{
    if (!m_head)
        return;
    SortByTop();
    SplitIntoBands();
    MergeWithinBands();
    MergeBandsDownwards();
}

} // namespace VX
