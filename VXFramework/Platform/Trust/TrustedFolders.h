#pragma once

#include "VXFramework/Platform/Trust/FileDescriptor.h"

#include <string>
#include <sys/stat.h>

// The one check of what another local user could change, shared by the updater and the launcher:
// folders checked from / down, and programs started only from folders nobody else can write.
// Plain C++ and POSIX; it links nothing.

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
    int error = 0;         // IsSoundFolder: the errno value when the folder could not be checked at all
};

// Opens the folder at path by walking from / one folder at a time, each opened below the one
// before it, and checks every folder on the way with FolderRefusal (sticky exception): once all
// pass, nobody but this user and root can rename, replace or re-point anything on the path, so a
// path beneath it handed to another program reaches what we checked. Links are followed as they
// are met, only links of this user or root (in a sticky folder another user's link is theirs to
// aim); resolved is the path without them, the one to hand on. With create, missing folders are
// made (createMode, narrowed by the umask), each only below a folder that passed. 0 or an errno
// value (EPERM: a folder or link was refused, refusal says which and why).
int OpenCheckedFolder(const std::string& path, bool create, CFileDescriptor& folder, std::string& resolved,
                      SFolderRefusal& refusal, mode_t createMode = 0755);

// The folder the program keeps files of its own in (the settings, the main window's place):
// OpenCheckedFolder, and the folder itself may not be sticky either, so that nobody else can add,
// remove or rename a file in it. The one check for every such file, read or written.
int OpenStorageFolder(const std::string& path, bool create, mode_t createMode, CFileDescriptor& folder,
                      std::string& resolved, SFolderRefusal& refusal);

// The program file of a name without '/' on the PATH given, from the first entry that may hold
// it: only absolute entries whose folders nobody but this user and root can write (from / down,
// the entry itself not even when sticky), and only a regular, executable file there that belongs
// to this user or root and nobody else can write. Empty when there is none; skipped says which
// entries were passed over and why, one a line.
std::string FindTrustedProgram(const std::string& name, const char* searchPath,
                               std::string* skipped = nullptr);

// Whether a PATH entry is one FindTrustedProgram looks in: an absolute folder that nobody but this
// user and root can write (from / down, the entry itself not even when sticky). When not, why says
// why (empty when the folder is not there).
bool IsTrustedProgramFolder(const std::string& entry, std::string& why);

// A PATH for a program that looks name up itself: the entries of searchPath nobody but this user and
// root can write, in order, leaving out those before FindTrustedProgram's where name is but may not
// be trusted; "/dev/null" when none is left.
std::string TrustedSearchPath(const std::string& name, const char* searchPath);

// The file to start for program: a path as it stands, a bare name as FindTrustedProgram finds it on
// $PATH. Empty when there is none; why then names the program and each PATH entry passed over.
std::string TrustedProgramFile(const std::string& program, std::string& why);

// Whether nobody but this user and root can change what is in the folder at path (OpenStorageFolder's
// check); a folder not there yet passes when the nearest one above it that is there does. When not,
// refusal says which folder and why.
bool IsSoundFolder(const std::string& path, SFolderRefusal& refusal);

// Whether no other local user can replace or change the file at path: it and every folder its path
// is looked up in (links followed) belong to root or this user, and nobody else may write them, but
// for sticky folders where the entry is root's or ours. When not, why goes to problem.
bool IsFileBeyondOthersReach(const std::string& path, std::string& problem);
