// What the environment may name for the libraries and the programs started: each variable that
// names a place another user could change is replaced, cut down to its sound entries or removed,
// and said why; a caller whose places all pass changes nothing.
#include "Support/TempFolder.h"
#include "TrustFolders.h"
#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using TestSupport::TempFolder;

namespace soundenv
{

// A uid that is neither root nor whoever runs the tests.
constexpr uid_t Stranger = 54328;

using trusttest::RealPath;

// The environment after the plan's changes.
std::map<std::string, std::string> Applied(std::map<std::string, std::string> env,
                                           const SEnvironmentPlan& plan)
{
    // Changes are applied in the plan's order, so a later change for the same name wins; a change
    // with a value sets or overwrites the name, one without removes it, and removing a name that
    // is not set does nothing.
    for (const SEnvironmentChange& change : plan.changes)
    {
        if (change.value)
            env[change.name] = *change.value;
        else
            env.erase(change.name);
    }
    // env was taken by value, so the caller's map stays as it was and each case can apply its plan
    // to its own given environment.
    return env;
}

TEST(SoundEnvironment, ReplacesWhatAnotherUserCouldChangeAndKeepsTheRest)
{
    TempFolder temp;
    // Resolving the temporary folder first gives link-free names to every folder built from it, as
    // the helpers expect.
    const std::string base = RealPath(temp.Path());
    // realpath fails to an empty string, which would put every folder below the root instead of
    // the temporary one.
    ASSERT_FALSE(base.empty());
    const auto folder = [&](const std::string& name, mode_t mode)
    { return trusttest::MakeFolder(base, name, mode); };
    const std::string own = folder("own", 0700);
    const std::string ownHome = folder("own-home", 0700);
    // Returned by the callback when the plan must make a home of its own, as in the case whose own
    // home is the open folder.
    const std::string privateHome = folder("private-home", 0700);
    // A folder every user may write to: anyone's test can plant it.
    const std::string open = folder("open", 0777);
    std::ofstream(own + "/fonts.conf") << "<fontconfig/>\n";
    std::ofstream(own + "/Compose") << "include \"%L\"\n";
    std::ofstream(open + "/fonts.conf") << "<fontconfig/>\n";
    // A FIFO in a folder that passes, so the compose-file case is refused for the file's kind
    // alone.
    ASSERT_EQ(::mkfifo((own + "/fifo").c_str(), 0600), 0);
    // Only root may hand a folder to another uid, so the case that needs one is skipped otherwise
    // and theirs stays empty.
    const bool root = ::geteuid() == 0;
    std::string theirs;
    if (root)
    {
        // Another user's home, closed to everybody else as homes are.
        theirs = folder("theirs", 0700);
        ASSERT_EQ(::chown(theirs.c_str(), Stranger, Stranger), 0);
    }

    using Expected = std::map<std::string, std::optional<std::string>>; // nullopt: not set
    // One row of the table: the environment given, the own home offered to the plan, the values
    // expected afterwards and how many notices the plan writes.
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> given;
        std::string ownHome;
        Expected expected;
        // For example the XDG case refuses three of its four variables and keeps XDG_DATA_HOME, so
        // it expects 3.
        size_t notices; // one for each variable refused
        bool needsRoot = false;
    };
    // Expected lists only the names a case checks; a name absent from it may hold anything, and
    // nullopt means the plan must leave it unset.
    const Case cases[] = {
        {"a caller whose places all pass",
         {{"HOME", own},
          {"XDG_CONFIG_HOME", own + "/.config"},
          {"XDG_DATA_DIRS", own + ":/usr/share"},
          {"FONTCONFIG_FILE", own + "/fonts.conf"},
          {"XCOMPOSEFILE", own + "/Compose"},
          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + own + "/bus"},
          {"PATH", "/usr/bin:/bin"},
          {"GTK3_MODULES", "canberra-gtk-module"}},
         ownHome,
         {{"HOME", own},
          {"XDG_CONFIG_HOME", own + "/.config"},
          {"PATH", "/usr/bin:/bin"},
          {"XAUTHORITY", std::nullopt}},
         0},
        {"HOME others may write: the user's own home, the display's authority file kept",
         {{"HOME", open}},
         ownHome,
         {{"HOME", ownHome}, {"XAUTHORITY", open + "/.Xauthority"}},
         1},
        {"HOME of another user's", {{"HOME", theirs}}, ownHome, {{"HOME", ownHome}}, 1, true},
        {"the user's own home refused too: a private one",
         {{"HOME", open}, {"XAUTHORITY", own + "/auth"}},
         open,
         {{"HOME", privateHome}, {"XAUTHORITY", own + "/auth"}},
         1},
        {"the XDG folders in a folder others may write, or relative",
         {{"XDG_CONFIG_HOME", open + "/.config"},
          {"XDG_CACHE_HOME", "cache"},
          {"XDG_RUNTIME_DIR", open},
          {"XDG_DATA_HOME", own + "/data"}},
         ownHome,
         {{"XDG_CONFIG_HOME", std::nullopt},
          {"XDG_CACHE_HOME", std::nullopt},
          {"XDG_RUNTIME_DIR", std::nullopt},
          {"XDG_DATA_HOME", own + "/data"}},
         3},
        {"folder lists keep their sound entries",
         {{"XDG_DATA_DIRS", own + ":" + open + "::/usr/share"}, {"XDG_CONFIG_DIRS", open + "/xdg"}},
         ownHome,
         {{"XDG_DATA_DIRS", own + ":/usr/share"}, {"XDG_CONFIG_DIRS", std::nullopt}},
         2},
        {"fontconfig's file and path",
         {{"FONTCONFIG_FILE", open + "/fonts.conf"}, {"FONTCONFIG_PATH", own + ":" + open}},
         ownHome,
         {{"FONTCONFIG_FILE", std::nullopt}, {"FONTCONFIG_PATH", std::nullopt}},
         2},
        {"fontconfig's file named in its own folders",
         {{"FONTCONFIG_FILE", "fonts.conf"}},
         ownHome,
         {{"FONTCONFIG_FILE", "fonts.conf"}},
         0},
        {"a compose file that is a FIFO",
         {{"XCOMPOSEFILE", own + "/fifo"}},
         ownHome,
         {{"XCOMPOSEFILE", std::nullopt}},
         1},
        {"a compose file in a folder others may write",
         {{"XCOMPOSEFILE", open + "/Compose"}},
         ownHome,
         {{"XCOMPOSEFILE", std::nullopt}},
         1},
        {"a session bus in a folder others may write",
         {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + open + "/bus"}},
         ownHome,
         {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
         1},
        {"a session bus that starts a program",
         {{"DBUS_SESSION_BUS_ADDRESS", "unixexec:path=/bin/sh,argv1=-c"}},
         ownHome,
         {{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}},
         1},
        {"modules named, and one given by its file",
         {{"GTK3_MODULES", "canberra-gtk-module:" + open + "/mark.so"}, {"GIO_EXTRA_MODULES", open}},
         ownHome,
         {{"GTK3_MODULES", "canberra-gtk-module"}, {"GIO_EXTRA_MODULES", std::nullopt}},
         2},
        {"PATH keeps the folders a program is trusted from",
         {{"PATH", "/usr/bin:" + open + ":bin::/bin"}},
         ownHome,
         {{"PATH", "/usr/bin:/bin"}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
        {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        bool madePrivate = false;
        // The callback is called when the plan needs a private home; it records the call and hands
        // back privateHome.
        const SEnvironmentPlan plan = PlanSoundEnvironment(c.given, c.ownHome,
                                                           [&](std::string&)
                                                           {
                                                               madePrivate = true;
                                                               return privateHome;
                                                           });
        // The plan is judged by its effect on the given environment, not by the list of changes
        // itself.
        const auto result = Applied(c.given, plan);
        for (const auto& [name, value] : c.expected)
        {
            const auto found = result.find(name);
            if (value)
                EXPECT_TRUE(found != result.end() && found->second == *value)
                    << name << " is " << (found == result.end() ? "not set" : found->second);
            else
                EXPECT_TRUE(found == result.end()) << name << " is still " << found->second;
        }
        // The private home must be made exactly when a case expects HOME to become it: in the
        // fourth case ownHome is the open folder, so both are refused and privateHome is taken.
        EXPECT_EQ(madePrivate, c.expected.count("HOME") && c.expected.at("HOME") == privateHome);
        // An ASSERT here ends the whole test, so the later cases do not run once one writes the
        // wrong number of notices.
        ASSERT_EQ(plan.notices.size(), c.notices);
        // Every notice carries a reason after ", since ".
        for (const std::string& notice : plan.notices)
            EXPECT_NE(notice.find(", since "), std::string::npos) << notice;
    }
}

// Each notice names the value given and, for a refused folder, which folder and why.
TEST(SoundEnvironment, TheNoticeSaysWhatIsReplacedAndWhy)
{
    TempFolder temp;
    const std::string open = RealPath(temp.Path()) + "/open";
    // mkdir's mode is cut by the umask, so the chmod that follows sets 0777 exactly.
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string own = RealPath(temp.Path());
    // No callback is passed, since the own home given is expected to serve.
    const SEnvironmentPlan plan =
        PlanSoundEnvironment({{"HOME", open}, {"XCOMPOSEFILE", open + "/Compose"}}, own, nullptr);
    // Notices come in the order HOME, then XCOMPOSEFILE.
    ASSERT_EQ(plan.notices.size(), 2u);
    EXPECT_EQ(plan.notices[0],
              "HOME=" + open + " is replaced by " + own +
                  " for the libraries and the programs started, since another user could change " + open +
                  " (its mode 0777 lets others write to it and it is not sticky)");
    // rfind from position 0 is a starts-with test: the reason after the opening parenthesis is
    // left open.
    EXPECT_EQ(plan.notices[1].rfind("XCOMPOSEFILE=" + open +
                                        "/Compose is left out for the libraries and the "
                                        "programs started, since another user could change " +
                                        open + " (",
                                    0),
              0u)
        << plan.notices[1];
}

// A folder that cannot be checked at all is said so, not blamed on another user.
TEST(SoundEnvironment, AFolderThatCannotBeCheckedIsSaidSo)
{
    // /dev/null is not a folder, so the path below it fails to be checked with ENOTDIR's message
    // rather than being refused for another user.
    const SEnvironmentPlan plan = PlanSoundEnvironment({{"XDG_DATA_HOME", "/dev/null/data"}}, "/", nullptr);
    ASSERT_EQ(plan.notices.size(), 1u);
    EXPECT_NE(plan.notices[0].find(", since /dev/null/data cannot be checked (Not a directory)"),
              std::string::npos)
        << plan.notices[0];
}

} // namespace soundenv
