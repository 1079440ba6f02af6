// The text box on a 10,000-character text, measured by the cairo renderer as in the program's
// window: one typed character (the edit, the caret's place, the looks), and one step of a drag
// that selects (the point's index by bisection over measured prefixes, the selection's looks).
// Each must stay well under a frame (16 ms): printed at the end, from the medians of repetitions run
// in turn, with their ranges and CPU time.
#include "tests/Support/BenchMedians.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/Text/TextBox.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace VX;

// Times two operations of a text box holding 10,000 characters with Google Benchmark: a typed 'x'
// and its Backspace at the middle, and one drag-select step that maps a point to an index and
// extends the selection to it. TextBenchWindow installs services that hand out its renderer,
// builds a 640x120 top panel holding a 600x24 text box from descriptors made by
// TextBenchDescriptor and TextBenchLook, then fills and focuses the box. Its destructor releases
// the box, the root control and the root window, and uninstalls the services last. main runs every
// repetition through BenchMedians and prints each case's wall and CPU medians, with ranges,
// against a 16 ms frame.
class TextBenchServices : public LControlServices
{
public:
    RCPtr<LRenderer> GetRenderer() override { return renderer; }
    RCPtr<LRenderer> renderer;
};

// Builds a look whose client part is a solid fill of argb, docked with all offsets, and whose text
// is drawn in opaque black ink.
RCPtr<LLookDescriptor> TextBenchLook(const char* name, uint32_t argb)
{
    const RCPtr<LColorizer> colorizer =
        LColorizer::Create(String(name), LColorizer::SolidFill, RGBAColor(argb), RGBAColor(), 0, 0, 0, 0);
    RCPtr<LLookDescriptor> look = LLookDescriptor::Create(String(name));
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    look->SetClientPart(LDockedPart::Create(
        LVisualPartDescriptor::CreateFromColorizer(String(name), colorizer, 8, 8, 0, 1.0f, ImageSourceRect()),
        geometry));
    TextPlacement placement;
    placement.rightRel = 1;
    placement.bottomRel = 1;
    const RCPtr<LColorizer> ink = LColorizer::Create(String("ink"), LColorizer::SolidFill,
                                                     RGBAColor(0xFF000000u), RGBAColor(), 0, 0, 0, 0);
    look->SetTextPlacement(placement, LVisualPartDescriptor::CreateFromColorizer(String("ink"), ink, 8, 8, 0,
                                                                                 1.0f, ImageSourceRect()));
    return look;
}

// A child is placed at 20,20 inside its parent and a top control at the origin. Each descriptor
// gets the given number of looks and is added to its parent when there is one.
RCPtr<LControlDescriptor> TextBenchDescriptor(const char* name, ControlCreateFunction create, double w,
                                              double h, int32_t looks, LControlDescriptor* parent)
{
    RCPtr<LControlDescriptor> d = LControlDescriptor::Create(String("Bench"), String(name), parent);
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->m_xPositionAbs = parent ? 20 : 0;
    layout->m_yPositionAbs = parent ? 20 : 0;
    layout->m_xSizeAbs = w;
    layout->m_ySizeAbs = h;
    layout->m_tabStop = 1;
    d->SetLayout(layout);
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(name));
    skin->SetFontInheritsFromParent(true);
    RCPtr<LLookList> list = CreateLookList(uint32_t(looks));
    for (int32_t i = 0; i < looks; ++i)
        list->GetAt(uint32_t(i)) = TextBenchLook(name, 0xFFF0F0F0u - uint32_t(i) * 0x101010u);
    skin->SetLookList(list);
    d->SetSkin(skin);
    d->SetCreateFunction(create);
    if (parent)
        parent->AddChild(d);
    return d;
}

struct TextBenchWindow
{
    TextBenchWindow()
    {
        services.renderer = RCPtr<LRenderer>(gdi.Get());
        // The services stay installed for the window's whole life; the destructor uninstalls them
        // only after every control has been released.
        LControlServices::Install(&services);
        gdi->InitRenderContextInfo(RectT<int32_t>(0, 0, 640, 120), nullptr, 1, context);
        root = RCPtr<LRootWindow>(new LRootWindow(gdi, nullptr));
        RCPtr<LControlDescriptor> top =
            TextBenchDescriptor("top", &CreateControlOfClass<LPanel>, 640, 120, 1, nullptr);
        TextBenchDescriptor("box", &CreateControlOfClass<LTextBox>, 600, 24, 12, top.Get());
        control = services.CreateControl(top, nullptr);
        root->SetRootControl(control);
        // The cast yields null if the control named "box" is not an LTextBox.
        box = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(control->FindChild(u"box").Get()));
        box->scrollToCaret = true;
        std::u16string text;
        // Each word is six characters ("worda ", "wordb ", ...). 1666 words give 9996 characters,
        // so the loop stops after 1667 words at 10002.
        for (int i = 0; text.size() < 10000; ++i)
            text += u"word" + std::u16string(1, char16_t(u'a' + i % 26)) + u" ";
        // The resize drops the last word's letter and space, so the text ends in "word" at exactly
        // 10,000 characters.
        text.resize(10000);
        box->SetText(String(text.c_str()));
        box->SetFocus(true);
    }
    ~TextBenchWindow()
    {
        // Releases run in reverse order of creation: the box, the window's root control, the
        // panel, and then the root window.
        box = nullptr;
        root->SetRootControl(nullptr);
        control = nullptr;
        root = nullptr;
        LControlServices::Install(nullptr);
    }

    TextBenchServices services;
    RCPtr<LGDIRenderer> gdi{new LGDIRenderer()};
    RCPtr<LRenderContextInfo> context;
    RCPtr<LRootWindow> root;
    RCPtr<LControl> control;
    RCPtr<LTextBox> box;
};

void BM_TextBoxKeystrokeOn10000Characters(benchmark::State& state)
{
    TextBenchWindow window;
    // The caret goes to the middle of the text, so the edit lands in the middle of the text rather
    // than at either end.
    window.box->SetCaretPosition(5000, false);
    // The Backspace removes the typed 'x', so every iteration starts from the same 10,000
    // characters with the caret in the same place.
    for (auto _ : state)
    {
        RCPtr<LKeyParam> key;
        LKeyParam::Create(key, KeyCode(u'x', 0), 1);
        window.box->ProcessKey(key);
        LKeyParam::Create(key, KeyCode::FromParts(0x20080000u, 0, 0), 1); // Backspace
        window.box->ProcessKey(key);
    }
    // Each iteration sends two keys, so the rate counts iterations times two.
    state.counters["keystrokes"] =
        benchmark::Counter(double(state.iterations()) * 2, benchmark::Counter::kIsRate);
}
constexpr int Repetitions = 9;
BENCHMARK(BM_TextBoxKeystrokeOn10000Characters)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

void BM_TextBoxDragSelectStepOn10000Characters(benchmark::State& state)
{
    TextBenchWindow window;
    // The caret at 9000 is where the selection starts; each step extends it to the index under the
    // point.
    window.box->SetCaretPosition(9000, false);
    int32_t x = 100;
    for (auto _ : state)
    {
        // x steps by 7 px and wraps once it reaches 500: 107, 114, ..., 499, 506, then 100. At y =
        // 12 the point is at the box's middle height.
        x = x >= 500 ? 100 : x + 7;
        window.box->ExtendSelectionTo(window.box->GetIndexFromPoint(PointT<double>(x, 12)));
    }
}
BENCHMARK(BM_TextBoxDragSelectStepOn10000Characters)->Repetitions(Repetitions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    TestSupport::BenchMedians medians;
    // If the benchmarks cannot be run, nothing is printed and the program exits with 1.
    if (!medians.RunAll(argc, argv))
        return 1;
    std::printf("\n%s at the end; medians of %d repetitions run in turn (ranges), ms:\n",
                BenchSupport::Machine().c_str(), Repetitions);
    const struct
    {
        const char* name;
        const char* what;
    } rows[] = {{"BM_TextBoxKeystrokeOn10000Characters", "a typed character and its Backspace"},
                {"BM_TextBoxDragSelectStepOn10000Characters", "one drag-select step"}};
    for (const auto& row : rows)
    {
        // The wall-clock median and range are scaled by 1e-6 into the milliseconds printed beside
        // them.
        const BenchSupport::Summary wall = BenchSupport::Scaled(medians.Time(row.name), 1e-6);
        std::printf("  %-36s %s, CPU %s   goal well under a 16 ms frame: %s\n", row.what,
                    wall.Text("%.2f").c_str(),
                    BenchSupport::Scaled(medians.Cpu(row.name), 1e-6).Text("%.2f").c_str(),
                    BenchSupport::Verdict(wall, 16.0, true).c_str());
    }
    return 0;
}
