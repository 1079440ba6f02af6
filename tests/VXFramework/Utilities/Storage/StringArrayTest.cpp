/*
 * Tests StringArrayT lookups. Find scans forward from a start index for an equal element, with or
 * without case, and returns -1 when nothing matches. IndexOfBuffer matches by data pointer rather
 * than by text.
 */
#include "VXFramework/Utilities/Storage/StringArray.h"

#include <gtest/gtest.h>

namespace VX
{
namespace
{

class StringArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Indices 0 to 4 hold a duplicate and case variants, so the start index and the case flag
        // decide which match is found.
        for (const char16_t* text : {u"abc", u"Def", u"ABC", u"ghi", u"abc"})
            m_items.Add(String(text));
    }

    StringArrayT<char16_t, char> m_items;
};

TEST_F(StringArrayTest, FindMatchesFromTheStart)
{
    struct Case
    {
        const char16_t* text;
        bool caseSensitive;
        int32_t start;
        int32_t expected;
    };
    // A negative start is treated as 0, and a start at or past the end gives -1. For example,
    // "abc" without case from 1 skips index 0 and finds "ABC" at 2. "ab" matches nothing, so a
    // prefix does not count.
    const Case cases[] = {
        {u"abc", true, 0, 0},    {u"abc", true, 1, 4},  {u"ABC", true, 0, 2},   {u"abc", false, 1, 2},
        {u"DEF", false, 0, 1},   {u"DEF", true, 0, -1}, {u"xyz", false, 0, -1}, {u"abc", true, 5, -1},
        {u"abc", false, 99, -1}, {u"abc", true, -3, 0}, {u"ab", false, 0, -1},
    };
    for (const Case& c : cases)
    {
        const String text(c.text);
        EXPECT_EQ(m_items.Find(text, c.caseSensitive, c.start), c.expected)
            << c.caseSensitive << " from " << c.start;
    }
    const StringArrayT<char16_t, char> none;
    EXPECT_EQ(none.Find(String(u"abc"), true, 0), -1);
}

TEST_F(StringArrayTest, CaseInsensitiveFoldsAsciiOnly)
{
    // Added at index 5, so a match on it can only come from this element.
    m_items.Add(String(u"\u00E9t\u00E9"));
    EXPECT_EQ(m_items.Find(String(u"\u00C9T\u00C9"), false, 0), -1);
    EXPECT_EQ(m_items.Find(String(u"\u00E9T\u00E9"), false, 0), 5);
}

TEST_F(StringArrayTest, IndexOfBufferMatchesTheDataPointerNotTheText)
{
    const char16_t* stored = m_items.GetAt(3).GetData();
    EXPECT_EQ(m_items.IndexOfBuffer(stored), 3);
    // Equal text in a separate buffer is not found.
    EXPECT_EQ(m_items.IndexOfBuffer(String(u"ghi").GetData()), -1);
    // Two elements sharing one buffer: the last one wins.
    m_items.Add(m_items.GetAt(3));
    EXPECT_EQ(m_items.IndexOfBuffer(stored), 5);
    EXPECT_EQ(m_items.IndexOfBuffer(nullptr), -1);
}

} // namespace
} // namespace VX
