// XML_ParserCreate written out so that an expat that cannot be loaded (memory ran out, say) fails the
// way expat itself does when it cannot make a parser: the document is not read and the caller goes
// on with its failure, where the stub would end the program. Every other expat function is only
// called with a parser, so through its stub once expat is there.
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"

#include <dlfcn.h>
#include <expat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

extern "C" FwLazyLibrary fw_lazy_expat_library;

extern "C" XML_Parser XML_ParserCreate(const XML_Char* encoding)
{
    std::string error;
    if (!VX::Platform::LoadLazyLibrary(fw_lazy_expat_library, error))
    {
        // Said once: the reader that asked reports only that its document could not be read.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            std::fprintf(stderr, "%s: the built-in documents cannot be read: %s\n",
                         program_invocation_short_name, error.c_str());
        return nullptr;
    }
    static decltype(&::XML_ParserCreate) cached = nullptr;
    auto real = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
    if (!real)
    {
        real = reinterpret_cast<decltype(&::XML_ParserCreate)>(
            dlsym(fw_lazy_expat_library.handle, "XML_ParserCreate"));
        __atomic_store_n(&cached, real, __ATOMIC_RELEASE);
    }
    return real ? real(encoding) : nullptr;
}
