// Each control drawn once by the cairo renderer into an image surface, its pixels checked at a few
// points: the button in its pressed look, the progress bar's filled part, the scroll bar's thumb
// and channel, the label's text and a tool tip on view.
#include "ScrollTestSkin.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/FrameworkStrings.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/ProgressBar.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Controls/ToolTip.h"
#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/Gdi/GDIRendererOffscreenSurface.h"

#include <gtest/gtest.h>

#include <cairo.h>

namespace
{

using namespace ControlsTest;

// Each base gives one control's looks their own colours, so NumberedLookColor(0, base) tells which
// control painted a pixel.
constexpr uint32_t OverlayBase = 0xFF00C000u;
constexpr uint32_t BarBase = 0xFF303030u;
constexpr uint32_t TipBase = 0xFFFFFFC0u;

// The cast assumes the context came from the GDI renderer. Its drawing surface is a cairo image
// surface.
uint32_t PixelAt(const RCPtr<LRenderContextInfo>& context, int32_t x, int32_t y)
{
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(context.Get());
    cairo_surface_t* surface = gdi->GetDrawingSurface()->GetBitmap();
    // Flushing makes cairo's pending drawing visible in the memory read below.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    // The byte offset is y rows of stride bytes plus 4 bytes per pixel, so x and y must lie inside
    // the surface. The alpha byte is forced to full, so comparisons ignore it.
    return *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4) |
           0xFF000000u;
}

TEST(PixelTest, EachControlDrawnByCairo)
{
    // The live control count is taken before the scope, so the last check can show every control
    // made inside it was released.
    const int32_t live = LControl::GetLiveCount();
    {
        TestServices services;
        // Each core control is registered with the test services under its name converted to
        // UTF-8.
        RegisterCoreControls(
            [&](const char16_t* name, ControlCreateFunction create)
            {
                services.Register(Utf8(String(name)).c_str(), create);
                return VXRESULT(S_OK);
            });
        const RCPtr<LLookList> panelLooks = MakeLookList({MakeLook("panel", SolidPart("panel", PanelColor))});
        // The overlay starts 0 wide. The two labels sit right of the bar's 200-pixel width, so
        // they leave the bar's pixels clear.
        Spec bar = Make(
            "Framework.ProgressBar", "progressBar", At(20, 100, 200, 20),
            {Make("Framework.Panel", "activeOverlay", At(0, 0, 0, 20), {},
                  NumberedLooks(1, false, OverlayBase)),
             Make("Framework.Label", "percentCompleteLabel", At(210, 0, 40, 20), {}, NumberedLooks(1, true)),
             Make("Framework.Label", "timeRemainingLabel", At(260, 0, 160, 20), {}, NumberedLooks(1, true))},
            NumberedLooks(1, false, BarBase));
        Spec toolTip =
            Make("Framework.ToolTip", "toolTip", At(0, 0, 60, 22), {}, NumberedLooks(1, false, TipBase));
        services.topLevel.push_back(Build(
            Make("Framework.Panel", "top", At(0, 0, 640, 480),
                 {Make("Framework.Button", "button", At(20, 20, 80, 30), {}, NumberedLooks(14)),
                  Make("Framework.Label", "label", At(20, 60, 200, 30), {}, NumberedLooks(1, true)), bar,
                  Make("Framework.Panel", "view", At(300, 20, 200, 200),
                       {Docked(VerticalBar("vBar", 184, 0, 16, 160)),
                        Docked(HorizontalBar("hBar", 0, 184, 16, 160))},
                       NumberedLooks(1))},
                 panelLooks)));
        FakeOSWindow os;
        RCPtr<LGDIRenderer> gdi(new LGDIRenderer());
        RCPtr<LRenderContextInfo> context;
        // The render context covers the whole fake OS window.
        ASSERT_EQ(gdi->InitRenderContextInfo(RectT<int32_t>(0, 0, os.size.x, os.size.y), nullptr, 1, context),
                  S_OK);
        RCPtr<LRootWindow> root(new LRootWindow(gdi, &os));
        ASSERT_EQ(root->CreateRootControl(u"top"), S_OK);
        RCPtr<LControl> top = root->GetRootControl();

        // The button in its pressed look (as a keyboard click shows it), the bar half full, the
        // view with content twice its height scrolled to the end, a tool tip on view.
        auto* button = dynamic_cast<LButton*>(top->FindChild(u"button").Get());
        button->SimulateClick();
        top->FindChild(u"label")->SetText(u"WWWWWWWW");
        dynamic_cast<LProgressBar*>(top->FindChild(u"progressBar").Get())->SetValue(0.5);
        auto* view = dynamic_cast<LPanel*>(top->FindChild(u"view").Get());
        view->SetClientExtent(PointT<double>(100, 400));
        view->GetVerticalBar()->SetValue(1.0);
        os.cursor = {100, 300};
        LToolTip::SetLastDismissTime(services.milliseconds - 10); // a tip was just on view: no wait
        RCPtr<LControl> tipControl = services.CreateControl(Build(toolTip), top.Get());
        auto* tip = dynamic_cast<LToolTip*>(tipControl.Get());
        ASSERT_TRUE(tip);
        tip->PlaceAtCursor();
        ASSERT_EQ(tip->GetShowState(), LToolTip::StateShown);

        RectRegion region;
        // Pending dirt is taken away first, so the paint below covers exactly the full 640 by 480
        // area given to it.
        root->TakeDirtyRegion(region);
        RectRegion all;
        all.AddRect(RectT<double>(0, 0, 640, 480));
        gdi->RenderStart(context);
        root->Paint(all);
        gdi->RenderFinish(context);

        EXPECT_EQ(PixelAt(context, 5, 470), PanelColor);
        EXPECT_EQ(PixelAt(context, 60, 35), NumberedLookColor(2)) << "button's pressed look";
        // The bar starts at x 20, and half of its 200 pixels fills x 20 to 119. So x 119 lies in
        // the overlay and x 121 in the bar's own look.
        EXPECT_EQ(PixelAt(context, 20 + 99, 110), NumberedLookColor(0, OverlayBase))
            << "inside the filled part";
        EXPECT_EQ(PixelAt(context, 20 + 101, 110), NumberedLookColor(0, BarBase))
            << "the bar's own look beyond it";
        // With the content scrolled to the end, the lower check point falls on the thumb and the
        // upper one on the channel. Both use the same x inside the vertical bar.
        EXPECT_EQ(PixelAt(context, 300 + 184 + 8, 20 + 20 + 150), NumberedLookColor(0, ThumbColorBase))
            << "the thumb at the end of the travel";
        EXPECT_EQ(PixelAt(context, 300 + 184 + 8, 20 + 20 + 20), NumberedLookColor(0, ChannelColorBase))
            << "the channel above it";
        // The cursor is at (100, 300), so the tip's area covers (110, 325) but not x 90, left of
        // the pointer.
        EXPECT_EQ(PixelAt(context, 110, 325), NumberedLookColor(0, TipBase)) << "tool tip below the pointer";
        EXPECT_EQ(PixelAt(context, 90, 330), PanelColor) << "nothing left of the tool tip";
        // The label's text: some pixel of its area is the white text colour.
        bool text = false;
        // The scan covers the label's 200 by 30 area and stops at the first white pixel.
        for (int32_t x = 20; x < 220 && !text; ++x)
            for (int32_t y = 60; y < 90 && !text; ++y)
                text = PixelAt(context, x, y) == 0xFFFFFFFFu;
        EXPECT_TRUE(text) << "the label's text is drawn";
        // The tip is dismissed and the references are dropped before the scope ends, so no control
        // outlives the live-count check.
        tip->Dismiss();
        top = nullptr;
        root = nullptr;
    }
    EXPECT_EQ(LControl::GetLiveCount(), live);
}

} // namespace
