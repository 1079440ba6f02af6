/*
 * Checks String::Split: every character in separators splits the text. Inner and leading
 * separators give empty pieces, but a trailing one adds no piece.
 */
#include "VXFramework/Utilities/Storage/StringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace VX;

std::vector<std::string> Pieces(const String& text, const char16_t* separators)
{
    const StringArray pieces = text.Split(separators);
    std::vector<std::string> out;
    for (int32_t i = 0; i < pieces.GetCount(); ++i)
        out.emplace_back(pieces.GetAt(uint32_t(i)).ToUTF8().GetData());
    return out;
}

TEST(StringSplitTest, PiecesBetweenSeparators)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* separators;
        std::vector<std::string> expected;
    };
    // Traced: "a\n" gives {"a"}, with no empty piece after the final separator. "\n" gives only
    // {""}. An empty text gives one empty piece, and empty separators keep the text whole.
    const Case cases[] = {
        {u"", u"\n", {""}},
        {u"abc", u"\n", {"abc"}},
        {u"a\n", u"\n", {"a"}},
        {u"a\n\nb", u"\n", {"a", "", "b"}},
        {u"\n", u"\n", {""}},
        {u"\nb", u"\n", {"", "b"}},
        {u"a b,c", u" ,", {"a", "b", "c"}},
        {u"a,b", u"", {"a,b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.text, c.separators), c.expected) << String(c.text).ToUTF8().GetData();
}

} // namespace
