#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "VXFramework/Application/SplashProgress.h"
#include "VXFramework/Platform/SplashSurface.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// A picture with a progress bar shown while the application starts, run on a thread of its own
// so that it stays alive while the user-interface thread is busy. The caller only posts messages
// to the thread; the thread owns the window.
class LSplashWindow
{
public:
    using SurfaceFactory = std::function<std::unique_ptr<Platform::ISplashSurface>()>;

    // factory null: the platform's splash surface.
    explicit LSplashWindow(SurfaceFactory factory = nullptr);
    LSplashWindow(const LSplashWindow&) = delete;
    LSplashWindow& operator=(const LSplashWindow&) = delete;
    // Stops the thread first.
    ~LSplashWindow();

    // Forgets picture and title (the thread must not run).
    void Init();
    // Keeps a copy of the picture, only when none is held yet.
    void SetImage(const Platform::PixelImage& image);
    void SetTitle(const String& title);
    // Starts the thread once and waits until its window is shown (at most 5000 ms). Without a
    // picture or a window the thread ends at once and Start returns without waiting.
    void Start();
    void SetProgress(int32_t position);
    void AnimateProgress(int32_t start, int32_t end, int32_t seconds);
    // Ends the thread and waits for it, then forgets picture and title.
    void Stop();

    bool IsShown() const;

private:
    struct Message
    {
        enum Kind
        {
            Position,
            Animate,
            Quit,
        } kind;
        int32_t a = 0;
        int32_t b = 0;
        int32_t c = 0;
    };

    void Post(const Message& message);
    void Run();

    SurfaceFactory m_factory;
    Platform::PixelImage m_image;
    std::string m_title;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};

    mutable std::mutex m_lock;
    std::condition_variable m_started;
    std::deque<Message> m_messages;
    bool m_startDone = false;
    bool m_shown = false;
};

} // namespace VX
