/*
 * Exercises RCPtr and ConstRCPtr, the intrusive counted pointers over LRefCountedObject. Copies
 * and up-casts share one object and raise its count, while moves, swaps and self-assignment leave
 * the count alone. DynamicCast, and assignment from a base-class pointer, give the object or null
 * by run-time type. An object marked unshareable is copied through CreateCopy when a second holder
 * takes it, and a failing copy throws without changing any count or target. LValue counts its
 * copies in a static that the fixture resets, so each test asserts exactly how many copies it
 * caused.
 */
#include "VXFramework/ObjectBase/RCPtr.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{
namespace
{

// A small copyable value object, as the buffers are.
class LValue : public virtual LRefCountedObject
{
public:
    // m_next lets a test keep a second object alive only through a member of the first.
    explicit LValue(int value) : m_value(value) {}
    // Adds to copies on every call and returns a new LValue with the same value and a null m_next.
    // The tests reach it when an unshareable object gets a second holder, or through Unshare.
    RCPtr<LRefCountedObject> CreateCopy() const override
    {
        ++copies;
        return RCPtr<LRefCountedObject>(new LValue(m_value));
    }
    int m_value;
    RCPtr<LValue> m_next;
    // Shared by all tests and reset to 0 by RCPtrTest::SetUp.
    static inline int copies = 0;
};

// Its copy comes back as an object of another class.
class LBadCopy : public virtual LRefCountedObject
{
public:
    // The copy is an LValue, not an LBadCopy, so it cannot be cast back to the holder's type.
    RCPtr<LRefCountedObject> CreateCopy() const override { return RCPtr<LRefCountedObject>(new LValue(0)); }
};

// The virtual base sits only in this root. LLabelish and LButtonish are siblings, so a cast to the
// wrong one yields null. No override of CreateCopy, so copying an unshareable one reaches the
// base's throwing version.
class LControlish : public virtual LRefCountedObject
{
};
class LLabelish : public LControlish
{
};
class LButtonish : public LControlish
{
};

class RCPtrTest : public ::testing::Test
{
protected:
    void SetUp() override { LValue::copies = 0; }
};

TEST_F(RCPtrTest, AssigningTheHeldObjectChangesNoCount)
{
    RCPtr<LValue> a(new LValue(1));
    RCPtr<LValue> b = a;
    EXPECT_EQ(a->GetRefCount(), 2);
    // Self-assignment, assignment from another holder of the same object, and assignment from the
    // raw pointer must each neither add nor drop a reference.
    a = a;
    a = b;
    a = a.Get();
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_TRUE(a == b);
}

// A move hands the reference over: no count changes, the source is left null, and a
// move-assignment releases what the target held only after taking the new object.
TEST_F(RCPtrTest, MovesHandTheReferenceOver)
{
    RCPtr<LValue> a(new LValue(1));
    LValue* const first = a.Get();
    RCPtr<LValue> b(std::move(a));
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(b.Get(), first);
    EXPECT_EQ(first->GetRefCount(), 1);

    RCPtr<LValue>& alias = b;
    // Self move-assignment through an alias must keep the object, which has only this one
    // reference.
    b = std::move(alias);
    EXPECT_EQ(b.Get(), first);
    EXPECT_EQ(first->GetRefCount(), 1);

    // The second object lives only through the first one's member until the move ends.
    b->m_next = new LValue(2);
    // Releasing b's old object destroys m_next as well, so the move has to take m_next's object
    // first. Afterwards the second object's only reference is b, giving count 1.
    b = std::move(b->m_next);
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(b->m_value, 2);
    EXPECT_EQ(b->GetRefCount(), 1);

    ConstRCPtr<LValue> c;
    // Building a ConstRCPtr from b shares the object (count 2), and the move into c adds nothing.
    c = ConstRCPtr<LValue>(b);
    EXPECT_EQ(b->GetRefCount(), 2);
    // a was left null by the earlier move, so after the swap b is null and a holds the object.
    // Counts are untouched.
    b.Swap(a);
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(LValue::copies, 0);
}

TEST_F(RCPtrTest, NewObjectIsTakenBeforeTheOldOneIsReleased)
{
    RCPtr<LValue> head(new LValue(1));
    head->m_next = new LValue(2);
    // The assignment raises the second object to 2. Releasing the old head then frees it and its
    // m_next, which leaves count 1.
    head = head->m_next; // the second object lives only through the first until the assignment ends
    ASSERT_FALSE(head.IsNull());
    EXPECT_EQ(head->m_value, 2);
    EXPECT_EQ(head->GetRefCount(), 1);
    head = nullptr;
    EXPECT_TRUE(head.IsNull());
    EXPECT_FALSE(head);
}

TEST_F(RCPtrTest, UpCastsShareTheObjectThroughTheVirtualBase)
{
    RCPtr<LLabelish> label(new LLabelish);
    // Each up-cast copy references the same object: label, control and object give count 3.
    RCPtr<LControlish> control = label;
    ConstRCPtr<LRefCountedObject> object = control;
    EXPECT_EQ(label->GetRefCount(), 3);
    // The comparison goes through the virtual base, so the conversions must reach the same base
    // subobject.
    EXPECT_EQ(object.Get(), static_cast<LRefCountedObject*>(label.Get()));
    ConstRCPtr<LControlish> readOnly;
    readOnly = label;
    EXPECT_EQ(label->GetRefCount(), 4);
}

TEST_F(RCPtrTest, DynamicCastGivesTheObjectOrNull)
{
    RCPtr<LControlish> control(new LLabelish);
    // A failed cast gives null and takes no reference, so the count stays at 1.
    EXPECT_TRUE(DynamicCast<LButtonish>(control).IsNull());
    EXPECT_EQ(control->GetRefCount(), 1);
    {
        RCPtr<LLabelish> label = DynamicCast<LLabelish>(control);
        ASSERT_FALSE(label.IsNull());
        EXPECT_EQ(label.Get(), dynamic_cast<LLabelish*>(control.Get()));
        // The temporary label holds the second reference and drops it when its scope ends.
        EXPECT_EQ(control->GetRefCount(), 2);
    }
    EXPECT_EQ(control->GetRefCount(), 1);
    EXPECT_TRUE(DynamicCast<LLabelish>(RCPtr<LControlish>::Null).IsNull());
}

TEST_F(RCPtrTest, AssigningFromABaseClassPointerCastsByRunTimeType)
{
    ConstRCPtr<LControlish> control(new LLabelish);
    ConstRCPtr<LLabelish> label;
    // Assigning from a base-type holder casts by run-time type. The LLabelish converts, and
    // control's object reaches count 2.
    label = control;
    EXPECT_EQ(label.Get(), dynamic_cast<const LLabelish*>(control.Get()));
    ConstRCPtr<LButtonish> button(new LButtonish);
    // A mismatched type leaves button null, releasing the LButtonish it held, and takes no
    // reference on control.
    button = control;
    EXPECT_TRUE(button.IsNull());
    EXPECT_EQ(control->GetRefCount(), 2);
}

TEST_F(RCPtrTest, NullIsSharedAndCopiesFreely)
{
    // Null is one static null pointer. Copying or assigning it gives null, and its text equals
    // EmptyString.
    const RCPtr<LValue>& none = RCPtr<LValue>::Null;
    EXPECT_TRUE(none.IsNull());
    RCPtr<LValue> copy = none;
    copy = none;
    EXPECT_TRUE(copy.IsNull());
    EXPECT_TRUE(RCPtr<LValue>::Null.IsNull());
    EXPECT_TRUE(none.ToString() == EmptyString);
}

TEST_F(RCPtrTest, FirstHolderOfAnUnshareableObjectKeepsIt)
{
    auto* raw = new LValue(5);
    // With no holder yet, the first RCPtr takes the object itself; a copy is needed only for a
    // second holder.
    raw->SetUnshareable(true);
    RCPtr<LValue> only(raw);
    EXPECT_EQ(only.Get(), raw);
    EXPECT_EQ(LValue::copies, 0);
}

TEST_F(RCPtrTest, CopyOfAnUnshareableObjectGetsItsOwn)
{
    RCPtr<LValue> locked(new LValue(7));
    locked->SetUnshareable(true);
    // Copy construction and copy assignment each call CreateCopy. Each copy is a shareable object
    // with count 1, while locked keeps count 1, so copies ends at 2.
    RCPtr<LValue> copied = locked;
    RCPtr<LValue> assigned;
    assigned = locked;
    for (const RCPtr<LValue>* other : {&copied, &assigned})
    {
        EXPECT_NE(other->Get(), locked.Get());
        EXPECT_EQ((*other)->m_value, 7);
        EXPECT_EQ((*other)->GetRefCount(), 1);
        EXPECT_TRUE((*other)->IsShareable());
    }
    EXPECT_EQ(locked->GetRefCount(), 1);
    EXPECT_EQ(LValue::copies, 2);

    // Shareable again: copies share.
    locked->SetUnshareable(false);
    RCPtr<LValue> shared = locked;
    EXPECT_EQ(shared.Get(), locked.Get());
    EXPECT_EQ(LValue::copies, 2);
}

TEST_F(RCPtrTest, FailedCopyOnWriteLeavesCountsAndTargetAsTheyWere)
{
    RCPtr<LControlish> locked(new LControlish);
    locked->SetUnshareable(true);
    // LControlish has no CreateCopy, so the base throws std::logic_error and the failed copy
    // leaves the count at 1.
    EXPECT_THROW(RCPtr<LControlish> copy(locked), std::logic_error);
    EXPECT_EQ(locked->GetRefCount(), 1);

    RCPtr<LControlish> target(new LControlish);
    auto* before = target.Get();
    try
    {
        // The copy has to be made before target releases its object, so the throw leaves target
        // holding what it had.
        target = locked;
        FAIL() << "no copy-on-write error";
    }
    catch (const Exception<std::logic_error>& e)
    {
        // An rfind at position 0 returning 0 checks only the prefix. The message continues with
        // the source location.
        EXPECT_EQ(
            std::string(e.what()).rfind("Logic Error : CreateCopy() not implemented for RefCountedObject : "
                                        "VX::LRefCountedObject::CreateCopy : ",
                                        0),
            0u)
            << e.what();
    }
    EXPECT_EQ(target.Get(), before);
    EXPECT_EQ(target->GetRefCount(), 1);
    EXPECT_EQ(locked->GetRefCount(), 1);
}

TEST_F(RCPtrTest, UnshareWhoseCopyIsOfAnotherClassLeavesNull)
{
    RCPtr<LBadCopy> first(new LBadCopy);
    RCPtr<LBadCopy> second = first;
    try
    {
        // With two holders Unshare makes a copy. The copy is of the wrong class, so it throws,
        // second is left null, and its reference is gone: first drops to 1.
        second.Unshare();
        FAIL() << "no error for a copy of the wrong class";
    }
    catch (const Exception<std::logic_error>& e)
    {
        // Parentheses are escaped for the regex. The message names the class, the pointer template
        // and the source file with its line.
        const std::string name = "VX::\\(anonymous namespace\\)::LBadCopy";
        const std::regex pattern("Logic Error : " + name + " : VX::ConstRCPtr<class " + name + ",class " +
                                 name + " \\*>::Unshare : VXFramework/ObjectBase/RCPtr : Line [0-9]+");
        EXPECT_TRUE(std::regex_match(e.what(), pattern)) << e.what();
    }
    EXPECT_TRUE(second.IsNull());
    EXPECT_EQ(first->GetRefCount(), 1);
}

TEST_F(RCPtrTest, UnshareBelowTwoHoldersDoesNothing)
{
    // Unshare copies only at a count of 2 or more. With one holder nothing happens. With two, the
    // caller gets its own copy and both counts become 1.
    RCPtr<LValue> only(new LValue(3));
    only.Unshare();
    EXPECT_EQ(LValue::copies, 0);
    RCPtr<LValue> second = only;
    second.Unshare();
    EXPECT_EQ(LValue::copies, 1);
    EXPECT_NE(second.Get(), only.Get());
    EXPECT_EQ(only->GetRefCount(), 1);
    EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(RCPtrTest, TextOfTheObjectOrEmpty)
{
    RCPtr<LValue> none;
    // A null pointer gives empty text; otherwise the pointer's ToString equals the object's.
    EXPECT_TRUE(none.ToString().IsEmpty());
    RCPtr<LValue> value(new LValue(1));
    EXPECT_TRUE(value.ToString() == value->ToString());
}

} // namespace
} // namespace VX
