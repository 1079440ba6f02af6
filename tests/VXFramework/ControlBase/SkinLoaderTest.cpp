/*
 * Checks how LControlFactory turns a skin XML document into descriptors. A fixture parses one
 * document holding every kind of definition, and each fixture test reads back what the factory
 * registered: colorizers, parts, looks, look lists, the top-level skin and its nested sub-controls
 * with their layouts, fonts and create parameters. Standalone tests parse small documents to check
 * locale font translation, tree balance after stray elements, that nothing of a failed or cut
 * document reaches the next one, text encodings, feeding the XML handlers directly, and error
 * reporting. The last test calls the SkinValueSyntax readers on their own.
 */
#include "SkinTestSupport.h"

#include "VXFramework/ControlBase/Skin/SkinValueSyntax.h"

#include <gtest/gtest.h>

namespace VX
{
namespace
{

using Test::Narrow;
using Test::ParseSkin;

// Every kind of definition once, with the odd cases the format allows.
const char* const RoundTripSkin = R"(<?xml version="1.0" encoding="utf-8"?>
<AnyRootName>
  <Application Name="Tidewell"/>
  <Colorizers>
    <Colorizer Name="Red" ColorType="SolidFill" Color="0xFFFF0000"/>
    <Colorizer Name="Red" ColorType="SolidFill" Color="0xFF00FF00"/>
    <Colorizer Name="Fade" ColorType="LinearGradient" Color="0xFF000000" GradientEndColor="0x80FFFFFF"
               GradientStartX="0" GradientStartY="0.25" GradientEndX="1" GradientEndY="0.75"/>
    <Colorizer Name="HalfFade" ColorType="RadialGradient" Color="0xFF0000FF" GradientEndColor="0xFFFFFFFF"/>
    <Colorizer Name="Invisible" ColorType="SolidFill" Color="FF0000"/>
  </Colorizers>
  <Parts>
    <Part Name="Sheet" Width="10" Height="32" ResizeType="Center" ImageFile="Sprites.PNG" ImageLocX="170" ImageLocY="0x10"
          ColorizerName="Red" ColorizerMaskFile="Mask.png" MaskLocX="1" MaskLocY="2"/>
    <Part Name="Fill" Width="4" Height="5" ResizeType="tile" ColorizerName="Red" ColorizerAlphaMod="0.5"/>
    <Part Name="NoLocY" Width="4" Height="4" ResizeType="Stretch" ImageFile="a.png" ImageLocX="0"/>
    <Part Name="Nothing" Width="4" Height="4" ResizeType="Stretch" ColorizerName="Unknown"/>
  </Parts>
  <Looks>
    <Look Name="Button">
      <ClientPart Name="Fill" OffsetLeft="1" OffsetTop="2" OffsetRight="3" OffsetBottom="4"/>
      <NonClientParts Name="x">
        <NonClientPart Name="Sheet" OffsetLeft="0" OffsetBottom="7" Width="10"/>
        <NonClientPart Name="Fill" OffsetRight="0" Height="-1"/>
        <NonClientPart Name="NoLocY" OffsetRight="0"/>
      </NonClientParts>
      <TextProperties TextLeftRel="0" TextLeftAbs="4" TextRightRel="1" TextRightAbs="-4" TextHAlign="0.5"
                      TextTopRel="0" TextTopAbs="1" TextBottomRel="1" TextBottomAbs="-1" TextVAlign="0.5"
                      TextForegroundPart="Fill"/>
    </Look>
    <Look Name="Plain">
      <ClientPart Name="NoLocY" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
    </Look>
  </Looks>
  <LookLists>
    <LookList Name="Two" NumLooks="2">
      <Look Name="Button" Index="0"/>
      <Look Name="Undefined" Index="1"/>
    </LookList>
  </LookLists>
  <Skins>
    <Skin Name="Skin1" FontName="Arial" FontSize="8.25" FontStyle="0">
      <SubControl Class="Flashwright.MainControl" Name="main" TabStop="5" IsVisible="False" XSizeAbs="480">
        <Skin Name="mainSkin" LookList="Two">
          <SubControl Class="Framework.Label" Name="b" LayoutOrder="2" TabStop="5" IsVisible="False"
                      ClipToParent="true" XPositionToControl="Screen" YPositionToControl="a" XSizeToControl="Self"
                      YSizeToControl="Children" XMinSizeToControl="Children" XMaxSizeToControl="Self"
                      XPlacementAnchor="0.5" XPositionAbs="-10" YSizeAbs="22" XPositionRel="0.25"
                      TextOverflowXType="Expand" TextOverflowYType="Wrap" Z_Order="9999" XIsDocked="True"
                      FontName="Arial" FontSize="2" FontSizeIsRelative="True" FontStyle="0x1" FontInheritsFromParent="True">
            <Skin Name="bSkin" LookList="Unknown"/>
            <FontLocale LCID="0x0009">
              <FontXLat Name="Arial" XLat="DejaVu Sans"/>
              <FontXLat Name="Arial" XLat="Second Wins Nothing"/>
            </FontLocale>
          </SubControl>
          <SubControl Class="Framework.Label" Name="c" LayoutOrder="0">
            <Skin Name="cSkin"/>
            <CreateParamList>
              <CreateParam ID="DEFER_CREATE">
                True
              </CreateParam>
              <CreateParam ID="TEXT">x&amp;y</CreateParam>
            </CreateParamList>
          </SubControl>
          <SubControl Class="Framework.Label" Name="a" LayoutOrder="1"><Skin Name="aSkin"/></SubControl>
        </Skin>
      </SubControl>
    </Skin>
  </Skins>
</AnyRootName>
)";

// Each test gets a fresh factory. SetUp sets the wanted locale to 9 before parsing, so the
// FontLocale with LCID 0x0009 is the one applied, and on a parse failure it stops the test and
// prints the parser's error text.
class SkinLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factory->SetWantedLocale(9);
        ASSERT_EQ(ParseSkin(*factory, RoundTripSkin), S_OK) << Narrow(factory->GetLastParseError());
    }

    // Main finds the sub-control named main; Child indexes main's children in their stored order,
    // which follows LayoutOrder (c, a, b), not document order.
    RCPtr<LControlDescriptor> Main() const { return factory->FindControlDescriptor(u"main"); }
    RCPtr<LControlDescriptor> Child(int32_t i) const { return Main()->GetChildren().GetAt(uint32_t(i)); }

    RCPtr<LControlFactory> factory = LControlFactory::Create(u"Flashwright");
};

// Red is defined twice and the first, 0xFFFF0000, wins: alpha FF, then red FF. Fade's end colour
// 0x80FFFFFF gives alpha 128 / 255. HalfFade asks for a radial gradient without start and end
// coordinates, so it is kept as a solid fill with a default end colour.
TEST_F(SkinLoaderTest, ColorizersKeepTheFirstDefinitionAndNeedAllGradientValues)
{
    const RCPtr<LColorizer> red = factory->FindColorizer(u"Red");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->GetColor(), RGBAColor(1, 0, 0, 1));

    const RCPtr<LColorizer> fade = factory->FindColorizer(u"Fade");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->GetColorType(), LColorizer::LinearGradient);
    EXPECT_EQ(fade->GetName(), u"Fade");
    EXPECT_FLOAT_EQ(fade->GetGradientStartY(), 0.25f);
    EXPECT_FLOAT_EQ(fade->GetGradientEndY(), 0.75f);
    EXPECT_FLOAT_EQ(fade->GetGradientEndColor().alpha, 128.0f / 255.0f);

    const RCPtr<LColorizer> half = factory->FindColorizer(u"HalfFade");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->GetColorType(), LColorizer::SolidFill);
    EXPECT_EQ(half->GetGradientEndColor(), RGBAColor());

    // Six digits set the colour and leave alpha 0.
    EXPECT_EQ(factory->FindColorizer(u"Invisible")->GetColor(), RGBAColor(1, 0, 0, 0));
}

// The image file name is lower-cased while the mask file name keeps its case, and ImageLocY 0x10
// reads as hexadecimal 16. A part without ColorizerAlphaMod gets 1. NoLocY lacks ImageLocY, and
// Nothing has no image and names an unknown colorizer, so neither is registered.
TEST_F(SkinLoaderTest, PartsTakeTheirImageColorizerAndMask)
{
    const RCPtr<LVisualPartDescriptor> sheet = factory->FindPart(u"Sheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetImageSource().file, u"sprites.png"); // image path empty, name lower-cased
    EXPECT_EQ(sheet->GetImageSource().x, 170);
    EXPECT_EQ(sheet->GetImageSource().y, 16);
    EXPECT_EQ(sheet->GetWidth(), 10);
    EXPECT_EQ(sheet->GetHeight(), 32);
    EXPECT_EQ(sheet->GetResizeType(), LVisualPartDescriptor::Center);
    EXPECT_EQ(sheet->GetColorizer().Get(), factory->FindColorizer(u"Red").Get());
    EXPECT_FLOAT_EQ(sheet->GetColorizerAlphaMod(), 1.0f);
    EXPECT_EQ(sheet->GetMaskSource().file, u"Mask.png");
    EXPECT_EQ(sheet->GetMaskSource().y, 2);

    const RCPtr<LVisualPartDescriptor> fill = factory->FindPart(u"Fill");
    ASSERT_TRUE(fill);
    EXPECT_FALSE(fill->GetImageSource().HasImage());
    EXPECT_EQ(fill->GetResizeType(), LVisualPartDescriptor::Stretch) << "\"tile\" is not \"Tile\"";
    EXPECT_FLOAT_EQ(fill->GetColorizerAlphaMod(), 0.5f);
    EXPECT_EQ(fill->GetHeight(), 5);

    EXPECT_FALSE(factory->FindPart(u"NoLocY"));
    EXPECT_FALSE(factory->FindPart(u"Nothing"));
}

// The offset flags record which offsets the element gives: left 1, top 2, right 4, bottom 8, so
// all four make 15, Sheet's left and bottom make 9, and Fill's right alone makes 4. Width 10 is
// recorded, while Height -1 counts as no height. NoLocY was never registered, so only two
// non-client parts remain, and Plain, whose one part is that same unregistered part, has no client
// part; without TextProperties it has no text placement.
TEST_F(SkinLoaderTest, LooksDockTheirPartsAndPlaceTheirText)
{
    const RCPtr<LLookDescriptor> button = factory->FindLook(u"Button");
    ASSERT_TRUE(button);
    const RCPtr<LDockedPart>& client = button->GetClientPart();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->GetPart().Get(), factory->FindPart(u"Fill").Get());
    EXPECT_EQ(client->GetOffsetFlags(), 15);
    EXPECT_EQ(client->GetOffsetBottom(), 4);

    const RCPtrArray<LDockedPart>& edges = button->GetNonClientParts();
    ASSERT_EQ(edges.GetCount(), 2) << "a part not in the map is not docked";
    EXPECT_EQ(edges.GetAt(0)->GetOffsetFlags(), 1 | 8);
    EXPECT_TRUE(edges.GetAt(0)->HasWidth());
    EXPECT_EQ(edges.GetAt(0)->GetWidth(), 10);
    EXPECT_FALSE(edges.GetAt(0)->HasHeight());
    EXPECT_EQ(edges.GetAt(1)->GetOffsetFlags(), 4);
    EXPECT_FALSE(edges.GetAt(1)->HasHeight());

    ASSERT_TRUE(button->HasTextPlacement());
    EXPECT_EQ(button->GetTextPlacement().leftAbs, 4);
    EXPECT_EQ(button->GetTextPlacement().rightAbs, -4);
    EXPECT_FLOAT_EQ(button->GetTextPlacement().vAlign, 0.5f);
    EXPECT_EQ(button->GetTextForegroundPart().Get(), factory->FindPart(u"Fill").Get());

    const RCPtr<LLookDescriptor> plain = factory->FindLook(u"Plain");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->GetClientPart()) << "its part was never defined";
    EXPECT_FALSE(plain->HasTextPlacement());
}

// NumLooks fixes the list at two slots; slot 1 names a look that was never defined and stays
// empty. main's inner skin refers to this list by name.
TEST_F(SkinLoaderTest, LookListsHoldTheirLooksByIndexAndLeaveUnknownOnesEmpty)
{
    const RCPtr<LLookList> two = factory->FindLookList(u"Two");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->GetCount(), 2);
    EXPECT_EQ(two->GetAt(0).Get(), factory->FindLook(u"Button").Get());
    EXPECT_FALSE(two->GetAt(1));
    EXPECT_EQ(Main()->GetSkin()->GetLookList().Get(), two.Get());
}

// The Application element's name becomes both the factory's application name and the name of the
// single top-level descriptor, whose class is Application. GetSkinFont returns false here yet
// still fills in Skin1's font, overwriting the 7 the style was seeded with.
TEST_F(SkinLoaderTest, TopLevelSkinCarriesTheApplicationAndTheFont)
{
    EXPECT_EQ(factory->GetApplicationName(), u"Tidewell");
    ASSERT_EQ(factory->GetSkinCount(), 1);
    const RCPtr<LControlDescriptor>& top = factory->GetSkins().GetAt(0);
    EXPECT_EQ(top->GetClass(), u"Application");
    EXPECT_EQ(top->GetName(), u"Tidewell");
    String name;
    float size = 0;
    int32_t style = 7;
    EXPECT_FALSE(factory->GetSkinFont(name, size, style));
    EXPECT_EQ(name, u"Arial");
    EXPECT_FLOAT_EQ(size, 8.25f);
    EXPECT_EQ(style, 0);
}

// The document lists b, c, a with LayoutOrder 2, 0, 1; the children come back as c, a, b, each
// with main as parent, and main's parent is the top-level descriptor.
TEST_F(SkinLoaderTest, SubControlsAreSortedByLayoutOrderAndKeepTheirParent)
{
    const RCPtr<LControlDescriptor> main = Main();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->GetClass(), u"Flashwright.MainControl");
    EXPECT_EQ(main->GetParent(), factory->GetSkins().GetAt(0).Get());
    ASSERT_EQ(main->GetChildren().GetCount(), 3);
    EXPECT_EQ(Child(0)->GetName(), u"c");
    EXPECT_EQ(Child(1)->GetName(), u"a");
    EXPECT_EQ(Child(2)->GetName(), u"b");
    EXPECT_EQ(Child(2)->GetParent(), main.Get());
}

// TabStop and IsVisible on main are dropped because it sits directly in the top-level skin, but
// XSizeAbs is kept. For b, XPositionToControl Screen gives PositionParent and a control name such
// as a gives PositionNamed; XSizeToControl Self gives SizeSelf, Children is kept as a name for
// YSize and sets the named flag for XMinSize, and XMaxSize Self names nothing. Attributes not
// given keep their defaults, such as the 16 of XSizeAbs.
TEST_F(SkinLoaderTest, LayoutAttributesFollowTheirSyntaxAndTheTopLevelRules)
{
    const LLayoutDescriptor& top = *Main()->GetLayout();
    EXPECT_EQ(top.m_tabStop, 0) << "ignored directly under the top-level skin";
    EXPECT_TRUE(top.m_isVisible) << "ignored directly under the top-level skin";
    EXPECT_EQ(top.m_xSizeAbs, 480.0);

    const LLayoutDescriptor& b = *Child(2)->GetLayout();
    EXPECT_EQ(b.m_tabStop, 5);
    EXPECT_FALSE(b.m_isVisible);
    EXPECT_FALSE(b.m_clipToParent) << "only \"True\" is true";
    EXPECT_EQ(b.m_xPositionMode, LLayoutDescriptor::PositionParent);
    EXPECT_EQ(b.m_yPositionMode, LLayoutDescriptor::PositionNamed);
    EXPECT_EQ(b.m_yPositionToControl, u"a");
    EXPECT_EQ(b.m_xSizeMode, LLayoutDescriptor::SizeSelf);
    EXPECT_EQ(b.m_ySizeMode, LLayoutDescriptor::SizeNamed);
    EXPECT_EQ(b.m_ySizeToControl, u"Children");
    EXPECT_TRUE(b.m_xMinSizeNamed);
    EXPECT_EQ(b.m_xMinSizeToControl, u"Children");
    EXPECT_FALSE(b.m_xMaxSizeNamed);
    EXPECT_FLOAT_EQ(b.m_xPlacementAnchor, 0.5f);
    EXPECT_FLOAT_EQ(b.m_xPositionRel, 0.25f);
    EXPECT_EQ(b.m_xPositionAbs, -10.0);
    EXPECT_EQ(b.m_ySizeAbs, 22.0);
    EXPECT_EQ(b.m_xSizeAbs, 16.0) << "default kept";
    EXPECT_EQ(b.m_textOverflowXType, LLayoutDescriptor::OverflowExpand);
    EXPECT_EQ(b.m_textOverflowYType, LLayoutDescriptor::OverflowClip) << "Y has no Wrap";
    EXPECT_EQ(b.m_zOrder, 9999);
    EXPECT_TRUE(b.m_xIsDocked);
    EXPECT_EQ(b.m_layoutOrder, 2);
}

// The font attributes on SubControl b are held until its inner Skin element takes them: FontStyle
// 0x1 reads as 1, FontSize 2 is relative, and the font name is replaced through the locale-9
// FontXLat, where the first entry for a name is the one kept. Names without an entry come back
// unchanged. A skin whose sub-control gives no font has style -1, an absolute size and no name.
TEST_F(SkinLoaderTest, InnerSkinTakesThePendingFontAndTheTranslation)
{
    const RCPtr<LSkinDescriptor>& skin = Child(2)->GetSkin();
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->GetName(), u"bSkin");
    EXPECT_FALSE(skin->GetLookList()) << "an unknown look list";
    EXPECT_EQ(skin->GetFontName(), u"DejaVu Sans") << "translated by the FontXLat of the wanted locale";
    EXPECT_FLOAT_EQ(skin->GetFontSize(), 2.0f);
    EXPECT_TRUE(skin->GetFontSizeIsRelative());
    EXPECT_TRUE(skin->GetFontInheritsFromParent());
    EXPECT_EQ(skin->GetFontStyle(), 1);
    EXPECT_EQ(factory->TranslateFontName(u"Arial"), u"DejaVu Sans");
    EXPECT_EQ(factory->TranslateFontName(u"Other"), u"Other");

    const RCPtr<LSkinDescriptor>& plain = Child(0)->GetSkin();
    EXPECT_EQ(plain->GetFontStyle(), -1);
    EXPECT_FALSE(plain->GetFontSizeIsRelative());
    EXPECT_TRUE(plain->GetFontName().IsEmpty());
}

// DEFER_CREATE's value spans lines, so it is compared after Trim; the TEXT value shows the &amp;
// entity arriving as a single &.
TEST_F(SkinLoaderTest, CreateParametersHoldTheWholeCharacterData)
{
    const RCPtr<LStringTable>& parameters = Child(0)->GetCreateParameters();
    ASSERT_TRUE(parameters);
    String text;
    ASSERT_TRUE(parameters->GetString(u"DEFER_CREATE", text));
    EXPECT_EQ(text.Trim(), u"True") << "the parser delivers it in pieces; the value is all of them";
    ASSERT_TRUE(parameters->GetString(u"TEXT", text));
    EXPECT_EQ(text, u"x&y");
}

// With locale 7 wanted, a FontLocale for LCID 9 is skipped entirely, so neither the sub-control's
// font nor TranslateFontName changes the name.
TEST(SkinDocumentTest, FontTranslationOfAnotherLocaleIsIgnored)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    factory->SetWantedLocale(7);
    ASSERT_EQ(ParseSkin(*factory, R"(<r><Skins><Skin Name="S"><SubControl Class="C" Name="n" FontName="Arial">
        <Skin Name="s"/><FontLocale LCID="9"><FontXLat Name="Arial" XLat="Other"/></FontLocale>
        </SubControl></Skin></Skins></r>)"),
              S_OK);
    EXPECT_EQ(factory->FindControlDescriptor(u"n")->GetSkin()->GetFontName(), u"Arial");
    EXPECT_EQ(factory->TranslateFontName(u"Arial"), u"Arial");
}

TEST(SkinDocumentTest, AnIgnoredSubControlDoesNotUnbalanceTheTree)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    // The first SubControl has no skin to belong to; its end must not pop anything. The second
    // Skin then is a top-level skin of its own, with its child in it.
    ASSERT_EQ(ParseSkin(*factory, R"(<r><Skins>
        <SubControl Class="C" Name="stray"><Other/></SubControl>
        <Skin Name="S1"><SubControl Class="C" Name="one"><Skin Name="o"/></SubControl></Skin>
        <Skin Name="S2"><SubControl Class="C" Name="two"><Skin Name="t"/></SubControl></Skin>
        </Skins></r>)"),
              S_OK);
    // Both skins become top-level descriptors, each holding only its own sub-control; the stray
    // one appears in neither.
    ASSERT_EQ(factory->GetSkinCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const RCPtr<LControlDescriptor>& top = factory->GetSkins().GetAt(uint32_t(i));
        ASSERT_EQ(top->GetChildren().GetCount(), 1);
        EXPECT_EQ(top->GetChildren().GetAt(0)->GetName(), i == 0 ? u"one" : u"two");
    }
}

// The first document fails in the middle of a create parameter, with a sub-control and a look list
// still open.
TEST(SkinDocumentTest, NothingOfAnUnfinishedDocumentReachesTheNext)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    // Ends inside a create parameter, with a SubControl and a look list current.
    EXPECT_EQ(
        ParseSkin(*factory, R"(<r><Looks><Look Name="L"/></Looks><LookLists><LookList Name="LL" NumLooks="1"/>
        <Skins><Skin Name="S1"><SubControl Class="C" Name="first"><Skin Name="f"/>
        <CreateParamList><CreateParam ID="P">one)"),
        E_FAIL);
    // Starts with stray text and a Look entry outside any LookList, which must not land in the
    // unfinished look list, and its sub-control must attach to S2.
    ASSERT_EQ(ParseSkin(*factory, R"(<r>stray text<Look Name="L" Index="0"/>
        <Skins><Skin Name="S2"><SubControl Class="C" Name="second"><Skin Name="s"/></SubControl></Skin></Skins></r>)"),
              S_OK);
    // S1 from the failed document stays registered, hence two skins, but its sub-control keeps no
    // children and no create parameters.
    ASSERT_EQ(factory->GetSkinCount(), 2);
    const RCPtr<LControlDescriptor>& second = factory->GetSkins().GetAt(1);
    ASSERT_EQ(second->GetChildren().GetCount(), 1) << "attached to its own skin, not to the old SubControl";
    EXPECT_EQ(second->GetChildren().GetAt(0)->GetName(), u"second");
    const RCPtr<LControlDescriptor>& first = factory->GetSkins().GetAt(0)->GetChildren().GetAt(0);
    EXPECT_EQ(first->GetChildren().GetCount(), 0);
    EXPECT_FALSE(first->GetCreateParameters());
    EXPECT_FALSE(factory->FindLookList(u"LL")->GetAt(0)) << "the old look list is no longer current";
}

TEST(SkinDocumentTest, TextOutsideAsciiKeepsEveryCharacterWhateverTheEncoding)
{
    // UTF-8 with a character beyond the 16-bit range, then Latin-1 on the same thread: the parser
    // kept from the first document must read the second's own declaration.
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    ASSERT_EQ(ParseSkin(*factory,
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>"
                        "<Colorizers><Colorizer Name=\"Gr\xC3\xBC\xC3\x9F\" ColorType=\"SolidFill\" "
                        "Color=\"0xFF000000\"/></Colorizers>"
                        "<Parts><Part Name=\"\xE2\x82\xAC\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\" "
                        "ColorizerName=\"Gr\xC3\xBC\xC3\x9F\"/></Parts>"
                        "<Skins><Skin Name=\"S\"><SubControl Class=\"K\xC3\xA4\" "
                        "Name=\"n\xF0\x9F\x98\x80\" XPositionToControl=\"\xC3\xA9t\xC3\xA9\"/>"
                        "</Skin></Skins></r>"),
              S_OK);
    // Names decoded from two-, three- and four-byte UTF-8 sequences must match the char16_t
    // literals, the four-byte one as a surrogate pair.
    EXPECT_TRUE(factory->FindColorizer(u"Grüß"));
    ASSERT_TRUE(factory->FindPart(u"€")) << "found by its colorizer's name";
    const RCPtr<LControlDescriptor>& named = factory->FindControlDescriptor(u"n\U0001F600");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->GetClass(), u"Kä");
    EXPECT_EQ(named->GetLayout()->m_xPositionToControl, u"été");

    // In ISO-8859-1 each byte is one character, so the same names come out as the literals expect.
    const RCPtr<LControlFactory> latin = LControlFactory::Create(u"App");
    ASSERT_EQ(ParseSkin(*latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><Skins><Skin Name=\"S\">"
                                "<SubControl Class=\"K\xE4\" Name=\"\xE9t\xE9\"/></Skin></Skins></r>"),
              S_OK);
    ASSERT_TRUE(latin->FindControlDescriptor(u"été"));
    EXPECT_EQ(latin->FindControlDescriptor(u"été")->GetClass(), u"Kä");

    // With no declaration the document is read as UTF-8 again, so the Latin-1 document's encoding
    // does not carry over.
    const RCPtr<LControlFactory> again = LControlFactory::Create(u"App");
    ASSERT_EQ(ParseSkin(*again,
                        "<r><Skins><Skin Name=\"S\"><SubControl Class=\"C\" Name=\"\xC3\xA9t\xC3\xA9\"/>"
                        "</Skin></Skins></r>"),
              S_OK);
    EXPECT_TRUE(again->FindControlDescriptor(u"été")) << "UTF-8 again after the Latin-1 document";
}

// Calls the handlers the parser would call, without closing r, Skins or the outer Skin; the
// descriptor is findable once its SubControl ends. YSizeToControl other gives SizeNamed, FontSize
// on the SubControl goes to its inner Skin, character data arriving in two pieces is joined into
// ab, and text between parameters is dropped.
TEST(SkinDocumentTest, ElementsFedToTheHandlersBuildWhatTheParserBuilds)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    using Attributes = LControlFactory::Attributes;
    factory->XMLStartElement(u"r", {});
    factory->XMLStartElement(u"Skins", {});
    factory->XMLStartElement(u"Skin", {{u"Name", u"S"}});
    factory->XMLStartElement(u"SubControl", Attributes{{u"Class", u"C"},
                                                       {u"Name", u"fed"},
                                                       {u"LayoutOrder", u"3"},
                                                       {u"YSizeToControl", u"other"},
                                                       {u"FontSize", u"1.5"}});
    factory->XMLStartElement(u"Skin", {{u"Name", u"inner"}});
    factory->XMLEndElement(u"Skin");
    factory->XMLStartElement(u"CreateParamList", {});
    factory->XMLStartElement(u"CreateParam", {{u"ID", u"TEXT"}});
    factory->XMLCharacterData(u"a");
    factory->XMLCharacterData(u"b");
    factory->XMLEndElement(u"CreateParam");
    factory->XMLCharacterData(u"ignored between parameters");
    factory->XMLEndElement(u"CreateParamList");
    factory->XMLEndElement(u"SubControl");

    const RCPtr<LControlDescriptor>& fed = factory->FindControlDescriptor(u"fed");
    ASSERT_TRUE(fed);
    EXPECT_EQ(fed->GetClass(), u"C");
    EXPECT_EQ(fed->GetLayout()->m_layoutOrder, 3);
    EXPECT_EQ(fed->GetLayout()->m_ySizeMode, LLayoutDescriptor::SizeNamed);
    EXPECT_EQ(fed->GetLayout()->m_ySizeToControl, u"other");
    EXPECT_FLOAT_EQ(fed->GetSkin()->GetFontSize(), 1.5f);
    String text;
    ASSERT_TRUE(fed->GetCreateParameters() && fed->GetCreateParameters()->GetString(u"TEXT", text));
    EXPECT_EQ(text, u"ab");
}

TEST(SkinDocumentTest, OfSeveralFaultyAttributesTheFirstByNameIsReported)
{
    // The document order is Y before X; the report names X, as for any order in the document.
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    EXPECT_EQ(ParseSkin(*factory, R"(<r><Skins><Skin Name="S">
        <SubControl Class="C" Name="n" YSizeRel="1e99" XSizeRel="2e99"/></Skin></Skins></r>)"),
              E_FAIL);
    // Both values overflow a float; the detail names the attribute with its raw text, and the line
    // is 2 because the SubControl starts on the document's second line.
    EXPECT_NE(factory->GetLastParseErrorDetail().find("Bad Number : XSizeRel=\"2e99\""), std::string::npos)
        << factory->GetLastParseErrorDetail();
    EXPECT_EQ(factory->GetLastParseErrorLine(), 2);
}

TEST(SkinDocumentTest, EveryDocumentStartsOnAFreshParser)
{
    // A large document (whose parser is not kept), a refused one and a cut one: the next
    // document's lines and elements are its own.
    std::string large = "<r>";
    while (large.size() < 300 * 1024)
        large += "<Other Name=\"filler filler filler filler filler filler filler\"/>\n";
    const std::string documents[] = {large + "</r>", "<r>\n<Skins>\n</Application></r>",
                                     "<r><Skins><Skin Name=\"cut\"><SubControl Class=\"C\" Name=\"x\">"};
    for (const std::string& before : documents)
    {
        const RCPtr<LControlFactory> first = LControlFactory::Create(u"App");
        // Its result is ignored; only what it may leave behind matters.
        ParseSkin(*first, before);
        const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
        EXPECT_EQ(ParseSkin(*factory, "<r><Skins><Skin Name=\"S\"><SubControl Class=\"C\" Name=\"n\"/>"
                                      "</Skin></Skins></r>"),
                  S_OK);
        EXPECT_TRUE(factory->FindControlDescriptor(u"n"));
        // The same factory takes a second document; the mismatched end tag is on the third line,
        // counted from this document's start alone.
        EXPECT_EQ(ParseSkin(*factory, "<r>\n\n<a></b></r>"), E_FAIL);
        EXPECT_EQ(factory->GetLastParseErrorLine(), 3);
        EXPECT_EQ(Narrow(factory->GetLastParseError()), "mismatched tag");
    }
}

TEST(SkinValueSyntaxTest, IntegersFloatsFlagsAndColours)
{
    struct IntegerCase
    {
        const char16_t* text;
        int32_t integer;
    };
    // A lower-case 0x prefix reads hexadecimal, at most four digits, so 0x12345 gives 0x1234; an
    // upper-case X stops after the 0, and a prefix without digits gives 0. Leading spaces are
    // skipped, reading stops at the first non-digit, and values past the int32 range clamp to
    // 2147483647.
    for (const IntegerCase& c : {IntegerCase{u"0x1F", 31},
                                 {u"0xG", 0},
                                 {u"31", 31},
                                 {u"0X1F", 0},
                                 {u"0x12345", 0x1234},
                                 {u"0x", 0},
                                 {u"-7", -7},
                                 {u" 12abc", 12},
                                 {u"99999999999", 2147483647}})
        EXPECT_EQ(SkinValueSyntax::ReadInteger(c.text), c.integer) << Narrow(c.text);
    // ReadDecimal takes no prefix, so it stops at the x and gives 0.
    EXPECT_EQ(SkinValueSyntax::ReadDecimal(u"0x1F"), 0);

    struct FloatCase
    {
        const char16_t* text;
        std::optional<float> number;
    };
    // ReadFloat gives 0 for text that is not a number, including nan and inf, stops at a comma or
    // a bare e, and rounds underflow to 0; only a magnitude beyond the float range, such as 1e39
    // or -3.5e38, gives no value.
    const FloatCase floats[] = {
        {u"8.25", 8.25f},
        {u" -1.5e1x", -15.0f},
        {u"abc", 0.0f},
        {u".5", 0.5f},
        {u"+2", 2.0f},
        {u"1e", 1.0f},
        {u"1e-999", 0.0f},
        {u"1,5", 1.0f},
        {u"nan", 0.0f},
        {u"inf", 0.0f},
        {u"1e39", std::nullopt},
        {u"1e999", std::nullopt},
        {u"-3.5e38", std::nullopt},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(SkinValueSyntax::ReadFloat(c.text), c.number) << Narrow(c.text);

    // Only the exact text True is true; a different case or a trailing space makes it false.
    EXPECT_TRUE(SkinValueSyntax::ReadFlag(u"True"));
    EXPECT_FALSE(SkinValueSyntax::ReadFlag(u"true"));
    EXPECT_FALSE(SkinValueSyntax::ReadFlag(u"True "));
    // With 0x, two digits fill the alpha byte alone; six digits without a prefix set the colour
    // with alpha 0; five digits, too many digits or a non-ASCII character give the default colour.
    EXPECT_EQ(SkinValueSyntax::ReadColor(u"0x80"), RGBAColor(0, 0, 0, 128.0f / 255.0f));
    EXPECT_EQ(SkinValueSyntax::ReadColor(u"12345"), RGBAColor());
    EXPECT_EQ(SkinValueSyntax::ReadColor(u"0x80FF0000"), RGBAColor(1, 0, 0, 128.0f / 255.0f));
    EXPECT_EQ(SkinValueSyntax::ReadColor(u"00FF00"), RGBAColor(0, 1, 0, 0));
    EXPECT_EQ(SkinValueSyntax::ReadColor(u"0x00000000000000000000FF"), RGBAColor()) << "too long";
    EXPECT_EQ(SkinValueSyntax::ReadColor(u"0x80FF000é"), RGBAColor()) << "é is two bytes, not a digit";
}

} // namespace
} // namespace VX
