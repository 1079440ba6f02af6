#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Index of the first character that is neither a blank nor a tab, -1 when there is none.
std::ptrdiff_t FindFirstNonBlank(std::string_view text);

// Splits a parameter line into arguments: blanks and tabs separate them; double quotes keep blanks
// inside one argument and are dropped ("" gives an empty argument). Backslashes are plain
// characters, as in the Windows paths such lines carry.
std::vector<std::string> SplitArguments(std::string_view text);

// Puts the package path in place of every "$MSIPATH" inside each argument. The path is inserted
// after splitting and never read again, so whatever it holds it stays inside its one argument.
std::vector<std::string> SubstituteMsiPath(std::vector<std::string> args, std::string_view path);

// The one-line command line that the switches are read from: the arguments behind the program's
// name, joined by single blanks.
std::string JoinCommandLine(int argc, const char* const* argv);
