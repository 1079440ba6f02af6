#include "VXFramework/Renderer/FontConfiguration.h"

#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace VX
{

namespace
{

// What reading the configuration and the caches may take at its peak, with room to spare.
constexpr size_t StartingRoom = 4u * 1024 * 1024;

std::mutex g_fontConfigurationLock;
// Under the lock.
bool g_fontConfigurationCurrent = false;
std::string g_privateCacheFolder;
// The process that made the folder: a forked child that exits leaves it to its parent.
pid_t g_privateCacheOwner = 0;

void RemovePrivateCacheFolder()
{
    if (g_privateCacheFolder.empty() || getpid() != g_privateCacheOwner)
        return;
    // Ours alone (0700, below folders nobody else can write): nothing in it leads elsewhere.
    std::error_code error;
    std::filesystem::remove_all(g_privateCacheFolder, error);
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

// The system's configuration after the private cache folder; null when it cannot be made.
FcConfig* MakeConfiguration(const std::string& cacheFolder)
{
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    const std::string first = "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + EscapeXml(cacheFolder) +
                              "</cachedir></fontconfig>\n";
    const bool made =
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(first.c_str()), FcTrue) &&
        FcConfigParseAndLoad(config, nullptr, FcTrue) && FcConfigSetRescanInterval(config, 0) &&
        FcConfigBuildFonts(config);
    if (!made)
    {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

} // namespace

bool UseProgramFontConfiguration()
{
    std::lock_guard<std::mutex> guard(g_fontConfigurationLock);
    if (g_fontConfigurationCurrent)
        return true;
    if (g_privateCacheFolder.empty())
    {
        std::string why;
        g_privateCacheFolder = MakePrivateCacheFolder(why);
        if (g_privateCacheFolder.empty())
        {
            // Nowhere safe to put what a scan finds: fontconfig's own configuration, as any program
            // has it.
            std::fprintf(stderr,
                         "%s: no private font cache folder can be made (%s); fontconfig's default "
                         "configuration is used\n",
                         program_invocation_short_name, why.c_str());
            return g_fontConfigurationCurrent = true;
        }
        g_privateCacheOwner = getpid();
        std::atexit(&RemovePrivateCacheFolder);
    }
    // fontconfig does not survive running out of memory while it reads its configuration (it
    // crashes); it is not started without room to spare.
    if (Platform::IsShortOfMemory(StartingRoom))
        return false;
    if (FcConfig* config = MakeConfiguration(g_privateCacheFolder))
    {
        const bool current = FcConfigSetCurrent(config);
        // The current configuration holds its own reference.
        FcConfigDestroy(config);
        return g_fontConfigurationCurrent = current;
    }
    // What a failed scan wrote must not be read as valid by the next attempt.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_privateCacheFolder, error))
        std::filesystem::remove_all(entry.path(), error);
    if (Platform::IsShortOfMemory())
        return false;
    // The configuration itself cannot be read (fontconfig has said why): fontconfig's own fallback,
    // as any program would have it.
    std::fprintf(stderr,
                 "%s: the font configuration cannot be read; fontconfig's default configuration is used\n",
                 program_invocation_short_name);
    RemovePrivateCacheFolder();
    g_privateCacheFolder.clear();
    return g_fontConfigurationCurrent = true;
}

std::string GetProgramFontCacheFolder()
{
    std::lock_guard<std::mutex> guard(g_fontConfigurationLock);
    return g_fontConfigurationCurrent ? g_privateCacheFolder : std::string();
}

} // namespace VX
