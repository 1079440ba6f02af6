/*
 * Tests the OpenGL resource classes: texture sizing and upload, conversion of pixel images to
 * alpha, display list lifetime, extension-name matching and polygon tessellation. Tests that need
 * GL build a GLCanvas first and are skipped through VX_REQUIRE_GL when no context can be made.
 * Drawing tests bracket their calls with Start and Finish and then read the framebuffer back as a
 * Picture, top row first. LevelZero asks GL itself for a texture's size, so the checks cover what
 * the driver holds as well as what the wrapper reports.
 */
#include "GLTestSupport.h"

#include "VXFramework/Renderer/BitmapData.h"
#include "VXFramework/Renderer/OpenGL/GLDisplayList.h"
#include "VXFramework/Renderer/OpenGL/GLExtension.h"
#include "VXFramework/Renderer/OpenGL/GLPixelImage.h"
#include "VXFramework/Renderer/OpenGL/GLPolygon.h"
#include "VXFramework/Renderer/OpenGL/GLTexture.h"

#include <gtest/gtest.h>

namespace GLTest
{
namespace
{

struct TextureSize
{
    GLint width = 0;
    GLint height = 0;
};

// Binds the texture to GL_TEXTURE_2D and queries level 0, so it needs a current context and leaves
// that texture bound.
TextureSize LevelZero(const LGLTexture& texture)
{
    TextureSize size;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture.GetName()));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size.height);
    return size;
}

// A 100 x 60 image goes into the next power-of-two sizes, 128 x 64, and only its own corner is
// drawn.
TEST(GLResourceTest, BitmapsSitInTheCornerOfAPowerOfTwoTexture)
{
    GLCanvas c(128, 64);
    VX_REQUIRE_GL(c);
    RCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap(PointT<int32_t>(100, 60), RGBAColor(0xFF3366CCu));
    {
        LBitmapData data(bitmap, Image::LockReadWrite);
        *data.GetPixelPtr(99, 59) = 0xFFFF0000u; // the last pixel, where u = 100/128 and v = 60/64 end
    }
    LGLTexture texture;
    texture.LoadBitmap(bitmap);
    EXPECT_EQ(texture.GetTextureWidth(), 128.0f);
    EXPECT_EQ(texture.GetTextureHeight(), 64.0f);
    // The image width stays 100 while the texture width is 128, which is what keeps the drawn area
    // to the bitmap itself.
    EXPECT_EQ(texture.GetImageWidth(), 100.0f);
    const TextureSize size = LevelZero(texture);
    EXPECT_EQ(size.width, 128);
    EXPECT_EQ(size.height, 64);

    c.Start();
    texture.DrawQuad(0, 0, 100, 60, 0, 0, 100, 60);
    c.Finish();
    const Picture p = c.Pixels();
    EXPECT_EQ(p.At(0, 0), 0xFF3366CCu);
    EXPECT_EQ(p.At(99, 59), 0xFFFF0000u);
    EXPECT_EQ(p.At(100, 59), 0u); // nothing past the image
}

// In repeating mode the image itself is resampled to the power-of-two size (100 x 60 becomes 128 x
// 64), so it tiles with no padding.
TEST(GLResourceTest, RepeatingAndOversizedImagesAreScaledToTheirTexture)
{
    GLCanvas c(64, 64);
    VX_REQUIRE_GL(c);
    c.Start();
    std::vector<uint32_t> pixels(100 * 60, 0xFF00FF00u);
    LGLPixelImage repeating;
    // Row bytes are 400, that is 100 pixels of 4 bytes each.
    repeating.Set(pixels.data(), 400, 4, 100, 60, GL_BGRA, GL_UNSIGNED_BYTE);
    LGLTexture wrap;
    wrap.LoadImage(repeating, GL_RGBA8, LGLTexture::Repeat, 1.0f);
    EXPECT_EQ(wrap.GetImageWidth(), 128.0f);
    EXPECT_EQ(wrap.GetImageHeight(), 64.0f);
    EXPECT_EQ(repeating.GetWidth(), 128);
    // After the resampling, the image owns a new buffer rather than pointing into the caller's
    // vector.
    EXPECT_TRUE(repeating.OwnsData());

    // Wider than any texture: it gets the largest and is scaled into it, so it is not blank.
    std::vector<uint32_t> wide(20000 * 2, 0xFFFF0000u);
    LGLPixelImage image;
    image.Set(wide.data(), 80000, 4, 20000, 2, GL_BGRA, GL_UNSIGNED_BYTE);
    LGLTexture texture;
    texture.LoadImage(image, GL_RGBA8, 0, 1.0f);
    // A 20000-pixel width is capped at the smaller of 16384 and the driver's maximum texture size.
    EXPECT_EQ(texture.GetTextureWidth(), float(std::min(16384, LGLTexture::GetMaxTextureSize())));
    EXPECT_EQ(LevelZero(texture).width, int32_t(texture.GetTextureWidth()));
    texture.DrawQuad(0, 0, 20000, 2, 0, 0, 64, 8);
    c.Finish();
    const Picture p = c.Pixels();
    EXPECT_EQ(p.At(5, 2), 0xFFFF0000u);
    EXPECT_EQ(p.At(32, 4), 0xFFFF0000u);
}

TEST(GLResourceTest, LuminanceToAlpha)
{
    // Darker opaque pixels give more alpha: black gives 255, white 0, and any fully transparent
    // pixel 0; green is brighter than red, so it gets less.
    struct Case
    {
        uint32_t pixel;
        uint8_t alpha;
    } cases[] = {{0x00000000u, 0},   {0xFFFFFFFFu, 0},   {0xFF000000u, 255}, {0x00FFFFFFu, 0},
                 {0xFF808080u, 128}, {0xFFFF0000u, 179}, {0xFF00FF00u, 105}};
    std::vector<uint32_t> pixels;
    for (const Case& k : cases)
        pixels.push_back(k.pixel);
    LGLPixelImage image;
    image.Set(pixels.data(), int32_t(pixels.size() * 4), 4, int32_t(pixels.size()), 1, GL_BGRA,
              GL_UNSIGNED_BYTE);
    ASSERT_TRUE(image.ConvertToAlpha());
    EXPECT_EQ(image.GetFormat(), GLenum(GL_ALPHA));
    // Rows of one byte per pixel are padded to a multiple of 4: the 7 pixels here give 8 row
    // bytes.
    EXPECT_EQ(image.GetRowBytes(), (int32_t(pixels.size()) + 3) & ~3);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(int(image.GetData()[i]), int(cases[i].alpha)) << std::hex << cases[i].pixel;
    // An 8-bit image is not read as 32-bit pixels.
    std::vector<uint8_t> bytes(3, 9);
    LGLPixelImage gray;
    gray.Set(bytes.data(), 3, 1, 3, 1, GL_ALPHA, GL_UNSIGNED_BYTE);
    // A 1-byte-per-pixel image is refused and its data pointer is left on the caller's bytes.
    EXPECT_FALSE(gray.ConvertToAlpha());
    EXPECT_EQ(gray.GetData(), bytes.data());
}

// Create(0) yields nothing, and every call before a list has been recorded fails. Call(0, 2) asks
// for more lists than the one made, and dropping the last reference deletes the GL lists.
TEST(GLResourceTest, DisplayLists)
{
    GLCanvas c(8, 8);
    VX_REQUIRE_GL(c);
    EXPECT_FALSE(LGLDisplayList::Create(0));
    RCPtr<LGLDisplayList> list = LGLDisplayList::Create(1);
    EXPECT_EQ(list->Call(0, 1), E_FAIL); // nothing made yet
    EXPECT_EQ(list->EndList(), E_FAIL);
    ASSERT_EQ(list->BeginList(0), S_OK);
    EXPECT_EQ(list->EndList(), S_OK);
    EXPECT_EQ(list->Call(0, 1), S_OK);
    EXPECT_EQ(list->Call(0, 2), E_INVALIDARG);
    const GLuint base = GLuint(list->GetBase());
    list = nullptr;
    EXPECT_FALSE(glIsList(base));
}

// A name matches only as a whole space-separated word, so prefixes, suffixes, the empty name and
// names holding a space are all rejected.
TEST(GLResourceTest, ExtensionNamesAreWholeWords)
{
    struct Case
    {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {"GL_A WGL_ARB_pixel_format GL_B", "WGL_ARB_pixel_format", true},
        {"WGL_ARB_pixel_format", "WGL_ARB_pixel_format", true},
        {"WGL_ARB_pixel_format_float GL_B", "WGL_ARB_pixel_format", false},
        {"XWGL_ARB_pixel_format", "WGL_ARB_pixel_format", false},
        {"GL_A GL_B", "", false},
        {"GL_A GL_B", "GL_A GL_B", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(HasGLExtension(k.list, k.name), k.found) << k.list << " / " << k.name;
    GLCanvas c(8, 8);
    VX_REQUIRE_GL(c);
    // Makes the canvas context current before the extension string is read.
    c.surface->context.MakeCurrent();
    EXPECT_TRUE(HasGLExtension(GetGLExtensions(), "GL_ARB_framebuffer_object"));
}

// The vertex buffer size is shared by every CGLPolygon. It grows for the square and keeps that
// size through the later, smaller outlines.
TEST(GLResourceTest, TessellationFillsSimpleOutlinesAndTheBufferOnlyGrows)
{
    GLCanvas c(32, 32);
    VX_REQUIRE_GL(c);
    PolylineT<float> square;
    square.SetPoints({{2, 2}, {12, 2}, {12, 12}, {2, 12}});
    // Its edges cross and no vertices are made at crossings: GLU fills nothing.
    PolylineT<float> bowtie;
    bowtie.SetPoints({{16, 16}, {30, 30}, {30, 16}, {16, 30}});
    c.Start();
    glColor4f(1, 0, 0, 1);
    CGLPolygon polygon;
    polygon.Tessellate(square);
    const size_t grown = CGLPolygon::GetVertexBufferSize();
    EXPECT_GE(grown, 12u);
    polygon.Tessellate(bowtie);
    PolylineT<float> small;
    small.SetPoints({{0, 0}, {1, 0}, {0, 1}});
    polygon.Tessellate(small);
    EXPECT_EQ(CGLPolygon::GetVertexBufferSize(), grown);
    c.Finish();
    const Picture p = c.Pixels();
    // The square is filled, but a pixel to its right and a pixel inside the bowtie stay empty.
    EXPECT_EQ(p.At(7, 7), 0xFFFF0000u);
    EXPECT_EQ(p.At(13, 7), 0u);
    EXPECT_EQ(p.At(27, 23), 0u);
}

} // namespace
} // namespace GLTest
