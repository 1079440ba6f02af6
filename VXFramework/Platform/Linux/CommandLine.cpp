#include "VXFramework/Platform/CommandLine.h"

#include <mutex>

namespace VX::Platform
{

namespace
{

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::string& Stored()
{
    static std::string text;
    return text;
}

std::string Quoted(const std::string& argument)
{
    if (argument.find_first_of(" \t") == std::string::npos && !argument.empty())
        return argument;
    const size_t equals = argument.find('=');
    if (equals != std::string::npos && argument[0] == '-')
        return argument.substr(0, equals + 1) + "\"" + argument.substr(equals + 1) + "\"";
    return "\"" + argument + "\"";
}

} // namespace

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 0; i < argc; ++i)
    {
        if (!argv || !argv[i])
            break;
        if (i > 0)
            text += ' ';
        text += Quoted(argv[i]);
    }
    return text;
}

void SetCommandLineArguments(int argc, const char* const* argv)
{
    std::lock_guard<std::mutex> guard(Lock());
    Stored() = JoinCommandLine(argc, argv);
}

std::string GetCommandLine()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Stored();
}

} // namespace VX::Platform
