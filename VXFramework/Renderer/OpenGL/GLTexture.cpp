/*
 * Loads images into power-of-two OpenGL textures and draws them as textured quads. LoadBitmap
 * turns a bitmap's pixel data into a pixel image and passes it to LoadImage. LoadImage names and
 * configures the texture, shrinks its size through FitProxySize until the driver's proxy accepts
 * it, allocates storage, stretches the image when needed and uploads it. The image, scaled and
 * texture sizes recorded there give the texture-coordinate ratio used by DrawQuad, AddQuad and
 * DrawQuads, and CanDraw gates all three. IsOpaque and GetRowCopyTexture later read the kept
 * bitmap's pixels, each keeping its answer after the first call.
 */
#include "VXFramework/Renderer/OpenGL/GLTexture.h"

#include "VXFramework/Renderer/BitmapData.h"

#include <algorithm>

namespace VX
{

namespace
{

// Doubles from 1 until it reaches v or the limit: v 300 with limit 16384 gives 512, v 0.5 gives 1,
// and v 20000 stops at 16384.
int32_t PowerOfTwoAtLeast(float v, int32_t limit)
{
    int32_t p = 1;
    while (float(p) < v && p < limit)
        p *= 2;
    return p;
}

} // namespace

LGLTexture::~LGLTexture()
{
    // The row-copy texture goes first; glIsTexture skips a name that the current context does not
    // hold as a texture.
    if (m_rowCopy && glIsTexture(m_rowCopy))
        glDeleteTextures(1, &m_rowCopy);
    m_rowCopy = 0;
    if (IsValid())
    {
        const GLuint name = GLuint(m_name);
        glDeleteTextures(1, &name);
    }
    // -1 means no name, so IsValid and CanDraw answer false from here on.
    m_name = -1;
}

bool LGLTexture::IsValid() const
{
    // The negative default means no name was generated, and name 0 is never a texture.
    return m_name > 0 && glIsTexture(GLuint(m_name));
}

int32_t LGLTexture::GetMaxTextureSize()
{
    // Shared by every texture once a query succeeds; a query giving 0 or less returns MaxSide
    // without storing it, so the next call asks again.
    static int32_t size = 0;
    if (size == 0)
    {
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        DrainGLErrors();
        if (value <= 0)
            return MaxSide;
        size = std::min<int32_t>(value, MaxSide);
    }
    return size;
}

float LGLTexture::FitProxySize(int32_t& width, int32_t& height, GLint internalFormat, GLenum format,
                               GLenum type)
{
    if (!IsValid())
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_name = int32_t(name);
        glBindTexture(m_target, name);
    }
    // Earlier errors are cleared so the glGetError below reflects only the proxy call.
    DrainGLErrors();
    float factor = 1.0f;
    const int32_t limit = GetMaxTextureSize();
    // Halves both sides together until the proxy accepts or a side reaches 1, and a side above the
    // limit is never probed: 32768 x 1024 with limit 16384 becomes 16384 x 512 with factor 2, and
    // only then is probed.
    while (width > 1 && height > 1)
    {
        if (width <= limit && height <= limit)
        {
            glTexImage2D(GL_PROXY_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
            const GLenum error = glGetError();
            GLint proxyWidth = 0;
            glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxyWidth);
            // A refused proxy reads back a width of 0, often without an error.
            if (error == GL_NO_ERROR && proxyWidth != 0)
                break;
        }
        width /= 2;
        height /= 2;
        factor *= 2.0f;
    }
    DrainGLErrors();
    return factor;
}

void LGLTexture::LoadImage(LGLPixelImage& image, GLint internalFormat, int32_t flags, float scale)
{
    if (!IsValid())
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_name = int32_t(name);
    }
    glBindTexture(m_target, GLuint(m_name));
    // Alpha-only internal formats upload one byte per pixel whatever the image's own format;
    // four-byte pixels are converted to match further down.
    const bool alpha = internalFormat == GL_ALPHA8 || internalFormat == GL_ALPHA4;
    const GLenum format = alpha ? GL_ALPHA : image.GetFormat();
    const GLenum type = alpha ? GL_UNSIGNED_BYTE : image.GetType();

    m_imageWidth = float(image.GetWidth());
    m_imageHeight = float(image.GetHeight());
    // A scale of 0 or less counts as 1. Source rectangles are given in scaled units: a 200-pixel
    // image at scale 2 has a scaled width of 100, and source x 100 reaches image pixel 200.
    const float s = scale > 0.0f ? scale : 1.0f;
    m_scaledWidth = m_imageWidth / s;
    m_scaledHeight = m_imageHeight / s;
    // Starts at the smallest power of two holding the image, capped at MaxSide; FitProxySize may
    // halve it further.
    int32_t width = PowerOfTwoAtLeast(m_imageWidth, MaxSide);
    int32_t height = PowerOfTwoAtLeast(m_imageHeight, MaxSide);

    const bool nearest = flags & Nearest;
    const bool mipmaps = flags & Mipmaps;
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER,
                    nearest ? (mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST)
                            : (mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // Clamped to the edge texels, not the border colour: a picture filling the texture must not
    // blend its edge with black.
    glTexParameteri(m_target, GL_TEXTURE_WRAP_S, (flags & Repeat) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_T, (flags & Repeat) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    DrainGLErrors();

    // Storage is allocated empty at the final size; the pixels follow after any stretching.
    const float factor = FitProxySize(width, height, internalFormat, format, type);
    glBindTexture(m_target, GLuint(m_name));
    glTexImage2D(m_target, 0, internalFormat, width, height, 0, format, type, nullptr);
    DrainGLErrors();
    m_textureWidth = float(width);
    m_textureHeight = float(height);

    // Scaled to the texture when it must wrap cleanly, was shrunk, or is larger than any texture.
    const bool larger = m_imageWidth > float(width) || m_imageHeight > float(height);
    if ((factor > 1.0f || (flags & Repeat) || larger) &&
        (float(width) != m_imageWidth || float(height) != m_imageHeight))
    {
        if (image.ScaleTo(width, height))
        {
            m_imageWidth = float(width);
            m_imageHeight = float(height);
        }
    }
    if (alpha && image.GetBytesPerPixel() == 4)
        image.ConvertToAlpha();
    // The upload happens only when the image fits; an image larger than the texture whose stretch
    // failed leaves the storage empty.
    if (image.GetWidth() <= width && image.GetHeight() <= height)
        image.Upload(m_target, internalFormat, mipmaps, width, height);
}

void LGLTexture::LoadBitmap(const ConstRCPtr<LBitmap>& bitmap)
{
    // The bitmap is kept, even when null, for IsOpaque and GetRowCopyTexture to read its pixels
    // later.
    m_bitmap = bitmap;
    if (!bitmap)
        return;
    const RCPtr<LBitmapData> data = bitmap->GetBitmapData();
    Image* source = bitmap->GetImage();
    m_generation = source ? source->GetGeneration() : 0;
    LGLPixelImage image;
    // The pixels are read as four-byte BGRA rows at the data's stride, starting from the first
    // pixel.
    if (data && data->GetWidth() > 0 && data->GetHeight() > 0)
        image.Set(data->GetPixelPtr(0, 0), data->GetStride(), 4, data->GetWidth(), data->GetHeight(), GL_BGRA,
                  GL_UNSIGNED_BYTE);
    LoadImage(image, GL_RGBA8, 0, 1.0f);
}

bool LGLTexture::IsOpaque()
{
    if (m_opaque < 0)
    {
        // Set to 0 before scanning, so a bitmap without pixel data counts as not opaque and is not
        // looked at again.
        m_opaque = 0;
        const RCPtr<LBitmapData> data = m_bitmap ? m_bitmap->GetBitmapData() : RCPtr<LBitmapData>();
        if (data && data->GetWidth() > 0 && data->GetHeight() > 0)
        {
            bool opaque = true;
            for (int32_t y = 0; y < data->GetHeight() && opaque; ++y)
            {
                const uint32_t* row = data->GetPixelPtr(0, y);
                // Each pixel of the row is ANDed in: the top byte stays 0xFF only if every pixel's
                // top byte is 0xFF, and one pixel with a smaller top byte ends the scan.
                uint32_t all = 0xFF000000u;
                for (int32_t x = 0; x < data->GetWidth(); ++x)
                    all &= row[x];
                opaque = (all & 0xFF000000u) == 0xFF000000u;
            }
            m_opaque = opaque ? 1 : 0;
        }
    }
    return m_opaque == 1;
}

GLuint LGLTexture::GetRowCopyTexture()
{
    // One attempt only: after a failure it keeps returning 0, and after a success it returns the
    // same name.
    if (m_rowCopyTried)
        return m_rowCopy;
    m_rowCopyTried = true;
    const RCPtr<LBitmapData> data = m_bitmap ? m_bitmap->GetBitmapData() : RCPtr<LBitmapData>();
    if (!data || !CanDraw())
        return 0;
    const int32_t w = data->GetWidth();
    const int32_t h = data->GetHeight();
    // Only an image this texture holds pixel for pixel: the copy must give what a quad would draw.
    if (w <= 0 || h <= 0 || float(w) != m_imageWidth || float(h) != m_imageHeight ||
        m_scaledWidth != m_imageWidth || m_scaledHeight != m_imageHeight || w > GetMaxTextureSize() ||
        h > GetMaxTextureSize())
        return 0;
    // Packs rows tightly in reverse order: source row y lands at row h-1-y, so the texture's first
    // row is the image's bottom row.
    std::vector<uint32_t> rows(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        std::copy_n(data->GetPixelPtr(0, y), w, rows.begin() + ptrdiff_t(size_t(h - 1 - y) * size_t(w)));
    DrainGLErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Complete without mipmaps, as copying asks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A row length of 0 makes GL read the buffer as tightly packed, w pixels per row.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Any error from the steps above deletes the new name and returns 0; m_rowCopyTried keeps it
    // from being tried again.
    if (glGetError() != GL_NO_ERROR)
    {
        DrainGLErrors();
        glDeleteTextures(1, &name);
        return 0;
    }
    m_rowCopy = name;
    return m_rowCopy;
}

bool LGLTexture::CanDraw() const
{
    // Every size must be positive, because AddQuad and DrawQuad divide by the scaled and texture
    // sizes.
    return m_name > 0 && m_textureWidth > 0 && m_textureHeight > 0 && m_scaledWidth > 0 && m_scaledHeight > 0;
}

void LGLTexture::AddQuad(QuadBatch& batch, float sl, float st, float sr, float sb, float tl, float tt,
                         float tr, float tb) const
{
    if (!CanDraw())
        return;
    // Image pixels to texture coordinates: through the scaled size, so an image stretched to the
    // texture is still addressed in its own pixels.
    const float u = m_imageWidth / (m_scaledWidth * m_textureWidth);
    const float v = m_imageHeight / (m_scaledHeight * m_textureHeight);
    // Corners are top-left, bottom-left, bottom-right, top-right, two floats each, in the same
    // order as DrawQuad.
    batch.texCoords.insert(batch.texCoords.end(),
                           {sl * u, st * v, sl * u, sb * v, sr * u, sb * v, sr * u, st * v});
    batch.vertices.insert(batch.vertices.end(), {tl, tt, tl, tb, tr, tb, tr, tt});
}

void LGLTexture::DrawQuads(QuadBatch& batch)
{
    if (batch.IsEmpty())
        return;
    // A texture that cannot draw still empties the batch, so its quads are never drawn by a later
    // call.
    if (CanDraw())
    {
        // Texturing and both client arrays are switched on only for this draw and switched off
        // again afterward.
        glEnable(m_target);
        glBindTexture(m_target, GLuint(m_name));
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, batch.vertices.data());
        glTexCoordPointer(2, GL_FLOAT, 0, batch.texCoords.data());
        // Each vertex takes two floats, so the vertex count is half the float count (four per
        // quad).
        glDrawArrays(GL_QUADS, 0, GLsizei(batch.vertices.size() / 2));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisable(m_target);
    }
    batch.Clear();
}

void LGLTexture::DrawQuad(float sl, float st, float sr, float sb, float tl, float tt, float tr, float tb)
{
    if (!CanDraw())
        return;
    const float u = m_imageWidth / (m_scaledWidth * m_textureWidth);
    const float v = m_imageHeight / (m_scaledHeight * m_textureHeight);
    glEnable(m_target);
    glBindTexture(m_target, GLuint(m_name));
    glBegin(GL_QUADS);
    glTexCoord2f(sl * u, st * v);
    glVertex2f(tl, tt);
    glTexCoord2f(sl * u, sb * v);
    glVertex2f(tl, tb);
    glTexCoord2f(sr * u, sb * v);
    glVertex2f(tr, tb);
    glTexCoord2f(sr * u, st * v);
    glVertex2f(tr, tt);
    glEnd();
    glDisable(m_target);
}

} // namespace VX
