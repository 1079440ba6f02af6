#pragma once

#include <cstdint>
#include <string>

namespace VX::Platform
{

// An OpenGL rendering context (compatibility profile) with the surface it draws to: a window's, or
// none for a context made only to draw into framebuffer objects. User-interface thread only.
class IGLContext
{
public:
    virtual ~IGLContext() = default;
    // Makes the context current on the calling thread; false (reason in GetLastError) on failure.
    virtual bool MakeCurrent() = 0;
    // Shows what was drawn into the default framebuffer; nothing without a surface.
    virtual void Present() = 0;
    // Whether the context has a default framebuffer to draw into and present.
    virtual bool HasSurface() const = 0;
    // The default framebuffer's size in pixels (0 x 0 without a surface).
    virtual void GetDrawableSize(int32_t& width, int32_t& height) const = 0;
    virtual std::string GetLastError() const = 0;
};

// Something the OpenGL renderer can draw into: it hands out its context. A window surface that
// implements this can be given to renderer kind 0.
class IGLContextProvider
{
public:
    virtual ~IGLContextProvider() = default;
    // Null when no context can be had; the provider keeps the context alive while it lives.
    virtual IGLContext* GetGLContext() = 0;
    // The given context drawing into this surface (a renderer that serves several windows has one
    // context); null when the surface cannot take it. The provider keeps it as its context.
    virtual IGLContext* ShareGLContext(IGLContext&) { return nullptr; }
};

} // namespace VX::Platform
