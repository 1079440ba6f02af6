/*
 * Runs the splash picture on its own thread, which the caller drives only through a message queue
 * guarded by m_lock and a non-blocking wake pipe. Picture and title are set before Start and are
 * read by the thread without the lock, which is why the setters refuse while the thread runs.
 * Start waits on m_started until the thread reports whether its surface opened. The thread then
 * polls the pipe and the surface's events, applies posted positions and animations to a
 * SplashProgress and repaints, until Stop posts Quit and joins it.
 */
#include "VXFramework/Application/SplashWindow.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "VXFramework/System/DebugOutput.h"

namespace VX
{

LSplashWindow::LSplashWindow(SurfaceFactory factory) : m_factory(std::move(factory))
{
    // A null factory falls back to the platform's splash surface, so Run never calls an empty
    // function.
    if (!m_factory)
        m_factory = [] { return Platform::CreateSplashSurface(); };
}

LSplashWindow::~LSplashWindow()
{
    Stop();
}

void LSplashWindow::Init()
{
    if (m_thread.joinable())
        return;
    m_image = Platform::PixelImage();
    m_title.clear();
}

void LSplashWindow::SetImage(const Platform::PixelImage& image)
{
    if (m_image.IsEmpty() && !m_thread.joinable())
        m_image = image;
}

void LSplashWindow::SetTitle(const String& title)
{
    if (!m_thread.joinable())
        m_title = title.ToUTF8().GetData();
}

void LSplashWindow::Start()
{
    if (m_thread.joinable())
        return;
    // Without the wake pipe no thread starts, and Post and Stop then find no joinable thread.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_startDone = false;
        m_shown = false;
        m_messages.clear();
    }
    m_thread = std::thread(&LSplashWindow::Run, this);
    std::unique_lock<std::mutex> lock(m_lock);
    // On a time-out only a message is printed; the thread keeps running and later messages still
    // reach it.
    if (!m_started.wait_for(lock, std::chrono::milliseconds(5000), [this] { return m_startDone; }))
        DebugOutput::Print("Error starting SplashThread\n");
}

bool LSplashWindow::IsShown() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shown;
}

void LSplashWindow::Post(const Message& message)
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_messages.push_back(message);
    }
    const char byte = 1;
    // The pipe is non-blocking, so a full pipe does not block the caller; bytes already in the
    // pipe wake the thread, and it reads the whole queue.
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
}

void LSplashWindow::SetProgress(int32_t position)
{
    Post({Message::Position, position});
}

void LSplashWindow::AnimateProgress(int32_t start, int32_t end, int32_t seconds)
{
    Post({Message::Animate, start, end, seconds});
}

void LSplashWindow::Stop()
{
    if (m_thread.joinable())
    {
        Post({Message::Quit});
        // The thread always ends on the quit message, so it is waited for in full: the object
        // and its picture are never freed under a running thread.
        m_thread.join();
    }
    // Both pipe ends are closed only after the join, so the thread never polls a closed
    // descriptor.
    for (int& fd : m_wake)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    m_image = Platform::PixelImage();
    m_title.clear();
    std::lock_guard<std::mutex> lock(m_lock);
    m_shown = false;
}

void LSplashWindow::Run()
{
    // Without a picture no surface is made, open stays false, and Start's wait ends at once.
    std::unique_ptr<Platform::ISplashSurface> surface = m_image.IsEmpty() ? nullptr : m_factory();
    const bool open = surface && surface->Open(m_image, m_title);
    if (open)
        surface->Paint(false, 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_startDone = true;
        m_shown = open;
    }
    m_started.notify_all();
    if (!open)
        return;

    using Clock = std::chrono::steady_clock;
    SplashProgress progress;
    bool barVisible = false;
    Clock::time_point nextTick;
    bool running = true;
    while (running)
    {
        int timeout = -1;
        if (progress.IsAnimating())
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
            // A tick that is already due gives a zero time-out, so a loop running late catches up
            // one step per pass.
            timeout = int(std::max<int64_t>(0, left));
        }
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {surface->GetEventDescriptor(), POLLIN, 0}};
        ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
        char drain[64];
        // Drains every wake byte so that the next poll does not return at once; several posts then
        // count as one wake.
        while (::read(m_wake[0], drain, sizeof drain) > 0)
        {
        }
        std::deque<Message> messages;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Messages are handled outside the lock, so Post never waits for a paint.
            messages.swap(m_messages);
        }
        bool repaint = false;
        for (const Message& m : messages)
        {
            switch (m.kind)
            {
            case Message::Quit:
                running = false;
                break;
            case Message::Position:
                progress.SetPosition(m.a);
                barVisible = repaint = true;
                break;
            case Message::Animate:
                progress.Animate(m.a, m.b, m.c);
                // The first step of a new animation comes one full tick after the message.
                nextTick = Clock::now() + std::chrono::milliseconds(SplashProgress::TickMilliseconds);
                barVisible = repaint = true;
                break;
            }
        }
        if (!running)
            break;
        if (progress.IsAnimating() && Clock::now() >= nextTick)
        {
            progress.Tick();
            // Adding to the planned time rather than to now keeps the 250 ms cadence from
            // drifting.
            nextTick += std::chrono::milliseconds(SplashProgress::TickMilliseconds);
            repaint = true;
        }
        surface->ProcessEvents();
        if (repaint)
            surface->Paint(barVisible, progress.GetPosition());
    }
    surface->Close();
}

} // namespace VX
