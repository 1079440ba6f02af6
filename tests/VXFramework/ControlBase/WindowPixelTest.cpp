// The test window drawn by the cairo renderer into an image surface.
#include "ControlTestSupport.h"
#include "TestSkin.h"

#include "VXFramework/Renderer/Gdi/GDIRenderContextInfo.h"
#include "VXFramework/Renderer/Gdi/GDIRenderer.h"
#include "VXFramework/Renderer/Gdi/GDIRendererOffscreenSurface.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>

namespace
{

using namespace ControlTest;

// Flushing first makes pending drawing visible in the data; each row starts stride bytes after the
// previous one, and each pixel is read as one 32-bit value to compare with the colour constants.
// The dynamic_cast expects a context made by LGDIRenderer.
uint32_t PixelAt(const RCPtr<LRenderContextInfo>& context, int32_t x, int32_t y)
{
    auto* gdi = dynamic_cast<LGDIRenderContextInfo*>(context.Get());
    cairo_surface_t* surface = gdi->GetDrawingSurface()->GetBitmap();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int32_t stride = cairo_image_surface_get_stride(surface);
    return *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
}

TEST(WindowPixelTest, EveryControlShowsItsColourWhereItLies)
{
    // Read before the scope, so the final check shows that every control made inside it has been
    // released.
    const int32_t live = LControl::GetLiveCount();
    {
        TestServices services;
        RegisterTestClasses(services);
        SetTestStrings(services);
        services.topLevel.push_back(MakeMainSkin());
        FakeOSWindow os;
        RCPtr<LGDIRenderer> gdi(new LGDIRenderer());
        RCPtr<LRenderContextInfo> context;
        ASSERT_EQ(gdi->InitRenderContextInfo(RectT<int32_t>(0, 0, os.size.x, os.size.y), nullptr, 1, context),
                  S_OK);
        RCPtr<LRootWindow> root(new LRootWindow(gdi, &os));
        ASSERT_EQ(root->CreateRootControl(u"mainControl"), S_OK);
        RectRegion region;
        // After creation the whole window is dirty, so one Paint over the region taken here draws
        // everything.
        root->TakeDirtyRegion(region);
        gdi->RenderStart(context);
        root->Paint(region);
        gdi->RenderFinish(context);

        struct Case
        {
            const char* what;
            int32_t x;
            int32_t y;
            uint32_t colour;
        };
        // Each point lies inside one control and outside anything drawn over it: for example (250,
        // 70) falls in hidden buttonReinitialize's 180 to 300 by 60 to 90 and must show the
        // background, and (235, 85) is in the tip but right of the update button's edge at 170.
        const Case cases[] = {
            {"background", 5, 300, BackgroundColor},
            {"background at the far corner", 639, 479, BackgroundColor},
            {"header", 400, 35, HeaderColor},
            {"header's exit button", 625, 30, ButtonColor},
            {"update button", 100, 85, ButtonColor},
            {"hidden button's place", 250, 70, BackgroundColor},
            {"scan button", 425, 85, ButtonColor},
            {"transparent label's place", 450, 160, BackgroundColor},
            {"progress bar's frame", 20, 220, BackgroundColor},
            {"progress bar", 400, 240, BarColor},
            {"overlay", 25, 238, OverlayColor},
            {"row 0", 300, 275, RowColor},
            {"row 9", 300, 459, RowColor},
            {"docked corner", 315, 455, CornerColor},
            {"status row", 610, 290, StatusColor},
            {"first led", 350, 280, LedColor},
            {"last led", 499, 285, LedColor},
            {"floating tip over the label", 230, 100, TipColor},
            {"floating tip outside its button", 235, 85, TipColor},
        };
        for (const Case& c : cases)
        {
            char expected[16];
            char actual[16];
            // Compared as hex text, so a failure prints both colours readably.
            std::snprintf(expected, sizeof expected, "%08X", c.colour);
            std::snprintf(actual, sizeof actual, "%08X", PixelAt(context, c.x, c.y));
            EXPECT_STREQ(actual, expected) << c.what << " at " << c.x << "," << c.y;
        }
        // Some text was drawn in the label (pixels differing from the background in its box).
        int32_t inked = 0;
        // The box lies inside labelExpand's 20 to 105 by 150 to 170; its part lets the background
        // show, so only text ink differs from it.
        for (int32_t x = 22; x < 100; ++x)
            for (int32_t y = 150; y < 170; ++y)
                inked += PixelAt(context, x, y) != BackgroundColor;
        EXPECT_GT(inked, 20);
        // Released inside the scope, before the services and the fake window it uses go away.
        root = nullptr;
    }
    EXPECT_EQ(LControl::GetLiveCount(), live);
}

} // namespace
