// Whether a control's text is cut, as the cairo renderer draws it with the real font: a button
// offers its whole text as tool tip only when its drawn text does not fit its text box, and its own
// tool tip otherwise.
#include "ControlsFixture.h"

#include "VXFramework/Controls/Button.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/ControlBase/Control/FontText.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/Gdi/GDIRendererOffscreenSurface.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using namespace ControlsTest;

// The test services with the cairo renderer as the application's renderer, so text is measured as
// a window measures it.
class CairoServices : public TestServices
{
public:
    RCPtr<LRenderer> GetRenderer() override { return cairo; }
    RCPtr<LGDIRenderer> cairo{new LGDIRenderer()};
};

// Looks with the updater's button text placement: 8 pixels in from each side, centred.
RCPtr<LLookList> CentredTextLooks(int32_t count)
{
    RCPtr<LLookList> list = NumberedLooks(count, true);
    for (int32_t i = 0; i < count; ++i)
    {
        TextPlacement placement = list->GetAt(uint32_t(i))->GetTextPlacement();
        placement.leftAbs = 8;
        placement.rightAbs = -8;
        placement.hAlign = 0.5f;
        list->GetAt(uint32_t(i))
            ->SetTextPlacement(placement, list->GetAt(uint32_t(i))->GetTextForegroundPart());
    }
    return list;
}

// The columns of ink the renderer draws for the text at x (no clip): [left, right), empty when the
// text draws nothing.
std::pair<int32_t, int32_t> DrawnColumns(LGDIRenderer& renderer, const String& text, const RCPtr<LFont>& font,
                                         int32_t x)
{
    RCPtr<LRenderContextInfo> context;
    EXPECT_EQ(renderer.InitRenderContextInfo(RectT<int32_t>(0, 0, 400, 40), nullptr, 1, context), S_OK);
    renderer.RenderStart(context);
    renderer.DrawText(text, font, PointT<int32_t>(x, 10), RGBAColor(0xFFFFFFFFu));
    renderer.RenderFinish(context);
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(context.Get());
    cairo_surface_t* surface = gdi->GetDrawingSurface()->GetBitmap();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t c = 0; c < 400; ++c)
            if (reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[c] >> 24)
            {
                left = std::min(left, c);
                right = std::max(right, c + 1);
            }
    return {left, right};
}

TEST(TruncatedText, AButtonsTextIsCutOnlyWhenItsDrawnInkLeavesTheTextBox)
{
    const int32_t live = LControl::GetLiveCount();
    {
        CairoServices services;
        RegisterCoreControls(
            [&](const char16_t* name, ControlCreateFunction create)
            {
                services.Register(Utf8(String(name)).c_str(), create);
                return VXRESULT(S_OK);
            });
        // One button for each width around the text's own, the updater's 140 among them.
        constexpr int32_t first = 120;
        constexpr int32_t last = 160;
        std::vector<Spec> buttons;
        for (int32_t width = first; width <= last; ++width)
        {
            const std::string name = "button" + std::to_string(width);
            services.SetString("Framework.Panel|" + name, u"TOOLTIP",
                               u"Writes the firmware into the controller");
            buttons.push_back(Make("Framework.Button", name.c_str(), At(0, 12 * (width - first), width, 32),
                                   {}, CentredTextLooks(14)));
        }
        services.topLevel.push_back(
            Build(Make("Framework.Panel", "top", At(0, 0, 640, 480), std::move(buttons), NumberedLooks(1))));
        FakeOSWindow os;
        RCPtr<LRootWindow> root(new LRootWindow(services.cairo, &os));
        ASSERT_EQ(root->CreateRootControl(u"top"), S_OK);
        RCPtr<LControl> top = root->GetRootControl();
        const String text(u"UPDATE FIRMWARE");
        RCPtr<LFont> font;
        LFont::GetFont(font, String(u"DejaVu Sans"), 8.25f, LFont::Bold);

        // Some widths cut the text, some hold it whole; the measured width (its layout padding
        // included) is wider than the ink.
        int32_t cut = 0;
        int32_t whole = 0;
        for (int32_t width = first; width <= last; ++width)
        {
            auto* button = dynamic_cast<LButton*>(
                top->FindChild(String(("button" + std::to_string(width)).c_str())).Get());
            ASSERT_TRUE(button);
            button->SetFont(font);
            button->SetText(text);
            ASSERT_EQ(button->GetRect().width, double(width));
            const RCPtr<LLook>& look = button->GetLook(-1);
            ASSERT_TRUE(look && look->GetFontText());
            LFontText& laidOut = *look->GetFontText();
            ASSERT_EQ(laidOut.GetLineCount(), 1);
            const int32_t box = width - 16;
            ASSERT_EQ(laidOut.GetBox().x, box);
            // What the look draws: the line at its rectangle's corner, in whole pixels, clipped to
            // the box. Drawn here without the clip, 100 pixels in.
            const int32_t at = int32_t(std::lround(laidOut.GetLineRect(0).x));
            const auto [left, right] = DrawnColumns(*services.cairo, text, font, 100 + at);
            ASSERT_LT(left, right);
            const bool inkCut = left < 100 || right > 100 + box;
            EXPECT_EQ(button->IsTextTruncated(), inkCut)
                << "width " << width << ": ink " << left - 100 << ".." << right - 100 << " in " << box;
            EXPECT_EQ(Utf8(button->GetToolTipText()),
                      inkCut ? "UPDATE FIRMWARE" : "Writes the firmware into the controller")
                << "width " << width;
            (inkCut ? cut : whole)++;
            if (width == 140)
            {
                // The updater's case: measured wider than its box, drawn whole.
                EXPECT_GT(laidOut.GetLineRect(0).width, float(box));
                EXPECT_FALSE(inkCut);
            }
        }
        EXPECT_GT(cut, 0);
        EXPECT_GT(whole, 0);
        top = nullptr;
        root = nullptr;
    }
    EXPECT_EQ(LControl::GetLiveCount(), live);
}

} // namespace
