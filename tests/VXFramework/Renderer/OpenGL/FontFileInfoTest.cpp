#include "FontFileTestSupport.h"
#include "FreetypeOracle.h"
#include "GLTestSupport.h"

#include "VXFramework/Renderer/FontRenderer/FreetypeFontRenderer.h"
#include "VXFramework/Renderer/SystemFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace GLTest
{
namespace
{

// The catalogue of the folder, held for the test's scope.
struct Scan
{
    Scan() { LFontFileInfo::AcquireCatalogue(); }
    ~Scan() { LFontFileInfo::ReleaseCatalogue(); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    // The file name (not the folder) and face of each slot of the family; "-" for an empty slot.
    static std::vector<std::string> Slots(const char16_t* family)
    {
        for (int32_t i = 0; i < LFontFileInfo::GetCatalogueCount(); ++i)
        {
            const RCPtr<LFontFileInfo> entry = LFontFileInfo::GetCatalogueEntry(i);
            if (entry->GetFamily() != family)
                continue;
            std::vector<std::string> slots;
            for (int32_t s = 0; s < 4; ++s)
            {
                const LFontFileInfo::FaceFile& f = entry->GetFile(s);
                const std::string path = f.path.ToUTF8().GetData();
                slots.push_back(path.empty()
                                    ? "-"
                                    : path.substr(path.rfind('/') + 1) + "#" + std::to_string(f.faceIndex));
            }
            return slots;
        }
        return {};
    }
};

using RenderTest::Font;

std::string FileOf(const RCPtr<LFont>& font)
{
    const std::string path = LFontFileInfo::GetFilePath(LFontFileInfo::GetFileID(font)).ToUTF8().GetData();
    return path.substr(path.rfind('/') + 1);
}

TEST(FontFileInfoTest, FamiliesAndTheirStyles)
{
    FontFolder fonts;
    Scan scan;
    using Slots = std::vector<std::string>;
    // Oblique faces take the italic slots; the regular slot holds the Book face.
    EXPECT_EQ(Scan::Slots(u"DejaVu Sans"),
              (Slots{"DejaVuSans.ttf#0", "DejaVuSans-Bold.ttf#0", "DejaVuSans-Oblique.ttf#0",
                     "DejaVuSans-BoldOblique.ttf#0"}));
    EXPECT_EQ(Scan::Slots(u"DejaVu Serif"),
              (Slots{"DejaVuSerif.ttf#0", "-", "DejaVuSerif-Italic.ttf#0", "-"}));
    EXPECT_EQ(Scan::Slots(u"DejaVu Sans Mono"), (Slots{"DejaVuSansMono.ttf#0", "-", "-", "-"}));
    EXPECT_EQ(LFontFileInfo::GetCatalogueCount(), 3);
}

TEST(FontFileInfoTest, TheRegularSlotDoesNotDependOnTheOrderFilesAreFound)
{
    // Whichever file is read last, the Book face keeps the regular slot from the Light one, and
    // the oblique faces never reach it.
    for (const bool bookFirst : {true, false})
    {
        FontFolder fonts(std::vector<std::string>{});
        fonts.Link(DejaVuDir + "/DejaVuSans.ttf", bookFirst ? "a.ttf" : "z.ttf");
        fonts.Link(DejaVuDir + "/DejaVuSans-Oblique.ttf", "m.ttf");
        fonts.Link(DejaVuDir + "/DejaVuSans-BoldOblique.ttf", bookFirst ? "y.ttf" : "b.ttf");
        Scan scan;
        EXPECT_EQ(Scan::Slots(u"DejaVu Sans")[0], bookFirst ? "a.ttf#0" : "z.ttf#0");
        EXPECT_EQ(Scan::Slots(u"DejaVu Sans")[2], "m.ttf#0");
    }
}

TEST(FontFileInfoTest, FontsResolveToTheNearestFile)
{
    FontFolder fonts({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"});
    fonts.Link(DejaVuDir + "/DejaVuSerif-Bold.ttf", "serifbold.ttf");
    Scan scan;
    String systemFace;
    float size = 0;
    int32_t style = 0;
    ASSERT_GE(GetSystemFont(systemFace, size, style), 0);
    ASSERT_EQ(systemFace, "DejaVu Sans") << "the machine's sans-serif font";

    struct Case
    {
        const char16_t* name;
        int32_t style;
        const char* file;
    } cases[] = {
        {u"DejaVu Sans", 0, "DejaVuSans.ttf"},
        {u"DejaVu Sans", 1, "DejaVuSans-Bold.ttf"},
        {u"DejaVu Sans", 5, "DejaVuSans-Bold.ttf"}, // underline does not enter the face
        {u"DejaVu Sans", 3, "DejaVuSans-Bold.ttf"}, // no bold italic: bold comes first
        {u"DejaVu Sans Mono", 2, "DejaVuSansMono.ttf"},
        {u"DejaVu Serif", 0, "serifbold.ttf"},      // a family with a bold file only
        {u"dejavu sans mono", 0, "DejaVuSans.ttf"}, // names match in their letter case only: the system font
        {u"Tahoma", 1, "DejaVuSans-Bold.ttf"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FileOf(Font(k.name, 11.0f, k.style)), k.file)
            << String(k.name).ToUTF8().GetData() << " " << k.style;
    // The bold-only family now lists its file as its regular one too.
    EXPECT_EQ(Scan::Slots(u"DejaVu Serif")[0], "serifbold.ttf#0");
}

TEST(FontFileInfoTest, AFamilyNowhereRaises)
{
    FontFolder fonts({"DejaVuSansMono.ttf"});
    Scan scan;
    try
    {
        LFontFileInfo::GetFileID(Font(u"Nowhere", 10.0f));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Runtime Error : VX::LFontFileInfo::GetFileID : "
                                              "VXFramework/Renderer/FontRenderer/FontFileInfo : Line ",
                                              0),
                  0u)
            << e.what();
    }
}

TEST(FontFileInfoTest, CollectionsComeAfterSingleFilesAndKeepTheirFaces)
{
    FontFolder fonts({"DejaVuSans.ttf"});
    fonts.Write("pair.ttc", MakeCollection({ReadFile(DejaVuDir + "/DejaVuSans.ttf"),
                                            ReadFile(DejaVuDir + "/DejaVuSerif.ttf")}));
    Scan scan;
    EXPECT_EQ(Scan::Slots(u"DejaVu Sans")[0], "pair.ttc#0");
    EXPECT_EQ(Scan::Slots(u"DejaVu Serif")[0], "pair.ttc#1");

    // The second family of the collection draws with its own face, not the first.
    RCPtr<LGlyphProcessor> none;
    struct Recorder : LGlyphProcessor
    {
        int32_t BeginFont(const ConstRCPtr<LFont>&, int32_t) override { return 0; }
        void EndFont() override {}
        int32_t GetCachedGlyph(SGlyphInfo&) override { return 7; }
        void ProcessGlyph(SGlyphInfo& g) override { advance = g.advanceX; }
        RectT<float> GetBounds() override { return {}; }
        int32_t advance = 0;
    };
    RCPtr<Recorder> recorder(new Recorder());
    RCPtr<LFreetypeFontRenderer> engine(new LFreetypeFontRenderer(recorder, recorder));
    engine->RenderText(u"m", Font(u"DejaVu Serif", 12.0f), recorder, 0, 0, 3);
    FreetypeOracle serif(DejaVuDir + "/DejaVuSerif.ttf", 12.0f);
    FreetypeOracle sans(DejaVuDir + "/DejaVuSans.ttf", 12.0f);
    ASSERT_NE(serif.Get(u'm').advanceX, sans.Get(u'm').advanceX);
    EXPECT_EQ(recorder->advance, serif.Get(u'm').advanceX);
}

// Every read is checked against the data's size; the test fails on one that is not.
struct MemoryFont
{
    std::vector<uint8_t> bytes;
    bool outside = false;
    std::vector<std::pair<std::string, std::string>> names;

    bool Parse()
    {
        const auto read = [this](uint64_t offset, size_t length, uint8_t* out)
        {
            if (offset > bytes.size() || bytes.size() - offset < length)
            {
                outside = true;
                return false;
            }
            if (length)
                std::memcpy(out, bytes.data() + offset, length);
            return true;
        };
        const auto sink = [this](const String& family, const String& style, int32_t)
        { names.emplace_back(family.ToUTF8().GetData(), style.ToUTF8().GetData()); };
        return LFontFileInfo::ParseFontData(bytes.size(), read, sink);
    }
};

TEST(FontFileInfoTest, DamagedFilesAreSkippedWithoutReadingOutside)
{
    const std::vector<uint8_t> good = ReadFile(DejaVuDir + "/DejaVuSansMono.ttf");
    ASSERT_GT(good.size(), 4096u);
    {
        MemoryFont whole{good};
        EXPECT_TRUE(whole.Parse());
        EXPECT_EQ(whole.names.front(), std::make_pair(std::string("DejaVu Sans Mono"), std::string("book")));
    }
    // Every cut of the file's start, and some further in.
    for (size_t length = 0; length < good.size(); length += (length < 2048 ? 1 : 4093))
    {
        MemoryFont cut{std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(length))};
        EXPECT_NO_THROW(cut.Parse());
        EXPECT_FALSE(cut.outside) << length;
    }
    // Counts and offsets that lie.
    std::vector<uint8_t> hugeCollection(16, 0);
    WriteBe32(hugeCollection, 0, 0x74746366);
    WriteBe32(hugeCollection, 8, 0xFFFFFFFFu);
    std::vector<uint8_t> manyTables = good;
    manyTables[4] = manyTables[5] = 0xFF;
    std::vector<uint8_t> farName = good;
    std::vector<uint8_t> farStrings = good;
    std::vector<uint8_t> farFont = MakeCollection({good});
    WriteBe32(farFont, 12, 0xFFFFFFF0u);
    const uint32_t tables = uint32_t(good[4]) << 8 | good[5];
    for (uint32_t t = 0; t < tables; ++t)
        if (std::memcmp(&good[12 + 16 * t], "name", 4) == 0)
        {
            WriteBe32(farName, 12 + 16 * t + 8, 0xFFFFFF00u);
            const uint32_t at = ReadBe32(good, 12 + 16 * t + 8);
            farStrings[at + 4] = farStrings[at + 5] = 0xFF; // storage far past the end
        }
    for (std::vector<uint8_t>* bad : {&hugeCollection, &manyTables, &farName, &farStrings, &farFont})
    {
        MemoryFont f{*bad};
        EXPECT_NO_THROW(f.Parse());
        EXPECT_FALSE(f.outside);
    }
    EXPECT_FALSE(MemoryFont{hugeCollection}.Parse());

    // In a folder, a bad file costs only itself.
    FontFolder fonts({"DejaVuSerif.ttf"});
    fonts.Write("cut.ttf", std::vector<uint8_t>(good.begin(), good.begin() + 700));
    fonts.Write("lies.ttc", hugeCollection);
    fonts.Write("empty.ttf", {});
    Scan scan;
    EXPECT_EQ(Scan::Slots(u"DejaVu Serif")[0], "DejaVuSerif.ttf#0");
}

TEST(FontFileInfoTest, NamesInEitherEncodingWhateverTheirBytes)
{
    // A name table of its own: a Macintosh family that is not UTF-8 and a Windows subfamily of odd
    // length.
    std::vector<uint8_t> f(12 + 16, 0);
    WriteBe32(f, 0, 0x00010000);
    f[5] = 1;
    std::memcpy(&f[12], "name", 4);
    WriteBe32(f, 12 + 8, 28);
    const auto be16 = [&f](uint16_t v)
    {
        f.push_back(uint8_t(v >> 8));
        f.push_back(uint8_t(v));
    };
    be16(0);
    be16(2);
    be16(6 + 24);
    // platform, encoding, language, name id, length, offset
    for (uint16_t v : {1, 0, 0, 1, 4, 0})
        be16(v);
    for (uint16_t v : {3, 1, 0x409, 2, 9, 4})
        be16(v);
    for (uint8_t b : {uint8_t('C'), uint8_t(0xE9), uint8_t('t'), uint8_t(0xFF)})
        f.push_back(b);
    for (int b : {0, int('B'), 0, int('o'), 0, int('l'), 0, int('d'), 0})
        f.push_back(uint8_t(b));
    MemoryFont font{f};
    EXPECT_TRUE(font.Parse());
    EXPECT_FALSE(font.outside);
    ASSERT_EQ(font.names.size(), 1u);
    EXPECT_EQ(font.names[0].first, "C\xc3\xa9t\xc3\xbf");
    EXPECT_EQ(font.names[0].second, "bold");
}

} // namespace
} // namespace GLTest
