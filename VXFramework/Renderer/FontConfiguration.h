#pragma once

#include <string>

namespace VX
{

// Makes the program's own fontconfig configuration the current one, once; every font look-up (the
// renderers' faces, the system font, the GL catalogue) calls it first, and the window's start-up
// calls it before anything draws, so that neither cairo nor anything else loads fontconfig's
// default configuration before it.
//
// It is the system's configuration (FONTCONFIG_FILE, else fonts.conf) with one change: a cache
// folder of this process's own comes first among the cache folders. fontconfig reads each font
// folder's cache from whichever cache folder holds a valid one, but writes a cache it made (after a
// scan, because it found none or could not read one, as when memory runs out) into the first cache
// folder it can write to. Without this, a program that runs as root and short of memory replaces
// the machine's caches (/var/cache/fontconfig) with the empty ones its failed scan made, and every
// program then draws with a fallback font. The folder is made fresh (mode 0700) in the first of
// $XDG_RUNTIME_DIR, $TMPDIR and /tmp that passes the check from / down, and removed when the program
// ends. The configuration is never rescanned
// (that would load the default one in its place).
//
// False when memory ran out (fontconfig is not even started with less than a few megabytes to
// spare: it crashes when it runs out while reading its configuration): the caller then does without
// fontconfig, and the next call tries again. When no private folder can be made, or the
// configuration cannot be read, fontconfig's default configuration is used and the reason is said
// on stderr.
bool UseProgramFontConfiguration();

// The private cache folder of the current configuration; empty when there is none.
std::string GetProgramFontCacheFolder();

} // namespace VX
