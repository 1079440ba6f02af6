#pragma once

#include <string>

namespace VX::Platform
{

// The process command line as one UTF-8 text, as the application reads it: the arguments joined
// by single blanks, the program path first. An argument holding a blank or a tab is written with
// quotes: around the value after its first "=" when it has one ("-PATH=\"/a b/c\""), else around
// the whole argument. Set once by the entry routine.
void SetCommandLineArguments(int argc, const char* const* argv);
std::string GetCommandLine();

// The joined form of an argument vector (what SetCommandLineArguments stores).
std::string JoinCommandLine(int argc, const char* const* argv);

} // namespace VX::Platform
