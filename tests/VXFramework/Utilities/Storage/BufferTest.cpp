/*
 * Exercises BufferT, a raw byte block shaped by granularity and slack template arguments, through
 * an allocator that counts calls and can be made to fail, plus LIBuffer buffers from
 * LStringBuffer::Create. The fixture resets the recorder around each test so counts start at zero.
 * Tests trace when SetSize reallocates, when Allocate keeps its block and how construction
 * reserves and zero-fills. They also check that allocation failure throws std::bad_alloc with the
 * buffer unchanged and that Fill and Fill16 reject ranges that overflow. The LIBuffer tests cover
 * CreateCopy, CopyRange and copying a pointer to an unshareable buffer.
 */
#include "VXFramework/Utilities/Storage/Buffer.h"
#include "VXFramework/Utilities/Storage/LBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace VX
{
namespace
{

// An allocator that records every call and can be told to fail.
class RecordingAllocator final : public IAllocator
{
public:
    // Counts every attempt, including ones made to fail.
    void* Alloc(size_t size) override
    {
        ++allocs;
        return failNext ? nullptr : std::malloc(size);
    }
    void* AllocZeroed(size_t count, size_t size) override
    {
        return failNext ? nullptr : std::calloc(count, size);
    }
    void* Realloc(void* block, size_t size) override
    {
        ++reallocs;
        // Size 0 frees the block and returns null without consulting failNext, so shrinking to
        // empty cannot be made to fail.
        if (size == 0)
        {
            std::free(block);
            return nullptr;
        }
        return failNext ? nullptr : std::realloc(block, size);
    }
    void Free(void* block) override
    {
        // Only real blocks count as frees.
        if (block)
            ++frees;
        std::free(block);
    }

    void Reset() { allocs = reallocs = frees = 0, failNext = false; }

    int allocs = 0;
    int reallocs = 0;
    int frees = 0;
    bool failNext = false;
};

RecordingAllocator recorder;
IAllocator* GetRecorder()
{
    return &recorder;
}

// This routes every allocation of the buffer through the recorder, with G as the granularity and S
// as the slack.
template <uint32_t G, uint32_t S> using Recorded = BufferT<G, S, 8, char*, &GetRecorder>;

class BufferTest : public ::testing::Test
{
protected:
    void SetUp() override { recorder.Reset(); }
    void TearDown() override { recorder.Reset(); }
};

TEST_F(BufferTest, SetSizeFollowsTheKeepRule)
{
    struct Step
    {
        uint32_t size;
        uint32_t capacity;
        bool reallocates;
    };
    // Granularity 4, no slack: K = 3.
    Recorded<4, 0> buffer(4);
    // Starting from capacity 4, 5 rounds up to 8 (realloc); 8 fits (none); 4 leaves 4 spare bytes,
    // more than K, so the block is cut to 4; 0 frees it.
    const std::vector<Step> steps = {
        {5, 8, true},
        {8, 8, false},
        {4, 4, true},
        {0, 0, true},
    };
    for (const Step& step : steps)
    {
        const int before = recorder.reallocs;
        EXPECT_EQ(buffer.SetSize(step.size), step.size);
        EXPECT_EQ(buffer.GetSize(), step.size);
        EXPECT_EQ(buffer.GetCapacity(), step.capacity) << "size " << step.size;
        // Exactly one realloc is expected on steps flagged true, and none otherwise.
        EXPECT_EQ(recorder.reallocs - before, step.reallocates ? 1 : 0) << "size " << step.size;
    }
    EXPECT_EQ(buffer.GetData(), nullptr);
}

TEST_F(BufferTest, StringBufferKeepsUpTo128SpareBytes)
{
    Recorded<1, 128> buffer(300);
    const int before = recorder.reallocs;
    // 300 - 172 = 128 spare bytes, still within the slack.
    buffer.SetSize(172);
    EXPECT_EQ(buffer.GetCapacity(), 300u);
    EXPECT_EQ(recorder.reallocs, before);
    // 129 spare bytes exceed the slack, so the block shrinks to fit.
    buffer.SetSize(171);
    EXPECT_EQ(buffer.GetCapacity(), 171u);
    EXPECT_EQ(recorder.reallocs, before + 1);
}

TEST_F(BufferTest, ExactFitBufferTracksEverySize)
{
    Recorded<1, 0> buffer;
    for (uint32_t size : {7u, 3u, 12u, 11u, 1u})
    {
        buffer.SetSize(size);
        EXPECT_EQ(buffer.GetCapacity(), size);
    }
}

TEST_F(BufferTest, SetSizeKeepsContentsWhileGrowing)
{
    Recorded<4, 0> buffer(3);
    std::memcpy(buffer.GetData(), "abc", 3);
    // Growing by realloc keeps the first bytes.
    buffer.SetSize(1000);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "abc", 3), 0);
}

TEST_F(BufferTest, WithoutBlockSetSizeActsAsAllocate)
{
    Recorded<4, 0> buffer;
    // Size 0 without a block allocates nothing.
    EXPECT_EQ(buffer.SetSize(0), 0u);
    EXPECT_EQ(recorder.allocs + recorder.reallocs, 0);
    // The first real size uses Alloc, not Realloc, and 6 rounds up to granularity 4, giving 8.
    EXPECT_EQ(buffer.SetSize(6), 6u);
    EXPECT_EQ(recorder.allocs, 1);
    EXPECT_EQ(recorder.reallocs, 0);
    EXPECT_EQ(buffer.GetCapacity(), 8u);
}

TEST_F(BufferTest, AllocateKeepsTheBlockOnlyForTheSameRoundedSize)
{
    Recorded<16, 0> buffer(10);
    std::memcpy(buffer.GetData(), "0123456789", 10);
    void* block = buffer.GetData();
    // 10 and 16 both round to 16, so the block and its bytes are kept.
    EXPECT_EQ(buffer.Allocate(16), 16u);
    EXPECT_EQ(buffer.GetData(), block);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "0123456789", 10), 0);

    // 17 rounds to 32, a different size, so the old block is freed and a new one taken.
    buffer.Allocate(17);
    EXPECT_EQ(buffer.GetCapacity(), 32u);
    EXPECT_EQ(recorder.frees, 1);

    // Allocate(0) frees the block, the second free.
    EXPECT_EQ(buffer.Allocate(0), 0u);
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
    EXPECT_EQ(recorder.frees, 2);
}

TEST_F(BufferTest, ConstructorReserveIsTrimmedPastTheKeepThreshold)
{
    struct Case
    {
        uint32_t reserve;
        uint32_t capacity;
    };
    // Size 10 with reserve 1000 leaves 990 spare, past the 128 slack, so capacity is trimmed to
    // 10; reserve 100 leaves 90 and is kept; reserve 0 is below the size, so capacity is 10.
    for (const Case& c : {Case{1000, 10}, Case{100, 100}, Case{0, 10}})
    {
        Recorded<1, 128> buffer(10, c.reserve, true);
        EXPECT_EQ(buffer.GetCapacity(), c.capacity) << "reserve " << c.reserve;
        EXPECT_EQ(buffer.GetSize(), 10u);
        const auto* bytes = static_cast<const uint8_t*>(buffer.GetData());
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(bytes[i], 0);
    }
}

TEST_F(BufferTest, DestructorFreesTheBlock)
{
    {
        Recorded<8, 0> buffer(20);
    }
    // One Alloc on construction, one Free on leaving the scope.
    EXPECT_EQ(recorder.allocs, 1);
    EXPECT_EQ(recorder.frees, 1);
}

TEST_F(BufferTest, FailedAllocationThrowsAndKeepsTheBuffer)
{
    Recorded<4, 0> buffer(4);
    std::memcpy(buffer.GetData(), "wxyz", 4);
    recorder.failNext = true;
    // Both calls throw, and the checks below find size, capacity, block and bytes as before.
    EXPECT_THROW(buffer.SetSize(64), std::bad_alloc);
    EXPECT_THROW(buffer.Allocate(64), std::bad_alloc);
    recorder.failNext = false;
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(buffer.GetCapacity(), 4u);
    ASSERT_NE(buffer.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(buffer.GetData(), "wxyz", 4), 0);

    recorder.failNext = true;
    // Constructors throw too, whether the size or the reserve needs the block.
    EXPECT_THROW((Recorded<4, 0>(16)), std::bad_alloc);
    EXPECT_THROW((Recorded<4, 0>(1, 64)), std::bad_alloc);
}

TEST_F(BufferTest, SizeThatCannotBeRoundedThrows)
{
    Recorded<1024, 1024> buffer(8);
    // The next multiple of 1024 above UINT32_MAX - 3 is 2^32, which does not fit in 32 bits, so
    // SetSize throws rather than wrap to a small size.
    EXPECT_THROW(buffer.SetSize(UINT32_MAX - 3), std::bad_alloc);
    EXPECT_EQ(buffer.GetSize(), 8u);
}

struct FillCase
{
    uint32_t offset;
    int32_t count;
    VXRESULT result;
    const char* expected; // buffer after the fill, '.' untouched
};

TEST_F(BufferTest, FillChecksItsRange)
{
    // Count -1 fills from the offset to the end; at offset 6 nothing is reached and the call
    // succeeds; any range ending past 6 fails and writes nothing, including 0xFFFFFFFA + 6, which
    // wraps to 0.
    const FillCase cases[] = {
        {0, -1, S_OK, "######"},
        {2, -1, S_OK, "..####"},
        {6, 0, S_OK, "......"},
        {6, -1, S_OK, "......"},
        {1, 3, S_OK, ".###.."},
        {7, -1, E_INVALIDARG, "......"},
        {0, 7, E_INVALIDARG, "......"},
        {5, 2, E_INVALIDARG, "......"},
        // offset + count would wrap to 1 in 32 bits
        {0xFFFFFFFFu, 2, E_INVALIDARG, "......"},
        {0xFFFFFFFAu, 6, E_INVALIDARG, "......"},
    };
    for (const FillCase& c : cases)
    {
        Recorded<1, 0> buffer(6);
        std::memset(buffer.GetData(), '.', 6);
        EXPECT_EQ(buffer.Fill('#', c.offset, c.count), c.result) << c.offset << "," << c.count;
        EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetData()), 6), c.expected)
            << c.offset << "," << c.count;
    }
}

TEST_F(BufferTest, Fill16CountsUnitsFromAByteOffset)
{
    // The offset is in bytes and the count in 16-bit units: offset 1 with -1 writes two units and
    // leaves the odd last byte; offset 1 with count 3 needs 7 bytes; 0x80000000 + 2 * 0x40000000
    // wraps to 0.
    const FillCase cases[] = {
        {1, -1, S_OK, ".ABAB."},
        {0, -1, S_OK, "ABABAB"},
        {0, 3, S_OK, "ABABAB"},
        {2, 2, S_OK, "..ABAB"},
        {1, 3, E_INVALIDARG, "......"},
        {7, -1, E_INVALIDARG, "......"},
        {0x80000000u, 0x40000000, E_INVALIDARG, "......"},
        // 4 + 2 * count would wrap to 2 in 32 bits
        {4, INT32_MAX, E_INVALIDARG, "......"},
    };
    const uint16_t value = uint16_t('A' | ('B' << 8)); // little-endian "AB"
    for (const FillCase& c : cases)
    {
        Recorded<1, 0> buffer(6);
        std::memset(buffer.GetData(), '.', 6);
        EXPECT_EQ(buffer.Fill16(value, c.offset, c.count), c.result) << c.offset << "," << c.count;
        EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetData()), 6), c.expected)
            << c.offset << "," << c.count;
    }
}

TEST(LBufferTest, CreateCopyIsAnIndependentShareableBuffer)
{
    RCPtr<LIBuffer> original = LStringBuffer::Create(3, 0, true);
    std::memcpy(original->GetData(), "\x01\x02\x03", 3);
    const RCPtr<LRefCountedObject> copied = original->CreateCopy();
    // CreateCopy returns an LRefCountedObject, so DynamicCast is needed to reach the buffer
    // interface.
    const RCPtr<LIBuffer> copy = DynamicCast<LIBuffer>(copied);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), original.Get());
    EXPECT_TRUE(copy->IsShareable());
    EXPECT_EQ(copy->GetSize(), 3u);
    EXPECT_EQ(std::memcmp(copy->GetData(), "\x01\x02\x03", 3), 0);
    // Writing to the original after the copy shows the bytes were duplicated, not shared.
    static_cast<char*>(original->GetData())[0] = 9;
    EXPECT_EQ(static_cast<const char*>(copy->GetData())[0], 1);
}

TEST(LBufferTest, CopyRangeTakesWhatFitsFromTheOffset)
{
    RCPtr<LIBuffer> buffer = LStringBuffer::Create(3, 0, true);
    std::memcpy(buffer->GetData(), "\x01\x02\x03", 3);
    struct Case
    {
        uint32_t size;
        uint32_t offset;
        std::vector<char> expected;
    };
    // Bytes from the offset to the source's end are copied and the rest of size is zero: size 5
    // from offset 1 gets 2, 3 then three zeros, and an offset at or past the end gives all zeros.
    const Case cases[] = {
        {2, 0, {1, 2}},
        {5, 1, {2, 3, 0, 0, 0}},
        {10, 3, std::vector<char>(10, 0)},
        {4, 99, std::vector<char>(4, 0)},
    };
    for (const Case& c : cases)
    {
        const RCPtr<LIBuffer> range = buffer->CopyRange(c.size, c.offset);
        ASSERT_EQ(range->GetSize(), c.size);
        EXPECT_EQ(std::vector<char>(static_cast<const char*>(range->GetData()),
                                    static_cast<const char*>(range->GetData()) + c.size),
                  c.expected)
            << c.size << "," << c.offset;
    }
}

TEST(LBufferTest, CopyingAPointerToAnUnshareableBufferCopiesIt)
{
    RCPtr<LIBuffer> owner = LStringBuffer::Create(4, 0, true);
    std::memcpy(owner->GetData(), "abc", 4);
    owner->SetUnshareable(true);
    const RCPtr<LIBuffer> other(owner);
    // Copying a pointer to an unshareable buffer duplicates the buffer instead of adding a
    // reference, so each object keeps a count of 1.
    EXPECT_NE(other.Get(), owner.Get());
    EXPECT_EQ(owner->GetRefCount(), 1);
    EXPECT_EQ(other->GetRefCount(), 1);
    // The 4 copied bytes include the terminator, so the copy compares as a C string.
    EXPECT_STREQ(static_cast<const char*>(other->GetData()), "abc");
}

} // namespace
} // namespace VX
