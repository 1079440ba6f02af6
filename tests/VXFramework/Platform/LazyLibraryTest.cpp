// The loader behind the stub libraries: a first call binds its slot from the library it loads, a
// library that is not there is refused with the loader's reason, and a function the library lacks
// ends the program with a message naming both.
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"
#include "Support/Processes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{

// Names as the generated stubs lay them out: one blob, an offset each.
const char kNames[] = "zlibVersion\0fw_no_such_function\0";
const uint32_t kOffsets[] = {0, 12};

FwLazyLibrary MakeLibrary(const char* soname, void** slots)
{
    return FwLazyLibrary{soname, kNames, kOffsets, slots, 2, 0, nullptr};
}

TEST(LazyLibraryTest, FirstCallLoadsTheLibraryAndBindsTheSlot)
{
    void* slots[2] = {};
    FwLazyLibrary library = MakeLibrary("libz.so.1", slots);
    EXPECT_FALSE(VX::Platform::IsLazyLibraryLoaded(library));

    void* bound = FwLazyResolve(&library, 0);
    EXPECT_TRUE(VX::Platform::IsLazyLibraryLoaded(library));
    void* handle = dlopen("libz.so.1", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the library is in the process now";
    EXPECT_EQ(bound, dlsym(handle, "zlibVersion"));
    EXPECT_EQ(slots[0], bound) << "later calls go straight through the slot";
    EXPECT_EQ(slots[1], nullptr) << "only the called function is bound";
    // The function works through the address the stub would jump to.
    const auto version = reinterpret_cast<const char* (*)()>(bound);
    EXPECT_EQ(version()[0], '1');
    dlclose(handle);
}

TEST(LazyLibraryTest, MissingLibraryIsRefusedWithTheReason)
{
    void* slots[2] = {};
    FwLazyLibrary library = MakeLibrary("libfw-no-such-library.so.7", slots);
    std::string error;
    EXPECT_FALSE(VX::Platform::LoadLazyLibrary(library, error));
    EXPECT_NE(error.find("libfw-no-such-library.so.7"), std::string::npos) << error;
    EXPECT_FALSE(VX::Platform::IsLazyLibraryLoaded(library));
    const auto loaded = VX::Platform::GetLoadedLazyLibraries();
    EXPECT_EQ(std::find(loaded.begin(), loaded.end(), "libfw-no-such-library.so.7"), loaded.end());
}

// The loader's texts do not carry the system's error: a failure to map counts as memory that ran out
// only while memory is short; its own words for an allocation that failed always do.
TEST(LazyLibraryTest, AFailureToMapIsMemoryOnlyWhileMemoryIsShort)
{
    using VX::Platform::IsOutOfMemoryLoadError;
    EXPECT_FALSE(IsOutOfMemoryLoadError("libfoo.so.1: failed to map segment from shared object"));
    EXPECT_FALSE(
        IsOutOfMemoryLoadError("libfoo.so.1: cannot open shared object file: No such file or directory"));
    EXPECT_FALSE(IsOutOfMemoryLoadError("/tmp/libfoo.so.1: file too short"));
    EXPECT_FALSE(IsOutOfMemoryLoadError("libfoo.so.1: cannot allocate memory in static TLS block"));
    EXPECT_TRUE(IsOutOfMemoryLoadError(
        "libfoo.so.1: cannot create shared object descriptor: Cannot allocate memory"));

#ifdef FW_SANITIZED_BUILD
    GTEST_SKIP() << "the sanitizers' own mappings do not stand an address-space limit";
#endif
    // A child with a little more address space than it has mapped: 16 MiB cannot be had, 256 KiB can.
    const pid_t child = fork();
    if (child == 0)
    {
        unsigned long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t bytes = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 2 * 1024 * 1024;
        const rlimit limit{bytes, bytes};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        int result = 0;
        result |= VX::Platform::IsShortOfMemory() ? 0 : 1;
        result |= VX::Platform::IsShortOfMemory(256 * 1024) ? 2 : 0;
        result |= IsOutOfMemoryLoadError("libfoo.so.1: failed to map segment from shared object") ? 0 : 4;
        _exit(result);
    }
    int status = 0;
    ASSERT_TRUE(TestSupport::WaitForChild(child, &status)) << "the child hung; it was ended";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: 16 MiB could be mapped; 2: 256 KiB could not; 4: the failure "
                                         "to map was not put down to memory; 10: no limit could be set";
}

using LazyLibraryDeathTest = testing::Test;

TEST_F(LazyLibraryDeathTest, ACallThatCannotBeBoundEndsTheProgramNamingLibraryAndFunction)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    void* slots[2] = {};
    FwLazyLibrary present = MakeLibrary("libz.so.1", slots);
    EXPECT_DEATH(FwLazyResolve(&present, 1), "libz.so.1 is needed for fw_no_such_function");
    FwLazyLibrary missing = MakeLibrary("libfw-no-such-library.so.7", slots);
    EXPECT_DEATH(FwLazyResolve(&missing, 0), "libfw-no-such-library.so.7 is needed for zlibVersion");
}

} // namespace
