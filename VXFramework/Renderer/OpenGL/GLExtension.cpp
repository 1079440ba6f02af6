/*
 * Answers extension queries for the current GL context. GetGLExtensions joins the context's
 * extension names with spaces, and HasGLExtension searches such a list for a whole-word match.
 */
#include "VXFramework/Renderer/OpenGL/GLExtension.h"

#include "VXFramework/Renderer/OpenGL/GLHeaders.h"

namespace VX
{

bool HasGLExtension(const std::string& extensions, const std::string& name)
{
    if (name.empty() || name.find(' ') != std::string::npos)
        return false;
    size_t at = 0;
    while ((at = extensions.find(name, at)) != std::string::npos)
    {
        // A hit counts only with a space or the string's edge on both sides. So "GL_X" inside
        // "GL_X_Y" is passed over, and the search resumes past it.
        const bool starts = at == 0 || extensions[at - 1] == ' ';
        const size_t end = at + name.size();
        const bool ends = end == extensions.size() || extensions[end] == ' ';
        if (starts && ends)
            return true;
        at = end;
    }
    return false;
}

std::string GetGLExtensions()
{
    std::string list;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        if (const GLubyte* name = glGetStringi(GL_EXTENSIONS, GLuint(i)))
        {
            if (!list.empty())
                list += ' ';
            list += reinterpret_cast<const char*>(name);
        }
    }
    // When the indexed query yields nothing, the single string from glGetString is used instead.
    if (list.empty())
    {
        if (const GLubyte* all = glGetString(GL_EXTENSIONS))
            list = reinterpret_cast<const char*>(all);
    }
    DrainGLErrors();
    return list;
}

} // namespace VX
