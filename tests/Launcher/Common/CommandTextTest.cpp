/*
 * Checks the launcher's command-text helpers against tables of inputs and expected results. The
 * helpers find the first blank-free character, split a command text into arguments, put the
 * package path in place of $MSIPATH, and join the program's own arguments back into one text. Each
 * test walks its table and prints the input that failed.
 */
#include "Launcher/Common/CommandText.h"

#include <gtest/gtest.h>

namespace
{
using Args = std::vector<std::string>;

// Only space and tab count as blanks and -1 means none was found, so " \n" gives 1 and "\r x"
// gives 0.
TEST(FindFirstNonBlank, SkipsBlanksAndTabsOnly)
{
    const struct
    {
        const char* text;
        std::ptrdiff_t expected;
    } cases[] = {
        {"", -1},     {" ", -1},  {" \t \t", -1}, {"x", 0},      {"  |a|", 2},
        {"\t\t|", 2}, {" \n", 1}, {"\r x", 0},    {" \t x ", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFirstNonBlank(c.text), c.expected) << '"' << c.text << '"';
}

// Quotes are taken out and only group text: a"b c"d gives the single argument "ab cd", and ""
// gives one empty argument. An unclosed quote runs to the end of the text, and backslashes stay as
// they are.
TEST(SplitArguments, BlanksSeparateAndQuotesGroup)
{
    const struct
    {
        const char* text;
        Args expected;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"/i $MSIPATH /quiet", {"/i", "$MSIPATH", "/quiet"}},
        {"  a\t\tb  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"TARGETDIR=\"C:\\Program Files\\x\" /qn", {"TARGETDIR=C:\\Program Files\\x", "/qn"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"unterminated a  b", {"unterminated a  b"}},
        {"C:\\dir\\ \\\\server", {"C:\\dir\\", "\\\\server"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitArguments(c.text), c.expected) << c.text;
}

TEST(SubstituteMsiPath, PathBecomesPartOfOneArgument)
{
    // The path holds blanks, quotes and $MSIPATH itself, so it must stay in one argument and must
    // not be searched again once put in. A match needs the exact upper-case text.
    const std::string path = "/var/lib/a \"b\"/$MSIPATH/x.msi";
    const struct
    {
        Args args;
        Args expected;
    } cases[] = {
        {{"/i", "$MSIPATH", "/quiet"}, {"/i", path, "/quiet"}},
        {{"PATCH=$MSIPATH"}, {"PATCH=" + path}},
        {{"$MSIPATH$MSIPATH"}, {path + path}},
        {{"/x", "{GUID}"}, {"/x", "{GUID}"}},
        {{"$msipath", "$MSI", "PATH"}, {"$msipath", "$MSI", "PATH"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubstituteMsiPath(c.args, path), c.expected);
}

// The program name in front is left out, so a list holding only the program gives an empty text.
TEST(JoinCommandLine, JoinsArgumentsBehindTheProgramWithBlanks)
{
    const char* none[] = {"oxbrim"};
    const char* some[] = {"oxbrim", "-msiargs", "|/i $MSIPATH TARGETDIR=\"a b\"|", "/quiet"};
    EXPECT_EQ(JoinCommandLine(1, none), "");
    EXPECT_EQ(JoinCommandLine(4, some), "-msiargs |/i $MSIPATH TARGETDIR=\"a b\"| /quiet");
}
} // namespace
