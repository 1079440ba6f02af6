/*
 * Text helpers for the launcher's command line: finding the first non-blank character, splitting a
 * parameter line into arguments, filling in the package path and joining argv back into one line.
 * InstallPackage runs SplitArguments before SubstituteMsiPath, so blanks in a substituted path
 * never split it.
 */
#include "Launcher/Common/CommandText.h"

namespace
{
constexpr std::string_view kMsiPathPlaceholder = "$MSIPATH";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

std::ptrdiff_t FindFirstNonBlank(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsBlank(text[i]))
            return static_cast<std::ptrdiff_t>(i);
    return -1;
}

std::vector<std::string> SplitArguments(std::string_view text)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : text)
    {
        // A quote toggles quoting and also marks an argument as started, so a lone "" still yields
        // an empty argument; e.g. a "b c"d gives a and b cd.
        if (c == '"')
        {
            quoted = !quoted;
            inArgument = true;
        }
        else if (IsBlank(c) && !quoted)
        {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        }
        else
        {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

std::vector<std::string> SubstituteMsiPath(std::vector<std::string> args, std::string_view path)
{
    for (std::string& arg : args)
    {
        std::size_t at = 0;
        while ((at = arg.find(kMsiPathPlaceholder, at)) != std::string::npos)
        {
            arg.replace(at, kMsiPathPlaceholder.size(), path);
            // Moving past the inserted text keeps a path that itself holds $MSIPATH from being
            // replaced again and again.
            at += path.size();
        }
    }
    return args;
}

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    // Starts at 1 to leave out argv[0], the program's name.
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}
