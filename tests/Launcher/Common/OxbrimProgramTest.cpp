// Runs the built launcher with stand-in payloads and stub msiexec and xdg-open programs that
// record how they were started.
#include <gtest/gtest.h>
#include "Support/Processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Exit statuses carry the low 8 bits of a Windows installer's code.
constexpr int kAlreadyInstalled = 1638 & 0xFF;
// Masking keeps the low byte, as an exit status does: 3010 & 0xFF is 194, 1603 & 0xFF is 67 (hence
// the "(67)" in the messages below), and 1638 & 0xFF above is 102.
constexpr int kRestartRequired = 3010 & 0xFF;
constexpr int kInstallFailure = 1603 & 0xFF;

// The expected tail of a run-time installer's log line when it is started passively or quietly,
// written in the stubs' " [arg]" form.
const std::string kPassive = " [/passive] [/norestart]";
const std::string kQuiet = " [/q] [/norestart]";

// A file that cannot be opened reads as an empty string, so a log that was never written compares
// equal to no lines.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// getline drops each newline, so a log of n lines gives n entries and an empty text gives none.
Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Payload(const char* name)
{
    return ReadAll(fs::path(OXBRIM_STANDIN_PAYLOADS) / "MSI" / name);
}

struct SRun
{
    // Stays -1 when the launcher could not be started, hung, or ended by a signal.
    int status = -1;
    // Everything the launcher wrote to standard error in this run.
    std::string errors;
};

class OxbrimProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's own
        // writable buffer.
        std::string pattern = ::testing::TempDir() + "oxbrim-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Without links: the launcher hands on the package path with the base folder's links resolved.
        m_root = fs::canonical(pattern);
        m_bin = m_root / "bin";
        m_tmp = m_root / "tmp";
        // Blanks and quotes in the path must not split the package's argument.
        m_appData = m_root / "app \"data\"";
        // m_bin comes first on the PATH that Run builds, so these stubs stand in for the real
        // tools.
        fs::create_directories(m_bin);
        fs::create_directories(m_tmp);
        WriteStub("msiexec");
        WriteStub("xdg-open");
    }

    // Cases change folder modes, so owner permissions are added back before removal to let
    // remove_all go into every folder. The error codes keep teardown from throwing.
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_root, ec);
    }

    // Writes a shell script that appends one line to the file named by OXBRIM_STANDIN_LOG and
    // exits with OXBRIM_STUB_EXIT, or 0 when that is unset. For example, "msiexec /i x" logs
    // "msiexec: [/i] [x]". The tag goes in front of the name, so a copy in another folder shows
    // where it was found, as in "open-msiexec:".
    void WriteStub(const std::string& name, const fs::path& folder = {}, const std::string& tag = {})
    {
        const fs::path file = (folder.empty() ? m_bin : folder) / name;
        std::ofstream(file) << "#!/bin/sh\n"
                            << "{ printf '%s:' '" << tag << name << "'\n"
                            << "  for arg in \"$@\"; do printf ' [%s]' \"$arg\"; done\n"
                            << "  printf '\\n'; } >>\"$OXBRIM_STANDIN_LOG\"\n"
                            << "exit \"${OXBRIM_STUB_EXIT:-0}\"\n";
        // The stub can be run, and only its owner may write to it.
        fs::permissions(file, fs::perms::owner_all);
    }

    // Starts the program with an environment built here rather than inherited, with the given
    // arguments behind the program's own name, and its standard error sent to a file. It waits for
    // the program to end and returns its exit status and error text.
    SRun Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {},
             const std::string& program = OXBRIM_PROGRAM)
    {
        std::map<std::string, std::string> env = {
            {"PATH", m_bin.string() + ":/usr/bin:/bin"},
            {"TMPDIR", m_tmp.string()},
            {"VX_COMMON_APPDATA", m_appData.string()},
            {"OXBRIM_STANDIN_LOG", (m_root / "log").string()},
            {"OXBRIM_STANDIN_FOLDERS", (m_root / "folders").string()},
        };
        // Sanitizer settings are passed through so sanitizer builds keep their options in the
        // child.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                env[name] = value;
        // The extra values come last, so a case can replace PATH, TMPDIR or the base folder.
        for (const auto& [name, value] : extra)
            env[name] = value;

        std::vector<std::string> envText;
        for (const auto& [name, value] : env)
            envText.push_back(name + "=" + value);
        // envp and argv point into the buffers of envText and argText, so those strings must not
        // change until posix_spawn has run. Each list ends with nullptr, as exec needs.
        std::vector<char*> envp;
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argText = {program};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argText)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        const std::string errorsPath = (m_root / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 is opened on the file and truncated, so errors holds this run's output
        // only.
        posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Makes the child start in m_workingFolder, so "." and empty PATH entries point there.
        if (!m_workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, m_workingFolder.c_str());
        pid_t pid = 0;
        SRun run;
        // posix_spawn returns its error number instead of setting errno.
        int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
        {
            ADD_FAILURE() << "cannot start " << program << ": " << error;
            return run;
        }
        int status = 0;
        // A false result is reported as a hang. The status is kept only for a normal exit, so a
        // signal leaves -1.
        if (!TestSupport::WaitForChild(pid, &status))
            ADD_FAILURE() << program << " hung; it was ended";
        else if (WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.errors = ReadAll(errorsPath);
        return run;
    }

    // The launcher's working folder; empty: the test's own.
    std::string m_workingFolder;

    // Where the launcher is expected to write the package below the base folder.
    fs::path ProductFolder() const { return m_appData / "Corvane" / "Installers" / "DulcevoOrvaneZet"; }
    fs::path Package() const { return ProductFolder() / "CorvaneInstaller.msi"; }

    Lines Log() const { return SplitLines(ReadAll(m_root / "log")); }

    // Expected log lines, with "{pkg}" standing for the package path.
    Lines WithPackage(const Lines& lines) const
    {
        Lines expanded;
        for (std::string line : lines)
        {
            // Only the first "{pkg}" in a line is replaced; 5 is the length of "{pkg}".
            if (std::size_t at = line.find("{pkg}"); at != std::string::npos)
                line.replace(at, 5, Package().string());
            expanded.push_back(line);
        }
        return expanded;
    }

    // Every run-time installer ran from one private folder below TMPDIR, and that folder is gone.
    void ExpectTempFolderPrivateAndGone() const
    {
        // Each line reads as a mode, a blank and a folder, e.g. "700 /…/tmp/abc": the first four
        // characters must be "700 ", and the rest is the folder. With no lines, only the emptiness
        // of TMPDIR is checked.
        for (const std::string& line : SplitLines(ReadAll(m_root / "folders")))
        {
            EXPECT_EQ(line.substr(0, 4), "700 ") << line;
            fs::path folder = line.substr(4);
            EXPECT_EQ(folder.parent_path(), m_tmp) << line;
            EXPECT_FALSE(fs::exists(folder)) << line;
        }
        EXPECT_TRUE(fs::is_empty(m_tmp));
    }

    // The canonical private test folder that holds all the others; teardown removes it.
    fs::path m_root;
    fs::path m_bin;
    fs::path m_tmp;
    fs::path m_appData;
};

struct SCase
{
    const char* title;
    std::vector<std::string> args;
    // "32" or "64": the value of OXBRIM_SYSTEM_BITS, which also picks the payload the package must
    // match.
    const char* bits;
    Lines expected; // "{pkg}" stands for the package path
};

// Lets GoogleTest show a parameter by its title.
void PrintTo(const SCase& c, std::ostream* os)
{
    *os << c.title;
}

class OxbrimSwitches : public OxbrimProgram, public ::testing::WithParamInterface<SCase>
{
};

TEST_P(OxbrimSwitches, RunsInstallersThenThePackage)
{
    const SCase& c = GetParam();
    // Only the bitness is forced; PATH, TMPDIR and the base folder keep Run's defaults.
    SRun run = Run(c.args, {{"OXBRIM_SYSTEM_BITS", c.bits}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");

    EXPECT_EQ(Log(), WithPackage(c.expected));

    EXPECT_EQ(ReadAll(Package()), Payload(std::string(c.bits) == "64" ? "MSI64" : "MSI32"));
    // A single entry is expected, so the iterator's order does not matter.
    std::vector<fs::path> entries(fs::directory_iterator(ProductFolder()), fs::directory_iterator{});
    EXPECT_EQ(entries, std::vector<fs::path>{Package()}) << "only the package stays in its folder";
    ExpectTempFolderPrivateAndGone();
}

// The cases show that 64 bits runs both run-time installers and 32 bits only the x86 one. With no
// switch the package is opened with xdg-open. Switches start with - or / in any case, and the
// -msiargs text lies between a repeated first character such as |…| or #…#; unclosed, it is
// ignored. Of -quiet and -msiargs, the later one is used. The run-time installers get /q only when
// the msiexec arguments hold /quiet, so /qn and /passive leave them passive.
INSTANTIATE_TEST_SUITE_P(
    Cases, OxbrimSwitches,
    ::testing::Values(
        SCase{"NoSwitch64",
              {},
              "64",
              {"vcredist_x86.exe:" + kPassive, "vcredist_x64.exe:" + kPassive, "xdg-open: [{pkg}]"}},
        SCase{"NoSwitch32", {}, "32", {"vcredist_x86.exe:" + kPassive, "xdg-open: [{pkg}]"}},
        SCase{"Quiet64",
              {"-quiet"},
              "64",
              {"vcredist_x86.exe:" + kQuiet, "vcredist_x64.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"}},
        SCase{"UpperQuiet32",
              {"/QUIET"},
              "32",
              {"vcredist_x86.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"}},
        SCase{"MsiArgsWithPath",
              {"-msiargs", "|/i $MSIPATH /qn TARGETDIR=\"/opt/a b\"|"},
              "64",
              {"vcredist_x86.exe:" + kPassive, "vcredist_x64.exe:" + kPassive,
               "msiexec: [/i] [{pkg}] [/qn] [TARGETDIR=/opt/a b]"}},
        SCase{"MsiArgsWithoutPath",
              {"/msiargs", "#/x {0D2A9B3C} /quiet#"},
              "32",
              {"vcredist_x86.exe:" + kQuiet, "msiexec: [/x] [{0D2A9B3C}] [/quiet]"}},
        SCase{"MsiArgsUnclosed",
              {"-msiargs", "|/i $MSIPATH /qn"},
              "64",
              {"vcredist_x86.exe:" + kPassive, "vcredist_x64.exe:" + kPassive, "xdg-open: [{pkg}]"}},
        SCase{"QuietThenMsiArgs",
              {"-quiet", "-msiargs", "|/i $MSIPATH /passive|"},
              "32",
              {"vcredist_x86.exe:" + kPassive, "msiexec: [/i] [{pkg}] [/passive]"}},
        SCase{"MsiArgsThenQuiet",
              {"-msiargs", "|/x other|", "/quiet"},
              "32",
              {"vcredist_x86.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"}}),
    [](const ::testing::TestParamInfo<SCase>& info) { return info.param.title; });

// The outcome of one program the launcher starts, given by its stand-in's exit code.
struct SResultCase
{
    const char* title;
    std::vector<std::string> args;
    const char* variable;
    // The exit code that variable is set to.
    int code;
    // The launcher's expected exit status. The cases use 0, 2 for a failed run-time installer, and
    // 4 for a failed msiexec or xdg-open.
    int status;
    Lines expected;
    const char* message; // on stderr when the run fails
};

void PrintTo(const SResultCase& c, std::ostream* os)
{
    *os << c.title;
}

class OxbrimResult : public OxbrimProgram, public ::testing::WithParamInterface<SResultCase>
{
};

// Checks the status, the log, and stderr: empty on success, otherwise holding the case's message.
TEST_P(OxbrimResult, EndsWithTheRightStatus)
{
    const SResultCase& c = GetParam();
    SRun run = Run(c.args, {{"OXBRIM_SYSTEM_BITS", "64"}, {c.variable, std::to_string(c.code)}});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Log(), WithPackage(c.expected));
    if (c.status == 0)
        EXPECT_EQ(run.errors, "");
    else
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    // After a failed run-time installer (status 2) the product folder was never made. In every
    // other case the package was written, even when opening it failed.
    if (c.status == 2)
        EXPECT_FALSE(fs::exists(m_appData)) << "no package is written after a failed run-time installer";
    else
        EXPECT_EQ(ReadAll(Package()), Payload("MSI64"));
    ExpectTempFolderPrivateAndGone();
}

// Shorthands for a passive run of each run-time installer.
const std::string kX86 = "vcredist_x86.exe:" + kPassive;
const std::string kX64 = "vcredist_x64.exe:" + kPassive;

// A failing x86 installer stops the run before the x64 one. The code is shown as its low byte, so
// kInstallFailure appears as "(67)". The already-installed and restart-required codes count as
// success. In OpenFails only xdg-open runs among the stubs, so the exit code reaches just that
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, OxbrimResult,
    ::testing::Values(
        SResultCase{"X86Fails", {}, "OXBRIM_STANDIN_EXIT_X86", 1, 2, {kX86}, "vcredist_x86.exe failed (1)\n"},
        SResultCase{"X64Fails",
                    {},
                    "OXBRIM_STANDIN_EXIT_X64",
                    kInstallFailure,
                    2,
                    {kX86, kX64},
                    "vcredist_x64.exe failed (67)\n"},
        SResultCase{"X86AlreadyInstalled",
                    {},
                    "OXBRIM_STANDIN_EXIT_X86",
                    kAlreadyInstalled,
                    0,
                    {kX86, kX64, "xdg-open: [{pkg}]"},
                    ""},
        SResultCase{"X64RestartRequired",
                    {},
                    "OXBRIM_STANDIN_EXIT_X64",
                    kRestartRequired,
                    0,
                    {kX86, kX64, "xdg-open: [{pkg}]"},
                    ""},
        SResultCase{"OpenFails",
                    {},
                    "OXBRIM_STUB_EXIT",
                    3,
                    4,
                    {kX86, kX64, "xdg-open: [{pkg}]"},
                    "xdg-open failed (3)\n"},
        SResultCase{
            "MsiexecFails",
            {"-quiet"},
            "OXBRIM_STUB_EXIT",
            kInstallFailure,
            4,
            {"vcredist_x86.exe:" + kQuiet, "vcredist_x64.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"},
            "msiexec failed (67)\n"},
        SResultCase{
            "MsiexecRestartRequired",
            {"-quiet"},
            "OXBRIM_STUB_EXIT",
            kRestartRequired,
            0,
            {"vcredist_x86.exe:" + kQuiet, "vcredist_x64.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"},
            ""}),
    [](const ::testing::TestParamInfo<SResultCase>& info) { return info.param.title; });

TEST_F(OxbrimProgram, MissingMsiexecFailsTheRun)
{
    // The PATH holds only m_bin, so msiexec can be found nowhere. The run must end with status 4
    // after the x86 installer, and the code shown is 2.
    fs::remove(m_bin / "msiexec");
    // Only the stubs' folder: no msiexec anywhere on PATH.
    SRun run = Run({"-quiet"},
                   {{"OXBRIM_SYSTEM_BITS", "32"}, {"PATH", m_bin.string()}, {"OXBRIM_STANDIN_FOLDERS", ""}});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.errors.find("msiexec failed (2)\n"), std::string::npos) << run.errors;
    // The x86 installer still ran, because the tool is looked for only when the package is handed
    // on.
    EXPECT_EQ(Log(), Lines{"vcredist_x86.exe:" + kQuiet});
    EXPECT_TRUE(fs::is_empty(m_tmp));
}

// Installer tools come only from absolute PATH folders that no other user can change: an empty or
// relative entry (the working folder), a folder others may write (sticky or not) and a tool file
// others may write are passed over, whatever comes first.
TEST_F(OxbrimProgram, InstallerToolsComeOnlyFromFoldersNoOtherUserCanChange)
{
    // Each folder gets both stubs tagged with its name, so a log line such as "open-msiexec:"
    // would show that a refused folder was used.
    const fs::path here = m_root / "here";
    const fs::path open = m_root / "open";
    const fs::path sticky = m_root / "sticky";
    const fs::path shared = m_root / "shared";
    for (const fs::path& folder : {here, open, sticky, shared})
    {
        fs::create_directories(folder);
        WriteStub("msiexec", folder, folder.filename().string() + "-");
        WriteStub("xdg-open", folder, folder.filename().string() + "-");
    }
    // open may be written by all, and sticky also carries the sticky bit.
    fs::permissions(open, fs::perms::all);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    // Here the folder is fine, but the tool files themselves may be written by the group or by
    // others.
    fs::permissions(shared / "msiexec",
                    fs::perms::owner_all | fs::perms::group_write | fs::perms::others_write);
    fs::permissions(shared / "xdg-open", fs::perms::owner_all | fs::perms::others_write);
    // With the launcher started in here, "." and the empty entry lead to its stubs.
    m_workingFolder = here.string();
    // The leading ":" makes an empty first entry, followed by ".", the relative "here", and the
    // three refused absolute folders.
    const std::string untrusted = ":.:" + fs::relative(here, m_root).string() + ":" + open.string() + ":" +
                                  sticky.string() + ":" + shared.string();

    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string path;
        int status;
        Lines log;
    } cases[] = {
        {"msiexec after untrusted entries",
         {"-quiet"},
         untrusted + ":" + m_bin.string(),
         0,
         {"vcredist_x86.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"}},
        {"xdg-open after untrusted entries",
         {},
         untrusted + ":" + m_bin.string(),
         0,
         {"vcredist_x86.exe:" + kPassive, "xdg-open: [{pkg}]"}},
        {"only untrusted entries", {"-quiet"}, untrusted, 4, {"vcredist_x86.exe:" + kQuiet}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log and app data are cleared so each case starts empty and the package is written
        // anew.
        fs::remove(m_root / "log");
        fs::remove_all(m_appData);
        SRun run =
            Run(c.args, {{"OXBRIM_SYSTEM_BITS", "32"}, {"PATH", c.path}, {"OXBRIM_STANDIN_FOLDERS", ""}});
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(Log(), WithPackage(c.log)) << run.errors;
        // Failing the tool lookup, stderr must name the empty entry as "\"\"", the "." entry, and
        // the three absolute folders.
        if (c.status != 0)
        {
            // It says why each entry was passed over.
            for (const std::string& entry :
                 {std::string("\"\""), std::string("\".\""), open.string(), sticky.string(), shared.string()})
                EXPECT_NE(run.errors.find(entry), std::string::npos) << entry << "\n" << run.errors;
        }
    }
}

TEST_F(OxbrimProgram, UnusableTempFolderStopsBeforeAnyInstaller)
{
    // TMPDIR names a folder that does not exist, so mkdtemp fails. The run must stop with status 2
    // before any installer is logged or any data folder is made.
    SRun run = Run({}, {{"OXBRIM_SYSTEM_BITS", "64"}, {"TMPDIR", (m_root / "missing").string()}});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("mkdtemp failed (2) for " + (m_root / "missing").string() +
                              ": No such file or directory\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(Log(), Lines{});
    EXPECT_FALSE(fs::exists(m_appData));
}

TEST_F(OxbrimProgram, ForcedBitnessMustBe32Or64)
{
    // Any value but "32" or "64" ends the run with status 1 before anything else is done.
    SRun run = Run({}, {{"OXBRIM_SYSTEM_BITS", "48"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("OXBRIM_SYSTEM_BITS must be 32 or 64"), std::string::npos) << run.errors;
    EXPECT_EQ(Log(), Lines{});
    EXPECT_FALSE(fs::exists(m_appData));
}

// A launcher built without the 64-bit payloads skips the 64-bit run-time installer and cannot
// write the 64-bit package.
TEST_F(OxbrimProgram, AbsentPayloadsAreSkipped)
{
    // The partial build runs x86 only, and then cannot find the 64-bit package payload, so it ends
    // with status 3.
    SRun run64 = Run({}, {{"OXBRIM_SYSTEM_BITS", "64"}}, OXBRIM_PARTIAL_PROGRAM);
    EXPECT_EQ(run64.status, 3);
    EXPECT_NE(run64.errors.find("LocateResource failed"), std::string::npos) << run64.errors;
    EXPECT_EQ(Log(), Lines{kX86});
    EXPECT_FALSE(fs::exists(Package()));

    // The log is cleared so the 32-bit run's lines stand alone.
    fs::remove(m_root / "log");
    SRun run32 = Run({}, {{"OXBRIM_SYSTEM_BITS", "32"}}, OXBRIM_PARTIAL_PROGRAM);
    EXPECT_EQ(run32.status, 0);
    EXPECT_EQ(Log(), WithPackage({kX86, "xdg-open: [{pkg}]"}));
    EXPECT_EQ(ReadAll(Package()), Payload("MSI32"));
    ExpectTempFolderPrivateAndGone();
}

// Another local user must not be able to redirect or swap the package before it runs.
TEST_F(OxbrimProgram, RefusesFoldersOthersControl)
{
    // Each case turns one folder on the package's way into one that others control. The run must
    // then fail with status 3 after both run-time installers, and no package may be written.
    const struct
    {
        const char* title;
        bool needsRoot; // only root can give a folder away
        std::function<void(const fs::path& installers)> prepare;
        const char* folder; // the refused one
        const char* why;
    } cases[] = {
        {"product folder is a link", false,
         [&](const fs::path& installers)
         {
             fs::create_directories(m_root / "elsewhere");
             fs::create_directory_symlink(m_root / "elsewhere", installers / "DulcevoOrvaneZet");
         },
         "DulcevoOrvaneZet", "it is a link"},
        {"folder writable by all", false,
         [](const fs::path& installers) { fs::permissions(installers, fs::perms(0777)); }, "Installers",
         "its mode 0777 lets others write to it"},
        {"folder writable by the group", false,
         [](const fs::path& installers) { fs::permissions(installers, fs::perms(0775)); }, "Installers",
         "its mode 0775 lets others write to it"},
        {"folder of another user", true,
         [](const fs::path& installers)
         { ASSERT_EQ(::chown(installers.parent_path().c_str(), 65534, 65534), 0); },
         "Corvane", "it belongs to uid 65534, not to this user (uid 0) or root"},
    };
    for (const auto& c : cases)
    {
        // The case that gives a folder to another user is skipped unless the test runs as root.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.title);
        // Each case starts from private 0755 folders, so only its own change makes the path
        // unsafe.
        fs::remove_all(m_appData);
        fs::remove_all(m_root / "elsewhere");
        fs::remove(m_root / "log");
        fs::path installers = m_appData / "Corvane" / "Installers";
        fs::create_directories(installers);
        fs::permissions(m_appData / "Corvane", fs::perms(0755));
        fs::permissions(installers, fs::perms(0755));
        c.prepare(installers);

        SRun run = Run({}, {{"OXBRIM_SYSTEM_BITS", "64"}});
        EXPECT_EQ(run.status, 3);
        // The "/" makes the name match as the last part of the refused folder's path, e.g.
        // ".../Corvane/Installers is not a private folder…".
        const std::string refusal =
            std::string("/") + c.folder + " is not a private folder of this user: " + c.why;
        EXPECT_NE(run.errors.find(refusal + "\n"), std::string::npos) << run.errors;
        EXPECT_EQ(Log(), (Lines{kX86, kX64}));
        EXPECT_FALSE(fs::exists(Package()));
        // The link's target must get no package either.
        EXPECT_FALSE(fs::exists(m_root / "elsewhere" / "CorvaneInstaller.msi"));
        EXPECT_TRUE(fs::is_empty(m_tmp));
    }
}

// The base folder, once its links are resolved, must belong to this user or root, and others may
// write to it only when it is sticky; then the folders beneath it must be private.
TEST_F(OxbrimProgram, ChecksTheBaseFolder)
{
    const fs::path shared = m_root / "shared";
    const fs::path link = m_root / "link";
    const fs::path corvane = shared / "Corvane";
    // Sets the mode explicitly after creation, so the umask has no effect on it.
    const auto makeFolder = [](const fs::path& path, int mode)
    {
        fs::create_directory(path);
        fs::permissions(path, fs::perms(mode));
    };
    const auto giveAway = [](const fs::path& path)
    { ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0) << path; };
    // The expected reason names the user the test runs as.
    const std::string foreign =
        "it belongs to uid 12345, not to this user (uid " + std::to_string(::geteuid()) + ") or root";
    // The lines on stderr when the base folder or a folder beneath it is refused.
    const std::string notPermitted = ": Operation not permitted\n";
    // Two lines: the failed lookup of the base folder, then why it was refused. For shared at 0777
    // the second line reads "<shared> is not a safe common data folder: its mode 0777 lets others
    // write to it and it is not sticky".
    const auto baseRefused = [&](const fs::path& base, const fs::path& shown, const std::string& why)
    {
        return "SHGetFolderPath failed (1) for " + base.string() + notPermitted + shown.string() +
               " is not a safe common data folder: " + why + "\n";
    };
    // The same pair for a folder below the base, which must be private even when the base is
    // sticky.
    const auto folderRefused = [&](const fs::path& folder, const std::string& why)
    {
        return "SHCreateDirectoryEx failed (1) for " + folder.string() + notPermitted + folder.string() +
               " is not a private folder of this user: " + why + "\n";
    };
    const auto notSticky = [](const char* mode)
    { return std::string("its mode ") + mode + " lets others write to it and it is not sticky"; };
    const struct
    {
        const char* title;
        bool needsRoot; // only root can give a folder away
        fs::path base;  // VX_COMMON_APPDATA
        std::function<void()> prepare;
        // An empty text means the run succeeds; otherwise stderr must equal this text exactly.
        std::string errors; // empty: the package is written below `shared`
    } cases[] = {
        {"ours", false, shared, [&] { makeFolder(shared, 0755); }, ""},
        {"all may write", false, shared, [&] { makeFolder(shared, 0777); },
         baseRefused(shared, shared, notSticky("0777"))},
        {"the group may write", false, shared, [&] { makeFolder(shared, 0775); },
         baseRefused(shared, shared, notSticky("0775"))},
        {"sticky, our folders beneath", false, shared,
         [&]
         {
             makeFolder(shared, 01777);
             makeFolder(corvane, 0755);
         },
         ""},
        {"sticky, a folder of another user beneath", true, shared,
         [&]
         {
             makeFolder(shared, 01777);
             makeFolder(corvane, 0755);
             giveAway(corvane);
         },
         folderRefused(corvane, foreign)},
        {"sticky, a folder beneath that all may write to", false, shared,
         [&]
         {
             makeFolder(shared, 01777);
             makeFolder(corvane, 0777);
         },
         folderRefused(corvane, "its mode 0777 lets others write to it")},
        {"link to a folder all may write to", false, link,
         [&]
         {
             makeFolder(shared, 0777);
             fs::create_directory_symlink(shared, link);
         },
         baseRefused(link, shared.string() + " (resolved from " + link.string() + ")", notSticky("0777"))},
        {"link to our folder", false, link,
         [&]
         {
             makeFolder(shared, 0755);
             fs::create_directory_symlink(shared, link);
         },
         ""},
        {"of another user", true, shared,
         [&]
         {
             makeFolder(shared, 0755);
             giveAway(shared);
         },
         baseRefused(shared, shared, foreign)},
        {"sticky, of another user", true, shared,
         [&]
         {
             makeFolder(shared, 01777);
             giveAway(shared);
         },
         baseRefused(shared, shared, foreign)},
    };
    for (const auto& c : cases)
    {
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(c.title);
        // Clears what the previous case left, since several cases reuse the same paths.
        fs::remove_all(shared);
        fs::remove(link);
        fs::remove(m_root / "log");
        c.prepare();

        SRun run = Run({}, {{"OXBRIM_SYSTEM_BITS", "64"}, {"VX_COMMON_APPDATA", c.base.string()}});
        // Compared in full, so no other error text may appear.
        EXPECT_EQ(run.errors, c.errors);
        const fs::path package =
            shared / "Corvane" / "Installers" / "DulcevoOrvaneZet" / "CorvaneInstaller.msi";
        if (c.errors.empty())
        {
            EXPECT_EQ(run.status, 0);
            // A link at the base is not part of the path: whoever may replace it cannot redirect the opening.
            EXPECT_EQ(Log(), (Lines{kX86, kX64, "xdg-open: [" + package.string() + "]"}));
            EXPECT_EQ(ReadAll(package), Payload("MSI64"));
        }
        else
        {
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(Log(), (Lines{kX86, kX64}));
            // Nothing written anywhere below shared, at any depth, may be a regular file.
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shared))
                EXPECT_FALSE(entry.is_regular_file())
                    << "nothing is written into a refused folder: " << entry.path();
        }
        EXPECT_TRUE(fs::is_empty(m_tmp));
    }
}

TEST_F(OxbrimProgram, ReplacesALinkAtThePackageNameInsteadOfFollowingIt)
{
    fs::create_directories(ProductFolder());
    // Private folders, so the only thing left to test is the link at the package's name.
    for (const fs::path& p : {m_appData / "Corvane", m_appData / "Corvane" / "Installers", ProductFolder()})
        fs::permissions(p, fs::perms(0755));
    std::ofstream(m_root / "victim") << "not to be touched";
    // The package's name is a link to a file outside.
    fs::create_symlink(m_root / "victim", Package());

    SRun run = Run({"-quiet"}, {{"OXBRIM_SYSTEM_BITS", "32"}});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadAll(m_root / "victim"), "not to be touched");
    // symlink_status does not follow links: the name must now hold a regular file, not the link.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Package())));
    EXPECT_EQ(ReadAll(Package()), Payload("MSI32"));
    EXPECT_EQ(Log(), WithPackage({"vcredist_x86.exe:" + kQuiet, "msiexec: [/i] [{pkg}] [/quiet]"}));
}
// Every folder from / down to what is handed on must be beyond other users' reach: a folder of
// another user that everybody may write to, anywhere above TMPDIR or the base folder, would let
// them swap the installer or the package between our check and its start.
struct SForeignCase
{
    const char* title;
    bool asTemp;           // the foreign folder lies above TMPDIR, else above the base folder
    int mode;              // of the foreign folder
    bool foreignIsTheBase; // TMPDIR or the base is the foreign folder itself, not a folder below it
};

void PrintTo(const SForeignCase& c, std::ostream* os)
{
    *os << c.title;
}

class OxbrimForeignFolders : public OxbrimProgram, public ::testing::WithParamInterface<SForeignCase>
{
};

// Every case gives a folder to uid 65534, which only root can do.
TEST_P(OxbrimForeignFolders, RefusesThemAndRunsNothingFromThem)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user (uid 65534) here";
    const SForeignCase& c = GetParam();
    const fs::path foreign = m_root / "foreign";
    fs::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    fs::permissions(foreign, fs::perms(c.mode));
    // The folder named as TMPDIR or as the base: the foreign folder itself, or a folder of ours
    // made inside it.
    const fs::path asked = c.foreignIsTheBase ? foreign : foreign / "ours";
    if (!c.foreignIsTheBase)
        fs::create_directory(asked);

    std::map<std::string, std::string> env = {{"OXBRIM_SYSTEM_BITS", "64"}};
    env[c.asTemp ? "TMPDIR" : "VX_COMMON_APPDATA"] = asked.string();
    SRun run = Run({}, env);

    const std::string kind = c.asTemp ? "temporary folder" : "common data folder";
    char mode[8];
    // Four octal digits: 0777 gives "0777" and 01777 gives "1777".
    std::snprintf(mode, sizeof mode, "%04o", c.mode);
    // A sticky folder's owner may still remove and rename anything in it.
    std::string why = "it belongs to uid 65534, not to this user (uid 0) or root";
    // 01000 is the sticky bit. Without it the mode is given as a second reason, e.g. "…or root,
    // and its mode 0777 lets others write to it and it is not sticky"; with it, only ownership is
    // named.
    if ((c.mode & 01000) == 0)
        why += ", and its mode " + std::string(mode) + " lets others write to it and it is not sticky";
    // A folder of ours below the foreign one is refused because of the folder above it, and the
    // message names that folder.
    const std::string refusal = c.foreignIsTheBase
                                    ? asked.string() + " is not a safe " + kind + ": " + why
                                    : asked.string() + " is not a safe " + kind + ": the folder above it " +
                                          foreign.string() + " is not: " + why;
    EXPECT_NE(run.errors.find(refusal + "\n"), std::string::npos) << run.errors;
    // A refused TMPDIR stops the run with status 2 before anything runs. A refused base ends it
    // with status 3 after both run-time installers.
    if (c.asTemp)
    {
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(Log(), Lines{});
        EXPECT_FALSE(fs::exists(m_appData));
    }
    else
    {
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(Log(), (Lines{kX86, kX64}));
        EXPECT_TRUE(fs::is_empty(m_tmp));
    }
    // Inside the foreign folder only the folder named by the case may exist.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(foreign))
        EXPECT_TRUE(entry.path() == asked) << "nothing is made in a refused folder: " << entry.path();
}

// TMPDIR and the base are each tried as the foreign folder and below it, with and without the
// sticky bit.
INSTANTIATE_TEST_SUITE_P(Folders, OxbrimForeignFolders,
                         ::testing::Values(SForeignCase{"TempIsForeign", true, 0777, true},
                                           SForeignCase{"TempBelowForeign", true, 0777, false},
                                           SForeignCase{"TempIsForeignAndSticky", true, 01777, true},
                                           SForeignCase{"BaseBelowForeign", false, 0777, false},
                                           SForeignCase{"BaseBelowForeignSticky", false, 01777, false},
                                           SForeignCase{"BaseIsForeign", false, 0777, true}),
                         [](const ::testing::TestParamInfo<SForeignCase>& info) { return info.param.title; });

// A folder of ours that others may write to, above TMPDIR (any user can run this one).
TEST_F(OxbrimProgram, RefusesATempFolderBelowOneOthersMayWriteTo)
{
    const fs::path open = m_root / "open";
    fs::create_directories(open / "tmp");
    // The folder is ours, so any user can run this test, but others may write to it and it is not
    // sticky.
    fs::permissions(open, fs::perms(0777));
    SRun run = Run({}, {{"OXBRIM_SYSTEM_BITS", "32"}, {"TMPDIR", (open / "tmp").string()}});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find((open / "tmp").string() +
                              " is not a safe temporary folder: the folder above it " + open.string() +
                              " is not: its mode 0777 lets others write to it and it is not sticky\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(Log(), Lines{});
    EXPECT_TRUE(fs::is_empty(open / "tmp"));
}

// A link on the way is followed once; the installers and the package are handed on by the path it
// led to, which a later change of the link cannot redirect.
TEST_F(OxbrimProgram, HandsOnPathsWithoutTheLinksOnTheWay)
{
    // TMPDIR and the base are both reached through links. The base path also carries "." and
    // "sub/.." steps, and sub is never made.
    fs::create_directory_symlink(m_tmp, m_root / "tmp-link");
    fs::create_directories(m_root / "data");
    fs::create_directory_symlink(m_root / "data", m_root / "data-link");
    SRun run = Run({}, {{"OXBRIM_SYSTEM_BITS", "32"},
                        {"TMPDIR", (m_root / "tmp-link").string()},
                        {"VX_COMMON_APPDATA", (m_root / "data-link" / "." / "sub" / ".." / "app").string()}});
    EXPECT_EQ(run.status, 0) << run.errors;
    // The expected path has the link resolved and those steps gone, so the package lands below
    // data/app.
    const fs::path package =
        m_root / "data" / "app" / "Corvane" / "Installers" / "DulcevoOrvaneZet" / "CorvaneInstaller.msi";
    EXPECT_EQ(Log(), (Lines{kX86, "xdg-open: [" + package.string() + "]"}));
    EXPECT_EQ(ReadAll(package), Payload("MSI32"));
    ExpectTempFolderPrivateAndGone();
}

} // namespace
