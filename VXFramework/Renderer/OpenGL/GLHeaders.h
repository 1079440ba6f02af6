#pragma once

// OpenGL 1.x with the framebuffer-object entry points, through the GL dispatch library, and GLU.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

namespace VX
{

// Reads and drops pending GL errors. Bounded: a lost context can report an error on every read.
inline void DrainGLErrors()
{
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
}

} // namespace VX
