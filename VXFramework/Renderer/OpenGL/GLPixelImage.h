#pragma once

#include "VXFramework/Renderer/OpenGL/GLHeaders.h"

#include <cstdint>
#include <vector>

namespace VX
{

// Pixels on their way into a texture: a description of rows somebody else owns, or rows of its
// own after a conversion or scaling. Movable, never copied, so owned rows are freed exactly once.
class LGLPixelImage
{
public:
    LGLPixelImage() = default;
    LGLPixelImage(const LGLPixelImage&) = delete;
    LGLPixelImage& operator=(const LGLPixelImage&) = delete;
    LGLPixelImage(LGLPixelImage&& other) noexcept { Move(other); }
    LGLPixelImage& operator=(LGLPixelImage&& other) noexcept
    {
        if (this != &other)
            Move(other);
        return *this;
    }

    // Frees owned rows and clears every field.
    void Release();
    // Takes the other's fields, leaving it clear.
    void Move(LGLPixelImage& other);
    // Describes rows that are not owned.
    void Set(const void* data, int32_t rowBytes, int32_t bytesPerPixel, int32_t width, int32_t height,
             GLenum format, GLenum type);

    // 8-bit alpha of w x h from a 32-bit ARGB image: 0 for the pixel 0, else 255 minus its luminance
    // (0.59 G + 0.30 R + 0.11 B). False (nothing changed) when the source is not 32-bit.
    bool ConvertToAlpha(int32_t w, int32_t h, const LGLPixelImage& source);
    bool ConvertToAlpha();
    // The source scaled to w x h with gluScaleImage (a GL context must be current).
    bool ScaleTo(int32_t w, int32_t h, const LGLPixelImage& source);
    bool ScaleTo(int32_t w, int32_t h);
    // Into level 0 of the bound texture at (0, 0), or as a full mipmap chain. A texture larger than
    // the image (textureWidth x textureHeight) gets the image's last column and row once more just
    // past it, so filtering at the image's edge blends the edge with itself, never with the unused rest.
    void Upload(GLenum target, GLint internalFormat, bool mipmaps, int32_t textureWidth = 0,
                int32_t textureHeight = 0) const;

    GLenum GetFormat() const { return m_format; }
    GLenum GetType() const { return m_type; }
    bool OwnsData() const { return m_ownsData; }
    const uint8_t* GetData() const { return m_data; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetRowBytes() const { return m_rowBytes; }
    int32_t GetBytesPerPixel() const { return m_bytesPerPixel; }

private:
    void SetUnpack() const;

    GLenum m_format = 0;
    GLenum m_type = 0;
    bool m_ownsData = false;
    const uint8_t* m_data = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowBytes = 0;
    int32_t m_bytesPerPixel = 0;
    std::vector<uint8_t> m_storage;
};

} // namespace VX
