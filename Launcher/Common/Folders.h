#pragma once

#include "Launcher/Common/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// Where temporary folders go: $TMPDIR when it is an absolute path, else /tmp.
std::string GetTempFolderBase();

// The machine-wide data folder: $VX_COMMON_APPDATA when set, else /var/lib.
std::string GetCommonAppDataFolder();

// Why another local user could change what is in the folder, as a phrase; empty when nobody can.
// The folder must belong to this user or root, and nobody else may write to it. With allowSticky,
// a sticky folder that others may write to (like /tmp) passes: nobody removes or renames there
// what is not theirs, so what we keep in it stays ours as long as it is private itself.
std::string FolderRefusal(const struct stat& st, bool allowSticky);

// What OpenCheckedFolder refused, when it refused a folder.
struct SFolderRefusal
{
    std::string folder;    // the refused folder, its path without links
    std::string why;       // FolderRefusal's phrase
    bool isTarget = false; // the refused folder is the one asked for, not one above it
};

// Opens the folder at path by walking from / one folder at a time, each opened below the one
// before it, and checks every folder on the way with FolderRefusal (sticky exception): once all
// pass, nobody but this user and root can rename, replace or re-point anything on the path, so a
// path beneath it handed to another program reaches what we checked. Links are followed as they
// are met; resolved is the path without them, the one to hand on. With create, missing folders are
// made (mode 0755). 0 or an errno value (EPERM: a folder was refused, refusal says which and why).
int OpenCheckedFolder(const std::string& path, bool create, CFileDescriptor& folder, std::string& resolved,
                      SFolderRefusal& refusal);

// Opens the folder `name` below parentFd, creating it when missing, without following a link. An
// existing folder must pass FolderRefusal without the sticky exception, as otherwise another local
// user could swap what is written there before it is used. 0 or an errno value; when the folder is
// refused (EPERM, a link or no folder: ENOTDIR) refusal says why.
int OpenPrivateFolder(int parentFd, const std::string& name, CFileDescriptor& folder, std::string& refusal);
