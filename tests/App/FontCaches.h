// The font caches fontconfig keeps for the machine (/var/cache/fontconfig) and for the user a
// program runs as: what is in them, file by file, so that a test can tell whether a run of the
// program wrote to them. fontconfig replaces a cache file by renaming a new one over it, so a write
// shows as another inode or change time even when the size stays.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace apptest
{

// Path -> "inode size change-time"; a folder that does not exist is one entry, "missing".
using FontCacheListing = std::map<std::string, std::string>;

inline FontCacheListing ListFontCaches(const std::vector<std::string>& folders)
{
    FontCacheListing listing;
    for (const std::string& folder : folders)
    {
        struct stat info
        {
        };
        if (lstat(folder.c_str(), &info) != 0)
        {
            listing[folder] = "missing";
            continue;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        {
            if (lstat(entry.path().c_str(), &info) != 0)
                continue;
            listing[entry.path().string()] =
                std::to_string(info.st_ino) + " " + std::to_string(info.st_size) + " " +
                std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec);
        }
        if (error)
            listing[folder] = "unreadable: " + error.message();
    }
    return listing;
}

// Brings the machine's font caches up to date, as installing a font package does, once in the test
// program: any program on the machine that uses fontconfig's default configuration (another test
// run, a desktop's) rewrites the caches it finds stale, and a test that watches them must see only
// what the program under test writes. Only root can write the machine's. fc-list, as such a program,
// writes only the caches it finds stale (fc-cache would touch them all again). Bounded, so that a hang ends
// in the caller's own failure.
inline void BringTheMachinesFontCachesUpToDate()
{
    static const bool done = []
    {
        if (geteuid() == 0 && access("/usr/bin/fc-list", X_OK) == 0)
        {
            // One test program at a time: another that found them stale too would rewrite them
            // under this one's watch.
            const int status = std::system(
                "timeout 300 flock /var/cache/fontconfig env -u FONTCONFIG_FILE -u FONTCONFIG_PATH "
                "/usr/bin/fc-list >/dev/null 2>&1");
            (void)status;
        }
        return true;
    }();
    (void)done;
}

// The machine's cache and those of a user whose home is the given folder (fontconfig's default
// configuration: $XDG_CACHE_HOME/fontconfig, else ~/.cache/fontconfig, and the old ~/.fontconfig).
inline std::vector<std::string> FontCacheFolders(const std::string& home,
                                                 const std::string& xdgCacheHome = "")
{
    BringTheMachinesFontCachesUpToDate();
    std::vector<std::string> folders = {"/var/cache/fontconfig", home + "/.cache/fontconfig",
                                        home + "/.fontconfig"};
    if (!xdgCacheHome.empty())
        folders.push_back(xdgCacheHome + "/fontconfig");
    return folders;
}

// The font folders among those given that a cache file names: fontconfig writes the path of the
// folder it scanned, ended by a NUL, into the folder's cache.
inline void NoteFoldersNamed(const std::filesystem::path& cacheFile, const std::vector<std::string>& folders,
                             std::set<std::string>& named)
{
    std::ifstream in(cacheFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& folder : folders)
        if (bytes.find(folder + '\0') != std::string::npos)
            named.insert(folder);
}

// What changed between two listings, one line each; empty when nothing did.
inline std::string FontCacheChanges(const FontCacheListing& before, const FontCacheListing& after)
{
    std::string changes;
    for (const auto& [path, state] : after)
    {
        const auto found = before.find(path);
        if (found == before.end())
            changes += path + ": made (" + state + ")\n";
        else if (found->second != state)
            changes += path + ": " + found->second + " -> " + state + "\n";
    }
    for (const auto& [path, state] : before)
        if (!after.count(path))
            changes += path + ": removed\n";
    return changes;
}

} // namespace apptest
