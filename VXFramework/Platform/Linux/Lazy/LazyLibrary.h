#pragma once

// Libraries the program calls but loads only when it first needs them: the window's (SDL2, X11,
// cairo, fontconfig, FreeType) and OpenGL's. A road that never opens a window then never maps
// them, nor pays for their relocations and constructors.
//
// cmake/FwLazyLibrary.cmake gives each such library a stub: one entry point per function the
// library exports, with the function's own name, that jumps through a slot; an empty slot loads
// the library, looks the name up and fills the slot. Call sites do not change. A library that
// cannot be loaded at a first call ends the program with a message naming it, so the roads that
// can fail cleanly load their libraries first (LoadLazyLibraries).

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // The groups a start-up loads together ahead of their first calls.
    enum
    {
        FwLazyGroupWindow = 1,
        FwLazyGroupOpenGL = 2,
    };

    typedef struct FwLazyLibrary
    {
        const char* soname;
        // The function names, each ended by a zero, and where each starts.
        const char* names;
        const uint32_t* offsets;
        // The bound addresses, zero until bound; read by the stubs without a lock.
        void** slots;
        uint32_t count;
        int group;
        // The library's handle once loaded; written under the loader's lock.
        void* handle;
    } FwLazyLibrary;

    // Called by each stub object when the program starts, so a group's start-up knows its libraries.
    void FwLazyRegister(FwLazyLibrary* library);
    // The address of a library's function, loading the library first; called from the stubs. Ends the
    // program when the library or the function is missing.
    void* FwLazyResolve(FwLazyLibrary* library, uint32_t index);

#ifdef __cplusplus
}

#include <cstddef>
#include <string>
#include <vector>

namespace VX::Platform
{

// Loads the library (once); false with the loader's reason when it cannot be loaded (a reason that
// ends in " (memory ran out)" when it could not be mapped for lack of memory).
bool LoadLazyLibrary(FwLazyLibrary& library, std::string& error);
// Loads every linked library of the group; false with the reason of the first that fails.
bool LoadLazyLibraries(int group, std::string& error);
bool IsLazyLibraryLoaded(const FwLazyLibrary& library);
// Whether every linked library of the group is loaded.
bool AreLazyLibrariesLoaded(int group);
// The reason of the last load that failed (empty when none has); outOfMemory says whether it failed
// for lack of memory.
std::string GetLastLazyLoadFailure(bool* outOfMemory = nullptr);

// Whether the process is short of memory now: the given number of bytes (by default more than any
// library the program loads maps) cannot be mapped. The loader's texts do not carry the system's
// error ("failed to map segment from shared object" is also what a library on a noexec mount
// gives), so a failure to map is put down to memory only when this holds.
bool IsShortOfMemory(size_t bytes = 16u * 1024 * 1024);
// Whether the loader's reason for a library that could not be loaded is lack of memory.
bool IsOutOfMemoryLoadError(const std::string& error);
// The sonames of the linked lazy libraries that are loaded now.
std::vector<std::string> GetLoadedLazyLibraries();

} // namespace VX::Platform
#endif
