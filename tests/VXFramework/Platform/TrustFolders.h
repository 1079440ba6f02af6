// Folders for the trust checks' tests: made with the mode asked for, whatever the umask, in a
// temporary folder named without links (it may sit below one, as /tmp does on some systems).
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace trusttest
{

inline std::string RealPath(const std::string& path)
{
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// base/name, made with exactly mode.
inline std::string MakeFolder(const std::string& base, const std::string& name, mode_t mode)
{
    const std::string path = base + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
}

} // namespace trusttest
