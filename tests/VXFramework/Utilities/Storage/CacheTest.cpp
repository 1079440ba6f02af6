#include "VXFramework/Utilities/Storage/Cache.h"

#include <gtest/gtest.h>

namespace VX
{
namespace
{

// A built object; counts the live ones so tests see what the cache released.
class Built : public virtual LRefCountedObject
{
public:
    explicit Built(int handle) : m_handle(handle) { ++Live; }
    ~Built() override { --Live; }
    int Handle() const { return m_handle; }

    static inline int Live = 0;

private:
    int m_handle;
};

// Keyed through a member function, as the renderers' sources are (their handles).
struct Shape
{
    int handle;
    int GetHandle() const { return handle; }
};

using ShapeCache = PurgableObjectCache<Built, Shape, int, &Shape::GetHandle, 8, &GetBits<8, 4, int>>;

class CacheTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(Built::Live, 0); }

    // The renderers' protocol: take the slot, build into it when empty.
    static RCPtr<Built>* Use(ShapeCache& cache, int handle, bool reset = false)
    {
        RCPtr<Built>* slot = cache.GetEntry(Shape{handle}, reset);
        if (!*slot)
            *slot = RCPtr<Built>(new Built(handle));
        return slot;
    }

    static int IndexOf(const ShapeCache& cache, const RCPtr<Built>* slot)
    {
        for (int i = 0; i < cache.GetCapacity(); ++i)
        {
            if (&cache.GetEntryAt(i).object == slot)
                return i;
        }
        return -1;
    }
};

TEST_F(CacheTest, NewKeysFillEntriesInOrderAndHitsCountUses)
{
    ShapeCache cache(4);
    RCPtr<Built>* slot = cache.GetEntry(Shape{0x10}, false);
    EXPECT_EQ(IndexOf(cache, slot), 0);
    EXPECT_FALSE(*slot);
    EXPECT_TRUE(cache.GetEntryAt(0).IsEmpty());
    EXPECT_EQ(cache.GetEntryAt(0).useCount, 1u);
    EXPECT_EQ(cache.GetEntryAt(0).lastUse, 1u);
    EXPECT_EQ(cache.GetClock(), 1u);
    *slot = RCPtr<Built>(new Built(0x10));

    EXPECT_EQ(IndexOf(cache, Use(cache, 0x20)), 1);
    RCPtr<Built>* again = cache.GetEntry(Shape{0x10}, false);
    EXPECT_EQ(again, slot);
    EXPECT_EQ((*again)->Handle(), 0x10);
    EXPECT_EQ(cache.GetEntryAt(0).useCount, 2u);
    EXPECT_EQ(cache.GetEntryAt(0).lastUse, 3u);
    EXPECT_EQ(cache.GetKeyCount(), 2);
    EXPECT_EQ(Built::Live, 2);
}

TEST_F(CacheTest, ResetAndInvalidateEmptyTheEntryButKeepItsKey)
{
    ShapeCache cache(4);
    RCPtr<Built>* slot = Use(cache, 0x10);
    Use(cache, 0x10);
    Use(cache, 0x20);

    RCPtr<Built>* reset = cache.GetEntry(Shape{0x10}, true);
    EXPECT_EQ(reset, slot);
    EXPECT_FALSE(*reset);
    EXPECT_EQ(cache.GetEntryAt(0).key, 0x10);
    EXPECT_EQ(cache.GetEntryAt(0).useCount, 1u);
    EXPECT_EQ(Built::Live, 1);

    EXPECT_EQ(cache.Invalidate(0x30), 1);
    EXPECT_EQ(Built::Live, 1);
    EXPECT_EQ(cache.Invalidate(0x20), 0);
    EXPECT_EQ(Built::Live, 0);
    EXPECT_EQ(cache.GetEntryAt(1).useCount, 0u);
    EXPECT_EQ(cache.GetEntryAt(1).lastUse, 0u);
    // The key is still known: the next use is a hit with an empty slot in the same entry.
    EXPECT_EQ(cache.Invalidate(0x20), 0);
    EXPECT_EQ(IndexOf(cache, cache.GetEntry(Shape{0x20}, false)), 1);
    EXPECT_EQ(cache.GetKeyCount(), 2);
}

TEST_F(CacheTest, AFullCacheTakesAnEmptyEntryBeforeEvictingByAge)
{
    ShapeCache cache(3);
    Use(cache, 0x10);
    Use(cache, 0x20);
    Use(cache, 0x30);
    cache.Invalidate(0x20);

    // Entry 0 is the oldest, but entry 1 is empty.
    EXPECT_EQ(IndexOf(cache, Use(cache, 0x40)), 1);
    EXPECT_EQ(cache.GetKeyCount(), 3);
    EXPECT_EQ(cache.Invalidate(0x20), 1);
    EXPECT_EQ(cache.GetEntryAt(1).key, 0x40);
}

TEST_F(CacheTest, TheEntryUsedLongestAgoIsReusedWhateverItsUseCount)
{
    ShapeCache cache(3);
    for (int i = 0; i < 5; ++i)
        Use(cache, 0x10);
    Use(cache, 0x20);
    Use(cache, 0x30);
    Use(cache, 0x20);

    RCPtr<Built>* slot = Use(cache, 0x40);
    EXPECT_EQ(IndexOf(cache, slot), 0);
    EXPECT_EQ((*slot)->Handle(), 0x40);
    EXPECT_EQ(cache.GetEntryAt(0).useCount, 1u);
    EXPECT_EQ(cache.Invalidate(0x10), 1);
    EXPECT_EQ(Built::Live, 3);

    // Next the oldest is 0x30 (entry 2).
    EXPECT_EQ(IndexOf(cache, Use(cache, 0x50)), 2);
}

TEST_F(CacheTest, EqualAgesAreDecidedByUseCountThenIndex)
{
    ShapeCache cache(3);
    // Three entries last used at the same clock value: 0x10 twice, the others once.
    Use(cache, 0x10);
    cache.SetClock(9);
    Use(cache, 0x10);
    cache.SetClock(9);
    Use(cache, 0x20);
    cache.SetClock(9);
    Use(cache, 0x30);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.GetEntryAt(i).lastUse, 10u) << i;

    EXPECT_EQ(IndexOf(cache, Use(cache, 0x40)), 1);
    // Now 0x10 (count 2) and 0x30 (count 1) are the oldest, of equal age: the smaller count goes.
    EXPECT_EQ(IndexOf(cache, Use(cache, 0x50)), 2);
}

TEST_F(CacheTest, AgesWrapWithTheClock)
{
    {
        ShapeCache cache(2);
        cache.SetClock(0xFFFFFFFDu);
        Use(cache, 0x10); // last use 0xFFFFFFFE
        Use(cache, 0x20); // 0xFFFFFFFF
        Use(cache, 0x20); // 0: the clock wrapped
        Use(cache, 0x20); // 1
        EXPECT_EQ(cache.GetClock(), 1u);
        // 0x10 was used before the wrap, so it is the older one although its number is larger.
        EXPECT_EQ(IndexOf(cache, Use(cache, 0x30)), 0);
    }
    {
        ShapeCache cache(2);
        cache.SetClock(0xFFFFFFFDu);
        Use(cache, 0x10); // 0xFFFFFFFE
        Use(cache, 0x20); // 0xFFFFFFFF
        const uint32_t mark = cache.GetClock();
        Use(cache, 0x20); // 0
        Use(cache, 0x20); // 1
        // Used after the mark although its number is smaller: kept.
        EXPECT_EQ(cache.Purge(mark), 1);
        EXPECT_TRUE(cache.GetEntryAt(0).IsEmpty());
        EXPECT_FALSE(cache.GetEntryAt(1).IsEmpty());
    }
}

TEST_F(CacheTest, PurgeDropsWhatWasNotUsedForAWholePeriod)
{
    ShapeCache cache(4);
    EXPECT_EQ(cache.Purge(0), 0);
    EXPECT_EQ(cache.GetPurgeMark(), 0u);

    // The owners' rule: purge with the mark, then the mark becomes the clock.
    auto purgePeriod = [&cache]
    {
        const int32_t emptied = cache.Purge(cache.GetPurgeMark());
        cache.SetPurgeMark(cache.GetClock());
        return emptied;
    };

    Use(cache, 0x10);
    Use(cache, 0x20);
    Use(cache, 0x30);
    Use(cache, 0x40);
    EXPECT_EQ(purgePeriod(), 0); // the first purge empties nothing
    EXPECT_EQ(cache.GetPurgeMark(), 4u);

    Use(cache, 0x10);
    Use(cache, 0x30);
    EXPECT_EQ(purgePeriod(), 1); // 0x20 is older than the mark; 0x40 was used at the mark itself
    EXPECT_TRUE(cache.GetEntryAt(1).IsEmpty());
    EXPECT_EQ(Built::Live, 3);

    Use(cache, 0x30);
    // 0x10 and 0x40 unused since the mark; 0x20, already empty, counts again.
    EXPECT_EQ(purgePeriod(), 3);
    EXPECT_EQ(Built::Live, 1);
    EXPECT_FALSE(cache.GetEntryAt(2).IsEmpty());

    // Keys stay in the index: a purged source is a hit with an empty slot.
    EXPECT_EQ(cache.GetKeyCount(), 4);
    RCPtr<Built>* slot = cache.GetEntry(Shape{0x20}, false);
    EXPECT_EQ(IndexOf(cache, slot), 1);
    EXPECT_FALSE(*slot);
}

TEST_F(CacheTest, DestroyingTheCacheReleasesItsObjects)
{
    {
        ShapeCache cache(16);
        for (int i = 0; i < 40; ++i)
            Use(cache, i << 4);
        EXPECT_EQ(Built::Live, 16);
        EXPECT_EQ(cache.GetKeyCount(), 16);
    }
    EXPECT_EQ(Built::Live, 0);
}

} // namespace
} // namespace VX
