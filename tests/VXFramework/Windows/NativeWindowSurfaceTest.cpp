#include "WindowsTestSupport.h"

#include "VXFramework/Windows/NativeWindowSurface.h"

namespace WindowsTest
{

// What a paint sent to the screen: the area of every rectangle, and the bounds of everything
// presented since they were last taken (a benchmark checks a progress update stays in the bar).
TEST(NativeWindowSurface, CountsAreaAndTakesTheBoundsOfWhatWasPresented)
{
    Platform::NativeWindowOptions options;
    options.width = 200;
    options.height = 100;
    auto state = std::make_shared<FakeNativeWindow::State>();
    FakeNativeWindow native(options, state);
    const RCPtr<LNativeWindowSurface> surface(new LNativeWindowSurface(&native));
    std::vector<uint32_t> pixels(200 * 100, 0xFF000000u);
    EXPECT_TRUE(surface->TakePresentedBounds().IsEmpty());

    const RectT<int32_t> first[] = {{10, 20, 30, 5}, {100, 60, 8, 8}, {0, 0, 0, 0}};
    surface->Present(pixels.data(), 200 * 4, 200, 100, first, 3);
    const RectT<int32_t> second[] = {{5, 50, 4, 4}};
    surface->Present(pixels.data(), 200 * 4, 200, 100, second, 1);
    EXPECT_EQ(surface->GetPresentCount(), 2);
    EXPECT_EQ(surface->GetPresentedArea(), 30 * 5 + 8 * 8 + 4 * 4);
    EXPECT_EQ(surface->TakePresentedBounds(), RectT<int32_t>(5, 20, 103, 48));
    EXPECT_TRUE(surface->TakePresentedBounds().IsEmpty());

    const RectT<int32_t> third[] = {{150, 90, 10, 10}};
    surface->Present(pixels.data(), 200 * 4, 200, 100, third, 1);
    EXPECT_EQ(surface->TakePresentedBounds(), RectT<int32_t>(150, 90, 10, 10));
    EXPECT_EQ(state->presented.size(), 5u);
}

} // namespace WindowsTest
