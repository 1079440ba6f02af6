#include "App/Application.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/Trust/TrustedEnvironment.h"

#include <cstdio>
#include <exception>
#include <malloc.h>
#include <new>

#include <pthread.h>

#include <sys/mman.h>
#include <unistd.h>

namespace
{

// The window road at its busiest holds about 15 (the file dialog a few more); the rest is room.
constexpr unsigned long MinimumDescriptors = 32;

constexpr size_t ThreadStackSize = 1024 * 1024;

// What the program's static objects and the way to main's handlers take, with room to spare.
constexpr size_t StartingRoom = 1024 * 1024;

// Runs before the program's own static objects are made (the first priority a program may use). Short
// of memory there, an allocation that fails cannot even raise its exception (the C++ library's reserve
// for that is gone too) and the program would abort; so it ends here, saying why. Nothing was touched.
__attribute__((constructor(101))) void EnsureStartingRoom()
{
    void* room = mmap(nullptr, StartingRoom, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED)
    {
        munmap(room, StartingRoom);
        return;
    }
    static const char text[] =
        "flashwright: the start-up failed: memory ran out (the address space left, ulimit -v, "
        "is too small to start); nothing was done\n";
    (void)!write(STDERR_FILENO, text, sizeof(text) - 1);
    _exit(VX::ExitCodeStartupFailure);
}

int Run(int argc, char** argv)
{
    // One heap for every thread. A thread's own heap reserves 64 MB of address space up front:
    // under an address-space limit (ulimit -v) that reservation fails and every allocation of the
    // update's worker then asks the system for memory anew, which made a run dozens of times
    // slower, and ran it out of memory sooner. The program has a few threads, rarely allocating at
    // once.
    mallopt(M_ARENA_MAX, 1);
    // The program's threads (the device search, the update's worker, the window's helpers) run
    // shallow code: 1 MB of stack each, not the main thread's 8 MB, which under an address-space
    // limit left too little for the window to open at all.
    pthread_attr_t threads;
    if (pthread_attr_init(&threads) == 0)
    {
        if (pthread_attr_setstacksize(&threads, ThreadStackSize) == 0)
            pthread_setattr_default_np(&threads);
        pthread_attr_destroy(&threads);
    }
    // Before anything is opened: a closed stderr would hand its number to the first file opened
    // (the single-instance lock), which would then receive the log.
    if (!VX::Platform::OpenStandardDescriptors())
    {
        std::fputs("flashwright: descriptors 0 to 2 cannot be opened on /dev/null; nothing was done\n",
                   stderr);
        return VX::ExitCodeStartupFailure;
    }
    // Before a library reads the environment: root started with another user's (sudo -E, su -m)
    // lets their HOME, XDG folders, fontconfig and compose files reach neither the libraries nor
    // the programs it starts. A private home made for it goes with every ending of the program.
    MakeProcessEnvironmentSound();
    if (!GetPrivateHome().empty())
        VX::Platform::SetEndingCleanup(&RemovePrivateHome);
    // Every road needs a few dozen descriptors (libraries, the locks, the device, the display);
    // short of them, a start-up that fails half-way (or a window library that cannot be loaded)
    // would end without saying why.
    unsigned long limit = 0;
    if (!VX::Platform::EnsureDescriptorLimit(MinimumDescriptors, limit))
    {
        std::fprintf(
            stderr,
            "flashwright: at most %lu files may be open (ulimit -n), and the program needs %lu; nothing "
            "was done\n",
            limit, MinimumDescriptors);
        return VX::ExitCodeStartupFailure;
    }
    // A log reader that stops reading must not stall an update in a write.
    VX::Platform::MakeStderrNonBlocking();
    // The factory reads the built-in skins and string tables at start-up; the application object
    // then holds it.
    const VX::RCPtr<VX::LControlFactory> factory = LApplication::CreateControlFactory();
    return VX::FrameworkWinMain<LApplication>(argc, argv, -1, factory);
}

} // namespace

int main(int argc, char** argv)
{
    // The application's start-up and run catch their own failures; what is made before them (the
    // factory, the application template, the debug log's set-up) may still fail, for lack of memory
    // above all, and so may the report of a failed start-up itself.
    try
    {
        return Run(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("flashwright: the start-up failed: memory ran out\n", stderr);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "flashwright: the start-up failed: %s\n", error.what());
    }
    catch (...)
    {
        std::fputs("flashwright: the start-up failed\n", stderr);
    }
    return VX::ExitCodeStartupFailure;
}
