#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{

// Every stub library the program links registers itself before main; a handful at most.
constexpr int kMaxLibraries = 16;
FwLazyLibrary* g_libraries[kMaxLibraries];
int g_libraryCount = 0;

std::mutex& LoadLock()
{
    static std::mutex lock;
    return lock;
}

bool LoadLocked(FwLazyLibrary& library, std::string& error)
{
    if (__atomic_load_n(&library.handle, __ATOMIC_ACQUIRE))
        return true;
    // Global, as a library linked at start would be: what it loads in turn may look its symbols up.
    void* handle = dlopen(library.soname, RTLD_LAZY | RTLD_GLOBAL);
    if (!handle)
    {
        const char* reason = dlerror();
        error = reason ? reason : std::string(library.soname) + ": cannot be loaded";
        return false;
    }
    __atomic_store_n(&library.handle, handle, __ATOMIC_RELEASE);
    return true;
}

} // namespace

extern "C" void FwLazyRegister(FwLazyLibrary* library)
{
    // Runs before main, on one thread.
    if (g_libraryCount < kMaxLibraries)
        g_libraries[g_libraryCount++] = library;
}

extern "C" void* FwLazyResolve(FwLazyLibrary* library, uint32_t index)
{
    const char* name = library->names + library->offsets[index];
    std::string error;
    {
        std::lock_guard<std::mutex> guard(LoadLock());
        if (LoadLocked(*library, error))
        {
            void* address = __atomic_load_n(&library->slots[index], __ATOMIC_ACQUIRE);
            if (!address)
            {
                address = dlsym(library->handle, name);
                if (address)
                {
                    __atomic_store_n(&library->slots[index], address, __ATOMIC_RELEASE);
                    return address;
                }
                const char* reason = dlerror();
                error = reason ? reason : std::string(library->soname) + " has no " + name;
            }
            else
                return address;
        }
    }
    // Nothing can be returned in place of the function: the call cannot go on.
    std::fprintf(stderr, "%s: %s is needed for %s and cannot be used: %s\n", program_invocation_short_name,
                 library->soname, name, error.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace VX::Platform
{

bool LoadLazyLibrary(FwLazyLibrary& library, std::string& error)
{
    std::lock_guard<std::mutex> guard(LoadLock());
    return LoadLocked(library, error);
}

bool LoadLazyLibraries(int group, std::string& error)
{
    std::lock_guard<std::mutex> guard(LoadLock());
    for (int i = 0; i < g_libraryCount; ++i)
        if (g_libraries[i]->group == group && !LoadLocked(*g_libraries[i], error))
            return false;
    return true;
}

bool IsLazyLibraryLoaded(const FwLazyLibrary& library)
{
    return __atomic_load_n(&library.handle, __ATOMIC_ACQUIRE) != nullptr;
}

std::vector<std::string> GetLoadedLazyLibraries()
{
    std::vector<std::string> loaded;
    std::lock_guard<std::mutex> guard(LoadLock());
    for (int i = 0; i < g_libraryCount; ++i)
        if (IsLazyLibraryLoaded(*g_libraries[i]))
            loaded.emplace_back(g_libraries[i]->soname);
    return loaded;
}

} // namespace VX::Platform
