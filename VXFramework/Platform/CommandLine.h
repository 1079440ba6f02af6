#pragma once

#include <string>
#include <vector>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX::Platform
{

// The process command line as one text, as the application reads it: the arguments joined by
// single blanks, the program path first. Each argument is decoded on its own; bytes that are not
// UTF-8 become U+FFFD there and never reach another argument. An argument holding a blank or a tab
// (or an empty one) is written with quotes: around the value after its first "=" when it has one
// ("-PATH=\"/a b/c\""), else around the whole argument. A double quote or a backslash inside an
// argument is written with a backslash before it, so SplitCommandLine gives the arguments back.
// Set once by the entry routine.
void SetCommandLineArguments(int argc, const char* const* argv);
// The stored line in UTF-8 (always well-formed) and in UTF-16.
std::string GetCommandLine();
String GetCommandLineText();

// The joined form of an argument vector (what SetCommandLineArguments stores), in UTF-8.
std::string JoinCommandLine(int argc, const char* const* argv);
// One argument's bytes as UTF-16; what is not UTF-8 becomes U+FFFD, one for each such byte.
String DecodeArgument(const char* utf8);
// The arguments of a joined line: blanks separate them outside quotes, quotes group and are
// dropped, a backslash before a quote or a backslash makes that character literal.
std::vector<String> SplitCommandLine(const String& line);

// The one option parser. An option begins with "-" and is matched against whole arguments in any
// letter case: a flag ("-SILENT") is an argument equal to it; a value option ends in "=" or ":"
// ("-DEVICE_PID=") and is an argument that begins with it, the rest of the argument being its
// value (one pair of enclosing double quotes removed; the case kept). The first matching argument
// counts. False, and an empty value, when the option is absent or not an option.
bool FindCommandLineOption(const String& line, const String& option, String& value);
bool HasCommandLineOption(const String& line, const char16_t* flag);

} // namespace VX::Platform
