/*
 * Tests String (char16_t) and StringUTF8. Copies share one buffer until one of them is written,
 * and every empty string points at one shared empty buffer. Lock hands out a writable buffer, and
 * Unlock settles the length from the terminator that was written. The remaining tests cover
 * appending, inserting, substrings, trimming, case, comparison, search, conversion from UTF-8 and
 * number parsing.
 */
#include "VXFramework/Utilities/Storage/String.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/Utf8.h"

namespace VX
{
namespace
{

using TestSupport::Utf8;

// Copies exactly GetLength units, so a check does not depend on where a terminator sits.
std::u16string Text(const String& s)
{
    return std::u16string(s.GetData(), size_t(s.GetLength()));
}

// Copy construction and assignment both share the data pointer. Appending gives only the written
// string a buffer of its own, while original and assigned keep sharing theirs.
TEST(StringCopyOnWriteTest, CopiesShareOneBufferUntilOneIsWritten)
{
    const String original(u"shared text");
    String copy(original);
    String assigned;
    assigned = original;
    EXPECT_EQ(copy.GetData(), original.GetData());
    EXPECT_EQ(assigned.GetData(), original.GetData());

    copy += String(u"!");
    EXPECT_NE(copy.GetData(), original.GetData());
    EXPECT_EQ(Text(copy), u"shared text!");
    EXPECT_EQ(Text(original), u"shared text");
    EXPECT_EQ(assigned.GetData(), original.GetData());
}

// Empty strings made by default, from "" or u"", or by Empty() all point at the shared empty
// buffer, so comparing pointers checks that sharing.
TEST(StringCopyOnWriteTest, EmptyStringsShareOneBuffer)
{
    const String a;
    const String b(u"");
    String c(u"x");
    c.Empty();
    EXPECT_EQ(a.GetData(), EmptyString.GetData());
    EXPECT_EQ(b.GetData(), EmptyString.GetData());
    EXPECT_EQ(c.GetData(), EmptyString.GetData());
    EXPECT_EQ(StringUTF8().GetData(), EmptyStringUTF8.GetData());
    EXPECT_EQ(String("").GetData(), EmptyString.GetData());
}

// Unlike the other empty cases, a single zero unit gives length 0 in a buffer of its own.
TEST(StringCopyOnWriteTest, ZeroUnitGetsItsOwnEmptyBuffer)
{
    const String zero(char16_t(0));
    EXPECT_EQ(zero.GetLength(), 0);
    EXPECT_TRUE(zero.IsEmpty());
    EXPECT_NE(zero.GetData(), EmptyString.GetData());
    EXPECT_EQ(Text(String(u'q')), u"q");
}

// Even with a requested size of 0, the locked buffer holds the current text, and it is a private
// copy, so writes through it never reach the string sharing the old buffer.
TEST(StringLockTest, LockOnASharedStringWritesAPrivateCopy)
{
    String writer(u"abc");
    const String other(writer);
    char16_t* data = writer.Lock(0);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, other.GetData());
    EXPECT_EQ(std::u16string(data), u"abc");
    data[1] = u'X';
    EXPECT_EQ(writer.Unlock(), S_OK);
    EXPECT_EQ(Text(writer), u"aXc");
    EXPECT_EQ(Text(other), u"abc");
}

// Unlock without a lock gives S_FALSE, and a second Lock while locked gives null. Locking and
// unlocking without writing leaves the text as it was.
TEST(StringLockTest, LockTwiceAndUnlockUnlockedAreRefused)
{
    String s(u"abc");
    EXPECT_EQ(s.Unlock(), S_FALSE);
    ASSERT_NE(s.Lock(10), nullptr);
    EXPECT_EQ(s.Lock(10), nullptr);
    EXPECT_EQ(s.Unlock(), S_OK);
    EXPECT_EQ(s.Unlock(), S_FALSE);
    EXPECT_EQ(Text(s), u"abc");
}

// While the string is locked, GetLength follows the terminator the writer places: 0 before writing
// and 2 after "hi" and a zero.
TEST(StringLockTest, LengthWhileLockedAndAfterUnlock)
{
    String s;
    char16_t* data = s.Lock(10);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    data[0] = u'h';
    data[1] = u'i';
    data[2] = 0;
    EXPECT_EQ(s.GetLength(), 2);
    s.Unlock();
    EXPECT_EQ(Text(s), u"hi");
    EXPECT_EQ(s.GetLength(), 2);
}

// A text emptied through the lock goes back to the shared empty buffer on Unlock.
TEST(StringLockTest, UnlockingNothingWrittenSharesTheEmptyBuffer)
{
    String s(u"text");
    char16_t* data = s.Lock(10);
    data[0] = 0;
    s.Unlock();
    EXPECT_EQ(s.GetData(), EmptyString.GetData());
}

// Lock(4) leaves room for 3 units and a terminator, so "abcdef" keeps "abc" after Unlock.
TEST(StringLockTest, ShortLockCutsTheText)
{
    String s(u"abcdef");
    s.Lock(4);
    s.Unlock();
    EXPECT_EQ(Text(s), u"abc");
}

TEST(StringLockTest, WriterThatFillsTheWholeLockStillGetsATerminatedText)
{
    // The block is kept on the shrink, so the old text still follows the locked units.
    String s(u"abcdefgh");
    char16_t* data = s.Lock(3);
    data[0] = u'x';
    data[1] = u'y';
    data[2] = u'z'; // overwrites the terminator the lock put there
    s.Unlock();
    // Unlock bounds the length by the locked size, so the leftover old text after "xyz" is not
    // taken in.
    EXPECT_EQ(Text(s), u"xyz");
    EXPECT_EQ(s.GetData()[3], 0);
    EXPECT_TRUE(s == u"xyz");
}

// A copy of a locked string gets its own buffer holding the current text and is not locked itself,
// so the holder of the lock is the only one writing.
TEST(StringLockTest, CopiesOfALockedStringTakeTheirOwnBuffer)
{
    String locked(u"abc");
    locked.Lock(20);
    const String copy(locked);
    String assigned(u"zz");
    assigned = locked;
    EXPECT_NE(copy.GetData(), locked.GetData());
    EXPECT_NE(assigned.GetData(), locked.GetData());
    EXPECT_EQ(Text(copy), u"abc");
    EXPECT_EQ(Text(assigned), u"abc");
    EXPECT_FALSE(copy.IsLocked());
    locked.Unlock();
}

// Assign, Insert and Format each write far more than the 4 units locked, and the string stays
// locked with the whole text kept.
TEST(StringLockTest, WritingPastTheLockedSizeGrowsTheBuffer)
{
    const std::u16string longText(300, u'w');
    String s;
    s.Lock(4);
    s.Assign(longText.c_str(), String::WholeText);
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(Text(s), longText);

    s.Assign(u"ab", String::WholeText);
    EXPECT_EQ(s.Insert(1, String(longText.c_str())), S_OK);
    EXPECT_EQ(Text(s), u"a" + longText + u"b");

    s.Format(u"%s-%s", longText.c_str(), longText.c_str());
    EXPECT_EQ(Text(s), longText + u"-" + longText);
    s.Unlock();
    EXPECT_EQ(Text(s), longText + u"-" + longText);
}

// The source points into the string's own locked buffer, so the copy must work with overlapping
// ranges.
TEST(StringLockTest, AssignFromItsOwnLockedText)
{
    String s(u"abcdef");
    s.Lock(0);
    s.Assign(s.GetData() + 2, String::WholeText);
    EXPECT_EQ(Text(s), u"cdef");
    s.Unlock();
    EXPECT_EQ(Text(s), u"cdef");
}

// Appending an empty string leaves the buffer pointer unchanged, and s += s reads the old text
// before adding it. The narrow byte and the zero unit add nothing, as the expected text shows.
TEST(StringAppendTest, AppendAndConcatenate)
{
    String s(u"ab");
    const String before(s);
    s += String();
    EXPECT_EQ(s.GetData(), before.GetData());
    s += String(u"cd");
    EXPECT_EQ(Text(s), u"abcd");
    s += s;
    EXPECT_EQ(Text(s), u"abcdabcd");
    EXPECT_EQ(Text(String(u"x") + String(u"y")), u"xy");
    s.AppendChar(u'!').AppendChar('?').AppendChar(char(0xE9)).AppendChar(char16_t(0));
    EXPECT_EQ(Text(s), u"abcdabcd!?");
}

TEST(StringAppendTest, AppendToALockedStringStaysLocked)
{
    String s(u"ab");
    s.Lock(0);
    s += String(u"cdefgh");
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(Text(s), u"abcdefgh");
    s.Unlock();
    EXPECT_EQ(Text(s), u"abcdefgh");
}

// An index equal to the length (2 for "ab") appends. Anything larger, including 0xFFFFFFFF, gives
// E_INVALIDARG and leaves the text unchanged.
TEST(StringInsertTest, InsertAtEveryPosition)
{
    struct Case
    {
        uint32_t index;
        VXRESULT result;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0, S_OK, u"xab"},
        {1, S_OK, u"axb"},
        {2, S_OK, u"abx"},
        {3, E_INVALIDARG, u"ab"},
        {0xFFFFFFFFu, E_INVALIDARG, u"ab"},
    };
    for (const Case& c : cases)
    {
        String s(u"ab");
        EXPECT_EQ(s.Insert(c.index, String(u"x")), c.result) << c.index;
        EXPECT_EQ(Text(s), c.expected) << c.index;
    }
}

// The count caps the units or bytes taken from the source: "xyz" with 2 inserts "xy". A huge count
// stops at the source's terminator, and a count of 0 inserts nothing.
TEST(StringInsertTest, InsertWithMaximumLengths)
{
    String s(u"ab");
    EXPECT_EQ(s.Insert(1, u"xyz", 2), S_OK);
    EXPECT_EQ(Text(s), u"axyb");
    EXPECT_EQ(s.Insert(0, u"12", 0x7FFFFFFEu), S_OK);
    EXPECT_EQ(Text(s), u"12axyb");
    EXPECT_EQ(s.Insert(6, "\xC3\xA9t\xC3\xA9", 3), S_OK); // UTF-8: é then t
    EXPECT_EQ(Text(s), u"12axyb\u00E9t");
    EXPECT_EQ(s.Insert(0, u"q", 0), S_OK);
    EXPECT_EQ(Text(s), u"12axyb\u00E9t");
}

TEST(StringMidTest, SubstringsClipTheirRange)
{
    struct Case
    {
        int32_t start;
        int32_t count;
        const char16_t* expected;
    };
    // A negative start counts from the end, and a negative count means to the end; the window is
    // then clipped to the text. For example, -8 on length 6 gives start -2 and the window [-2, 1),
    // clipped to "a". INT32_MIN with INT32_MAX gives start -2147483642 and end 5, so "abcde".
    const Case cases[] = {
        {2, 3, u"cde"},
        {-2, 5, u"ef"},
        {-8, 3, u"a"},
        {6, 1, u""},
        {1, 0, u""},
        {2, -1, u"cdef"},
        {0, 100, u"abcdef"},
        // A window wholly before the text is empty, not "up to the end".
        {-10, 3, u""},
        {-10, 5, u"a"},
        {-10, -1, u"abcdef"},
        // 32-bit start + count would wrap.
        {3, INT32_MAX, u"def"},
        {INT32_MIN, INT32_MAX, u"abcde"},
        {INT32_MAX, INT32_MAX, u""},
        {-1, INT32_MIN, u"f"},
    };
    const String s(u"abcdef");
    for (const Case& c : cases)
        EXPECT_EQ(Text(s.Mid(c.start, c.count)), c.expected) << c.start << "," << c.count;

    EXPECT_EQ(Text(s.Mid(4)), u"ef");
    EXPECT_EQ(Text(s.Mid(-3)), u"def");
    EXPECT_EQ(Text(s.Left(10)), u"abcdef");
    EXPECT_EQ(Text(s.Left(2)), u"ab");
    EXPECT_EQ(Text(s.Right(2)), u"ef");
    EXPECT_EQ(Text(s.Right(10)), u"abcdef");
    EXPECT_EQ(Text(s.Right(INT32_MIN)), u"");

    const StringUTF8 n("abcdef");
    EXPECT_STREQ(n.Mid(-2, 5).GetData(), "ef");
    EXPECT_STREQ(n.Mid(2, -1).GetData(), "cdef");
    EXPECT_STREQ(n.Right(3).GetData(), "def");
}

// Space, tab, CR and LF are all trimmed, as the cases show. TrimRight with a set removes only
// units from that set, and an empty set removes nothing.
TEST(StringTrimTest, TrimLeftRightAndBoth)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* left;
        const char16_t* right;
        const char16_t* both;
    };
    const Case cases[] = {
        {u"  \t", u"  \t", u"", u""},
        {u" a b\r\n", u"a b\r\n", u" a b", u"a b"},
        {u"a b \t", u"a b \t", u"a b", u"a b"},
        {u"", u"", u"", u""},
        {u"x", u"x", u"x", u"x"},
    };
    for (const Case& c : cases)
    {
        const String s(c.text);
        EXPECT_EQ(Text(s.TrimLeft()), c.left);
        EXPECT_EQ(Text(s.TrimRight()), c.right);
        EXPECT_EQ(Text(s.Trim()), c.both);
    }
    EXPECT_EQ(Text(String(u"xxaxx").TrimRight(u"x")), u"xxa");
    EXPECT_EQ(Text(String(u"ab  ").TrimRight(u"")), u"ab  ");
}

// Only the ASCII letters change. The accented and non-Latin letters come back as they were in both
// directions.
TEST(StringCaseTest, OnlyAsciiLettersChangeCase)
{
    const String s(u"Abc-\u00E9\u00C9z\u0430");
    EXPECT_EQ(Text(s.ToUpper()), u"ABC-\u00E9\u00C9Z\u0430");
    EXPECT_EQ(Text(s.ToLower()), u"abc-\u00E9\u00C9z\u0430");
}

// Every unit found in the set is replaced in the writer's own copy, so the string sharing the old
// buffer keeps the old text. A replacement of 0 changes nothing.
TEST(StringReplaceTest, ReplaceCharsInPlace)
{
    String s(u"a/b\\c/d");
    const String shared(s);
    s.ReplaceChars(u"/\\", u'_');
    EXPECT_EQ(Text(s), u"a_b_c_d");
    EXPECT_EQ(Text(shared), u"a/b\\c/d");

    String unchanged(u"a/b");
    unchanged.ReplaceChars(u"/", 0);
    EXPECT_EQ(Text(unchanged), u"a/b");
}

// An empty string equals a null pointer and both empty literals, and a non-empty one never equals
// null. Narrow literals are compared as UTF-8 text against the wide units, in both directions.
TEST(StringCompareTest, EqualityWithStringsAndTexts)
{
    const String empty;
    const String ab(u"ab");
    EXPECT_TRUE(empty == static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(empty == u"");
    EXPECT_TRUE(empty == "");
    EXPECT_FALSE(ab == static_cast<const char16_t*>(nullptr));
    EXPECT_FALSE(ab == u"");
    EXPECT_TRUE(ab == u"ab");
    EXPECT_FALSE(ab == u"abc");
    EXPECT_FALSE(ab == u"a");
    EXPECT_TRUE(ab == "ab");
    EXPECT_TRUE(String(u"\u00E9") == "\xC3\xA9");
    EXPECT_TRUE(ab == String(u"ab"));
    EXPECT_TRUE(ab != String(u"aB"));
    EXPECT_FALSE(ab != ab);
    EXPECT_TRUE(StringUTF8("ab") == u"ab");
    EXPECT_TRUE(StringUTF8("\xC3\xA9") == u"\u00E9");
}

// Ordering uses unit values: "B" sorts before "a" because 0x42 < 0x61, and a shorter prefix sorts
// first.
TEST(StringCompareTest, LessThanIsOrdinalOnUnsignedUnits)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool less;
    };
    const Case cases[] = {
        {u"ab", u"abc", true}, {u"abc", u"ab", false}, {u"B", u"a", true},       {u"a", u"B", false},
        {u"ab", u"ab", false}, {u"", u"a", true},      {u"\uFFFF", u"a", false}, {u"a", u"\uFFFF", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(String(c.a) < String(c.b), c.less) << Utf8(String(c.a)) << " < " << Utf8(String(c.b));
    const String s(u"same");
    EXPECT_FALSE(s < s);
    EXPECT_TRUE(StringUTF8("a") < StringUTF8("\xC3\xA9")); // bytes compare unsigned
}

// An empty needle is found at the start index. A needle longer than the text, or a start that
// leaves too little text for the needle, gives -1.
TEST(StringFindTest, FindTextAndCharacters)
{
    const String s(u"abcabc");
    struct Case
    {
        const char16_t* needle;
        int32_t start;
        int32_t expected;
    };
    const Case cases[] = {
        {u"bc", 0, 1}, {u"bc", 2, 4},       {u"bc", 5, -1}, {u"", 0, 0},
        {u"", 3, 3},   {u"abcabcd", 0, -1}, {u"x", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(String(c.needle), c.start), c.expected) << Utf8(String(c.needle)) << "@" << c.start;

    EXPECT_EQ(s.FindChar('c', 0), 2);
    EXPECT_EQ(s.FindChar('c', 3), 5);
    EXPECT_EQ(s.FindChar('z', 0), -1);
    EXPECT_EQ(s.FindChar(char(0xE9), 4), 4); // forms no character: found at once
    EXPECT_EQ(s.FindChar('a', 6), -1);
    EXPECT_EQ(s.ReverseFind('a'), 3);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    EXPECT_EQ(s.ReverseFind(char(0x80)), 6); // the zero unit is found at the terminator
    EXPECT_EQ(String(u"\u00E9x\u00E9").ReverseFind(u'\u00E9'), 2);

    EXPECT_EQ(StringUTF8("abcabc").Find(StringUTF8("ca"), 1), 2);
    EXPECT_EQ(StringUTF8("abcabc").Find(StringUTF8("ab"), 1), 3);
}

// Text converted from UTF-8 on construction comes back as the same bytes. Assign with a count
// takes that many bytes, and invalid input keeps only the units decoded before it.
TEST(StringConversionTest, ConstructAndAssignAcrossForms)
{
    const String fromUtf8("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
    EXPECT_EQ(Text(fromUtf8), u"gr\u00FC\u00DF \U0001F600");
    EXPECT_EQ(Utf8(fromUtf8), "gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");

    String assigned;
    assigned.Assign("abcdef", 3);
    EXPECT_EQ(Text(assigned), u"abc");
    assigned.Assign("ok\xC0\x80tail", String::WholeText);
    EXPECT_EQ(Text(assigned), u"ok"); // stops at the overlong sequence

    StringUTF8 narrow;
    narrow.Assign("abcdef", 4);
    EXPECT_STREQ(narrow.GetData(), "abcd");
    EXPECT_EQ(narrow.GetLength(), 4);
}

// ToInt skips leading spaces and stops at the first non-digit, and text with no leading digits
// gives 0.
TEST(StringNumberTest, ToIntAndToDouble)
{
    EXPECT_EQ(String(u" 42abc").ToInt(), 42);
    EXPECT_EQ(String(u"abc").ToInt(), 0);
    EXPECT_DOUBLE_EQ(String(u"1.5e2").ToDouble(), 150.0);
}

} // namespace
} // namespace VX
