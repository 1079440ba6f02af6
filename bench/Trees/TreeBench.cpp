// Removing a tree node with 10,000 descendants, laid out wide (every one a child of the node) and
// deep (a chain): the removal must stay linear in the number of nodes whatever the shape.
#include "VXFramework/Controls/Containers/TreeView.h"

#include "tests/Support/BenchMedians.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

using namespace VX;

constexpr int32_t Descendants = 10000;

// Node 0 with its descendants, then one more top-level node.
RCPtr<LTreeView> MakeTree(bool deep)
{
    RCPtr<LTreeView> tree(new LTreeView(RCPtr<LControl>(), String(u"tree")));
    tree->SetItemCount(uint32_t(Descendants) + 2);
    for (int32_t i = 1; i <= Descendants; ++i)
        tree->GetNode(i)->parent = deep ? i - 1 : 0;
    return tree;
}

void RemoveSubtree(benchmark::State& state)
{
    const bool deep = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        RCPtr<LTreeView> tree = MakeTree(deep);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tree->RemoveItem(0));
        state.PauseTiming();
        if (tree->GetItemCount() != 1)
            state.SkipWithError("the subtree was not removed whole");
        tree = RCPtr<LTreeView>();
        state.ResumeTiming();
    }
}
// Each removal needs a tree built again, untimed and a hundred times as long: a short minimum time
// keeps the repetitions within a minute.
BENCHMARK(RemoveSubtree)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"deep"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.1)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    // Repetitions run in turn; their medians and ranges at the end.
    TestSupport::BenchMedians medians;
    if (!medians.RunAll(argc, argv))
        return 1;
    medians.PrintSummaries();
    return 0;
}
