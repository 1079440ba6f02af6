/*
 * Wraps a block of consecutive GL display list names. The names are obtained on the first
 * BeginList. Each list is compiled between BeginList and EndList and replayed with Call, and the
 * whole block is freed in the destructor. m_base stays -1 until a block has been obtained.
 */
#include "VXFramework/Renderer/OpenGL/GLDisplayList.h"

#include "VXFramework/Renderer/OpenGL/GLHeaders.h"

namespace VX
{

RCPtr<LGLDisplayList> LGLDisplayList::Create(int32_t count)
{
    if (count <= 0)
        return nullptr;
    return RCPtr<LGLDisplayList>(new LGLDisplayList(count));
}

LGLDisplayList::~LGLDisplayList()
{
    if (m_base > 0 && glIsList(GLuint(m_base)))
    {
        glDeleteLists(GLuint(m_base), m_count);
        DrainGLErrors();
    }
    m_base = -1;
}

VXRESULT LGLDisplayList::BeginList(int32_t index)
{
    if (m_base == -1)
    {
        const GLuint base = glGenLists(m_count);
        // glGenLists gives 0 when it cannot supply the range; mapping that to -1 makes later calls
        // return E_FAIL.
        m_base = base == 0 ? -1 : int32_t(base);
    }
    if (m_base == -1 || index < 0 || index >= m_count)
        return E_FAIL;
    glNewList(GLuint(m_base + index), GL_COMPILE);
    DrainGLErrors();
    return S_OK;
}

VXRESULT LGLDisplayList::EndList()
{
    if (m_base == -1)
        return E_FAIL;
    glEndList();
    DrainGLErrors();
    return S_OK;
}

VXRESULT LGLDisplayList::Call(int32_t first, int32_t count)
{
    if (m_base == -1)
        return E_FAIL;
    // The sum is taken in 64 bits so it cannot overflow. For example, m_count 4, first 3 and count
    // 2 gives 5 > 4, so E_INVALIDARG.
    if (first < 0 || count < 0 || int64_t(first) + count > m_count)
        return E_INVALIDARG;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!glIsList(GLuint(m_base + first + i)))
            return E_FAIL;
        glCallList(GLuint(m_base + first + i));
        DrainGLErrors();
    }
    return S_OK;
}

} // namespace VX
