#include "VXFramework/Utilities/Storage/Allocator.h"

#include <cstdlib>
#include <new>

namespace VX
{

void* SystemAllocator::Alloc(size_t size)
{
    return std::malloc(size);
}

void* SystemAllocator::AllocZeroed(size_t count, size_t itemSize)
{
    return std::calloc(count, itemSize);
}

void* SystemAllocator::Realloc(void* block, size_t size)
{
    // realloc(p, 0) is implementation-defined; the contract here is "release and return null".
    if (size == 0)
    {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

void SystemAllocator::Free(void* block)
{
    std::free(block);
}

IAllocator* GetSystemAllocator()
{
    // Deliberately leaked so that buffers destroyed during static destruction can still free.
    static SystemAllocator* instance = new SystemAllocator();
    return instance;
}

} // namespace VX
