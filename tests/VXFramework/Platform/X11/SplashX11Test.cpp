#include <gtest/gtest.h>

#include "X11TestSupport.h"
#include "VXFramework/Application/SplashWindow.h"

namespace VX
{
namespace
{

TEST(SplashX11, PaintsPictureAndProgressCentred)
{
    VX_REQUIRE_X11();
    constexpr int W = 240;
    constexpr int H = 120;
    Platform::PixelImage picture;
    picture.width = W;
    picture.height = H;
    picture.pixels.resize(size_t(W) * H);
    // A blue field with a yellow band, so the picture's place shows in the screenshot.
    for (int y = 0; y < H; ++y)
    {
        for (int x = 0; x < W; ++x)
            picture.pixels[size_t(y) * W + size_t(x)] = (y >= 30 && y < 50) ? 0xFFF0D020 : 0xFF204080;
    }
    LSplashWindow splash;
    splash.SetImage(picture);
    splash.SetTitle(String(u"Starting"));
    splash.Start();
    ASSERT_TRUE(splash.IsShown());
    splash.SetProgress(50);

    // Centred in the 1024x768 work area.
    const int x0 = (1024 - W) / 2;
    const int y0 = (768 - H) / 2;
    const unsigned long root = ::VX::Test::RootWindowId();
    std::vector<uint32_t> seen;
    // The bar: 4 from the sides, 4 from the bottom, 16 high; half of its inside filled.
    const int barY = H - 20 + 8;
    ASSERT_TRUE(::VX::Test::PumpUntil(
        [&]
        {
            seen = ::VX::Test::ReadPixels(root, x0, y0, W, H);
            return seen.size() == size_t(W) * H && seen[size_t(barY) * W + 10] == 0x06B025;
        }));
    EXPECT_EQ(seen[size_t(10) * W + 10], 0x204080u);
    EXPECT_EQ(seen[size_t(40) * W + 120], 0xF0D020u);
    EXPECT_EQ(seen[size_t(barY) * W + 4], 0xBCBCBCu);
    EXPECT_EQ(seen[size_t(barY) * W + 5 + 114], 0x06B025u);
    EXPECT_EQ(seen[size_t(barY) * W + 5 + 116], 0xE6E6E6u);
    // Nothing of it outside its place.
    const auto around = ::VX::Test::ReadPixels(root, x0 - 2, y0 - 2, 1, 1);
    ASSERT_EQ(around.size(), 1u);
    EXPECT_NE(around[0], 0x204080u);
    ::VX::Test::Screenshot("splash_screen", ::VX::Test::ReadPixels(root, 0, 0, 1024, 768), 1024, 768);

    splash.Stop();
    EXPECT_FALSE(splash.IsShown());
    EXPECT_TRUE(::VX::Test::PumpUntil(
        [&] { return ::VX::Test::ReadPixels(root, x0 + 10, y0 + 10, 1, 1).at(0) != 0x204080u; }));
}

} // namespace
} // namespace VX
