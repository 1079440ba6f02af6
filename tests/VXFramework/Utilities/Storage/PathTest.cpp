/*
 * Tests the path helpers on String input: splitting a path at its last slash or backslash,
 * replacing characters unsafe in file names with underscores, and turning backslashes into slashes
 * for the native and long forms.
 */
#include "VXFramework/Utilities/Storage/Path.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/Utf8.h"

namespace VX
{
namespace
{

using TestSupport::Utf8;

struct SplitCase
{
    const char* path;
    const char* folder;
    const char* fileName;
};

TEST(PathTest, SplitsAtTheLastSeparatorOfEitherKind)
{
    // With no separator, both calls return the whole path. With a trailing separator, the folder
    // drops it while the file name is the whole path. For "/" the folder is empty. In "dir//x"
    // only the last separator is cut.
    const SplitCase cases[] = {
        {"dir/file.txt", "dir", "file.txt"},
        {"dir\\file.txt", "dir", "file.txt"},
        {"/usr/share/fonts/a.ttf", "/usr/share/fonts", "a.ttf"},
        {"C:\\data/sub\\name.xml", "C:\\data/sub", "name.xml"},
        {"a\\b/c", "a\\b", "c"},
        {"file.txt", "file.txt", "file.txt"},
        {"", "", ""},
        {"/dir/", "/dir", "/dir/"},
        {"C:\\dir\\", "C:\\dir", "C:\\dir\\"},
        {"/", "", "/"},
        {"/top", "", "top"},
        {"dir//x", "dir/", "x"},
        {"Ordner/Fünf €.txt", "Ordner", "Fünf €.txt"},
    };
    for (const SplitCase& c : cases)
    {
        const String path(c.path);
        EXPECT_EQ(Utf8(GetFolderFromPath(path)), c.folder) << c.path;
        EXPECT_EQ(Utf8(GetFileNameFromPath(path)), c.fileName) << c.path;
    }
}

TEST(PathTest, SanitizeReplacesEachUnsafeCharacter)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Corvane: Deck/Mixer (v2)", "Corvane_ Deck_Mixer _v2_"},
        {"\\/:*?\"<>|&;,^()", "_______________"},
        {"Plain Name-1.0_x", "Plain Name-1.0_x"},
        {"", ""},
        {"Über~Gerät [#1] 'q' %s", "Über~Gerät [#1] 'q' %s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8(SanitizeFileName(String(c.name))), c.expected) << c.name;

    // The input itself is left alone.
    const String name(u"a:b");
    SanitizeFileName(name);
    EXPECT_EQ(Utf8(name), "a:b");
}

TEST(PathTest, NativeAndLongFormsUseSlashes)
{
    const struct
    {
        const char* path;
        const char* native;
    } cases[] = {
        {"dir\\sub\\file", "dir/sub/file"},
        {"/already/native", "/already/native"},
        {"mixed\\a/b\\", "mixed/a/b/"},
        {"Ärger\\ßtraße", "Ärger/ßtraße"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ToNativePath(String(c.path)), c.native) << c.path;
        EXPECT_EQ(Utf8(GetLongPath(String(c.path))), c.native) << c.path;
    }
    // A null pointer converts to the empty string.
    EXPECT_EQ(ToNativePath(static_cast<const char16_t*>(nullptr)), "");
}

} // namespace
} // namespace VX
