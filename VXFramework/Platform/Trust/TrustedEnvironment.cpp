#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace
{

// How a variable names places.
enum class EKind
{
    Home,            // HOME: replaced by the user's own home, or a private one
    Folder,          // one folder, written or read: removed when refused
    TempFolder,      // a folder for temporary files: a sticky one like /tmp passes
    FolderList,      // folders split by ':': the refused ones are left out
    WholeFolderList, // folders split by ':': removed whole when one is refused
    File,            // one file read: removed when refused or not a regular file
    NameOrFile,      // a name the library looks up in its own folders, or a file (with a '/')
    FileList,        // files split by ':'
    ModuleList,      // names or files split by ':' (or spaces)
    BusAddress,      // a D-Bus address: removed when it names a refused folder or starts a program
    SearchPath,      // PATH: only the folders a program is trusted from
};

struct SVariable
{
    const char* name;
    EKind kind;
};

// What the libraries of the window (SDL, Xlib, fontconfig, Mesa) and the programs started (zenity:
// GTK, GLib, GdkPixbuf) read through the environment that names a place. XAUTHORITY is left as it
// stands: the display chosen is reached only with it. The program's own variables that name a
// place (FLASHWRIGHT_HID_LIBRARY, VX_COMMON_APPDATA) have checks of their own, which say why.
const SVariable Variables[] = {
    {"HOME", EKind::Home},
    {"XDG_CONFIG_HOME", EKind::Folder},
    {"XDG_DATA_HOME", EKind::Folder},
    {"XDG_CACHE_HOME", EKind::Folder},
    {"XDG_STATE_HOME", EKind::Folder},
    {"XDG_RUNTIME_DIR", EKind::Folder},
    {"XDG_CONFIG_DIRS", EKind::FolderList},
    {"XDG_DATA_DIRS", EKind::FolderList},
    {"TMPDIR", EKind::TempFolder},
    {"FONTCONFIG_FILE", EKind::NameOrFile},
    {"FONTCONFIG_PATH", EKind::WholeFolderList},
    {"FONTCONFIG_SYSROOT", EKind::Folder},
    {"XCOMPOSEFILE", EKind::File},
    {"XCOMPOSECACHE", EKind::Folder},
    {"XLOCALEDIR", EKind::FolderList},
    {"XENVIRONMENT", EKind::File},
    {"XCURSOR_PATH", EKind::FolderList},
    {"XKB_CONFIG_ROOT", EKind::Folder},
    {"XKB_CONFIG_EXTRA_PATH", EKind::Folder},
    {"DBUS_SESSION_BUS_ADDRESS", EKind::BusAddress},
    {"DBUS_SYSTEM_BUS_ADDRESS", EKind::BusAddress},
    {"AT_SPI_BUS_ADDRESS", EKind::BusAddress},
    {"IBUS_ADDRESS", EKind::BusAddress},
    {"GTK_PATH", EKind::FolderList},
    {"GTK_EXE_PREFIX", EKind::Folder},
    {"GTK_DATA_PREFIX", EKind::Folder},
    {"GTK_MODULES", EKind::ModuleList},
    {"GTK3_MODULES", EKind::ModuleList},
    {"GTK_IM_MODULE_FILE", EKind::File},
    {"GTK_RC_FILES", EKind::FileList},
    {"GTK2_RC_FILES", EKind::FileList},
    {"GIO_EXTRA_MODULES", EKind::FolderList},
    {"GIO_MODULE_DIR", EKind::Folder},
    {"GSETTINGS_SCHEMA_DIR", EKind::FolderList},
    {"GDK_PIXBUF_MODULE_FILE", EKind::File},
    {"GDK_PIXBUF_MODULEDIR", EKind::Folder},
    {"PANGO_RC_FILE", EKind::File},
    {"GCONV_PATH", EKind::FolderList},
    {"LOCPATH", EKind::FolderList},
    {"LIBGL_DRIVERS_PATH", EKind::FolderList},
    {"LIBGL_DRIVERS_DIR", EKind::Folder},
    {"MESA_SHADER_CACHE_DIR", EKind::Folder},
    {"MESA_GLSL_CACHE_DIR", EKind::Folder},
    {"__EGL_VENDOR_LIBRARY_DIRS", EKind::FolderList},
    {"__EGL_VENDOR_LIBRARY_FILENAMES", EKind::FileList},
    {"__EGL_EXTERNAL_PLATFORM_CONFIG_DIRS", EKind::FolderList},
    {"__EGL_EXTERNAL_PLATFORM_CONFIG_FILENAMES", EKind::FileList},
    {"VK_ICD_FILENAMES", EKind::FileList},
    {"VK_DRIVER_FILES", EKind::FileList},
    {"VK_LAYER_PATH", EKind::FolderList},
    {"VK_ADD_LAYER_PATH", EKind::FolderList},
    {"GBM_BACKENDS_PATH", EKind::FolderList},
    {"LIBVA_DRIVERS_PATH", EKind::FolderList},
    {"SDL_OPENGL_LIBRARY", EKind::NameOrFile},
    {"SDL_VIDEO_GL_DRIVER", EKind::NameOrFile},
    {"SDL_VULKAN_LIBRARY", EKind::NameOrFile},
    {"VX_FONTS_DIR", EKind::Folder},
    // The dynamic loader has read these for this process already; the programs started read them anew.
    {"LD_LIBRARY_PATH", EKind::FolderList},
    {"LD_PRELOAD", EKind::ModuleList},
    {"PATH", EKind::SearchPath},
};

std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ":") + part;
    return text;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Why another user could change what is in the folder (or what would be made there); empty when
// nobody can.
std::string FolderProblem(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return "it is not an absolute folder";
    SFolderRefusal refusal;
    if (IsSoundFolder(path, refusal))
        return {};
    if (refusal.folder.empty())
        return refusal.why;
    if (refusal.error != 0)
        return refusal.folder + " cannot be checked (" + refusal.why + ")";
    return "another user could change " + refusal.folder + " (" + refusal.why + ")";
}

// The same for a folder of temporary files, which may be sticky itself.
std::string TempFolderProblem(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return "it is not an absolute folder";
    CFileDescriptor folder;
    std::string resolved;
    SFolderRefusal refusal;
    const int error = OpenCheckedFolder(path, false, folder, resolved, refusal);
    if (error == EPERM)
        return "another user could change " + refusal.folder + " (" + refusal.why + ")";
    if (error != 0)
        return path + ": " + std::strerror(error);
    return {};
}

// Why the file may not be read: another user could replace or change it, or it is no regular file
// (a FIFO would hang its reader). A file not there passes when its folder does.
std::string FileProblem(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return "it is not an absolute path";
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
    {
        const std::size_t slash = path.rfind('/');
        return FolderProblem(slash == 0 ? std::string("/") : path.substr(0, slash));
    }
    std::string problem;
    if (!IsFileBeyondOthersReach(path, problem))
        return path + ": " + problem;
    if (::stat(path.c_str(), &st) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return path + " is not a regular file";
    return {};
}

// A D-Bus address names a socket's folder (path=, dir=, tmpdir=) or a program to start (unixexec:).
std::string BusAddressProblem(const std::string& address)
{
    for (const std::string& one : Split(address, ";"))
    {
        const std::size_t colon = one.find(':');
        const std::string transport = one.substr(0, colon);
        if (transport == "unixexec")
            return "it starts a program";
        if (colon == std::string::npos)
            continue;
        for (const std::string& pair : Split(one.substr(colon + 1), ","))
        {
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = pair.substr(0, equals);
            std::string value = pair.substr(equals + 1);
            // Escaped bytes are %xx.
            std::string plain;
            for (std::size_t i = 0; i < value.size(); ++i)
            {
                if (value[i] == '%' && i + 2 < value.size())
                {
                    plain += char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16));
                    i += 2;
                }
                else
                    plain += value[i];
            }
            std::string folder;
            if (key == "path")
            {
                const std::size_t slash = plain.rfind('/');
                folder =
                    slash == std::string::npos ? std::string() : (slash == 0 ? "/" : plain.substr(0, slash));
                if (folder.empty())
                    return "its socket is not named by an absolute path";
            }
            else if (key == "dir" || key == "tmpdir")
                folder = plain;
            else
                continue;
            if (std::string why = FolderProblem(folder); !why.empty())
                return why;
        }
    }
    return {};
}

} // namespace

SEnvironmentPlan PlanSoundEnvironment(const std::map<std::string, std::string>& given,
                                      const std::string& ownHome,
                                      const std::function<std::string(std::string& why)>& makePrivateHome)
{
    SEnvironmentPlan plan;
    const auto remove = [&plan](const std::string& name, const std::string& value, const std::string& why)
    {
        plan.changes.push_back({name, std::nullopt});
        plan.notices.push_back(name + "=" + value +
                               " is left out for the libraries and the programs started, since " + why);
    };
    const auto replace = [&plan](const std::string& name, const std::string& value, const std::string& by,
                                 const std::string& why)
    {
        plan.changes.push_back({name, by});
        plan.notices.push_back(name + "=" + value + " is replaced by " + by +
                               " for the libraries and the programs started, since " + why);
    };
    // A list keeps its sound entries (reason: why one may not stay, empty when it may); removed when
    // none is left.
    const auto filterList = [&](const std::string& name, const std::string& value, const char* separators,
                                const std::function<std::string(const std::string&)>& reason)
    {
        std::vector<std::string> kept;
        std::string why;
        for (const std::string& entry : Split(value, separators))
        {
            if (entry.empty())
                continue;
            if (std::string problem = reason(entry); !problem.empty())
                why += (why.empty() ? "" : "; ") + problem;
            else
                kept.push_back(entry);
        }
        if (why.empty())
            return;
        if (kept.empty())
            remove(name, value, why);
        else
            replace(name, value, Join(kept), why);
    };
    const auto named = [](std::string (*problemOf)(const std::string&))
    {
        return [problemOf](const std::string& entry)
        {
            const std::string problem = problemOf(entry);
            return problem.empty() ? problem : entry + ": " + problem;
        };
    };

    bool homeReplaced = false;
    for (const SVariable& variable : Variables)
    {
        const auto found = given.find(variable.name);
        if (found == given.end())
            continue;
        const std::string& name = found->first;
        const std::string& value = found->second;
        switch (variable.kind)
        {
        case EKind::Home:
        {
            if (value.empty())
                break;
            std::string why = FolderProblem(value);
            if (why.empty())
                break;
            homeReplaced = true;
            if (!ownHome.empty() && WithoutTrailingSlashes(ownHome) != WithoutTrailingSlashes(value) &&
                FolderProblem(ownHome).empty())
            {
                replace(name, value, ownHome, why);
                break;
            }
            std::string notMade;
            const std::string privateHome = makePrivateHome ? makePrivateHome(notMade) : std::string();
            if (!privateHome.empty())
                replace(name, value, privateHome, why);
            else
                // Without a home the libraries take the password database's.
                remove(name, value,
                       why + (notMade.empty() ? "" : "; no private home can be made: " + notMade));
            break;
        }
        case EKind::Folder:
            if (!value.empty())
                if (std::string why = FolderProblem(value); !why.empty())
                    remove(name, value, why);
            break;
        case EKind::TempFolder:
            if (!value.empty())
                if (std::string why = TempFolderProblem(value); !why.empty())
                    remove(name, value, why);
            break;
        case EKind::FolderList:
            filterList(name, value, ":", named(&FolderProblem));
            break;
        case EKind::WholeFolderList:
            for (const std::string& entry : Split(value, ":"))
                if (!entry.empty())
                    if (std::string why = FolderProblem(entry); !why.empty())
                    {
                        remove(name, value, why);
                        break;
                    }
            break;
        case EKind::File:
            if (!value.empty())
                if (std::string why = FileProblem(value); !why.empty())
                    remove(name, value, why);
            break;
        case EKind::NameOrFile:
            // A bare name is looked up in the library's own folders, "~/" below the home (sound now).
            if (value.find('/') != std::string::npos && value.compare(0, 2, "~/") != 0)
                if (std::string why = FileProblem(value); !why.empty())
                    remove(name, value, why);
            break;
        case EKind::FileList:
            filterList(name, value, ":", named(&FileProblem));
            break;
        case EKind::ModuleList:
            // Names are looked up in the library's own folders; a path is a file of its own.
            filterList(name, value, ": ",
                       [](const std::string& entry)
                       { return entry.find('/') != std::string::npos ? FileProblem(entry) : std::string(); });
            break;
        case EKind::BusAddress:
            if (std::string why = BusAddressProblem(value); !why.empty())
                remove(name, value, why);
            break;
        case EKind::SearchPath:
        {
            std::vector<std::string> kept;
            std::string why;
            for (const std::string& entry : Split(value, ":"))
            {
                std::string problem;
                // A folder not there yet stays when nobody else could make it.
                if (IsTrustedProgramFolder(entry, problem) ||
                    (problem.empty() && FolderProblem(entry).empty()))
                    kept.push_back(entry);
                else
                    why += (why.empty() ? "" : "; ") + (entry.empty() ? std::string("\"\"") : entry) + ": " +
                           (problem.empty() ? FolderProblem(entry) : problem);
            }
            if (why.empty())
                break;
            replace(name, value, kept.empty() ? std::string("/dev/null") : Join(kept), why);
            break;
        }
        }
    }
    // The display is still reached with the authority file the caller's home held.
    if (homeReplaced && given.find("XAUTHORITY") == given.end())
    {
        const std::string file = WithoutTrailingSlashes(given.at("HOME")) + "/.Xauthority";
        plan.changes.push_back({"XAUTHORITY", file});
    }
    return plan;
}

namespace
{

std::map<std::string, std::string> g_caller;
std::string g_notices;
std::string g_privateHome;
// For RemovePrivateHome, which may run in a signal handler.
char g_removalPath[4096];
std::atomic<pid_t> g_privateHomeOwner{0};
std::atomic<bool> g_removed{false};

// Removes what is in the folder open at fd, depth levels deep at most. Async-signal-safe.
void EmptyFolder(int fd, int depth)
{
    alignas(8) char buffer[2048];
    for (;;)
    {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        bool removed = false;
        for (long at = 0; at < n;)
        {
            struct Entry
            {
                unsigned long long inode;
                long long offset;
                unsigned short length;
                unsigned char type;
                char name[1];
            };
            const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
            at += entry->length;
            const char* name = entry->name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (::unlinkat(fd, name, 0) == 0)
            {
                removed = true;
                continue;
            }
            if (depth > 0)
            {
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0)
                {
                    EmptyFolder(sub, depth - 1);
                    ::close(sub);
                }
            }
            if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                removed = true;
        }
        // What was removed moved the listing: read it again from the start.
        if (removed)
            ::lseek(fd, 0, SEEK_SET);
        else
            return;
    }
}

std::string ProgramName()
{
    return program_invocation_short_name;
}

// A fresh private folder in a temporary folder nobody else can take it from.
std::string MakePrivateHome(std::string& why)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string bases[] = {tmp && TempFolderProblem(tmp).empty() ? std::string(tmp) : std::string(),
                                 "/tmp"};
    for (const std::string& base : bases)
    {
        if (base.empty())
            continue;
        if (std::string problem = TempFolderProblem(base); !problem.empty())
        {
            why += (why.empty() ? "" : "; ") + base + ": " + problem;
            continue;
        }
        std::string path = WithoutTrailingSlashes(base) + "/" + ProgramName() + "-home.XXXXXX";
        if (path.size() >= sizeof g_removalPath)
            continue;
        if (::mkdtemp(path.data()))
            return path;
        why += (why.empty() ? "" : "; ") + base + ": " + std::strerror(errno);
    }
    return {};
}

} // namespace

void MakeProcessEnvironmentSound()
{
    g_caller.clear();
    for (char** entry = environ; entry && *entry; ++entry)
    {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            g_caller.emplace(std::string(*entry, std::size_t(equals - *entry)), std::string(equals + 1));
    }
    std::string ownHome;
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir)
        ownHome = user->pw_dir;
    const SEnvironmentPlan plan =
        PlanSoundEnvironment(g_caller, ownHome,
                             [](std::string& why)
                             {
                                 std::string made = MakePrivateHome(why);
                                 if (!made.empty())
                                 {
                                     g_privateHome = made;
                                     std::memcpy(g_removalPath, made.c_str(), made.size() + 1);
                                     g_privateHomeOwner.store(::getpid());
                                     std::atexit(&RemovePrivateHome);
                                 }
                                 return made;
                             });
    for (const SEnvironmentChange& change : plan.changes)
    {
        if (change.value)
            ::setenv(change.name.c_str(), change.value->c_str(), 1);
        else
            ::unsetenv(change.name.c_str());
    }
    for (const std::string& notice : plan.notices)
    {
        std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), notice.c_str());
        g_notices += "environment: " + notice + "\n";
    }
    if (!plan.notices.empty())
        std::fflush(stderr);
}

std::string CallerEnvironment(const char* name)
{
    // Before MakeProcessEnvironmentSound (a test, a program without it), the environment is the caller's.
    if (g_caller.empty())
    {
        const char* value = std::getenv(name);
        return value ? std::string(value) : std::string();
    }
    const auto found = g_caller.find(name);
    return found == g_caller.end() ? std::string() : found->second;
}

std::string TakeEnvironmentNotices()
{
    std::string notices;
    notices.swap(g_notices);
    return notices;
}

std::string GetPrivateHome()
{
    return g_privateHome;
}

void RemovePrivateHome()
{
    if (g_privateHomeOwner.load() != ::getpid() || g_removed.exchange(true))
        return;
    const int fd = ::open(g_removalPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
    {
        // What the libraries and the programs started keep there is a few levels deep.
        EmptyFolder(fd, 16);
        ::close(fd);
    }
    ::rmdir(g_removalPath);
}
