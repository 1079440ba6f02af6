/*
 * Checks the skin descriptors through their Create factories and getters, with no state shared
 * between tests. A control descriptor's clone shares its template's skin, layout and create
 * parameters, gets its own child list and carries the cached create function. A layout descriptor
 * has fixed defaults, clones into an independent object, compares specs by name only in named
 * modes and renames position and size references. A string table reports insert or replace,
 * refuses an empty id and sorts its ids ordinally.
 */
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Skin/LayoutDescriptor.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"

#include <gtest/gtest.h>

namespace VX
{
namespace
{

TEST(DescriptorTest, CloneKeepsSharedPartsAndMakesItsOwnChildList)
{
    // The parent exists only so the clone can be checked to keep the very same parent pointer.
    const RCPtr<LControlDescriptor> parent = LControlDescriptor::Create(u"Application", u"Tidewell", nullptr);
    const RCPtr<LControlDescriptor> row =
        LControlDescriptor::Create(u"Framework.Button", u"row", parent.Get());
    const RCPtr<LControlDescriptor> child =
        LControlDescriptor::Create(u"Framework.Label", u"text", row.Get());
    row->AddChild(child);
    row->SetSkin(LSkinDescriptor::Create(u"skin"));
    row->SetLayout(LLayoutDescriptor::Create());
    row->SetCreateParameters(LStringTable::Create());

    // An empty new name keeps the template's name "row" and a non-empty one replaces it, so both
    // branches of the name expectation run.
    for (const char16_t* newName : {u"", u"row7"})
    {
        const RCPtr<LControlDescriptor> clone = row->Clone(newName);
        EXPECT_EQ(clone->GetName(), String(newName).IsEmpty() ? String(u"row") : String(newName));
        EXPECT_EQ(clone->GetClass(), u"Framework.Button");
        EXPECT_EQ(clone->GetParent(), parent.Get());
        // Pointer equality: the clone holds the same skin, layout and parameter objects as the
        // template, not copies.
        EXPECT_EQ(clone->GetSkin().Get(), row->GetSkin().Get());
        EXPECT_EQ(clone->GetLayout().Get(), row->GetLayout().Get());
        EXPECT_EQ(clone->GetCreateParameters().Get(), row->GetCreateParameters().Get());
        // The child object itself is shared; only the list holding it is the clone's own.
        ASSERT_EQ(clone->GetChildren().GetCount(), 1);
        EXPECT_EQ(clone->GetChildren().GetAt(0).Get(), child.Get());

        // The second pass clones the unchanged template again and still expects one child, so the
        // first pass's extra child never reached the template either.
        clone->AddChild(LControlDescriptor::Create(u"Framework.Label", u"extra", clone.Get()));
        EXPECT_EQ(row->GetChildren().GetCount(), 1) << "the template's list must not change";
    }
}

TEST(DescriptorTest, CloneCarriesTheCachedCreateFunction)
{
    // The clone must hold this very function, so the check compares it by identity.
    const ControlCreateFunction create = [](RCPtr<LControl>&, LControl*, const LControlDescriptor&) {};
    const RCPtr<LControlDescriptor> item =
        LControlDescriptor::Create(u"Framework.MenuItem", u"item", nullptr);
    // Before anything is set there is nothing to carry, so the clone has no create function
    // either.
    EXPECT_EQ(item->Clone(u"item1")->GetCreateFunction(), nullptr);
    item->SetCreateFunction(create);
    EXPECT_EQ(item->Clone(u"item2")->GetCreateFunction(), create);
}

TEST(DescriptorTest, UnshareableLayoutIsCopiedWhenSet)
{
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->m_xSizeAbs = 123;
    // An unshareable layout is stored as a copy by SetLayout: the stored pointer differs from this
    // one, yet the value 123 survives.
    layout->SetUnshareable(true);
    const RCPtr<LControlDescriptor> descriptor = LControlDescriptor::Create(u"C", u"n", nullptr);
    descriptor->SetLayout(layout);
    ASSERT_TRUE(descriptor->GetLayout());
    EXPECT_NE(descriptor->GetLayout().Get(), layout.Get());
    EXPECT_EQ(descriptor->GetLayout()->m_xSizeAbs, 123);
}

// Any change to the initial values set by Create breaks this test.
TEST(LayoutDescriptorTest, NewDescriptorHasTheDocumentedDefaults)
{
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    EXPECT_TRUE(layout->m_clipToParent);
    EXPECT_TRUE(layout->m_isVisible);
    EXPECT_TRUE(layout->m_enabled);
    EXPECT_EQ(layout->m_xPositionMode, 1);
    EXPECT_EQ(layout->m_yPositionMode, 1);
    EXPECT_EQ(layout->m_xSizeMode, 2);
    EXPECT_EQ(layout->m_ySizeMode, 2);
    EXPECT_EQ(layout->m_xSizeAbs, 16.0);
    EXPECT_EQ(layout->m_ySizeAbs, 40.0);
    EXPECT_EQ(layout->m_xMaxSizeAbs, 0.0);
    EXPECT_EQ(layout->m_textOverflowXType, 0);
}

TEST(LayoutDescriptorTest, CloneCopiesEveryFieldIntoAnIndependentObject)
{
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    // Axis 1 is the Y axis: the position's -3.0 lands in m_yPositionAbs and its true flag in
    // m_yIsDocked, both read back below.
    layout->SetAxisSpecs(1, PositionSpec{0.5f, 2, u"other", 0.25f, -3.0, true}, SizeSpec{3, u"x", 1.0f, 7.0});
    // Limits are set on axis 0 only, so on axis 1 the loop also compares default limits between
    // original and clone.
    layout->SetAxisSizeLimits(0, LimitSpec{true, u"Children", 1.0f, 2.0}, LimitSpec{false, u"", 0.0f, 400.0});
    layout->m_textDecoration = u"Underline";
    layout->m_layoutOrder = 5;

    const RCPtr<LLayoutDescriptor> clone = layout->Clone();
    ASSERT_NE(clone.Get(), layout.Get());
    PositionSpec p1, p2;
    SizeSpec s1, s2;
    LimitSpec min1, max1, min2, max2;
    for (int32_t axis : {0, 1})
    {
        layout->GetAxisSpecs(axis, p1, s1);
        clone->GetAxisSpecs(axis, p2, s2);
        EXPECT_EQ(p1, p2);
        EXPECT_EQ(s1, s2);
        layout->GetAxisSizeLimits(axis, min1, max1);
        clone->GetAxisSizeLimits(axis, min2, max2);
        EXPECT_EQ(min1, min2);
        EXPECT_EQ(max1, max2);
    }
    EXPECT_EQ(p2.toControl, u"other");
    EXPECT_TRUE(p2.docked);
    EXPECT_TRUE(clone->m_yIsDocked);
    EXPECT_EQ(clone->m_textDecoration, u"Underline");
    EXPECT_EQ(clone->m_layoutOrder, 5);

    // Writing to the clone leaves the original at -3.0, showing the clone shares no storage with
    // it.
    clone->m_yPositionAbs = 99;
    EXPECT_EQ(layout->m_yPositionAbs, -3.0);
}

TEST(LayoutDescriptorTest, SpecEqualityComparesNamesOnlyForNamedModes)
{
    struct Case
    {
        const char* what;
        bool equal;
        bool actual;
    };
    // Target names count only in named modes: position mode 2, size mode 3 and a limit whose flag
    // is true. Every other field always counts, such as docked, or an absolute size of 5 against
    // 6.
    const Case cases[] = {
        {"position, client mode, names differ", true,
         PositionSpec{0, 1, u"a", 0, 0, false} == PositionSpec{0, 1, u"b", 0, 0, false}},
        {"position, named mode, names differ", false,
         PositionSpec{0, 2, u"a", 0, 0, false} == PositionSpec{0, 2, u"b", 0, 0, false}},
        {"position, docked differs", false,
         PositionSpec{0, 1, u"", 0, 0, false} == PositionSpec{0, 1, u"", 0, 0, true}},
        {"size, self mode, names differ", true, SizeSpec{2, u"a", 0, 5} == SizeSpec{2, u"b", 0, 5}},
        {"size, named mode, names differ", false, SizeSpec{3, u"a", 0, 5} == SizeSpec{3, u"b", 0, 5}},
        {"size, abs differs", false, SizeSpec{2, u"", 0, 5} == SizeSpec{2, u"", 0, 6}},
        {"limit, not named, names differ", true,
         LimitSpec{false, u"a", 0, 1} == LimitSpec{false, u"b", 0, 1}},
        {"limit, named, names differ", false, LimitSpec{true, u"a", 0, 1} == LimitSpec{true, u"b", 0, 1}},
        {"limit, named, same names", true,
         LimitSpec{true, u"Children", 1, 1} == LimitSpec{true, u"Children", 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.equal) << c.what;
}

TEST(LayoutDescriptorTest, RenameReferenceChangesPositionAndSizeNamesOnly)
{
    const RCPtr<LLayoutDescriptor> layout = LLayoutDescriptor::Create();
    layout->m_xPositionToControl = u"old";
    layout->m_yPositionToControl = u"keep";
    layout->m_xSizeToControl = u"old";
    layout->m_ySizeToControl = u"old";
    layout->m_xMinSizeToControl = u"old";
    // Position and size targets named "old" are renamed; the min size target keeps "old", and
    // "keep" never matched.
    layout->RenameReference(u"old", u"new");
    EXPECT_EQ(layout->m_xPositionToControl, u"new");
    EXPECT_EQ(layout->m_yPositionToControl, u"keep");
    EXPECT_EQ(layout->m_xSizeToControl, u"new");
    EXPECT_EQ(layout->m_ySizeToControl, u"new");
    EXPECT_EQ(layout->m_xMinSizeToControl, u"old");
}

TEST(StringTableTest, SetStringReportsInsertOrReplaceAndRefusesAnEmptyId)
{
    const RCPtr<LStringTable> table = LStringTable::Create();
    // 0 means a new id was inserted and 1 that an existing one was replaced. An empty id gets
    // E_INVALIDARG and is not stored, so HasString of "" stays false.
    EXPECT_EQ(table->SetString(u"LABEL", u"EXIT"), 0);
    EXPECT_EQ(table->SetString(u"LABEL", u"QUIT"), 1);
    EXPECT_EQ(table->SetString(u"", u"x"), E_INVALIDARG);
    String text(u"untouched");
    // A failed lookup leaves the output string unchanged.
    EXPECT_FALSE(table->GetString(u"TOOLTIP", text));
    EXPECT_EQ(text, u"untouched");
    EXPECT_TRUE(table->GetString(u"LABEL", text));
    EXPECT_EQ(text, u"QUIT");
    EXPECT_FALSE(table->HasString(u""));
}

TEST(StringTableTest, SortedPairsFollowTheIdOrderAndCopiesAreIndependent)
{
    // Entries are given unsorted; ordinal order puts "C" before "a" and "b", giving C, a, b, so
    // the third pair's value is "2".
    const RCPtr<LStringTable> table = LStringTable::Create({{u"b", u"2"}, {u"a", u"1"}, {u"C", u"3"}});
    IStringPairTable::Pairs pairs;
    table->GetSortedPairs(pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, u"C"); // ordinal: upper case sorts first
    EXPECT_EQ(pairs[1].first, u"a");
    EXPECT_EQ(pairs[2].second, u"2");

    // A table built from another's entries is separate: changing "a" in the copy leaves the
    // original's value "1".
    const RCPtr<LStringTable> copy = LStringTable::Create(table->GetEntries());
    copy->SetString(u"a", u"changed");
    String text;
    ASSERT_TRUE(table->GetString(u"a", text));
    EXPECT_EQ(text, u"1");
}

} // namespace
} // namespace VX
