/*
 * Replaces every global operator new and delete of the test program with versions that count each
 * allocation on the calling thread and make one chosen allocation fail, or every one from it on.
 * FailAt arms the thread's counter, each new form asks ShouldFail before taking memory from malloc
 * or posix_memalign, and Stop disarms it. The throwing forms raise std::bad_alloc on a chosen
 * failure and the nothrow forms return null. Every delete form hands its block to free.
 */
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace OutOfMemoryTest
{

namespace
{

struct State
{
    bool armed = false;
    bool persistent = false;
    bool failed = false;
    // One-based: count is raised before the comparison, so FailAt(1, ...) fails the very first
    // allocation after arming.
    int64_t failAt = 0;
    int64_t count = 0;
};

// Plain data: usable by operator new before and after anything else of the thread exists.
thread_local State t_state;

bool ShouldFail()
{
    State& state = t_state;
    if (!state.armed)
        return false;
    ++state.count;
    // With failAt 3: allocations 1 and 2 succeed and 3 fails; with persistent, 4, 5 and later fail
    // too. failed stays set until the next FailAt.
    if (state.count == state.failAt || (state.persistent && state.count > state.failAt))
    {
        state.failed = true;
        return true;
    }
    return false;
}

void* Allocate(std::size_t size, std::size_t alignment)
{
    // Zero is made one so that malloc returns a real block, which operator new must give even for
    // a zero-size request.
    if (size == 0)
        size = 1;
    // The plain forms pass alignment 0, which always lands here; malloc's blocks already suit any
    // fundamental alignment.
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* block = nullptr;
    // posix_memalign's blocks are released with free, so every delete form can use free whatever
    // the alignment.
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment)
{
    // A failure from malloc itself also throws here, but it does not set failed.
    if (ShouldFail())
        throw std::bad_alloc();
    if (void* block = Allocate(size, alignment))
        return block;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept
{
    if (ShouldFail())
        return nullptr;
    return Allocate(size, alignment);
}

} // namespace

void FailingAllocation::FailAt(int64_t n, bool persistent)
{
    // Resets count and failed as well, so each run counts from zero.
    t_state = State{true, persistent, false, n, 0};
}

int64_t FailingAllocation::Stop()
{
    t_state.armed = false;
    // failed is left as it was, so HasFailed after Stop still reports the run.
    return t_state.count;
}

bool FailingAllocation::HasFailed()
{
    return t_state.failed;
}

} // namespace OutOfMemoryTest

using OutOfMemoryTest::AllocateOrNull;
using OutOfMemoryTest::AllocateOrThrow;

// Every form, so that no allocation of the program bypasses the counting and every block is freed
// the way it was made (the sanitizers check the pairing).
void* operator new(std::size_t size)
{
    return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrThrow(size, std::size_t(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, std::size_t(alignment));
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
