// The control base's costs as the tree grows: creation, a relayout after a resize (flat and
// nested), invalidating and painting, and a hit test per pointer move deep in the tree.
#include "VXFramework/ControlBase/ControlTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{

using namespace ControlTest;

// One look list for all controls, built on the first call and shared after that.
RCPtr<LLookList> PlainLooks()
{
    static RCPtr<LLookList> looks = MakeLookList({MakeLook("plain", SolidPart("plain", 0xFF808080u))});
    return looks;
}

// Flat: n children in rows of 20 under the root, each placed after its left neighbour by name.
Spec FlatSkin(int n)
{
    Spec root;
    root.name = "mainControl";
    root.looks = PlainLooks();
    // The root is 800 by 600.
    root.layout = [](LLayoutDescriptor& l) { Place(l, 0, 0, 800, 600); };
    for (int i = 0; i < n; ++i)
    {
        Spec child;
        child.name = "c" + std::to_string(i);
        child.looks = PlainLooks();
        // For i equal to 0 this gives "c-1", but that name is only used when i % 20 is not 0.
        const std::string previous = "c" + std::to_string(i - 1);
        child.layout = [i, previous](LLayoutDescriptor& l)
        {
            // The second value grows by 12 for each row of 20, e.g. control 45 is in row 2 and
            // gets 24.
            Place(l, 2, (i / 20) * 12, 0, 10);
            // The first control of each row sizes itself from the client width, 0.04 of it.
            l.m_xSizeMode = LLayoutDescriptor::SizeClient;
            l.m_xSizeRel = 0.04f;
            // Every other control positions and sizes itself by name relative to the control
            // before it, so resolving a row means following a chain up to 19 controls deep.
            if (i % 20)
            {
                l.m_xPositionMode = LLayoutDescriptor::PositionNamed;
                l.m_xPositionToControl = String(previous.c_str());
                l.m_xPositionRel = 1;
                l.m_xSizeMode = LLayoutDescriptor::SizeNamed;
                l.m_xSizeToControl = String(previous.c_str());
                l.m_xSizeRel = 2;
                l.m_xSizeAbs = 2;
            }
        };
        root.children.push_back(child);
    }
    return root;
}

// Nested: depth levels, each with siblings leaves and one container that continues; every size
// follows the parent's client area.
Spec NestedSkin(int depth, int siblings, int level = 0)
{
    // The recursion stops at level == depth, so the tree has depth + 1 containers and depth times
    // (siblings - 1) leaves; NestedSkin(10, 10) gives 11 containers and 90 leaves.
    Spec spec;
    spec.name = level == 0 ? "mainControl" : "box" + std::to_string(level);
    spec.looks = PlainLooks();
    spec.layout = [](LLayoutDescriptor& l)
    {
        Place(l, 1, 1, -2, -2);
        l.m_xSizeMode = l.m_ySizeMode = LLayoutDescriptor::SizeClient;
        l.m_xSizeRel = l.m_ySizeRel = 1;
    };
    if (level == depth)
        return spec;
    for (int i = 0; i < siblings - 1; ++i)
    {
        Spec leaf;
        // Leaf names repeat in every container and are unique only among siblings.
        leaf.name = "leaf" + std::to_string(i);
        leaf.looks = PlainLooks();
        leaf.layout = [i, siblings](LLayoutDescriptor& l)
        {
            Place(l, 0, 0, 0, 0);
            // Leaf i starts at i / siblings of the width, e.g. 0.3 for leaf 3 of 10, and is 1 /
            // siblings wide, so the leaves tile the row.
            l.m_xPositionRel = float(i) / float(siblings);
            l.m_xSizeMode = l.m_ySizeMode = LLayoutDescriptor::SizeClient;
            l.m_xSizeRel = 1.0f / float(siblings);
            l.m_ySizeRel = 0.5f;
        };
        spec.children.push_back(leaf);
    }
    // The next level is the last child of each container.
    spec.children.push_back(NestedSkin(depth, siblings, level + 1));
    return spec;
}

// Registers the test control class, builds the skin as the only top-level spec and opens an 800 by
// 600 window on it; Create must be called before the root control is used.
struct Fixture
{
    explicit Fixture(const Spec& skin)
    {
        services.Register("Test.Control", &CreateControlOfClass<TestControl>);
        services.topLevel.push_back(Build(skin));
        window = std::make_unique<Window>(services);
        window->os.size = {800, 600};
    }
    ~Fixture() { window.reset(); }
    void Create() { window->root->CreateRootControl(u"mainControl"); }

    TestServices services;
    std::unique_ptr<Window> window;
};

void BM_CreateTree(benchmark::State& state)
{
    Fixture f(FlatSkin(int(state.range(0))));
    for (auto _ : state)
    {
        f.Create();
        state.PauseTiming();
        // Clearing the root outside the timed part means each iteration creates the whole tree
        // from nothing and only the creation is measured.
        f.window->root->SetRootControl(nullptr);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CreateTree)->RangeMultiplier(2)->Range(125, 2000)->Complexity();

void BM_LayoutAfterResizeFlat(benchmark::State& state)
{
    Fixture f(FlatSkin(int(state.range(0))));
    f.Create();
    int32_t width = 800;
    for (auto _ : state)
    {
        // The width alternates between 800 and 801, so each OnSize call gets a size different from
        // the previous one.
        width = width == 800 ? 801 : 800;
        f.window->os.size = {width, 600};
        f.window->root->OnSize(PointT<int32_t>(width, 600));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutAfterResizeFlat)->RangeMultiplier(2)->Range(125, 2000)->Complexity();

void BM_LayoutAfterResizeNested(benchmark::State& state)
{
    const int depth = int(state.range(0));
    Fixture f(NestedSkin(depth, 10));
    f.Create();
    int32_t width = 800;
    for (auto _ : state)
    {
        width = width == 800 ? 801 : 800;
        f.window->os.size = {width, 600};
        f.window->root->OnSize(PointT<int32_t>(width, 600));
    }
    // With 10 siblings per level the tree has about 10 controls per level, so N approximates the
    // control count: depth 10 gives 101.
    state.SetComplexityN(state.range(0) * 10);
}
BENCHMARK(BM_LayoutAfterResizeNested)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Complexity();

// Invalidates that many controls, then paints the dirty region.
void BM_InvalidateAndPaint(benchmark::State& state)
{
    Fixture f(FlatSkin(1000));
    f.Create();
    // Painting once before the loop clears the dirty region left by creation, so each iteration
    // paints only what it invalidated.
    f.window->PaintDirty();
    const int32_t count = int32_t(state.range(0));
    RCPtr<LControl> main = f.window->root->GetRootControl();
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The stride spreads the chosen controls over the 1000 children: count 10 takes
            // children 0, 100, up to 900, and count 1000 takes every child.
            const RCPtr<LControl>& c = main->GetChildren().GetAt(i * (1000 / count), 0);
            c->InvalidateRect(RectT<double>(0, 0, c->GetRect().width, c->GetRect().height), true);
        }
        f.window->PaintDirty();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_InvalidateAndPaint)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Complexity();

void BM_HitTestDepth10(benchmark::State& state)
{
    Fixture f(NestedSkin(10, int(state.range(0))));
    f.Create();
    int32_t x = 0;
    for (auto _ : state)
    {
        PointT<int32_t> local;
        // The pointer steps 7 pixels to the right and wraps at 800, so successive tests land on
        // different leaves.
        x = (x + 7) % 800;
        benchmark::DoNotOptimize(f.window->root->HitTest(local, PointT<int32_t>(x, 590), true));
    }
    state.SetComplexityN(state.range(0) * 10);
}
BENCHMARK(BM_HitTestDepth10)->Arg(10)->Arg(50)->Arg(100)->Complexity();

} // namespace
