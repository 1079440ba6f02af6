/*
 * Finds the application's base folders on Linux. It reads the environment as the caller gave it,
 * and falls back to the password database for the home folder. Each result is trimmed of trailing
 * slashes and converted with Wide; it is empty when its source is unknown. GetDocumentsFolder
 * reads user-dirs.dirs from the folder GetUserAppDataFolder returns and falls back to
 * $HOME/Documents.
 */
#include "VXFramework/Platform/Folders.h"
#include "VXFramework/Platform/Linux/Environment.h"

#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace VX::Platform
{

namespace
{

// $HOME is used first, then the password entry of the real user id; the result is empty when both
// fail.
std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (home.empty())
    {
        if (const passwd* entry = getpwuid(getuid()))
            if (entry->pw_dir)
                home = entry->pw_dir;
    }
    return home;
}

std::string WithoutTrailingSlash(std::string path)
{
    // A lone "/" is kept: "/a//" gives "/a", and "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

String Wide(const std::string& text)
{
    return String(text.c_str());
}

} // namespace

String GetProgramFolder()
{
    // readlink does not end the text with a null, so the length it returns is used to build it.
    char path[PATH_MAX + 1] = {};
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return String();
    std::string text(path, static_cast<size_t>(length));
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return String();
    // A program directly in the root folder gives "/" rather than empty: for "/prog" the slash is
    // at 0.
    return Wide(slash == 0 ? std::string("/") : text.substr(0, slash));
}

String GetCommonAppDataFolder()
{
    const std::string folder = Environment("VX_COMMON_APPDATA");
    // For example, VX_COMMON_APPDATA="/srv/data/" gives "/srv/data".
    return Wide(WithoutTrailingSlash(folder.empty() ? std::string("/var/lib") : folder));
}

String GetUserAppDataFolder()
{
    const std::string config = Environment("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (!config.empty() && config[0] == '/')
        return Wide(WithoutTrailingSlash(config));
    const std::string home = HomeFolder();
    if (home.empty())
        return String();
    return Wide(WithoutTrailingSlash(home) + "/.config");
}

String ParseUserDirsDocuments(const char* fileText, const char* home)
{
    std::istringstream lines(fileText ? fileText : "");
    std::string line;
    std::string found;
    bool haveFound = false;
    while (std::getline(lines, line))
    {
        // Blank lines and lines starting with '#' after leading blanks are skipped.
        size_t pos = line.find_first_not_of(" \t");
        if (pos == std::string::npos || line[pos] == '#')
            continue;
        static const std::string key = "XDG_DOCUMENTS_DIR";
        if (line.compare(pos, key.size(), key) != 0)
            continue;
        // Only blanks may stand between the key and '=', so XDG_DOCUMENTS_DIRX=... is rejected
        // here.
        pos = line.find_first_not_of(" \t", pos + key.size());
        if (pos == std::string::npos || line[pos] != '=')
            continue;
        pos = line.find_first_not_of(" \t", pos + 1);
        if (pos == std::string::npos || line[pos] != '"')
            continue;
        // The quoted value; backslash escapes the next character.
        std::string value;
        bool closed = false;
        for (size_t i = pos + 1; i < line.size(); ++i)
        {
            if (line[i] == '\\' && i + 1 < line.size())
                value += line[++i];
            else if (line[i] == '"')
            {
                closed = true;
                break;
            }
            else
                value += line[i];
        }
        // A value whose closing quote is missing is ignored.
        if (!closed)
            continue;
        std::string path;
        // For example, "$HOME/Docs" with home "/home/u/" gives "/home/u/Docs"; "$HOMEX" does not
        // match here and is dropped below as relative.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
        {
            // Without a home this line is skipped; an earlier good line still counts.
            if (!home || !*home)
                continue;
            path = WithoutTrailingSlash(home) + value.substr(5);
        }
        else if (!value.empty() && value[0] == '/')
            path = value;
        else
            continue;
        found = WithoutTrailingSlash(path);
        haveFound = true; // the last good line wins
    }
    return haveFound ? Wide(found) : String();
}

String GetDocumentsFolder()
{
    const std::string home = HomeFolder();
    const String config = GetUserAppDataFolder();
    if (!config.IsEmpty())
    {
        std::ifstream file(std::string(config.ToUTF8().GetData()) + "/user-dirs.dirs");
        if (file)
        {
            std::stringstream text;
            text << file.rdbuf();
            // When the file names no documents folder, the $HOME/Documents fallback below is used.
            const String documents = ParseUserDirsDocuments(text.str().c_str(), home.c_str());
            if (!documents.IsEmpty())
                return documents;
        }
    }
    if (home.empty())
        return String();
    return Wide(WithoutTrailingSlash(home) + "/Documents");
}

} // namespace VX::Platform
