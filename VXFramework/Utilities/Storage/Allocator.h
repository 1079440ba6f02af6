#pragma once

#include <cstddef>

namespace VX
{

// Raw memory source of every buffer. No virtual destructor: the one instance is never deleted.
class IAllocator
{
public:
    virtual void* Alloc(size_t size) = 0;
    virtual void* AllocZeroed(size_t count, size_t itemSize) = 0;
    // A new size of 0 releases the block and returns null.
    virtual void* Realloc(void* block, size_t size) = 0;
    // A null block is allowed.
    virtual void Free(void* block) = 0;

protected:
    ~IAllocator() = default;
};

// The C heap. Returns what the heap returns; callers check for null.
class SystemAllocator final : public IAllocator
{
public:
    void* Alloc(size_t size) override;
    void* AllocZeroed(size_t count, size_t itemSize) override;
    void* Realloc(void* block, size_t size) override;
    void Free(void* block) override;
};

// The one instance, created on first use and never destroyed.
IAllocator* GetSystemAllocator();

} // namespace VX
