#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "VXFramework/Platform/GLContext.h"

namespace VX::Platform
{

// An SDL OpenGL context (compatibility profile, 2.1 or later) on a window made with
// SDL_WINDOW_OPENGL. Presenting swaps the buffers without waiting for the vertical blank, so the
// user-interface thread never blocks in a paint.
//
// One SDL context can draw into several windows of the same pixel format: each window has an
// object of its own (Share) holding the context, which is deleted with the last of them.
class SdlGLContext : public IGLContext
{
public:
    // Null when SDL refuses; error tells why.
    static std::unique_ptr<SdlGLContext> Create(SDL_Window* window, std::string& error);
    // The context drawing into another window made with SDL_WINDOW_OPENGL; null (error tells
    // why) for a window not made for OpenGL.
    static std::unique_ptr<SdlGLContext> Share(const SdlGLContext& context, SDL_Window* window,
                                               std::string& error);
    // Sets the attributes that must be in force when an OpenGL window is created.
    static void SetWindowAttributes();

    SdlGLContext(const SdlGLContext&) = delete;
    SdlGLContext& operator=(const SdlGLContext&) = delete;
    ~SdlGLContext() override;

    bool MakeCurrent() override;
    void Present() override;
    bool HasSurface() const override { return true; }
    void GetDrawableSize(int32_t& width, int32_t& height) const override;
    std::string GetLastError() const override { return m_error; }

    SDL_GLContext GetHandle() const { return m_context ? *m_context : nullptr; }

private:
    SdlGLContext(SDL_Window* window, std::shared_ptr<SDL_GLContext> context)
        : m_window(window), m_context(std::move(context))
    {
    }

    SDL_Window* m_window;
    std::shared_ptr<SDL_GLContext> m_context;
    std::string m_error;
};

} // namespace VX::Platform
