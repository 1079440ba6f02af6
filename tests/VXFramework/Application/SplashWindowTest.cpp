/*
 * Covers the progress arithmetic of the splash, the single drawing thread of the splash window as
 * seen through a fake surface, and the blending of picture and progress bar into one frame.
 * FakeSurface stores the last Paint under a mutex and notifies a condition variable, so the test
 * can wait for the thread's draw instead of sleeping.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "VXFramework/Application/SplashProgress.h"
#include "VXFramework/Application/SplashWindow.h"
#include "VXFramework/Platform/Linux/X11SplashSurface.h"
#include "VXFramework/System/DebugOutput.h"

namespace VX
{
namespace
{

// 8 seconds makes 32 ticks, 4 per second. The step is 100 / 32 = 3, so the animation ends at 32 *
// 3 = 96. From 20 to 40 over 2 s, the step is 20 / 8 = 2, ending at 20 + 16 = 36. With 0 s the
// position jumps straight to the end, and an end of 300 is held to 100.
TEST(SplashProgress, AnimationSteps)
{
    struct Case
    {
        int32_t start, end, seconds;
        int32_t step, ticks, last;
    } cases[] = {
        {0, 100, 8, 3, 32, 96},  // 100 / 32 = 3, 32 steps
        {0, 100, 1, 25, 4, 100}, //
        {20, 40, 2, 2, 8, 36},   //
        {0, 100, 0, 0, 0, 100},  // less than a second: the end at once
        {-50, 300, 0, 0, 0, 100},
    };
    for (const Case& c : cases)
    {
        SplashProgress progress;
        progress.Animate(c.start, c.end, c.seconds);
        EXPECT_EQ(progress.GetStep(), c.step);
        int32_t ticks = 0;
        while (progress.IsAnimating())
        {
            progress.Tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks) << c.start << " " << c.end << " " << c.seconds;
        EXPECT_EQ(progress.GetPosition(), c.last) << c.start << " " << c.end << " " << c.seconds;
        // Once the animation is over, Tick reports that nothing moved.
        EXPECT_FALSE(progress.Tick());
    }
}

// SetPosition ends a running animation, and positions are held to at most 100.
TEST(SplashProgress, SetPositionStopsTheAnimation)
{
    SplashProgress progress;
    progress.Animate(0, 100, 8);
    progress.Tick();
    progress.SetPosition(70);
    EXPECT_FALSE(progress.IsAnimating());
    EXPECT_FALSE(progress.Tick());
    EXPECT_EQ(progress.GetPosition(), 70);
    progress.SetPosition(500);
    EXPECT_EQ(progress.GetPosition(), 100);
}

// Records what the splash thread draws.
struct Recording
{
    std::mutex lock;
    std::condition_variable changed;
    int opened = 0;
    int closed = 0;
    int lastPosition = -1;
    bool lastBar = false;

    // Waits up to 10 s for a bar painted at the given position. It returns false on time-out, so a
    // lost draw fails the test instead of hanging it.
    bool WaitFor(int position)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::seconds(10),
                                [&] { return lastBar && lastPosition == position; });
    }
};

class FakeSurface : public Platform::ISplashSurface
{
public:
    explicit FakeSurface(Recording& r) : m_r(r) {}
    bool Open(const Platform::PixelImage&, const std::string&) override
    {
        std::lock_guard<std::mutex> l(m_r.lock);
        ++m_r.opened;
        return true;
    }
    int GetEventDescriptor() const override { return -1; }
    void ProcessEvents() override {}
    void Paint(bool bar, int32_t position) override
    {
        std::lock_guard<std::mutex> l(m_r.lock);
        m_r.lastBar = bar;
        m_r.lastPosition = position;
        m_r.changed.notify_all();
    }
    void Close() override
    {
        std::lock_guard<std::mutex> l(m_r.lock);
        ++m_r.closed;
    }
    void GetBounds(int32_t&, int32_t&, int32_t&, int32_t&) const override {}

private:
    Recording& m_r;
};

// 8 x 4 = 32 pixels, all in one opaque color.
Platform::PixelImage Picture()
{
    Platform::PixelImage image;
    image.width = 8;
    image.height = 4;
    image.pixels.assign(32, 0xFF102030);
    return image;
}

// The second Start must not make another surface. Stop closes the single surface once and hides
// the splash.
TEST(SplashWindow, RunsOneThreadAndStopsIt)
{
    Recording recording;
    int made = 0;
    {
        LSplashWindow splash(
            [&]
            {
                ++made;
                return std::make_unique<FakeSurface>(recording);
            });
        splash.SetImage(Picture());
        splash.Start();
        splash.Start();
        EXPECT_TRUE(splash.IsShown());
        // Painting happens on the splash thread, so the test waits for the draw.
        splash.SetProgress(40);
        EXPECT_TRUE(recording.WaitFor(40));
        // An animation of less than a second goes to its end at once.
        splash.AnimateProgress(0, 90, 0);
        EXPECT_TRUE(recording.WaitFor(90));
        splash.Stop();
        EXPECT_FALSE(splash.IsShown());
        EXPECT_EQ(recording.closed, 1);
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(recording.opened, 1);
}

// No image is set, so the factory is never called and nothing is shown.
TEST(SplashWindow, WithoutPictureShowsNothingAndDoesNotWait)
{
    int made = 0;
    LSplashWindow splash(
        [&]
        {
            ++made;
            return std::unique_ptr<Platform::ISplashSurface>();
        });
    // Start waits for the thread's word that it has begun, and says so when that never came: the
    // thread gives it at once when it has nothing to show (a timing check would depend on the
    // machine's speed).
    std::mutex lock;
    std::string said;
    DebugOutput::Reset();
    DebugOutput::SetDebuggerSink(
        [&](std::string_view text)
        {
            std::lock_guard<std::mutex> guard(lock);
            said.append(text);
        });
    splash.Start();
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(said.find("Error starting SplashThread"), std::string::npos) << said;
    }
    DebugOutput::SetDebuggerSink(nullptr);
    EXPECT_FALSE(splash.IsShown());
    EXPECT_EQ(made, 0);
    splash.SetProgress(10); // lost, harmlessly
    splash.Stop();
}

// Alpha 0x80 black over white leaves 255 * 127 / 255 = 127, which is 0x7F in each channel.
TEST(SplashWindow, ComposedPictureAndBar)
{
    Platform::PixelImage image;
    image.width = 100;
    image.height = 40;
    image.pixels.assign(4000, 0x80000000); // half-transparent black over the white window
    std::vector<uint32_t> frame;
    Platform::X11SplashSurface::Compose(image, true, 50, frame);
    EXPECT_EQ(frame[0], 0xFF7F7F7Fu); // 127 of 255 white left
    // Bar at x 4, y 20, 92 x 16: frame, then 90 inner pixels of which 45 are filled.
    EXPECT_EQ(frame[20 * 100 + 4], 0xFFBCBCBCu);
    // Row 28 is inside the bar. The inner pixels start at x 5, and 50 % of 90 is 45, so x 5 to 49
    // are filled.
    EXPECT_EQ(frame[28 * 100 + 5], 0xFF06B025u);
    EXPECT_EQ(frame[28 * 100 + 49], 0xFF06B025u);
    // x 50 is the first unfilled inner pixel.
    EXPECT_EQ(frame[28 * 100 + 50], 0xFFE6E6E6u);
    Platform::X11SplashSurface::Compose(image, false, 50, frame);
    // With the bar off, the same pixel shows only the blended picture.
    EXPECT_EQ(frame[28 * 100 + 5], 0xFF7F7F7Fu);
}

} // namespace
} // namespace VX
