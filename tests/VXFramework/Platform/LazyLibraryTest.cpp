// The loader behind the stub libraries: a first call binds its slot from the library it loads, a
// library that is not there is refused with the loader's reason, and a function the library lacks
// ends the program with a message naming both.
#include "VXFramework/Platform/Linux/Lazy/LazyLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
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
