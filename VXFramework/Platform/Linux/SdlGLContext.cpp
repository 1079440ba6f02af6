/*
 * Creates an OpenGL 2.1 compatibility context on an SDL window made with SDL_WINDOW_OPENGL, and
 * lets other such windows draw with the same context. SetWindowAttributes has to run before the
 * window is created, because it fixes the pixel format that the window is made with. Every object
 * for one context holds the same shared_ptr, and the context is deleted when the last of those
 * objects goes. MakeCurrent binds the context to this object's own window, and Present swaps that
 * window's buffers.
 */
#include "VXFramework/Platform/Linux/SdlGLContext.h"

namespace VX::Platform
{

void SdlGLContext::SetWindowAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // With no alpha, depth or stencil bits, the window's framebuffer has colour only.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<SdlGLContext> SdlGLContext::Create(SDL_Window* window, std::string& error)
{
    // A null window fails the same way as a window made without OpenGL.
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
    {
        error = "the window was not made for OpenGL";
        return nullptr;
    }
    // These attributes are global SDL state that SDL_GL_CreateContext reads, so they are set again
    // right before each creation.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
    {
        error = SDL_GetError();
        return nullptr;
    }
    // Presenting must not wait for the display.
    SDL_GL_SetSwapInterval(0);
    // Deleted with the last window's object; SDL lets it go from the thread first when current.
    std::shared_ptr<SDL_GLContext> shared(new SDL_GLContext(context),
                                          [](SDL_GLContext* handle)
                                          {
                                              // The handle is heap-held so that the shared_ptr can
                                              // own it; the deleter frees both the GL context and
                                              // the box around it.
                                              SDL_GL_DeleteContext(*handle);
                                              delete handle;
                                          });
    return std::unique_ptr<SdlGLContext>(new SdlGLContext(window, std::move(shared)));
}

std::unique_ptr<SdlGLContext> SdlGLContext::Share(const SdlGLContext& context, SDL_Window* window,
                                                  std::string& error)
{
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
    {
        error = "the window was not made for OpenGL";
        return nullptr;
    }
    // Sharing an empty object gives an error rather than another empty object.
    if (!context.m_context)
    {
        error = "the context is gone";
        return nullptr;
    }
    // The shared_ptr is copied, so the context now lives until this new object is gone too.
    return std::unique_ptr<SdlGLContext>(new SdlGLContext(window, context.m_context));
}

SdlGLContext::~SdlGLContext()
{
    // Its window goes after it: the context must not stay current on it.
    if (m_context && SDL_GL_GetCurrentContext() == *m_context && SDL_GL_GetCurrentWindow() == m_window)
        SDL_GL_MakeCurrent(m_window, nullptr);
}

bool SdlGLContext::MakeCurrent()
{
    if (!m_context)
        return false;
    // Skips the SDL call when this context is already current on this window.
    if (SDL_GL_GetCurrentContext() == *m_context && SDL_GL_GetCurrentWindow() == m_window)
        return true;
    if (SDL_GL_MakeCurrent(m_window, *m_context) != 0)
    {
        // The error is kept for GetLastError.
        m_error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlGLContext::Present()
{
    SDL_GL_SwapWindow(m_window);
}

void SdlGLContext::GetDrawableSize(int32_t& width, int32_t& height) const
{
    int w = 0, h = 0;
    // This is the drawable's size in pixels, which can differ from the window's size on a scaled
    // display.
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    width = w;
    height = h;
}

} // namespace VX::Platform
