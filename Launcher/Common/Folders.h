#pragma once

#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <string>
#include <sys/stat.h>

// Where temporary folders go: $TMPDIR when it is an absolute path, else /tmp.
std::string GetTempFolderBase();

// The machine-wide data folder: $VX_COMMON_APPDATA when set, else /var/lib.
std::string GetCommonAppDataFolder();

// Opens the folder `name` below parentFd, creating it when missing, without following a link. An
// existing folder must pass FolderRefusal without the sticky exception, as otherwise another local
// user could swap what is written there before it is used. 0 or an errno value; when the folder is
// refused (EPERM, a link or no folder: ENOTDIR) refusal says why.
int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder, std::string& refusal);
