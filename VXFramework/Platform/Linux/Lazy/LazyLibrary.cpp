#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"

#include <dlfcn.h>
#include <sys/mman.h>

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
// The last load that failed; under the loader's lock.
std::string g_lastFailure;
bool g_lastFailureForMemory = false;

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
        g_lastFailureForMemory = VX::Platform::IsOutOfMemoryLoadError(error);
        if (g_lastFailureForMemory)
            error += " (memory ran out)";
        g_lastFailure = error;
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

bool AreLazyLibrariesLoaded(int group)
{
    std::lock_guard<std::mutex> guard(LoadLock());
    for (int i = 0; i < g_libraryCount; ++i)
        if (g_libraries[i]->group == group && !IsLazyLibraryLoaded(*g_libraries[i]))
            return false;
    return true;
}

std::string GetLastLazyLoadFailure(bool* outOfMemory)
{
    std::lock_guard<std::mutex> guard(LoadLock());
    if (outOfMemory)
        *outOfMemory = g_lastFailureForMemory;
    return g_lastFailure;
}

bool IsShortOfMemory(size_t bytes)
{
    // Writable and private, as a library's data is: what an address-space limit and strict
    // overcommit both count.
    void* room =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return errno == ENOMEM;
    munmap(room, bytes);
    return false;
}

bool IsOutOfMemoryLoadError(const std::string& error)
{
    // The loader's texts (C locale: the program sets none) for an allocation or a mapping that failed.
    // A static TLS block that is full is no lack of memory, whatever its text says.
    if (error.find("static TLS") != std::string::npos)
        return false;
    static const char* const said[] = {"Cannot allocate memory", "out of memory"};
    for (const char* text : said)
        if (error.find(text) != std::string::npos)
            return true;
    static const char* const mapping[] = {"failed to map segment", "cannot map zero-fill pages",
                                          "cannot create shared object descriptor"};
    for (const char* text : mapping)
        if (error.find(text) != std::string::npos)
            return IsShortOfMemory();
    return false;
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
