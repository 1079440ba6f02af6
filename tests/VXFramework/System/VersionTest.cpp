/*
 * These tests cover Version, which picks one translation from a VersionBlock and answers string
 * queries from it. The translation is chosen by the user language, then the system language, then
 * English, then the table's first entry. A missing or unreadable block makes the constructor throw
 * Exception<std::runtime_error>, carrying a startup error text and a numbered code.
 * FormatStartupError builds that text from a format source, which is global state set by
 * SetStartupErrorFormatSource. The tests also check the build-generated module block that a
 * default Version reads.
 */
#include <gtest/gtest.h>

#include "Support/Utf8.h"
#include "VXFramework/System/Version.h"

using namespace VX;
using TestSupport::Utf8;

namespace
{

// Each translation below points at one of these tables with its entry count; only the English
// table has a CompanyName entry, which lets the query test check a key that a translation lacks.
const VersionString germanStrings[] = {{u"ProductName", u"Blitzschreiber"}};
const VersionString englishStrings[] = {{u"ProductName", u"Flashwright"}, {u"CompanyName", u"Corvane"}};
const VersionString britishStrings[] = {{u"ProductName", u"Flashwright (UK)"}};
const VersionString japaneseStrings[] = {{u"ProductName", u"Furasshu"}};

// One selection case: the translation table, the user and system language passed to Version, and
// the language and code page the choice must end on.
struct BlockCase
{
    const char* name;
    std::vector<VersionTranslation> translations;
    uint16_t user;
    uint16_t system;
    uint16_t expectedLanguage;
    uint16_t expectedCodePage;
};

} // namespace

TEST(Version, TranslationIsChosenByUserThenSystemThenEnglishThenFirst)
{
    // In the British case, the first English entry (code page 1252) wins over the exact British
    // entry after it. In the last case, with no French entry and no plain English one, the British
    // entry serves as the English fallback ahead of the first (Japanese) entry.
    const BlockCase cases[] = {
        {"german user",
         {{0x0407, 1200, germanStrings, 1}, {0x0409, 1200, englishStrings, 2}},
         0x0407,
         0x0407,
         0x0407,
         1200},
        {"french user, english system",
         {{0x0407, 1200, germanStrings, 1}, {0x0409, 1200, englishStrings, 2}},
         0x040C,
         0x0409,
         0x0409,
         1200},
        {"british user, first english wins",
         {{0x0409, 1252, englishStrings, 2}, {0x0809, 1200, britishStrings, 1}},
         0x0809,
         0x0809,
         0x0409,
         1252},
        {"only japanese", {{0x0411, 932, japaneseStrings, 1}}, 0x0407, 0x0407, 0x0411, 932},
        {"french everywhere, english fallback",
         {{0x0411, 932, japaneseStrings, 1}, {0x0809, 1200, britishStrings, 1}},
         0x040C,
         0x040C,
         0x0809,
         1200},
    };
    for (const BlockCase& c : cases)
    {
        // A block is a module name, a pointer to the translation table and its count; the vector
        // only has to outlive this block and the Version made from it.
        const VersionBlock block{"flashwright", c.translations.data(), uint32_t(c.translations.size())};
        const Version version(&block, c.user, c.system);
        EXPECT_EQ(version.GetLanguageId(), c.expectedLanguage) << c.name;
        EXPECT_EQ(version.GetCodePage(), c.expectedCodePage) << c.name;
    }
}

TEST(Version, QueriesAnswerFromTheChosenTranslation)
{
    // An unknown key, or a null key, yields an empty string rather than an error.
    const VersionTranslation translations[] = {{0x0407, 1200, germanStrings, 1},
                                               {0x0409, 1200, englishStrings, 2}};
    const VersionBlock block{"flashwright", translations, 2};
    const Version german(&block, 0x0407, 0x0407);
    EXPECT_EQ(Utf8(german.GetProductName()), "Blitzschreiber");
    EXPECT_EQ(Utf8(german.GetCompanyName()), "") << "a key the translation lacks is empty";
    const Version english(&block, 0x0409, 0x0409);
    EXPECT_EQ(Utf8(english.GetCompanyName()), "Corvane");
    EXPECT_EQ(Utf8(english.QueryString(u"NoSuchKey")), "");
    EXPECT_EQ(Utf8(english.QueryString(nullptr)), "");
}

TEST(Version, UnreadableBlocksRaiseTheirErrorCodes)
{
    const VersionTranslation translations[] = {{0x0409, 1200, englishStrings, 2}};
    // Each block is unreadable in a different way, and each maps to its own code: null block 902,
    // empty module name 903, zero translations 900, null table with a nonzero count 901.
    const VersionBlock noName{"", translations, 1};
    const VersionBlock noTranslations{"flashwright", translations, 0};
    const VersionBlock brokenTable{"flashwright", nullptr, 2};
    struct Case
    {
        const VersionBlock* block;
        int code;
    } cases[] = {{nullptr, 902}, {&noName, 903}, {&noTranslations, 900}, {&brokenTable, 901}};
    for (const Case& c : cases)
    {
        try
        {
            Version version(c.block, 0x0409, 0x0409);
            // Reached only when the constructor returned normally, which each of these blocks must
            // prevent.
            ADD_FAILURE() << "no exception for " << c.code;
        }
        catch (const Exception<std::runtime_error>& error)
        {
            const std::string text = error.what();
            // The text starts with a fixed prefix, the startup message and the code, then the
            // throwing function; the source location only has to appear somewhere after that.
            const std::string expected =
                "Runtime Error : The application encountered problems during startup and "
                "will now close.  (Error code = " +
                std::to_string(c.code) + ") : VX::Version::Version : ";
            EXPECT_EQ(text.substr(0, expected.size()), expected);
            EXPECT_NE(text.find("System/Version : Line "), std::string::npos) << text;
        }
    }
}

TEST(Version, DefaultErrorTextWithoutStringTable)
{
    // With no format source set, the built-in English sentence is used, with the code appended in
    // parentheses.
    EXPECT_EQ(Utf8(FormatStartupError(902)),
              "The application encountered problems during startup and will now close.  (Error code = 902)");
}

TEST(Version, ErrorTextTakesTheFormatTheApplicationLayerGives)
{
    const std::string builtIn =
        "The application encountered problems during startup and will now close.  (Error code = 903)";
    const struct
    {
        const char* name;
        // The source is a callable returning a format whose %d takes the code; an empty String, or
        // no callable at all, falls back to the built-in text.
        StartupErrorFormatSource source;
        std::string expected;
    } cases[] = {
        {"a table entry", [] { return String(u"Start failed (%d)"); }, "Start failed (903)"},
        {"no table entry", [] { return String(); }, builtIn},
        {"no source", nullptr, builtIn},
    };
    for (const auto& c : cases)
    {
        // The source is process-wide, so each case replaces the last one.
        SetStartupErrorFormatSource(c.source);
        EXPECT_EQ(Utf8(FormatStartupError(903)), c.expected) << c.name;
    }
    // Cleared so that later tests see the built-in text again.
    SetStartupErrorFormatSource(nullptr);
}

TEST(Version, ModuleBlockIsGeneratedFromTheBuild)
{
    // The block and the FW_TEST_* values come from the build of this test binary, so both sides of
    // each comparison share one source.
    const VersionBlock* block = GetModuleVersionBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->moduleName, "vxapp_tests");
    // A default-constructed Version reads the module block and, on this binary, settles on the
    // 0x0409 / 1200 translation.
    const Version version;
    EXPECT_EQ(Utf8(version.GetCompanyName()), FW_TEST_COMPANY);
    EXPECT_EQ(Utf8(version.GetProductName()), FW_TEST_PRODUCT);
    EXPECT_EQ(Utf8(version.GetProductVersion()), FW_TEST_VERSION);
    EXPECT_EQ(Utf8(version.QueryString(u"OriginalFilename")), "vxapp_tests");
    EXPECT_EQ(version.GetLanguageId(), 0x0409);
    EXPECT_EQ(version.GetCodePage(), 1200);
}
