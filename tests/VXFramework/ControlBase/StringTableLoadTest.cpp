/*
 * Loads application and framework string documents into a control factory and checks which
 * locale's texts it keeps. The application document picks the wanted locale in passes; the
 * framework document starts from that locale and falls to 9 on its own. The tests also check how
 * texts are joined and how tables are found by id. Malformed documents keep what was read and
 * record the error, and missing built-in documents are skipped while unreadable files throw.
 */
#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace VX
{
namespace
{

using Test::Narrow;
using Test::Wide;
using LocaleTexts = std::vector<std::pair<const char*, const char*>>; // LCID text, string text

// An application document: one table "|App" whose string "WORD" has one text per given locale,
// and a framework document with "REMAINING" in its locales.
std::string ApplicationDocument(const LocaleTexts& texts)
{
    std::string document =
        "<Defs>\n<Application Name=\"App\"/>\n<StringTable ID=\"|App\"><String ID=\"WORD\">";
    for (const auto& [lcid, text] : texts)
        document += std::string("<Locale LCID=\"") + lcid + "\">" + text + "</Locale>";
    return document + "</String></StringTable></Defs>";
}

std::string FrameworkDocument(const LocaleTexts& texts)
{
    std::string document = "<Defs><StringTable ID=\"Framework\"><String ID=\"REMAINING\">";
    for (const auto& [lcid, text] : texts)
        document += std::string("<Locale LCID=\"") + lcid + "\">" + text + "</Locale>";
    return document + "</String></StringTable></Defs>";
}

class StringTableLoadTest : public ::testing::Test
{
protected:
    // Rewrites app.xml and fw.xml on every call and passes both paths, with the user's locale, to
    // LoadStrings.
    VXRESULT Load(const std::string& application, const std::string& framework, int32_t locale)
    {
        return factory->LoadStrings(Wide(folder.Write("app.xml", application)),
                                    Wide(folder.Write("fw.xml", framework)), locale);
    }

    // Returns "<absent>" when the table is null or lacks the id. The expectations rely on
    // GetString leaving text unchanged in that case.
    std::string Text(const RCPtr<LStringTable>& table, const char16_t* id) const
    {
        String text(u"<absent>");
        if (table)
            table->GetString(id, text);
        return Narrow(text);
    }

    VX::Test::SkinTempFolder folder;
    RCPtr<LControlFactory> factory = LControlFactory::Create(u"Start");
};

TEST_F(StringTableLoadTest, LocaleFallbackChain)
{
    const LocaleTexts framework = {
        {"0x0009", "en"}, {"0x0007", "de"}, {"0x7c04", "zh-Hant"}, {"0x0004", "zh"}};
    struct Case
    {
        const char* what;
        LocaleTexts application;
        int32_t userLocale;
        int32_t wanted;
        const char* word;
        const char* remaining;
    };
    // Three passes, shown by the cases: the exact user locale; then a second candidate (0x0407 to
    // 0x0007, 0x0804 to 0x0004, 0x0C04 to 0x7C04); then 9. The framework texts use the locale the
    // application settled on, or 9 if they lack it. So in the second case the framework's own
    // 0x7C04 text is not used.
    const Case cases[] = {
        {"traditional Chinese takes 0x7C04 in the second pass",
         {{"0x0009", "en"}, {"0x7c04", "zh-Hant"}},
         0x0C04,
         0x7C04,
         "zh-Hant",
         "zh-Hant"},
        {"no 0x0C04 nor 0x7C04 texts: down to 9 for both documents",
         {{"0x0009", "en"}, {"0x0004", "111111"}},
         0x0C04,
         9,
         "en",
         "en"},
        {"the primary language: 0x0407 takes 0x0007",
         {{"0x0007", "de"}, {"0x0009", "en"}},
         0x0407,
         7,
         "de",
         "de"},
        {"exact match first; the framework texts lack it and fall back to 9",
         {{"0x0407", "de-DE"}, {"0x0007", "de"}},
         0x0407,
         9,
         "de-DE",
         "en"},
        {"nothing for 0x0411 nor 0x11: the third pass takes 9", {{"0x0009", "en"}}, 0x0411, 9, "en", "en"},
        {"0x0804 matches 0x04 in the second pass",
         {{"0x0009", "en"}, {"0x0004", "111111"}},
         0x0804,
         4,
         "111111",
         "zh"},
        {"nothing in 9 either: the table stays empty", {{"0x0010", "it"}}, 0x0411, 9, "<absent>", "en"},
    };
    for (const Case& c : cases)
    {
        // A fresh factory per case, so the locale and tables of one case do not carry into the
        // next.
        factory = LControlFactory::Create(u"Start");
        ASSERT_EQ(Load(ApplicationDocument(c.application), FrameworkDocument(framework), c.userLocale), S_OK);
        EXPECT_EQ(factory->GetWantedLocale(), c.wanted) << c.what;
        EXPECT_EQ(Text(factory->GetApplicationStringTable(), u"WORD"), c.word) << c.what;
        EXPECT_EQ(Text(factory->GetFrameworkStringTable(), u"REMAINING"), c.remaining) << c.what;
    }
}

TEST_F(StringTableLoadTest, FrameworkDocumentFallsBackToNineOnItsOwn)
{
    // 0x0410 reaches 0x0010 in the application document. The framework document has only "9", so
    // it falls to 9, and the wanted locale ends as 9.
    ASSERT_EQ(Load(ApplicationDocument({{"0x0010", "it"}}), FrameworkDocument({{"9", "en"}}), 0x0410), S_OK);
    EXPECT_EQ(Text(factory->GetApplicationStringTable(), u"WORD"), "it");
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), u"REMAINING"), "en");
    EXPECT_EQ(factory->GetWantedLocale(), 9);
}

TEST_F(StringTableLoadTest, LocaleIdForms)
{
    struct Case
    {
        const char* lcid;
        bool matchesNine;
    };
    for (const Case& c : {Case{"0x0009", true},
                          {"0x9", true},
                          {"9", true},
                          {"0x00090", true},
                          {"0X0009", false},
                          {"0x0409", false}})
    {
        factory = LControlFactory::Create(u"Start");
        // Fixing the wanted locale first makes the matched count show whether this LCID spelling
        // counts as 9: 1 if it does, 0 if not.
        factory->SetWantedLocale(9);
        const std::string document = ApplicationDocument({{c.lcid, "x"}});
        ASSERT_EQ(factory->ParseStringTableXML(document.data(), document.size()), S_OK);
        EXPECT_EQ(factory->GetMatchedStringCount(), c.matchesNine ? 1 : 0) << c.lcid;
    }
}

TEST_F(StringTableLoadTest, TextsAreTakenExactlyAndJoined)
{
    const std::string document =
        "<Defs><Application Name=\"App\"/>\n"
        "<StringTable ID=\"|App\">\n"
        "<String ID=\"EXIT\"><Locale LCID=\"9\">Are you sure you want to exit ? </Locale></String>\n"
        "<String ID=\"AMP\"><Locale LCID=\"9\">x&amp;y &lt;z&gt;</Locale></String>\n"
        "<String ID=\"LINES\"><Locale LCID=\"9\">one\n  two\n</Locale></String>\n"
        "<String ID=\"JOIN\"><Locale LCID=\"9\">a</Locale><Locale LCID=\"7\">no</Locale>"
        "<Locale LCID=\"9\">b</Locale></String>\n"
        "<String ID=\"JOIN\"><Locale LCID=\"9\">c</Locale></String>\n"
        "<String><Locale LCID=\"9\">d</Locale></String>\n"
        "</StringTable>\n"
        "<StringTable ID=\"|App\"><String ID=\"MORE\"><Locale LCID=\"9\">e</Locale></String>"
        "</StringTable></Defs>";
    // The framework document holds no texts, so REMAINING stays absent.
    ASSERT_EQ(Load(document, FrameworkDocument({}), 9), S_OK);
    const RCPtr<LStringTable> table = factory->GetApplicationStringTable();
    EXPECT_EQ(Text(table, u"EXIT"), "Are you sure you want to exit ? ");
    EXPECT_EQ(Text(table, u"AMP"), "x&y <z>");
    EXPECT_EQ(Text(table, u"LINES"), "one\n  two\n");
    // Texts are joined in document order across Locale elements and repeated String elements. Only
    // locale 9 counts, so "no" is dropped. The ID-less String adds "d" to JOIN.
    EXPECT_EQ(Text(table, u"JOIN"), "abcd") << "a String without ID keeps the previous id";
    // Two StringTable elements with the same id feed one table.
    EXPECT_EQ(Text(table, u"MORE"), "e");
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), u"REMAINING"), "<absent>");
}

TEST_F(StringTableLoadTest, ControlAndApplicationTablesByTheirIds)
{
    const std::string document = "<D><Application Name=\"Tidewell\"/>"
                                 "<StringTable ID=\"Tidewell|mainControl\"><String ID=\"LABEL\"><Locale "
                                 "LCID=\"9\">Title</Locale></String></StringTable>"
                                 "<StringTable ID=\"Flashwright.MainControl|buttonExit\"><String "
                                 "ID=\"LABEL\"><Locale LCID=\"9\">EXIT</Locale></String></StringTable>"
                                 "<StringTable ID=\"|Tidewell\"><String ID=\"GHK.NID_APP_EXIT_REQ\"><Locale "
                                 "LCID=\"9\">Alt+VKEY_F4</Locale></String></StringTable>"
                                 "</D>";
    ASSERT_EQ(Load(document, FrameworkDocument({}), 9), S_OK);
    EXPECT_EQ(factory->GetApplicationName(), u"Tidewell");
    // An empty class name finds the table whose id starts with the application name declared in
    // the document.
    EXPECT_EQ(Text(factory->GetControlStringTable(u"", u"mainControl"), u"LABEL"), "Title");
    EXPECT_EQ(Text(factory->GetControlStringTable(u"Flashwright.MainControl", u"buttonExit"), u"LABEL"),
              "EXIT");
    // An id that no table carries yields a null table.
    EXPECT_FALSE(factory->GetControlStringTable(u"Framework.Panel", u"buttonExit"));

    IStringPairTable::Pairs pairs;
    factory->GetApplicationStringPairs(pairs);
    // Only the application's own table ("|" followed by the name) feeds the string pairs.
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].second, u"Alt+VKEY_F4");

    // Every getter hands out its own copy.
    const RCPtr<LStringTable> mine = factory->GetControlStringTable(u"", u"mainControl");
    mine->SetString(u"LABEL", u"changed");
    // The change to the copy leaves the factory's table unchanged.
    EXPECT_EQ(Text(factory->GetControlStringTable(u"", u"mainControl"), u"LABEL"), "Title");
}

TEST_F(StringTableLoadTest, MalformedDocumentKeepsEarlierTextsAndRecordsTheError)
{
    const std::string document =
        "<D><Application Name=\"App\"/>\n"
        "<StringTable ID=\"|App\"><String ID=\"OK\"><Locale LCID=\"9\">kept</Locale></String>\n"
        "<String ID=\"BAD\"><Locale LCID=\"9\">x</Local></String></StringTable></D>";
    EXPECT_EQ(Load(document, FrameworkDocument({{"9", "en"}}), 9), S_OK)
        << "string tables never fail the start-up";
    EXPECT_EQ(Text(factory->GetApplicationStringTable(), u"OK"), "kept");
    EXPECT_EQ(Text(factory->GetFrameworkStringTable(), u"REMAINING"), "en");
    ASSERT_TRUE(factory->HasParseError());
    EXPECT_EQ(Narrow(factory->GetLastParseError()), "mismatched tag");
    // The mismatched closing tag is on the third line of the document.
    EXPECT_EQ(factory->GetLastParseErrorLine(), 3);
}

TEST_F(StringTableLoadTest, LocaleOutsideAnyTableIsIgnored)
{
    ASSERT_EQ(
        Load("<D><Locale LCID=\"9\">lost</Locale><StringTable ID=\"T\"><String ID=\"S\"/></StringTable></D>",
             FrameworkDocument({}), 9),
        S_OK);
    // The Locale outside any table is dropped, and S has no Locale of its own, so it stays absent.
    EXPECT_EQ(Text(factory->GetStringTable(u"T"), u"S"), "<absent>");
}

TEST_F(StringTableLoadTest, MissingBuiltInDocumentsAreSkippedAndUnreadableFilesRaise)
{
    // Built-in names that match no document are skipped without error, and no framework table is
    // created.
    EXPECT_EQ(factory->LoadStrings(u"::NO_SUCH_DOCUMENT", u"::NOT_THIS_EITHER", 9), S_OK);
    EXPECT_FALSE(factory->GetFrameworkStringTable());

    // A file that cannot be opened, or one that is empty, is not skipped: LoadStrings throws
    // std::runtime_error.
    EXPECT_THROW(factory->LoadStrings(Wide(folder.Path() + "/missing.xml"), u"::NONE", 9),
                 std::runtime_error);
    EXPECT_THROW(factory->LoadStrings(u"::NONE", Wide(folder.Write("empty.xml", "")), 9), std::runtime_error);
}

} // namespace
} // namespace VX
