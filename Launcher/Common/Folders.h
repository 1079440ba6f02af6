#pragma once

#include "Launcher/Common/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// Where temporary folders go: $TMPDIR when it is an absolute path, else /tmp.
std::string GetTempFolderBase();

// The machine-wide data folder: $VX_COMMON_APPDATA when set, else /var/lib.
std::string GetCommonAppDataFolder();

// Creates the folder and its missing parents (mode 0755). 0 or an errno value.
int CreateFolderPath(const std::string& path);

// Why another local user could change what is in the folder, as a phrase; empty when nobody can.
// The folder must belong to this user or root, and nobody else may write to it. With allowSticky,
// a sticky folder that others may write to (like /tmp) passes: nobody removes or renames there
// what is not theirs, so what we keep in it stays ours as long as it is private itself.
std::string FolderRefusal(const struct stat& st, bool allowSticky);

// Creates the base folder when missing, resolves its links and opens the folder they lead to,
// which must pass FolderRefusal with the sticky exception. resolved is its path without links:
// a link another user may replace later must not decide where the package is read from.
// 0 or an errno value (EPERM: refused, and refusal says why).
int OpenBaseFolder(const std::string& path, CFileDescriptor& folder, std::string& resolved,
                   std::string& refusal);

// Opens the folder `name` below parentFd, creating it when missing, without following a link. An
// existing folder must pass FolderRefusal without the sticky exception, as otherwise another local
// user could swap what is written there before it is used. 0 or an errno value; when the folder is
// refused (EPERM, a link or no folder: ENOTDIR) refusal says why.
int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder, std::string& refusal);
