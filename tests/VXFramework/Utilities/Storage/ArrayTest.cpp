/*
 * Runs one typed suite against both VX::Array and VX::ArrayBuffer, so positions, iterators,
 * insertion, removal, growth, append and copy are checked the same way for each. The Kind structs
 * hold the few answers where the two differ on purpose. The fixture fills the array through Add
 * and reads it back through GetData and GetCount, so each test compares a plain std::vector. Two
 * subclasses override SetCount to cap the count or refuse to empty it, which drives the default
 * Append, CopyFrom and RemoveAll into their failure paths. The last tests cover defaults for
 * string items, copy independence, and ArrayBuffer capacity set by granularity and slack.
 */
#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/ArrayBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using VX::E_FAIL;
using VX::E_INVALIDARG;

// Where the two value arrays differ on purpose, each kind states its own answer.
struct VectorKind
{
    using Type = VX::Array<uint32_t>;
    // Array's Add returns the new item's index (0, 1, 2), while the buffer's returns the count
    // after adding (1, 2, 3).
    static constexpr bool AddReturnsNewCount = false;
    // For Array, InsertEmpty with a count of zero still rejects an index past the end.
    static constexpr bool ChecksIndexInInsertEmptyOfZero = true;
    // RemoveRange at index == count with count 0 gives E_INVALIDARG for Array; the buffer returns
    // the unchanged count.
    static constexpr bool RemoveRangeAtEndOfZeroFails = true;
    // A bad index makes Array raise std::out_of_range, while the buffer returns E_INVALIDARG
    // instead.
    static constexpr bool BadIndexThrows = true;
};

struct BufferKind
{
    using Type = VX::ArrayBuffer<uint32_t>;
    static constexpr bool AddReturnsNewCount = true;
    static constexpr bool ChecksIndexInInsertEmptyOfZero = false;
    static constexpr bool RemoveRangeAtEndOfZeroFails = false;
    static constexpr bool BadIndexThrows = false;
};

// Each test gets its own default-constructed, and so empty, m_array of the kind's type.
template <class Kind> class ValueArrayTest : public ::testing::Test
{
protected:
    using ArrayType = typename Kind::Type;

    void Fill(std::initializer_list<uint32_t> values)
    {
        for (uint32_t v : values)
            m_array.Add(v);
    }

    // When the count is 0 the loop reads nothing, so a null GetData is never dereferenced.
    std::vector<uint32_t> Items() const
    {
        std::vector<uint32_t> out;
        const uint32_t* data = m_array.GetData();
        for (int32_t i = 0; i < m_array.GetCount(); ++i)
            out.push_back(data[i]);
        return out;
    }

    ArrayType m_array;
};

using Kinds = ::testing::Types<VectorKind, BufferKind>;
TYPED_TEST_SUITE(ValueArrayTest, Kinds);

TYPED_TEST(ValueArrayTest, EmptyArrayHasOnlyNullPositions)
{
    auto& a = this->m_array;
    EXPECT_EQ(a.GetCount(), 0);
    // This is the largest int32_t: counts are signed, so neither kind can report more.
    EXPECT_EQ(a.GetMaxCount(), 2147483647);
    EXPECT_EQ(a.GetData(), nullptr);
    // With no storage every position helper gives null, not a pointer derived from a null base.
    EXPECT_EQ(a.First(), nullptr);
    EXPECT_EQ(a.PastEnd(), nullptr);
    EXPECT_EQ(a.Last(), nullptr);
    EXPECT_EQ(a.BeforeFirst(), nullptr);
    EXPECT_EQ(a.Begin().position, a.End().position);
    // Advancing a null position stays null.
    EXPECT_EQ(a.Advance(a.First(), 1), nullptr);
    EXPECT_EQ(a.IndexOf(0u), -1);
}

TYPED_TEST(ValueArrayTest, AddReturnsIndexOrCountByKind)
{
    auto& a = this->m_array;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(a.Add(10 + i), TypeParam::AddReturnsNewCount ? int32_t(i + 1) : int32_t(i));
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{10, 11, 12}));
}

TYPED_TEST(ValueArrayTest, InsertAtPlacesItemAndRejectsIndexPastEnd)
{
    auto& a = this->m_array;
    this->Fill({1, 3});
    // Array answers with the index, the buffer with the new count.
    EXPECT_EQ(a.InsertAt(1, 2), TypeParam::AddReturnsNewCount ? 3 : 1);
    EXPECT_EQ(a.InsertAt(3, 4), TypeParam::AddReturnsNewCount ? 4 : 3);
    // Index 5 is past count 4, while index 3 above, equal to the count, appends.
    EXPECT_EQ(a.InsertAt(5, 9), E_INVALIDARG);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TYPED_TEST(ValueArrayTest, InsertAtCopiesAnItemOfTheSameArray)
{
    auto& a = this->m_array;
    this->Fill({5, 6, 7});
    // The referenced item lives in storage that the insertion reallocates.
    a.InsertAt(0, a.GetAt(2));
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{7, 5, 6, 7}));
}

TYPED_TEST(ValueArrayTest, BoundaryPositionsAndClampedAdvance)
{
    auto& a = this->m_array;
    this->Fill({1, 2, 3});
    const uint32_t* d = a.GetData();
    EXPECT_EQ(a.First(), d);
    EXPECT_EQ(a.Last(), d + 2);
    EXPECT_EQ(a.PastEnd(), d + 3);
    // BeforeFirst lies one uint32_t before the data, so the two integer addresses differ by 4.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.BeforeFirst()),
              reinterpret_cast<uintptr_t>(d) - sizeof(uint32_t));
    // Advance clamps: 5 steps back from First stop at BeforeFirst, and 5 past Last stop at
    // PastEnd.
    EXPECT_EQ(a.Advance(a.First(), -5), a.BeforeFirst());
    EXPECT_EQ(a.Advance(a.Last(), 5), a.PastEnd());
    EXPECT_EQ(a.Advance(a.First(), 2), a.Last());
    // One step from BeforeFirst lands on First, so BeforeFirst is a valid start for walking
    // forward.
    EXPECT_EQ(a.Advance(a.BeforeFirst(), 1), a.First());
}

TYPED_TEST(ValueArrayTest, IteratorsWalkBothWays)
{
    auto& a = this->m_array;
    this->Fill({4, 5, 6});
    std::vector<uint32_t> forward, backward;
    // An iterator is a position plus a step, and the same loop form serves both directions:
    // advance by the step until the end position is met.
    for (auto it = a.Begin(); it.position != a.End().position; it.position = a.Advance(it.position, it.step))
        forward.push_back(a.GetAtPosition(it.position));
    for (auto it = a.RBegin(); it.position != a.REnd().position;
         it.position = a.Advance(it.position, it.step))
        backward.push_back(a.GetAtPosition(it.position));
    EXPECT_EQ(forward, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(backward, (std::vector<uint32_t>{6, 5, 4}));
    // The walk back ends once Advance(First, -1) equals REnd, so REnd must be BeforeFirst.
    EXPECT_EQ(a.RBegin().step, -1);
}

TYPED_TEST(ValueArrayTest, InsertEmptyAddsZeroItems)
{
    auto& a = this->m_array;
    this->Fill({1, 2});
    // Inserting two zeros at index 2 (the end) gives {1, 2, 0, 0} and returns the new count, 4,
    // for both kinds.
    EXPECT_EQ(a.InsertEmpty(2, 2), 4);
    // One zero at index 1 gives {1, 0, 2, 0, 0}, count 5.
    EXPECT_EQ(a.InsertEmpty(1, 1), 5);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{1, 0, 2, 0, 0}));
    EXPECT_EQ(a.InsertEmpty(6, 1), E_INVALIDARG);
    // With nothing to insert only the vector-backed array still checks the index.
    EXPECT_EQ(a.InsertEmpty(9, 0), TypeParam::ChecksIndexInInsertEmptyOfZero ? E_INVALIDARG : 5);
    // Whichever answer the zero-count insert gave, it added nothing.
    EXPECT_EQ(a.GetCount(), 5);
}

TYPED_TEST(ValueArrayTest, GrowingAfterShrinkGivesZeroItems)
{
    auto& a = this->m_array;
    this->Fill({7, 8, 9});
    // Shrinking returns the new count, 1, leaving {7}.
    EXPECT_EQ(a.SetCount(1), 1);
    EXPECT_EQ(a.SetCount(3), 3);
    // The old values may still sit in the storage; they must not reappear.
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{7, 0, 0}));
}

TYPED_TEST(ValueArrayTest, RemoveRangeClosesGapAndRejectsBadRanges)
{
    auto& a = this->m_array;
    this->Fill({0, 1, 2, 3, 4});
    // This removes the values 1 and 2 and returns the remaining count, 3.
    EXPECT_EQ(a.RemoveRange(1, 2), 3);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{0, 3, 4}));
    // 2 + 2 = 4 exceeds count 3.
    EXPECT_EQ(a.RemoveRange(2, 2), E_INVALIDARG);
    EXPECT_EQ(a.RemoveRange(1, 0xFFFFFFFFu), E_INVALIDARG); // no wrap of index + count
    // The kinds disagree on this case, but neither changes the items.
    EXPECT_EQ(a.RemoveRange(3, 0), TypeParam::RemoveRangeAtEndOfZeroFails ? E_INVALIDARG : 3);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{0, 3, 4}));
}

TYPED_TEST(ValueArrayTest, SwapChecksIndices)
{
    auto& a = this->m_array;
    this->Fill({1, 2, 3});
    // Swap returns 0 on success, including swapping an item with itself.
    EXPECT_EQ(a.Swap(0, 2), 0);
    EXPECT_EQ(a.Swap(1, 1), 0);
    // Each index is checked on its own, so 3 is rejected in either place.
    EXPECT_EQ(a.Swap(0, 3), E_INVALIDARG);
    EXPECT_EQ(a.Swap(3, 0), E_INVALIDARG);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{3, 2, 1}));
}

TYPED_TEST(ValueArrayTest, RemoveItemAndRemoveLastHandOutTheItem)
{
    auto& a = this->m_array;
    this->Fill({1, 2, 3});
    uint32_t out = 0;
    // RemoveItem copies the removed value to out and returns the new count; RemoveLast does the
    // same for the final item.
    EXPECT_EQ(a.RemoveItem(1, out), 2);
    EXPECT_EQ(out, 2u);
    EXPECT_EQ(a.RemoveLast(out), 1);
    EXPECT_EQ(out, 3u);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{1}));
}

TYPED_TEST(ValueArrayTest, BadRemoveIndexChangesNothing)
{
    auto& a = this->m_array;
    this->Fill({1, 2});
    uint32_t out = 42;
    if constexpr (TypeParam::BadIndexThrows)
    {
        try
        {
            a.RemoveItem(2, out);
            FAIL() << "no exception";
        }
        catch (const std::out_of_range& e)
        {
            // The text is that of a checked vector subscript.
            EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
        }
        EXPECT_THROW(a.GetAt(2), std::out_of_range);
    }
    else
    {
        // The index is checked before the item is read.
        EXPECT_EQ(a.RemoveItem(2, out), E_INVALIDARG);
        // 0xFFFFFFFF is rejected as well, not wrapped to a valid slot.
        EXPECT_EQ(a.RemoveItem(0xFFFFFFFFu, out), E_INVALIDARG);
    }
    // In both branches out keeps 42 and the items stay, so a failed removal writes nothing.
    EXPECT_EQ(out, 42u);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{1, 2}));
}

TYPED_TEST(ValueArrayTest, RemoveLastOfEmptyArray)
{
    auto& a = this->m_array;
    uint32_t out = 42;
    // An empty array has no last item: the vector kind throws, and the buffer returns
    // E_INVALIDARG.
    if constexpr (TypeParam::BadIndexThrows)
        EXPECT_THROW(a.RemoveLast(out), std::out_of_range);
    else
        EXPECT_EQ(a.RemoveLast(out), E_INVALIDARG);
    EXPECT_EQ(out, 42u);
    EXPECT_EQ(a.GetCount(), 0);
}

TYPED_TEST(ValueArrayTest, AppendCopyFromAndRemoveAll)
{
    auto& a = this->m_array;
    this->Fill({1, 2});
    EXPECT_EQ(a.Append(a), 4); // its own items, read after the array has grown
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{1, 2, 1, 2}));

    // Sources of the other kind work through the iterable interface.
    VX::Array<uint32_t> other;
    other.Add(9);
    other.Add(8);
    // Returns the new count, 6.
    EXPECT_EQ(a.AppendContiguous(other), 6);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{1, 2, 1, 2, 9, 8}));

    VX::ArrayBuffer<uint32_t> empty;
    // An empty source of either kind leaves the count at 6 and returns it.
    EXPECT_EQ(a.Append(empty), 6);
    // CopyFrom replaces the content and returns the source's count, 2.
    EXPECT_EQ(a.CopyFrom(other), 2);
    EXPECT_EQ(this->Items(), (std::vector<uint32_t>{9, 8}));
    EXPECT_EQ(a.CopyFrom(empty), 0);
    EXPECT_EQ(a.GetCount(), 0);

    this->Fill({3});
    // RemoveAll returns 0 on success, which is also the new count.
    EXPECT_EQ(a.RemoveAll(), 0);
    EXPECT_EQ(a.GetCount(), 0);
}

TYPED_TEST(ValueArrayTest, IndexOfFindsLowestMatch)
{
    auto& a = this->m_array;
    this->Fill({4, 7, 4, 7});
    // With duplicates, IndexOf answers the lowest index.
    EXPECT_EQ(a.IndexOf(7u), 1);
    EXPECT_EQ(a.IndexOf(4u), 0);
    EXPECT_EQ(a.IndexOf(5u), -1);
}

// An array whose storage refuses to grow past a limit, for the failure paths of the defaults.
class LimitedArray : public VX::Array<uint32_t>
{
public:
    explicit LimitedArray(uint32_t limit) : m_limit(limit) {}

    // It counts each call and caps the request at m_limit, so the count can end below what the
    // caller asked for.
    int32_t SetCount(uint32_t count) override
    {
        ++setCountCalls;
        return VX::Array<uint32_t>::SetCount(count > m_limit ? m_limit : count);
    }

    int setCountCalls = 0;

private:
    uint32_t m_limit;
};

TEST(ArrayDefaultsTest, FailedGrowthIsReportedAsFailure)
{
    // Limit 3 with one item already held: appending four would need 5.
    LimitedArray a(3);
    VX::Array<uint32_t> source;
    for (uint32_t v : {1u, 2u, 3u, 4u})
        source.Add(v);
    a.Add(0);
    // Each of the three paths asks SetCount for more than 3 and turns the shortfall into E_FAIL.
    EXPECT_EQ(a.Append(source), E_FAIL);
    EXPECT_EQ(a.AppendContiguous(source), E_FAIL);
    EXPECT_EQ(a.CopyFrom(source), E_FAIL);

    // Appending nothing does not touch the storage.
    VX::Array<uint32_t> empty;
    // This resets the counter so only the empty appends below count.
    a.setCountCalls = 0;
    EXPECT_EQ(a.Append(empty), a.GetCount());
    EXPECT_EQ(a.AppendContiguous(empty), a.GetCount());
    EXPECT_EQ(a.setCountCalls, 0);
}

TEST(ArrayDefaultsTest, RemoveAllFailsWhenStorageKeepsItems)
{
    class StickyArray : public VX::Array<uint32_t>
    {
    public:
        // A request for 0 becomes 1, so the array never empties.
        int32_t SetCount(uint32_t count) override
        {
            return VX::Array<uint32_t>::SetCount(count == 0 ? 1 : count);
        }
    };
    StickyArray a;
    a.Add(1);
    a.Add(2);
    // RemoveAll asks for 0, gets 1, and answers E_FAIL.
    EXPECT_EQ(a.RemoveAll(), E_FAIL);
}

TEST(ArrayTest, NewItemsTakeTheElementDefault)
{
    // For a non-trivial item type, new slots are default-constructed strings, not zeroed bytes.
    VX::Array<std::u16string> a;
    a.Add(u"x");
    // Two empty strings go before "x", count 3.
    EXPECT_EQ(a.InsertEmpty(0, 2), 3);
    EXPECT_EQ(a.SetCount(4), 4);
    EXPECT_EQ(a.GetAt(0), u"");
    EXPECT_EQ(a.GetAt(2), u"x");
    EXPECT_EQ(a.GetAt(3), u"");
    // 5 is past count 4.
    EXPECT_EQ(a.InsertEmpty(5, 1), E_INVALIDARG);
}

TEST(ArrayTest, CopiesAreIndependent)
{
    VX::Array<std::u16string> a;
    a.Add(u"one");
    // The copy owns its own strings, so writing through b leaves a unchanged.
    VX::Array<std::u16string> b(a);
    b.GetAt(0) = u"two";
    EXPECT_EQ(a.GetAt(0), u"one");
    EXPECT_EQ(b.GetAt(0), u"two");
}

// Exact fit: the capacity follows the count on every change.
TEST(ArrayBufferTest, ExactFitCapacityFollowsCount)
{
    // The template arguments give granularity 1 and slack 0, and capacity is counted in bytes, 4
    // per item.
    VX::ArrayBuffer<uint32_t, 1, 0> a;
    for (uint32_t n : {1u, 5u, 2u, 9u, 0u})
    {
        a.SetCount(n);
        EXPECT_EQ(a.GetBuffer().GetCapacity(), 4 * n) << n;
    }
}

TEST(ArrayBufferTest, GranularityAndSlackKeepCapacity)
{
    VX::ArrayBuffer<uint32_t, 256, 256> a;
    a.SetCount(256);
    EXPECT_EQ(a.GetBuffer().GetCapacity(), 256u * 4);
    a.SetCount(257);
    // 257 rounds up to the next multiple of 256: 512 items, or 2048 bytes.
    EXPECT_EQ(a.GetBuffer().GetCapacity(), 512u * 4);
    a.SetCount(256);
    // This leaves 256 spare items, within the slack, so the block stays.
    EXPECT_EQ(a.GetBuffer().GetCapacity(), 512u * 4);
    a.SetCount(255);
    // 257 items would stay unused: more than the slack allows.
    EXPECT_EQ(a.GetBuffer().GetCapacity(), 256u * 4);
}

TEST(ArrayBufferTest, OtherItemSizesAreZeroFilled)
{
    VX::ArrayBuffer<bool> flags;
    flags.SetCount(3);
    flags.GetAt(0) = true;
    flags.GetAt(2) = true;
    // The true at index 2 remains in storage and must not return on regrowth.
    flags.SetCount(1);
    EXPECT_EQ(flags.SetCount(5), 5);
    EXPECT_EQ(flags.InsertEmpty(1, 1), 6);
    EXPECT_TRUE(flags.GetAt(0));
    for (uint32_t i = 1; i < 6; ++i)
        EXPECT_FALSE(flags.GetAt(i)) << i;

    VX::ArrayBuffer<double> values;
    values.Add(1.5);
    values.Add(2.5);
    // Two 0.0 items open a gap between 1.5 and 2.5.
    EXPECT_EQ(values.InsertEmpty(1, 2), 4);
    EXPECT_EQ(values.GetAt(0), 1.5);
    EXPECT_EQ(values.GetAt(1), 0.0);
    EXPECT_EQ(values.GetAt(2), 0.0);
    EXPECT_EQ(values.GetAt(3), 2.5);
}

TEST(ArrayBufferTest, PointerItemsArePointerSized)
{
    // Granularity 4 means one added item reserves four pointer-sized slots.
    VX::ArrayBuffer<void*, 4, 1600> blocks;
    int x = 0;
    blocks.Add(&x);
    EXPECT_EQ(blocks.GetBuffer().GetCapacity(), 4 * sizeof(void*));
    EXPECT_EQ(blocks.GetAt(0), &x);
    EXPECT_EQ(blocks.IndexOf(static_cast<void*>(&x)), 0);
}

} // namespace
