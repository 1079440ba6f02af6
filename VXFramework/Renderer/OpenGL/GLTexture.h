#pragma once

#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Renderer/Bitmap.h"
#include "VXFramework/Renderer/OpenGL/GLHeaders.h"
#include "VXFramework/Renderer/OpenGL/GLPixelImage.h"

#include <cstdint>
#include <vector>

namespace VX
{

// A texture made from a bitmap or a pixel image, drawn as textured quads. Its size is a power of
// two, the image sits in its top-left corner (or is scaled to fill it when it must wrap or does not
// fit), and texture coordinates carry the ratio. Needs the GL context current.
class LGLTexture : public virtual LRefCountedObject
{
public:
    enum Flags : int32_t
    {
        Nearest = 1, // else linear filtering
        Repeat = 2,  // else clamped
        Mipmaps = 4,
    };
    // The largest side a texture gets here.
    static constexpr int32_t MaxSide = 16384;

    LGLTexture() = default;
    LGLTexture(const LGLTexture&) = delete;
    LGLTexture& operator=(const LGLTexture&) = delete;
    ~LGLTexture() override;

    // The bitmap's whole image (its root's for a sub-bitmap), linear, clamped, no mipmaps.
    void LoadBitmap(const ConstRCPtr<LBitmap>& bitmap);
    void LoadImage(LGLPixelImage& image, GLint internalFormat, int32_t flags, float scale);
    // Halves the size until the driver accepts it; returns the shrink factor (1 when it fits).
    float FitProxySize(int32_t& width, int32_t& height, GLint internalFormat, GLenum format, GLenum type);
    // Draws the source rectangle (image pixels) onto the target rectangle; both left, top, right,
    // bottom.
    void DrawQuad(float sl, float st, float sr, float sb, float tl, float tt, float tr, float tb);

    // Quads to draw later in one call, each as DrawQuad would draw it: texture coordinates and
    // target corners, four of each per quad, in DrawQuad's corner order.
    struct QuadBatch
    {
        std::vector<float> texCoords;
        std::vector<float> vertices;
        bool IsEmpty() const { return vertices.empty(); }
        void Clear()
        {
            texCoords.clear();
            vertices.clear();
        }
    };
    // Adds a DrawQuad to batch; nothing when DrawQuad would draw nothing. The texture coordinates
    // are those of the texture as loaded now: draw the batch before the texture is loaded again.
    void AddQuad(QuadBatch& batch, float sl, float st, float sr, float sb, float tl, float tt, float tr,
                 float tb) const;
    // Draws every quad of batch with one bind and one draw call, then empties it.
    void DrawQuads(QuadBatch& batch);

    // The driver's largest texture side, at most MaxSide (asked once a context is current).
    static int32_t GetMaxTextureSize();

    int32_t GetName() const { return m_name; }
    // Whether the texture's name is still a texture of the current context.
    bool IsValid() const;
    float GetTextureWidth() const { return m_textureWidth; }
    float GetTextureHeight() const { return m_textureHeight; }
    float GetImageWidth() const { return m_imageWidth; }
    float GetImageHeight() const { return m_imageHeight; }
    // The image generation it was loaded from (bitmaps only).
    uint32_t GetGeneration() const { return m_generation; }

    // Whether every pixel of the loaded bitmap's image is opaque (worked out once, on first ask).
    bool IsOpaque();
    // A second texture of the bitmap's image, its exact size, rows bottom-up as a framebuffer holds
    // them, for copying pixels without drawing; made on first ask. 0 when the image is not held
    // whole, unscaled, in this texture.
    GLuint GetRowCopyTexture();

private:
    // Whether the texture has a name and an image to address.
    bool CanDraw() const;

    GLenum m_target = GL_TEXTURE_2D;
    int32_t m_name = -1;
    float m_textureWidth = 0;
    float m_textureHeight = 0;
    float m_imageWidth = 0;
    float m_imageHeight = 0;
    float m_scaledWidth = 0;
    float m_scaledHeight = 0;
    uint32_t m_generation = 0;
    ConstRCPtr<LBitmap> m_bitmap;
    int8_t m_opaque = -1; // -1 not yet known
    GLuint m_rowCopy = 0;
    bool m_rowCopyTried = false;
};

} // namespace VX
