/*
 * Drives the whole install: it reads the switches, decides the bitness, runs the embedded run-time
 * installers from a fresh private temporary folder, then writes the package into a checked product
 * folder and opens it or passes it to msiexec. Every embedded file goes through ExtractResource,
 * which writes it with CTargetFile into the folder that CreateTargetFile picks, so nothing is run
 * or opened before it is complete under its final name. m_strTempFolder is shared state: the first
 * temporary extraction creates it, later ones reuse it, and DeleteTempFolder empties it, removes
 * it and clears the string.
 */
#include "Launcher/Common/Oxbrim.h"

#include "Launcher/Common/Bitness.h"
#include "Launcher/Common/CommandText.h"
#include "Launcher/Common/Folders.h"
#include "Launcher/Common/RunAndWait.h"

#include "FwEmbed.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kProductFolders[] = {"Corvane", "Installers", "DulcevoOrvaneZet"};
constexpr const char* kPackageFile = "CorvaneInstaller.msi";

// An exit status keeps only the low 8 bits of a Windows installer's exit code.
constexpr int ExitStatusOf(int windowsCode)
{
    // Example: 1638 & 0xFF is 102 and 3010 & 0xFF is 194; these are the values of the two
    // constants below.
    return windowsCode & 0xFF;
}
constexpr int kAlreadyInstalled = ExitStatusOf(1638);
constexpr int kRestartRequired = ExitStatusOf(3010);

// A run-time installer that finds its library in place, or needs a restart to finish, has done its part.
bool RuntimeSucceeded(int result)
{
    return result == 0 || result == kAlreadyInstalled || result == kRestartRequired;
}

bool PackageSucceeded(int result)
{
    // Unlike a run-time, a package that reports it is already installed (102) counts as a failure.
    return result == 0 || result == kRestartRequired;
}

// Length of the UTF-8 character that starts with this byte, so a delimiter is a whole character.
std::size_t Utf8Length(unsigned char lead)
{
    // Example: 0xE2 gives 3 and 0xC3 gives 2; continuation bytes 0x80 to 0xBF and bytes 0xF8 to
    // 0xFF give 1, so the delimiter is then that single byte.
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// "<what> failed (<code>) for <path>: <reason>": the code, with the file or folder it concerns.
void ReportFailure(const char* what, int error, const std::string& path)
{
    std::fprintf(stderr, "%s failed (%d) for %s: %s\n", what, error, path.c_str(), std::strerror(error));
}

// The refused folder with the reason; "above" names the folder that was asked for when the
// refused one lies above it.
std::string DescribeRefusal(const SFolderRefusal& refusal, const std::string& asked, const char* kind)
{
    // Example: "/private/tmp (resolved from /tmp) is not a safe temporary folder: <why>" when the
    // target itself is refused; a refused folder above the target gives the second form.
    if (refusal.isTarget)
    {
        std::string shown =
            refusal.folder == asked ? asked : refusal.folder + " (resolved from " + asked + ")";
        return shown + " is not a safe " + kind + ": " + refusal.why;
    }
    return asked + " is not a safe " + kind + ": the folder above it " + refusal.folder +
           " is not: " + refusal.why;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    // Only A to Z change and other bytes pass through, so a switch name with non-ASCII letters
    // never matches.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}
} // namespace

COxbrim::~COxbrim()
{
    // A second call does no harm: once the folder is deleted the string is empty and
    // DeleteTempFolder returns at once.
    DeleteTempFolder();
}

int COxbrim::InitInstance(std::string_view commandLine)
{
    ParseCommandLine(commandLine);

    if (int error = Is64BitSystem(m_bWow64); error != 0)
    {
        if (error == EINVAL)
            std::fprintf(stderr, "OXBRIM_SYSTEM_BITS must be 32 or 64\n");
        else
            std::fprintf(stderr, "uname failed (%d)\n", error);
        return kExitBitness;
    }

    // A failed run-time installer stops the installation; the temporary folder goes either way.
    const int status = InstallRuntimes() != 0 ? kExitRuntime : InstallPackage();
    DeleteTempFolder();
    return status;
}

void COxbrim::ParseCommandLine(std::string_view commandLine)
{
    std::string_view rest = commandLine;
    for (;;)
    {
        // A switch starts at any '-' or '/', wherever it stands, and its name runs to the next
        // '-', '/', '"' or blank. For example, "/Quiet" gives quiet. When "quiet" and "msiargs"
        // are both given, the later one wins.
        std::size_t start = rest.find_first_of("-/");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start + 1);
        std::size_t end = rest.find_first_of("-/\" ");
        if (end == std::string_view::npos)
            end = rest.size();
        std::string name = ToLowerAscii(rest.substr(0, end));
        rest.remove_prefix(end);

        if (name == "quiet")
        {
            // Hands the package to msiexec for a silent install; the "/quiet" in it also makes
            // InstallRuntimes pick its silent parameters.
            m_strMsiArgs = "/i $MSIPATH /quiet";
        }
        else if (name == "msiargs")
        {
            std::ptrdiff_t first = FindFirstNonBlank(rest);
            if (first < 0)
                continue;
            std::size_t i = static_cast<std::size_t>(first);
            // The first non-blank character, taken as one whole UTF-8 character, is the delimiter;
            // the length is clamped so a truncated character cannot reach past the end.
            std::size_t length = std::min(Utf8Length(static_cast<unsigned char>(rest[i])), rest.size() - i);
            // A delimiter with nothing after it cannot be closed, so the switch is ignored.
            if (i + length >= rest.size())
                continue;
            std::string_view delimiter = rest.substr(i, length);
            // Example: with rest ` "/i $MSIPATH /qn" -x` the delimiter '"' is at 1 and the closing
            // '"' at 17. The line becomes /i $MSIPATH /qn and the scan resumes at ` -x`.
            std::size_t j = rest.find(delimiter, i + length);
            // With no closing delimiter the switch is ignored, and the scan goes on right after
            // its name.
            if (j == std::string_view::npos)
                continue;
            m_strMsiArgs = rest.substr(i + length, j - i - length);
            // Moving past the closing delimiter keeps a '/' or '-' inside the parameter line from
            // being read as a switch.
            rest.remove_prefix(j + length);
        }
    }
}

int COxbrim::CreateTargetFile(const std::string& file, bool temporary, CTargetFile& target, std::string& path)
{
    CFileDescriptor folder;
    std::string folderPath;
    mode_t mode = 0644;
    if (temporary)
    {
        // Only the first temporary extraction creates the folder; later ones reuse it.
        if (m_strTempFolder.empty())
        {
            // Private (0700) and fresh, in a folder that only this user or root can change on the
            // whole way down from /: nobody else can place or swap the installers we run.
            const std::string configured = GetTempFolderBase();
            CFileDescriptor base;
            std::string resolved;
            SFolderRefusal refusal;
            if (int error = OpenCheckedFolder(configured, false, base, resolved, refusal); error != 0)
            {
                // An empty refusal.folder means a plain error, not a refused folder, so only the
                // error code is reported.
                if (refusal.folder.empty())
                    ReportFailure("mkdtemp", error, configured);
                else
                    std::fprintf(stderr, "%s\n",
                                 DescribeRefusal(refusal, configured, "temporary folder").c_str());
                return error;
            }
            // Avoids a doubled slash when the base resolves to /. mkdtemp replaces the six X's and
            // creates the folder with mode 0700.
            std::string pattern = (resolved == "/" ? "" : resolved) + "/oxbrim-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr)
            {
                int error = errno;
                ReportFailure("mkdtemp", error, pattern);
                return error;
            }
            // The trailing '/' lets a file name be appended directly.
            m_strTempFolder = pattern + "/";
        }
        // The folder is opened again for each file, without following a link, so CTargetFile works
        // relative to the folder itself.
        folder.Reset(::open(m_strTempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.IsValid())
        {
            int error = errno;
            ReportFailure("CreateFile", error, m_strTempFolder);
            return error;
        }
        folderPath = m_strTempFolder;
        // Extracted installers can be run by this user only.
        mode = 0700;
    }
    else
    {
        const std::string configured = GetCommonAppDataFolder();
        std::string base;
        SFolderRefusal baseRefusal;
        // Here the checked base descriptor is kept, and each product folder is opened relative to
        // the one before it.
        if (int error = OpenCheckedFolder(configured, true, folder, base, baseRefusal); error != 0)
        {
            ReportFailure("SHGetFolderPath", error, configured);
            if (!baseRefusal.folder.empty())
                std::fprintf(stderr, "%s\n",
                             DescribeRefusal(baseRefusal, configured, "common data folder").c_str());
            return error;
        }
        std::string refusal;
        // Example: base /var/lib leads to /var/lib/Corvane/Installers/DulcevoOrvaneZet/, where the
        // package is written.
        folderPath = base == "/" ? "" : base;
        for (const char* name : kProductFolders)
        {
            CFileDescriptor child;
            folderPath += "/";
            folderPath += name;
            if (int error = OpenPrivateFolder(folder.Get(), name, child, refusal); error != 0)
            {
                ReportFailure("SHCreateDirectoryEx", error, folderPath);
                if (!refusal.empty())
                    std::fprintf(stderr, "%s is not a private folder of this user: %s\n", folderPath.c_str(),
                                 refusal.c_str());
                return error;
            }
            // The parent descriptor is replaced only once the child is open, so each step starts
            // from a folder that has already been checked.
            folder = std::move(child);
        }
        folderPath += "/";
    }

    // Create keeps its own duplicate of the folder descriptor, so folder may close when this
    // returns.
    if (int error = target.Create(folder.Get(), file, mode); error != 0)
    {
        ReportFailure("CreateFile", error, folderPath + file);
        return error;
    }
    // path is set only on success and names the final file, which exists only after Commit.
    path = folderPath + file;
    return 0;
}

int COxbrim::ExtractResource(const char* name, const char* type, const std::string& file, bool temporary,
                             std::string& path)
{
    const FwResource* resource = FwFindResource(type, name);
    // A missing resource gives ENOENT and an empty one gives ENODATA; in both cases nothing is
    // created.
    if (resource == nullptr || resource->size == 0)
    {
        int error = resource == nullptr ? ENOENT : ENODATA;
        std::fprintf(stderr, "LocateResource failed (%d) for %s %s\n", error, type, name);
        return error;
    }
    // Declared before the steps so that on any early return its destructor removes the uncommitted
    // hidden file.
    CTargetFile target;
    std::string targetPath;
    if (int error = CreateTargetFile(file, temporary, target, targetPath); error != 0)
        return error;
    if (int error = target.Write(resource->data, resource->size); error != 0)
    {
        ReportFailure("WriteFile", error, targetPath);
        return error;
    }
    // Closing before Commit lets late write errors fail the extraction before the file gets its
    // final name.
    if (int error = target.Close(); error != 0)
    {
        ReportFailure("CloseHandle", error, targetPath);
        return error;
    }
    if (int error = target.Commit(); error != 0)
    {
        ReportFailure("rename", error, targetPath);
        return error;
    }
    path = targetPath;
    return 0;
}

int COxbrim::ExtractAndRun(const char* name, const std::string& file,
                           const std::vector<std::string>& parameters)
{
    std::string path;
    // Returns an errno value when extraction or the start fails; otherwise it returns what
    // RunAndWait returns.
    if (int error = ExtractResource(name, "EXE", file, true, path); error != 0)
        return error;
    return RunAndWait(path, parameters);
}

int COxbrim::InstallRuntimes()
{
    // Matches "/quiet" anywhere in the parameter line, whether the quiet switch set it or msiargs
    // holds it.
    bool quiet = m_strMsiArgs.find("/quiet") != std::string::npos;
    const std::vector<std::string> params = quiet ? std::vector<std::string>{"/q", "/norestart"}
                                                  : std::vector<std::string>{"/passive", "/norestart"};

    struct SRuntime
    {
        const char* name;
        const char* file;
        bool wanted;
    };
    const SRuntime runtimes[] = {
        {"VC2005_REDIST_32", "vcredist_x86.exe", true},
        {"VC2005_REDIST_64", "vcredist_x64.exe", m_bWow64},
    };
    for (const SRuntime& runtime : runtimes)
    {
        // A run-time that is not embedded is skipped, not treated as an error.
        if (!runtime.wanted || FwFindResource("EXE", runtime.name) == nullptr)
            continue;
        int result = ExtractAndRun(runtime.name, runtime.file, params);
        // An errno value from extracting or starting is judged like an exit status: anything other
        // than 0, 102 or 194 stops the loop.
        if (!RuntimeSucceeded(result))
        {
            std::fprintf(stderr, "%s failed (%d)\n", runtime.file, result);
            return result;
        }
    }
    return 0;
}

int COxbrim::InstallPackage()
{
    std::string path;
    // The package that fits the system's bitness goes to the product folder, not the temporary
    // one.
    if (ExtractResource(m_bWow64 ? "MSI64" : "MSI32", "MSI", kPackageFile, false, path) != 0)
        return kExitPackageWrite;

    std::string program;
    std::vector<std::string> parameters;
    if (m_strMsiArgs.empty())
    {
        program = "xdg-open";
        parameters = {path};
    }
    else
    {
        program = "msiexec";
        // Example: "/i $MSIPATH /quiet" runs msiexec with /i, the package path and /quiet.
        parameters = SubstituteMsiPath(SplitArguments(m_strMsiArgs), path);
    }
    int result = RunAndWait(program, parameters);
    if (!PackageSucceeded(result))
    {
        std::fprintf(stderr, "%s failed (%d)\n", program.c_str(), result);
        return kExitPackageRun;
    }
    return kExitOk;
}

void COxbrim::DeleteTempFolder()
{
    if (m_strTempFolder.empty())
        return;
    CFileDescriptor folder(::open(m_strTempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.IsValid())
    {
        // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate
        // is listed while folder stays open for unlinkat.
        int listFd = ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (dir == nullptr && listFd >= 0)
            ::close(listFd);
        if (dir != nullptr)
        {
            while (const dirent* entry = ::readdir(dir))
            {
                std::string_view name = entry->d_name;
                if (name != "." && name != "..")
                    ::unlinkat(folder.Get(), entry->d_name, 0);
            }
            ::closedir(dir);
        }
    }
    // rmdir is tried even when the folder could not be opened or listed.
    if (::rmdir(m_strTempFolder.c_str()) != 0)
        ReportFailure("RemoveDirectory", errno, m_strTempFolder);
    // Cleared even when removal failed, so later calls do nothing.
    m_strTempFolder.clear();
}
