// One environment variable, empty when it is not set.
#pragma once

#include <cstdlib>
#include <string>

namespace VX::Platform
{

inline std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace VX::Platform
