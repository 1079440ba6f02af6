#include <gtest/gtest.h>

#include <string>

#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX {
namespace {

TEST(NIDTableTest, SameTextGivesTheSameAddressWhateverBufferItComesFrom)
{
    const NID first = NIDTable::Intern(u"NID_LEFT_CLICK");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"NID_LEFT_CLICK");

    const std::u16string copy = u"NID_LEFT_CLICK";
    const String frameworkString(u"NID_LEFT_CLICK");
    const NID sources[] = {NIDTable::Intern(u"NID_LEFT_CLICK"), NIDTable::Intern(first),
                           NIDTable::Intern(copy.c_str()), NIDTable::Intern(frameworkString)};
    for (const NID id : sources)
        EXPECT_EQ(id, first);
    EXPECT_NE(NIDTable::Intern(u"NID_RIGHT_CLICK"), first);
    // Case matters.
    EXPECT_NE(NIDTable::Intern(u"nid_left_click"), first);
}

TEST(NIDTableTest, NullAndEmptyNamesHaveNoId)
{
    const int32_t before = NIDTable::Get().GetCount();
    EXPECT_EQ(NIDTable::Intern(static_cast<const char16_t*>(nullptr)), nullptr);
    EXPECT_EQ(NIDTable::Intern(u""), nullptr);
    EXPECT_EQ(NIDTable::Intern(String()), nullptr);
    EXPECT_EQ(NIDTable::Get().GetCount(), before);
}

TEST(NIDTableTest, IdsStayValidWhileTheTableGrows)
{
    // Short names would sit inside the string object itself: they must not move either.
    const NID shortId = NIDTable::Intern(u"NID_A");
    const NID longId = NIDTable::Intern(u"NID_A_NAME_LONG_ENOUGH_FOR_THE_HEAP");
    for (int i = 0; i < 2000; ++i)
        NIDTable::Intern((u"NID_GROWTH_" + std::u16string(1, char16_t(u'A' + i % 26)) +
                          std::u16string(size_t(i / 26 + 1), u'X')).c_str());
    EXPECT_EQ(NIDTable::Intern(u"NID_A"), shortId);
    EXPECT_EQ(std::u16string(shortId), u"NID_A");
    EXPECT_EQ(NIDTable::Intern(u"NID_A_NAME_LONG_ENOUGH_FOR_THE_HEAP"), longId);
    EXPECT_EQ(std::u16string(longId), u"NID_A_NAME_LONG_ENOUGH_FOR_THE_HEAP");
}

} // namespace
} // namespace VX
