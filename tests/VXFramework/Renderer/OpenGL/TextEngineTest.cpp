/*
 * Checks the FreeType glyph engine against a separate FreeType oracle that opens the same DejaVu
 * files: glyph indices, 26.6 advances, ink boxes, coverage bytes and pen positions must all match.
 * Each test builds a font folder and then an Engine. The engine's recording processor answers
 * every cache lookup with "load everything", so each character reaches ProcessGlyph and lands in
 * the glyph list. Render clears that list first, so a result holds only one call's glyphs. Other
 * tests query the engine directly for metrics and failure cases, and the last one measures through
 * the OpenGL glyph renderer.
 */
#include "FreetypeOracle.h"
#include "GLTestSupport.h"

#include "VXFramework/Renderer/FontRenderer/FreetypeFontRenderer.h"
#include "VXFramework/Renderer/OpenGL/GLGlyphRenderer.h"

#include <gtest/gtest.h>

namespace GLTest
{
namespace
{

// Keeps every glyph handed to it; knows no glyph, so the engine loads each.
class RecordingProcessor : public LGlyphProcessor
{
public:
    // Records the flags so the test can check that measuring passes MeasureFlags through
    // unchanged; returning 0 lets rendering go on.
    int32_t BeginFont(const ConstRCPtr<LFont>&, int32_t flags) override
    {
        this->flags = flags;
        ++begins;
        return 0;
    }
    void EndFont() override { ++ends; }
    // Claiming that nothing is cached makes the engine load, box and rasterise every glyph, so
    // each one arrives at ProcessGlyph with a bitmap.
    int32_t GetCachedGlyph(SGlyphInfo&) override { return NeedLoad | NeedBox | NeedBitmap; }
    void ProcessGlyph(SGlyphInfo& glyph) override { glyphs.push_back(glyph); }
    RectT<float> GetBounds() override { return RectT<float>(); }

    std::vector<SGlyphInfo> glyphs;
    int32_t flags = 0;
    int32_t begins = 0;
    int32_t ends = 0;
};

// One processor object serves as the engine's glyph processor and as the target of each RenderText
// call.
struct Engine
{
    RCPtr<RecordingProcessor> processor{new RecordingProcessor()};
    RCPtr<LFreetypeFontRenderer> engine{new LFreetypeFontRenderer(processor, processor)};

    std::vector<LGlyphProcessor::SGlyphInfo> Render(const String& text, const RCPtr<LFont>& font,
                                                    int32_t* consumed = nullptr, float limit = 0.0f)
    {
        processor->glyphs.clear();
        // The result is how many UTF-16 units were consumed; the tests compare it with the text
        // length or, under a width limit, with the glyphs kept.
        const int32_t n = engine->RenderText(text, font, processor, 0, limit, LGlyphProcessor::MeasureFlags);
        if (consumed)
            *consumed = n;
        return processor->glyphs;
    }
};

using RenderTest::Font;

// Flattens the bitmap row by row into bytes, so it compares directly with the oracle's coverage
// vector; a glyph without a bitmap gives an empty vector.
std::vector<uint8_t> Coverage(const LGlyphProcessor::SGlyphInfo& g)
{
    std::vector<uint8_t> bytes;
    if (!g.bitmap)
        return bytes;
    for (int32_t y = 0; y < g.bitmap->GetHeight(); ++y)
        for (int32_t x = 0; x < g.bitmap->GetWidth(); ++x)
            bytes.push_back(*g.bitmap->GetPixelPtr(x, y));
    return bytes;
}

TEST(TextEngineTest, GlyphsAreFreeTypesOwn)
{
    FontFolder fonts;
    Engine e;
    struct Case
    {
        const char16_t* family;
        const char* file;
        float size;
        const char16_t* text;
    } cases[] = {
        {u"DejaVu Sans", "DejaVuSans.ttf", 12.0f, u"AVWa fij,.T\u00e9"},
        {u"DejaVu Sans", "DejaVuSans.ttf", 7.9f, u"Ab9"},          // monochrome below 8 points
        {u"DejaVu Sans", "DejaVuSans.ttf", 8.0f, u"Ab9"},          // antialiased from 8 points
        {u"DejaVu Sans Mono", "DejaVuSansMono.ttf", 10.0f, u"AV"}, // a face without kerning
        {u"DejaVu Serif", "DejaVuSerif.ttf", 24.0f, u"Tj"},
        {u"DejaVu Sans", "DejaVuSans.ttf", 200.0f, u"W"}, // larger than 8-bit boxes
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(String(k.text).ToUTF8().GetData() + std::string(" at ") + std::to_string(k.size));
        FreetypeOracle oracle(DejaVuDir + "/" + k.file, k.size);
        ASSERT_TRUE(oracle.IsOpen());
        int32_t consumed = 0;
        const auto glyphs = e.Render(k.text, Font(k.family, k.size), &consumed);
        const String text(k.text);
        EXPECT_EQ(consumed, text.GetLength());
        ASSERT_EQ(int32_t(glyphs.size()), text.GetLength());
        // The pen is rebuilt here the way the engine must place glyphs: kerning to the previous
        // glyph, then this glyph's whole-pixel advance.
        float pen = 0;
        uint32_t previous = 0;
        bool mono = true;
        for (int32_t i = 0; i < text.GetLength(); ++i)
        {
            const auto& g = glyphs[size_t(i)];
            const FreetypeOracle::Glyph want = oracle.Get(text.GetData()[i]);
            EXPECT_EQ(g.code, int32_t(text.GetData()[i]));
            EXPECT_EQ(g.glyphIndex, want.index);
            EXPECT_EQ(g.advanceX, want.advanceX);
            EXPECT_EQ((std::vector<int32_t>{g.left, g.top, g.right, g.bottom}),
                      (std::vector<int32_t>{want.left, want.top, want.right, want.bottom}));
            EXPECT_EQ(Coverage(g), want.coverage);
            // Kerning is in 26.6 fixed point and integer division truncates toward zero, so -76
            // becomes -1, not -2.
            if (previous != 0)
                pen += float(oracle.Kerning(previous, want.index) / 64);
            else if (FT_HAS_KERNING(oracle.Face()) && want.left < 0)
                pen -= float(want.left);
            EXPECT_EQ(g.penX, pen);
            EXPECT_EQ(g.position, i);
            // The 26.6 advance is cut to whole pixels, e.g. 448 / 64 = 7.
            pen += float(want.advanceX / 64);
            previous = want.index;
            for (uint8_t v : want.coverage)
                mono = mono && (v == 0 || v == 255);
        }
        // Coverage must hold only 0 and 255 exactly when the size is below 8 points.
        EXPECT_EQ(mono, k.size < 8.0f);
        // At 200 points the ink box must be wider than 127 pixels, more than a signed 8-bit field
        // could hold.
        if (k.size == 200.0f)
            EXPECT_GT(glyphs[0].right - glyphs[0].left, 127);
    }
    // Over all cases, each BeginFont is matched by an EndFont.
    EXPECT_EQ(e.processor->begins, e.processor->ends);
    EXPECT_EQ(e.processor->flags, LGlyphProcessor::MeasureFlags);
}

TEST(TextEngineTest, KerningAndFirstBearing)
{
    FontFolder fonts;
    Engine e;
    FreetypeOracle oracle(DejaVuDir + "/DejaVuSans.ttf", 12.0f);
    const auto av = e.Render(u"AV", Font(u"DejaVu Sans", 12.0f));
    ASSERT_EQ(av.size(), 2u);
    // The A-V kerning in whole pixels, truncated the same way as the engine.
    const int32_t kern = oracle.Kerning(oracle.Get(u'A').index, oracle.Get(u'V').index) / 64;
    ASSERT_LT(kern, 0) << "DejaVu Sans kerns A and V";
    EXPECT_EQ(av[1].penX, float(oracle.Get(u'A').advanceX / 64 + kern));
    // A first glyph whose ink starts left of its origin is moved right so its ink starts at 0.
    const FreetypeOracle::Glyph j = oracle.Get(u'j');
    ASSERT_LT(j.left, 0);
    EXPECT_EQ(e.Render(u"j", Font(u"DejaVu Sans", 12.0f))[0].penX, float(-j.left));
    // The face without kerning gets neither adjustment.
    EXPECT_EQ(e.Render(u"j", Font(u"DejaVu Sans Mono", 12.0f))[0].penX, 0.0f);
}

TEST(TextEngineTest, CharactersWithoutGlyphShowTheMissingGlyphBox)
{
    FontFolder fonts;
    Engine e;
    FreetypeOracle oracle(DejaVuDir + "/DejaVuSans.ttf", 12.0f);
    // Index 0 is the face's missing glyph; its advance and coverage must be non-empty for the
    // comparisons below to mean anything.
    const FreetypeOracle::Glyph box = oracle.Get(0xE000);
    ASSERT_EQ(box.index, 0u) << "DejaVu Sans has no U+E000";
    ASSERT_GT(box.advanceX, 0);
    ASSERT_FALSE(box.coverage.empty());
    // A private-use character, one outside the first plane (a surrogate pair: one glyph) and a lone
    // surrogate have no glyph in DejaVu Sans: each shows the box and takes its room. A line break
    // without a glyph shows nothing.
    const String text(u"A\ue000\U0010FFFDB\xdbff\nC");
    // The line break has no glyph of its own in this face.
    ASSERT_EQ(FT_Get_Char_Index(oracle.Face(), u'\n'), 0u);
    struct Want
    {
        int32_t position;
        char32_t code;
    } wants[] = {{0, u'A'}, {1, 0xE000}, {2, 0x10FFFD}, {4, u'B'}, {5, 0xDBFF}, {7, u'C'}};
    int32_t consumed = 0;
    const auto glyphs = e.Render(text, Font(u"DejaVu Sans", 12.0f), &consumed);
    EXPECT_EQ(consumed, text.GetLength());
    ASSERT_EQ(glyphs.size(), std::size(wants));
    float pen = 0;
    for (size_t i = 0; i < glyphs.size(); ++i)
    {
        SCOPED_TRACE(i);
        const FreetypeOracle::Glyph want = oracle.Get(wants[i].code);
        EXPECT_EQ(glyphs[i].code, int32_t(wants[i].code));
        EXPECT_EQ(glyphs[i].position, wants[i].position);
        EXPECT_EQ(glyphs[i].glyphIndex, want.index);
        EXPECT_EQ(Coverage(glyphs[i]), want.coverage);
        // Characters without a glyph take part in kerning through index 0, like any other glyph.
        if (i > 0)
            pen += float(oracle.Kerning(oracle.Get(wants[i - 1].code).index, want.index) / 64);
        EXPECT_EQ(glyphs[i].penX, pen);
        pen += float(want.advanceX / 64);
    }
}

TEST(TextEngineTest, WidthLimitStopsBeforeTheGlyphThatPassesIt)
{
    FontFolder fonts;
    Engine e;
    const auto all = e.Render(u"HHHH", Font(u"DejaVu Sans", 12.0f));
    ASSERT_EQ(all.size(), 4u);
    int32_t consumed = 0;
    // The limit lies half a pixel short of the third H's right ink edge, so that glyph would pass
    // it and rendering stops after two.
    const float limit = all[2].penX + float(all[2].right) - 0.5f;
    const auto some = e.Render(u"HHHH", Font(u"DejaVu Sans", 12.0f), &consumed, limit);
    EXPECT_EQ(consumed, 2);
    EXPECT_EQ(some.size(), 2u);
}

TEST(TextEngineTest, Metrics)
{
    FontFolder fonts;
    Engine e;
    int32_t height = -1, ascent = 0, descent = 0;
    // Results are in pixels: ascent is negative, counted upward from the baseline, and descent is
    // positive.
    EXPECT_EQ(e.engine->GetFontMetrics(Font(u"DejaVu Sans", 12.0f), height, ascent, descent), S_OK);
    EXPECT_EQ(height, 19);
    EXPECT_EQ(ascent, -15);
    EXPECT_EQ(descent, 4);
    // 12 points at 96 dpi is 16 pixels, the least a line may take.
    EXPECT_GE(height, 96 * 12 / 72);
    // Sizes FreeType must not be given: nothing written, nothing drawn.
    for (float bad : {0.0f, -3.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()})
    {
        // The -7 sentinels show that a failing call writes none of its outputs.
        int32_t h = -7, a = -7, d = -7;
        EXPECT_EQ(e.engine->GetFontMetrics(Font(u"DejaVu Sans", bad), h, a, d), E_FAIL) << bad;
        EXPECT_EQ((std::vector<int32_t>{h, a, d}), (std::vector<int32_t>{-7, -7, -7}));
        EXPECT_TRUE(e.Render(u"A", Font(u"DejaVu Sans", bad)).empty());
    }
}

TEST(TextEngineTest, AMissingFileFailsTheSizeLookup)
{
    // The folder holds only the mono face plus a link named serif.ttf. The link's target is
    // deleted after the engine is built, so the face is still listed but its file can no longer be
    // opened.
    FontFolder fonts({"DejaVuSansMono.ttf"});
    fonts.Link(DejaVuDir + "/DejaVuSerif.ttf", "serif.ttf");
    Engine e;
    std::filesystem::remove(fonts.Path() + "/serif.ttf");
    int32_t h = -7, a = -7, d = -7;
    EXPECT_EQ(e.engine->GetFontMetrics(Font(u"DejaVu Serif", 13.0f), h, a, d), E_FAIL);
    EXPECT_EQ(h, -7);
    // RenderText reports 0 units consumed when the face cannot be sized.
    EXPECT_EQ(e.engine->RenderText(u"abc", Font(u"DejaVu Serif", 13.0f), e.processor, 0, 0, 3), 0);
}

TEST(TextEngineTest, TwoEnginesDoNotShareWhatOneFrees)
{
    FontFolder fonts;
    Engine first;
    const RCPtr<LFont> font = Font(u"DejaVu Sans", 12.0f);
    // The coverage of 'g' before the second engine exists is the reference for after that engine
    // is gone.
    const auto before = first.Render(u"Ag", font);
    {
        Engine second;
        EXPECT_EQ(second.Render(u"Ag", font).size(), 2u);
    }
    // The second engine's end left the first one's FreeType state and catalogue alone.
    const auto after = first.Render(u"Ag", font);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(Coverage(after[1]), Coverage(before[1]));
    // The shared font catalogue survives the second engine's destruction.
    EXPECT_GT(LFontFileInfo::GetCatalogueCount(), 0);
}

TEST(TextEngineTest, MeasuringThroughTheGlyphRenderer)
{
    FontFolder fonts;
    GLCanvas c(8, 8);
    VX_REQUIRE_GL(c);
    const RCPtr<LFont> font = Font(u"DejaVu Sans", 12.5f);
    // Empty text still measures one pixel wide and a full line tall: y at the ascent, height
    // descent minus ascent.
    const RectT<float> empty = c.renderer->MeasureText(u"", font);
    EXPECT_EQ(empty,
              RectT<float>(0, float(font->GetAscent()), 1, float(font->GetDescent() - font->GetAscent())));
    EXPECT_LT(font->GetAscent(), 0);

    FreetypeOracle oracle(DejaVuDir + "/DejaVuSans.ttf", 12.5f);
    const RectT<float> hh = c.renderer->MeasureText(u"HH", font);
    const FreetypeOracle::Glyph h = oracle.Get(u'H');
    // From the first pen position to the second glyph's advance, plus one.
    EXPECT_EQ(hh.x, 0.0f);
    // Each advance is cut to pixels before summing; two advances of 576 (9 pixels) would give 9 +
    // 9 + 1 = 19.
    EXPECT_EQ(hh.width, float(h.advanceX / 64 + h.advanceX / 64) + 1.0f);
    EXPECT_EQ(hh.y, float(font->GetAscent()));
}

} // namespace
} // namespace GLTest
