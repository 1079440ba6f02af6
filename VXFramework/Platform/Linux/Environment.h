// One environment variable as the caller gave it, empty when it was not set: the program's own
// folders are checked, and named in its messages, as given (the process's environment may have
// been made sound since, for the libraries).
#pragma once

#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <string>

namespace VX::Platform
{

inline std::string Environment(const char* name)
{
    return CallerEnvironment(name);
}

} // namespace VX::Platform
