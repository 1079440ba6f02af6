#pragma once

#include "Launcher/Common/FileDescriptor.h"

#include <string>

// Where temporary folders go: $TMPDIR when it is an absolute path, else /tmp.
std::string GetTempFolderBase();

// The machine-wide data folder: $VX_COMMON_APPDATA when set, else /var/lib.
std::string GetCommonAppDataFolder();

// Creates the folder and its missing parents (mode 0755). 0 or an errno value.
int CreateFolderPath(const std::string& path);

// Opens the folder `name` below parentFd, creating it when missing, without following a link. An
// existing folder must belong to this user (or root) and be writable by nobody else, as otherwise
// another local user could swap what is written there before it is used. 0 or an errno value
// (EPERM: the folder is not private).
int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder);
