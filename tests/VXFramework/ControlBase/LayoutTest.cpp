// The layout engine and placement: rules to rects, limits, the sibling walk and invalidation.
#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace ControlTest;

class LayoutTest : public ::testing::Test
{
protected:
    // top gets an empty layout and becomes the window's root control. parent is the 400 x 300
    // client area that every rule below refers to.
    void SetUp() override
    {
        top = RCPtr<LControl>(new TestControl(nullptr, u"top"));
        top->SetLayout(LLayoutDescriptor::Create());
        window.root->SetRootControl(top);
        parent = Add(top, "parent", 0, 0, 400, 300, {0, 0, 0, 0});
    }
    void TearDown() override
    {
        parent = nullptr;
        top = nullptr;
    }

    // Each control gets one solid look whose four offsets set its client area inside the frame.
    // The look is selected as look 0, and the control is laid out at once so its rect is valid on
    // return.
    RCPtr<TestControl> Add(const RCPtr<LControl>& under, const char* name, double x, double y, double w,
                           double h, const int32_t (&offsets)[4] = {0, 0, 0, 0})
    {
        RCPtr<TestControl> control(new TestControl(under, String(name)));
        RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
        Place(*layout, x, y, w, h);
        control->SetLayout(layout);
        control->AddLook(
            LLook::Create(MakeLook("plain", SolidPart("plain", 0xFF808080u), 0, offsets), false));
        control->SetLook(0);
        control->UpdateLayout();
        return control;
    }

    TestServices services;
    Window window{services};
    RCPtr<LControl> top;
    RCPtr<TestControl> parent;
};

// Each case starts from a fresh 1 x 1 child, replaces its rules, lays it out and compares the rect
// text.
TEST_F(LayoutTest, RulesGiveTheseRects)
{
    struct Case
    {
        const char* what;
        std::function<void(LLayoutDescriptor&)> rules;
        const char* rect;
    };
    const Case cases[] = {
        {"right edge 10 inside the client area",
         [](LLayoutDescriptor& l)
         {
             // Position rel 1 with anchor 1 puts the right edge at 400 - 10, so x = 390 - 100 =
             // 290.
             Place(l, -10, 0, 100, 20);
             l.m_xPositionRel = 1;
             l.m_xPlacementAnchor = 1;
         },
         "(290, 0, 100, 20)"},
        {"width to the client's far edge",
         [](LLayoutDescriptor& l)
         {
             // Sizing to the client's far edge at rel 1 gives 400 - 20 = 380.
             Place(l, 20, 0, 0, 20);
             l.m_xSizeMode = LLayoutDescriptor::SizeClient;
             l.m_xSizeRel = 1;
         },
         "(20, 0, 380, 20)"},
        {"centred, stretched both ways",
         [](LLayoutDescriptor& l)
         {
             // Width becomes the client's 400, and the anchor 0.5 at position 200 puts x at 200 -
             // 0.5 * 400 = 0.
             Place(l, 0, 0, 0, 20);
             l.m_xPositionRel = 0.5f;
             l.m_xPlacementAnchor = 0.5f;
             l.m_xSizeMode = LLayoutDescriptor::SizeClient;
             l.m_xSizeRel = 1;
         },
         "(0, 0, 400, 20)"},
        {"target edge before the position",
         [](LLayoutDescriptor& l)
         {
             // The far edge at rel 0 is 0, before the position 300, so the width is held at 0
             // rather than going negative.
             Place(l, 300, 0, 100, 20);
             l.m_xSizeMode = LLayoutDescriptor::SizeClient;
         },
         "(300, 0, 0, 20)"},
        {"negative own size", [](LLayoutDescriptor& l) { Place(l, 5, 5, -5, 20); }, "(5, 5, 0, 20)"},
        {"minimum with anchor 1",
         [](LLayoutDescriptor& l)
         {
             // The minimum 42 replaces width 30, and anchor 1 keeps the right edge at 100, so x =
             // 100 - 42 = 58.
             Place(l, 100, 0, 30, 20);
             l.m_xPlacementAnchor = 1;
             l.m_xMinSizeAbs = 42;
         },
         "(58, 0, 42, 20)"},
        {"maximum 0 is none", [](LLayoutDescriptor& l) { Place(l, 0, 0, 450, 20); }, "(0, 0, 450, 20)"},
        {"maximum about the anchor",
         [](LLayoutDescriptor& l)
         {
             // 450 is cut to the maximum 400 about the anchor point at 0: x = 0 - 0.5 * 400 =
             // -200.
             Place(l, 0, 0, 450, 20);
             l.m_xPlacementAnchor = 0.5f;
             l.m_xMaxSizeAbs = 400;
         },
         "(-200, 0, 400, 20)"},
        {"parent's frame reference",
         [](LLayoutDescriptor& l)
         {
             // Parent mode at rel 1 takes the parent's own 400 x 300 rather than its client area.
             Place(l, 0, 0, 0, 0);
             l.m_xPositionMode = l.m_yPositionMode = LLayoutDescriptor::PositionParent;
             l.m_xSizeMode = l.m_ySizeMode = LLayoutDescriptor::SizeParent;
             l.m_xSizeRel = l.m_ySizeRel = 1;
         },
         "(0, 0, 400, 300)"},
        // Each edge is rounded on its own: -2.5 to -3 and 7.5 to 8.
        {"halves away from zero", [](LLayoutDescriptor& l) { Place(l, 2.5, -2.5, 10, 10); },
         "(3, -3, 10, 11)"},
        {"not a number and infinity stay out of the rect",
         [](LLayoutDescriptor& l)
         {
             // The NaN position and anchor leave x at 0. An infinite y rel is held at the 2^52
             // bound, and the height comes out 0.
             Place(l, std::nan(""), 0, 10, 10);
             l.m_xPlacementAnchor = std::numeric_limits<float>::quiet_NaN();
             l.m_yPositionRel = std::numeric_limits<float>::infinity();
         },
         "(0, 4.5036e+15, 10, 0)"},
        {"huge values stay within 2^52", [](LLayoutDescriptor& l) { Place(l, 1e300, 0, 1e300, 10); },
         "(4.5036e+15, 0, 0, 10)"},
    };
    for (const Case& c : cases)
    {
        RCPtr<TestControl> child = Add(parent, "child", 0, 0, 1, 1);
        c.rules(*child->GetLayout());
        child->UpdateLayout();
        EXPECT_EQ(RectText(child->GetRect()), c.rect) << c.what;
        // Detaching the child keeps the cases from seeing each other as siblings or named
        // references.
        child->SetParent(nullptr);
    }
}

TEST_F(LayoutTest, NamedReferencesAndDocking)
{
    RCPtr<TestControl> a = Add(parent, "a", 30, 40, 50, 20);
    RCPtr<TestControl> b = Add(parent, "b", 5, 0, 10, 10);
    // b's x is a's right edge plus its own 5: 30 + 50 * 1 + 5 = 85.
    b->GetLayout()->m_xPositionMode = LLayoutDescriptor::PositionNamed;
    b->GetLayout()->m_xPositionToControl = u"a";
    b->GetLayout()->m_xPositionRel = 1;
    // Height runs to a's bottom, 40 + 20 = 60, with ySizeAbs 0 adding nothing; b starts at y 0, so
    // it is 60 high.
    b->GetLayout()->m_ySizeMode = LLayoutDescriptor::SizeNamed;
    b->GetLayout()->m_ySizeToControl = u"a";
    b->GetLayout()->m_ySizeRel = 1;
    b->GetLayout()->m_ySizeAbs = 0;
    b->UpdateLayout();
    EXPECT_EQ(RectText(b->GetRect()), "(85, 0, 10, 60)");
    // A name that matches no sibling falls back to the plain position of 5.
    RCPtr<TestControl> missing = Add(parent, "missing", 5, 0, 10, 10);
    missing->GetLayout()->m_xPositionMode = LLayoutDescriptor::PositionNamed;
    missing->GetLayout()->m_xPositionToControl = u"nobody";
    missing->UpdateLayout();
    EXPECT_EQ(RectText(missing->GetRect()), "(5, 0, 10, 10)");
    // With y docked, the child is placed at the scroll offset: 0 + 50.
    parent->SetScrollOffsetValue(PointT<double>(0, 50));
    RCPtr<TestControl> docked = Add(parent, "docked", 0, 0, 10, 10);
    docked->GetLayout()->m_yIsDocked = true;
    docked->UpdateLayout();
    EXPECT_EQ(RectText(docked->GetRect()), "(0, 50, 10, 10)");
}

TEST_F(LayoutTest, ATopLevelControlWithANamedReferenceSitsAtThePointer)
{
    // The named reference "cursor" on a control with no parent places it at the pointer: (300,
    // 200) - (100, 50) = (200, 150).
    services.cursor = {300, 200}; // screen; the client area starts at (100, 50)
    RCPtr<LControl> popup(new TestControl(nullptr, u"popup"));
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    Place(*layout, 0, 0, 30, 20);
    layout->m_xPositionMode = layout->m_yPositionMode = LLayoutDescriptor::PositionNamed;
    layout->m_xPositionToControl = layout->m_yPositionToControl = u"cursor";
    popup->SetLayout(layout);
    EXPECT_EQ(popup->UpdateLayout(), S_OK);
    EXPECT_EQ(RectText(popup->GetRect()), "(200, 150, 30, 20)");
}

TEST_F(LayoutTest, MinimumOfTheChildrenAddsTheLookFrame)
{
    // Children span 0 to 300 (c2 at 200 plus 100), and the offsets add 4 on each side, so the
    // minimum 308 exceeds the asked 100.
    RCPtr<TestControl> box = Add(parent, "box", 10, 0, 100, 50, {4, 0, -4, 0});
    Add(box, "c1", 0, 0, 100, 10);
    Add(box, "c2", 200, 0, 100, 10);
    box->GetLayout()->m_xMinSizeNamed = true;
    box->GetLayout()->m_xMinSizeToControl = u"Children";
    box->GetLayout()->m_xMinSizeRel = 1;
    box->UpdateLayout();
    EXPECT_EQ(RectText(box->GetRect()), "(10, 0, 308, 50)");
}

TEST_F(LayoutTest, AMaximumNamedAfterTheChildrenOrAChildStopsTheFarSideAtItsEdge)
{
    // The box starts wider than its children, so it is the maximum that shrinks it.
    RCPtr<TestControl> box = Add(parent, "box", 10, 0, 500, 50, {4, 0, -4, 0});
    Add(box, "c1", 0, 0, 100, 10);
    Add(box, "c2", 200, 0, 100, 10);
    LLayoutDescriptor& layout = *box->GetLayout();
    layout.m_xMaxSizeNamed = true;
    layout.m_xMaxSizeToControl = u"Children";
    layout.m_xMaxSizeRel = 1;
    box->UpdateLayout();
    EXPECT_EQ(RectText(box->GetRect()), "(10, 0, 308, 50)") << "the children's 300 and the look's frame";

    // c1 starts 14 into the parent (the box at 10, its client 4 further): the edge is 14 + 100 + 20.
    layout.m_xMaxSizeToControl = u"c1";
    // The edge at 14 + 100 + 20 = 134 in the parent, less the box's x of 10, gives width 124.
    layout.m_xMaxSizeAbs = 20;
    box->UpdateLayout();
    EXPECT_EQ(RectText(box->GetRect()), "(10, 0, 124, 50)");

    // A box that does not reach the edge keeps its size.
    layout.m_xMaxSizeAbs = 1000;
    box->UpdateLayout();
    EXPECT_EQ(RectText(box->GetRect()), "(10, 0, 500, 50)");
}

TEST_F(LayoutTest, TextThatExpandsGrowsUpToItsMaximumAndThenWraps)
{
    RCPtr<TestControl> label(new TestControl(parent, u"label"));
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    Place(*layout, 0, 0, 10, 20);
    layout->m_textOverflowXType = LLayoutDescriptor::OverflowExpand;
    layout->m_xMaxSizeAbs = 100;
    label->SetLayout(layout);
    label->AddLook(LLook::Create(MakeLook("text", SolidPart("clear", 0, 8, 8, 0, 0.0f), 0xFFFFFFFFu), false));
    label->SetLook(0);
    label->ApplyFontAttributes(String(), 0, -1, false);
    // 6 pixels a character and 3 more; the text box is 4 narrower than the control.
    label->SetText(u"abcdef");
    // Six characters: 6 * 6 + 3 = 39 of text, plus the 4 the text box is narrower, gives 43.
    EXPECT_EQ(label->GetRect().width, 43);
    EXPECT_FALSE(label->IsTextTruncated());
    // 26 characters would need 26 * 6 + 3 + 4 = 163, over the maximum 100, so the width stops at
    // 100 and the text wraps instead of being cut.
    label->SetText(u"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(label->GetRect().width, 100);
    EXPECT_TRUE(label->GetLook(-1)->GetFontText()->GetWrap());
    // Under clip, short text no longer shrinks the control back from its 100.
    layout->m_textOverflowXType = LLayoutDescriptor::OverflowClip;
    label->SetText(u"ab");
    EXPECT_EQ(label->GetRect().width, 100);
}

TEST_F(LayoutTest, TheMinimumOfAWrappedTextIsMeasuredOneAxisAtATime)
{
    RCPtr<TestControl> label(new TestControl(parent, u"label"));
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    Place(*layout, 0, 0, 120, 24);
    layout->m_textOverflowXType = LLayoutDescriptor::OverflowWrap;
    layout->m_textOverflowYType = LLayoutDescriptor::OverflowExpand;
    label->SetLayout(layout);
    label->AddLook(LLook::Create(MakeLook("text", SolidPart("clear", 0, 8, 8, 0, 0.0f), 0xFFFFFFFFu), false));
    label->SetLook(0);
    label->ApplyFontAttributes(String(), 0, -1, false);
    label->SetText(u"abc def ghi");
    // The rect is asserted before the minimum is taken; the check after it shows that measuring
    // did not change it.
    ASSERT_EQ(RectText(label->GetRect()), "(0, 0, 120, 24)");
    PointT<double> minimum;
    label->GetMinimumSize(minimum);
    // The height is that of the text at the label's own width: one line of the test font (12
    // pixels), not three, as at width 0, where every word takes a line of its own.
    EXPECT_EQ(minimum.x, 0);
    EXPECT_EQ(minimum.y, 12);
    EXPECT_EQ(RectText(label->GetRect()), "(0, 0, 120, 24)");
}

TEST_F(LayoutTest, SetRectWalksTheFollowingSiblingsOnce)
{
    RCPtr<TestControl> a = Add(parent, "a", 0, 0, 10, 10);
    std::vector<RCPtr<TestControl>> chain{a};
    for (const char* name : {"b", "c", "d"})
    {
        RCPtr<TestControl> next = Add(parent, name, 0, 0, 10, 10);
        // Each sibling is placed at the right edge of the one before it, so moving a shifts the
        // whole chain.
        next->GetLayout()->m_xPositionMode = LLayoutDescriptor::PositionNamed;
        next->GetLayout()->m_xPositionToControl = chain.back()->GetName();
        next->GetLayout()->m_xPositionRel = 1;
        next->UpdateLayout();
        chain.push_back(next);
    }
    for (auto& c : chain)
        c->layoutCount = 0;
    const int32_t parentLayouts = parent->layoutCount;
    // Setting the rect it already has returns S_FALSE and triggers no layout.
    EXPECT_EQ(a->SetRect(PointT<double>(0, 0), PointT<double>(10, 10)), S_FALSE);
    a->GetLayout()->m_xSizeAbs = 20;
    // Width 20 moves b to 20, c to 30 and d to 40. Each follower is laid out exactly once, and the
    // parent once more.
    a->UpdateLayout();
    EXPECT_EQ(RectText(chain[3]->GetRect()), "(40, 0, 10, 10)");
    for (size_t i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i]->layoutCount, 1) << i;
    EXPECT_EQ(parent->layoutCount, parentLayouts + 1);
}

TEST_F(LayoutTest, AMoveRepaintsOldAndNewAreasButLeavesTheChildren)
{
    RCPtr<TestControl> box = Add(parent, "box", 10, 10, 50, 50);
    // inner's layoutCount shows whether the move re-laid out the children.
    RCPtr<TestControl> inner = Add(box, "inner", 0, 0, 10, 10);
    window.PaintDirty();
    window.os.invalidated.clear();
    inner->layoutCount = 0;
    box->GetLayout()->m_xPositionAbs = 100;
    // Moving from x 10 to 100 dirties the old area 10 to 60 and the new one 100 to 150 as two
    // rects, bounded by 10 to 150.
    box->UpdateLayout();
    EXPECT_EQ(inner->layoutCount, 0);
    RectRegion dirty;
    window.root->TakeDirtyRegion(dirty);
    RectEdges bounds;
    ASSERT_TRUE(dirty.GetBounds(bounds));
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.right, 150);
    EXPECT_EQ(dirty.GetCount(), 2);
}

TEST_F(LayoutTest, InvalidationIsCutByClippingAncestorsUnlessUnclipped)
{
    RCPtr<TestControl> box = Add(parent, "box", 10, 10, 50, 50);
    // inner at (40, 40) in a box at (10, 10) starts at (50, 50) in the parent. The box ends at 60,
    // so a clipped invalidation keeps only 10 x 10.
    RCPtr<TestControl> inner = Add(box, "inner", 40, 40, 30, 30);
    RCPtr<TestControl> hidden = Add(box, "hidden", 0, 0, 30, 30);
    hidden->SetVisible(false);
    window.PaintDirty();
    const auto dirtyBounds = [&]
    {
        RectRegion dirty;
        window.root->TakeDirtyRegion(dirty);
        RectEdges b;
        dirty.GetBounds(b);
        return RectText(RectT<double>(b.left, b.top, b.right - b.left, b.bottom - b.top));
    };
    EXPECT_EQ(inner->InvalidateRect(RectT<double>(0, 0, 30, 30), true), S_OK);
    EXPECT_EQ(dirtyBounds(), "(50, 50, 10, 10)");
    // Unclipped, the whole 30 x 30 reaches the dirty region.
    inner->SetClipToParent(false);
    window.PaintDirty();
    inner->InvalidateRect(RectT<double>(0, 0, 30, 30), true);
    EXPECT_EQ(dirtyBounds(), "(50, 50, 30, 30)");
    // A hidden control invalidates nothing and returns S_FALSE, so the region stays empty.
    EXPECT_EQ(hidden->InvalidateRect(RectT<double>(0, 0, 30, 30), true), S_FALSE);
    EXPECT_EQ(dirtyBounds(), "(0, 0, 0, 0)");
}

TEST_F(LayoutTest, PointTestsAndIntersections)
{
    RCPtr<TestControl> box = Add(parent, "box", 10, 10, 50, 20);
    // Points are local: 0 to 49 across and 0 to 19 down are inside, and 50 is past the right edge.
    EXPECT_TRUE(box->ContainsPoint(PointT<int32_t>(0, 0)));
    EXPECT_FALSE(box->ContainsPoint(PointT<int32_t>(50, 0)));
    EXPECT_TRUE(box->ContainsPoint(PointT<int32_t>(49, 19)));
    RectT<double> out;
    // Rects that only touch at x 10 do not intersect, while an overlap of 0.5 does.
    EXPECT_FALSE(RectT<double>::Intersect(out, RectT<double>(0, 0, 10, 10), RectT<double>(10, 0, 10, 10)));
    EXPECT_TRUE(RectT<double>::Intersect(out, RectT<double>(0, 0, 10, 10), RectT<double>(9.5, 0, 10, 10)));
    PointT<double> p(1, 1);
    // Subtracts the box's offset of 10 within parent: 1 - 10 = -9 on each axis.
    box->GetRelativePosition(parent.Get(), p);
    EXPECT_EQ(p, PointT<double>(-9, -9));
}

} // namespace
