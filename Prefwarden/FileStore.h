#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prefwarden
{

// Bounded reading and crash-safe replacing of whole files.
class FileStore
{
public:
    enum class ReadResult
    {
        Ok,
        Missing,
        TooLarge,
        Failed
    };

    // Only regular files are read; anything else (a folder, a pipe, a device) is Failed.
    static ReadResult Read(const std::string& path, std::size_t limit, std::string& data);
    // The file is the old or the new version at every moment, also across a crash.
    static bool WriteAtomic(const std::string& path, std::string_view data);
};

} // namespace prefwarden
