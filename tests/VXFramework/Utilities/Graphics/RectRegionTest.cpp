/*
 * These tests check RectRegion, a linked list of non-empty edge rectangles, against a plain pixel
 * set within a 24-square. RunCase applies each step to both and then checks four things: the
 * pixels match, no node is empty, no nodes overlap unless AppendRegion has been used, and after
 * Normalize no neighbours are left that could merge. Further tests pin down node order and counts,
 * bounds, conversion from double rectangles, and the node pool. The pool hands out fixed slots
 * first and heap nodes after them, and it must outlive static regions.
 */
#include "VXFramework/Utilities/Graphics/RectRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using VX::RectEdges;
using VX::RectRegion;
using VX::RectRegionNode;
using VX::RectRegionPool;
using VX::RectT;

// Every operation of the cases works inside this square, so a pixel set of it is the truth.
constexpr int kSize = 24;

using PixelSet = std::set<std::pair<int, int>>;

// Edges are half-open: left and top are inside, right and bottom are not. An empty or inverted
// rectangle gives no pixels because neither loop runs.
PixelSet PixelsOf(const RectEdges& r)
{
    PixelSet pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.insert({x, y});
    return pixels;
}

// Overlapping nodes merge silently in the set, so pixel equality alone cannot reveal overlap;
// NodesOverlap checks that separately.
PixelSet PixelsOf(const RectRegion& region)
{
    PixelSet pixels;
    for (const RectRegionNode* n = region.GetHead(); n; n = n->next)
        for (const auto& p : PixelsOf(RectEdges(n->left, n->top, n->right, n->bottom)))
            pixels.insert(p);
    return pixels;
}

// The comparisons are strict, so nodes that only touch along an edge do not count as overlapping.
// Every unordered pair is tried, which is quadratic in the node count.
bool NodesOverlap(const RectRegion& region)
{
    for (const RectRegionNode* a = region.GetHead(); a; a = a->next)
        for (const RectRegionNode* b = a->next; b; b = b->next)
            if (a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom)
                return true;
    return false;
}

// A node with zero or negative width or height counts as empty.
bool HasEmptyNode(const RectRegion& region)
{
    for (const RectRegionNode* n = region.GetHead(); n; n = n->next)
        if (n->left >= n->right || n->top >= n->bottom)
            return true;
    return false;
}

// After Normalize: no two rectangles of one band touch side by side, and no rectangle sits exactly
// on top of one of the same span below it.
bool HasMergeableNeighbours(const RectRegion& region)
{
    // Every ordered pair is tried, so the "a directly above b" test covers both vertical orders.
    for (const RectRegionNode* a = region.GetHead(); a; a = a->next)
        for (const RectRegionNode* b = region.GetHead(); b; b = b->next)
        {
            if (a == b)
                continue;
            const bool sameBand = a->top == b->top && a->bottom == b->bottom;
            if (sameBand && (a->right == b->left || b->right == a->left))
                return true;
            if (a->left == b->left && a->right == b->right && a->bottom == b->top)
                return true;
        }
    return false;
}

// Normalize ignores the rectangle of its step.
enum class Op
{
    Add,
    Subtract,
    Intersect,
    Append,
    Normalize,
};

struct Step
{
    Op op;
    RectEdges rect;
};

struct RegionCase
{
    const char* name;
    std::vector<Step> steps;
};

// Applies the steps to a region and to a pixel set side by side.
void RunCase(const RegionCase& c)
{
    RectRegion region;
    PixelSet truth;
    // Once AppendRegion has run, the region may hold overlapping nodes for the rest of the case,
    // so the overlap and merge checks are switched off from then on.
    bool appended = false;
    for (const Step& s : c.steps)
    {
        const PixelSet rect = PixelsOf(s.rect);
        switch (s.op)
        {
        case Op::Add:
            region.AddRect(s.rect);
            truth.insert(rect.begin(), rect.end());
            break;
        case Op::Subtract:
            region.SubtractRect(s.rect);
            for (const auto& p : rect)
                truth.erase(p);
            break;
        // The rectangle is wrapped in a one-node region; the truth keeps only the pixels inside
        // it.
        case Op::Intersect:
        {
            RectRegion other;
            other.AddRect(s.rect);
            region.IntersectRegion(other);
            PixelSet kept;
            for (const auto& p : truth)
                if (rect.count(p))
                    kept.insert(p);
            truth = kept;
            break;
        }
        case Op::Append:
        {
            RectRegion other;
            other.AddRect(s.rect);
            // Append leaves the same pixels as Add, but without cutting the existing nodes first.
            region.AppendRegion(other);
            truth.insert(rect.begin(), rect.end());
            appended = true;
            break;
        }
        // Normalize may change the layout but never the pixels, so the truth stays as it is.
        case Op::Normalize:
            region.Normalize();
            break;
        }
        // An ASSERT inside this void helper leaves only RunCase on failure, so callers must check
        // HasFailure themselves.
        ASSERT_EQ(PixelsOf(region), truth) << c.name;
        ASSERT_FALSE(HasEmptyNode(region)) << c.name << " op " << int(s.op) << " " << s.rect.left << ","
                                           << s.rect.top << "," << s.rect.right << "," << s.rect.bottom;
        if (!appended)
        {
            ASSERT_FALSE(NodesOverlap(region)) << c.name;
        }
        if (s.op == Op::Normalize && !appended)
        {
            ASSERT_FALSE(HasMergeableNeighbours(region)) << c.name;
        }
    }
}

// Each name describes its case. The third rectangle in "add empty is ignored" is inverted (left 9
// > right 5), and "subtract touching" shares only an edge with the region.
const RegionCase kCases[] = {
    {"add one", {{Op::Add, {2, 3, 9, 7}}}},
    {"add empty is ignored", {{Op::Add, {5, 5, 5, 9}}, {Op::Add, {5, 5, 9, 5}}, {Op::Add, {9, 9, 5, 5}}}},
    {"add overlapping leaves remainders", {{Op::Add, {0, 0, 10, 10}}, {Op::Add, {3, 3, 6, 6}}}},
    {"add covering the middle of a node", {{Op::Add, {3, 3, 6, 6}}, {Op::Add, {0, 0, 10, 10}}}},
    {"add crossing", {{Op::Add, {0, 4, 20, 8}}, {Op::Add, {8, 0, 12, 20}}}},
    {"subtract the middle", {{Op::Add, {0, 0, 12, 12}}, {Op::Subtract, {4, 4, 8, 8}}}},
    {"subtract a corner", {{Op::Add, {0, 0, 12, 12}}, {Op::Subtract, {8, 8, 20, 20}}}},
    {"subtract everything",
     {{Op::Add, {1, 1, 5, 5}}, {Op::Add, {6, 6, 9, 9}}, {Op::Subtract, {0, 0, 24, 24}}}},
    {"subtract an empty rectangle changes nothing",
     {{Op::Add, {0, 0, 12, 12}}, {Op::Subtract, {7, 6, 19, 6}}}},
    {"subtract touching changes nothing", {{Op::Add, {0, 0, 5, 5}}, {Op::Subtract, {5, 0, 9, 5}}}},
    {"subtract from several nodes",
     {{Op::Add, {0, 0, 6, 6}},
      {Op::Add, {6, 0, 12, 6}},
      {Op::Add, {0, 6, 12, 12}},
      {Op::Subtract, {3, 3, 9, 9}}}},
    {"intersect", {{Op::Add, {0, 0, 10, 10}}, {Op::Add, {12, 12, 20, 20}}, {Op::Intersect, {5, 5, 15, 15}}}},
    {"intersect with nothing in common", {{Op::Add, {0, 0, 4, 4}}, {Op::Intersect, {10, 10, 14, 14}}}},
    {"normalize side by side", {{Op::Add, {0, 0, 5, 5}}, {Op::Add, {5, 0, 9, 5}}, {Op::Normalize, {}}}},
    {"normalize stacked", {{Op::Add, {2, 0, 8, 4}}, {Op::Add, {2, 4, 8, 9}}, {Op::Normalize, {}}}},
    {"normalize L shape", {{Op::Add, {0, 0, 4, 10}}, {Op::Add, {4, 6, 10, 10}}, {Op::Normalize, {}}}},
    {"normalize staggered",
     {{Op::Add, {0, 0, 6, 6}}, {Op::Add, {3, 3, 9, 9}}, {Op::Add, {6, 6, 12, 12}}, {Op::Normalize, {}}}},
    {"normalize a ring",
     {{Op::Add, {0, 0, 12, 12}},
      {Op::Subtract, {4, 4, 8, 8}},
      {Op::Normalize, {}},
      {Op::Add, {4, 4, 8, 8}},
      {Op::Normalize, {}}}},
    {"normalize after subtracting stripes",
     {{Op::Add, {0, 0, 20, 20}},
      {Op::Subtract, {2, 0, 4, 20}},
      {Op::Subtract, {0, 5, 20, 7}},
      {Op::Normalize, {}},
      {Op::Subtract, {10, 10, 12, 12}},
      {Op::Normalize, {}}}},
    {"append overlapping then normalize",
     {{Op::Add, {0, 0, 8, 8}}, {Op::Append, {4, 4, 12, 12}}, {Op::Normalize, {}}}},
};

TEST(RectRegionTest, OperationsMatchAPixelSet)
{
    for (const RegionCase& c : kCases)
        RunCase(c);
}

TEST(RectRegionTest, RandomOperationsMatchAPixelSet)
{
    // The fixed seed makes every run produce the same 150 sequences.
    std::mt19937 random(1234);
    // Bounds are inclusive, so a == b can occur and yield an empty rectangle, which tests the
    // handling of empty input.
    std::uniform_int_distribution<int> coordinate(0, kSize);
    std::uniform_int_distribution<int> operation(0, 9);
    for (int round = 0; round < 150; ++round)
    {
        RegionCase c{"random", {}};
        for (int i = 0; i < 12; ++i)
        {
            int a = coordinate(random), b = coordinate(random), d = coordinate(random),
                e = coordinate(random);
            const RectEdges r(std::min(a, b), std::min(d, e), std::max(a, b), std::max(d, e));
            const int o = operation(random);
            // Values 0-4 pick Add, 5-6 Subtract, 7 Intersect and 8-9 Normalize; Append is never
            // generated, so the overlap checks stay on.
            const Op op = o < 5 ? Op::Add : o < 7 ? Op::Subtract : o < 8 ? Op::Intersect : Op::Normalize;
            c.steps.push_back({op, r});
        }
        // A final Normalize makes the merge check run at least once per round.
        c.steps.push_back({Op::Normalize, {}});
        RunCase(c);
        // Stops at the first failing round, so that one bad sequence does not flood the output.
        if (HasFailure())
        {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

// Adding the inner 3..6 square cuts the outer 0..10 node into top, bottom, left and right pieces:
// 4 remainders plus the new rectangle make 5 nodes.
TEST(RectRegionTest, PartialCoverLeavesUpToFourRemainders)
{
    RectRegion region;
    region.AddRect(RectEdges(0, 0, 10, 10));
    region.AddRect(RectEdges(3, 3, 6, 6));
    EXPECT_EQ(region.GetCount(), 5);
    // The new rectangle is at the front, whole.
    const RectRegionNode* head = region.GetHead();
    EXPECT_EQ(RectEdges(head->left, head->top, head->right, head->bottom), RectEdges(3, 3, 6, 6));
}

TEST(RectRegionTest, NormalizeMergesTouchingNeighboursIntoOne)
{
    RectRegion sideBySide;
    sideBySide.AddRect(RectEdges(0, 0, 5, 5));
    sideBySide.AddRect(RectEdges(5, 0, 9, 5));
    sideBySide.Normalize();
    ASSERT_EQ(sideBySide.GetCount(), 1);
    RectEdges bounds;
    sideBySide.GetBounds(bounds);
    EXPECT_EQ(bounds, RectEdges(0, 0, 9, 5));

    RectRegion stacked;
    stacked.AddRect(RectEdges(2, 0, 8, 4));
    stacked.AddRect(RectEdges(2, 4, 8, 9));
    stacked.Normalize();
    ASSERT_EQ(stacked.GetCount(), 1);
    stacked.GetBounds(bounds);
    EXPECT_EQ(bounds, RectEdges(2, 0, 8, 9));

    // A cut-out filled again comes back as the one rectangle it was.
    RectRegion ring;
    ring.AddRect(RectEdges(0, 0, 12, 12));
    ring.SubtractRect(RectEdges(4, 4, 8, 8));
    ring.AddRect(RectEdges(4, 4, 8, 8));
    ring.Normalize();
    EXPECT_EQ(ring.GetCount(), 1);
}

TEST(RectRegionTest, BoundsAndRects)
{
    RectRegion region;
    RectEdges bounds(1, 2, 3, 4);
    // On an empty region GetBounds returns false and resets its output to a default RectEdges.
    EXPECT_FALSE(region.GetBounds(bounds));
    EXPECT_EQ(bounds, RectEdges());

    region.AddRect(RectEdges(10, 20, 15, 30));
    region.AddRect(RectEdges(-5, 25, 0, 26));
    EXPECT_TRUE(region.GetBounds(bounds));
    EXPECT_EQ(bounds, RectEdges(-5, 20, 15, 30));

    VX::Array<RectT<int32_t>> rects;
    rects.Add(RectT<int32_t>(9, 9, 9, 9));
    // GetRects replaces the array's contents (the preloaded 9,9,9,9 entry is gone) and turns edges
    // into x, y, width, height, so -5,25..0,26 becomes -5,25,5,1.
    region.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 2);
    // List order: the last added first, as x, y, width, height.
    EXPECT_EQ(rects.GetAt(0), RectT<int32_t>(-5, 25, 5, 1));
    EXPECT_EQ(rects.GetAt(1), RectT<int32_t>(10, 20, 5, 10));
}

TEST(RectRegionTest, IntersectWithEmptyRegionEmpties)
{
    RectRegion region;
    region.AddRect(RectEdges(0, 0, 4, 4));
    region.IntersectRegion(RectRegion());
    EXPECT_TRUE(region.IsEmpty());
}

TEST(RectRegionTest, SubtractCollectsCoveredPieces)
{
    RectRegion region;
    region.AddRect(RectEdges(0, 0, 10, 10));
    RectRegion covered;
    // The optional second argument collects the removed part: the 5..10 corner, 25 pixels of the
    // 100.
    region.SubtractRect(RectEdges(5, 5, 20, 20), &covered);
    EXPECT_EQ(PixelsOf(covered), PixelsOf(RectEdges(5, 5, 10, 10)));
    EXPECT_EQ(PixelsOf(region).size(), 100u - 25u);
}

TEST(RectRegionTest, OffsetMovesEveryNode)
{
    RectRegion region;
    region.AddRect(RectEdges(0, 0, 2, 2));
    region.AddRect(RectEdges(5, 5, 6, 7));
    // Offset (3, -1) shifts the bounds from 0,0..6,7 to 3,-1..9,6.
    region.Offset(3, -1);
    RectEdges bounds;
    region.GetBounds(bounds);
    EXPECT_EQ(bounds, RectEdges(3, -1, 9, 6));
}

TEST(RectRegionTest, CopiesAreIndependent)
{
    RectRegion a;
    a.AddRect(RectEdges(0, 0, 4, 4));
    RectRegion b(a);
    b.AddRect(RectEdges(10, 10, 12, 12));
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(b.GetCount(), 2);
    a = b;
    EXPECT_EQ(PixelsOf(a), PixelsOf(b));
    // The moved-from region is left empty and stays usable.
    RectRegion c(std::move(a));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(c.GetCount(), 2);
}

TEST(RectRegionTest, DoubleRectanglesRoundAndSaturate)
{
    struct Case
    {
        RectT<double> rect;
        RectEdges expected; // left > right: nothing added
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The expected edges match rounding x and y, then adding the rounded width and height with
    // saturation. For example, 1.4 + round(3.4) gives left 1 and right 4, and 2.5 + round(3.5)
    // gives top 3 and bottom 7. In the last case the sum is INT32_MIN + INT32_MAX = -1. A NaN
    // width gives an inverted rectangle, so nothing is added.
    const Case cases[] = {
        {{1.4, 2.5, 3.4, 3.5}, {1, 3, 4, 7}},
        {{-0.7, 0.0, 2.0, 1.0}, {0, 0, 2, 1}}, // toward zero: -0.2 gives 0
        {{2147483000.0, 0.0, 1e12, 1.0}, {2147483000, 0, INT32_MAX, 1}},
        {{0.0, 0.0, inf, 2.0}, {0, 0, INT32_MAX, 2}},
        {{nan, 0.0, 5.0, 5.0}, {INT32_MIN, 0, INT32_MIN + 5, 5}},
        {{0.0, 0.0, nan, 5.0}, {1, 0, 0, 0}},
        {{-1e300, -1e300, 1e300, 1e300}, {INT32_MIN, INT32_MIN, -1, -1}},
    };
    for (const Case& c : cases)
    {
        RectRegion region;
        region.AddRect(c.rect);
        RectEdges bounds;
        const bool added = region.GetBounds(bounds);
        // An inverted expectation marks the cases where nothing may be added, so GetBounds must
        // report an empty region.
        if (c.expected.IsEmpty())
        {
            EXPECT_FALSE(added) << c.rect.x << " " << c.rect.width;
            continue;
        }
        EXPECT_TRUE(added);
        EXPECT_EQ(bounds, c.expected) << c.rect.x << " " << c.rect.width;
    }
}

TEST(RectRegionTest, IntersectsRect)
{
    RectRegion region;
    region.AddRect(RectEdges(10, 10, 20, 20));
    EXPECT_TRUE(region.IntersectsRect(RectEdges(19, 19, 30, 30)));
    EXPECT_FALSE(region.IntersectsRect(RectEdges(20, 10, 30, 20))); // touching only
    // The double rectangle is moved by the point first: (0,0,5,5) at (8,8) covers 8..13 and
    // reaches the region at 10, while at (3,3) it ends at 8, short of it.
    EXPECT_TRUE(region.IntersectsRect(RectT<double>(0, 0, 5, 5), VX::PointT<double>(8, 8)));
    EXPECT_FALSE(region.IntersectsRect(RectT<double>(0, 0, 5, 5), VX::PointT<double>(3, 3)));

    RectRegion atOrigin;
    atOrigin.AddRect(RectEdges(0, 0, 50, 50));
    // Wholly left of x = 0: limited to 0, nothing left.
    EXPECT_FALSE(atOrigin.IntersectsRect(RectT<double>(-30, 10, 20, 10), VX::PointT<double>(0, 0)));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(atOrigin.IntersectsRect(RectT<double>(nan, 10, 20, 10), VX::PointT<double>(0, 0)));
    EXPECT_FALSE(atOrigin.IntersectsRect(RectT<double>(0, 10, 20, 10), VX::PointT<double>(nan, 0)));
    // A huge negative x with a huge width still reaches into 0..50, so the limiting must not lose
    // the far edge.
    EXPECT_TRUE(atOrigin.IntersectsRect(RectT<double>(-1e300, 10, 2e300, 10), VX::PointT<double>(0, 0)));
}

TEST(RectRegionPoolTest, NodesBeyondTheSlotsComeFromTheHeapAndGoBack)
{
    RectRegionPool& pool = RectRegionPool::Instance();
    const int32_t liveBefore = pool.GetLiveCount();
    std::vector<RectRegionNode*> nodes;
    RectRegionNode* extra = nullptr;
    // Fill every free slot, then take one more.
    const int32_t free = liveBefore == 0 ? RectRegionPool::Capacity : pool.GetFreeCount();
    for (int32_t i = 0; i < free; ++i)
    {
        nodes.push_back(pool.Allocate());
        EXPECT_TRUE(pool.IsPoolNode(nodes.back()));
    }
    EXPECT_EQ(pool.GetFreeCount(), 0);
    // With all slots used, the next node comes from the heap, still zeroed and unlinked.
    extra = pool.Allocate();
    EXPECT_FALSE(pool.IsPoolNode(extra));
    EXPECT_EQ(extra->left, 0);
    EXPECT_EQ(extra->next, nullptr);
    EXPECT_EQ(pool.GetLiveCount(), liveBefore + free + 1);
    EXPECT_GE(pool.GetHighestLiveCount(), liveBefore + free + 1);

    // The heap node goes back to the heap (ASan would see a bad free otherwise); the slots return.
    pool.Free(extra);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    for (RectRegionNode* n : nodes)
        pool.Free(n);
    EXPECT_EQ(pool.GetFreeCount(), free);
    EXPECT_EQ(pool.GetLiveCount(), liveBefore);

    // A node taken again is zeroed even though its slot was used before.
    nodes[0] = pool.Allocate();
    EXPECT_EQ(nodes[0]->right, 0);
    pool.Free(nodes[0]);
}

// A region kept by a static object made before the pool's first use frees its nodes during the
// program's exit, after everything made later is gone; the pool must still be there then (a pool
// destroyed at exit would take the nodes back into freed memory, which ASan reports).
RectRegion gStaticRegion;

TEST(RectRegionPoolTest, RegionsOfStaticObjectsMayFreeTheirNodesAtExit)
{
    // The second rectangle overlaps the first, which leaves two remainders of 0,0..3,3 beside the
    // new node, giving 3 nodes that must all be freed at exit.
    gStaticRegion.AddRect(RectEdges(0, 0, 3, 3));
    gStaticRegion.AddRect(RectEdges(1, 1, 5, 5));
    EXPECT_EQ(gStaticRegion.GetCount(), 3);
}

} // namespace
