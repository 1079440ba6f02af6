#pragma once

#include "VXFramework/Platform/Trust/TrustedFolders.h"

#include <string>
#include <vector>

// Starts the program (looked up with FindTrustedProgram on $PATH unless it holds a '/') with the parameters
// as its arguments, never through a shell, and waits for it without a time limit. Returns its exit status;
// 128 + the signal's number when a signal ended it; the errno value when it could not be started (with a
// message on stderr); -1 when the wait failed.
int RunAndWait(const std::string& program, const std::vector<std::string>& parameters);
