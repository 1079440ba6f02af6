// The root window's painting: dirty regions, the two drawing passes, the root control.
#include "ControlTestSupport.h"

#include "VXFramework/Renderer/RenderContextInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using namespace ControlTest;

// Formats the region's bounding box as (x, y, width, height) by turning the right and bottom edges
// into sizes; the cases below expect (0, 0, 0, 0) when nothing is dirty.
std::string Bounds(const RectRegion& region)
{
    RectEdges b;
    region.GetBounds(b);
    return RectText(RectT<double>(b.left, b.top, b.right - b.left, b.bottom - b.top));
}

// Builds a TestControl at x, y with size w by h and a single look made of one solid part of the
// given colour, then selects that look. Only a control with a parent is laid out here; a
// parentless one gets its rectangle when it becomes the root control, as the 640 by 480 check
// below shows.
RCPtr<LControl> MakeControl(const RCPtr<LControl>& parent, const char* name, double x, double y, double w,
                            double h, uint32_t colour)
{
    RCPtr<LControl> control(new TestControl(parent, String(name)));
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    Place(*layout, x, y, w, h);
    control->SetLayout(layout);
    control->AddLook(LLook::Create(MakeLook(name, SolidPart(name, colour)), false));
    control->SetLook(0);
    if (parent)
        control->UpdateLayout();
    return control;
}

// The fake native window's client area is 10 by 10, so every invalidated rectangle is clipped to
// (0, 0, 10, 10) before it is stored.
TEST(RootWindowTest, InvalidationIsCutToTheClientArea)
{
    TestServices services;
    Window window(services);
    window.os.size = {10, 10};
    struct Case
    {
        RectT<int32_t> rect;
        const char* dirty;
    };
    // A rectangle wholly above and left leaves nothing; one spanning past both corners becomes the
    // whole area; (9, 9, 5, 5) keeps only its last pixel; one starting near INT32_MAX, where left
    // plus width exceeds the int32 range, still leaves nothing.
    const Case cases[] = {
        {{-10, -10, 5, 5}, "(0, 0, 0, 0)"},
        {{-10, -10, 20, 20}, "(0, 0, 10, 10)"},
        {{9, 9, 5, 5}, "(9, 9, 1, 1)"},
        {{INT32_MAX - 1, 0, 5, 5}, "(0, 0, 0, 0)"},
    };
    // Taking the dirty region empties it: the third case sees (9, 9, 1, 1), not the whole area
    // left by the second.
    for (const Case& c : cases)
    {
        window.root->Invalidate(c.rect);
        RectRegion dirty;
        window.root->TakeDirtyRegion(dirty);
        EXPECT_EQ(Bounds(dirty), c.dirty);
    }
    // SetRepaintAll marks the whole client area dirty without any rectangle being given.
    window.root->SetRepaintAll();
    RectRegion dirty;
    window.root->TakeDirtyRegion(dirty);
    EXPECT_EQ(Bounds(dirty), "(0, 0, 10, 10)");
}

// Controls not clipped to their parent are drawn after all the others, even after the later
// sibling "after", and among themselves in rising Z order: two (Z 2) before five (Z 5).
TEST(RootWindowTest, FloatingControlsAreDrawnLastInZOrder)
{
    TestServices services;
    Window window(services);
    RCPtr<LControl> top = MakeControl(nullptr, "top", 0, 0, 0, 0, 0xFF000000u);
    window.root->SetRootControl(top);
    RCPtr<LControl> panel = MakeControl(top, "panel", 10, 10, 100, 100, 0xFF111111u);
    RCPtr<LControl> five = MakeControl(panel, "five", 50, 50, 200, 20, 0xFF555555u);
    RCPtr<LControl> two = MakeControl(panel, "two", 60, 60, 200, 20, 0xFF222222u);
    RCPtr<LControl> after = MakeControl(top, "after", 120, 10, 100, 100, 0xFF999999u);
    five->GetLayout()->m_zOrder = 5;
    five->SetClipToParent(false);
    two->GetLayout()->m_zOrder = 2;
    two->SetClipToParent(false);
    std::string order;
    // Each fill's colour argument holds '#' and then the FF alpha; skipping those leaves the red
    // pair, which tells the controls apart because every test colour repeats one byte, so
    // #FF999999 gives 99.
    for (const auto& call : window.PaintDirty())
        if (call.name == "FillRect")
            order += call.arguments.substr(call.arguments.find('#') + 3, 2) + " ";
    EXPECT_EQ(order, "00 11 99 22 55 ");
    // The floating ones are hit above their neighbour, the higher Z first.
    PointT<int32_t> local;
    // Point (130, 75) lies in after (x 120 to 220), five (x 60 to 260, y 60 to 80, since panel at
    // 10 plus 50 gives 60) and two (x 70 to 270, y 70 to 90); five wins, and its local point is
    // (130 - 60, 75 - 60) = (70, 15).
    EXPECT_EQ(Utf8(window.root->HitTest(local, PointT<int32_t>(130, 75), false)->GetName()), "five");
    EXPECT_EQ(local, PointT<int32_t>(70, 15));
    // At y 85 five, which ends at 80, is missed, leaving two.
    EXPECT_EQ(Utf8(window.root->HitTest(local, PointT<int32_t>(130, 85), false)->GetName()), "two");
    // With hit-testing disabled five is passed over, and the same point falls to two, still ahead
    // of after.
    five->SetHitTestDisabled(true);
    EXPECT_EQ(Utf8(window.root->HitTest(local, PointT<int32_t>(130, 75), false)->GetName()), "two");
}

// away sits at 500, 500, outside panel's 100 by 100, so it is not drawn; pop, at -480, -480 from
// away, lands at 20, 20 in the window and, not clipped to its parent, is still drawn.
TEST(RootWindowTest, AScrolledOutControlStillHandsOnItsFloatingChildren)
{
    TestServices services;
    Window window(services);
    RCPtr<LControl> top = MakeControl(nullptr, "top", 0, 0, 0, 0, 0xFF000000u);
    window.root->SetRootControl(top);
    RCPtr<LControl> panel = MakeControl(top, "panel", 0, 0, 100, 100, 0xFF111111u);
    RCPtr<LControl> away = MakeControl(panel, "away", 500, 500, 10, 10, 0xFF333333u);
    RCPtr<LControl> pop = MakeControl(away, "pop", -480, -480, 20, 20, 0xFF777777u);
    pop->SetClipToParent(false);
    const std::string drawn = Describe(window.PaintDirty());
    EXPECT_EQ(drawn.find("#FF333333"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("#FF777777"), std::string::npos) << drawn;
}

// Setting a root control attaches it and sizes it to the client area; clearing it detaches the
// control and paints nothing, and ConstrainClientSize then returns true and raises 0 by 0 to 1 by
// 1.
TEST(RootWindowTest, AWindowWithoutRootControlDrawsNothing)
{
    TestServices services;
    Window window(services);
    RCPtr<LControl> top = MakeControl(nullptr, "top", 0, 0, 0, 0, 0xFF000000u);
    window.root->SetRootControl(top);
    EXPECT_EQ(top->GetRootWindow().Get(), window.root.Get());
    EXPECT_EQ(RectText(top->GetRect()), "(0, 0, 640, 480)");
    window.root->SetRootControl(nullptr);
    EXPECT_FALSE(top->GetRootWindow());
    EXPECT_EQ(Describe(window.PaintDirty()), "");
    PointT<int32_t> size(0, 0);
    EXPECT_TRUE(window.root->ConstrainClientSize(size));
    EXPECT_EQ(size, PointT<int32_t>(1, 1));
}

// Paint runs while the renderer is already between RenderStart and RenderFinish with a clip
// pushed; it draws nothing and instead asks the native window once to invalidate everything, so
// the region is painted whole later.
TEST(RootWindowTest, APaintDuringADrawingComesLaterWhole)
{
    TestServices services;
    Window window(services);
    RCPtr<LControl> top = MakeControl(nullptr, "top", 0, 0, 0, 0, 0xFF000000u);
    window.root->SetRootControl(top);
    RectRegion region;
    window.root->TakeDirtyRegion(region);
    services.renderer->RenderStart(window.context);
    services.renderer->PushClip();
    // Drops what RenderStart and PushClip recorded, so only Paint's calls are checked.
    services.renderer->ClearCalls();
    window.root->Paint(region);
    EXPECT_EQ(Describe(services.renderer->GetCalls()), "");
    EXPECT_EQ(window.os.invalidateAllCount, 1);
    // Closes the clip and the drawing pass opened above so the renderer is left balanced.
    services.renderer->PopClip();
    services.renderer->RenderFinish(window.context);
}

TEST(RootWindowTest, ATopLevelControlSizesItsNativeWindow)
{
    TestServices services;
    Window window(services);
    RCPtr<LControl> top = MakeControl(nullptr, "top", 0, 0, 0, 0, 0xFF000000u);
    window.root->SetRootControl(top);
    PositionSpec px, py;
    SizeSpec sx, sy;
    // Axis 0 is x and axis 1 is y; the positions are kept and only the sizes are replaced by
    // absolute ones.
    top->GetLayout()->GetAxisSpecs(0, px, sx);
    top->GetLayout()->GetAxisSpecs(1, py, sy);
    sx = SizeSpec();
    sx.abs = 300;
    sy = SizeSpec();
    sy.abs = 200;
    // The call returns false, yet the new 300 by 200 size reaches the native window's client
    // rectangle, checked next.
    EXPECT_FALSE(top->SetLayoutSpecs(px, sx, py, sy));
    ASSERT_FALSE(window.os.clientRects.empty());
    EXPECT_EQ(window.os.clientRects.back(), RectT<int32_t>(100, 50, 300, 200));
    top->SetText(u"New title");
    EXPECT_EQ(window.os.titles.back(), "New title");
}

} // namespace

namespace
{

using namespace ControlTest;

// A native window whose answers may come on any thread.
class ThreadSafeOSWindow : public FakeOSWindow
{
public:
    // Called from the worker thread, so the count is atomic.
    void InvalidateRect(const RectT<int32_t>&) override { ++invalidations; }
    std::atomic<int32_t> invalidations{0};
};

// A worker invalidates 200 cells of 10 by 10 while the main thread takes the dirty region 50
// times; after the join, the union of every take plus the rest must be the full grid merged into
// one rectangle, and each call must have reached the native window.
TEST(RootWindowThreadTest, RectanglesAddedFromAnotherThreadAllArrive)
{
    TestServices services;
    ThreadSafeOSWindow os;
    RCPtr<LRootWindow> root(new LRootWindow(services.renderer, &os));
    std::thread worker(
        [&]
        {
            // Cell i sits at column i mod 20 and row i / 20, so i = 37 lands at (170, 30) and the
            // cells tile (0, 0, 200, 100).
            for (int32_t i = 0; i < 200; ++i)
                root->Invalidate(RectT<int32_t>(i % 20 * 10, i / 20 * 10, 10, 10));
        });
    RectRegion collected;
    for (int32_t round = 0; round < 50; ++round)
    {
        RectRegion taken;
        root->TakeDirtyRegion(taken);
        collected.AppendRegion(taken);
    }
    worker.join();
    RectRegion rest;
    root->TakeDirtyRegion(rest);
    collected.AppendRegion(rest);
    collected.Normalize();
    RectEdges bounds;
    ASSERT_TRUE(collected.GetBounds(bounds));
    EXPECT_EQ(RectText(RectT<double>(bounds.left, bounds.top, bounds.right - bounds.left,
                                     bounds.bottom - bounds.top)),
              "(0, 0, 200, 100)");
    EXPECT_EQ(collected.GetCount(), 1);
    EXPECT_EQ(os.invalidations.load(), 200);
    // Releases the root window while os, whose address it was given, is still alive.
    root = nullptr;
}

} // namespace

namespace
{

using namespace ControlTest;

// Squares at i * 3 with size 2 leave a gap of 1, so none merge. Exactly MaxDirtyRectangles of them
// stay separate, and one more collapses the region to its bounding box, which ends at 3 *
// MaxDirtyRectangles + 2; 98 matches a limit of 32.
TEST(RootWindowDirtyTest, ManyScatteredRectanglesBecomeOne)
{
    TestServices services;
    Window window(services);
    for (int32_t i = 0; i < LRootWindow::MaxDirtyRectangles; ++i)
        window.root->Invalidate(RectT<int32_t>(i * 3, i * 3, 2, 2));
    RectRegion few;
    window.root->TakeDirtyRegion(few);
    EXPECT_EQ(few.GetCount(), LRootWindow::MaxDirtyRectangles);
    for (int32_t i = 0; i <= LRootWindow::MaxDirtyRectangles; ++i)
        window.root->Invalidate(RectT<int32_t>(i * 3, i * 3, 2, 2));
    RectRegion many;
    window.root->TakeDirtyRegion(many);
    EXPECT_EQ(many.GetCount(), 1);
    EXPECT_EQ(Bounds(many), "(0, 0, 98, 98)");
}

} // namespace
