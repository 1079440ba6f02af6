/*
 * Checks that NewStringObject keeps its own copy of the text. Both the object's and the pointer's
 * ToString return that text. DynamicCast reaches LStringObject, which is also an LTaggableObject,
 * only from an object created as one.
 */
#include "VXFramework/ObjectBase/StringObject.h"

#include <gtest/gtest.h>

namespace VX
{
namespace
{

TEST(StringObject, HoldsACopyOfTheTextAndCastsOnlyFromItself)
{
    String text(u"Firmware 1.10");
    RCPtr<LRefCountedObject> object = NewStringObject(text);
    text = u"changed";
    EXPECT_TRUE(object->ToString() == u"Firmware 1.10");
    EXPECT_TRUE(object.ToString() == u"Firmware 1.10");

    RCPtr<LStringObject> asText = DynamicCast<LStringObject>(object);
    ASSERT_FALSE(asText.IsNull());
    EXPECT_TRUE(*asText == u"Firmware 1.10");
    EXPECT_FALSE(DynamicCast<LTaggableObject>(object).IsNull());

    RCPtr<LRefCountedObject> other(new LTaggableObject);
    EXPECT_TRUE(DynamicCast<LStringObject>(other).IsNull());
}

} // namespace
} // namespace VX
