/*
 * Answers whether the system runs 64-bit programs. It checks a forced value from the environment
 * first, then the build's own pointer size, then the kernel's machine name from uname.
 */
#include "Launcher/Common/Bitness.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <sys/utsname.h>

int Is64BitSystem(bool& is64)
{
    // An empty value counts as unset, so detection goes on below.
    if (const char* forced = std::getenv("OXBRIM_SYSTEM_BITS"); forced != nullptr && forced[0] != '\0')
    {
        std::string_view bits = forced;
        if (bits != "32" && bits != "64")
            return EINVAL;
        is64 = bits == "64";
        return 0;
    }
    if constexpr (sizeof(void*) == 8)
    {
        is64 = true;
        return 0;
    }
    // A 32-bit build may still run on a 64-bit kernel.
    struct utsname names;
    if (::uname(&names) != 0)
        return errno;
    std::string_view machine = names.machine;
    // Any machine name not in this list, such as i686, gives false.
    is64 = machine == "x86_64" || machine == "aarch64" || machine == "aarch64_be" || machine == "ppc64" ||
           machine == "ppc64le" || machine == "s390x" || machine == "riscv64" || machine == "mips64" ||
           machine == "loongarch64" || machine == "sparc64";
    return 0;
}
