/*
 * Feeds the skin loader documents that fail at a known point and checks the refusal: E_FAIL, the
 * parser's error text, its line, and the detail the refusing handler gave. Every faulty document
 * follows Prefix, so the test can also check that the colorizer, part and look defined before the
 * fault survive, and that the faulty element defined nothing. The parameterized cases run once
 * each through one TEST_P. Separate tests cover the nesting cap from the accepted side, files that
 * hold no document, and empty or whitespace-only buffers.
 */
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace VX
{
namespace
{

using Test::Narrow;

// A look list, a look and a part that are complete before the faulty line of every case.
const std::string Prefix =
    "<r>\n"                                                                                           // 1
    "<Colorizers><Colorizer Name=\"C\" ColorType=\"SolidFill\" Color=\"0xFF000000\"/></Colorizers>\n" // 2
    "<Parts><Part Name=\"P\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\" "
    "ColorizerName=\"C\"/></Parts>\n"      // 3
    "<Looks><Look Name=\"L\"/></Looks>\n"; // 4

// Builds depth opened "<n>" elements followed by their closings, so Nested(2) is "<n><n></n></n>".
// It has no newline, so the whole run sits on one line.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

struct MalformedCase
{
    const char* what;
    std::string document; // appended to Prefix; line 5 onwards
    const char* error;    // the parser's text
    int32_t line;
    // find of an empty string succeeds at position 0 on any text, so cases with "" check no detail
    // at all.
    const char* detail; // part of what the refusing handler said; empty when the parser refused
    const char* absent; // a look list, part or colorizer the faulty element would have defined
};

// -1e400 lies outside the range of a double and 1e39 above the largest float. Both are refused by
// the handler ("parsing aborted") and not by the XML parser, which still names the line of the
// element.
const MalformedCase Cases[] = {
    {"mismatched tag", "<Skins>\n</Application>\n</r>", "mismatched tag", 6, "", nullptr},
    {"no element found", "<Skins>\n", "no element found", 6, "", nullptr},
    {"duplicate attribute", "<Part Name=\"Q\" Name=\"R\"/></r>", "duplicate attribute", 5, "", nullptr},
    {"bad float",
     "<Colorizers>\n<Colorizer Name=\"G\" ColorType=\"LinearGradient\" Color=\"0xFF000000\" "
     "GradientEndColor=\"0xFFFFFFFF\" GradientStartX=\"-1e400\" GradientStartY=\"0\" GradientEndX=\"1\" "
     "GradientEndY=\"1\"/></Colorizers></r>",
     "parsing aborted", 6, "Bad Number : GradientStartX=\"-1e400\"", "G"},
    {"float too large",
     "<Parts><Part Name=\"Q\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\" ColorizerName=\"C\" "
     "ColorizerAlphaMod=\"1e39\"/></Parts></r>",
     "parsing aborted", 5, "Bad Number : ColorizerAlphaMod=\"1e39\"", "Q"},
    {"count past its bound", "<LookLists>\n\n<LookList Name=\"Huge\" NumLooks=\"100000\"/></LookLists></r>",
     "parsing aborted", 7, "Value Out Of Range : NumLooks=\"100000\"", "Huge"},
    {"negative count", "<LookLists><LookList Name=\"Neg\" NumLooks=\"-1\"/></LookLists></r>",
     "parsing aborted", 5, "Value Out Of Range : NumLooks=\"-1\"", "Neg"},
    {"index past the list",
     "<LookLists><LookList Name=\"Two\" NumLooks=\"2\">\n<Look Name=\"L\" Index=\"2\"/>"
     "</LookList></LookLists></r>",
     "parsing aborted", 6, "Value Out Of Range : Index=\"2\"", nullptr},
    {"part too large for a bitmap",
     "<Parts><Part Name=\"Q\" Width=\"70000\" Height=\"70000\" ResizeType=\"Stretch\" "
     "ColorizerName=\"C\"/></Parts></r>",
     "parsing aborted", 5, "Value Out Of Range : Width=\"70000\"", "Q"},
    {"tiled part of width 0",
     "<Parts><Part Name=\"Q\" Width=\"0\" Height=\"4\" ResizeType=\"Tile\" "
     "ColorizerName=\"C\"/></Parts></r>",
     "parsing aborted", 5, "Tiled Part Without Size", "Q"},
    {"offset out of range",
     "<Looks><Look Name=\"M\"><ClientPart Name=\"P\" OffsetLeft=\"99999999\" OffsetTop=\"0\" "
     "OffsetRight=\"0\" OffsetBottom=\"0\"/></Look></Looks></r>",
     "parsing aborted", 5, "Value Out Of Range : OffsetLeft=\"99999999\"", nullptr},
    {"SubControl without Class", "<Skins><Skin Name=\"S\">\n<SubControl Name=\"x\"/></Skin></Skins></r>",
     "parsing aborted", 6, "Runtime Error : Bad Subcontrol Element : VX::LControlFactory::XMLStartElement",
     nullptr},
    {"nesting past the cap", Nested(LControlFactory::MaxNesting) + "</r>", "parsing aborted", 5,
     "Nesting Too Deep", nullptr},
};

class SkinMalformedTest : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(SkinMalformedTest, IsRefusedWithTheParserTextAndLineKeepingWhatCameBefore)
{
    const MalformedCase& c = GetParam();
    const VX::Test::SkinTempFolder folder;
    const std::string file = folder.Write("Skins.xml", Prefix + c.document);
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");

    // The file is written fresh per case into a private folder, so no case sees another's
    // document.
    EXPECT_EQ(factory->LoadSkins(VX::Test::Wide(file)), E_FAIL);
    EXPECT_EQ(Narrow(factory->GetLastParseError()), c.error);
    EXPECT_EQ(factory->GetLastParseErrorLine(), c.line);
    EXPECT_NE(factory->GetLastParseErrorDetail().find(c.detail), std::string::npos)
        << factory->GetLastParseErrorDetail();
    // A refused document leaves the current skin index at 0.
    EXPECT_EQ(factory->GetCurrentSkinIndex(), 0);

    EXPECT_TRUE(factory->FindColorizer(u"C")) << "built before the faulty line";
    EXPECT_TRUE(factory->FindPart(u"P"));
    EXPECT_TRUE(factory->FindLook(u"L"));
    // Only cases whose faulty element carries a name check it. The name must be missing as a look
    // list, a part and a colorizer alike, so a refused element leaves no half-built entry of any
    // of these kinds.
    if (c.absent)
    {
        EXPECT_FALSE(factory->FindLookList(VX::Test::Wide(c.absent)));
        EXPECT_FALSE(factory->FindPart(VX::Test::Wide(c.absent)));
        EXPECT_FALSE(factory->FindColorizer(VX::Test::Wide(c.absent)));
    }
}

// gtest only accepts letters, digits and underscores in parameter names, so "bad float" becomes
// "bad_float".
INSTANTIATE_TEST_SUITE_P(Documents, SkinMalformedTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<MalformedCase>& info)
                         {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(SkinSourceTest, NestingUpToTheCapIsRead)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    // The root counts as one level.
    const std::string document = "<r>" + Nested(LControlFactory::MaxNesting - 1) + "</r>";
    // "<r>" plus MaxNesting - 1 levels of "<n>" is exactly MaxNesting levels, one fewer than the
    // refused case.
    EXPECT_EQ(factory->ParseXML(document.data(), document.size()), S_OK);
}

TEST(SkinSourceTest, FilesThatHoldNoDocumentAreRefusedWithoutReadingPastThem)
{
    const VX::Test::SkinTempFolder folder;
    const std::string empty = folder.Write("empty.xml", "");
    const std::string fifo = folder.Path() + "/fifo.xml";
    // Opening a FIFO for reading blocks until a writer appears. The loader must therefore refuse
    // it by its type, or this test would hang. The ASSERT stops the test if the FIFO cannot be
    // made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        std::string path;
        const char* detail;
    };
    const Case cases[] = {
        {empty, "is empty"},
        {fifo, "is not a regular file"},
        {folder.Path(), "is not a regular file"},
        {folder.Path() + "/missing.xml", "cannot open"},
        {":Skins.xml", "cannot open"}, // one colon: a path, not a built-in document
    };
    for (const Case& c : cases)
    {
        // A new factory per path, so each path's skin count and error detail are its own.
        const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
        EXPECT_EQ(factory->LoadSkins(VX::Test::Wide(c.path)), E_FAIL) << c.path;
        EXPECT_NE(factory->GetLastParseErrorDetail().find(c.detail), std::string::npos)
            << c.path << ": " << factory->GetLastParseErrorDetail();
        EXPECT_EQ(factory->GetSkinCount(), 0);
    }
}

TEST(SkinSourceTest, EmptyOrWhiteBufferIsNotWellFormed)
{
    const RCPtr<LControlFactory> factory = LControlFactory::Create(u"App");
    // A buffer of length 0 holds no root element and yields "no element found".
    EXPECT_EQ(factory->ParseXML("", 0), E_FAIL);
    EXPECT_EQ(Narrow(factory->GetLastParseError()), "no element found");
    const char white[] = {' ', '\n', ' '}; // not terminated: the length is all there is
    EXPECT_EQ(factory->ParseXML(white, sizeof white), E_FAIL);
    EXPECT_EQ(factory->GetLastParseErrorLine(), 2);
}

} // namespace
} // namespace VX
