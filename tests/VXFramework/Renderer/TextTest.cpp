/*
 * Checks the cairo-based GDI renderer's text against independent references. fontconfig picks the
 * font file and the fallback family, FreeType reads the OS/2 and hhea tables to give the expected
 * line height, ascent and descent, and drawn pixels are read back from an offscreen Canvas. The
 * tests cover metrics for each size and style, family fallback and measured boxes. They also
 * compare ink and pen measures with the drawn pixels, and check underline and strike-out strokes,
 * line breaks and the system font.
 */
#include "RenderTestSupport.h"

#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/FontConfiguration.h"
#include "VXFramework/Renderer/Gdi/GDIFontFace.h"
#include "VXFramework/Renderer/SystemFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

using namespace VX;
using namespace RenderTest;

// The file fontconfig gives for a family and weight, in the program's configuration: fontconfig's
// default one would rewrite the machine's stale caches as root, under other tests that watch them.
std::string MatchedFile(const char* family, int weight)
{
    EXPECT_TRUE(UseProgramFontConfiguration());
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    // Configured and default substitution must run before FcFontMatch, as fontconfig requires, so
    // the pattern carries the properties a normal lookup would have.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    FcChar8* path = nullptr;
    // The path string belongs to the match pattern, so it is copied into file before that pattern
    // is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match)
        FcPatternDestroy(match);
    return file;
}

// Same steps as MatchedFile, but the request is parsed as a fontconfig name such as "sans-serif"
// and the matched family is returned, or an empty string if nothing matched.
std::string MatchedFamily(const char* request)
{
    EXPECT_TRUE(UseProgramFontConfiguration());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string family;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        family = reinterpret_cast<const char*>(name);
    if (match)
        FcPatternDestroy(match);
    return family;
}

// The figures the renderer must give, computed here from the font file with FreeType: the cell
// ascent and descent are the Windows ascent and descent of the OS/2 table, the line spacing adds
// the part of the line gap they do not cover, all over the em size; pixels at 96 dpi.
struct Expected
{
    int32_t lineHeight, ascent, descent;
};

Expected FromFontFile(const std::string& file, float size)
{
    FT_Library library;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0) << file;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const double em = face->units_per_EM;
    const double a = os2->usWinAscent;
    const double d = os2->usWinDescent;
    // The line gap counts only where it exceeds what the Windows ascent plus descent already add
    // over the hhea ascender minus descender, and never below zero. For example, a + d of 2384
    // against an hhea span of 2384 with a gap of 0 gives a spacing of 2384.
    const double gap = std::max(0.0, double(hhea->Line_Gap) - ((a + d) - (hhea->Ascender - hhea->Descender)));
    const double spacing = a + d + gap;
    const auto round = [](double v) { return int32_t(v < 0 ? v - 0.5 : v + 0.5); };
    Expected e;
    // Adding 0.499 before rounding acts almost as a ceiling: with em 2048 and spacing 2384 at 12
    // points, 18.625 + 0.499 rounds to 19.
    e.lineHeight = round(size * spacing / em * 96.0 / 72.0 + 0.499);
    // Ascent is negative, and subtracting 0.499 pushes it away from zero: an a of 1901 at em 2048
    // and 12 points gives -14.85 - 0.499, which rounds to -15.
    e.ascent = round(a * size * -96.0 / (em * 72.0) - 0.499);
    // Likewise, a d of 483 gives 3.77 + 0.499, which rounds to 4.
    e.descent = round(d * size * 96.0 / (em * 72.0) + 0.499);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return e;
}

using RenderTest::Font;

TEST(TextTest, DejaVuSansMetricsMatchTheFontFile)
{
    const std::string regular = MatchedFile("DejaVu Sans", FC_WEIGHT_REGULAR);
    const std::string bold = MatchedFile("DejaVu Sans", FC_WEIGHT_BOLD);
    ASSERT_NE(regular.find("DejaVuSans"), std::string::npos) << regular;
    ASSERT_NE(bold.find("Bold"), std::string::npos) << bold;
    // A lower-case lookup with style 1 must reach the same bold file, so family matching ignores
    // case.
    EXPECT_EQ(GDIFontFace::Get(u"DejaVu Sans", 0)->GetFile(), regular);
    EXPECT_EQ(GDIFontFace::Get(u"dejavu sans", 1)->GetFile(), bold);

    const RCPtr<LGDIRenderer> renderer(new LGDIRenderer());
    // The sizes include fractional and small ones, and each is checked in regular and in bold.
    for (float size : {6.0f, 8.0f, 9.0f, 10.5f, 12.0f, 20.0f, 36.0f})
    {
        for (int32_t style : {0, 1})
        {
            const Expected e = FromFontFile(style ? bold : regular, size);
            int32_t lineHeight = 0, ascent = 0, descent = 0;
            ASSERT_EQ(
                renderer->GetFontMetrics(Font(u"DejaVu Sans", size, style), lineHeight, ascent, descent),
                S_OK);
            EXPECT_EQ(lineHeight, e.lineHeight) << size << " style " << style;
            EXPECT_EQ(ascent, e.ascent) << size << " style " << style;
            EXPECT_EQ(descent, e.descent) << size << " style " << style;
        }
    }
}

TEST(TextTest, UnknownFamiliesFallBackToSansSerif)
{
    const RCPtr<LGDIRenderer> renderer(new LGDIRenderer());
    int32_t h1 = 0, a1 = 0, d1 = 0, h2 = 0, a2 = 0, d2 = 0;
    // An unknown family still succeeds, with the metrics of whatever family sans-serif matches.
    ASSERT_EQ(renderer->GetFontMetrics(Font(u"No Such Family Anywhere", 10.0f), h1, a1, d1), S_OK);
    const std::string sans = MatchedFamily("sans-serif");
    ASSERT_EQ(renderer->GetFontMetrics(Font(String(sans.c_str()).GetData(), 10.0f), h2, a2, d2), S_OK);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(d1, d2);
    // The face records that it is not the family that was asked for.
    EXPECT_FALSE(GDIFontFace::Get(u"No Such Family Anywhere", 0)->IsRequestedFamily());

    Canvas c(100, 30);
    c.Start();
    c.renderer->DrawText(u"Fallback", Font(u"No Such Family Anywhere", 10.0f), PointT<int32_t>(2, 2),
                         RGBAColor(0xFF000000u));
    c.Finish();
    const Picture p = c.Pixels();
    // More than 20 painted pixels show that the fallback face really draws.
    EXPECT_GT(std::count_if(p.pixels.begin(), p.pixels.end(), [](uint32_t v) { return v != 0; }), 20);
}

TEST(TextTest, MeasuredBoxes)
{
    const RCPtr<LGDIRenderer> renderer(new LGDIRenderer());
    const RCPtr<LFont> font = Font(u"DejaVu Sans", 9.0f);
    // Empty text measures as an all-zero box, not a line tall.
    EXPECT_EQ(renderer->MeasureText(u"", font), RectT<float>(0, 0, 0, 0));

    int32_t lineHeight = 0, ascent = 0, descent = 0;
    renderer->GetFontMetrics(font, lineHeight, ascent, descent);
    const RectT<float> box = renderer->MeasureText(u"Flashwright 1.10", font);
    EXPECT_EQ(box.x, 0.0f);
    // The box starts at the ascent, above the baseline, and is one line spacing tall.
    EXPECT_EQ(box.y, float(ascent));
    EXPECT_EQ(box.height, float(lineHeight));
    // The width is a whole number of pixels.
    EXPECT_EQ(box.width, std::floor(box.width));
    EXPECT_GT(box.width, 3.0f + 40.0f);

    // Trailing spaces count; of several lines the widest decides.
    EXPECT_GT(renderer->MeasureText(u"ab  ", font).width, renderer->MeasureText(u"ab", font).width);
    const float wide = renderer->MeasureText(u"a much longer line", font).width;
    // Both "\r\n" and "\n" start a new line.
    EXPECT_EQ(renderer->MeasureText(u"short\r\na much longer line\nmid", font).width, wide);
    EXPECT_LT(renderer->MeasureText(u"x", font).width, wide);
}

// The ink of a picture: the bounding box of pixels that are not transparent.
struct Ink
{
    // The sentinels let the first painted pixel set all four edges; with count 0 the edges mean
    // nothing.
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1, count = 0;
};

Ink InkOf(const Picture& p)
{
    Ink ink;
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            if (p.At(x, y) != 0)
            {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

TEST(TextTest, InkLiesInsideTheMeasuredBoxInTheTextColour)
{
    for (float size : {8.0f, 9.0f, 14.0f})
    {
        const RCPtr<LFont> font = Font(u"DejaVu Sans", size);
        // Descenders and accented capitals reach both the top and the bottom of the line.
        const String text(u"Flashwright 1.10 gjpqy ÄÖÜ");
        Canvas c(300, 60);
        const RectT<float> box = c.renderer->MeasureText(text, font);
        const PointT<int32_t> at(10, 12);
        c.Start();
        c.renderer->DrawText(text, font, at, RGBAColor(0xFFFF0000u));
        c.Finish();
        const Picture p = c.Pixels();
        const Ink ink = InkOf(p);
        ASSERT_GT(ink.count, 100) << size;
        EXPECT_GE(ink.left, at.x) << size;
        // box.width is truncated to whole pixels, and the last ink column must lie before the
        // drawing point plus that width.
        EXPECT_LT(ink.right, at.x + int32_t(box.width)) << size;
        // The line's top is one pixel above the drawing point; accents over capitals reach it.
        EXPECT_GE(ink.top, at.y - 1) << size;
        EXPECT_LT(ink.bottom, at.y + int32_t(box.height)) << size;
        // Red at every coverage: premultiplied red equals alpha, no green or blue.
        for (uint32_t v : p.pixels)
            if (v != 0)
            {
                // Premultiplied pure red: the red byte equals alpha at every coverage.
                ASSERT_EQ((v >> 16) & 0xFF, v >> 24) << Hex(v);
                // The green and blue bytes are both zero.
                ASSERT_EQ(v & 0xFFFF, 0u) << Hex(v);
            }
    }
}

TEST(TextTest, InkMeasureIsWhereTheDrawnGlyphsLie)
{
    struct Case
    {
        const char16_t* text;
        float size;
        int32_t style;
    };
    const Case cases[] = {
        {u"UPDATE FIRMWARE", 8.25f, LFont::Bold}, {u"UPDATE FIRMWARE", 9.0f, LFont::Bold},
        {u"Flashwright 1.10 gjpqy", 9.0f, 0},     {u"jWf", 14.0f, LFont::Italic},
        {u"short\na much longer line", 8.0f, 0},
    };
    for (const Case& c : cases)
    {
        const RCPtr<LFont> font = Font(u"DejaVu Sans", c.size, c.style);
        Canvas canvas(400, 80);
        RectT<float> ink;
        // The ink measure keeps the line box's vertical extent; only its horizontal span narrows
        // to the glyphs.
        ASSERT_TRUE(canvas.renderer->MeasureTextInk(c.text, font, ink));
        const RectT<float> box = canvas.renderer->MeasureText(c.text, font);
        EXPECT_EQ(ink.y, box.y);
        EXPECT_EQ(ink.height, box.height);
        const PointT<int32_t> at(20, 12);
        canvas.Start();
        canvas.renderer->DrawText(c.text, font, at, RGBAColor(0xFFFF0000u));
        canvas.Finish();
        const Ink drawn = InkOf(canvas.Pixels());
        ASSERT_GT(drawn.count, 10);
        const std::string what =
            String(c.text).ToUTF8().GetData() + std::string(" ") + std::to_string(c.size);
        // Every drawn column lies within the measure, and the outer ones reach its whole pixels.
        EXPECT_EQ(drawn.left, at.x + int32_t(std::floor(ink.x))) << what;
        // For example, ink.x 0.3 and width 10.2 give floor 0 and ceil 10.5 = 11, so the drawn
        // columns must run from at.x to at.x + 10.
        EXPECT_EQ(drawn.right + 1, at.x + int32_t(std::ceil(ink.x + ink.width))) << what;
        // The layout's box is wider: the padding and slack draw nothing.
        EXPECT_LT(ink.x + ink.width, box.width) << what;
    }
    // Blanks draw nothing and have no ink; the empty text neither.
    RectT<float> blank;
    ASSERT_TRUE(Canvas(1, 1).renderer->MeasureTextInk(u"   ", Font(u"DejaVu Sans", 9.0f), blank));
    EXPECT_EQ(blank.width, 0.0f);
    ASSERT_TRUE(Canvas(1, 1).renderer->MeasureTextInk(u"", Font(u"DejaVu Sans", 9.0f), blank));
    EXPECT_EQ(blank, RectT<float>(0, 0, 0, 0));
}

TEST(TextTest, ThePenStandsAtTheEdgeBetweenCharacters)
{
    // A text drawn whole and drawn in two pieces, the second placed where the pen stood after the
    // first, gives the same pixels: the pen is the edge a caret or a selection band is drawn at.
    struct Case
    {
        const char16_t* head;
        const char16_t* tail;
        float size;
    };
    const Case cases[] = {{u"Wide", u" MMM text", 9.0f}, {u"il", u"lW", 12.0f}, {u"1.1", u"0 jf", 8.25f}};
    for (const Case& c : cases)
    {
        const RCPtr<LFont> font = Font(u"DejaVu Sans", c.size, 0);
        const String whole = String(c.head) + String(c.tail);
        float start = -1;
        float end = -1;
        // start and end bound the pen's travel over the head text.
        ASSERT_TRUE(Canvas(1, 1).renderer->MeasureTextPen(c.head, font, start, end));
        float emptyStart = -1;
        float emptyEnd = -1;
        // For empty text the pen starts where the head's pen starts and does not move.
        ASSERT_TRUE(Canvas(1, 1).renderer->MeasureTextPen(u"", font, emptyStart, emptyEnd));
        EXPECT_EQ(emptyStart, start);
        EXPECT_EQ(emptyEnd, start);
        const std::string what = whole.ToUTF8().GetData();
        // The step is a whole number of pixels, so the integer drawing point of the tail loses
        // nothing.
        ASSERT_EQ(end - start, std::floor(end - start)) << what << ": whole pixels at these sizes";
        Canvas once(300, 40);
        once.Start();
        once.renderer->DrawText(whole, font, PointT<int32_t>(10, 8), RGBAColor(0xFF000000u));
        once.Finish();
        Canvas pieces(300, 40);
        pieces.Start();
        pieces.renderer->DrawText(c.head, font, PointT<int32_t>(10, 8), RGBAColor(0xFF000000u));
        // The pictures must match exactly, so splitting the text must not change where any glyph
        // of the tail lands.
        pieces.renderer->DrawText(c.tail, font, PointT<int32_t>(10 + int32_t(end - start), 8),
                                  RGBAColor(0xFF000000u));
        pieces.Finish();
        EXPECT_TRUE(SamePicture(pieces.Pixels(), once.Pixels())) << what;
        // The first glyph starts at the pen's start: the ink begins no further left.
        RectT<float> ink;
        ASSERT_TRUE(Canvas(1, 1).renderer->MeasureTextInk(whole, font, ink));
        // A margin of 2 pixels allows for the first glyph's side bearing.
        EXPECT_LE(std::fabs(ink.x - start), 2.0f) << what;
    }
}

TEST(TextTest, UnderlineAndStrikeOutAddOneStrokeEach)
{
    const String text(u"HHHH");
    const auto draw = [&](int32_t style)
    {
        Canvas c(120, 40);
        c.Start();
        c.renderer->DrawText(text, Font(u"DejaVu Sans", 14.0f, style), PointT<int32_t>(5, 5),
                             RGBAColor(0xFF000000u));
        c.Finish();
        return c.Pixels();
    };
    const Picture plain = draw(0);
    const Ink letters = InkOf(plain);
    ASSERT_GT(letters.count, 50);
    // The box measured for style 4 bounds how far the strokes below may reach.
    const RectT<float> box = Canvas(1, 1).renderer->MeasureText(text, Font(u"DejaVu Sans", 14.0f, 4));

    for (int32_t style : {LFont::Underline, LFont::StrikeOut})
    {
        const Picture styled = draw(style);
        // The pixels the style adds, and the rows they fill.
        int32_t added = 0, top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
        for (int32_t y = 0; y < plain.height; ++y)
            for (int32_t x = 0; x < plain.width; ++x)
                if (styled.At(x, y) != plain.At(x, y))
                {
                    ++added;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GT(added, 0) << style;
        // One horizontal stroke across the letters.
        EXPECT_LE(bottom - top, 2) << style;
        // The stroke spans the letters to within a pixel on each side and stays between the
        // drawing point 5 and the measured width.
        EXPECT_LE(left, letters.left + 1) << style;
        EXPECT_GE(right, letters.right - 1) << style;
        EXPECT_GE(left, 5) << style;
        EXPECT_LT(right, 5 + int32_t(box.width)) << style;
        if (style == LFont::Underline)
        {
            // Below the baseline (the bottom of the H), inside the line.
            EXPECT_GT(top, letters.bottom) << style;
            EXPECT_LT(bottom, 5 + int32_t(box.height)) << style;
        }
        else
        {
            // Through the letters, between their top and bottom.
            EXPECT_GT(top, letters.top + 2) << style;
            EXPECT_LT(bottom, letters.bottom - 2) << style;
        }
    }
}

TEST(TextTest, LineBreaksStartNewLines)
{
    const RCPtr<LFont> font = Font(u"DejaVu Sans", 10.0f);
    const auto draw = [&](const char16_t* text)
    {
        Canvas c(100, 60);
        c.Start();
        c.renderer->DrawText(text, font, PointT<int32_t>(4, 4), RGBAColor(0xFF000000u));
        c.Finish();
        return c.Pixels();
    };
    const Picture first = draw(u"AB");
    const Picture two = draw(u"AB\r\nCD");
    const Ink one = InkOf(first);
    // The first line is drawn as it is alone, and nothing stands for the break.
    for (int32_t y = 0; y <= one.bottom + 1; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(two.At(x, y), first.At(x, y)) << x << "," << y;
    // The second line lies below, one line spacing further down.
    const Ink both = InkOf(two);
    int32_t lineHeight = 0, ascent = 0, descent = 0;
    Canvas(1, 1).renderer->GetFontMetrics(font, lineHeight, ascent, descent);
    // The lowest ink of the two lines must be one line height apart, within 2 pixels.
    EXPECT_GE(both.bottom - one.bottom, lineHeight - 2);
    EXPECT_LE(both.bottom - one.bottom, lineHeight + 2);
    // The second line starts at the same left edge, within a pixel.
    EXPECT_LE(both.left, one.left + 1);
}

TEST(TextTest, SystemFontIsTheSansSerifMatch)
{
    // The logical height is taken as pixels at 96 dpi with its sign ignored: 12 * 72 / 96 = 9
    // points, and 16 gives 12.
    EXPECT_EQ(PointsFromLogicalHeight(-12), 9.0f);
    EXPECT_EQ(PointsFromLogicalHeight(16), 12.0f);
    // The sentinels show that GetSystemFont overwrites all three outputs.
    String face(u"old");
    float size = -1;
    int32_t style = -1;
    ASSERT_EQ(GetSystemFont(face, size, style), S_OK);
    EXPECT_EQ(std::string(face.ToUTF8().GetData()), MatchedFamily("sans-serif"));
    // The system font is 9 points, plain style, in the family that sans-serif matches.
    EXPECT_EQ(size, 9.0f);
    EXPECT_EQ(style, 0);
}

} // namespace
