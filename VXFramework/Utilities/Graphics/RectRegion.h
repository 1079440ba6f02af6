#pragma once

#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Graphics/RectEdges.h"
#include "VXFramework/Utilities/Graphics/RectRegionPool.h"
#include "VXFramework/Utilities/Storage/Array.h"

#include <cstdint>

namespace VX
{

// A set of integer rectangles kept as a singly linked list of pooled nodes. AddRect keeps the
// rectangles free of overlap; AppendRegion does not (callers normalise afterwards or know the parts
// to be disjoint). A region is used by one thread at a time.
class RectRegion
{
public:
    RectRegion() = default;
    RectRegion(const RectRegion& other);
    RectRegion(RectRegion&& other) noexcept;
    RectRegion& operator=(const RectRegion& other);
    RectRegion& operator=(RectRegion&& other) noexcept;
    ~RectRegion();

    // Empty rectangles are ignored; the region loses what the rectangle covers before it is added.
    void AddRect(const RectEdges& rect);
    // Converted first: left = x + 0.5 and top = y + 0.5 truncated, right = left + (width + 0.5
    // truncated), likewise bottom; every step saturates at the int range.
    void AddRect(const RectT<double>& rect);
    // Copies of the other region's nodes, in its list order, go onto the front of this list.
    void AppendRegion(const RectRegion& other);
    // Cuts the rectangle out; the covered pieces go to out when given, else back to the pool.
    void SubtractRect(const RectEdges& rect, RectRegion* out = nullptr);
    void SubtractRegion(const RectRegion& other, RectRegion* out = nullptr);
    // Keeps only what the other region covers.
    void IntersectRegion(const RectRegion& other);
    void Offset(int32_t dx, int32_t dy);
    // Rewrites the region into bands of equal top and bottom, merging rectangles that touch.
    void Normalize();
    void Clear();

    // The smallest rectangle around all nodes and true; all zeros and false when empty.
    bool GetBounds(RectEdges& bounds) const;
    // Clears the array, then appends every node in list order as x, y, width, height.
    void GetRects(Array<RectT<int32_t>>& rects) const;
    int32_t GetCount() const;
    bool IsEmpty() const { return m_head == nullptr; }
    // True when any node overlaps the rectangle (touching is no overlap).
    bool IntersectsRect(const RectEdges& rect) const;
    // The rectangle moved by the offset, limited to 0 .. 2147483647 on both axes; false when it keeps
    // no extent above 2^-52, else its edges rounded and tested as above.
    bool IntersectsRect(const RectT<double>& rect, const PointT<double>& offset) const;

    // The first node of the list, for walking it (node->next).
    const RectRegionNode* GetHead() const { return m_head; }

private:
    void PushFront(int32_t left, int32_t top, int32_t right, int32_t bottom);
    static void FreeList(RectRegionNode* node);

    void SortByTop();
    void SplitIntoBands();
    void MergeWithinBands();
    void MergeBandsDownwards();

    RectRegionNode* m_head = nullptr;
};

} // namespace VX
