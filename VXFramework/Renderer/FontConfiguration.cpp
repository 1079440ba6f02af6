#include "VXFramework/Renderer/FontConfiguration.h"

#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"
#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace VX
{

namespace
{

// What reading the configuration and the caches may take at its peak, with room to spare.
constexpr size_t StartingRoom = 4u * 1024 * 1024;

// The first cache folder when no private one can be made: fontconfig takes it for writable (it asks
// access(), which says yes) and stops looking, but nothing can be made below a device, so a cache it
// made after a scan is kept nowhere, and every other cache folder is only read.
constexpr const char* NoCacheFolder = "/dev/null";

std::mutex g_fontConfigurationLock;
// Under the lock.
bool g_fontConfigurationCurrent = false;
bool g_privateCacheFolderTried = false;
std::string g_privateCacheFolder;

// The same path for the removal, which may run from a signal handler: written once, before the owner
// is set.
char g_removalPath[PATH_MAX];
// The process that made the folder: a forked child that ends leaves it to its parent.
std::atomic<pid_t> g_privateCacheOwner{0};
std::atomic<bool> g_privateCacheRemoved{false};

// Removes the private folder and the caches in it; async-signal-safe (it runs on every ending but
// SIGKILL, from the exit handlers, before _exit and from the signal handlers). Ours alone (0700, below
// folders nobody else can write): nothing in it leads elsewhere, and fontconfig makes only files there.
void RemovePrivateCacheFolder()
{
    if (g_privateCacheOwner.load() != getpid() || g_privateCacheRemoved.exchange(true))
        return;
    const int folder = open(g_removalPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0)
    {
        // Entries removed while the folder is read may hide others: read it again until a pass
        // finds nothing left to remove.
        for (bool removed = true; removed && lseek(folder, 0, SEEK_SET) == 0;)
        {
            removed = false;
            alignas(dirent64) char buffer[4096];
            ssize_t length;
            while ((length = getdents64(folder, buffer, sizeof buffer)) > 0)
                for (ssize_t at = 0; at < length;)
                {
                    const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                        continue;
                    if (unlinkat(folder, name, 0) == 0 ||
                        (errno == EISDIR && unlinkat(folder, name, AT_REMOVEDIR) == 0))
                        removed = true;
                }
        }
        close(folder);
    }
    rmdir(g_removalPath);
}

// A fresh folder of this process's own, or empty with the reason. The runtime folder first: it goes
// with the session, so what a killed program leaves there does not pile up.
std::string MakePrivateCacheFolder(std::string& why)
{
    const char* bases[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), "/tmp"};
    for (const char* base : bases)
    {
        if (!base || base[0] != '/')
            continue;
        CFileDescriptor folder;
        std::string resolved;
        SFolderRefusal refusal;
        const int error = OpenCheckedFolder(base, false, folder, resolved, refusal);
        if (error != 0)
        {
            why += std::string(why.empty() ? "" : "; ") + base + ": " +
                   (error == EPERM ? refusal.folder + " " + refusal.why : std::strerror(error));
            continue;
        }
        std::string path = (resolved == "/" ? std::string() : resolved) + "/" +
                           program_invocation_short_name + "-fonts.XXXXXX";
        if (path.size() >= sizeof g_removalPath)
        {
            why += std::string(why.empty() ? "" : "; ") + base + ": " + std::strerror(ENAMETOOLONG);
            continue;
        }
        if (mkdtemp(path.data()))
            return path;
        why += std::string(why.empty() ? "" : "; ") + base + ": " + std::strerror(errno);
    }
    return {};
}

std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// What fontconfig does with a part of the user's, and so how the part is checked.
enum class EUserPart
{
    Fonts,    // a font folder: scanned, with every folder below it
    Snippets, // a folder of configuration files (conf.d)
    Config,   // a configuration file (or a folder of them: fontconfig takes either)
    Cache,    // a cache folder
};

struct SUserPart
{
    const char* below; // below the folder it hangs from
    EUserPart kind;
};

// A folder of the user's that fontconfig reads from (through HOME and the XDG folders), and the
// parts of it the configuration takes, in the configuration's order.
struct SUserFontFolder
{
    std::string path;
    std::vector<SUserPart> parts;
};

// The user's folders that the system's configuration brings in (50-user.conf, fonts.conf's <dir>
// and <cachedir> entries), where fontconfig finds them: HOME for "~", the XDG folders (or their
// places below HOME) for prefix="xdg".
std::vector<SUserFontFolder> UserFontFolders()
{
    // As the caller gave them, so that what is refused is named as given.
    const std::string homeGiven = CallerEnvironment("HOME");
    const char* home = homeGiven.c_str();
    const auto xdg = [home](const char* name, const char* belowHome)
    {
        const std::string value = CallerEnvironment(name);
        if (!value.empty())
            return value;
        return *home ? std::string(home) + belowHome : std::string();
    };
    std::vector<SUserFontFolder> folders;
    if (*home)
        folders.push_back({home,
                           {{"/.fonts", EUserPart::Fonts},
                            {"/.fonts.conf.d", EUserPart::Snippets},
                            {"/.fonts.conf", EUserPart::Config},
                            {"/.fontconfig", EUserPart::Cache}}});
    folders.push_back(
        {xdg("XDG_CONFIG_HOME", "/.config"),
         {{"/fontconfig/conf.d", EUserPart::Snippets}, {"/fontconfig/fonts.conf", EUserPart::Config}}});
    folders.push_back({xdg("XDG_DATA_HOME", "/.local/share"), {{"/fonts", EUserPart::Fonts}}});
    folders.push_back({xdg("XDG_CACHE_HOME", "/.cache"), {{"/fontconfig", EUserPart::Cache}}});
    std::erase_if(folders, [](const SUserFontFolder& folder) { return folder.path.empty(); });
    return folders;
}

// The configuration's element for a part of the user's.
std::string UserPartElement(const std::string& path, EUserPart kind)
{
    const std::string escaped = EscapeXml(path);
    switch (kind)
    {
    case EUserPart::Fonts:
        return "<dir>" + escaped + "</dir>";
    case EUserPart::Cache:
        return "<cachedir>" + escaped + "</cachedir>";
    default:
        return "<include ignore_missing=\"yes\">" + escaped + "</include>";
    }
}

// fontconfig scans a font folder's folders to any depth (and loads a snippet folder's folders
// too); deeper than this, a part is refused rather than checked without end.
constexpr int DeepestChecked = 32;

std::string FolderReason(const SFolderRefusal& refusal)
{
    return "another user could change " + refusal.folder + " (" + refusal.why + ")";
}

// The files fontconfig loads from a snippet folder: [0-9]*.conf.
bool IsSnippetName(const std::string& name)
{
    return name.size() > 5 && name[0] >= '0' && name[0] <= '9' && name.ends_with(".conf");
}

// Why the configuration file at path may not be read, as the end of a sentence after "since";
// empty when nobody but this user and root can change it. One not there yet counts by its folder.
std::string ConfigFileReason(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 && errno == ENOENT)
    {
        const std::size_t slash = path.find_last_of('/');
        SFolderRefusal refusal;
        if (slash == std::string::npos ||
            IsSoundFolder(slash == 0 ? std::string("/") : path.substr(0, slash), refusal))
            return {};
        return FolderReason(refusal);
    }
    std::string problem;
    return IsFileBeyondOthersReach(path, problem) ? std::string() : problem;
}

// Why the font or snippet folder at path may not be read, as the end of a sentence after "since";
// empty when nobody but this user and root can change it or what fontconfig reads below it: every
// folder below it (reached as OpenStorageFolder reaches a folder, links included), and in a snippet
// folder the files fontconfig loads. One not there yet counts by the nearest folder above it.
std::string FolderTreeReason(const std::string& path, EUserPart kind, int depth,
                             std::set<std::pair<dev_t, ino_t>>& seen)
{
    CFileDescriptor folder;
    std::string resolved;
    SFolderRefusal refusal;
    const int error = OpenStorageFolder(path, false, 0700, folder, resolved, refusal);
    if (error == ENOENT && depth == 0)
        return IsSoundFolder(path, refusal) ? std::string() : FolderReason(refusal);
    if (error == EPERM)
        return FolderReason(refusal);
    if (error != 0)
        return path + " cannot be checked (" + std::strerror(error) + ")";
    struct stat st;
    if (fstat(folder.Get(), &st) != 0)
        return path + " cannot be checked (" + std::strerror(errno) + ")";
    // Reached again (through a link): checked already, or being checked further up.
    if (!seen.insert({st.st_dev, st.st_ino}).second)
        return {};
    if (depth >= DeepestChecked)
        return "its folders go more than " + std::to_string(DeepestChecked) +
               " deep, further than is checked";
    CFileDescriptor listed(dup(folder.Get()));
    DIR* listing = listed.IsValid() ? fdopendir(listed.Get()) : nullptr;
    if (!listing)
        return path + " cannot be checked (" + std::strerror(errno) + ")";
    // The listing closes it now.
    listed.Release();
    std::string reason;
    std::vector<std::string> subfolders;
    errno = 0;
    while (const dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // In a font folder every folder, hidden ones too: not every fontconfig leaves them out.
        if (kind == EUserPart::Snippets && !IsSnippetName(name))
            continue;
        const std::string below = path + "/" + name;
        struct stat entryStat;
        const bool isFolder =
            fstatat(folder.Get(), entry->d_name, &entryStat, 0) == 0 && S_ISDIR(entryStat.st_mode);
        std::string problem;
        if (isFolder)
        {
            subfolders.push_back(below);
        }
        else if (kind == EUserPart::Snippets && !IsFileBeyondOthersReach(below, problem))
        {
            reason = below + ": " + problem;
            break;
        }
        errno = 0;
    }
    if (reason.empty() && errno != 0)
        reason = path + " cannot be checked (" + std::strerror(errno) + ")";
    closedir(listing);
    for (const std::string& below : subfolders)
        if (reason.empty())
            reason = FolderTreeReason(below, kind, depth + 1, seen);
    return reason;
}

// Why a part of the user's may not be used, as the end of a sentence after "since"; empty when it
// is sound.
std::string UserPartReason(const std::string& path, EUserPart kind)
{
    std::set<std::pair<dev_t, ino_t>> seen;
    switch (kind)
    {
    case EUserPart::Fonts:
    case EUserPart::Snippets:
        return FolderTreeReason(path, kind, 0, seen);
    case EUserPart::Config:
        return ConfigFileReason(path);
    case EUserPart::Cache:
        break;
    }
    SFolderRefusal refusal;
    return IsSoundFolder(path, refusal) ? std::string() : FolderReason(refusal);
}

// What was said of the user's folders, for the debug log (under the lock).
std::string g_notices;

// Says why the user's fonts of a folder (or the configuration in a file) are not used, on stderr
// and for TakeFontConfigurationNotices; once in the process (under the lock).
void SayFontsRefused(const std::string& part, bool isFile, const std::string& reason)
{
    static std::set<std::string> said;
    const std::string text = isFile ? "the font configuration in " + part + " is not read, since " + reason
                                    : "the font configuration and the fonts in " + part +
                                          " are neither read nor scanned, since " + reason;
    if (!said.insert(text).second)
        return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    std::fflush(stderr);
    g_notices += "fonts: " + text + "\n";
}

// What of the user's the configuration takes: empty when all of it is sound and fontconfig may find
// it itself; else the sound parts, to be added after the system's configuration, with fontconfig
// told to take nothing of the user's on its own. Checked and said once (under the lock): the
// folders are not looked at again when the configuration is made once more.
bool g_userFoldersChecked = false;
bool g_userFoldersRefused = false;
std::string g_soundUserParts;

void CheckUserFontFolders()
{
    if (g_userFoldersChecked)
        return;
    // Taken only once whole: memory that runs out on the way leaves it to the next call.
    bool refused = false;
    std::string sound;
    for (const SUserFontFolder& folder : UserFontFolders())
    {
        // A folder they hang from that another could change is said once for all its parts.
        SFolderRefusal refusal;
        if (!IsSoundFolder(folder.path, refusal))
        {
            refused = true;
            SayFontsRefused(folder.path, false, FolderReason(refusal));
            continue;
        }
        // Then each part where fontconfig reads it.
        for (const SUserPart& part : folder.parts)
        {
            const std::string path = folder.path + part.below;
            EUserPart kind = part.kind;
            // fontconfig reads a folder in a configuration file's place as a snippet folder.
            if (struct stat st;
                kind == EUserPart::Config && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                kind = EUserPart::Snippets;
            if (const std::string reason = UserPartReason(path, kind); !reason.empty())
            {
                refused = true;
                SayFontsRefused(path, kind == EUserPart::Config, reason);
                continue;
            }
            sound += UserPartElement(path, part.kind);
        }
    }
    if (refused)
    {
        g_soundUserParts = std::move(sound);
        // Neither "~" nor prefix="xdg" leads anywhere now, in whatever configuration is loaded.
        FcConfigEnableHome(FcFalse);
    }
    g_userFoldersRefused = refused;
    g_userFoldersChecked = true;
}

// fontconfig's own configuration for when its file cannot be read, as it is built on this system:
// the system's snippets, the default font folder and the machine's cache; then, should a snippet
// not parse either, the font folders alone.
constexpr const char* FallbackConfigurations[] = {
    "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include><dir>/usr/share/fonts</dir>"
    "<dir prefix=\"xdg\">fonts</dir><cachedir>/var/cache/fontconfig</cachedir>"
    "<cachedir prefix=\"xdg\">fontconfig</cachedir>"
    "<include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>"
    "<include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/fonts.conf</include>",
    "<dir>/usr/share/fonts</dir><dir prefix=\"xdg\">fonts</dir><cachedir>/var/cache/fontconfig</cachedir>",
};

bool ParseFromMemory(FcConfig* config, const std::string& elements)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>" + elements + "</fontconfig>\n";
    return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue);
}

// The system's configuration (or a fallback's elements) after the cache folder given, with the sound
// parts of the user's when some were refused; null when it cannot be made.
FcConfig* MakeConfiguration(const std::string& cacheFolder, const char* fallback)
{
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    const bool made =
        ParseFromMemory(config, "<cachedir>" + EscapeXml(cacheFolder) + "</cachedir>") &&
        (fallback ? ParseFromMemory(config, fallback) : FcConfigParseAndLoad(config, nullptr, FcTrue)) &&
        (!g_userFoldersRefused || g_soundUserParts.empty() || ParseFromMemory(config, g_soundUserParts)) &&
        FcConfigSetRescanInterval(config, 0) && FcConfigBuildFonts(config);
    if (!made)
    {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// Makes the configuration current; false when memory ran out meanwhile.
bool MakeCurrent(FcConfig* config)
{
    const bool current = FcConfigSetCurrent(config);
    // The current configuration holds its own reference.
    FcConfigDestroy(config);
    return g_fontConfigurationCurrent = current;
}

// What a failed scan wrote must not be read as valid by the next attempt.
void EmptyPrivateCacheFolder()
{
    if (g_privateCacheFolder.empty())
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_privateCacheFolder, error))
        std::filesystem::remove_all(entry.path(), error);
}

} // namespace

bool UseProgramFontConfiguration()
{
    std::lock_guard<std::mutex> guard(g_fontConfigurationLock);
    if (g_fontConfigurationCurrent)
        return true;
    if (!g_privateCacheFolderTried)
    {
        g_privateCacheFolderTried = true;
        std::string why;
        g_privateCacheFolder = MakePrivateCacheFolder(why);
        if (g_privateCacheFolder.empty())
        {
            // Nowhere safe to put what a scan finds: what fontconfig scans is kept nowhere.
            std::fprintf(stderr,
                         "%s: no private font cache folder can be made (%s); no font cache is written\n",
                         program_invocation_short_name, why.c_str());
        }
        else
        {
            std::memcpy(g_removalPath, g_privateCacheFolder.c_str(), g_privateCacheFolder.size() + 1);
            g_privateCacheOwner = getpid();
            std::atexit(&RemovePrivateCacheFolder);
            Platform::SetEndingCleanup(&RemovePrivateCacheFolder);
        }
    }
    // fontconfig does not survive running out of memory while it reads its configuration (it
    // crashes); it is not started without room to spare.
    if (Platform::IsShortOfMemory(StartingRoom))
        return false;
    CheckUserFontFolders();
    const std::string cacheFolder = g_privateCacheFolder.empty() ? NoCacheFolder : g_privateCacheFolder;
    if (FcConfig* config = MakeConfiguration(cacheFolder, nullptr))
        return MakeCurrent(config);
    EmptyPrivateCacheFolder();
    if (Platform::IsShortOfMemory())
        return false;
    // The configuration itself cannot be read (fontconfig has said why): fontconfig's own fallback,
    // as any program would have it, with the same cache folder first.
    std::fprintf(stderr,
                 "%s: the font configuration cannot be read; fontconfig's default configuration is used\n",
                 program_invocation_short_name);
    for (const char* fallback : FallbackConfigurations)
    {
        if (FcConfig* config = MakeConfiguration(cacheFolder, fallback))
            return MakeCurrent(config);
        EmptyPrivateCacheFolder();
    }
    // Only memory fails there: the next call tries again.
    return false;
}

std::string TakeFontConfigurationNotices()
{
    std::lock_guard<std::mutex> guard(g_fontConfigurationLock);
    return std::exchange(g_notices, std::string());
}

std::string GetProgramFontCacheFolder()
{
    std::lock_guard<std::mutex> guard(g_fontConfigurationLock);
    return g_fontConfigurationCurrent ? g_privateCacheFolder : std::string();
}

} // namespace VX
