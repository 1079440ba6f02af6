/*
 * Tests the platform layer's helpers. These cover parsing the documents entry of user-dirs.dirs
 * and choosing data folders from XDG_CONFIG_HOME, VX_COMMON_APPDATA and HOME. They also cover the
 * program's folder, language ids from locale names and variables, and joining, splitting and
 * decoding command lines. The last cases cover message boxes without a display and the system
 * clock. ScopedEnv sets or removes a variable for one scope, and TempFolder supplies a scratch
 * folder used as the home folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Support/ScopedEnv.h"
#include "Support/TempFolder.h"
#include "Support/Utf8.h"
#include "VXFramework/Platform/Clock.h"
#include "VXFramework/Platform/CommandLine.h"
#include "VXFramework/Platform/Folders.h"
#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Platform/MessageBox.h"

using namespace VX;
using TestSupport::ScopedEnv;
using TestSupport::TempFolder;
using TestSupport::Utf8;

// The second argument is the home folder with a trailing slash. $HOME is replaced by it, and any
// trailing slash of the result is dropped, so "$HOME" alone gives "/home/u".
TEST(UserDirs, DocumentsEntryIsParsedLikeXdgUserDir)
{
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/u/Dokumente"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR = \"/data/docs/\"\n",
         "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/u/My \"Docs\""},
        // Relative values, unclosed quotes and "$HOMEX" are not paths xdg-user-dir accepts.
        {"XDG_DOCUMENTS_DIR=\"docs\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/open\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", ""},
        {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", ""},
        // The last good line wins.
        {"XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "/b"},
        {"", ""},
    };
    // An empty result means no usable entry was found.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(Platform::ParseUserDirsDocuments(c.text, "/home/u/")), c.expected) << c.text;
}

TEST(Folders, BaseFoldersFollowTheEnvironment)
{
    TempFolder temp;
    const std::string config = temp.Path() + "/config";
    // An absolute XDG_CONFIG_HOME is the user data folder as it stands. The common folder loses
    // its trailing slash.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
    ScopedEnv common("VX_COMMON_APPDATA", (temp.Path() + "/common/").c_str());
    ScopedEnv home("HOME", temp.Path().c_str());
    EXPECT_EQ(Utf8(Platform::GetUserAppDataFolder()), config);
    EXPECT_EQ(Utf8(Platform::GetCommonAppDataFolder()), temp.Path() + "/common");
    // Without user-dirs.dirs the documents are under the home folder.
    EXPECT_EQ(Utf8(Platform::GetDocumentsFolder()), temp.Path() + "/Documents");
    // Once user-dirs.dirs exists in the config folder, the documents folder follows it, so no
    // result is kept from the earlier call.
    mkdir(config.c_str(), 0700);
    FILE* file = fopen((config + "/user-dirs.dirs").c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n", file);
    fclose(file);
    EXPECT_EQ(Utf8(Platform::GetDocumentsFolder()), temp.Path() + "/Papiere");
    {
        // A relative XDG_CONFIG_HOME is ignored.
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
        // A relative value falls back to .config under HOME.
        EXPECT_EQ(Utf8(Platform::GetUserAppDataFolder()), temp.Path() + "/.config");
    }
    {
        ScopedEnv none("VX_COMMON_APPDATA", nullptr);
        // Without VX_COMMON_APPDATA the common folder is /var/lib.
        EXPECT_EQ(Utf8(Platform::GetCommonAppDataFolder()), "/var/lib");
    }
}

TEST(Folders, ProgramFolderHoldsTheRunningProgram)
{
    // Absolute, without a trailing slash, and holding the test executable itself.
    const std::string folder = Utf8(Platform::GetProgramFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/vxapp_tests"));
}

// Only language and territory decide. Encoding and @modifier suffixes are ignored, and en_NZ gives
// the same id as en_US. C, POSIX, C.UTF-8, empty, unknown and bare-word names, and null too, all
// fall back to that id.
TEST(Locale, LanguageIdsOfLocaleNames)
{
    struct Case
    {
        const char* name;
        uint16_t id;
    } cases[] = {
        {"de_DE.UTF-8", 0x0407},
        {"de_AT.UTF-8", 0x0C07},
        {"en_GB.UTF-8", 0x0809},
        {"en_US", 0x0409},
        {"en_NZ.UTF-8", 0x0409},
        {"fr_FR@euro", 0x040C},
        {"ja_JP.eucJP", 0x0411},
        {"C", 0x0409},
        {"POSIX", 0x0409},
        {"C.UTF-8", 0x0409},
        {"", 0x0409},
        {"xx_YY", 0x0409},
        {"english", 0x0409},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::LanguageIdFromLocaleName(c.name), c.id) << c.name;
    EXPECT_EQ(Platform::LanguageIdFromLocaleName(nullptr), 0x0409);

    // With LC_ALL removed, LC_MESSAGES wins over LANG: de_CH, not fr_FR, decides the id.
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", "de_CH.UTF-8");
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(Platform::GetUserDefaultLangID(), 0x0807);
}

// An argument with a blank or tab is quoted whole, and an empty argument becomes "". For a
// -NAME=value option, only the value is quoted. No arguments give an empty line.
TEST(CommandLine, ArgumentsAreJoinedWithQuotesWhereBlanksAre)
{
    struct Case
    {
        std::vector<const char*> argv;
        const char* expected;
    } cases[] = {
        {{"/opt/fw/flashwright", "-SILENT"}, "/opt/fw/flashwright -SILENT"},
        {{"/opt/fw/flashwright", "-ABSOLUTE_FIRMWARE_FILE_PATH=/tmp/a b/x.bin"},
         "/opt/fw/flashwright -ABSOLUTE_FIRMWARE_FILE_PATH=\"/tmp/a b/x.bin\""},
        {{"/opt/my apps/flashwright"}, "\"/opt/my apps/flashwright\""},
        {{"p", "two words", ""}, "p \"two words\" \"\""},
        {{"p", "-X=a\tb"}, "p -X=\"a\tb\""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::JoinCommandLine(int(c.argv.size()), c.argv.data()), c.expected);

    const char* argv[] = {"prog", "-DEBUG_CONSOLE"};
    Platform::SetCommandLineArguments(2, argv);
    // SetCommandLineArguments stores the arguments that GetCommandLine joins.
    EXPECT_EQ(Platform::GetCommandLine(), "prog -DEBUG_CONSOLE");
}

TEST(CommandLine, SplittingGivesEveryArgumentBackWhole)
{
    // The round trip is join, decode to String, then split. It must give the same count and the
    // same bytes for each argument, including quotes, trailing backslashes, empty arguments,
    // control bytes and multibyte UTF-8.
    const std::vector<std::vector<const char*>> vectors = {
        {"/opt/fw/flashwright", "-SILENT"},
        {"p", "-X=/tmp/a b/x.bin", "two words", "", "-Y=\"quoted\"", "back\\slash\\", "tab\there"},
        {"p", "\"", "\\\"", "-Z=a\"b c", "-SILENT_IF_UPDATE_NOT_NEEDED"},
        {"p", "-0 -T_=-0 -T_=", "\t\x06", "-A=", "-"},
        {"p", "\xc3\xa9t\xc3\xa9", "\xf0\x9f\x98\x80"},
    };
    for (const auto& argv : vectors)
    {
        const String line =
            Platform::DecodeArgument(Platform::JoinCommandLine(int(argv.size()), argv.data()).c_str());
        const std::vector<String> split = Platform::SplitCommandLine(line);
        ASSERT_EQ(argv.size(), split.size()) << line.ToUTF8().GetData();
        for (size_t i = 0; i < argv.size(); ++i)
            EXPECT_STREQ(argv[i], split[i].ToUTF8().GetData()) << i;
    }
}

// Each byte of an ill-formed sequence becomes its own U+FFFD, so "\xc3\xa9\xe2\x82" gives é and
// two replacements. An encoded surrogate gives three, and valid neighbours stay intact.
TEST(CommandLine, BytesThatAreNotUtf8StayInTheirOwnArgument)
{
    struct Case
    {
        const char* bytes;
        const char16_t* decoded;
    } cases[] = {
        {"-X\xc3", u"-X\uFFFD"},
        {"fw\xff.bin", u"fw\uFFFD.bin"},
        {"\xc3\xa9\xe2\x82", u"\u00e9\uFFFD\uFFFD"},
        {"\xed\xa0\x80x", u"\uFFFD\uFFFD\uFFFDx"}, // an encoded surrogate
        {"plain", u"plain"},
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Platform::DecodeArgument(c.bytes) == c.decoded) << c.bytes;

    const char* argv[] = {"prog", "-X\xc3", "-RETURN_UPDATE_MODE_STATUS"};
    Platform::SetCommandLineArguments(3, argv);
    // The invalid argument does not hide the option after it. The joined line carries the
    // replacement character as UTF-8.
    EXPECT_TRUE(
        Platform::HasCommandLineOption(Platform::GetCommandLineText(), u"-RETURN_UPDATE_MODE_STATUS"));
    EXPECT_EQ(Platform::GetCommandLine(), "prog -X\xef\xbf\xbd -RETURN_UPDATE_MODE_STATUS");
}

TEST(MessageBox, WithoutDisplayTheTextGoesToStderrAndTheDefaultAnswerComesBack)
{
    // With DISPLAY removed and WAYLAND_DISPLAY empty there is no display. The box then prints
    // "caption: text" to stderr and returns its default answer: IDOK for a plain box, IDYES for
    // yes/no.
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    EXPECT_FALSE(Platform::HasDisplay());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Platform::ShowMessageBox(u"Disk full", u"Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(Platform::ShowMessageBox(u"Go on?", u"Question", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk full\nQuestion: Go on?\n");
    ScopedEnv x11("DISPLAY", ":99");
    EXPECT_TRUE(Platform::HasDisplay());
}

TEST(Clock, SystemClockIsMonotonicAndLocalTimeIsInRange)
{
    IClock& clock = SystemClock();
    const uint32_t before = clock.GetMilliseconds();
    // Subtracting as uint32_t keeps the difference right even if the counter wrapped between the
    // two reads.
    EXPECT_LT(uint32_t(clock.GetMilliseconds() - before), 60000u);
    const LocalTime now = GetSystemLocalTime();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    // dayOfWeek is at most 6, and milliseconds stay below 1000.
    EXPECT_LE(now.dayOfWeek, 6);
    EXPECT_LE(now.milliseconds, 999);
}
