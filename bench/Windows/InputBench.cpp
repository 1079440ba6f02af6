// One mouse move from the native window's event to the control under the pointer: hit test,
// hover bookkeeping and the control's move handling, in a window with rows x columns controls.
#include <benchmark/benchmark.h>

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Skin/LookDescriptor.h"
#include "VXFramework/ControlBase/Skin/SkinDescriptor.h"
#include "VXFramework/ControlBase/Skin/VisualPartDescriptor.h"
#include "VXFramework/Renderer/RecordingRenderer.h"
#include "VXFramework/Windows/OSWindow.h"

#include <memory>
#include <string>

namespace
{

using namespace VX;

// A native window that is only a size.
class SizeOnlyWindow : public Platform::INativeWindow
{
public:
    uint32_t GetId() const override { return 1; }
    void SetEventSink(Platform::IWindowEventSink*) override {}
    bool SetTitle(const std::string&) override { return true; }
    // Every method but the two client-geometry getters answers at once and does nothing; the
    // client area is fixed at 1000 x 800 from origin 0,0, the same size as the top control in
    // MouseMove, so the grid covers the whole client area.
    void GetClientSize(int32_t& w, int32_t& h) const override
    {
        w = 1000;
        h = 800;
    }
    void GetClientOrigin(int32_t& x, int32_t& y) const override { x = y = 0; }
    void SetClientRect(int32_t, int32_t, int32_t, int32_t) override {}
    void SetSizeLimits(int32_t, int32_t, int32_t, int32_t) override {}
    bool Show(Platform::ShowCommand) override { return true; }
    bool IsVisible() const override { return true; }
    bool Raise() override { return true; }
    bool SetInputFocus() override { return true; }
    bool HasInputFocus() const override { return true; }
    bool SetAlwaysOnTop(bool) override { return true; }
    bool SetModalFor(INativeWindow*) override { return true; }
    bool SetIcon(const Platform::PixelImage&) override { return true; }
    bool CaptureMouse(bool) override { return true; }
    bool Present(const uint32_t*, int32_t, int32_t, int32_t, const Platform::PresentRect*, int32_t) override
    {
        return true;
    }
    bool PresentAgain() override { return true; }
    void* GetNativeHandle() const override { return nullptr; }
    unsigned long GetX11WindowId() const override { return 0; }
    std::unique_ptr<Platform::IGLContext> CreateGLContext() override { return nullptr; }
};

// Builds one look whose client part is a solid-fill colorizer docked with all offset flags set;
// MouseMove builds the list once and hands it to every control, so adding controls makes no new
// looks.
RCPtr<LLookList> SolidLooks()
{
    const RCPtr<LColorizer> colorizer = LColorizer::Create(String(u"solid"), LColorizer::SolidFill,
                                                           RGBAColor(0xFF405060u), RGBAColor(), 0, 0, 0, 0);
    const RCPtr<LVisualPartDescriptor> part = LVisualPartDescriptor::CreateFromColorizer(
        String(u"solid"), colorizer, 8, 8, 0, 1.0f, ImageSourceRect());
    RCPtr<LLookDescriptor> look = LLookDescriptor::Create(String(u"solid"));
    DockedPartGeometry geometry;
    geometry.offsetFlags = DockedPartGeometry::AllOffsets;
    look->SetClientPart(LDockedPart::Create(part, geometry));
    // The list is created with one slot, which is filled in place through GetAt(0).
    RCPtr<LLookList> list = CreateLookList(1);
    list->GetAt(0) = look;
    return list;
}

// Each descriptor gets an absolute layout, its own skin named after the control but sharing the
// given look list, and a create function that makes a plain LControl.
RCPtr<LControlDescriptor> Describe(const std::string& name, LControlDescriptor* parent, double x, double y,
                                   double w, double h, const RCPtr<LLookList>& looks)
{
    RCPtr<LControlDescriptor> descriptor =
        LControlDescriptor::Create(String(u"Bench.Control"), String(name.c_str()), parent);
    RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->m_xPositionAbs = x;
    layout->m_yPositionAbs = y;
    layout->m_xSizeAbs = w;
    layout->m_ySizeAbs = h;
    descriptor->SetLayout(layout);
    RCPtr<LSkinDescriptor> skin = LSkinDescriptor::Create(String(name.c_str()));
    skin->SetLookList(looks);
    descriptor->SetSkin(skin);
    descriptor->SetCreateFunction(&CreateControlOfClass<LControl>);
    return descriptor;
}

void MouseMove(benchmark::State& state)
{
    // side counts both rows and columns, so the benchmark's argument 30 gives 900 child controls
    // under the top one.
    const int32_t side = int32_t(state.range(0));
    const RCPtr<LLookList> looks = SolidLooks();
    RCPtr<LControlDescriptor> top = Describe("main", nullptr, 0, 0, 1000, 800, looks);
    // With side 4 each cell is 250 x 200 and each control 248 x 198 at column*250, row*200,
    // leaving a 2-unit strip on the right and bottom of every cell where the pointer meets only
    // the top control.
    for (int32_t row = 0; row < side; ++row)
        for (int32_t column = 0; column < side; ++column)
            top->AddChild(Describe("c" + std::to_string(row) + "_" + std::to_string(column), top.Get(),
                                   column * (1000.0 / side), row * (800.0 / side), 1000.0 / side - 2,
                                   800.0 / side - 2, looks));
    // The unique_ptr hands the SizeOnlyWindow to the OSWindow.
    OSWindow window(std::make_unique<SizeOnlyWindow>(), nullptr);
    window.AttachRenderer(RCPtr<LRenderer>(new LRecordingRenderer()));
    window.GetRootWindow()->SetRootControl(LControlServices::Get().CreateControl(top, nullptr));
    Platform::WindowEvent move;
    move.type = Platform::WindowEvent::Type::MouseMove;
    int32_t step = 0;
    for (auto _ : state)
    {
        // Across the whole window, so that the hover moves between controls.
        move.x = (step * 37) % 1000;
        move.y = (step * 23) % 800;
        ++step;
        window.OnWindowEvent(move);
    }
    // The label shows the child count, such as "900 controls" for side 30.
    state.SetLabel(std::to_string(side * side) + " controls");
    // Drops the window's reference to the control tree while the window still exists; the window,
    // declared after looks and top, is destroyed first when the function returns.
    window.GetRootWindow()->SetRootControl(nullptr);
}
// The four runs hold 1, 16, 100 and 900 child controls.
BENCHMARK(MouseMove)->Arg(1)->Arg(4)->Arg(10)->Arg(30);

} // namespace
