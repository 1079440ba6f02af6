/*
 * Tests the font registry. A request matches an existing font when the name is equal ignoring case
 * and the size and style are exactly equal. Each new font takes the next id from a single counter.
 * A font whose last outside reference goes stays registered until ReleaseInternalReferences
 * removes it, and NaN sizes match each other. Metrics are fetched once per font, from the host's
 * renderer when one is installed and otherwise from a measuring GDI renderer. The recording
 * renderer's fixed-width text measurement is checked as well.
 */
#include "RenderTestSupport.h"

#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace VX;
using namespace RenderTest;

using RenderTest::Font;

TEST(FontTest, RequestsAreInterned)
{
    const RCPtr<LFont> a = Font(u"Interned Face", 10.0f);
    EXPECT_EQ(Font(u"INTERNED face", 10.0f).Get(), a.Get());
    EXPECT_EQ(LFont::GetUniqueID(Font(u"interned FACE", 10.0f)), LFont::GetUniqueID(a));

    const RCPtr<LFont> larger = Font(u"Interned Face", 10.5f);
    const RCPtr<LFont> bold = Font(u"Interned Face", 10.0f, LFont::Bold);
    // nextafter gives the smallest float above 10, so a distinct font here shows that sizes are
    // compared exactly, with no tolerance.
    const RCPtr<LFont> barely = Font(u"Interned Face", std::nextafter(10.0f, 11.0f));
    EXPECT_NE(larger.Get(), a.Get());
    EXPECT_NE(bold.Get(), a.Get());
    EXPECT_NE(barely.Get(), a.Get());
    EXPECT_NE(LFont::GetUniqueID(bold), LFont::GetUniqueID(a));
    // Ids come from one counter, one step per new font.
    EXPECT_EQ(LFont::GetUniqueID(bold), LFont::GetUniqueID(larger) + 1);
    EXPECT_EQ(LFont::GetUniqueID(barely), LFont::GetUniqueID(bold) + 1);
    // A null font has id 0, which no font gets because ids start at 1.
    EXPECT_EQ(LFont::GetUniqueID(nullptr), 0);

    EXPECT_EQ(a->GetName(), u"Interned Face");
    EXPECT_EQ(bold->GetStyle(), 1);
    EXPECT_EQ(larger->GetSize(), 10.5f);
    // FindFont returns -1 for a key never requested; it only looks the key up.
    EXPECT_EQ(LFont::FindFont(u"Never Asked For", 10.0f, 0), -1);
}

TEST(FontTest, FirstFontOfTheProcessHasIdOne)
{
    // Each test runs in a process of its own under ctest; run alone, this is the first font.
    if (LFont::GetRegistry().GetCount() != 0)
        GTEST_SKIP() << "other fonts were made in this process";
    // With the registry empty, the counter starts here, so these two fonts get ids 1 and 2 in
    // order.
    EXPECT_EQ(LFont::GetUniqueID(Font(u"First", 8.0f)), 1);
    EXPECT_EQ(LFont::GetUniqueID(Font(u"Second", 8.0f)), 2);
}

TEST(FontTest, AReleasedFontStaysRegistered)
{
    RCPtr<LFont> font = Font(u"Released Face", 7.0f);
    const LFont* address = font.Get();
    const int32_t id = LFont::GetUniqueID(font);
    // Dropping the only outside reference neither frees nor unregisters the font, so the same
    // request returns the same object and id.
    font = nullptr;
    const RCPtr<LFont> again = Font(u"Released Face", 7.0f);
    EXPECT_EQ(again.Get(), address);
    EXPECT_EQ(LFont::GetUniqueID(again), id);

    // Its hook removes it from the registry when asked directly; a later request makes a new font.
    EXPECT_EQ(again->ReleaseInternalReferences(), S_OK);
    EXPECT_EQ(LFont::FindFont(u"Released Face", 7.0f, 0), -1);
    // A second call finds nothing left to remove and reports E_FAIL.
    EXPECT_EQ(again->ReleaseInternalReferences(), E_FAIL);
    // The new font takes a fresh id from the counter; the released id is not reused.
    EXPECT_NE(LFont::GetUniqueID(Font(u"Released Face", 7.0f)), id);
}

TEST(FontTest, NaNSizesShareOneFont)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t before = LFont::GetRegistry().GetCount();
    // NaN never compares equal to itself, yet both requests give one object and the registry grows
    // by exactly one entry.
    const RCPtr<LFont> a = Font(u"NaN Face", nan);
    const RCPtr<LFont> b = Font(u"NaN Face", nan);
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(LFont::GetRegistry().GetCount(), before + 1);
}

TEST(FontTest, MetricsAreAskedOnceFromTheApplicationsRenderer)
{
    FakeRenderHost host;
    const RCPtr<LRecordingRenderer> recorder(new LRecordingRenderer());
    host.renderer = recorder;
    const RCPtr<LFont> font = Font(u"Metrics Face", 12.0f);
    // 12 points are 16 pixels: ascent -(64 + 4) / 5, descent 20 / 5.
    EXPECT_EQ(font->GetAscent(), -13);
    // Reading the ascent fetched all three metrics in a single call to the host's renderer.
    EXPECT_EQ(recorder->CountCalls("GetFontMetrics"), 1);
    EXPECT_EQ(font->GetHeight(), 17);
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(font->GetHeight(), 17);
    // Later reads of height, descent and height again are answered from the font; the count stays
    // at one call.
    EXPECT_EQ(recorder->CountCalls("GetFontMetrics"), 1);
    // The recorded arguments show the name, the size and the style as the renderer received them.
    EXPECT_EQ(recorder->GetCalls()[0].arguments, "Metrics Face 12/0");
}

TEST(FontTest, WithoutAnApplicationRendererTheMeasuringRendererAnswers)
{
    // No host is installed here, so the font's metrics must come from the fallback measuring
    // renderer.
    ASSERT_EQ(GetRenderHost(), nullptr);
    const RCPtr<LFont> font = Font(u"DejaVu Sans", 9.0f, LFont::Italic);
    int32_t lineHeight = 0, ascent = 0, descent = 0;
    // Asking an LGDIRenderer directly gives the reference values that the font's own metrics must
    // equal.
    LGDIRenderer().GetFontMetrics(font, lineHeight, ascent, descent);
    EXPECT_GT(lineHeight, 0);
    EXPECT_EQ(font->GetHeight(), lineHeight);
    EXPECT_EQ(font->GetAscent(), ascent);
    EXPECT_EQ(font->GetDescent(), descent);

    // An installed host without a renderer (no window yet) gets the same answer.
    FakeRenderHost host;
    // A bold font of the same face and size is expected to get the same line height under a host
    // with no renderer.
    EXPECT_EQ(Font(u"DejaVu Sans", 9.0f, LFont::Bold)->GetHeight(), lineHeight);
}

TEST(FontTest, RecordingRendererMeasuresWithoutFonts)
{
    const RCPtr<LRecordingRenderer> recorder(new LRecordingRenderer());
    const RCPtr<LFont> font = Font(u"Anything", 9.0f); // em 12: characters 6 wide
    EXPECT_EQ(recorder->MeasureText(u"abcd", font), RectT<float>(0, -10, 27, 13));
    // The line break splits the text: 33 is the width for five characters, the longer line, as 27
    // is for four, not the width for seven.
    EXPECT_EQ(recorder->MeasureText(u"ab\r\nabcde", font).width, 33.0f);
    EXPECT_EQ(recorder->MeasureText(u"", font), RectT<float>(0, 0, 0, 0));
    // Every measurement is recorded as a call, so the three MeasureText calls can be counted by
    // name.
    EXPECT_EQ(recorder->GetCallNames(), "MeasureText MeasureText MeasureText");
}

} // namespace
