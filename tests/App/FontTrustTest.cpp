// The user's part of the font configuration gets the settings folder's check: root started with
// another user's HOME or XDG folders (as `sudo -E` or `su` without `-` leave them) neither reads
// their fontconfig files nor scans their font folders, nor those their files or links lead to; what
// is the user's own, in folders that pass, still counts. What fontconfig scanned is read from the
// program's private cache folder while the window runs: a folder it scanned has a cache there that
// names it (no cache folder of the test's holds one for it).
#include "FontCaches.h"
#include "ProgramFixture.h"

#include "Support/OtherUser.h"
#include "Support/Processes.h"
#include "Support/XvfbServer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// A namespace of its own: the suite is built as one unit, beside other files' helpers.
namespace apptest::fonttrust
{

const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* Refused = "are neither read nor scanned";
constexpr const char* RefusedFile = " is not read, since";

class FontTrustTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (const std::string why = UseTheWindowRoad(); !why.empty())
            GTEST_SKIP() << why;
        if (const std::string why = TestSupport::OtherUser::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (access(FontFile, R_OK) != 0)
            GTEST_SKIP() << FontFile << " is not installed";
        // The system's configuration, as Debian's brings the user's parts in (fonts.conf and
        // 50-user.conf), around a font folder and a cache folder of the test's: the skin's font is
        // found whatever the machine has.
        for (const char* sub : {"system-fonts", "system-cache"})
            mkdir(m_temp.File(sub).c_str(), 0700);
        std::filesystem::copy_file(FontFile, m_temp.File("system-fonts/DejaVuSans.ttf"));
        std::ofstream(m_temp.File("fonts.conf"))
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << m_temp.File("system-fonts")
            << "</dir>\n  <dir prefix=\"xdg\">fonts</dir>\n  <dir>~/.fonts</dir>\n"
            << "  <cachedir>" << m_temp.File("system-cache") << "</cachedir>\n"
            << "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n  <cachedir>~/.fontconfig</cachedir>\n"
            << "  <include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>\n"
            << "  <include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/fonts.conf</include>\n"
            << "  <include ignore_missing=\"yes\">~/.fonts.conf.d</include>\n"
            << "  <include ignore_missing=\"yes\">~/.fonts.conf</include>\n</fontconfig>\n";
        m_runner.SetEnv("FONTCONFIG_FILE", m_temp.File("fonts.conf"));
    }
    void TearDown() override { EndIfRunning(m_pid); }

    // A font folder with one font in it, made by root (the case chowns what is to be another's).
    static void FontFolder(const std::string& path)
    {
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(FontFile, path + "/Font.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // A fontconfig file naming a font folder.
    static void ConfigurationNaming(const std::string& file, const std::string& folder)
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder
                            << "</dir></fontconfig>\n";
    }

    // The font folders whose caches the program wrote into its private folder, among those given.
    std::set<std::string> Scanned(const std::vector<std::string>& folders) const
    {
        std::set<std::string> scanned;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_temp.File("run"), error))
        {
            if (entry.path().filename().string().find("-fonts.") == std::string::npos)
                continue;
            for (const auto& file : std::filesystem::directory_iterator(entry.path(), error))
                NoteFoldersNamed(file.path(), folders, scanned);
        }
        return scanned;
    }

    // Runs the window to its main screen (its labels need the fonts), notes which of the folders
    // were scanned, and ends it as the system would (SIGTERM: it is idle, its window shown).
    ProgramResult RunAndNoteScans(const std::vector<std::string>& folders, std::set<std::string>& scanned)
    {
        m_pid = Start({"-DEBUG_CONSOLE", ImageOption()});
        EXPECT_GT(m_pid, 0);
        EXPECT_TRUE(WaitForOutput(m_pid, "LABEL_READY_FOR_UPDATE") && WaitForWindowShown(m_pid))
            << "no main screen\n"
            << m_runner.ReadOutput(m_pid);
        scanned = Scanned(folders);
        kill(m_pid, SIGTERM);
        const ProgramResult result = m_runner.Wait(m_pid);
        m_pid = -1;
        return result;
    }

    int m_pid = -1;
};

// Each case plants folders of the other user's (or their link) and points HOME or an XDG folder
// there; the root's own folders of the fixture (HOME, XDG_CONFIG_HOME) stay as they are where the
// case leaves them. Their configuration, their font folders and the folders those lead to are not
// scanned, and stderr says once why; root's own in the same run still are.
TEST_F(FontTrustTest, RootTakesNoFontsFromAnotherUsersFolders)
{
    TestSupport::OtherUser user(54331, 54331);
    if (user.Add(m_imagePath).empty())
        GTEST_SKIP() << "cannot give user " << user.Uid() << " a folder: " << user.Problem();
    const std::string theirs = user.Folder();
    // Folders of root's own that only root may read, which their files and links may name.
    const std::string rootsOwn = m_temp.File("roots-own");
    FontFolder(rootsOwn + "/fonts");
    ASSERT_EQ(chmod(rootsOwn.c_str(), 0700), 0);
    // A sticky folder all may write, as /tmp is.
    const std::string sticky = m_temp.File("sticky");
    ASSERT_EQ(mkdir(sticky.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    // Root's own, in sound folders: a font in ~/.fonts, and one named by the root's own fonts.conf.
    const std::string rootsHomeFonts = m_temp.File(".fonts");
    FontFolder(rootsHomeFonts);
    const std::string rootsNamed = m_temp.File("roots-named");
    FontFolder(rootsNamed);
    ConfigurationNaming(m_temp.File("config/fontconfig/fonts.conf"), rootsNamed);

    const auto giveThem = [&](const std::string& path)
    {
        std::error_code error;
        ASSERT_EQ(lchown(path.c_str(), user.Uid(), user.Gid()), 0) << path;
        for (auto it = std::filesystem::recursive_directory_iterator(path, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            ASSERT_EQ(lchown(it->path().c_str(), user.Uid(), user.Gid()), 0) << it->path();
    };
    const auto theirLink = [&](const std::string& target, const std::string& link)
    {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
        ASSERT_EQ(lchown(link.c_str(), user.Uid(), user.Gid()), 0) << link;
    };

    struct Case
    {
        const char* name;
        std::function<void()> plant;             // makes the case's folders and sets its variables
        std::vector<std::string> refusedFolders; // the folders stderr names, once each
        std::vector<std::string> notScanned;
        std::vector<std::string> scanned;           // root's own, still taken
        std::vector<std::string> refusedFiles = {}; // the configuration files stderr names, once each
    };
    const Case cases[] = {
        {"their HOME: ~/.fonts, their fonts.conf naming a folder of theirs, one of root's",
         [&]
         {
             FontFolder(theirs + "/home/.fonts");
             FontFolder(theirs + "/named");
             ConfigurationNaming(theirs + "/home/.config/fontconfig/fonts.conf", theirs + "/named");
             ConfigurationNaming(theirs + "/home/.fonts.conf", rootsOwn + "/fonts");
             giveThem(theirs + "/home");
             giveThem(theirs + "/named");
             m_runner.SetEnv("HOME", theirs + "/home");
             m_runner.UnsetEnv("XDG_CONFIG_HOME");
         },
         {theirs + "/home", theirs + "/home/.config", theirs + "/home/.local/share", theirs + "/home/.cache"},
         {theirs + "/home/.fonts", theirs + "/named", rootsOwn + "/fonts"},
         {}},
        {"their XDG_CONFIG_HOME: their fonts.conf naming a folder of root's",
         [&]
         {
             ConfigurationNaming(theirs + "/config/fontconfig/fonts.conf", rootsOwn + "/fonts");
             giveThem(theirs + "/config");
             m_runner.SetEnv("XDG_CONFIG_HOME", theirs + "/config");
         },
         {theirs + "/config"},
         {rootsOwn + "/fonts"},
         {rootsHomeFonts}},
        {"their XDG_DATA_HOME: their font folder",
         [&]
         {
             FontFolder(theirs + "/data/fonts");
             giveThem(theirs + "/data");
             m_runner.SetEnv("XDG_DATA_HOME", theirs + "/data");
         },
         {theirs + "/data"},
         {theirs + "/data/fonts"},
         {rootsHomeFonts, rootsNamed}},
        // Nothing of theirs on the way but the link, which sits in a folder where anyone may make one.
        {"their link in a sticky folder to a folder of root's own, as XDG_DATA_HOME",
         [&]
         {
             theirLink(rootsOwn, sticky + "/data");
             m_runner.SetEnv("XDG_DATA_HOME", sticky + "/data");
         },
         {sticky + "/data"},
         {rootsOwn + "/fonts"},
         {rootsHomeFonts, rootsNamed}},
        {"a .config they have not made, in their folder",
         [&]
         {
             ASSERT_EQ(mkdir((theirs + "/empty").c_str(), 0755), 0);
             giveThem(theirs + "/empty");
             m_runner.SetEnv("XDG_CONFIG_HOME", theirs + "/empty/.config");
         },
         {theirs + "/empty/.config"},
         {rootsNamed},
         {rootsHomeFonts}},
        // Root's own HOME and XDG folders that pass, with a part below them that anyone may change:
        // that part alone is left out.
        {"root's own HOME with a ~/.fonts anyone may write",
         [&]
         {
             FontFolder(m_temp.File("open-fonts/.fonts"));
             ASSERT_EQ(chmod(m_temp.File("open-fonts/.fonts").c_str(), 0777), 0);
             m_runner.SetEnv("HOME", m_temp.File("open-fonts"));
         },
         {m_temp.File("open-fonts/.fonts")},
         {m_temp.File("open-fonts/.fonts")},
         {rootsNamed}},
        {"root's own HOME with a folder deep in ~/.fonts anyone may write",
         [&]
         {
             FontFolder(m_temp.File("deep-fonts/.fonts"));
             FontFolder(m_temp.File("deep-fonts/.fonts/a/b/c/d/e"));
             ASSERT_EQ(chmod(m_temp.File("deep-fonts/.fonts/a/b/c/d/e").c_str(), 0777), 0);
             m_runner.SetEnv("HOME", m_temp.File("deep-fonts"));
         },
         {m_temp.File("deep-fonts/.fonts")},
         {m_temp.File("deep-fonts/.fonts"), m_temp.File("deep-fonts/.fonts/a/b/c/d/e")},
         {rootsNamed}},
        // Its snippets folder (not there, so by the folder above it) and its fonts.conf, each said.
        {"root's own XDG_CONFIG_HOME with a fontconfig folder anyone may write",
         [&]
         {
             FontFolder(m_temp.File("open-named"));
             ConfigurationNaming(m_temp.File("open-config/fontconfig/fonts.conf"), m_temp.File("open-named"));
             ASSERT_EQ(chmod(m_temp.File("open-config/fontconfig").c_str(), 0777), 0);
             m_runner.SetEnv("XDG_CONFIG_HOME", m_temp.File("open-config"));
         },
         {m_temp.File("open-config/fontconfig/conf.d")},
         {m_temp.File("open-named")},
         {rootsHomeFonts},
         {m_temp.File("open-config/fontconfig/fonts.conf")}},
        // A snippet anyone may write, in a snippet folder that passes (and no fonts.conf beside it).
        {"root's own XDG_CONFIG_HOME with a snippet anyone may write",
         [&]
         {
             FontFolder(m_temp.File("snippet-named"));
             ConfigurationNaming(m_temp.File("open-snippet/fontconfig/conf.d/50-open.conf"),
                                 m_temp.File("snippet-named"));
             ASSERT_EQ(chmod(m_temp.File("open-snippet/fontconfig/conf.d/50-open.conf").c_str(), 0666), 0);
             m_runner.SetEnv("XDG_CONFIG_HOME", m_temp.File("open-snippet"));
         },
         {m_temp.File("open-snippet/fontconfig/conf.d")},
         {m_temp.File("snippet-named")},
         {rootsHomeFonts}},
        {"root's own HOME with a ~/.fonts.conf anyone may write",
         [&]
         {
             FontFolder(m_temp.File("open-conf/.fonts"));
             FontFolder(m_temp.File("open-conf-named"));
             ConfigurationNaming(m_temp.File("open-conf/.fonts.conf"), m_temp.File("open-conf-named"));
             ASSERT_EQ(chmod(m_temp.File("open-conf/.fonts.conf").c_str(), 0777), 0);
             m_runner.SetEnv("HOME", m_temp.File("open-conf"));
         },
         {},
         {m_temp.File("open-conf-named")},
         {m_temp.File("open-conf/.fonts"), rootsNamed},
         {m_temp.File("open-conf/.fonts.conf")}},
    };
    std::vector<std::string> all;
    for (const Case& c : cases)
    {
        all.insert(all.end(), c.notScanned.begin(), c.notScanned.end());
        all.insert(all.end(), c.scanned.begin(), c.scanned.end());
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_runner.SetEnv("HOME", m_temp.Path());
        m_runner.SetEnv("XDG_CONFIG_HOME", m_temp.File("config"));
        m_runner.UnsetEnv("XDG_DATA_HOME");
        c.plant();
        std::set<std::string> scanned;
        const ProgramResult r = RunAndNoteScans(all, scanned);
        EXPECT_EQ(0, r.exitStatus) << r.output;
        EXPECT_EQ(c.refusedFolders.size(), Occurrences(r.output, Refused)) << r.output;
        for (const std::string& folder : c.refusedFolders)
            EXPECT_EQ(1u, Occurrences(r.output, "the fonts in " + folder + " are neither")) << folder << "\n"
                                                                                            << r.output;
        EXPECT_EQ(c.refusedFiles.size(), Occurrences(r.output, RefusedFile)) << r.output;
        for (const std::string& file : c.refusedFiles)
            EXPECT_EQ(1u, Occurrences(r.output, "the font configuration in " + file + RefusedFile))
                << file << "\n"
                << r.output;
        for (const std::string& folder : c.notScanned)
            EXPECT_FALSE(scanned.count(folder)) << folder << " was scanned";
        for (const std::string& folder : c.scanned)
            EXPECT_TRUE(scanned.count(folder)) << folder << " of root's own was not scanned";
    }
}

// Root's own HOME and XDG folders, as they stand or through root's own link: every part counts, as
// fontconfig takes it itself (their font folders, and the one their fonts.conf names), and nothing
// is said.
TEST_F(FontTrustTest, TheUsersOwnFontsStillCount)
{
    const std::string home = m_temp.File("home");
    FontFolder(home + "/.fonts");
    FontFolder(m_temp.File("named"));
    ConfigurationNaming(m_temp.File("config/fontconfig/fonts.conf"), m_temp.File("named"));
    FontFolder(m_temp.File("data/fonts"));
    ASSERT_EQ(symlink(m_temp.File("data").c_str(), m_temp.File("data-link").c_str()), 0);
    for (const std::string& dataHome : {m_temp.File("data"), m_temp.File("data-link")})
    {
        SCOPED_TRACE(dataHome);
        m_runner.SetEnv("HOME", home);
        m_runner.SetEnv("XDG_DATA_HOME", dataHome);
        // fontconfig may name the data folder by the link or by where it leads.
        const std::vector<std::string> folders = {home + "/.fonts", m_temp.File("named"),
                                                  m_temp.File("data/fonts"), m_temp.File("data-link/fonts")};
        std::set<std::string> scanned;
        const ProgramResult r = RunAndNoteScans(folders, scanned);
        EXPECT_EQ(0, r.exitStatus) << r.output;
        EXPECT_EQ(r.output.find(Refused), std::string::npos) << r.output;
        EXPECT_TRUE(scanned.count(home + "/.fonts"));
        EXPECT_TRUE(scanned.count(m_temp.File("named"))) << "the folder the user's fonts.conf names";
        EXPECT_TRUE(scanned.count(dataHome + "/fonts") || scanned.count(m_temp.File("data/fonts")));
    }
}

} // namespace apptest::fonttrust
