#pragma once

#include <string>
#include <vector>

// The program file of a name without '/' on the PATH given, from the first entry that may hold
// it: only absolute entries whose folders nobody but this user and root can write (from / down,
// the entry itself not even when sticky), and only a regular, executable file there that belongs
// to this user or root and nobody else can write. Empty when there is none; skipped says which
// entries were passed over and why, one a line.
std::string FindTrustedProgram(const std::string& name, const char* searchPath,
                               std::string* skipped = nullptr);

// Starts the program (looked up with FindTrustedProgram on $PATH unless it holds a '/') with the parameters
// as its arguments, never through a shell, and waits for it without a time limit. Returns its exit status;
// 128 + the signal's number when a signal ended it; the errno value when it could not be started (with a
// message on stderr); -1 when the wait failed.
int RunAndWait(const std::string& program, const std::vector<std::string>& parameters);
