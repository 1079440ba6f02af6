/*
 * Holds pixel rows headed for a GL texture: either borrowed through Set, or owned in m_storage
 * after ConvertToAlpha or ScaleTo. Each conversion builds a fresh result and Moves it in, so this
 * image is unchanged on failure. The in-place overloads move *this aside first and move it back
 * when the conversion fails. Upload derives the unpack state from the row layout and afterwards
 * sets row length back to 0 and alignment to 1.
 */
#include "VXFramework/Renderer/OpenGL/GLPixelImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VX
{

void LGLPixelImage::Release()
{
    m_storage.clear();
    // shrink_to_fit releases the memory, not only the size.
    m_storage.shrink_to_fit();
    m_format = m_type = 0;
    m_ownsData = false;
    m_data = nullptr;
    m_width = m_height = m_rowBytes = m_bytesPerPixel = 0;
}

void LGLPixelImage::Move(LGLPixelImage& other)
{
    Release();
    m_format = other.m_format;
    m_type = other.m_type;
    m_ownsData = other.m_ownsData;
    m_width = other.m_width;
    m_height = other.m_height;
    m_rowBytes = other.m_rowBytes;
    m_bytesPerPixel = other.m_bytesPerPixel;
    m_storage = std::move(other.m_storage);
    // A moved vector keeps its buffer, so an owned pointer is taken from the new storage; a
    // borrowed pointer is copied as is.
    m_data = m_ownsData ? m_storage.data() : other.m_data;
    other.m_storage.clear();
    other.Release();
}

void LGLPixelImage::Set(const void* data, int32_t rowBytes, int32_t bytesPerPixel, int32_t width,
                        int32_t height, GLenum format, GLenum type)
{
    Release();
    m_data = static_cast<const uint8_t*>(data);
    m_rowBytes = rowBytes;
    m_bytesPerPixel = bytesPerPixel;
    m_width = width;
    m_height = height;
    m_format = format;
    m_type = type;
}

bool LGLPixelImage::ConvertToAlpha(int32_t w, int32_t h, const LGLPixelImage& source)
{
    // Only 4-byte pixels are accepted; a width or height of 0 yields an empty owned image.
    if (source.m_bytesPerPixel != 4 || w < 0 || h < 0)
        return false;
    LGLPixelImage result;
    result.m_format = GL_ALPHA;
    result.m_type = GL_UNSIGNED_BYTE;
    result.m_bytesPerPixel = 1;
    result.m_width = w;
    result.m_height = h;
    // Rows are padded to a multiple of 4 bytes; for example, width 10 gives 12.
    result.m_rowBytes = (w + 3) & ~3;
    result.m_ownsData = true;
    result.m_storage.assign(size_t(result.m_rowBytes) * size_t(h), 0);
    result.m_data = result.m_storage.data();
    // Where w or h exceeds the source, the extra area stays 0.
    const int32_t rows = std::min(h, source.m_height);
    const int32_t columns = std::min(w, source.m_width);
    for (int32_t y = 0; y < rows && source.m_data; ++y)
    {
        const uint8_t* in = source.m_data + size_t(y) * size_t(source.m_rowBytes);
        uint8_t* out = result.m_storage.data() + size_t(y) * size_t(result.m_rowBytes);
        for (int32_t x = 0; x < columns; ++x)
        {
            uint32_t p;
            // memcpy avoids an unaligned read; the channels are taken by shifting the 32-bit
            // value, and its top byte is ignored.
            std::memcpy(&p, in + size_t(x) * 4, 4);
            if (p == 0)
            {
                out[x] = 0;
                continue;
            }
            const double r = double((p >> 16) & 0xFF);
            const double g = double((p >> 8) & 0xFF);
            const double b = double(p & 0xFF);
            // For example, 0x0000FF00 gives g 255 and trunc(150.45) = 150, so the alpha is 105;
            // 0xFF000000 gives luminance 0, so 255.
            const int32_t luminance = int32_t(std::trunc(0.59 * g + 0.30 * r + 0.11 * b));
            out[x] = uint8_t(~luminance & 0xFF);
        }
    }
    Move(result);
    return true;
}

bool LGLPixelImage::ConvertToAlpha()
{
    // The image moves into source so the conversion can write its result back into *this.
    LGLPixelImage source(std::move(*this));
    if (ConvertToAlpha(source.m_width, source.m_height, source))
        return true;
    Move(source);
    return false;
}

void LGLPixelImage::SetUnpack() const
{
    // bpp falls back to 1 so the division below cannot be by zero.
    const int32_t bpp = m_bytesPerPixel > 0 ? m_bytesPerPixel : 1;
    // Row length counts pixels; for example, 1536 row bytes at 3 bytes per pixel gives 512.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_rowBytes / bpp);
    const int32_t rest = m_rowBytes % bpp;
    int32_t alignment = 1;
    // A remainder of 0 leaves 1. A remainder of 2 doubles 1 to 2 and then to 4; a remainder of 1
    // gives 2.
    while (rest != 0 && alignment <= rest)
        alignment *= 2;
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

bool LGLPixelImage::ScaleTo(int32_t w, int32_t h, const LGLPixelImage& source)
{
    if (w <= 0 || h <= 0 || !source.m_data || source.m_bytesPerPixel <= 0)
        return false;
    LGLPixelImage result;
    result.m_format = source.m_format;
    result.m_type = source.m_type;
    result.m_bytesPerPixel = source.m_bytesPerPixel;
    result.m_width = w;
    result.m_height = h;
    // Padded to 4 bytes; for example, width 10 at 3 bytes per pixel gives 30, rounded to 32.
    result.m_rowBytes = (w * source.m_bytesPerPixel + 3) & ~3;
    result.m_ownsData = true;
    result.m_storage.assign(size_t(result.m_rowBytes) * size_t(h), 0);
    result.m_data = result.m_storage.data();
    source.SetUnpack();
    // Output rows are packed with 4-byte alignment, matching the padded row bytes of the result.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    const GLint status = gluScaleImage(source.m_format, source.m_width, source.m_height, source.m_type,
                                       source.m_data, w, h, result.m_type, result.m_storage.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    DrainGLErrors();
    // gluScaleImage returns 0 on success; otherwise the result is dropped and this image is
    // unchanged.
    if (status != 0)
        return false;
    Move(result);
    return true;
}

bool LGLPixelImage::ScaleTo(int32_t w, int32_t h)
{
    LGLPixelImage source(std::move(*this));
    if (ScaleTo(w, h, source))
        return true;
    Move(source);
    return false;
}

void LGLPixelImage::Upload(GLenum target, GLint internalFormat, bool mipmaps, int32_t textureWidth,
                           int32_t textureHeight) const
{
    if (!m_data || m_width <= 0 || m_height <= 0)
        return;
    SetUnpack();
    if (mipmaps)
        gluBuild2DMipmaps(target, internalFormat, m_width, m_height, m_format, m_type, m_data);
    else
    {
        glTexSubImage2D(target, 0, 0, 0, m_width, m_height, m_format, m_type, m_data);
        // The defaults of 0 mean the texture is not larger, so nothing is duplicated.
        const bool right = textureWidth > m_width;
        const bool below = textureHeight > m_height;
        if (right)
        {
            // Skipping m_width - 1 pixels makes each row of this one-column upload read that row's
            // last pixel.
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, m_width - 1);
            glTexSubImage2D(target, 0, m_width, 0, 1, m_height, m_format, m_type, m_data);
        }
        if (below)
        {
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            // Skipping to the last row makes the one-row upload repeat it just below the image.
            glPixelStorei(GL_UNPACK_SKIP_ROWS, m_height - 1);
            glTexSubImage2D(target, 0, 0, m_height, m_width, 1, m_format, m_type, m_data);
        }
        if (right && below)
        {
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, m_width - 1);
            // SKIP_ROWS is still m_height - 1 here, so the corner gets the last pixel of the last
            // row.
            glTexSubImage2D(target, 0, m_width, m_height, 1, 1, m_format, m_type, m_data);
        }
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
    // Restored on both branches, so later uploads start from row length 0 and alignment 1.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    DrainGLErrors();
}

} // namespace VX
