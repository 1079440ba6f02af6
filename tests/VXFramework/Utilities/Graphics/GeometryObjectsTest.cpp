/*
 * These tests cover the shared bookkeeping of PolylineT and ColorRectListT. Every object,
 * including a copy or an assignment target, has a handle distinct from the object it came from, so
 * caches keyed by handle never mix two objects. A changed flag is set by mutations and cleared by
 * SetChanged(false).
 */
#include "VXFramework/Utilities/Graphics/ColorRectList.h"
#include "VXFramework/Utilities/Graphics/Polyline.h"

#include <gtest/gtest.h>

namespace
{

using VX::PointT;

TEST(GeometryObjectsTest, PolylineHandlesAreUniqueAndChangesAreFlagged)
{
    // Construction with points and a width leaves the flag clear; only later edits such as
    // AddPoint set it.
    VX::PolylineT<float> a({{0, 0}, {1, 1}}, 2.0f);
    VX::PolylineT<float> b;
    EXPECT_NE(a.GetHandle(), b.GetHandle());
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a.GetLineWidth(), 2.0f);
    EXPECT_FALSE(a.IsChanged());
    a.AddPoint({3, 4});
    EXPECT_TRUE(a.IsChanged());
    a.SetChanged(false);

    // A copy is another polyline: its own handle, so caches never confuse the two.
    const VX::PolylineT<float> copy(a);
    EXPECT_NE(copy.GetHandle(), a.GetHandle());
    EXPECT_EQ(copy.GetPoints(), a.GetPoints());
    // Assignment copies the points but keeps b's own handle and marks b as changed.
    b = a;
    EXPECT_TRUE(b.IsChanged());
    EXPECT_NE(b.GetHandle(), a.GetHandle());
}

TEST(GeometryObjectsTest, ColorRectListKeepsRectanglesColoursAndScale)
{
    VX::ColorRectListT<float> list;
    list.Add({1, 2, 3, 4}, 0xFF00FF00u);
    list.Add({5, 6, 7, 8}, 0x80FF0000u);
    list.SetChanged(false);
    // Changing the scale alone is enough to set the changed flag.
    list.SetScale(2.0f, 0.5f);
    EXPECT_TRUE(list.IsChanged());
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetRect(1), VX::RectT<float>(5, 6, 7, 8));
    EXPECT_EQ(list.GetColor(1), 0x80FF0000u);
    EXPECT_EQ(list.GetScaleX(), 2.0f);
    EXPECT_EQ(list.GetScaleY(), 0.5f);
    const VX::ColorRectListT<float> copy(list);
    EXPECT_NE(copy.GetHandle(), list.GetHandle());
}

} // namespace
