/*
 * Checks the library's contract one behaviour at a time. It covers round trips of names and values
 * that need escaping, the exact text of a saved file, strict integer parsing and the
 * buffer-too-small retry. It also covers key listing, array editing, values and arrays replacing
 * each other, and refusal of bad handles and arguments. The rest covers the open-file limit, when
 * closing saves, saving on unload, backslash paths and setting damaged files aside. Every test
 * gets a new library and an empty folder from the fixture, so handles and files never carry over
 * between tests.
 */
#include "PrefwardenLibrary.h"

#include <vector>

namespace
{

// key is a full slash-separated path, so the last two entries create nested sections.
struct Entry
{
    const char* key;
    std::string value;
};

// Names and values with everything the file format has to escape.
const std::vector<Entry> kAwkward = {
    {"Plain", "hello"},
    {"Empty", ""},
    {"Equals", "a=b==c"},
    {"Comment", "; not a comment # either"},
    {"Brackets", "[Section]"},
    {"Lines", "one\ntwo\r\nthree\n"},
    {"Backslash", "C:\\path\\x41\\n"},
    {"Blanks", "  padded\tvalue \t"},
    {"Controls", std::string("\x01\x1f\x7f", 3)},
    {"Unicode", "Gr\xC3\xB6\xC3\x9F"
                "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC"},
    {"Not UTF-8", "\xFF\xFE\x80"},
    {"a=b", "name with equals"},
    {"[x]", "name with brackets"},
    {";semi", "name like a comment"},
    {"#hash", "name like a comment"},
    {" lead and trail ", "blank name edges"},
    {"back\\slash", "name with backslash"},
    {"line\nbreak", "name with a line break"},
    {"Caf\xC3\xA9/M\xC3\xBC"
     "nchen/\xE2\x82\xAC",
     "nested non-ASCII"},
    {"Deep/Er/Than/One", "=;[]#\\"},
};

TEST_F(PrefwardenTest, AwkwardNamesAndValuesSurviveSaveAndReload)
{
    int32_t handle = Open("Awkward.ini");
    for (const Entry& e : kAwkward)
        ASSERT_EQ(m_lib->SetIniValueStr(handle, e.key, e.value.c_str()), PW_OK) << e.key;
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);

    handle = Open("Awkward.ini");
    for (const Entry& e : kAwkward)
        EXPECT_EQ(m_lib->Value(handle, e.key), e.value) << e.key;

    // Saving what was read gives the same file again.
    std::string first = ReadFile(PathOf("Awkward.ini"));
    // Writing an unchanged file must give identical bytes, so the escaped form that was read back
    // is also what gets written.
    ASSERT_EQ(m_lib->WriteIniFile(handle), PW_OK);
    EXPECT_EQ(ReadFile(PathOf("Awkward.ini")), first);
}

TEST_F(PrefwardenTest, FileTextIsReadableIni)
{
    int32_t handle = Open("Layout.ini");
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "CurrentSkinIndex", 2), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "Window/Main/Title", " a=b\n"), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "Window/Main/x=y", "1"), PW_OK);
    ASSERT_EQ(m_lib->SetArrayItemAt(handle, "Recent", 0, "/tmp/a.bin"), PW_OK);
    ASSERT_EQ(m_lib->SetArrayItemAt(handle, "Recent", 1, ""), PW_OK);
    ASSERT_EQ(m_lib->WriteIniFile(handle), PW_OK);
    // Root keys come first. An array is written as its count line, name[]=2, followed by one line
    // per item. Each section then follows a blank line under its full path. In a value, a leading
    // blank becomes \x20 and a newline \n, and = stays as it is. In a name, = becomes \x3D.
    EXPECT_EQ(ReadFile(PathOf("Layout.ini")), "; Flashwright settings, version 1_0_0\n"
                                              "CurrentSkinIndex=2\n"
                                              "Recent[]=2\n"
                                              "Recent[0]=/tmp/a.bin\n"
                                              "Recent[1]=\n"
                                              "\n"
                                              "[Window/Main]\n"
                                              "Title=\\x20a=b\\n\n"
                                              "x\\x3Dy=1\n");
}

TEST_F(PrefwardenTest, IntegersRoundTripAndNonNumbersGiveTheDefault)
{
    int32_t handle = Open("Ints.ini");
    // The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit an int, so
    // negating it would not give an int32 literal.
    const int32_t values[] = {0, 1, -1, 2147483647, -2147483647 - 1};
    for (int32_t v : values)
    {
        ASSERT_EQ(m_lib->SetIniValueInt(handle, "Section/N", v), PW_OK);
        int32_t out = 99;
        EXPECT_EQ(m_lib->GetIniValueInt(handle, "Section/N", 7, &out), PW_OK);
        EXPECT_EQ(out, v);
    }

    // Parsing is strict: one optional sign, decimal digits only, no blanks or hex, and the result
    // must fit in int32. 2147483648 is one past the maximum, so it and every other failure give
    // PW_DEFAULT with the default 7.
    struct
    {
        const char* text;
        int32_t result;
        int32_t value;
    } const cases[] = {
        {"42", PW_OK, 42},
        {"+42", PW_OK, 42},
        {"-0", PW_OK, 0},
        {"2147483648", PW_DEFAULT, 7},
        {"-2147483649", PW_DEFAULT, 7},
        {"", PW_DEFAULT, 7},
        {" 4", PW_DEFAULT, 7},
        {"4x", PW_DEFAULT, 7},
        {"0x10", PW_DEFAULT, 7},
        {"++4", PW_DEFAULT, 7},
        {"+-4", PW_DEFAULT, 7},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(m_lib->SetIniValueStr(handle, "Text", c.text), PW_OK);
        int32_t out = 0;
        EXPECT_EQ(m_lib->GetIniValueInt(handle, "Text", 7, &out), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }

    // A missing key and an array both read as the default.
    int32_t out = 0;
    EXPECT_EQ(m_lib->GetIniValueInt(handle, "Missing", -5, &out), PW_DEFAULT);
    EXPECT_EQ(out, -5);
    ASSERT_EQ(m_lib->SetArrayCount(handle, "List", 1), PW_OK);
    EXPECT_EQ(m_lib->GetIniValueInt(handle, "List", -6, &out), PW_DEFAULT);
    EXPECT_EQ(out, -6);
}

TEST_F(PrefwardenTest, StringDefaultsAndTheBufferTooSmallRetry)
{
    int32_t handle = Open("Long.ini");
    std::string longText(3000, 'x');
    // Every seventh character becomes a letter, so a copy at a wrong offset or of the wrong length
    // fails the comparison.
    for (std::size_t i = 0; i < longText.size(); i += 7)
        longText[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "Long", longText.c_str()), PW_OK);

    char small[1024];
    int32_t needed = 0;
    // needed is the 3000 characters plus the terminator, and the too-small buffer is left holding
    // an empty string.
    EXPECT_EQ(m_lib->GetIniValueStr(handle, "Long", "dflt", small, sizeof small, &needed), PW_E_BUFFER);
    EXPECT_EQ(needed, 3001);
    EXPECT_EQ(small[0], '\0');

    std::string exact(3001, '?');
    // 3000 bytes is one short of needed and still fails; exactly 3001 succeeds.
    EXPECT_EQ(m_lib->GetIniValueStr(handle, "Long", "dflt", exact.data(), 3000, &needed), PW_E_BUFFER);
    EXPECT_EQ(m_lib->GetIniValueStr(handle, "Long", "dflt", exact.data(), 3001, &needed), PW_OK);
    EXPECT_EQ(exact.c_str(), longText);

    // A size query without a buffer.
    needed = 0;
    EXPECT_EQ(m_lib->GetIniValueStr(handle, "Long", "dflt", nullptr, 0, &needed), PW_E_BUFFER);
    EXPECT_EQ(needed, 3001);

    // The long value survives the file as well.
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Long.ini");
    EXPECT_EQ(m_lib->Value(handle, "Long"), longText);

    // Missing keys give the default, also through the retry, with PW_DEFAULT.
    std::string text;
    std::string longDefault(2000, 'd');
    // The 2000-character default does not fit the first 1024-byte buffer either, so ProxyText
    // retries and gets the default text with PW_DEFAULT.
    EXPECT_EQ(PrefwardenLibrary::ProxyText(
                  [&](char* b, int32_t s, int32_t* n)
                  { return m_lib->GetIniValueStr(handle, "Nope", longDefault.c_str(), b, s, n); },
                  text),
              PW_DEFAULT);
    EXPECT_EQ(text, longDefault);
    // A null default reads as an empty string.
    EXPECT_EQ(m_lib->GetIniValueStr(handle, "Nope", nullptr, small, sizeof small, &needed), PW_DEFAULT);
    EXPECT_STREQ(small, "");
}

TEST_F(PrefwardenTest, KeysAreListedPerNodeInByteOrder)
{
    int32_t handle = Open("Keys.ini");
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "b", 1), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "a/y", 1), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "a/x", 1), PW_OK);
    ASSERT_EQ(m_lib->SetArrayCount(handle, "c", 0), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "a", "a is a value and a section"), PW_OK);
    // 250 characters: accepted as a name, yet too long for the 8-byte buffer used below.
    std::string longName(1500 / 6, 'n');
    ASSERT_EQ(m_lib->SetIniValueInt(handle, ("a/" + longName).c_str(), 1), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Keys.ini");

    // Collects the child names of one node in the order GetKeyNameAt reports them, fetching each
    // one through the retry helper.
    auto names = [&](const char* path)
    {
        std::vector<std::string> out;
        int32_t count = -1;
        EXPECT_EQ(m_lib->GetKeyCount(handle, path, &count), PW_OK);
        for (int32_t i = 0; i < count; ++i)
        {
            std::string name;
            EXPECT_EQ(PrefwardenLibrary::ProxyText([&](char* b, int32_t s, int32_t* n)
                                                   { return m_lib->GetKeyNameAt(handle, path, i, b, s, n); },
                                                   name),
                      PW_OK);
            out.push_back(name);
        }
        return out;
    };
    // c is an empty array and is still listed, and a is listed once although it is both a value
    // and a section. The keys were inserted out of order, so the listing is sorted by byte: in a,
    // 'n' comes before 'x' and 'y', so the long name is first.
    EXPECT_EQ(names(""), (std::vector<std::string>{"a", "b", "c"}));
    // A null path means the root, just as the empty one does.
    EXPECT_EQ(names(nullptr), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names("a"), (std::vector<std::string>{longName, "x", "y"}));
    EXPECT_EQ(names("a/x"), std::vector<std::string>{});
    EXPECT_EQ(m_lib->Value(handle, "a"), "a is a value and a section");

    char name[8];
    int32_t needed = 0;
    EXPECT_EQ(m_lib->GetKeyNameAt(handle, "a", 0, name, sizeof name, &needed), PW_E_BUFFER);
    // needed is 251: the name plus its terminator.
    EXPECT_EQ(needed, static_cast<int32_t>(longName.size() + 1));
    // a has three children, so index 3 and any negative index are out of range.
    EXPECT_EQ(m_lib->GetKeyNameAt(handle, "a", 3, name, sizeof name, &needed), PW_E_NOT_FOUND);
    EXPECT_EQ(m_lib->GetKeyNameAt(handle, "a", -1, name, sizeof name, &needed), PW_E_NOT_FOUND);
    int32_t count = 5;
    EXPECT_EQ(m_lib->GetKeyCount(handle, "nope", &count), PW_E_NOT_FOUND);
    // The count is reset to 0 even though the node is missing.
    EXPECT_EQ(count, 0);

    EXPECT_TRUE(m_lib->DoesNodeExist(handle, "a"));
    EXPECT_TRUE(m_lib->DoesNodeExist(handle, "a/x"));
    EXPECT_TRUE(m_lib->DoesNodeExist(handle, "c"));
    EXPECT_FALSE(m_lib->DoesNodeExist(handle, "a/z"));
    EXPECT_FALSE(m_lib->DoesNodeExist(handle, "x"));
    // Paths holding a section, a value or an empty array exist; the empty path gives false.
    EXPECT_FALSE(m_lib->DoesNodeExist(handle, ""));
}

TEST_F(PrefwardenTest, ArraysGrowShrinkRemoveAndRoundTrip)
{
    int32_t handle = Open("Arrays.ini");
    const char* path = "Recent/Files";
    int32_t count = -1;
    EXPECT_EQ(m_lib->GetArrayCount(handle, path, &count), PW_E_NOT_FOUND);
    EXPECT_EQ(count, 0);

    // Appending creates the array; a gap is refused.
    EXPECT_EQ(m_lib->SetArrayItemAt(handle, path, 1, "gap"), PW_E_NOT_FOUND);
    // The refused gap left nothing behind. An item can be set only at an existing index or at
    // index count, which appends.
    EXPECT_FALSE(m_lib->DoesNodeExist(handle, path));
    const char* items[] = {"zero", "one", "two", "three"};
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(m_lib->SetArrayItemAt(handle, path, i, items[i]), PW_OK);
    ASSERT_EQ(m_lib->GetArrayCount(handle, path, &count), PW_OK);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(m_lib->SetArrayItemAt(handle, path, 2, "TWO\n=[x]"), PW_OK);
    // Removing item 0 shifts the rest down and leaves three items, so index 3 is now out of range.
    // Growing to 5 then pads the array with two empty items.
    ASSERT_EQ(m_lib->RemoveArrayItemAt(handle, path, 0), PW_OK);
    EXPECT_EQ(m_lib->RemoveArrayItemAt(handle, path, 3), PW_E_NOT_FOUND);
    EXPECT_EQ(m_lib->RemoveArrayItemAt(handle, path, -1), PW_E_NOT_FOUND);
    ASSERT_EQ(m_lib->SetArrayCount(handle, path, 5), PW_OK);

    const std::vector<std::string> expected = {"one", "TWO\n=[x]", "three", "", ""};
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Arrays.ini");
    ASSERT_EQ(m_lib->GetArrayCount(handle, path, &count), PW_OK);
    ASSERT_EQ(count, 5);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(m_lib->Item(handle, path, i), expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(m_lib->Item(handle, path, 5), std::nullopt);

    // Shrinking drops the tail; an emptied array stays an array.
    ASSERT_EQ(m_lib->SetArrayCount(handle, path, 1), PW_OK);
    EXPECT_EQ(m_lib->Item(handle, path, 0), "one");
    ASSERT_EQ(m_lib->RemoveArrayItemAt(handle, path, 0), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Arrays.ini");
    count = -1;
    // Reopened from disk, so the empty array also survives the file.
    EXPECT_EQ(m_lib->GetArrayCount(handle, path, &count), PW_OK);
    EXPECT_EQ(count, 0);

    // An item longer than the proxy's first buffer comes back through the retry.
    std::string longItem(5000, 'i');
    // Index 0 equals the count of the empty array, so this call appends.
    ASSERT_EQ(m_lib->SetArrayItemAt(handle, path, 0, longItem.c_str()), PW_OK);
    EXPECT_EQ(m_lib->Item(handle, path, 0), longItem);
}

TEST_F(PrefwardenTest, ValueAndArrayReplaceEachOther)
{
    int32_t handle = Open("Kinds.ini");
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "K", "value"), PW_OK);
    int32_t count = -1;
    EXPECT_EQ(m_lib->GetArrayCount(handle, "K", &count), PW_E_NOT_FOUND);
    EXPECT_EQ(m_lib->Item(handle, "K", 0), std::nullopt);

    // Setting an item at K turns the value into a one-item array and removes the value. Setting an
    // integer afterwards turns it back, and only the value reaches the file.
    ASSERT_EQ(m_lib->SetArrayItemAt(handle, "K", 0, "item"), PW_OK);
    EXPECT_EQ(m_lib->Value(handle, "K"), std::nullopt);
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "K", 3), PW_OK);
    EXPECT_EQ(m_lib->GetArrayCount(handle, "K", &count), PW_E_NOT_FOUND);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);

    handle = Open("Kinds.ini");
    EXPECT_EQ(m_lib->Value(handle, "K"), "3");
}

TEST_F(PrefwardenTest, BadHandlesFailCleanly)
{
    int32_t live = Open("Live.ini");
    ASSERT_EQ(m_lib->SetIniValueStr(live, "Kept", "yes"), PW_OK);
    int32_t closed = Open("Closed.ini");
    ASSERT_EQ(m_lib->CloseIniFile(closed, 0), PW_OK);

    // The handles 0 and -1, a closed handle, live + 1000 and both int32 extremes must be rejected
    // by every call.
    for (int32_t handle : {0, -1, closed, live + 1000, INT32_MAX, INT32_MIN})
    {
        SCOPED_TRACE(handle);
        char buffer[16] = "junk";
        // Outputs start as 9 and "junk", so each call is seen to reset them: the integer to the
        // given default, the buffer to an empty string, and needed and count to 0.
        int32_t needed = 9, count = 9, value = 9;
        EXPECT_EQ(m_lib->WriteIniFile(handle), PW_E_HANDLE);
        EXPECT_EQ(m_lib->CloseIniFile(handle, 1), PW_E_HANDLE);
        EXPECT_FALSE(m_lib->DoesNodeExist(handle, "Kept"));
        EXPECT_EQ(m_lib->GetIniValueInt(handle, "Kept", 4, &value), PW_E_HANDLE);
        EXPECT_EQ(value, 4);
        EXPECT_EQ(m_lib->SetIniValueInt(handle, "Kept", 1), PW_E_HANDLE);
        EXPECT_EQ(m_lib->GetIniValueStr(handle, "Kept", "d", buffer, sizeof buffer, &needed), PW_E_HANDLE);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(needed, 0);
        EXPECT_EQ(m_lib->SetIniValueStr(handle, "Kept", "x"), PW_E_HANDLE);
        EXPECT_EQ(m_lib->GetKeyCount(handle, "", &count), PW_E_HANDLE);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(m_lib->GetKeyNameAt(handle, "", 0, buffer, sizeof buffer, &needed), PW_E_HANDLE);
        count = 9;
        EXPECT_EQ(m_lib->GetArrayCount(handle, "A", &count), PW_E_HANDLE);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(m_lib->SetArrayCount(handle, "A", 1), PW_E_HANDLE);
        EXPECT_EQ(m_lib->GetArrayItemAt(handle, "A", 0, buffer, sizeof buffer, &needed), PW_E_HANDLE);
        EXPECT_EQ(m_lib->SetArrayItemAt(handle, "A", 0, "x"), PW_E_HANDLE);
        EXPECT_EQ(m_lib->RemoveArrayItemAt(handle, "A", 0), PW_E_HANDLE);
    }
    EXPECT_EQ(m_lib->Value(live, "Kept"), "yes");
    // Closing with save through the stale handle wrote nothing, so the file that was closed
    // without saving never appeared.
    EXPECT_FALSE(std::filesystem::exists(PathOf("Closed.ini")));
}

TEST_F(PrefwardenTest, MalformedArgumentsAreRefused)
{
    int32_t handle = Open("Args.ini");
    std::string tooDeep;
    for (int i = 0; i <= PW_MAX_PATH_DEPTH; ++i)
        tooDeep += (i ? "/" : "") + std::string("d");
    // tooDeep has PW_MAX_PATH_DEPTH + 1 parts, and dropping the leading "d/" leaves exactly
    // PW_MAX_PATH_DEPTH parts. With a depth of 3, these would be "d/d/d/d" and "d/d/d".
    std::string deepest = tooDeep.substr(2);
    std::string longName(PW_MAX_NAME_LENGTH + 1, 'n');
    // Each of these is a malformed path: null, empty, a leading, trailing or doubled slash, a lone
    // slash, too many parts, and a name one character over the length limit.
    const char* badPaths[] = {nullptr, "", "/a", "a/", "a//b", "/", tooDeep.c_str(), longName.c_str()};
    for (const char* path : badPaths)
    {
        SCOPED_TRACE(path ? path : "(null)");
        EXPECT_EQ(m_lib->SetIniValueStr(handle, path, "v"), PW_E_ARG);
        EXPECT_EQ(m_lib->SetIniValueInt(handle, path, 1), PW_E_ARG);
        EXPECT_EQ(m_lib->SetArrayCount(handle, path, 1), PW_E_ARG);
        EXPECT_EQ(m_lib->SetArrayItemAt(handle, path, 0, "v"), PW_E_ARG);
        EXPECT_FALSE(m_lib->DoesNodeExist(handle, path));
    }
    int32_t count = 0;
    EXPECT_EQ(m_lib->GetKeyCount(handle, "a//b", &count), PW_E_ARG);
    EXPECT_EQ(m_lib->GetKeyCount(handle, "", nullptr), PW_E_ARG);
    EXPECT_EQ(m_lib->GetArrayCount(handle, "a", nullptr), PW_E_ARG);
    EXPECT_EQ(m_lib->GetIniValueInt(handle, "a", 0, nullptr), PW_E_ARG);
    EXPECT_EQ(m_lib->SetIniValueStr(handle, "a", nullptr), PW_E_ARG);
    EXPECT_EQ(m_lib->SetArrayItemAt(handle, "a", 0, nullptr), PW_E_ARG);
    // A negative count is a bad argument, while a count above PW_MAX_ARRAY_COUNT or a value over
    // PW_MAX_VALUE_SIZE is a limit error.
    EXPECT_EQ(m_lib->SetArrayCount(handle, "a", -1), PW_E_ARG);
    EXPECT_EQ(m_lib->SetArrayCount(handle, "a", PW_MAX_ARRAY_COUNT + 1), PW_E_LIMIT);
    std::string huge(PW_MAX_VALUE_SIZE + 1, 'h');
    EXPECT_EQ(m_lib->SetIniValueStr(handle, "a", huge.c_str()), PW_E_LIMIT);
    // Nothing of the refused calls was stored.
    EXPECT_EQ(m_lib->GetKeyCount(handle, "", &count), PW_OK);
    EXPECT_EQ(count, 0);

    // The limits themselves are usable and survive the file.
    longName.pop_back();
    huge.pop_back();
    ASSERT_EQ(m_lib->SetIniValueStr(handle, deepest.c_str(), "deep"), PW_OK);
    // A name of exactly PW_MAX_NAME_LENGTH holding a value of exactly PW_MAX_VALUE_SIZE is
    // accepted and saved.
    ASSERT_EQ(m_lib->SetIniValueStr(handle, longName.c_str(), huge.c_str()), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    handle = Open("Args.ini");
    EXPECT_EQ(m_lib->Value(handle, deepest), "deep");
    // Compared with EXPECT_TRUE so that a mismatch does not print the huge value.
    EXPECT_TRUE(m_lib->Value(handle, longName) == huge);

    int32_t none = 5;
    EXPECT_EQ(m_lib->OpenIniFile(nullptr, "1", "P", &none), PW_E_ARG);
    // A refused open still zeroes the output handle.
    EXPECT_EQ(none, 0);
    EXPECT_EQ(m_lib->OpenIniFile("", "1", "P", &none), PW_E_ARG);
    EXPECT_EQ(m_lib->OpenIniFile(PathOf("x.ini").c_str(), "1", "P", nullptr), PW_E_ARG);
}

TEST_F(PrefwardenTest, OpenHandlesAreBounded)
{
    std::vector<int32_t> handles;
    for (int i = 0; i < PW_MAX_OPEN_FILES; ++i)
        handles.push_back(Open("F" + std::to_string(i) + ".ini"));
    int32_t handle = 7;
    // One open beyond PW_MAX_OPEN_FILES is refused with PW_E_LIMIT and a zeroed handle.
    EXPECT_EQ(m_lib->OpenIniFile(PathOf("Over.ini").c_str(), "1", "P", &handle), PW_E_LIMIT);
    EXPECT_EQ(handle, 0);
    ASSERT_EQ(m_lib->CloseIniFile(handles.back(), 0), PW_OK);
    handle = Open("Over.ini");
    EXPECT_NE(handle, 0);
    // A freed slot never brings back the closed handle's number.
    EXPECT_NE(handle, handles.back());
}

TEST_F(PrefwardenTest, ClosingSavesOnlyWhenAskedAndKeepsTheHandleWhenTheSaveFails)
{
    int32_t handle = Open("Close.ini");
    ASSERT_EQ(m_lib->SetIniValueStr(handle, "A", "1"), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 0), PW_OK);
    // Closing with 0 discards the change, and the file is never written.
    EXPECT_FALSE(std::filesystem::exists(PathOf("Close.ini")));

    // Reading alone does not create the file.
    handle = Open("Close.ini");
    EXPECT_EQ(m_lib->Value(handle, "A"), std::nullopt);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    EXPECT_FALSE(std::filesystem::exists(PathOf("Close.ini")));

    // A folder that vanished: the save fails, the handle and its changes stay.
    std::filesystem::create_directory(m_dir / "sub");
    int32_t moved = Open("sub/Close.ini");
    ASSERT_EQ(m_lib->SetIniValueStr(moved, "A", "kept"), PW_OK);
    std::filesystem::remove(m_dir / "sub");
    EXPECT_EQ(m_lib->WriteIniFile(moved), PW_E_IO);
    EXPECT_EQ(m_lib->CloseIniFile(moved, 1), PW_E_IO);
    EXPECT_EQ(m_lib->Value(moved, "A"), "kept");
    std::filesystem::create_directory(m_dir / "sub");
    // Once the folder is back, the same handle closes and saves, and reopening finds the value.
    EXPECT_EQ(m_lib->CloseIniFile(moved, 1), PW_OK);
    handle = Open("sub/Close.ini");
    EXPECT_EQ(m_lib->Value(handle, "A"), "kept");
}

TEST_F(PrefwardenTest, UnloadingSavesUnsavedChanges)
{
    // The program sets "CurrentSkinIndex" and never writes; unloading must not lose it.
    int32_t handle = Open("UserSettings.ini");
    // Nothing is written before Unload, yet the value must be on disk for the next library
    // instance.
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "CurrentSkinIndex", 3), PW_OK);
    int32_t untouched = Open("Untouched.ini");
    ASSERT_NE(untouched, 0);
    // Unload returns true only when no other reference keeps the library loaded, so its clean-up
    // has run.
    ASSERT_TRUE(m_lib->Unload());

    m_lib = std::make_unique<PrefwardenLibrary>();
    handle = Open("UserSettings.ini");
    int32_t index = 0;
    EXPECT_EQ(m_lib->GetIniValueInt(handle, "CurrentSkinIndex", 0, &index), PW_OK);
    EXPECT_EQ(index, 3);
    // The file that was opened but never changed is not created by the unload.
    EXPECT_FALSE(std::filesystem::exists(PathOf("Untouched.ini")));
}

TEST_F(PrefwardenTest, BackslashesInFilePathsAreSeparators)
{
    std::filesystem::create_directory(m_dir / "Corvane");
    // The path joins the folder and its subfolder with backslashes, and the file must land in that
    // subfolder, so each backslash is read as a directory separator.
    std::string windowsStyle = m_dir.string() + "\\Corvane\\AppSettings.ini";
    int32_t handle = 0;
    ASSERT_EQ(m_lib->OpenIniFile(windowsStyle.c_str(), "1_0_0", "Flashwright", &handle), PW_OK);
    ASSERT_EQ(m_lib->SetIniValueInt(handle, "X", 1), PW_OK);
    ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Corvane" / "AppSettings.ini"));
}

} // namespace

namespace
{

// A file that is not settings text is kept beside the settings as it was, before the first save
// replaces it with what could be read from it; text the library or a person writes (any bytes
// above 0x7F included) opens as it is.
TEST_F(PrefwardenTest, AFileThatIsNotSettingsTextIsKeptBeside)
{
    // 4096 generated bytes for the binary case, which has no Skin/K to check.
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 151 + 7) & 0xFF);
    // damaged marks the inputs with binary data, NUL, control or DEL bytes; these open with
    // PW_SET_ASIDE and leave a copy beside the file. Bytes above 0x7F, CR and tab still count as
    // text.
    const struct
    {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"binary garbage", binary, true},
        {"a NUL inside the text", std::string("[Skin]\nCurrentSkinIndex=1\0\nK=3\n", 31), true},
        {"a control byte", "[Skin]\nCurrentSkinIndex=\x1b[1\nK=3\n", true},
        {"a DEL byte", "Key=\x7f\n[Skin]\nK=3\n", true},
        {"text with bytes above 0x7F", "[Skin]\nName=Gr\xC3\xB6\xC3\x9F\xFF\r\n\tK=3\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("Settings.ini");
        const std::string beside = path + ".damaged";
        // Removes the copy left by the previous case, so the existence check reflects this open
        // only.
        std::filesystem::remove(beside);
        WriteFile(path, c.bytes);
        int32_t handle = 0;
        const int32_t result = m_lib->OpenIniFile(path.c_str(), "1_0_0", "Flashwright", &handle);
        // Damaged and readable files alike give a valid handle.
        ASSERT_GT(handle, 0);
        EXPECT_EQ(result, c.damaged ? PW_SET_ASIDE : PW_OK);
        EXPECT_EQ(std::filesystem::exists(beside), c.damaged);
        if (c.damaged)
            EXPECT_TRUE(ReadFile(beside) == c.bytes) << "the kept copy differs";
        // What is whole is read as always.
        if (c.bytes != binary)
            EXPECT_EQ(m_lib->Value(handle, "Skin/K"), std::optional<std::string>("3"));
        ASSERT_EQ(m_lib->SetIniValueInt(handle, "Skin/CurrentSkinIndex", 2), PW_OK);
        ASSERT_EQ(m_lib->CloseIniFile(handle, 1), PW_OK);
        // The save wrote the new value into the settings file itself.
        EXPECT_NE(ReadFile(path).find("CurrentSkinIndex=2"), std::string::npos) << ReadFile(path);
        // The save leaves the kept copy alone.
        if (c.damaged)
            EXPECT_TRUE(ReadFile(beside) == c.bytes) << "the kept copy differs";
    }
}

// When the damaged file cannot be kept beside, the open fails rather than let a save replace it.
TEST_F(PrefwardenTest, ADamagedFileThatCannotBeKeptBesideIsNotOpened)
{
    const std::string path = PathOf("Settings.ini");
    const std::string bytes("\0\1\2garbage", 10);
    WriteFile(path, bytes);
    // A folder with a file inside occupies the .damaged name, so the copy cannot be made there.
    std::filesystem::create_directory(path + ".damaged");
    WriteFile(path + ".damaged/keep", "x");
    int32_t handle = 7;
    EXPECT_EQ(m_lib->OpenIniFile(path.c_str(), "1_0_0", "Flashwright", &handle), PW_E_IO);
    EXPECT_EQ(handle, 0);
    // The failed open leaves the damaged file's bytes as they were.
    EXPECT_EQ(ReadFile(path), bytes);
}

} // namespace
