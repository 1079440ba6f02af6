#pragma once

#include "VXFramework/Utilities/Storage/String.h"

namespace VX::Platform
{

// The base folders of the application's folder ids. Each returns a path without a trailing
// separator, or the empty string when the system cannot say. None creates anything.

// The folder of the running program (/proc/self/exe).
String GetProgramFolder();
// The machine-wide data folder: $VX_COMMON_APPDATA, else /var/lib.
String GetCommonAppDataFolder();
// The user's data folder: $XDG_CONFIG_HOME, else $HOME/.config.
String GetUserAppDataFolder();
// The user's documents folder: XDG_DOCUMENTS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (with
// "$HOME" expanded), else $HOME/Documents.
String GetDocumentsFolder();

// The documents folder named by the text of a user-dirs.dirs file; empty when it names none.
// A value must be "$HOME/..." or an absolute path; other values are ignored, as xdg-user-dir does.
String ParseUserDirsDocuments(const char* fileText, const char* home);

} // namespace VX::Platform
