/*
 * Checks that COxbrim::ParseCommandLine turns a command line into m_strMsiArgs. A quiet switch,
 * with one or two dashes or a slash and in any case, gives kQuietMsiArgs. -msiargs takes the text
 * between two copies of a delimiter character, and when both switches appear, the later one wins.
 */
#include "Launcher/Common/Oxbrim.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* kQuietMsiArgs = "/i $MSIPATH /quiet";

TEST(OxbrimParseCommandLine, ReadsQuietAndMsiArgs)
{
    const struct
    {
        const char* line;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"-quiet", kQuietMsiArgs},
        {"/QUIET", kQuietMsiArgs},
        {"/Quiet", kQuietMsiArgs},
        {"quiet", ""},
        {"-quietly", ""},
        {"-unknown /other", ""},
        {"--quiet", kQuietMsiArgs},
        {"-quiet/msiargs |x|", "x"},
        {"-msiargs |/i $MSIPATH /qn|", "/i $MSIPATH /qn"},
        {"/MSIARGS   #/x {ABC}#", "/x {ABC}"},
        {"-msiargs \"/i $MSIPATH\"", "/i $MSIPATH"},
        {"-msiargs |a| |b|", "a"},
        // The value is never read as switches.
        {"-msiargs |-quiet|", "-quiet"},
        {"-msiargs |/i $MSIPATH", ""},
        {"-msiargs", ""},
        {"-msiargs   ", ""},
        {"-msiargs |", ""},
        // A tab does not end a switch name.
        {"-msiargs\t|a|", ""},
        {"-quiet -msiargs |/passive|", "/passive"},
        {"-msiargs |/passive| -quiet", kQuietMsiArgs},
        {"-quiet -msiargs ||", ""},
        {"-msiargs |/i $MSIPATH -quiet", kQuietMsiArgs},
        // A delimiter is a whole character, also beyond ASCII.
        {"-msiargs \xC2\xA7/i $MSIPATH\xC2\xA7", "/i $MSIPATH"},
        {"-msiargs \xE2\x80\xA2"
         "a\xC2\xA7"
         "b\xE2\x80\xA2",
         "a\xC2\xA7"
         "b"},
    };
    // A new object for each case keeps one line's result from carrying into the next.
    for (const auto& c : cases)
    {
        COxbrim app;
        app.ParseCommandLine(c.line);
        // Streaming the input line names the failing case.
        EXPECT_EQ(app.m_strMsiArgs, c.expected) << c.line;
    }
}
} // namespace
