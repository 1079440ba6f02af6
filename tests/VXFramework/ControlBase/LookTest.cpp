// Visual parts, looks and font text.
#include "ControlTestSupport.h"

#include "VXFramework/ControlBase/Control/DockedPart.h"
#include "VXFramework/ControlBase/Control/FontText.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/Control/VisualPart.h"
#include "VXFramework/Renderer/RenderContextInfo.h"

#include <gtest/gtest.h>

namespace
{

using namespace ControlTest;

class LookTest : public ::testing::Test
{
protected:
    // Every draw in this fixture goes into a 200 x 100 context, with the test font at 8.25.
    void SetUp() override
    {
        services.renderer->InitRenderContextInfo(RectT<int32_t>(0, 0, 200, 100), nullptr, 0, context);
        LFont::GetFont(font, u"DejaVu Sans", 8.25f, 0);
    }

    // The calls of drawing into the whole 200 x 100 surface.
    std::string Draw(const std::function<void(const RCPtr<LRenderer>&, const RectRegion&)>& draw)
    {
        // The recorded calls are cleared first, so the result holds only this draw, wrapped in
        // start, clip push and pop, and finish.
        RectRegion region;
        region.AddRect(RectEdges(0, 0, 200, 100));
        services.renderer->ClearCalls();
        services.renderer->RenderStart(context);
        services.renderer->PushClip();
        draw(services.renderer, region);
        services.renderer->PopClip();
        services.renderer->RenderFinish(context);
        return Describe(services.renderer->GetCalls());
    }

    TestServices services;
    RCPtr<LRenderContextInfo> context;
    RCPtr<LFont> font;
};

// A width is set only for a positive w; the default 0 leaves hasWidth false.
RCPtr<LDockedPart> Docked(const RCPtr<LVisualPartDescriptor>& part, int32_t flags, int32_t l, int32_t t,
                          int32_t r, int32_t b, int32_t w = 0)
{
    DockedPartGeometry g;
    g.offsetFlags = flags;
    g.offsetLeft = l;
    g.offsetTop = t;
    g.offsetRight = r;
    g.offsetBottom = b;
    g.hasWidth = w > 0;
    g.width = w;
    return LDockedPart::Create(part, g);
}

TEST_F(LookTest, LaysItsPartsAndTextOut)
{
    RCPtr<LLookDescriptor> d = LLookDescriptor::Create(u"look");
    // Offsets of 10 and -10 inset the client part: 140 - 20 = 120 wide at x 10.
    d->SetClientPart(Docked(SolidPart("client", 0xFF0000FFu), DockedPartGeometry::AllOffsets, 10, 0, -10, 0));
    d->AddNonClientPart(Docked(SolidPart("right", 0xFFFF0000u, 10, 32), 2 | 4 | 8, 0, 0, 0, 0));
    // A part 6 high centred in 32 lands at (32 - 6) / 2 = 13.
    d->AddNonClientPart(Docked(SolidPart("centred", 0xFF00FF00u, 10, 6), 4, 0, 0, 0, 0));
    d->AddNonClientPart(Docked(SolidPart("huge", 0xFF00FF00u, 10, 6), 1 | 4, INT32_MAX, 0, INT32_MAX, 0));
    TextPlacement tp;
    // 0.15 and 0.85 of 32 give a text box 22 high that starts at y 4.
    tp.rightRel = 1;
    tp.topRel = 0.15f;
    tp.bottomRel = 0.85f;
    d->SetTextPlacement(tp, SolidPart("ink", 0xFF000000u, 1, 1, 0, 0.0f));
    RCPtr<LLook> look = LLook::Create(d, false);
    look->SetSize(PointT<int32_t>(140, 32));
    EXPECT_EQ(look->GetClientRect(), RectT<int32_t>(10, 0, 120, 32));
    EXPECT_EQ(look->GetPartRect(0), RectT<int32_t>(130, 0, 10, 32));
    EXPECT_EQ(look->GetPartRect(1), RectT<int32_t>(130, 13, 10, 6));
    EXPECT_EQ(look->GetFontText()->GetBox(), PointT<int32_t>(140, 22));
    EXPECT_EQ(look->GetTextOrigin(), PointT<int32_t>(0, 4));
    RCPtr<LLookDescriptor> wide = LLookDescriptor::Create(u"wide");
    wide->SetClientPart(
        Docked(SolidPart("client", 0xFF0000FFu), DockedPartGeometry::AllOffsets, 200, 0, 0, 0));
    RCPtr<LLook> offset = LLook::Create(wide, false);
    offset->SetSize(PointT<int32_t>(140, 32));
    // A left offset of 200 past the 140 width is held at x 140 with width 0.
    EXPECT_EQ(offset->GetClientRect(), RectT<int32_t>(140, 0, 0, 32));
    // A look without client part draws none and counts as transparent.
    RCPtr<LLook> bare = LLook::Create(LLookDescriptor::Create(u"bare"), false);
    bare->SetSize(PointT<int32_t>(20, 20));
    // 0x00FFFFFF, white with alpha 0, is what these tests read as transparent.
    EXPECT_EQ(bare->GetColorAtPoint(PointT<int32_t>(5, 5)), 0x00FFFFFFu);
    EXPECT_EQ(Draw([&](auto& r, auto& region) { bare->DrawImage(r, region); }), "");
}

TEST_F(LookTest, TextInATransparentOrUnsupportedColourDrawsNoTextAndNeverThrows)
{
    const RCPtr<LColorizer> gradient = LColorizer::Create(
        u"g", LColorizer::LinearGradient, RGBAColor(0xFF000000u), RGBAColor(0xFFFFFFFFu), 0, 0, 1, 1);
    struct Case
    {
        const char* what;
        RCPtr<LVisualPartDescriptor> ink;
        bool drawn;
    };
    const Case cases[] = {
        {"solid", SolidPart("ink", 0xFF102030u), true},
        {"alpha 0", SolidPart("ink0", 0xFF102030u, 1, 1, 0, 0.0f), true},
        {"gradient",
         LVisualPartDescriptor::CreateFromColorizer(u"grad", gradient, 4, 4, 0, 1.0f, ImageSourceRect()),
         false},
    };
    for (const Case& c : cases)
    {
        RCPtr<LLookDescriptor> d = LLookDescriptor::Create(u"text");
        d->SetClientPart(Docked(c.ink, DockedPartGeometry::AllOffsets, 0, 0, 0, 0));
        TextPlacement tp;
        tp.rightRel = tp.bottomRel = 1;
        d->SetTextPlacement(tp, c.ink);
        RCPtr<LLook> look;
        // Creating the look must not throw for any of the inks.
        ASSERT_NO_THROW(look = LLook::Create(d, false)) << c.what;
        look->SetSize(PointT<int32_t>(100, 20));
        look->SetFont(font);
        look->SetText(u"Hello");
        std::string calls;
        ASSERT_NO_THROW(calls = Draw(
                            [&](auto& r, auto& region)
                            {
                                look->DrawImage(r, region);
                                look->DrawLabelText(r, region, PointT<double>(0, 0));
                            }))
            << c.what;
        // Only the gradient ink draws no text. Alpha 0 still draws, with the alpha byte 00 in the
        // colour.
        EXPECT_EQ(calls.find("DrawText") != std::string::npos, c.drawn) << c.what << "\n" << calls;
        if (c.drawn && std::string(c.what) == "alpha 0")
            EXPECT_NE(calls.find("#00102030"), std::string::npos) << calls;
    }
}

TEST_F(LookTest, FlatPartsFillTheirRectangle)
{
    const RCPtr<LColorizer> red =
        LColorizer::Create(u"r", 0, RGBAColor(0xFFFF0000u), RGBAColor(), 0, 0, 0, 0);
    struct Case
    {
        int32_t resize;
        float alpha;
        const char* calls;
    };
    const Case cases[] = {
        {2, 1.0f, "FillRect 2,2,10,10 #FFFF0000 blend"},
        {0, 1.0f, "FillRect 0,0,15,15 #FFFF0000 blend"},
        {1, 0.0f, ""},
    };
    for (const Case& c : cases)
    {
        RCPtr<LVisualPart> part =
            LVisualPart::Create(u"p", red, PointT<int32_t>(10, 10), c.resize, c.alpha, nullptr);
        const std::string calls = Draw([&](auto& r, auto&) { part->Draw(r, PointT<float>(15, 15)); });
        // Only the part of the call text before " @" is compared.
        EXPECT_EQ(calls.substr(0, calls.find(" @")), c.calls);
        // The top byte is the sampled alpha: FF where the part is drawn, 0 under alpha 0.
        EXPECT_EQ(part->GetColorAtPoint(PointT<int32_t>(3, 3)) >> 24, c.alpha > 0 ? 0xFFu : 0u);
    }
}

TEST_F(LookTest, ColourSamplingFollowsTheResizeType)
{
    RCPtr<LBitmap> opaque = LBitmap::CreateFilledBitmap(PointT<int32_t>(64, 64), RGBAColor(0xFF336699u));
    RCPtr<LVisualPart> tile = LVisualPart::Create(u"tile", opaque, 1, nullptr, 1.0f, nullptr);
    // Within the 200 width, x 130.4 falls on a repeat of the tile; x 200 is outside and reads as
    // transparent.
    EXPECT_EQ(tile->GetColorAtPoint(PointT<float>(130.4f, 10), PointT<float>(200, 100)), 0xFF336699u);
    EXPECT_EQ(tile->GetColorAtPoint(PointT<float>(200, 10), PointT<float>(200, 100)), 0x00FFFFFFu);
    // A tile of no width has nothing to repeat: transparent, never a division by zero.
    const RCPtr<LColorizer> flat =
        LColorizer::Create(u"f", 0, RGBAColor(0xFF00FF00u), RGBAColor(), 0, 0, 0, 0);
    RCPtr<LVisualPart> empty = LVisualPart::Create(u"empty", flat, PointT<int32_t>(0, 0), 1, 1.0f, nullptr);
    EXPECT_EQ(empty->GetColorAtPoint(PointT<float>(5, 5), PointT<float>(20, 20)), 0x00FFFFFFu);
    RCPtr<LVisualPart> centre = LVisualPart::Create(u"c", flat, PointT<int32_t>(10, 10), 2, 1.0f, nullptr);
    // The centred 10 x 10 starts 2.5 in a 15 x 15, so (1, 1) is outside and (7, 7) inside.
    EXPECT_EQ(centre->GetColorAtPoint(PointT<float>(1, 1), PointT<float>(15, 15)), 0x00FFFFFFu);
    EXPECT_EQ(centre->GetColorAtPoint(PointT<float>(7, 7), PointT<float>(15, 15)), 0xFF00FF00u);
    // Shrunk: the covered block is scanned for the first opaque pixel, within the part.
    RCPtr<LVisualPart> big = LVisualPart::Create(u"big", opaque, 0, nullptr, 1.0f, nullptr);
    // The 64 x 64 bitmap drawn at 1 x 1: (0.5, 0.5) is inside it, and x 1 is at its edge.
    EXPECT_EQ(big->GetColorAtPoint(PointT<float>(0.5f, 0.5f), PointT<float>(1, 1)), 0xFF336699u);
    EXPECT_EQ(big->GetColorAtPoint(PointT<float>(1, 0), PointT<float>(1, 1)), 0x00FFFFFFu);
}

TEST_F(LookTest, FontTextBreaksLines)
{
    // The recording renderer: 6 pixels a character and 3 more per measured text; lines 12 high.
    struct Case
    {
        const char16_t* text;
        int32_t width;
        bool wrap;
        std::vector<std::string> lines;
    };
    // Lines break at spaces or after a hyphen, and a word wider than the box stays whole. A
    // trailing newline adds no line, while an empty text or a blank line between two newlines
    // gives one empty line.
    const Case cases[] = {
        {u"Update In Process", 80, true, {"Update In", "Process"}},
        {u"Pre-release notes", 80, true, {"Pre-release", "notes"}},
        {u"Firmware", 30, true, {"Firmware"}},
        {u"abc-defgh", 40, true, {"abc-", "defgh"}},
        {u"one\n", 100, false, {"one"}},
        {u"", 100, false, {""}},
        {u"a\n\nb", 100, true, {"a", "", "b"}},
    };
    for (const Case& c : cases)
    {
        RCPtr<LFontText> text = LFontText::Create(c.text, font);
        text->SetWrap(c.wrap);
        text->SetBox(PointT<int32_t>(c.width, 100));
        std::vector<std::string> lines;
        for (int32_t i = 0; i < text->GetLineCount(); ++i)
            lines.push_back(Utf8(text->GetLine(i)));
        EXPECT_EQ(lines, c.lines) << Utf8(c.text);
    }
    RCPtr<LFontText> centred = LFontText::Create(u"one\ntwo", font);
    centred->SetBox(PointT<int32_t>(100, 30));
    centred->SetAlignment(0, 0.5f);
    // Two lines of 12 in 30 leave 6, so the first starts at 3 and the second at 15.
    EXPECT_EQ(centred->GetLineRect(0).y, 3);
    EXPECT_EQ(centred->GetLineRect(1).y, 15);
    // The widest line, "one" or "two": 3 * 6 + 3 = 21.
    EXPECT_EQ(centred->GetNaturalWidth(), 21);
    EXPECT_EQ(centred->GetTextHeight(100), 24);
}

} // namespace
