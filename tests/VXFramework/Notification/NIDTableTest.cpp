/*
 * Checks that NIDTable::Intern turns equal UTF-16 text into one pointer, the NID, whatever buffer
 * or string type the text comes from. Null and empty names get no id and leave the table's count
 * unchanged. Ids handed out earlier keep both their address and their text while many new names
 * are added. Threads that intern the same new names at the same moment all get back the same
 * pointer for each name.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{
namespace
{

TEST(NIDTableTest, SameTextGivesTheSameAddressWhateverBufferItComesFrom)
{
    const NID first = NIDTable::Intern(u"NID_LEFT_CLICK");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"NID_LEFT_CLICK");

    const std::u16string copy = u"NID_LEFT_CLICK";
    const String frameworkString(u"NID_LEFT_CLICK");
    // A literal, the interned pointer itself, a separate copy's buffer and a framework String must
    // all resolve to the first pointer, so lookup goes by the text and not by the caller's
    // address.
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
    // The count is read before the rejected names and compared after them, which shows that none
    // of them was stored.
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
    // Each name is a letter from i % 26 followed by a run of X of length i / 26 + 1, so all 2000
    // differ; for example i = 27 gives "NID_GROWTH_B" + "XX".
    for (int i = 0; i < 2000; ++i)
        NIDTable::Intern((u"NID_GROWTH_" + std::u16string(1, char16_t(u'A' + i % 26)) +
                          std::u16string(size_t(i / 26 + 1), u'X'))
                             .c_str());
    // Re-interning must give back the old pointers, and reading them must still give the old text,
    // so the storage behind an id is neither moved nor freed as the table grows.
    EXPECT_EQ(NIDTable::Intern(u"NID_A"), shortId);
    EXPECT_EQ(std::u16string(shortId), u"NID_A");
    EXPECT_EQ(NIDTable::Intern(u"NID_A_NAME_LONG_ENOUGH_FOR_THE_HEAP"), longId);
    EXPECT_EQ(std::u16string(longId), u"NID_A_NAME_LONG_ENOUGH_FOR_THE_HEAP");
}

TEST(NIDTableTest, ThreadsInterningTheSameNewNamesAtOnceAgreeOnTheirIds)
{
    // Names no other test uses, interned by every thread at once while the table grows under them.
    constexpr int Threads = 4;
    constexpr int Names = 300;
    std::vector<std::u16string> names;
    // The pair (i % 26, i / 26) fixes i, so all 300 names differ; for example i = 30 gives
    // "NID_RACE_" + "EEE" (three, from 30 % 7 + 1) + "QQ".
    for (int i = 0; i < Names; ++i)
        names.push_back(u"NID_RACE_" + std::u16string(size_t(i % 7 + 1), char16_t(u'A' + i % 26)) +
                        std::u16string(size_t(i / 26 + 1), u'Q'));
    std::vector<std::vector<NID>> seen(Threads, std::vector<NID>(Names));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread goes through the names from its own start, half of them backwards,
                // each name from a buffer of its own.
                for (int k = 0; k < Names; ++k)
                {
                    // Odd threads walk backwards. Thread t starts at t * 75; for t = 1 and k = 0,
                    // step is 300 and i is (300 + 75) % 300 = 75, then 74, and so on. The threads
                    // therefore meet on the same names from different sides.
                    const int step = t % 2 ? Names - k : k;
                    const int i = (step + t * (Names / Threads)) % Names;
                    // Copying into a fresh string gives each call its own buffer, so agreement
                    // between threads can only come from the table.
                    const std::u16string copy = names[size_t(i)];
                    seen[size_t(t)][size_t(i)] = NIDTable::Intern(copy.c_str());
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < Names; ++i)
    {
        // After all threads have joined, a final Intern gives the one id each name should have;
        // every thread's recorded pointer for that name must equal it, and its text must match.
        const NID id = NIDTable::Intern(names[size_t(i)].c_str());
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(std::u16string(id), names[size_t(i)]);
        for (int t = 0; t < Threads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], id) << i;
    }
}

} // namespace
} // namespace VX
