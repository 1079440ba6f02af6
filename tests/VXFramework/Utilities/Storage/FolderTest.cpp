/*
 * Tests the folder helpers against a real temporary tree. It covers existence checks that tell
 * files from folders, one-call creation of nested folders with its S_OK, S_FALSE and E_FAIL
 * results, creating a whole path or only its parent, and sorted, pattern-matched listings. Each
 * test builds its entries with the fixture's At and MakeFile helpers, so every path lies under the
 * fixture's own root, and the library receives the same paths as String. The last test lowers the
 * open-descriptor limit so a listing fails, then restores the limit before asserting.
 */
#include "VXFramework/Utilities/Storage/Folder.h"
#include "VXFramework/Utilities/Storage/StringArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "Support/TempFolder.h"
#include "Support/Utf8.h"

namespace VX
{
namespace
{

using TestSupport::Utf8;

namespace fs = std::filesystem;

// A private folder under the test's TMPDIR, removed with everything in it afterwards.
class FolderTest : public ::testing::Test
{
protected:
    // At joins with a forward slash and leaves backslashes in the relative part as they are, so
    // tests can hand the library either separator.
    std::string At(const std::string& relative) const { return m_root + "/" + relative; }
    String WideAt(const std::string& relative) const { return String(At(relative).c_str()); }
    // The temporary stream closes at the end of the statement, so the one-byte file is complete
    // before the next line runs.
    void MakeFile(const std::string& relative) const { std::ofstream(At(relative)) << "x"; }

    TestSupport::TempFolder m_temp{"vxfolder"};
    // m_temp is declared first and so is constructed first; the root path read from it is valid
    // here.
    const std::string m_root = m_temp.Path();
};

TEST_F(FolderTest, ExistenceTestsTellFilesFromFolders)
{
    fs::create_directories(At("Grüße/日本"));
    MakeFile("plain.txt");
    MakeFile("Grüße/ünïcode.txt");

    // A trailing separator still matches a folder, but a file followed by a separator matches
    // neither check, and neither does the empty path.
    const struct
    {
        std::string path;
        bool file;
        bool folder;
    } cases[] = {
        {At("plain.txt"), true, false},
        {At("Grüße"), false, true},
        {At("Grüße/"), false, true},
        {At("Grüße\\日本"), false, true},
        {At("Grüße/日本/"), false, true},
        {At("Grüße/ünïcode.txt"), true, false},
        {At("missing"), false, false},
        {At("plain.txt/"), false, false},
        {m_root, false, true},
        {"/", false, true},
        {"", false, false},
    };
    for (const auto& c : cases)
    {
        const String path(c.path.c_str());
        EXPECT_EQ(FileExists(path), c.file) << c.path;
        EXPECT_EQ(FolderExists(path), c.folder) << c.path;
    }
}

TEST_F(FolderTest, EnsureFolderExistsCreatesNestedFoldersInOneCall)
{
    MakeFile("taken");
    // S_FALSE means the folder was already there, E_FAIL means a file holds the name, and S_OK
    // means folders were created.
    EXPECT_EQ(EnsureFolderExists(String(m_root.c_str())), S_FALSE);
    EXPECT_EQ(EnsureFolderExists(WideAt("taken")), E_FAIL);

    // The backslashes split the path into three levels, all created by this one call.
    EXPECT_EQ(EnsureFolderExists(WideAt("a\\b\\c")), S_OK);
    EXPECT_TRUE(fs::is_directory(At("a/b/c")));
    EXPECT_EQ(EnsureFolderExists(WideAt("a/b/c")), S_FALSE);

    EXPECT_EQ(EnsureFolderExists(WideAt("Société/Produit (β)/")), S_OK);
    EXPECT_TRUE(fs::is_directory(At("Société/Produit (β)")));

    // A file in the way of a parent cannot be turned into a folder.
    EXPECT_EQ(EnsureFolderExists(WideAt("taken/inner")), E_FAIL);
}

TEST_F(FolderTest, CreateFolderPathCanStopAtTheParent)
{
    const String nested = WideAt("p/q/r.txt");
    // With true only the parent folders p/q are made; with false the last part r.txt becomes a
    // folder too.
    EXPECT_TRUE(CreateFolderPath(nested.GetData(), true));
    EXPECT_TRUE(fs::is_directory(At("p/q")));
    EXPECT_FALSE(fs::exists(At("p/q/r.txt")));

    EXPECT_TRUE(CreateFolderPath(nested.GetData(), false));
    EXPECT_TRUE(fs::is_directory(At("p/q/r.txt")));

    // A name with no separator, or the root alone, has no parent left to make, and both calls
    // still report success.
    EXPECT_TRUE(CreateFolderPath(u"no-separator", true));
    EXPECT_TRUE(CreateFolderPath(u"/", true));

    // The parent cannot be made below a file.
    MakeFile("file");
    const String blocked = WideAt("file/sub/leaf");
    EXPECT_FALSE(CreateFolderPath(blocked.GetData(), true));
    EXPECT_FALSE(CreateFolderPath(blocked.GetData(), false));
}

TEST_F(FolderTest, ListingsAreSortedMatchedAndSkipFolders)
{
    for (const char* name : {"b.ttf", "a.ttf", "Z.ttf", "c.ttc", "notes.txt", ".hidden.ttf", "ü.ttf"})
        MakeFile(name);
    fs::create_directory(At("folder.ttf"));
    fs::create_symlink(At("folder.ttf"), At("link-to-folder.ttf"));
    fs::create_symlink(At("a.ttf"), At("link-to-file.ttf"));

    // The stale entry shows that a listing replaces the output rather than appending to it.
    StringArrayT<char16_t, char> out;
    out.Add(String(u"stale"));
    const String folder(m_root.c_str());
    // Byte order: "." and upper case before lower case, "ü" after every ASCII name.
    const char* const expected[] = {".hidden.ttf", "Z.ttf", "a.ttf", "b.ttf", "link-to-file.ttf", "ü.ttf"};
    // The result is the match count, and entries are full paths. Neither the folder nor the link
    // to it is listed, but the link to a file is.
    ASSERT_EQ(GetFilesInFolder(folder, String(u"*.ttf"), out), int32_t(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Utf8(out.GetAt(uint32_t(i))), At(expected[i])) << i;

    EXPECT_EQ(GetFilesInFolder(folder, String(u"*.ttc"), out), 1);
    EXPECT_EQ(Utf8(out.GetAt(0)), At("c.ttc"));
    EXPECT_EQ(GetFilesInFolder(folder, String(u"*.none"), out), 0);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST_F(FolderTest, ListingAMissingFolderEmptiesTheOutput)
{
    Array<String> out;
    out.Add(String(u"stale"));
    // A missing folder and a plain file both give E_NOTIMPL and clear the output.
    EXPECT_EQ(GetFilesInFolder(WideAt("missing"), String(u"*"), out), E_NOTIMPL);
    EXPECT_EQ(out.GetCount(), 0);

    MakeFile("file");
    out.Add(String(u"stale"));
    EXPECT_EQ(GetFilesInFolder(WideAt("file"), String(u"*"), out), E_NOTIMPL);
    EXPECT_EQ(out.GetCount(), 0);
}

TEST_F(FolderTest, AnUnreadableFolderIsAFailureNotAnEmptyListing)
{
#ifdef FW_SANITIZED_BUILD
    // The test is skipped under the sanitizer build, because starving the process of descriptors
    // would also starve the sanitizer runtime.
    GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own to check memory";
#endif
    MakeFile("one");
    // Leave no descriptor free, so the folder exists but cannot be opened for listing.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor. A soft limit equal to that number leaves no
    // descriptor free for opening the folder.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);

    Array<String> out;
    const int32_t result = GetFilesInFolder(String(m_root.c_str()), String(u"*"), out);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    // The listing was taken before the limit was restored, so the result shows the failure; it is
    // asserted only now, once descriptors are available again.
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(out.GetCount(), 0);
    // With the limit restored, the same call lists the single file, so the earlier failure came
    // from the limit alone.
    EXPECT_EQ(GetFilesInFolder(String(m_root.c_str()), String(u"*"), out), 1);
}

} // namespace
} // namespace VX
