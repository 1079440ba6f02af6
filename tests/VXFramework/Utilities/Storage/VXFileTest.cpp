/*
 * Tests VX::File against real files in a private temporary folder: opening under each flag
 * combination, how folder and name are joined, reads and writes at explicit offsets or at the
 * current position, the texts of thrown errors, and delete-on-close when copies share one file.
 * The fixture writes and reads files with standard streams, so each check sees the disk separately
 * from File. RuntimeErrorOf turns a throwing call into its text, and ExpectFileError checks that
 * text's fixed prefix and its source-file part.
 */
#include "VXFramework/Utilities/Storage/VXFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "Support/TempFolder.h"

namespace VX
{
namespace
{

namespace fs = std::filesystem;

// Shorthand flag sets; the cases below add FileOpenCreate, FileOpenExclusive or
// FileOpenDeleteOnClose to these.
constexpr uint32_t kRead = FileOpenRead;
constexpr uint32_t kReadWrite = FileOpenRead | FileOpenWrite;

// A private folder under the test's TMPDIR, removed with everything in it afterwards.
class VXFileTest : public ::testing::Test
{
protected:
    std::string At(const std::string& name) const { return m_root + "/" + name; }
    // Used where File takes a full path in its folder argument and EmptyString as the name.
    String WideAt(const std::string& name) const { return String(At(name).c_str()); }
    void Put(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on disk before any File opens the name.
        std::ofstream(At(name), std::ios::binary) << bytes;
    }
    std::string Contents(const std::string& name) const
    {
        std::ifstream in(At(name), std::ios::binary);
        std::ostringstream text;
        // Copies the whole file through its buffer, in binary mode so no byte is translated.
        text << in.rdbuf();
        return text.str();
    }

    // Member order matters: m_temp is built first so Path() is valid when m_root is initialised,
    // and m_folder is built from m_root.
    TestSupport::TempFolder m_temp{"vxfile"};
    const std::string m_root = m_temp.Path();
    const String m_folder = String(m_root.c_str());
};

// The text of the runtime error f throws, or "" when it throws nothing.
template <class F> std::string RuntimeErrorOf(F&& f)
{
    // Only std::runtime_error is caught; any other exception escapes and fails the test.
    try
    {
        f();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "";
}

// Error texts: kind, message, method, this file's source path and a line.
void ExpectFileError(const std::string& text, const std::string& message, const std::string& method)
{
    const std::string head = "Runtime Error : " + message + " : " + method + " : ";
    // rfind with start position 0 only matches at the very start, so this checks that the text
    // begins with head, e.g. "Runtime Error : file is read only : VX::File::Write : ".
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    // Matched as a substring because the path prefix before it and the line number after it are
    // not fixed.
    EXPECT_NE(text.find("VXFramework/Utilities/Storage/VXFile : Line "), std::string::npos) << text;
}

TEST_F(VXFileTest, EachFlagSetOpensAsItShould)
{
    const struct
    {
        uint32_t flags;
        bool exists; // the file is there before opening
        VXRESULT result;
        bool createdAfter;
        bool writable;
    } cases[] = {
        {kRead, true, S_OK, true, false},
        {kRead, false, E_FAIL, false, false},
        {kReadWrite, true, S_OK, true, true},
        {kReadWrite, false, E_FAIL, false, false},
        {kRead | FileOpenCreate, false, S_OK, true, false},
        {kReadWrite | FileOpenCreate, false, S_OK, true, true},
        {kReadWrite | FileOpenCreate, true, S_OK, true, true},
        {kReadWrite | FileOpenCreate | FileOpenExclusive, false, S_OK, true, true},
        {kReadWrite | FileOpenCreate | FileOpenExclusive, true, E_FAIL, true, false},
        // Exclusive without create has no effect.
        {kReadWrite | FileOpenExclusive, true, S_OK, true, true},
        {kReadWrite | FileOpenExclusive, false, E_FAIL, false, false},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each row gets its own name, case0, case1 and so on, so no row sees a file left by an
        // earlier one.
        const std::string name = "case" + std::to_string(n++);
        if (c.exists)
            Put(name, "abc");
        File file(m_folder, String(name.c_str()), c.flags);
        EXPECT_EQ(file.IsOpen(), c.result == S_OK) << name;
        // An exclusive create on an existing file fails, but the file is still there, so
        // createdAfter is true in that row.
        EXPECT_EQ(fs::exists(At(name)), c.createdAfter) << name;
        if (!file.IsOpen())
            continue;
        // A file that existed holds "abc", so its length is 3; opening it does not truncate it.
        EXPECT_EQ(file.GetLength(), c.exists ? 3 : 0) << name;
        if (c.writable)
        {
            // Writing "xy" at offset 0 overwrites the first two bytes of "abc", leaving the length
            // at 3; a new file grows to 2.
            EXPECT_EQ(file.Write("xy", 2, 0), 2) << name;
            EXPECT_EQ(file.GetLength(), c.exists ? 3 : 2) << name;
        }
        else
        {
            // A read-only File throws from Write instead of returning a count.
            ExpectFileError(RuntimeErrorOf([&] { file.Write("xy", 2, 0); }), "file is read only",
                            "VX::File::Write");
        }
    }
}

TEST_F(VXFileTest, OpenJoinsFolderAndNameAndReportsEachState)
{
    Put("a.txt", "hello");
    File file(m_folder, String(u"a.txt"), kRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), String((m_root + "/a.txt").c_str()));
    EXPECT_EQ(file.GetName(), String(u"a.txt"));
    EXPECT_EQ(file.GetFlags(), kRead);
    // Open on an already open File returns S_FALSE and leaves its flags as they were.
    EXPECT_EQ(file.Open(m_folder, String(u"other"), kReadWrite), S_FALSE);
    EXPECT_EQ(file.GetFlags(), kRead);

    // The separator is always inserted, also after one the folder already ends with.
    File doubled(String((m_root + "/").c_str()), String(u"a.txt"), kRead);
    EXPECT_TRUE(doubled.IsOpen());
    EXPECT_EQ(doubled.GetPath(), String((m_root + "//a.txt").c_str()));

    // Full path with an empty name, as the loaders open files; backslashes are accepted.
    File full(String((m_root + "\\a.txt").c_str()), EmptyString, kRead);
    EXPECT_TRUE(full.IsOpen());
    EXPECT_EQ(full.GetLength(), 5);

    File missing(WideAt("missing.xml"), EmptyString, kRead);
    EXPECT_FALSE(missing.IsOpen());
    // A File that failed to open reports length 0 and Seek -1 instead of throwing.
    EXPECT_EQ(missing.GetLength(), 0);
    EXPECT_EQ(missing.Seek(0, 0), -1);

    File folder(m_folder, EmptyString, kRead);
    EXPECT_FALSE(folder.IsOpen());

    // The File is never used; the check is that constructing it with both parts empty throws.
    ExpectFileError(RuntimeErrorOf([] { File none(EmptyString, EmptyString, kRead); }), "invalid pathname",
                    "VX::File::Open");
}

TEST_F(VXFileTest, ReadsAndWritesAtOffsetsAndTheCurrentPosition)
{
    File file(m_folder, String(u"data.bin"), kReadWrite | FileOpenCreate);
    ASSERT_TRUE(file.IsOpen());
    // An offset of -1 means the current position. After "0123456789" the position is 10; writing
    // "AB" at offset 4 leaves it at 6, so "!" lands at index 6.
    EXPECT_EQ(file.Write("0123456789", 10, -1), 10);
    EXPECT_EQ(file.Write("AB", 2, 4), 2);
    EXPECT_EQ(file.Write("!", 1, -1), 1);
    EXPECT_EQ(Contents("data.bin"), "0123AB!789");

    char buffer[16] = {};
    // Reading at offset 0 moves the position to 3, so the next read with -1 returns "3AB" and
    // leaves the position at 6.
    EXPECT_EQ(file.Read(buffer, 3, 0), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(file.Read(buffer, 3, -1), 3);
    EXPECT_EQ(std::string(buffer, 3), "3AB");
    // A short read returns only the bytes that were available, here the 4 left after position 6.
    EXPECT_EQ(file.Read(buffer, 16, -1), 4);
    EXPECT_EQ(std::string(buffer, 4), "!789");
    EXPECT_EQ(file.Read(buffer, 16, -1), 0);

    // Past the end: the position is set and nothing is read.
    EXPECT_EQ(file.Read(buffer, 4, 100), 0);
    EXPECT_EQ(file.Seek(0, 1), 100);

    // Origin 2 counts from the end: 10 - 2 = 8. Origin 1 counts from the current position. A
    // negative absolute position and an unknown origin both give -1.
    EXPECT_EQ(file.Seek(-2, 2), 8);
    EXPECT_EQ(file.Read(buffer, 2, -1), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.Seek(-1, 0), -1);
    EXPECT_EQ(file.Seek(0, 3), -1);
    EXPECT_EQ(file.GetLength(), 10);
}

TEST_F(VXFileTest, FailuresThrowTheirTexts)
{
    Put("r.txt", "abc");
    File reader(m_folder, String(u"r.txt"), kRead);
    ASSERT_TRUE(reader.IsOpen());
    char buffer[4];
    ExpectFileError(RuntimeErrorOf([&] { reader.Write("x", 1, 2); }), "file is read only", "VX::File::Write");
    // An offset below -1 reaches lseek, and the error names that call.
    ExpectFileError(RuntimeErrorOf([&] { reader.Read(buffer, 1, -5); }), "lseek", "VX::File::Read");
    EXPECT_EQ(Contents("r.txt"), "abc");

    File writer(m_folder, String(u"r.txt"), kReadWrite);
    ExpectFileError(RuntimeErrorOf([&] { writer.Write("x", 1, -7); }), "lseek", "VX::File::Write");

    File closed(WideAt("none"), EmptyString, kReadWrite);
    // Unlike GetLength and Seek, Read and Write on a File that is not open throw.
    ExpectFileError(RuntimeErrorOf([&] { closed.Read(buffer, 1, -1); }), "read", "VX::File::Read");
    ExpectFileError(RuntimeErrorOf([&] { closed.Write("x", 1, -1); }), "write", "VX::File::Write");

    // A size that does not fit the 32-bit length is an error, not a wrapped number.
    File big(m_folder, String(u"big.bin"), kReadWrite | FileOpenCreate);
    // 3 << 30 is 3221225472 bytes, which is above 2147483647.
    ASSERT_EQ(::truncate(At("big.bin").c_str(), off_t(3) << 30), 0);
    ExpectFileError(RuntimeErrorOf([&] { big.GetLength(); }), "fstat", "VX::File::GetLength");
}

TEST_F(VXFileTest, DeleteOnCloseWaitsForTheLastHolder)
{
    {
        File file(m_folder, String(u"temp.bin"), kReadWrite | FileOpenCreate | FileOpenDeleteOnClose);
        ASSERT_TRUE(file.IsOpen());
        // The first Close removes the file; a second Close is a harmless S_OK.
        EXPECT_EQ(file.Close(), S_OK);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(fs::exists(At("temp.bin")));
        EXPECT_EQ(file.Close(), S_OK);
    }

    File* first =
        new File(m_folder, String(u"shared.bin"), kReadWrite | FileOpenCreate | FileOpenDeleteOnClose);
    ASSERT_TRUE(first->IsOpen());
    // The copy shares the open file, so Close on first returns S_OK but leaves it open, and the
    // file stays until the last holder closes.
    File second(*first);
    EXPECT_EQ(first->Close(), S_OK);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_TRUE(fs::exists(At("shared.bin")));
    delete first;
    EXPECT_TRUE(fs::exists(At("shared.bin")));
    EXPECT_EQ(second.Write("still open", 10, -1), 10);
    second.Close();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_FALSE(fs::exists(At("shared.bin")));

    // Without the flag the file stays.
    {
        File kept(m_folder, String(u"kept.bin"), kReadWrite | FileOpenCreate);
    }
    EXPECT_TRUE(fs::exists(At("kept.bin")));
}

TEST_F(VXFileTest, AssigningOverAnOpenFileClosesIt)
{
    File source(m_folder, String(u"one.bin"), kReadWrite | FileOpenCreate | FileOpenDeleteOnClose);
    File target(m_folder, String(u"two.bin"), kReadWrite | FileOpenCreate | FileOpenDeleteOnClose);
    ASSERT_TRUE(source.IsOpen());
    ASSERT_TRUE(target.IsOpen());
    // Assigning closes target's own file, and because it was the only holder with delete-on-close,
    // two.bin is removed; target then writes into one.bin.
    target = source;
    EXPECT_FALSE(fs::exists(At("two.bin")));
    EXPECT_EQ(target.GetPath(), source.GetPath());
    EXPECT_EQ(target.Write("z", 1, 0), 1);
    EXPECT_EQ(Contents("one.bin"), "z");
}

} // namespace
} // namespace VX
