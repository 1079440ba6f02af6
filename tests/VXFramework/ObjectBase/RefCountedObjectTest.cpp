/*
 * Tests LRefCountedObject's lifetime rules. Besides plain AddRef and Release, it covers internal
 * references: references an object holds on itself through a member, such as a registry entry.
 * When the last reference not marked internal is released, Release runs the
 * ReleaseInternalReferences hook, which drops those references and reports through
 * OnlyCallerReferenceLeft whether the object may go. A failing hook keeps the object until the
 * next such release. Tally counts destructions and hook runs atomically for the threaded cases.
 * The file also covers unshareable marking, the base's throwing Undo and CreateCopy, the default
 * text, and the LHolder, LTaggableObject and wrapper helpers.
 */
#include "VXFramework/ObjectBase/RefCountedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "VXFramework/ObjectBase/TrafficLight.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{
namespace
{

// Counts how many objects of a test class were destroyed.
struct Tally
{
    // Atomic because worker threads destroy objects and run hooks in the threaded tests.
    std::atomic<int> destroyed{0};
    std::atomic<int> hookRuns{0};
};

class LProbe : public virtual LRefCountedObject
{
public:
    explicit LProbe(Tally& tally) : m_tally(tally) {}
    ~LProbe() override { m_tally.destroyed.fetch_add(1); }

private:
    Tally& m_tally;
};

// An object that its own registry keeps alive, like a cache entry: an internal reference.
class LSelfRegistered : public virtual LRefCountedObject
{
public:
    // failures is how many hook runs return E_FAIL before the hook really lets go.
    LSelfRegistered(Tally& tally, int failures = 0) : m_tally(tally), m_failuresLeft(failures) {}
    ~LSelfRegistered() override { m_tally.destroyed.fetch_add(1); }

    // m_entry points at the object itself and so adds a reference. AddInternalReference marks that
    // reference as one that does not keep the object in use. Each test calls this while an outside
    // reference holds the object.
    void Register()
    {
        m_entry = this;
        AddInternalReference();
    }

    // On a failure run nothing changes. Otherwise the internal mark is removed before m_entry is
    // cleared. Clearing m_entry releases a reference from inside the hook, and the hook then
    // reports whether only the caller's reference is left.
    VXRESULT ReleaseInternalReferences() override
    {
        m_tally.hookRuns.fetch_add(1);
        if (m_failuresLeft > 0)
        {
            --m_failuresLeft;
            return E_FAIL;
        }
        if (m_entry)
        {
            RemoveInternalReference();
            m_entry = nullptr;
        }
        return OnlyCallerReferenceLeft();
    }

private:
    Tally& m_tally;
    int m_failuresLeft;
    RCPtr<LSelfRegistered> m_entry;
};

TEST(RefCountedObject, FreedWhenTheLastReferenceGoes)
{
    Tally tally;
    LProbe* object = new LProbe(tally);
    // A new object starts at 0. AddRef and Release return the new count, and the release that
    // reaches 0 deletes the object.
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(tally.destroyed, 0);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST(RefCountedObject, LastOutsideReleaseRunsTheHookAndFreesInTheSameCall)
{
    Tally tally;
    auto* object = new LSelfRegistered(tally);
    // Count 2 with 1 internal leaves the AddRef as the only outside reference. The Release below
    // therefore runs the hook, which drops m_entry, and the object is freed before Release returns
    // 0.
    object->AddRef();
    object->Register();
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_EQ(object->GetInternalRefCount(), 1);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(tally.hookRuns, 1);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST(RefCountedObject, HookWaitsForTheLastOutsideReference)
{
    Tally tally;
    RCPtr<LSelfRegistered> first(new LSelfRegistered(tally));
    first->Register();
    RCPtr<LSelfRegistered> second = first;
    first = nullptr; // 3 - 1 internal leaves two outside: not yet
    EXPECT_EQ(tally.hookRuns, 0);
    EXPECT_EQ(second->GetRefCount(), 2);
    // second was the last outside reference, since the count of 2 includes the internal one. The
    // hook runs and the object is freed.
    second = nullptr;
    EXPECT_EQ(tally.hookRuns, 1);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST(RefCountedObject, FailedHookLeavesTheObjectAndIsRetriedOnTheNextLastRelease)
{
    Tally tally;
    auto* raw = new LSelfRegistered(tally, 1);
    {
        // When this scope ends, the hook fails once. That leaves the object with count 1, all of
        // it internal.
        RCPtr<LSelfRegistered> holder(raw);
        raw->Register();
    }
    // Only the registry's reference is left.
    EXPECT_EQ(tally.hookRuns, 1);
    EXPECT_EQ(tally.destroyed, 0);
    EXPECT_EQ(raw->GetRefCount(), 1);
    EXPECT_EQ(raw->GetInternalRefCount(), 1);

    // Taking the raw pointer again gives one outside reference. Dropping it reruns the hook, which
    // now succeeds.
    RCPtr<LSelfRegistered> again(raw); // taken back, say from a cache
    again = nullptr;
    EXPECT_EQ(tally.hookRuns, 2);
    EXPECT_EQ(tally.destroyed, 1);
}

// A hook that itself takes and drops a reference: the nested release must only decrement.
class LNestedReleaser : public virtual LRefCountedObject
{
public:
    explicit LNestedReleaser(Tally& tally) : m_tally(tally) {}
    ~LNestedReleaser() override { m_tally.destroyed.fetch_add(1); }

    // The AddRef and Release pair inside the hook must neither rerun the hook nor free the object.
    // The Release after RemoveInternalReference gives back the count that stood for the internal
    // reference, and the outer Release then frees the object.
    VXRESULT ReleaseInternalReferences() override
    {
        m_tally.hookRuns.fetch_add(1);
        AddRef();
        Release();
        RemoveInternalReference();
        Release();
        return OnlyCallerReferenceLeft();
    }

private:
    Tally& m_tally;
};

TEST(RefCountedObject, ReleaseInsideTheHookOnlyDecrements)
{
    Tally tally;
    auto* object = new LNestedReleaser(tally);
    object->AddRef();
    object->AddRef();
    // No extra reference is added for the mark, so one of the two counts stands for it and the
    // Release below is the last outside one.
    object->AddInternalReference();
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(tally.hookRuns, 1);
    EXPECT_EQ(tally.destroyed, 1);
}

TEST(RefCountedObject, BaseHookAnswersWhetherOnlyTheCallerIsLeft)
{
    Tally tally;
    RCPtr<LProbe> one(new LProbe(tally));
    // Called directly, the base hook returns S_OK with one holder and E_FAIL with two.
    EXPECT_EQ(one->ReleaseInternalReferences(), S_OK);
    RCPtr<LProbe> two = one;
    EXPECT_EQ(one->ReleaseInternalReferences(), E_FAIL);
}

TEST(RefCountedObject, TwoThreadsReleasingTogetherFreeOnceAndRunTheHook)
{
    constexpr int kRounds = 500;
    Tally tally;
    for (int round = 0; round < kRounds; ++round)
    {
        auto* object = new LSelfRegistered(tally);
        RCPtr<LSelfRegistered> a(object);
        object->Register();
        RCPtr<LSelfRegistered> b(a);
        std::atomic<int> ready{0};
        // Both threads spin until each is ready, so the two releases coincide as closely as
        // possible. Each round, whichever release comes second must run the hook and free the
        // object exactly once.
        const auto drop = [&ready](RCPtr<LSelfRegistered>& mine)
        {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            mine = nullptr;
        };
        std::thread first(drop, std::ref(a));
        std::thread second(drop, std::ref(b));
        first.join();
        second.join();
    }
    EXPECT_EQ(tally.destroyed, kRounds);
    EXPECT_EQ(tally.hookRuns, kRounds);
}

TEST(RefCountedObject, ManyThreadsCopyingAndDroppingKeepTheCountExact)
{
    Tally tally;
    RCPtr<LProbe> shared(new LProbe(tally));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    // Each iteration adds two references to the one object and drops them again,
                    // so after the joins only shared's reference remains.
                    RCPtr<LProbe> copy(shared);
                    RCPtr<LProbe> another = copy;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared = nullptr;
    EXPECT_EQ(tally.destroyed, 1);
}

TEST(RefCountedObject, UnshareableOnlyWhileHeldOnce)
{
    Tally tally;
    RCPtr<LProbe> one(new LProbe(tally));
    // Marking works only with one holder. With two, SetUnshareable(true) throws std::runtime_error
    // and leaves the object shareable, while clearing the mark still succeeds.
    one->SetUnshareable(true);
    EXPECT_FALSE(one->IsShareable());
    one->SetUnshareable(false);
    EXPECT_TRUE(one->IsShareable());

    const RCPtr<LProbe> two = one;
    try
    {
        two->SetUnshareable(true);
        FAIL() << "a shared object was marked unshareable";
    }
    catch (const Exception<std::runtime_error>& e)
    {
        EXPECT_TRUE(
            std::regex_match(e.what(), std::regex("Runtime Error : VX::LRefCountedObject::SetUnshareable : "
                                                  "VXFramework/ObjectBase/RefCountedObject : Line [0-9]+")))
            << e.what();
    }
    EXPECT_TRUE(two->IsShareable());
    EXPECT_NO_THROW(two->SetUnshareable(false));
}

TEST(RefCountedObject, UndoAndCreateCopyAreNotImplementedByTheBase)
{
    Tally tally;
    RCPtr<LProbe> object(new LProbe(tally));
    // Each case pairs a call with the regex its message must match.
    const struct
    {
        std::function<void()> call;
        const char* pattern;
    } cases[] = {
        {[&] { object->Undo(); },
         "Logic Error : Undo\\(\\) not implemented for RefCountedObject : VX::LRefCountedObject::Undo : "
         "VXFramework/ObjectBase/RefCountedObject : Line [0-9]+"},
        {[&] { object->CreateCopy(); }, "Logic Error : CreateCopy\\(\\) not implemented for RefCountedObject "
                                        ": VX::LRefCountedObject::CreateCopy : "
                                        "VXFramework/ObjectBase/RefCountedObject : Line [0-9]+"},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const Exception<std::logic_error>& e)
        {
            EXPECT_TRUE(std::regex_match(e.what(), std::regex(c.pattern))) << e.what();
        }
    }
    // The throwing calls leave the count at 1.
    EXPECT_EQ(object->GetRefCount(), 1);
}

TEST(RefCountedObject, DefaultTextNamesTheClass)
{
    Tally tally;
    RCPtr<LRefCountedObject> object(new LProbe(tally));
    // The default text names the run-time type, anonymous namespace included.
    const String expected("LRefCountedObject::ToString() not overridden. Returning "
                          "TypeName: VX::(anonymous namespace)::LProbe");
    EXPECT_TRUE(object->ToString() == expected);
}

TEST(Holder, HoldsAValueOrACopyAndFreesIt)
{
    // Create with no argument value-initializes, giving 0 or false. Create(source) stores a copy,
    // so changing source later has no effect. Get points into the held value.
    EXPECT_EQ(LHolder<int>::Create()->Value(), 0);
    EXPECT_FALSE(LHolder<bool>::Create()->Value());
    int source = 42;
    RCPtr<LHolder<int>> copy = LHolder<int>::Create(source);
    source = 7;
    EXPECT_EQ(copy->Value(), 42);
    *copy->Get() = 9;
    EXPECT_EQ(copy->Value(), 9);

    Tally tally;
    RCPtr<LProbe> inner(new LProbe(tally));
    {
        // Holding an RCPtr inside adds a reference that goes away with the holder.
        RCPtr<LHolder<RCPtr<LProbe>>> holder = LHolder<RCPtr<LProbe>>::Create(inner);
        EXPECT_EQ(inner->GetRefCount(), 2);
    }
    EXPECT_EQ(inner->GetRefCount(), 1);
}

TEST(TaggableObject, ReleasesItsTagWhenDestroyed)
{
    Tally tally;
    {
        RCPtr<LTaggableObject> object(new LTaggableObject);
        EXPECT_TRUE(object->GetTag().IsNull());
        // The tag's reference is released only when the taggable object is destroyed at the end of
        // the scope.
        object->SetTag(RCPtr<LRefCountedObject>(new LProbe(tally)));
        EXPECT_FALSE(object->GetTag().IsNull());
        EXPECT_EQ(tally.destroyed, 0);
    }
    EXPECT_EQ(tally.destroyed, 1);
}

TEST(Wrapper, MakesAPlainClassCounted)
{
    // The wrapper exposes TrafficLight's members and also converts to RCPtr<LRefCountedObject>,
    // sharing one count.
    RCPtr<LWrapper<TrafficLight, LRefCountedObject>> gate(new LWrapper<TrafficLight, LRefCountedObject>());
    RCPtr<LRefCountedObject> asObject = gate;
    EXPECT_EQ(gate->GetRefCount(), 2);
    EXPECT_FALSE(gate->IsSet());
    gate->SetGreen();
    EXPECT_TRUE(gate->IsSet());
}

// Text function for the wrapper below: appends "!".
String Shout(const String& text)
{
    return text + u"!";
}

TEST(WrapperStringable, TextComesFromTheFunction)
{
    using LShouting = LWrapperStringable<String, &Shout, LTaggableObject>;
    RCPtr<LRefCountedObject> object(new LShouting(u"hey"));
    EXPECT_TRUE(object->ToString() == u"hey!");
    EXPECT_FALSE(DynamicCast<LTaggableObject>(object).IsNull());
}

} // namespace
} // namespace VX
