// SDL's gates short of memory: when the window's libraries cannot be loaded because nothing can be
// allocated any more, SDL_Init fails with the reason SDL_GetError then gives, and the process goes
// on. SDL's own error setter cannot be used there: on a thread that has no error buffer yet it
// allocates one, and its failure to do so sets an error again, without end.
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "Support/Processes.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// SDL's allocations, all failing: SDL has run out of memory.
void* NoMalloc(size_t)
{
    return nullptr;
}
void* NoCalloc(size_t, size_t)
{
    return nullptr;
}
void* NoRealloc(void*, size_t)
{
    return nullptr;
}

TEST(SdlLibraryShortOfMemory, AWindowThatCannotLoadItsLibrariesFailsSdlInitWithItsReason)
{
#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' own mappings do not stand an address-space limit";
#endif
    if (VX::Platform::AreLazyLibrariesLoaded(FwLazyGroupWindow))
        GTEST_SKIP() << "the window's libraries are loaded already in this process";
    const pid_t child = fork();
    if (child == 0)
    {
        // SDL itself is loaded; the rest of the window's libraries are not.
        if (SDL_SetHint("FW_TEST_HINT", "1") != SDL_TRUE)
            _exit(10);
        int result = 11;
        // A thread of its own: SDL has no error buffer for it yet.
        std::thread thread(
            [&result]
            {
                // Little more address space than is mapped: the libraries cannot be mapped, the
                // loader's reason can still be written.
                unsigned long pages = 0;
                if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
                {
                    if (std::fscanf(statm, "%lu", &pages) != 1)
                        pages = 0;
                    std::fclose(statm);
                }
                const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 256 * 1024;
                const rlimit limit{bytes, bytes};
                if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
                    return;
                SDL_free_func sdlFree = nullptr;
                SDL_GetMemoryFunctions(nullptr, nullptr, nullptr, &sdlFree);
                SDL_SetMemoryFunctions(NoMalloc, NoCalloc, NoRealloc, sdlFree);
                const int init = SDL_Init(SDL_INIT_VIDEO);
                const char* error = SDL_GetError();
                const bool said = error != nullptr && std::strstr(error, "memory ran out") != nullptr;
                result = init == -1 && said ? 0 : init != -1 ? 12 : 13;
                if (result == 13)
                    std::fprintf(stderr, "SDL_GetError: %s\n", error ? error : "(null)");
            });
        thread.join();
        _exit(result);
    }
    int status = 0;
    ASSERT_TRUE(TestSupport::WaitForChild(child, &status)) << "the child hung; it was ended";
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status))
        << "10: SDL could not be loaded; 11: no limit could be set; 12: SDL_Init succeeded short of memory; "
           "13: SDL_GetError did not say that memory ran out";
}

} // namespace
