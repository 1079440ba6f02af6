/*
 * Tests HashedList, which stores items in buckets chosen from a bit field of each item's key, and
 * RCPtrMap, which maps reference-counted keys to values by object identity. Every stored object is
 * a Probe whose static Live counter rises on construction and falls on destruction, so tests can
 * check exactly when a list or map releases what it holds. Live is shared across tests, so each
 * test must release all of its probes for the next to start from zero. ItemList takes its bucket
 * from bits 4 to 11 of the int key through GetBits<8, 4>.
 */
#include "VXFramework/Utilities/Storage/HashedList.h"
#include "VXFramework/Utilities/Storage/HashedMap.h"

#include <gtest/gtest.h>

#include <string>

#include "Support/Utf8.h"

namespace VX
{
namespace
{

using TestSupport::Utf8;

// Counts the live objects, so tests see exactly when the lists let go of them.
class Probe : public virtual LRefCountedObject
{
public:
    explicit Probe(int id) : m_id(id) { ++Live; }
    ~Probe() override { --Live; }
    int Id() const { return m_id; }

    static inline int Live = 0;

private:
    int m_id;
};

struct Item
{
    int key;
    RCPtr<Probe> probe;
};

// The list calls this to read the key of a stored item.
int KeyOfItem(const Item& item)
{
    return item.key;
}

using ItemList = HashedList<Item, int, &KeyOfItem, 8, &GetBits<8, 4, int>>;

TEST(HashedListTest, BucketBitsAreTakenFromTheirPlace)
{
    // For 0x2345, bits 4 to 11 give 0x34 and the low 8 bits give 0x45. Bit 12 of 0x1000 lies
    // outside both fields, so both give 0. For -1 every bit is set, so both give 0xFF.
    const struct
    {
        int value;
        uint32_t bits4to11;
        uint32_t low8;
    } cases[] = {
        {0, 0, 0},        {0x10, 1, 0x10},          {0xFF0, 0xFF, 0xF0}, {0x1000, 0, 0}, {0x2345, 0x34, 0x45},
        {-1, 0xFF, 0xFF}, {0x7FFFFFFF, 0xFF, 0xFF},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ((GetBits<8, 4>(c.value)), c.bits4to11) << c.value;
        EXPECT_EQ((GetBits<8, 0>(long(c.value))), c.low8) << c.value;
    }
}

TEST(HashedListTest, AddFindReplaceAndRemove)
{
    ItemList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.Add({5, RCPtr<Probe>(new Probe(1))}));
    EXPECT_TRUE(list.Add({0x50, RCPtr<Probe>(new Probe(2))}));
    EXPECT_EQ(list.GetCount(), 2);

    // Find returns its second argument for a missing key, so any distinct pointer works as the
    // not-found marker.
    Item* notFound = reinterpret_cast<Item*>(&list);
    Item* five = list.Find(5, notFound);
    ASSERT_NE(five, notFound);
    EXPECT_EQ(five->probe->Id(), 1);
    EXPECT_EQ(list.Find(6, notFound), notFound);
    EXPECT_EQ(list.Find(6, nullptr), nullptr);

    // A stored key keeps its place and count and takes the new value; the old one is released.
    EXPECT_FALSE(list.Add({5, RCPtr<Probe>(new Probe(3))}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(5, nullptr), five);
    EXPECT_EQ(five->probe->Id(), 3);
    EXPECT_EQ(Probe::Live, 2);

    EXPECT_FALSE(list.Remove(6));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.Remove(5));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.Find(5, nullptr), nullptr);
    EXPECT_EQ(Probe::Live, 1);
    EXPECT_FALSE(list.Remove(5));
    EXPECT_EQ(list.Find(0x50, nullptr)->probe->Id(), 2);
}

TEST(HashedListTest, CollidingKeysShareABucketAndAreAllFound)
{
    ItemList list;
    // Every key has bits 4 to 11 clear, 0x7FFF0000 included, so all five land in bucket 0.
    const int keys[] = {0x1000, 0x2000, 0x3000, 0x7FFF0000, 0x0};
    for (int i = 0; i < 5; ++i)
        list.Add({keys[i], RCPtr<Probe>(new Probe(i))});
    EXPECT_EQ(list.GetBucket(0).GetCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        Item* item = list.Find(keys[i], nullptr);
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->probe->Id(), i);
    }

    // Removing one in the middle keeps the others and their addresses.
    Item* last = list.Find(0x0, nullptr);
    EXPECT_TRUE(list.Remove(0x2000));
    EXPECT_EQ(list.GetBucket(0).GetCount(), 4);
    EXPECT_EQ(list.Find(0x0, nullptr), last);
    EXPECT_EQ(list.Find(0x2000, nullptr), nullptr);
    EXPECT_EQ(list.Find(0x3000, nullptr)->probe->Id(), 2);
}

TEST(HashedListTest, RemoveAllAndDestructionReleaseEveryPair)
{
    {
        ItemList list;
        for (int i = 0; i < 600; ++i)
            list.Add({i * 7, RCPtr<Probe>(new Probe(i))});
        EXPECT_EQ(list.GetCount(), 600);
        EXPECT_EQ(Probe::Live, 600);
        // RemoveAll returns 0 here and destroys all 600 probes at once.
        EXPECT_EQ(list.RemoveAll(), 0);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(Probe::Live, 0);
        EXPECT_EQ(list.Find(7, nullptr), nullptr);

        // These ten are left for the list's destructor to release.
        for (int i = 0; i < 10; ++i)
            list.Add({i, RCPtr<Probe>(new Probe(i))});
    }
    EXPECT_EQ(Probe::Live, 0);
}

TEST(HashedListTest, PairsShowTheirKeyType)
{
    using IntPair = LPair<int, int, &ToString<int>>;
    // The pair's ToString reports the name of the key type, through the function given as the
    // third template argument.
    EXPECT_EQ(Utf8(IntPair::Create(42, 7)->ToString()), "int");
    using LongPair = LPair<long, int, &ToString<long>>;
    EXPECT_EQ(Utf8(LongPair::Create(1, 2)->ToString()), "long");

    ItemList list;
    list.Add({3, RCPtr<Probe>()});
    // Bucket entries are pairs, and a null probe is a valid stored value.
    EXPECT_EQ(Utf8(list.GetBucket(0).GetAt(0)->ToString()), "int");
}

using ProbeMap = RCPtrMap<Probe, Probe, 8>;

TEST(HashedListTest, MapKeysAreObjectsByIdentity)
{
    {
        ProbeMap map;
        RCPtr<Probe> keyA(new Probe(1));
        // The map compares keys by pointer, so two probes with the same id are still two keys.
        RCPtr<Probe> keyB(new Probe(1)); // equal in content, still another key
        RCPtr<Probe> value(new Probe(10));

        EXPECT_FALSE(map.GetValue(keyA));
        EXPECT_FALSE(map.FindPair(keyA));
        EXPECT_EQ(map.GetCount(), 0);

        EXPECT_TRUE(map.SetValue(keyA, value));
        EXPECT_TRUE(map.SetValue(keyB, RCPtr<Probe>(new Probe(20))));
        EXPECT_EQ(map.GetCount(), 2);
        EXPECT_EQ(map.GetValue(keyA).Get(), value.Get());
        EXPECT_EQ(map.GetValue(keyB)->Id(), 20);
        ASSERT_TRUE(map.FindPair(keyA));
        EXPECT_EQ(map.FindPair(keyA)->GetKey().Get(), keyA.Get());
        EXPECT_NE(Utf8(map.FindPair(keyA)->ToString()).find("ConstRCPtr<"), std::string::npos);

        // The map keeps its own reference to every key and value.
        EXPECT_EQ(keyA->GetRefCount(), 2);
        EXPECT_EQ(value->GetRefCount(), 2);

        // A stored key takes a new pair; the old one and its value go.
        const RCPtr<ProbeMap::MapPair> oldPair = map.FindPair(keyB);
        // SetValue on a stored key returns false and installs a new pair object rather than
        // editing the old one.
        EXPECT_FALSE(map.SetValue(keyB, RCPtr<Probe>(new Probe(30))));
        EXPECT_NE(map.FindPair(keyB).Get(), oldPair.Get());
        EXPECT_EQ(map.GetValue(keyB)->Id(), 30);
        EXPECT_EQ(map.GetCount(), 2);

        // Storing the very same pair again changes nothing.
        const RCPtr<ProbeMap::MapPair> samePair = map.FindPair(keyA);
        // Adding the pair that is already stored returns false and leaves it in place.
        EXPECT_FALSE(map.Add(samePair));
        EXPECT_EQ(map.FindPair(keyA).Get(), samePair.Get());

        EXPECT_TRUE(map.RemoveKey(keyA));
        EXPECT_FALSE(map.RemoveKey(keyA));
        EXPECT_FALSE(map.GetValue(keyA));
        EXPECT_EQ(map.GetCount(), 1);
    }
    EXPECT_EQ(Probe::Live, 0);
}

TEST(HashedListTest, MapReleasesWhatItAloneKeeps)
{
    ProbeMap map;
    // The map holds the only references to these 100 probes, so RemoveAll alone must bring Live
    // back to zero.
    for (int i = 0; i < 50; ++i)
        map.SetValue(RCPtr<Probe>(new Probe(i)), RCPtr<Probe>(new Probe(100 + i)));
    EXPECT_EQ(map.GetCount(), 50);
    EXPECT_EQ(Probe::Live, 100);
    map.RemoveAll();
    EXPECT_EQ(Probe::Live, 0);
}

} // namespace
} // namespace VX
