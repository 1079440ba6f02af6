#include "FreetypeOracle.h"
#include "GLTestSupport.h"

#include "VXFramework/Renderer/FontRenderer/FreetypeFontRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLGlyphRenderer.h"

#include <gtest/gtest.h>

#include <set>

namespace GLTest
{
namespace
{

using Glyphs = LGLGlyphRenderer;
using Info = LGlyphProcessor::SGlyphInfo;

using RenderTest::Font;

// Hands one made-up glyph of w x h pixels (all 0x80) to the renderer, as the text engine does.
Info Feed(LGLGlyphRenderer& glyphs, int32_t code, int32_t w, int32_t h)
{
    Info info;
    info.code = code;
    info.glyphIndex = uint32_t(code);
    info.right = int16_t(w);
    info.bottom = int16_t(h);
    info.advanceX = (w + 1) * 64;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h), 0x80);
    info.bitmap = LPixelBuffer<unsigned char>::Create(w, h, w, pixels.empty() ? nullptr : pixels.data());
    if (glyphs.GetCachedGlyph(info) != 0)
        glyphs.ProcessGlyph(info);
    return info;
}

LGlyphProcessor::SCachedGlyph Cached(LGLGlyphRenderer& glyphs, int32_t code)
{
    LGlyphProcessor::SCachedGlyph* g = glyphs.GetCurrentFont()->GetGlyphs().Find(code, nullptr);
    return g ? *g : LGlyphProcessor::SCachedGlyph();
}

TEST(GlyphAtlasTest, ShelfPacking)
{
    const RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
    glyphs->BeginFont(Font(u"Packing", 12.0f), LGlyphProcessor::MeasureFlags);
    const RCPtr<Glyphs::LCachedFont> font = glyphs->GetCurrentFont();
    // A 12-point font starts with 512 x 16, all of it to be uploaded.
    EXPECT_EQ(font->GetAtlas()->GetWidth(), 512);
    EXPECT_EQ(font->GetAtlas()->GetHeight(), 16);
    EXPECT_EQ(font->GetDirty(), RectT<float>(0, 0, 512, 16));

    Feed(*glyphs, 'a', 10, 12);
    EXPECT_EQ(Cached(*glyphs, 'a').atlasX, 1);
    EXPECT_EQ(Cached(*glyphs, 'a').atlasY, 1);
    EXPECT_EQ(font->GetCursorX(), 12);
    EXPECT_EQ(*font->GetAtlas()->GetPixelPtr(1, 1), 0x80);
    EXPECT_EQ(*font->GetAtlas()->GetPixelPtr(0, 0), 0); // one empty pixel around every glyph
    EXPECT_EQ(*font->GetAtlas()->GetPixelPtr(11, 13), 0);

    // A space takes a 2 x 2 cell and copies nothing.
    Feed(*glyphs, ' ', 0, 0);
    EXPECT_EQ(Cached(*glyphs, ' ').atlasX, 13);
    EXPECT_EQ(font->GetCursorX(), 14);

    // A cell reaching x 512 starts a row one row height lower.
    Feed(*glyphs, 'b', 490, 3);
    EXPECT_EQ(Cached(*glyphs, 'b').atlasX, 15);
    Feed(*glyphs, 'c', 20, 3);
    EXPECT_EQ(Cached(*glyphs, 'c').atlasX, 1);
    EXPECT_EQ(Cached(*glyphs, 'c').atlasY, 1 + 14);
    EXPECT_EQ(font->GetRowHeight(), 5);
    // 15 + 5 rows fit no more in 16: the atlas doubles, its new rows zero, all of it dirty.
    EXPECT_EQ(font->GetAtlas()->GetHeight(), 32);
    EXPECT_EQ(font->GetDirty().height, 32.0f);
    EXPECT_EQ(*font->GetAtlas()->GetPixelPtr(100, 31), 0);
    glyphs->EndFont();
    EXPECT_FALSE(glyphs->GetCurrentFont());
}

TEST(GlyphAtlasTest, GlyphsTooLargeForTheAtlasAreNotCopiedPastIt)
{
    const RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
    glyphs->BeginFont(Font(u"Packing", 13.0f), LGlyphProcessor::MeasureFlags);
    Feed(*glyphs, 'a', 10, 10);
    // Wider than the atlas: kept as a known glyph without a cell, nothing written.
    Feed(*glyphs, 'W', 600, 20);
    EXPECT_FALSE(Cached(*glyphs, 'W').hasCell);
    EXPECT_EQ(Cached(*glyphs, 'W').advanceX, 601 * 64);
    EXPECT_EQ(*glyphs->GetCurrentFont()->GetAtlas()->GetPixelPtr(12, 1), 0);
    Feed(*glyphs, 'b', 10, 10);
    EXPECT_TRUE(Cached(*glyphs, 'b').hasCell);
    EXPECT_EQ(Cached(*glyphs, 'b').atlasX, 13);
}

TEST(GlyphAtlasTest, AFullAtlasStartsAgainInsteadOfOutgrowingATexture)
{
    const RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
    Glyphs::LCachedFont font(Font(u"Packing", 14.0f), 64);
    // 30-pixel cells: 16 per row, two rows in 64 pixels; the 33rd glyph does not fit.
    int32_t placed = 0;
    for (int32_t i = 0; i < 40; ++i)
    {
        ASSERT_TRUE(font.Reserve(30, 30));
        font.Advance(30);
        ++placed;
        EXPECT_LE(font.GetAtlas()->GetHeight(), 64);
    }
    EXPECT_EQ(font.GetResets(), 1);
    EXPECT_EQ(font.GetRowTop(), 0);
    // What could never fit is refused, not clipped into neighbouring rows.
    EXPECT_FALSE(font.Reserve(30, 65));
    EXPECT_FALSE(font.Reserve(513, 2));
}

TEST(GlyphAtlasTest, TheFontCacheKeepsSixteenAtlases)
{
    FontFolder fonts;
    const RCPtr<LGLGlyphRenderer> glyphs = LGLGlyphRenderer::Create();
    RCPtr<LFreetypeFontRenderer> engine(new LFreetypeFontRenderer(glyphs, glyphs));
    std::vector<RCPtr<LFont>> sizes;
    for (int32_t i = 0; i < 17; ++i)
        sizes.push_back(Font(u"DejaVu Sans", 20.0f + float(i)));
    const auto measure = [&](const RCPtr<LFont>& font) { engine->RenderText(u"ab", font, glyphs, 0, 0, 3); };
    for (int32_t i = 0; i < 16; ++i)
        measure(sizes[size_t(i)]);
    const auto atlasOf = [&](const RCPtr<LFont>& font)
    {
        RCPtr<Glyphs::LCachedFont>* slot = glyphs->GetFontCache().GetEntry(font, false);
        return slot->Get();
    };
    // Using the first again makes the second the least recently used.
    measure(sizes[0]);
    Glyphs::LCachedFont* first = atlasOf(sizes[0]);
    measure(sizes[16]);
    EXPECT_EQ(atlasOf(sizes[0]), first);
    // The replaced font rebuilds its atlas from its first glyph.
    measure(sizes[1]);
    glyphs->BeginFont(sizes[1], 3);
    EXPECT_EQ(glyphs->GetCurrentFont()->GetGlyphs().GetCount(), 2);
    EXPECT_EQ(Cached(*glyphs, 'a').atlasX, 1);
    glyphs->EndFont();
    // Measuring an empty text leaves the bounds at zero.
    engine->RenderText(u"", sizes[3], glyphs, 0, 0, 3);
    EXPECT_EQ(glyphs->GetBounds(), RectT<float>(0, 0, 0, 0));
}

TEST(GlyphAtlasTest, DrawnGlyphsAreFreeTypesBitmapsUploadedOnce)
{
    FontFolder fonts;
    GLCanvas c(64, 32);
    VX_REQUIRE_GL(c);
    const RCPtr<LFont> font = Font(u"DejaVu Sans", 12.0f);
    const auto glyphs = RCPtr<LGLGlyphRenderer>(
        dynamic_cast<LGLGlyphRenderer*>(c.renderer->GetTextEngine()->GetMeasuringProcessor().Get()));
    ASSERT_TRUE(glyphs);
    FreetypeOracle oracle(DejaVuDir + "/DejaVuSans.ttf", 12.0f);
    // Latin, Greek and Cyrillic letters the face has.
    std::u16string text;
    for (const auto& [from, to] :
         {std::pair<char16_t, char16_t>{0x21, 0x7F}, {0xC0, 0x180}, {0x391, 0x3CA}, {0x410, 0x450}})
        for (char16_t ch = from; ch < to; ++ch)
            if (oracle.Get(ch).index != 0)
                text += ch;
    c.Start();
    c.renderer->DrawText(text.c_str(), font, PointT<int32_t>(0, 0), RGBAColor(0xFFFFFFFFu));
    c.Finish();

    glyphs->BeginFont(font, LGlyphProcessor::MeasureFlags);
    const RCPtr<Glyphs::LCachedFont> atlas = glyphs->GetCurrentFont();
    glyphs->EndFont();
    const int32_t uploads = atlas->GetUploads();
    // Again: nothing new is rendered or uploaded.
    c.Start();
    c.renderer->DrawText(text.c_str(), font, PointT<int32_t>(0, 0), RGBAColor(0xFFFFFFFFu));
    c.renderer->DrawText(u"AAAA", font, PointT<int32_t>(0, 0), RGBAColor(0xFFFFFFFFu));
    c.Finish();
    EXPECT_EQ(atlas->GetUploads(), uploads);
    EXPECT_EQ(atlas->GetGlyphs().GetCount(), int32_t(text.size()));

    // Every glyph's cell holds FreeType's own bitmap and a clear border; no two cells overlap.
    const LPixelBuffer<unsigned char>& pixels = *atlas->GetAtlas();
    std::set<std::pair<int32_t, int32_t>> used;
    for (char16_t ch : text)
    {
        LGlyphProcessor::SCachedGlyph* g = atlas->GetGlyphs().Find(ch, nullptr);
        ASSERT_TRUE(g) << int(ch);
        const FreetypeOracle::Glyph want = oracle.Get(ch);
        ASSERT_TRUE(g->hasCell);
        for (int32_t y = -1; y <= want.rows; ++y)
            for (int32_t x = -1; x <= want.width; ++x)
            {
                const bool inside = x >= 0 && y >= 0 && x < want.width && y < want.rows;
                const unsigned char* p = pixels.GetPixelPtr(g->atlasX + x, g->atlasY + y);
                ASSERT_TRUE(p);
                EXPECT_EQ(int(*p), inside ? int(want.coverage[size_t(y * want.width + x)]) : 0)
                    << int(ch) << " at " << x << "," << y;
                if (inside)
                    EXPECT_TRUE(used.insert({g->atlasX + x, g->atlasY + y}).second);
            }
    }
    EXPECT_EQ(pixels.GetHeight() & (pixels.GetHeight() - 1), 0);

    // The texture holds the atlas as it is.
    c.surface->context.MakeCurrent();
    glBindTexture(GL_TEXTURE_2D, GLuint(atlas->GetName()));
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    ASSERT_EQ(w, 512);
    ASSERT_EQ(h, pixels.GetHeight());
    std::vector<unsigned char> texture(size_t(w) * size_t(h));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texture.data());
    EXPECT_TRUE(std::equal(texture.begin(), texture.end(), pixels.GetData()));
}

// A text's glyphs are drawn together once the font ends; glyphs met for the first time upload the
// atlas on the way (it grows and its texture with it), and what was queued before an upload must
// still be drawn from the texture it was placed for. So a text drawn while its glyphs go into a
// fresh atlas looks exactly as the same text drawn from the full one: overlapping, translucent,
// over a background, in two fonts one after the other.
TEST(GlyphAtlasTest, TextDrawnWhileItsAtlasGrowsLooksAsTextDrawnFromTheCache)
{
    FontFolder fonts;
    GLCanvas c(320, 300);
    VX_REQUIRE_GL(c);
    const RCPtr<LFont> big = Font(u"DejaVu Sans", 30.0f);
    const RCPtr<LFont> small = Font(u"DejaVu Serif", 11.0f);
    std::u16string many;
    for (char16_t ch = 0x21; ch < 0x7F; ++ch)
        many += ch;
    const auto draw = [&]
    {
        c.Start();
        c.renderer->FillRect(RectT<int32_t>(0, 0, 320, 300), RGBAColor(0xFF204060u), true);
        // Lines of 14 characters, each a second time a little further, in another colour.
        for (size_t line = 0; line * 14 < many.size(); ++line)
        {
            const std::u16string part = many.substr(line * 14, 14);
            const int32_t y = int32_t(line) * 36;
            c.renderer->DrawText(part.c_str(), big, PointT<int32_t>(2, y), RGBAColor(0xA0FFC040u));
            c.renderer->DrawText(part.c_str(), big, PointT<int32_t>(5, y + 3), RGBAColor(0x80FF2020u));
        }
        c.renderer->DrawText(many.c_str(), small, PointT<int32_t>(2, 280), RGBAColor(0xC0C0FFC0u));
        c.Finish();
        return c.Pixels();
    };
    const auto glyphs = RCPtr<LGLGlyphRenderer>(
        dynamic_cast<LGLGlyphRenderer*>(c.renderer->GetTextEngine()->GetMeasuringProcessor().Get()));
    ASSERT_TRUE(glyphs);
    const RenderTest::Picture fresh = draw();
    glyphs->BeginFont(big, LGlyphProcessor::MeasureFlags);
    const int32_t uploads = glyphs->GetCurrentFont()->GetUploads();
    glyphs->EndFont();
    // The first drawing grew the big font's atlas several times.
    EXPECT_GT(uploads, 2);
    const RenderTest::Picture cached = draw();
    EXPECT_TRUE(RenderTest::SamePicture(cached, fresh));
    // And text was drawn at all, in both fonts.
    int32_t lit = 0;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 320; ++x)
            lit += Rgb(cached.At(x, y)) != 0x204060u;
    EXPECT_GT(lit, 5000);
}

} // namespace
} // namespace GLTest
