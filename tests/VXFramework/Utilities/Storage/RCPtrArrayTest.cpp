/*
 * Tests RCPtrArray and ConstRCPtrArray, arrays of reference-counted pointers, for how each
 * operation counts and releases references. Every item is a Probe that appends its id to the
 * fixture's m_destroyed log when destroyed and can run a callback at that moment. Tests therefore
 * see which objects an operation released, in what order, and what the array looked like
 * meanwhile. Bad indexes are checked for their return code or thrown message and for leaving the
 * array unchanged. Further tests cover capacity growth, the counted LRCPtrArray, and unshareable
 * objects being copied when stored.
 */
#include "VXFramework/Utilities/Storage/RCPtrArray.h"
#include "VXFramework/Utilities/Storage/ConstRCPtrArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace RCPtrArrayTests
{

using VX::ConstRCPtr;
using VX::RCPtr;

// A counted object that reports its destruction, so tests see exactly what an array releases.
class Probe : public VX::LRefCountedObject
{
public:
    Probe(int id, std::vector<int>* log, std::function<void()> onDestroy = {})
        : id(id), m_log(log), m_onDestroy(std::move(onDestroy))
    {
    }
    ~Probe() override
    {
        // The id is logged before the callback runs, and the callback can read the array while
        // this object is being released.
        if (m_log)
            m_log->push_back(id);
        if (m_onDestroy)
            m_onDestroy();
    }

    // Copies carry the id, for the copy-on-write test.
    RCPtr<VX::LRefCountedObject> CreateCopy() const override
    {
        // The copy's id is 100 higher, so a test can tell a stored copy from its original.
        return RCPtr<VX::LRefCountedObject>(new Probe(id + 100, m_log));
    }

    int id;

private:
    std::vector<int>* m_log;
    std::function<void()> m_onDestroy;
};

class RCPtrArrayTest : public ::testing::Test
{
protected:
    // The returned pointer holds the new probe's only reference.
    RCPtr<Probe> Make(int id) { return RCPtr<Probe>(new Probe(id, &m_destroyed)); }

    // Adds probes with the given ids; the array holds their only references.
    template <class A> void Fill(A& array, std::initializer_list<int> ids)
    {
        for (int id : ids)
            array.Add(Make(id));
    }

    template <class A> std::vector<int> Ids(const A& array)
    {
        std::vector<int> ids;
        for (int32_t i = 0; i < array.GetCount(); ++i)
            ids.push_back(array.GetAt(i) ? array.GetAt(i)->id : -1);
        return ids;
    }

    // Other exception types pass through to the test, and a call that does not throw returns "no
    // exception".
    template <class F> static std::string OutOfRangeText(F f)
    {
        try
        {
            f();
        }
        catch (const VX::Exception<std::out_of_range>& e)
        {
            return e.what();
        }
        return "no exception";
    }

    // Ids are recorded in destruction order. The fixture outlives every array declared in a test
    // body, so the log is valid during their final releases.
    std::vector<int> m_destroyed;
};

TEST_F(RCPtrArrayTest, AddCountsOneReferencePerItem)
{
    VX::RCPtrArray<Probe> a;
    auto p = Make(1);
    // Add returns the new item's index; p ends with three references, its own plus the two slots.
    EXPECT_EQ(a.Add(p), 0);
    EXPECT_EQ(a.Add(p), 1);
    EXPECT_EQ(a.Add(nullptr), 2);
    EXPECT_EQ(p->GetRefCount(), 3);
    EXPECT_EQ(a.IndexOf(p.Get()), 0);
    EXPECT_EQ(a.IndexOf(static_cast<Probe*>(nullptr)), 2);
    // A default array keeps exactly three pointers of capacity for three items, with no spare
    // room.
    EXPECT_EQ(a.GetBuffer().GetCapacity(), 3 * sizeof(void*));
}

TEST_F(RCPtrArrayTest, RemoveItemMovesTheReferenceOut)
{
    VX::RCPtrArray<Probe> a;
    Fill(a, {1, 2, 3});
    RCPtr<Probe> out = Make(9);
    // RemoveItem returns the new count. Storing into out destroys probe 9, which out held before.
    EXPECT_EQ(a.RemoveItem(1, out), 2);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->id, 2);
    EXPECT_EQ(out->GetRefCount(), 1);            // moved, not copied
    EXPECT_EQ(m_destroyed, std::vector<int>{9}); // what out held is released
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 3}));
}

TEST_F(RCPtrArrayTest, RemoveItemAtBadIndexThrowsAndChangesNothing)
{
    VX::RCPtrArray<Probe> rc;
    VX::ConstRCPtrArray<Probe> cc;
    Fill(rc, {1, 2});
    Fill(cc, {1, 2});
    RCPtr<Probe> out = Make(9);
    ConstRCPtr<Probe> constOut = out;

    // Index 2 of a two-item array and index 7 both throw. The message names the class with its
    // default template arguments 1,0, the method and a line number.
    const std::string rcText = OutOfRangeText([&] { rc.RemoveItem(2, out); });
    const std::string ccText = OutOfRangeText([&] { cc.RemoveItem(7, constOut); });
    EXPECT_TRUE(
        std::regex_match(rcText, std::regex("Out of Range : VX::RCPtrArray<class RCPtrArrayTests::Probe,1,0>"
                                            "::RemoveItem : .*RCPtrArray : Line [0-9]+")))
        << rcText;
    EXPECT_TRUE(
        std::regex_match(ccText, std::regex("Out of Range : VX::ConstRCPtrArray<class RCPtrArrayTests::Probe,"
                                            "1,0>::RemoveItem : .*ConstRCPtrArray : Line [0-9]+")))
        << ccText;
    EXPECT_EQ(out->id, 9);
    // The count of 2 is out plus constOut, so the failed call took nothing from out.
    EXPECT_EQ(out->GetRefCount(), 2);
    EXPECT_EQ(Ids(rc), (std::vector<int>{1, 2}));
    EXPECT_EQ(Ids(cc), (std::vector<int>{1, 2}));
    EXPECT_TRUE(m_destroyed.empty());
}

TEST_F(RCPtrArrayTest, RemoveRangePastEndReleasesToEndThenThrowsConstText)
{
    VX::RCPtrArray<Probe, 256, 256> a;
    Fill(a, {1, 2, 3});
    // Starting at 2, only item 3 exists; it is released first, and then the throw carries
    // ConstRCPtrArray's RemoveItem text.
    const std::string text = OutOfRangeText([&] { a.RemoveRange(2, 2); });
    EXPECT_TRUE(std::regex_match(text, std::regex("Out of Range : VX::ConstRCPtrArray<class "
                                                  "RCPtrArrayTests::Probe,256,256>::RemoveItem : .*")))
        << text;
    EXPECT_EQ(m_destroyed, std::vector<int>{3});
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 2}));
}

TEST_F(RCPtrArrayTest, RemoveLastHandsOverOrFailsWhenEmpty)
{
    VX::RCPtrArray<Probe> a;
    Fill(a, {1, 2});
    RCPtr<Probe> out;
    // RemoveLast returns the new count, and moving into out releases what out held, so probe 2
    // goes on the second call.
    EXPECT_EQ(a.RemoveLast(out), 1);
    EXPECT_EQ(out->id, 2);
    EXPECT_EQ(out->GetRefCount(), 1);
    EXPECT_EQ(a.RemoveLast(out), 0);
    EXPECT_EQ(out->id, 1);
    EXPECT_EQ(m_destroyed, std::vector<int>{2});

    // On an empty array RemoveLast returns E_FAIL and clears out, which releases probe 1.
    EXPECT_EQ(a.RemoveLast(out), VX::E_FAIL);
    EXPECT_FALSE(out);
    EXPECT_EQ(m_destroyed, (std::vector<int>{2, 1}));
}

TEST_F(RCPtrArrayTest, SetCountAddsNullsAndReleasesInIndexOrder)
{
    VX::RCPtrArray<Probe> a;
    EXPECT_EQ(a.SetCount(5), 5);
    EXPECT_EQ(Ids(a), (std::vector<int>{-1, -1, -1, -1, -1}));
    a.GetAt(1) = Make(1);
    a.GetAt(3) = Make(3);
    a.GetAt(4) = Make(4);
    // Shrinking releases the dropped slots in index order and skips the null slot 2.
    EXPECT_EQ(a.SetCount(2), 2);
    EXPECT_EQ(m_destroyed, (std::vector<int>{3, 4}));
    EXPECT_EQ(a.SetCount(0), 0);
    EXPECT_EQ(m_destroyed, (std::vector<int>{3, 4, 1}));
}

TEST_F(RCPtrArrayTest, EveryReleaseSeesAConsistentArray)
{
    auto a = std::make_unique<VX::RCPtrArray<Probe>>();
    std::vector<int32_t> countsSeen;
    for (int id = 0; id < 3; ++id)
        a->Add(RCPtr<Probe>(new Probe(id, &m_destroyed, [&] { countsSeen.push_back(a->GetCount()); })));
    a->RemoveAll();
    EXPECT_EQ(m_destroyed, (std::vector<int>{0, 1, 2}));
    // The range goes out in one move, then each object goes, in order.
    EXPECT_EQ(countsSeen, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(RCPtrArrayTest, RemovingFromTheFrontOfALongArrayIsOneMove)
{
    // Emptying must not move the rest once per item: a release that finds the array already
    // without the range shows the range left in one step.
    VX::RCPtrArray<Probe> a;
    std::vector<int32_t> countsSeen;
    for (int id = 0; id < 5; ++id)
        a.Add(RCPtr<Probe>(new Probe(id, &m_destroyed, [&] { countsSeen.push_back(a.GetCount()); })));
    a.RemoveRange(0, 3);
    // Counts of 2 show that the two surviving items were moved down before any of the three
    // releases.
    EXPECT_EQ(countsSeen, (std::vector<int32_t>{2, 2, 2}));
    EXPECT_EQ(Ids(a), (std::vector<int>{3, 4}));
    a.RemoveAll(); // before the array goes, which the callbacks read
    EXPECT_EQ(countsSeen, (std::vector<int32_t>{2, 2, 2, 0, 0}));
}

TEST_F(RCPtrArrayTest, DestructorReleasesEveryItem)
{
    {
        VX::ConstRCPtrArray<Probe> a;
        Fill(a, {1, 2, 3});
    }
    EXPECT_EQ(m_destroyed, (std::vector<int>{1, 2, 3}));
}

TEST_F(RCPtrArrayTest, InsertAtPlacesItemOrRejectsIndex)
{
    VX::RCPtrArray<Probe> a;
    Fill(a, {1, 3});
    // InsertAt returns the index used. An index equal to the count appends, and a larger one gives
    // E_INVALIDARG without keeping a reference.
    EXPECT_EQ(a.InsertAt(1, Make(2)), 1);
    EXPECT_EQ(a.InsertAt(3, Make(4)), 3); // at the count: appends, returns the old count
    auto five = Make(5);
    EXPECT_EQ(a.InsertAt(5, five), VX::E_INVALIDARG);
    EXPECT_EQ(five->GetRefCount(), 1);
    // An item of the same array survives the move that makes room for it.
    EXPECT_EQ(a.InsertAt(0, a.GetAt(3)), 0);
    EXPECT_EQ(Ids(a), (std::vector<int>{4, 1, 2, 3, 4}));
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 2);
    // InsertEmpty rejects index 6 on five items; on success it returns the new count and fills
    // with nulls.
    EXPECT_EQ(a.InsertEmpty(6, 1), VX::E_INVALIDARG);
    EXPECT_EQ(a.InsertEmpty(2, 2), 7);
    EXPECT_EQ(Ids(a), (std::vector<int>{4, 1, -1, -1, 2, 3, 4}));
}

TEST_F(RCPtrArrayTest, SwapOfBothKinds)
{
    VX::RCPtrArray<Probe> a;
    Fill(a, {1, 2});
    // Swap returns 0 on success, accepts equal indexes and rejects an index past the end;
    // reference counts never change.
    EXPECT_EQ(a.Swap(0, 0), 0);
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 1);
    EXPECT_EQ(a.Swap(0, 1), 0);
    EXPECT_EQ(a.Swap(0, 2), VX::E_INVALIDARG);
    EXPECT_EQ(Ids(a), (std::vector<int>{2, 1}));
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 1);
    EXPECT_EQ(a.GetAt(1)->GetRefCount(), 1);

    VX::ConstRCPtrArray<Probe> c;
    Fill(c, {1, 2});
    EXPECT_EQ(c.Swap(1, 0), 0);
    EXPECT_EQ(Ids(c), (std::vector<int>{2, 1}));
    EXPECT_EQ(c.GetAt(0)->GetRefCount(), 1);
    EXPECT_TRUE(m_destroyed.empty());
}

TEST_F(RCPtrArrayTest, GetAtPastTheCountReadsNull)
{
    VX::RCPtrArray<Probe> a;
    Fill(a, {1});
    const auto& ca = a;
    EXPECT_FALSE(a.GetAt(1));
    EXPECT_FALSE(ca.GetAt(1000));
    EXPECT_FALSE(a.AsConst().GetAt(1));
    // A write through the null stand-in does not stick to the next read.
    a.GetAt(5) = Make(7);
    EXPECT_FALSE(a.GetAt(5));
    EXPECT_EQ(m_destroyed, std::vector<int>{7});
}

TEST_F(RCPtrArrayTest, AppendAndCopyFromCountReferences)
{
    VX::RCPtrArray<Probe> a, b;
    Fill(a, {1, 2});
    EXPECT_EQ(b.Append(a), 2);
    EXPECT_EQ(b.AppendContiguous(a), 4);
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 3);
    // Appending an array to itself doubles it.
    EXPECT_EQ(a.Append(a), 4);
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 2, 1, 2}));

    Fill(b, {3});
    VX::RCPtrArray<Probe> c;
    Fill(c, {5});
    // CopyFrom replaces the contents and returns the new count, releasing only probe 3, since
    // probes 1 and 2 are still held by a.
    EXPECT_EQ(b.CopyFrom(c), 1);
    EXPECT_EQ(m_destroyed, std::vector<int>{3}); // 1 and 2 are still held by a
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 2);
    EXPECT_EQ(b.RemoveAll(), 0);
    EXPECT_EQ(c.GetAt(0)->GetRefCount(), 1);
}

TEST_F(RCPtrArrayTest, BothViewsShareOneStorage)
{
    VX::RCPtrArray<Probe> a;
    Fill(a, {1});
    // AsConst gives a ConstRCPtrArray over the same storage, so adding through it grows a.
    auto& view = a.AsConst();
    view.Add(ConstRCPtr<Probe>(Make(2)));
    EXPECT_EQ(Ids(a), (std::vector<int>{1, 2}));
    EXPECT_EQ(static_cast<void*>(a.GetData()), static_cast<void*>(view.GetData()));
    a.RemoveRange(0, 1);
    EXPECT_EQ(view.GetCount(), 1);
    EXPECT_EQ(m_destroyed, std::vector<int>{1});
}

TEST_F(RCPtrArrayTest, StoringAnUnshareableObjectUnsharesIt)
{
    VX::RCPtrArray<Probe> a;
    auto p = Make(1);
    p->SetUnshareable(true);
    a.Add(p);
    ASSERT_TRUE(a.GetAt(0));
    EXPECT_EQ(a.GetAt(0)->id, 101);
    EXPECT_EQ(a.GetAt(0)->GetRefCount(), 1);
    EXPECT_EQ(p->GetRefCount(), 1);
}

TEST_F(RCPtrArrayTest, CapacityFollowsGranularityAndSlack)
{
    // Growing one item past 256 raises capacity to 512 pointers, and shrinking back to 256 keeps
    // that capacity.
    VX::RCPtrArray<Probe, 256, 256> ring(256, 256);
    EXPECT_EQ(ring.GetCount(), 256);
    EXPECT_EQ(ring.GetBuffer().GetCapacity(), 256 * sizeof(void*));
    ring.SetCount(257);
    EXPECT_EQ(ring.GetBuffer().GetCapacity(), 512 * sizeof(void*));
    ring.SetCount(256);
    EXPECT_EQ(ring.GetBuffer().GetCapacity(), 512 * sizeof(void*));

    VX::RCPtrArray<Probe> exact(0, 10); // a reserve beyond the count is trimmed at once
    EXPECT_EQ(exact.GetBuffer().GetCapacity(), 0u);
    // With default parameters, capacity always equals the count exactly.
    for (uint32_t n : {3u, 1u, 4u})
    {
        exact.SetCount(n);
        EXPECT_EQ(exact.GetBuffer().GetCapacity(), n * sizeof(void*));
    }
}

TEST_F(RCPtrArrayTest, SharedArrayReleasesItemsAndTagWithItsLastReference)
{
    // The array is itself counted. Its items and its tag are released, in the order 1, 2, 3, only
    // when the last reference to it goes.
    RCPtr<VX::LRCPtrArray<Probe>> shared(new VX::LRCPtrArray<Probe>(3));
    EXPECT_EQ(shared->GetCount(), 3);
    EXPECT_FALSE(shared->GetAt(2));
    shared->GetAt(0) = Make(1);
    shared->GetAt(2) = Make(2);
    shared->SetTag(RCPtr<VX::LRefCountedObject>(new Probe(3, &m_destroyed)));
    RCPtr<VX::LRCPtrArray<Probe>> second = shared;
    shared = nullptr;
    EXPECT_TRUE(m_destroyed.empty());
    second = nullptr;
    EXPECT_EQ(m_destroyed, (std::vector<int>{1, 2, 3}));
}

} // namespace RCPtrArrayTests
