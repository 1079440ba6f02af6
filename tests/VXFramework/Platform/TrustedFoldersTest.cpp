// The folder checks the settings and the main window's place share (OpenStorageFolder): which
// folders it opens, which it refuses and why, what it makes, and the path it hands on; and the PATH
// handed to a program that looks a name up itself.
#include "Support/TempFolder.h"
#include "TrustFolders.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::TempFolder;

namespace
{

// A uid that is neither root nor whoever runs the tests.
constexpr uid_t Stranger = 54326;

using trusttest::RealPath;

TEST(StorageFolder, OpensOnlyWhatNobodyElseCanChangeAndSaysWhy)
{
    TempFolder temp;
    // The temporary folder may itself sit below a link (/tmp on some systems).
    const std::string base = RealPath(temp.Path());
    ASSERT_FALSE(base.empty());
    const auto folder = [&](const std::string& name, mode_t mode)
    { return trusttest::MakeFolder(base, name, mode); };
    const bool root = ::geteuid() == 0;

    struct Case
    {
        const char* name;
        std::function<void()> plant;
        std::string asked;
        int error;
        std::string resolved;   // when it opens
        std::string refused{};  // the folder named, when refused
        const char* why = "";   // a part of the reason, when refused
        bool isTarget = false;  // the refused folder is the one asked for
        bool needsRoot = false; // it takes another user's file to plant
    };
    const Case cases[] = {
        {"a private folder of ours", [&] { folder("own", 0700); }, base + "/own", 0, base + "/own"},
        {"read and entered by all, written only by us", [&] { folder("open", 0755); }, base + "/open", 0,
         base + "/open"},
        {"our own link, followed to the folder it names",
         [&]
         {
             folder("real", 0700);
             ASSERT_EQ(::symlink((base + "/real").c_str(), (base + "/link").c_str()), 0);
         },
         base + "/link", 0, base + "/real"},
        {"dot-dot after a link goes up from where the link led",
         [&]
         {
             folder("up", 0700);
             folder("up/inner", 0700);
             folder("up/beside", 0700);
             ASSERT_EQ(::symlink("up/inner", (base + "/inner-link").c_str()), 0);
         },
         base + "/inner-link/../beside", 0, base + "/up/beside"},
        {"a private folder of ours in a sticky folder all may write",
         [&]
         {
             folder("sticky", 01777);
             folder("sticky/mine", 0700);
         },
         base + "/sticky/mine", 0, base + "/sticky/mine"},
        {"writable by all", [&] { folder("all", 0777); }, base + "/all", EPERM, "", base + "/all",
         "its mode 0777 lets others write to it", true},
        {"sticky itself: others may add files to it", [&] { folder("shared", 01777); }, base + "/shared",
         EPERM, "", base + "/shared", "its mode 1777 lets others write to it", true},
        {"its group may write a folder above",
         [&]
         {
             folder("group", 0770);
             folder("group/inner", 0700);
         },
         base + "/group/inner", EPERM, "", base + "/group", "its mode 0770 lets others write to it"},
        {"our link to a folder all may write",
         [&]
         {
             folder("target-all", 0777);
             ASSERT_EQ(::symlink((base + "/target-all").c_str(), (base + "/to-all").c_str()), 0);
         },
         base + "/to-all", EPERM, "", base + "/target-all", "lets others write", true},
        {"a folder of another user",
         [&]
         {
             folder("theirs", 0700);
             ASSERT_EQ(::chown((base + "/theirs").c_str(), Stranger, Stranger), 0);
         },
         base + "/theirs", EPERM, "", base + "/theirs", "it belongs to uid 54326", true, true},
        {"a folder below another user's",
         [&]
         {
             folder("their-home", 0755);
             folder("their-home/.config", 0755);
             ASSERT_EQ(::chown((base + "/their-home").c_str(), Stranger, Stranger), 0);
         },
         base + "/their-home/.config", EPERM, "", base + "/their-home", "it belongs to uid 54326", false,
         true},
        // In a sticky folder anyone may make a link; its owner chose where it leads.
        {"another user's link in a sticky folder, to a private folder of ours",
         [&]
         {
             folder("tmp", 01777);
             folder("ours", 0700);
             const std::string link = base + "/tmp/config";
             ASSERT_EQ(::symlink((base + "/ours").c_str(), link.c_str()), 0);
             ASSERT_EQ(::lchown(link.c_str(), Stranger, Stranger), 0);
         },
         base + "/tmp/config/Corvane", EPERM, "", base + "/tmp/config", "it is a link of uid 54326", false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
        {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        c.plant();
        CFileDescriptor opened;
        std::string resolved;
        SFolderRefusal refusal;
        EXPECT_EQ(OpenStorageFolder(c.asked, false, 0700, opened, resolved, refusal), c.error);
        if (c.error == 0)
        {
            EXPECT_TRUE(opened.IsValid());
            EXPECT_EQ(resolved, c.resolved);
            struct stat byDescriptor, byPath;
            ASSERT_EQ(::fstat(opened.Get(), &byDescriptor), 0);
            ASSERT_EQ(::stat(c.resolved.c_str(), &byPath), 0);
            EXPECT_EQ(byDescriptor.st_ino, byPath.st_ino) << "the descriptor is not the folder named";
            continue;
        }
        EXPECT_FALSE(opened.IsValid());
        EXPECT_EQ(refusal.folder, c.refused);
        EXPECT_NE(refusal.why.find(c.why), std::string::npos) << refusal.why;
        EXPECT_EQ(refusal.isTarget, c.isTarget);
    }
}

// Missing folders are made only below folders that passed, with the mode asked for; nothing is
// made below a refused one.
TEST(StorageFolder, MakesMissingFoldersOnlyBelowCheckedOnes)
{
    TempFolder temp;
    const std::string base = RealPath(temp.Path());
    ASSERT_FALSE(base.empty());
    const mode_t mask = ::umask(022);

    CFileDescriptor opened;
    std::string resolved;
    SFolderRefusal refusal;
    const std::string wanted = base + "/config/Corvane/Flashwright";
    ASSERT_EQ(OpenStorageFolder(wanted, true, 0700, opened, resolved, refusal), 0);
    EXPECT_EQ(resolved, wanted);
    for (const std::string& made : {base + "/config", base + "/config/Corvane", wanted})
    {
        struct stat st;
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    // Made already: opened again as it is.
    EXPECT_EQ(OpenStorageFolder(wanted, true, 0700, opened, resolved, refusal), 0);

    const std::string shared = base + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(OpenStorageFolder(shared + "/Corvane/Flashwright", true, 0700, opened, resolved, refusal),
              EPERM);
    EXPECT_EQ(refusal.folder, shared);
    EXPECT_FALSE(refusal.isTarget);
    EXPECT_FALSE(std::filesystem::exists(shared + "/Corvane"));

    // A name that is a file, not a folder, is not a refusal: there is simply no folder.
    ASSERT_EQ(::close(::open((base + "/file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    EXPECT_EQ(OpenStorageFolder(base + "/file/Corvane", true, 0700, opened, resolved, refusal), ENOTDIR);
    EXPECT_EQ(OpenStorageFolder("", true, 0700, opened, resolved, refusal), ENOENT);
    ::umask(mask);
}

} // namespace

// The PATH handed to a program that looks a name up itself: the search it makes reaches only the
// file FindTrustedProgram would start, and the other folders it keeps are nobody else's to write.
TEST(TrustedSearchPath, LeadsOnlyToTheTrustedProgramAndKeepsTheOtherSafeFolders)
{
    TempFolder temp;
    const std::string base = RealPath(temp.Path());
    ASSERT_FALSE(base.empty());
    const auto folder = [&](const std::string& name, mode_t mode)
    { return trusttest::MakeFolder(base, name, mode); };
    const auto program = [](const std::string& path, mode_t mode)
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr) << path;
        std::fputs("#!/bin/sh\n", file);
        std::fclose(file);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    };
    const std::string open = folder("open", 0777), writable = folder("writable", 0755),
                      mine = folder("mine", 0755), tools = folder("tools", 0755),
                      later = folder("later", 0755);
    program(open + "/tool", 0755);
    program(writable + "/tool", 0757); // others may write the file itself
    program(mine + "/tool", 0755);
    program(later + "/tool", 0755);

    struct Case
    {
        const char* name;
        std::string searchPath;
        std::string expected;
    };
    const Case cases[] = {
        {"a folder anybody may write is left out", open + ":" + mine + ":" + tools, mine + ":" + tools},
        {"so is a safe folder whose file others may write, before the trusted one",
         writable + ":" + tools + ":" + mine, tools + ":" + mine},
        {"after the trusted one every safe folder stays", mine + ":" + later + ":" + open + ":" + tools,
         mine + ":" + later + ":" + tools},
        {"empty and relative entries are left out", ":relative:" + mine, mine},
        {"no safe folder at all", open + "::relative", "/dev/null"},
        {"no PATH", "", "/dev/null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrustedSearchPath("tool", c.searchPath.c_str()), c.expected);
    }
    EXPECT_EQ(TrustedSearchPath("tool", nullptr), "/dev/null");
}
