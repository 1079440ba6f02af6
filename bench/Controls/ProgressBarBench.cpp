// The progress bar during an update that reports one value per millisecond: a window with the bar,
// its labels and a few neighbours, painted by the cairo renderer at the loop's 33 ms cadence on a
// fake clock. One iteration is one second of updates. Counters: the repainted area per second, the
// part of it outside the bar's rectangle (must be 0), and the frames painted.
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/FrameworkStrings.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Renderer/Colorizer.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

using namespace VX;

// A fake clock: the controls read the time through GetMilliseconds, and the benchmark advances
// milliseconds itself.
class BenchServices : public LControlServices
{
public:
    uint32_t GetMilliseconds() override { return milliseconds; }
    // The clock starts at 1000.
    uint32_t milliseconds = 1000;
};

// Builds a list with one look: a solid part of the given colour as the client part, and, when text
// is true, a text area covering the whole control with white ink.
RCPtr<LLookList> SolidLook(const char* name, uint32_t argb, bool text)
{
    const RCPtr<LColorizer> colorizer =
        LColorizer::Create(String(name), LColorizer::SolidFill, RGBAColor(argb), RGBAColor(), 0, 0, 0, 0);
    RCPtr<LVisualPartDescriptor> part =
        LVisualPartDescriptor::CreateFromColorizer(String(name), colorizer, 8, 8, 0, 1.0f, ImageSourceRect());
    RCPtr<LLookDescriptor> look = LLookDescriptor::Create(String(name));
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
    // The list has room for one look, which is put at index 0.
    RCPtr<LLookList> list = CreateLookList(1);
    list->GetAt(0) = look;
    return list;
}

// Describes a control at an absolute position and size with a solid look and a font inherited from
// its parent, and adds it to the parent's children when there is a parent.
RCPtr<LControlDescriptor> Describe(const char* name, ControlCreateFunction create, double x, double y,
                                   double w, double h, uint32_t argb, bool text, LControlDescriptor* parent)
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
    skin->SetLookList(SolidLook(name, argb, text));
    d->SetSkin(skin);
    d->SetCreateFunction(create);
    if (parent)
        parent->AddChild(d);
    return d;
}

void BM_ProgressBarOneValuePerMillisecond(benchmark::State& state)
{
    BenchServices services;
    // The services are installed for the whole process and removed at the end, after every control
    // made here is gone.
    LControlServices::Install(&services);
    // The texts the progress bar's labels may show, installed under their IDs.
    RCPtr<LStringTable> words = LStringTable::Create();
    words->SetString(String(u"SECONDS_PLURAL"), String(u"Seconds"));
    words->SetString(String(u"REMAINING"), String(u"Remaining"));
    FrameworkStrings::Install(words);
    {
        RCPtr<LGDIRenderer> gdi(new LGDIRenderer());
        RCPtr<LRenderContextInfo> context;
        // The render context covers the whole 640 by 480 window.
        gdi->InitRenderContextInfo(RectT<int32_t>(0, 0, 640, 480), nullptr, 1, context);
        RCPtr<LRootWindow> root(new LRootWindow(gdi, nullptr));
        RCPtr<LControlDescriptor> top =
            Describe("top", &CreateControlOfClass<LPanel>, 0, 0, 640, 480, 0xFF202020u, false, nullptr);
        Describe("status", &CreateControlOfClass<LLabel>, 20, 20, 400, 20, 0xFF202020u, true, top.Get());
        // The bar's rectangle must match barRect below, or the outside counter measures the wrong
        // area.
        RCPtr<LControlDescriptor> bar = Describe("progressBar", &CreateControlOfClass<LProgressBar>, 20, 100,
                                                 400, 40, 0xFF303030u, false, top.Get());
        // The overlay starts 0 wide.
        Describe("activeOverlay", &CreateControlOfClass<LPanel>, 0, 0, 0, 20, 0xFF00C000u, false, bar.Get());
        Describe("percentCompleteLabel", &CreateControlOfClass<LLabel>, 0, 20, 40, 20, 0xFF303030u, true,
                 bar.Get());
        Describe("timeRemainingLabel", &CreateControlOfClass<LLabel>, 40, 20, 300, 20, 0xFF303030u, true,
                 bar.Get());
        // Creates the whole control tree from the top descriptor.
        RCPtr<LControl> control = services.CreateControl(top, nullptr);
        root->SetRootControl(control);
        auto* progress = dynamic_cast<LProgressBar*>(control->FindChild(u"progressBar").Get());
        const RectT<int32_t> barRect(20, 100, 400, 40);
        RectRegion first;
        // The first paint takes the dirty region left by creation, so the loop counts only what
        // the updates make dirty.
        root->TakeDirtyRegion(first);
        gdi->RenderStart(context);
        root->Paint(first);
        gdi->RenderFinish(context);
        progress->EnableTimeEstimate(true);

        // A 4 MiB image: 262144 blocks of 16 bytes, one per millisecond.
        const double blocks = 262144.0;
        double block = 0;
        double painted = 0;
        double outside = 0;
        double frames = 0;
        for (auto _ : state)
        {
            for (int ms = 0; ms < 1000; ++ms)
            {
                ++services.milliseconds;
                // The block index wraps to 0 at 262144, so the value stays in [0, 1): the largest
                // is 262143 / 262144.
                block = block + 1 >= blocks ? 0 : block + 1;
                progress->SetValue(block / blocks);
                // A frame is painted only when the fake clock is a multiple of 33: the first
                // second runs from 1001 to 2000 and paints at 1023 up to 1980, 30 frames.
                if (services.milliseconds % 33 != 0)
                    continue;
                RectRegion dirty;
                root->TakeDirtyRegion(dirty);
                RectEdges bounds;
                // A frame with nothing dirty is not painted or counted.
                if (!dirty.GetBounds(bounds))
                    continue;
                // The area is that of the region's bounding box, so a region with gaps counts as
                // its full bounding box.
                const double area = double(bounds.right - bounds.left) * (bounds.bottom - bounds.top);
                // This is the intersection of the bounds with the bar: bounds covering the whole
                // 640 by 480 window give 16000 pixels inside and 291200 outside.
                const int32_t l = std::max(bounds.left, barRect.x);
                const int32_t t = std::max(bounds.top, barRect.y);
                const int32_t r = std::min(bounds.right, barRect.x + barRect.width);
                const int32_t b = std::min(bounds.bottom, barRect.y + barRect.height);
                const double inside = (r > l && b > t) ? double(r - l) * (b - t) : 0.0;
                painted += area;
                outside += area - inside;
                ++frames;
                gdi->RenderStart(context);
                root->Paint(dirty);
                gdi->RenderFinish(context);
            }
        }
        // Each iteration stands for one simulated second, so dividing by the iterations gives
        // rates per second.
        const double seconds = double(state.iterations());
        state.counters["repainted_px_per_s"] = painted / seconds;
        state.counters["outside_bar_px_per_s"] = outside / seconds;
        state.counters["frames_per_s"] = frames / seconds;
        // The root control is detached first, then the last references to the control and the
        // window are dropped, all before the scope ends.
        root->SetRootControl(nullptr);
        control = nullptr;
        root = nullptr;
    }
    FrameworkStrings::Install(nullptr);
    LControlServices::Install(nullptr);
}
BENCHMARK(BM_ProgressBarOneValuePerMillisecond)->Unit(benchmark::kMillisecond);

} // namespace
