/*
 * Tests a pool that serves requests of exactly sizeof(T) from blocks it keeps and reuses, handing
 * back the most recently freed block first, while any other size goes to the heap and leaves the
 * pool's lists alone. GetBlockCount counts the blocks the pool has made and GetFreeCount those
 * waiting for reuse. Both lists grow in steps of the second template argument. The tests also
 * check alignment on both paths, class-level operator new and delete routed through one static
 * pool (including a derived class too large for the pool), and that a pool built with true reports
 * IsLocked and gives no block to two threads at once.
 */
#include "VXFramework/Utilities/Storage/ReuseAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace VX
{
namespace
{

// A plain 8-byte pooled type that needs no alignment beyond that of int32_t.
struct Small
{
    int32_t a;
    int32_t b;
};

// Needs 8-byte alignment for its atomic; a 4-byte block header would break it.
struct Counter
{
    std::atomic<uint64_t> value;
    // Set per thread in the locked-pool test, so a block handed to two threads at once shows up as
    // a wrong tag.
    uint32_t tag;
};

// alignas(32) rounds the size of the 40-byte array up to 64, and its blocks must start on 32-byte
// boundaries.
struct alignas(32) Wide
{
    unsigned char bytes[40];
};

// A freed block is reused before a new one is made, so the block count stays at 2 throughout.
TEST(ReuseAllocatorTest, FreedBlocksComeBackMostRecentFirst)
{
    ReuseAllocator<Small, 4> pool;
    void* first = pool.Allocate(sizeof(Small));
    pool.Free(first);
    EXPECT_EQ(pool.Allocate(sizeof(Small)), first);

    void* second = pool.Allocate(sizeof(Small));
    // The free list is empty once first has been taken back, so this request makes a second block.
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.GetBlockCount(), 2);

    pool.Free(first);
    pool.Free(second);
    EXPECT_EQ(pool.GetFreeCount(), 2);
    // The pool hands blocks back in reverse order of Free: second was freed last, so it comes out
    // first.
    EXPECT_EQ(pool.Allocate(sizeof(Small)), second);
    EXPECT_EQ(pool.Allocate(sizeof(Small)), first);
    EXPECT_EQ(pool.GetFreeCount(), 0);
    EXPECT_EQ(pool.GetBlockCount(), 2);
    pool.Free(first);
    pool.Free(second);
}

// Sizes below, just above and far above sizeof(Small) all take the heap path, and the memset shows
// the whole requested range can be written.
TEST(ReuseAllocatorTest, OtherSizesUseTheHeapAndLeaveTheListsAlone)
{
    ReuseAllocator<Small, 4> pool;
    void* pooled = pool.Allocate(sizeof(Small));
    pool.Free(pooled);

    const size_t sizes[] = {1, sizeof(Small) + 1, 100, 4096};
    for (size_t size : sizes)
    {
        void* memory = pool.Allocate(size);
        ASSERT_NE(memory, nullptr);
        std::memset(memory, 0xAB, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(std::max_align_t), 0u) << size;
        // Neither counter moves on Allocate or on Free, so heap memory never enters the pool's
        // lists.
        EXPECT_EQ(pool.GetBlockCount(), 1) << size;
        EXPECT_EQ(pool.GetFreeCount(), 1) << size;
        pool.Free(memory);
        EXPECT_EQ(pool.GetBlockCount(), 1) << size;
        EXPECT_EQ(pool.GetFreeCount(), 1) << size;
    }
    // The freed pool block is still the next one handed out.
    void* again = pool.Allocate(sizeof(Small));
    EXPECT_EQ(again, pooled);
    pool.Free(again);
    // Free is called with null; the test passes only if the call returns normally.
    pool.Free(nullptr);
}

// Nine blocks from a pool with step 4 need more than the first two list capacities (4 and 8). The
// heap request is sizeof(T) + extra, which is not sizeof(T), so it must also honour alignof(T): 24
// bytes for Counter and 96 for Wide.
template <class T> void ExpectAligned(size_t extra)
{
    ReuseAllocator<T, 4> pool;
    std::vector<void*> blocks;
    for (int i = 0; i < 9; ++i)
        blocks.push_back(pool.Allocate(sizeof(T)));
    void* heap = pool.Allocate(sizeof(T) + extra);
    for (void* memory : blocks)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % alignof(T), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap) % alignof(T), 0u);
    for (void* memory : blocks)
        pool.Free(memory);
    pool.Free(heap);
}

TEST(ReuseAllocatorTest, BlocksKeepTheAlignmentOfTheirObjects)
{
    ExpectAligned<Counter>(8);
    ExpectAligned<Wide>(32);

    ReuseAllocator<Counter, 4> pool;
    // Free takes raw memory, so the object is placement-constructed here and its destructor is run
    // by hand before the block goes back.
    auto* counter = new (pool.Allocate(sizeof(Counter))) Counter{};
    counter->value.fetch_add(5);
    EXPECT_EQ(counter->value.load(), 5u);
    counter->~Counter();
    pool.Free(counter);
}

// Capacity starts at the step of 4. The fifth block raises it to 8, and five frees raise the free
// list's capacity to 8 as well. A default-built pool is not locked.
TEST(ReuseAllocatorTest, ListsGrowByTheirStep)
{
    ReuseAllocator<Small, 4> pool;
    EXPECT_EQ(pool.GetBlockCapacity(), 4u);
    EXPECT_EQ(pool.GetFreeCapacity(), 4u);

    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(pool.Allocate(sizeof(Small)));
    EXPECT_EQ(pool.GetBlockCapacity(), 4u);
    blocks.push_back(pool.Allocate(sizeof(Small)));
    EXPECT_EQ(pool.GetBlockCapacity(), 8u);

    for (void* memory : blocks)
        pool.Free(memory);
    EXPECT_EQ(pool.GetFreeCount(), 5);
    EXPECT_EQ(pool.GetFreeCapacity(), 8u);
    EXPECT_FALSE(pool.IsLocked());
}

// A pooled class as the parameter objects use it: class-level allocation through one pool.
class PooledParam
{
public:
    explicit PooledParam(int value) : m_value(value) {}
    virtual ~PooledParam() = default;
    int Value() const { return m_value; }

    // The size passed is that of the most derived object being made, so a DerivedParam request is
    // larger than sizeof(PooledParam) and goes to the heap.
    static void* operator new(size_t size) { return Pool().Allocate(size); }
    // Free gets no size here, so the test below relies on it telling heap memory from pooled
    // blocks by itself.
    static void operator delete(void* memory) { Pool().Free(memory); }

    static ReuseAllocator<PooledParam, 4>& Pool()
    {
        // A function-local static: every PooledParam in the program shares this one pool, which is
        // created on first use.
        static ReuseAllocator<PooledParam, 4> pool;
        return pool;
    }

private:
    int m_value;
};

// Larger than its base, so it is made on the heap path but released through the same Free.
class DerivedParam : public PooledParam
{
public:
    DerivedParam() : PooledParam(7) { std::memset(m_extra, 0x5A, sizeof m_extra); }
    unsigned char m_extra[64];
};

// Deleting through the base pointer runs the virtual destructor and then this class's operator
// delete for the derived object's heap memory. Unchanged counters, and the base's block coming
// back next, show that those frees added nothing to the pool.
TEST(ReuseAllocatorTest, DerivedObjectsGoBackToTheHeapWithoutReadingOutsideTheirMemory)
{
    auto& pool = PooledParam::Pool();
    PooledParam* base = new PooledParam(3);
    delete base;
    // The pool is static and so outlives any one test, which is why the counts are taken as a
    // baseline here rather than fixed.
    const int32_t blocksAfterBase = pool.GetBlockCount();
    const int32_t freeAfterBase = pool.GetFreeCount();

    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<PooledParam> derived(new DerivedParam());
        EXPECT_EQ(derived->Value(), 7);
    }
    EXPECT_EQ(pool.GetFreeCount(), freeAfterBase);
    EXPECT_EQ(pool.GetBlockCount(), blocksAfterBase);

    PooledParam* reused = new PooledParam(4);
    EXPECT_EQ(reused, base);
    EXPECT_EQ(reused->Value(), 4);
    delete reused;
}

TEST(ReuseAllocatorTest, LockedPoolNeverHandsOutOneBlockTwice)
{
    // A step of 1 makes the lists grow on almost every new block, so growth runs often while the
    // threads contend.
    ReuseAllocator<Counter, 1> pool(true);
    ASSERT_TRUE(pool.IsLocked());

    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&pool, &clashes, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    // Each thread holds two blocks at once and writes its own tags into both.
                    // Another thread given the same block would overwrite a tag, and a == b would
                    // catch one block handed out twice in a row.
                    auto* a = new (pool.Allocate(sizeof(Counter))) Counter{};
                    auto* b = new (pool.Allocate(sizeof(Counter))) Counter{};
                    a->tag = uint32_t(t * 2);
                    b->tag = uint32_t(t * 2 + 1);
                    a->value.store(uint64_t(i));
                    if (a->tag != uint32_t(t * 2) || b->tag != uint32_t(t * 2 + 1) || a == b)
                        clashes.fetch_add(1);
                    a->~Counter();
                    b->~Counter();
                    pool.Free(b);
                    pool.Free(a);
                }
            });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(clashes.load(), 0);
    // At most two blocks per thread are in use at any moment, and freed blocks are reused before
    // new ones are made, so no more than 2 * kThreads should ever exist.
    EXPECT_LE(pool.GetBlockCount(), 2 * kThreads);
    // Every block has been freed, so all of the blocks the pool made are on its free list.
    EXPECT_EQ(pool.GetFreeCount(), pool.GetBlockCount());
}

} // namespace
} // namespace VX
