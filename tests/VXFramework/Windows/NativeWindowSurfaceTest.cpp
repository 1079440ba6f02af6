#include "WindowsTestSupport.h"

#include "VXFramework/Windows/NativeWindowSurface.h"
#include "VXFramework/Windows/OSWindow.h"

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

// A GL context of the fakes: it tells which context it shares and whether its window was still
// there when it went.
struct FakeGLContext : Platform::IGLContext
{
    FakeGLContext(std::shared_ptr<FakeNativeWindow::State> window, const Platform::IGLContext* shares,
                  std::vector<std::string>& log)
        : window(std::move(window)), shares(shares), log(log)
    {
        log.push_back(shares ? "shared" : "made");
    }
    ~FakeGLContext() override
    {
        log.push_back(window->alive ? "gone before its window" : "gone after its window");
    }
    bool MakeCurrent() override { return true; }
    void Present() override {}
    bool HasSurface() const override { return true; }
    void GetDrawableSize(int32_t& width, int32_t& height) const override { width = height = 0; }
    std::string GetLastError() const override { return std::string(); }

    std::shared_ptr<FakeNativeWindow::State> window;
    const Platform::IGLContext* shares;
    std::vector<std::string>& log;
};

// A fake window made for OpenGL.
class FakeGLWindow : public FakeNativeWindow
{
public:
    FakeGLWindow(std::shared_ptr<State> state, std::vector<std::string>& log)
        : FakeNativeWindow(Platform::NativeWindowOptions(), state), m_state(state), m_log(log)
    {
    }
    std::unique_ptr<Platform::IGLContext> CreateGLContext() override
    {
        return std::make_unique<FakeGLContext>(m_state, nullptr, m_log);
    }
    std::unique_ptr<Platform::IGLContext> ShareGLContext(Platform::IGLContext& context) override
    {
        return std::make_unique<FakeGLContext>(m_state, &context, m_log);
    }

private:
    std::shared_ptr<State> m_state;
    std::vector<std::string>& m_log;
};

// A window made for OpenGL hands the renderer its context: its own, made once, or the renderer's
// context of another window, never a second one; the context goes before the window does.
TEST(NativeWindowSurface, GivesOneGLContextAndLetsItGoBeforeItsWindow)
{
    std::vector<std::string> log;
    auto mainState = std::make_shared<FakeNativeWindow::State>();
    auto otherState = std::make_shared<FakeNativeWindow::State>();
    {
        FakeGLWindow mainWindow(mainState, log);
        FakeGLWindow otherWindow(otherState, log);
        const RCPtr<LNativeWindowSurface> main(new LNativeWindowSurface(&mainWindow));
        const RCPtr<LNativeWindowSurface> other(new LNativeWindowSurface(&otherWindow));
        Platform::IGLContext* own = main->GetGLContext();
        ASSERT_TRUE(own);
        EXPECT_EQ(main->GetGLContext(), own);
        Platform::IGLContext* shared = other->ShareGLContext(*own);
        ASSERT_TRUE(shared);
        EXPECT_EQ(static_cast<FakeGLContext*>(shared)->shares, own);
        EXPECT_EQ(other->ShareGLContext(*own), shared);
        EXPECT_EQ(other->GetGLContext(), shared);
        // Another renderer's context cannot come in: the surface draws with the one it has.
        FakeGLContext stranger(otherState, nullptr, log);
        EXPECT_EQ(other->ShareGLContext(stranger), nullptr);
        EXPECT_EQ((std::vector<std::string>{"made", "shared", "made"}), log);
        log.clear();
        other->Detach();
        EXPECT_EQ(other->GetGLContext(), nullptr);
        EXPECT_EQ((std::vector<std::string>{"gone before its window"}), log);
        log.clear();
    }
    // The window of an OSWindow goes after its context, whoever still holds its surface.
    log.clear();
    RCPtr<LNativeWindowSurface> kept;
    {
        auto window = std::make_unique<FakeGLWindow>(mainState, log);
        mainState->alive = true;
        OSWindow os(std::move(window), nullptr);
        ASSERT_TRUE(os.GetSurface()->GetGLContext());
        kept = os.GetSurface();
    }
    EXPECT_FALSE(mainState->alive);
    EXPECT_EQ((std::vector<std::string>{"made", "gone before its window"}), log);
    EXPECT_EQ(kept->GetGLContext(), nullptr);
}

} // namespace WindowsTest
