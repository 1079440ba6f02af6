// The list box with many items, in a root window drawn by the cairo renderer: loading 10,000 and
// 100,000 items from a string table (the load must stay linear: ten times the items at most about ten
// times the time), one scroll step by a row with 1,000 and 100,000 items (it must not depend on the
// count), one repaint of a scrolled list, and sorting a table of 10,000 rows in 3 columns by one of
// them. The figures against their goals are printed at the end.
//
// The load's growth is judged by a measure the machine's load does not move: the instructions one
// load takes (user space, perf_event_open) where the kernel offers the counter; elsewhere, as the
// scroll step is, by the medians of repetitions of each size run in turn, printed with their
// ranges, the verdict holding back while the medians' 95% intervals leave it open.
#include "tests/Support/BenchMedians.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/Containers/MultiColumnListBox.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

using namespace VX;

RCPtr<LLookDescriptor> SolidLook(const std::string& name, uint32_t argb, bool text)
{
    const RCPtr<LColorizer> colorizer = LColorizer::Create(String(name.c_str()), LColorizer::SolidFill,
                                                           RGBAColor(argb), RGBAColor(), 0, 0, 0, 0);
    RCPtr<LVisualPartDescriptor> part = LVisualPartDescriptor::CreateFromColorizer(
        String(name.c_str()), colorizer, 8, 8, 0, 1.0f, ImageSourceRect());
    RCPtr<LLookDescriptor> look = LLookDescriptor::Create(String(name.c_str()));
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    look->SetClientPart(LDockedPart::Create(part, geometry));
    if (text)
    {
        TextPlacement placement;
        placement.rightRel = 1;
        placement.bottomRel = 1;
        const RCPtr<LColorizer> ink = LColorizer::Create(String("ink"), LColorizer::SolidFill,
                                                         RGBAColor(0xFFFFFFFFu), RGBAColor(), 0, 0, 0, 0);
        look->SetTextPlacement(placement, LVisualPartDescriptor::CreateFromColorizer(
                                              String("ink"), ink, 8, 8, 0, 1.0f, ImageSourceRect()));
    }
    return look;
}

RCPtr<LControlDescriptor> Describe(const char* name, ControlCreateFunction create, double x, double y,
                                   double w, double h, int32_t looks, bool text, LControlDescriptor* parent)
{
    RCPtr<LControlDescriptor> d = LControlDescriptor::Create(String("Bench"), String(name), parent);
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->m_xPositionAbs = x;
    layout->m_yPositionAbs = y;
    layout->m_xSizeAbs = w;
    layout->m_ySizeAbs = h;
    d->SetLayout(layout);
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(name));
    skin->SetFontInheritsFromParent(true);
    RCPtr<LLookList> list = CreateLookList(uint32_t(looks));
    for (int32_t i = 0; i < looks; ++i)
        list->GetAt(uint32_t(i)) =
            SolidLook(std::string(name) + std::to_string(i), 0xFF202020u + 0x101010u * (i % 8), text);
    skin->SetLookList(list);
    d->SetSkin(skin);
    d->SetCreateFunction(create);
    if (parent)
        parent->AddChild(d);
    return d;
}

// The font the program's skins give their text, so that the lists measure their items as a user's do
// (without one a list skips measuring).
void GiveFont(const RCPtr<LControlDescriptor>& top)
{
    const RCPtr<LSkinDescriptor>& skin = top->GetSkin();
    skin->SetFontInheritsFromParent(false);
    skin->SetFontName(String(u"DejaVu Sans"));
    skin->SetFontSize(9);
    skin->SetFontStyle(0);
}

RCPtr<LStringTable> Items(int32_t count)
{
    RCPtr<LStringTable> table = LStringTable::Create();
    for (int32_t i = 0; i < count; ++i)
        table->SetString(
            String(("ITEM." + std::to_string(i)).c_str()),
            String(("Item " + std::to_string(i) + ": preset of bank " + std::to_string(i / 16)).c_str()));
    return table;
}

// A window with a list of 25 rows of 20 pixels, drawn by cairo.
struct ListWindow
{
    ListWindow()
    {
        LControlServices::Install(&services);
        gdi->InitRenderContextInfo(RectT<int32_t>(0, 0, 640, 560), nullptr, 1, context);
        root = RCPtr<LRootWindow>(new LRootWindow(gdi, nullptr));
        RCPtr<LControlDescriptor> top =
            Describe("top", &CreateControlOfClass<LPanel>, 0, 0, 640, 560, 1, false, nullptr);
        GiveFont(top);
        RCPtr<LControlDescriptor> listDescriptor =
            Describe("list", &CreateControlOfClass<LListBox>, 20, 20, 400, 500, 3, false, top.Get());
        Describe("templateItem", &CreateControlOfClass<LListBoxItem>, 0, 0, 380, 20, 14, true,
                 listDescriptor.Get());
        control = services.CreateControl(top, nullptr);
        root->SetRootControl(control);
        list = RCPtr<LListBox>(dynamic_cast<LListBox*>(control->FindChild(u"list").Get()));
        Paint();
        // A list that measured nothing would time less than a user's list does.
        list->LoadItemsFromStringTable(Items(1));
        if (list->GetWidestItemWidth() <= list->GetTextMargin())
        {
            std::fprintf(stderr, "the list measured no text: is DejaVu Sans installed?\n");
            std::exit(2);
        }
        list->RemoveAllItems();
    }
    ~ListWindow()
    {
        list = nullptr;
        root->SetRootControl(nullptr);
        control = nullptr;
        root = nullptr;
        LControlServices::Install(nullptr);
    }
    void Paint()
    {
        RectRegion dirty;
        root->TakeDirtyRegion(dirty);
        gdi->RenderStart(context);
        root->Paint(dirty);
        gdi->RenderFinish(context);
    }

    LControlServices services;
    RCPtr<LGDIRenderer> gdi{new LGDIRenderer()};
    RCPtr<LRenderContextInfo> context;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> control;
    RCPtr<LListBox> list;
};

// The user-space instructions this thread retires, where the kernel offers the counter.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Available() const { return m_fd >= 0; }
    void Start()
    {
        ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
        ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    double Stop()
    {
        ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
        long long count = 0;
        return read(m_fd, &count, sizeof count) == ssize_t(sizeof count) ? double(count) : -1.0;
    }

private:
    int m_fd = -1;
};

// Instructions of one load, by item count (the last measured run of each); empty without the counter.
std::map<int64_t, double> g_loadInstructions;

void BM_ListLoadFromStringTable(benchmark::State& state)
{
    const RCPtr<LStringTable> table = Items(int32_t(state.range(0)));
    ListWindow window;
    InstructionCounter counter;
    if (counter.Available())
        counter.Start();
    for (auto _ : state)
    {
        window.list->LoadItemsFromStringTable(table);
        benchmark::DoNotOptimize(window.list->GetItemCount());
    }
    if (counter.Available())
    {
        const double count = counter.Stop();
        if (count >= 0 && state.iterations() > 0)
        {
            g_loadInstructions[state.range(0)] = count / double(state.iterations());
            state.counters["instructions"] = count / double(state.iterations());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Several repetitions: their median, and their range, are what the time is judged by. The figures
// without a goal (the repaint, the sort) take fewer: their runs are long (the sort fills its table
// again before each, untimed).
constexpr int Repetitions = 9;
constexpr int FewRepetitions = 3;
BENCHMARK(BM_ListLoadFromStringTable)
    ->Arg(10000)
    ->Arg(100000)
    ->Repetitions(Repetitions)
    ->Unit(benchmark::kMillisecond);

void BM_ListScrollStep(benchmark::State& state)
{
    ListWindow window;
    window.list->LoadItemsFromStringTable(Items(int32_t(state.range(0))));
    // Around the middle of the list, one row down and one row up in turn.
    const double middle = double(state.range(0) / 2) * window.list->GetRowHeight();
    double y = middle;
    for (auto _ : state)
    {
        y = y == middle ? middle + window.list->GetRowHeight() : middle;
        window.list->SetScrollOffset(PointT<double>(0, y));
    }
}
BENCHMARK(BM_ListScrollStep)->Arg(1000)->Arg(100000)->Repetitions(Repetitions)->Unit(benchmark::kMicrosecond);

void BM_ListRepaintScrolled(benchmark::State& state)
{
    ListWindow window;
    window.list->LoadItemsFromStringTable(Items(100000));
    window.list->SetScrollOffset(PointT<double>(0, 50000.0 * window.list->GetRowHeight()));
    window.Paint();
    for (auto _ : state)
    {
        window.list->InvalidateRect(
            RectT<double>(0, 0, window.list->GetRect().width, window.list->GetRect().height), true);
        window.Paint();
    }
}
BENCHMARK(BM_ListRepaintScrolled)->Repetitions(FewRepetitions)->Unit(benchmark::kMicrosecond);

// A table of three columns under three headers, each column a list without scroll bars.
struct TableWindow
{
    TableWindow()
    {
        LControlServices::Install(&services);
        gdi->InitRenderContextInfo(RectT<int32_t>(0, 0, 640, 560), nullptr, 1, context);
        root = RCPtr<LRootWindow>(new LRootWindow(gdi, nullptr));
        RCPtr<LControlDescriptor> top =
            Describe("top", &CreateControlOfClass<LPanel>, 0, 0, 640, 560, 1, false, nullptr);
        GiveFont(top);
        RCPtr<LControlDescriptor> tableDescriptor = Describe(
            "table", &CreateControlOfClass<LMultiColumnListBox>, 20, 20, 600, 520, 1, false, top.Get());
        for (int32_t c = 0; c < Columns; ++c)
        {
            const std::string n = std::to_string(c + 1);
            RCPtr<LControlDescriptor> column =
                Describe(("listboxNoScroll" + n).c_str(), &CreateControlOfClass<LListBox>, c * 200, 20, 200,
                         500, 3, false, tableDescriptor.Get());
            Describe("templateItem", &CreateControlOfClass<LListBoxItem>, 0, 0, 200, 20, 14, true,
                     column.Get());
            Describe(("buttonColumnHeader" + n).c_str(), &CreateControlOfClass<LButton>, c * 200, 0, 200, 20,
                     14, true, tableDescriptor.Get());
        }
        control = services.CreateControl(top, nullptr);
        root->SetRootControl(control);
        table = RCPtr<LMultiColumnListBox>(
            dynamic_cast<LMultiColumnListBox*>(control->FindChild(u"table").Get()));
    }
    ~TableWindow()
    {
        table = nullptr;
        root->SetRootControl(nullptr);
        control = nullptr;
        root = nullptr;
        LControlServices::Install(nullptr);
    }
    // Rows of shuffled texts: a name, a number and a bank, as a preset table would hold.
    void Fill(int32_t rows, uint32_t seed)
    {
        std::mt19937 random(seed);
        for (int32_t c = 0; c < Columns; ++c)
            table->GetColumn(c)->SetItemCount(0);
        for (int32_t r = 0; r < rows; ++r)
        {
            const uint32_t key = random();
            const std::string cells[Columns] = {"Preset " + std::to_string(key % 100000),
                                                std::to_string(key % 997),
                                                "Bank " + std::to_string(key % 64)};
            for (int32_t c = 0; c < Columns; ++c)
                table->GetColumn(c)->InsertItem(uint32_t(r), LListBox::WrapString(String(cells[c].c_str())));
        }
    }

    static constexpr int32_t Columns = 3;
    LControlServices services;
    RCPtr<LGDIRenderer> gdi{new LGDIRenderer()};
    RCPtr<LRenderContextInfo> context;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> control;
    RCPtr<LMultiColumnListBox> table;
};

void BM_TableSortByColumn(benchmark::State& state)
{
    TableWindow window;
    if (window.table->GetColumnCount() != TableWindow::Columns)
    {
        state.SkipWithError("the table did not find its columns");
        return;
    }
    uint32_t seed = 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        window.Fill(int32_t(state.range(0)), seed++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(window.table->PerformSort(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TableSortByColumn)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(10000)
    ->Repetitions(FewRepetitions)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    TestSupport::BenchMedians reporter;
    if (!reporter.RunAll(argc, argv))
        return 1;
    using BenchSupport::Scaled;
    using BenchSupport::Summary;
    // Milliseconds and microseconds.
    const Summary load10k = Scaled(reporter.Time("BM_ListLoadFromStringTable/10000"), 1e-6);
    const Summary load100k = Scaled(reporter.Time("BM_ListLoadFromStringTable/100000"), 1e-6);
    const Summary step1k = Scaled(reporter.Time("BM_ListScrollStep/1000"), 1e-3);
    const Summary step100k = Scaled(reporter.Time("BM_ListScrollStep/100000"), 1e-3);
    const Summary repaint = Scaled(reporter.Time("BM_ListRepaintScrolled"), 1e-3);
    std::printf(
        "\n%s at the end; medians of %d repetitions run in turn (ranges; %d of the repaint and the sort)\n",
        BenchSupport::Machine().c_str(), Repetitions, FewRepetitions);
    const auto i10k = g_loadInstructions.find(10000), i100k = g_loadInstructions.find(100000);
    const Summary loadRatio = BenchSupport::Ratio(load100k, load10k);
    if (i10k != g_loadInstructions.end() && i100k != g_loadInstructions.end())
    {
        // Instructions do not depend on what else the machine does: they decide.
        const double ratio = i100k->second / i10k->second;
        std::printf(
            "load 10,000 items: %.3g instructions; 100,000: %.3g; ratio %.2fx (goal about 10x, at most "
            "12x: %s); by time %s ms and %s ms, %s\n",
            i10k->second, i100k->second, ratio, TestSupport::BenchMedians::Verdict(ratio, 12.0, true),
            load10k.Text("%.1f").c_str(), load100k.Text("%.1f").c_str(), loadRatio.Text("%.2fx").c_str());
    }
    else
    {
        std::printf(
            "load 10,000 items: %s ms; 100,000: %s ms; ratio %s, 95%% interval %s (goal about 10x, at "
            "most 12x: %s; no instruction counter here, so judged by the times)\n",
            load10k.Text("%.1f").c_str(), load100k.Text("%.1f").c_str(), loadRatio.Text("%.2fx").c_str(),
            loadRatio.IntervalText().c_str(), BenchSupport::Verdict(loadRatio, 12.0, true).c_str());
    }
    const Summary stepRatio = BenchSupport::Ratio(step100k, step1k);
    std::printf(
        "scroll step with 1,000 items: %s us; with 100,000: %s us; ratio %s, 95%% interval %s (goal <= "
        "1.5x: %s)\n",
        step1k.Text("%.2f").c_str(), step100k.Text("%.2f").c_str(), stepRatio.Text("%.2fx").c_str(),
        stepRatio.IntervalText().c_str(), BenchSupport::Verdict(stepRatio, 1.5, true).c_str());
    std::printf("repaint of a scrolled list of 100,000 items (25 rows, cairo): %s us\n",
                repaint.Text("%.1f").c_str());
    std::printf(
        "sorting a table of 10,000 rows in 3 columns by one of them: %s ms (500, 1,000 and 2,000 rows: "
        "%s, %s and %s ms)\n",
        Scaled(reporter.Time("BM_TableSortByColumn/10000"), 1e-6).Text("%.1f").c_str(),
        Scaled(reporter.Time("BM_TableSortByColumn/500"), 1e-6).Text("%.1f").c_str(),
        Scaled(reporter.Time("BM_TableSortByColumn/1000"), 1e-6).Text("%.1f").c_str(),
        Scaled(reporter.Time("BM_TableSortByColumn/2000"), 1e-6).Text("%.1f").c_str());
    return 0;
}
