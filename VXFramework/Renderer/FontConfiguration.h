#pragma once

#include <string>

namespace VX
{

// Makes the program's own fontconfig configuration the current one, once; every font look-up (the
// renderers' faces, the system font, the GL catalogue) calls it first, and the window's start-up
// calls it before anything draws, so that neither cairo nor anything else loads fontconfig's
// default configuration before it.
//
// It is the system's configuration (FONTCONFIG_FILE, else fonts.conf) with two changes. A cache
// folder of this process's own comes first among the cache folders. fontconfig reads each font
// folder's cache from whichever cache folder holds a valid one, but writes a cache it made (after a
// scan, because it found none or could not read one, as when memory runs out) into the first cache
// folder it can write to. Without this, a program that runs as root and short of memory replaces
// the machine's caches (/var/cache/fontconfig) with the empty ones its failed scan made, and every
// program then draws with a fallback font. The folder is made fresh (mode 0700) in the first of
// $XDG_RUNTIME_DIR, $TMPDIR and /tmp that passes the check from / down, and removed on every ending
// but SIGKILL (the exit handlers, and Platform::RunEndingCleanup before _exit and in the signal
// handlers). When none can be made, /dev/null comes first instead: what a scan finds is kept nowhere.
// The configuration is never rescanned (that would load the default one in its place).
//
// And the user's part of it (what fontconfig finds through HOME and the XDG folders) counts only
// where nobody but this user and root can change what fontconfig reads. The folders it hangs from
// (HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME) and then each part get the settings
// folder's check (OpenStorageFolder; a folder not there yet, by the nearest one above it): the font
// folders (~/.fonts, $XDG_DATA_HOME/fonts) with every folder below them that a scan reaches (links
// followed as OpenStorageFolder follows them, to 32 deep); the snippet folders (~/.fonts.conf.d,
// $XDG_CONFIG_HOME/fontconfig/conf.d) and the files fontconfig loads from them; the cache folders.
// The configuration files (~/.fonts.conf, $XDG_CONFIG_HOME/fontconfig/fonts.conf) get
// IsFileBeyondOthersReach. So root started with another user's HOME or XDG folders (sudo -E, su
// without -) neither reads their configuration nor scans their font files, nor reads a part of its
// own that anyone may change. What is refused is said once on stderr; fontconfig is then told to
// find nothing of the user's itself, and the parts that pass are added after the system's
// configuration.
//
// False when memory ran out (fontconfig is not even started with less than a few megabytes to
// spare: it crashes when it runs out while reading its configuration): the caller then does without
// fontconfig, and the next call tries again. When the configuration cannot be read, fontconfig's
// own fallback configuration is used, after the same first cache folder. Either that or a private
// folder that cannot be made is said on stderr with the reason.
bool UseProgramFontConfiguration();

// What UseProgramFontConfiguration said on stderr of the user's font folders it refused, one line
// each, for the debug log; cleared by the call.
std::string TakeFontConfigurationNotices();

// The private cache folder of the current configuration; empty when there is none.
std::string GetProgramFontCacheFolder();

} // namespace VX
