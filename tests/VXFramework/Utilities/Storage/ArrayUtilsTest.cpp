/*
 * Checks that VX::ArrayUtils::Sort and SortIndecies work only on the stretch given by a start and
 * a count. When that stretch leaves the array, each throws VX::Exception<std::out_of_range> with a
 * fixed message pattern before touching anything. The helpers build an Array from a list, read
 * items back and capture an exception's text. SortIndecies fills an index array with the stretch's
 * positions, ordered by a comparison on indices, and resizes it to the count. A last test sorts
 * reference-counted pointers and checks the reference counts afterwards.
 */
#include "VXFramework/Utilities/Storage/ArrayUtils.h"
#include "VXFramework/Utilities/Storage/Array.h"
#include "VXFramework/Utilities/Storage/ArrayBuffer.h"
#include "VXFramework/Utilities/Storage/RCPtrArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ArrayUtilsTests
{

using VX::ArrayUtils::Sort;
using VX::ArrayUtils::SortIndecies;

std::vector<int32_t> Items(const VX::IArray<int32_t>& a)
{
    // For an empty array both ends are the same pointer, giving an empty vector.
    return std::vector<int32_t>(a.GetData(), a.GetData() + a.GetCount());
}

VX::Array<int32_t> Make(std::initializer_list<int32_t> values)
{
    VX::Array<int32_t> a;
    for (int32_t v : values)
        a.Add(v);
    return a;
}

const auto kLess = [](int32_t a, int32_t b) { return a < b; };

// Runs f and returns the text of the out-of-range error it throws.
template <class F> std::string OutOfRangeText(F f)
{
    try
    {
        f();
    }
    catch (const VX::Exception<std::out_of_range>& e)
    {
        return e.what();
    }
    // A call that returns normally yields this text, which fails every regex below.
    return "no exception";
}

TEST(ArrayUtilsTest, SortsOnlyTheGivenStretch)
{
    auto a = Make({9, 5, 3, 1, 0});
    // Start 1 and count 3 sort items 1 to 3 (5, 3, 1 become 1, 3, 5), while 9 and 0 stay put.
    Sort(a, 1, 3, kLess);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{9, 1, 3, 5, 0}));
    Sort(a, 0, 5, [](int32_t x, int32_t y) { return x > y; });
    EXPECT_EQ(Items(a), (std::vector<int32_t>{9, 5, 3, 1, 0}));
}

TEST(ArrayUtilsTest, SortRangeErrors)
{
    auto a = Make({3, 2, 1});
    // Fewer than two items: nothing is checked.
    EXPECT_NO_THROW(Sort(a, 10, 1, kLess));
    EXPECT_NO_THROW(Sort(a, -7, 0, kLess));

    const std::regex text("Out of Range : VX::ArrayUtils::Sort : .*ArrayUtils : Line [0-9]+");
    // Start 2 with count 2 would reach index 3 of a 3-item array.
    EXPECT_TRUE(std::regex_match(OutOfRangeText([&] { Sort(a, 2, 2, kLess); }), text));
    // A count of 0xFFFFFFFF must not wrap start + count back into range.
    EXPECT_TRUE(std::regex_match(OutOfRangeText([&] { Sort(a, 0, 0xFFFFFFFFu, kLess); }), text));
    // A negative start would sort memory before the items.
    EXPECT_TRUE(std::regex_match(OutOfRangeText([&] { Sort(a, -1, 3, kLess); }), text));
    EXPECT_EQ(Items(a), (std::vector<int32_t>{3, 2, 1}));
}

TEST(ArrayUtilsTest, SortIndeciesOrdersPositions)
{
    const auto keys = Make({5, 1, 3});
    VX::Array<uint32_t> indices;
    // The comparison gets indices, not values: keys 5, 1, 3 give the order 1, 2, 0.
    SortIndecies(indices, keys, 0, 3, [&](uint32_t i, uint32_t j) { return keys.GetAt(i) < keys.GetAt(j); });
    ASSERT_EQ(indices.GetCount(), 3);
    EXPECT_EQ(indices.GetAt(0), 1u);
    EXPECT_EQ(indices.GetAt(1), 2u);
    EXPECT_EQ(indices.GetAt(2), 0u);
}

TEST(ArrayUtilsTest, SortIndeciesOfAStretchAndOfNothing)
{
    const auto keys = Make({0, 8, 7, 6, 0});
    VX::ArrayBuffer<uint32_t> indices;
    indices.SetCount(9);
    // Over keys 8, 7, 6 at indices 1 to 3, the index array shrinks from 9 to 3 and holds 3, 2, 1.
    SortIndecies(indices, keys, 1, 3, [&](uint32_t i, uint32_t j) { return keys.GetAt(i) < keys.GetAt(j); });
    ASSERT_EQ(indices.GetCount(), 3);
    EXPECT_EQ(indices.GetAt(0), 3u);
    EXPECT_EQ(indices.GetAt(2), 1u);

    // A single index needs no comparison, so the result is just the start.
    SortIndecies(indices, keys, 4, 1, kLess);
    ASSERT_EQ(indices.GetCount(), 1);
    EXPECT_EQ(indices.GetAt(0), 4u);

    SortIndecies(indices, keys, 0, 0, kLess);
    EXPECT_EQ(indices.GetCount(), 0);
}

TEST(ArrayUtilsTest, SortIndeciesChecksRangeFirst)
{
    const auto keys = Make({1, 2});
    VX::Array<uint32_t> indices;
    indices.Add(77);
    const std::regex text("Out of Range : VX::ArrayUtils::SortIndecies : .*ArrayUtils : Line [0-9]+");
    // Start 3 fails even with count 0, unlike Sort, which skips its checks below two items.
    EXPECT_TRUE(std::regex_match(OutOfRangeText([&] { SortIndecies(indices, keys, 3, 0, kLess); }), text));
    EXPECT_TRUE(std::regex_match(OutOfRangeText([&] { SortIndecies(indices, keys, 1, 2, kLess); }), text));
    EXPECT_TRUE(std::regex_match(OutOfRangeText([&] { SortIndecies(indices, keys, -1, 1, kLess); }), text));
    // The untouched 77 shows each check ran before the index array was resized.
    ASSERT_EQ(indices.GetCount(), 1);
    EXPECT_EQ(indices.GetAt(0), 77u);
}

class Keyed : public VX::LRefCountedObject
{
public:
    explicit Keyed(int k) : key(k) {}
    int key;
};

TEST(ArrayUtilsTest, SortingCountedPointersKeepsCounts)
{
    VX::RCPtrArray<Keyed> a;
    std::vector<VX::RCPtr<Keyed>> held;
    for (int k : {4, 2, 8, 6})
    {
        held.emplace_back(new Keyed(k));
        a.Add(held.back());
    }
    Sort(a, 0, 4, [](const VX::RCPtr<Keyed>& x, const VX::RCPtr<Keyed>& y) { return x->key < y->key; });
    std::vector<int> keys;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        keys.push_back(a.GetAt(i)->key);
    EXPECT_EQ(keys, (std::vector<int>{2, 4, 6, 8}));
    for (const auto& p : held)
        EXPECT_EQ(p->GetRefCount(), 2) << p->key;
}

} // namespace ArrayUtilsTests
