// Menus as data: the string-table builder's key rules, label and status, deep copies, item states,
// and a tree that frees itself whatever part of it was held last.
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Control/MenuDescriptor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

using namespace VX;

// Returns the text as UTF-8 in a std::string, so the checks can compare against narrow literals
// and print readable values when they fail.
std::string MenuDescU8(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

// The tree as text: "label=nid" per entry, "-" for a separator, a submenu in braces.
std::string DescribeMenuTree(const LMenuDescriptor& menu)
{
    // Builds the text recursively: entries are joined by single spaces, and a submenu's own tree
    // follows its entry inside braces. For example, an Edit entry holding Copy and Paste gives
    // "Edit={Copy=Copy Paste=Paste}".
    std::string out;
    for (int32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu.GetItem(i);
        if (!out.empty())
            out += " ";
        // A separator prints only "-", whatever label or nid it carries.
        if (item->separator)
            out += "-";
        else
            out += MenuDescU8(item->label) + "=" + MenuDescU8(item->nid);
        // The item is passed back in as a menu, so the submenu's entries are read from the entry
        // itself.
        if (item->HasSubmenu())
            out += "{" + DescribeMenuTree(*item) + "}";
    }
    return out;
}

// The pairs sorted by id, as a string table hands them over.
RCPtr<LMenuDescriptor> MenuFromKeys(const std::map<std::u16string, std::u16string>& entries)
{
    // std::map keeps its keys sorted, so the builder gets the pairs in key order whatever order a
    // case lists them in. For example, "00.A", "02.B", "01.C" arrive as 00, 01, 02.
    LMenuDescriptor::Pairs pairs;
    for (const auto& [id, text] : entries)
        pairs.emplace_back(String(id.c_str()), String(text.c_str()));
    return LMenuDescriptor::CreateFromStringTable(pairs);
}

// The last dot-separated piece of a key becomes the entry's nid, and the text becomes its label. A
// key ending in "." is a submenu entry whose group is the piece before the dot; that group's own
// entries are the keys that start with its name.
TEST(MenuDescriptorBuilder, KeysMakeEntriesInNumberOrderAndDropWhatIsOutOfSequence)
{
    // The cases expect entries of a group to be numbered from 00 with no gaps: "10" after "00" is
    // a gap. They expect a group that no entry opens, or a submenu with no entries, to leave
    // nothing behind. An entry that reopens a group already on the path is left out, yet its
    // number still counts, so "01" follows it.
    const struct
    {
        const char* what;
        std::map<std::u16string, std::u16string> keys;
        const char* tree;
    } cases[] = {
        {"numbers in key order", {{u"00.A", u"a"}, {u"02.B", u"b"}, {u"01.C", u"c"}}, "a=A c=C b=B"},
        {"a gap ends the list", {{u"00.A", u"a"}, {u"02.B", u"b"}}, "a=A"},
        {"10 is not the next number", {{u"00.A", u"a"}, {u"10.X", u"x"}}, "a=A"},
        {"a group nobody opens", {{u"Edit.00.Copy", u"copy"}}, ""},
        {"a submenu of a group without entries", {{u"00.Edit.", u"edit"}}, ""},
        {"a separator ignores its text", {{u"00.-", u"ignored"}, {u"01.A", u"a"}}, "- a=A"},
        {"a one-piece key such as a caption", {{u"LABEL", u"caption"}, {u"00.A", u"a"}}, "a=A"},
        {"a key beginning with a dot", {{u".00.A", u"a"}}, ""},
        {"a group opened by a submenu entry",
         {{u"00.Edit.", u"Edit"}, {u"Edit.00.Copy", u"Copy"}, {u"Edit.01.Paste", u"Paste"}},
         "Edit={Copy=Copy Paste=Paste}"},
        {"groups inside groups",
         {{u"00.File.", u"File"}, {u"File.00.Recent.", u"Recent"}, {u"Recent.00.NID_ONE", u"One"}},
         "File={Recent={One=NID_ONE}}"},
        {"a group that holds itself",
         {{u"00.Edit.", u"Edit"}, {u"Edit.00.Edit.", u"again"}, {u"Edit.01.Copy", u"Copy"}},
         "Edit={Copy=Copy}"},
        {"groups that hold each other",
         {{u"00.A.", u"A"}, {u"A.00.B.", u"B"}, {u"B.00.A.", u"back"}, {u"B.01.X", u"X"}},
         "A={B={X=X}}"},
        {"no keys at all", {}, ""},
    };
    for (const auto& c : cases)
    {
        const RCPtr<LMenuDescriptor> menu = MenuFromKeys(c.keys);
        // The builder returns a menu even for no keys, or when every key is dropped; then the tree
        // text is empty.
        ASSERT_TRUE(menu) << c.what;
        EXPECT_EQ(DescribeMenuTree(*menu), c.tree) << c.what;
        // The returned menu is the root, so it has no parent.
        EXPECT_FALSE(menu->GetParent()) << c.what;
    }
}

TEST(MenuDescriptorBuilder, TextSplitsIntoLabelAndStatusAtTheFirstBar)
{
    const struct
    {
        const char16_t* text;
        const char* label;
        const char* status;
    } cases[] = {
        {u"Open|Opens a file", "Open", "Opens a file"},
        {u"A|B|C", "A", "B|C"},
        {u"Plain", "Plain", ""},
        {u"|Only help", "", "Only help"},
    };
    for (const auto& c : cases)
    {
        // The same text goes to a plain entry and a submenu entry, to show both split it alike.
        // The submenu needs "Sub.00.Y", or an empty group would be dropped.
        const RCPtr<LMenuDescriptor> menu =
            MenuFromKeys({{u"00.NID_X", c.text}, {u"01.Sub.", c.text}, {u"Sub.00.Y", u"y"}});
        ASSERT_EQ(menu->GetItemCount(), 2);
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(MenuDescU8(menu->GetItem(i)->label), c.label) << MenuDescU8(c.text);
            EXPECT_EQ(MenuDescU8(menu->GetItem(i)->statusText), c.status) << MenuDescU8(c.text);
            EXPECT_TRUE(menu->GetItem(i)->enabled);
            EXPECT_FALSE(menu->GetItem(i)->checked);
            EXPECT_TRUE(menu->GetItem(i)->hotKeyText.IsEmpty());
        }
        // The submenu entry keeps no nid, since its key's last piece is empty.
        EXPECT_TRUE(menu->GetItem(1)->nid.IsEmpty()) << "a submenu entry sends nothing itself";
    }
}

TEST(MenuDescriptorEntries, InsertLinksStateReadsAndCopiesStandAlone)
{
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    // Index 0 inserts at the front, so "A" added second ends up before "B".
    ASSERT_EQ(menu->AddItem(0, u"B", u"NID_B", true, true), S_OK);
    ASSERT_EQ(menu->AddItem(0, u"A", u"NID_A", false, false), S_OK);
    // Index 2 equals the count here, which appends the separator at the end.
    ASSERT_EQ(menu->InsertSeparator(2), S_OK);
    const RCPtr<LMenuItemDescriptor> sub = LMenuItemDescriptor::Create(u"Sub", String(), true, false);
    ASSERT_EQ(sub->AddItem(0, u"Deep", u"NID_DEEP", true, false), S_OK);
    ASSERT_EQ(menu->InsertItem(3, sub), S_OK);
    EXPECT_EQ(DescribeMenuTree(*menu), "A=NID_A B=NID_B - Sub={Deep=NID_DEEP}");
    EXPECT_EQ(sub->GetParent().Get(), menu.Get());
    EXPECT_EQ(MenuDescU8(sub->ToString()), "Sub") << "a list shows an entry by its label";

    // Refused insertions leave the item unlinked.
    const RCPtr<LMenuItemDescriptor> stray = LMenuItemDescriptor::Create(u"X", u"NID_X", true, false);
    // With 4 entries, 9 lies beyond the last valid insert position, and -1 is below 0; both calls
    // fail with a negative result.
    EXPECT_LT(menu->InsertItem(9, stray), 0);
    EXPECT_LT(menu->InsertItem(-1, stray), 0);
    EXPECT_FALSE(stray->GetParent());
    // The sub entry already has menu as its parent, so inserting it a second time is refused.
    EXPECT_LT(menu->InsertItem(0, sub), 0) << "an entry belongs to one menu";
    EXPECT_LT(menu->InsertItem(0, nullptr), 0);
    EXPECT_EQ(menu->GetItemCount(), 4);

    LMenuItemState state;
    state.enabled = state.checked = true;
    state.label = u"stale";
    // Index 4 equals the count, one past the last entry.
    EXPECT_EQ(menu->GetItemState(4, state), E_INVALIDARG);
    EXPECT_EQ(state, LMenuItemState());
    EXPECT_EQ(menu->GetItemState(1, state), S_OK);
    EXPECT_TRUE(state.enabled && state.checked);
    EXPECT_EQ(MenuDescU8(state.label), "B");
    const RCPtr<LMenuItemDescriptor> separator = menu->GetItem(2);
    // A separator keeps the defaults: enabled, unchecked, no label and no nid.
    EXPECT_TRUE(separator->enabled && !separator->checked && separator->label.IsEmpty() &&
                separator->nid.IsEmpty());

    menu->GetItem(1)->hotKeyText = u"Ctrl+B";
    menu->GetItem(1)->statusText = u"help";
    // The copy is deep. Hot key and status text come along, the submenu gets its own entries
    // parented to the copy, and changing the copy leaves the source alone.
    const RCPtr<LMenuDescriptor> copy = menu->Copy();
    EXPECT_EQ(DescribeMenuTree(*copy), DescribeMenuTree(*menu));
    EXPECT_FALSE(copy->GetParent());
    EXPECT_EQ(MenuDescU8(copy->GetItem(1)->hotKeyText), "Ctrl+B");
    EXPECT_EQ(MenuDescU8(copy->GetItem(1)->statusText), "help");
    EXPECT_TRUE(copy->GetItem(2)->separator);
    EXPECT_EQ(copy->GetItem(3)->GetParent().Get(), copy.Get());
    EXPECT_NE(copy->GetItem(3)->GetItem(0).Get(), sub->GetItem(0).Get()) << "submenus are copied too";
    copy->GetItem(3)->GetItem(0)->enabled = false;
    copy->GetItem(1)->checked = false;
    EXPECT_TRUE(sub->GetItem(0)->enabled) << "the source is untouched";
    EXPECT_TRUE(menu->GetItem(1)->checked);

    // Copying an entry on its own gives a detached root, even though the source has a parent.
    const RCPtr<LMenuItemDescriptor> itemCopy = sub->Copy();
    EXPECT_FALSE(itemCopy->GetParent());
    EXPECT_EQ(DescribeMenuTree(*itemCopy), "Deep=NID_DEEP");

    // Removing entries also clears each one's parent link, as the check on sub shows.
    EXPECT_EQ(menu->RemoveAllItems(), S_OK);
    EXPECT_EQ(menu->GetItemCount(), 0);
    EXPECT_FALSE(sub->GetParent()) << "a removed entry no longer names its menu";
}

// Counts the entries alive, to see a dropped tree go.
class CountedMenuEntry : public LMenuItemDescriptor
{
public:
    // The entry is built through its own constructor, so it is counted, and its label is set once
    // it is held by an RCPtr.
    static RCPtr<LMenuItemDescriptor> Make(const char16_t* label)
    {
        RCPtr<LMenuItemDescriptor> item(new CountedMenuEntry());
        item->label = label;
        return item;
    }
    CountedMenuEntry() { ++alive; }
    ~CountedMenuEntry() override { --alive; }
    // The count goes up in each constructor and down in each destructor, so it is zero only once
    // every counted entry is freed.
    static inline int alive = 0;
};

// The top menu comes from LMenuDescriptor::Create and is not counted. That is why the first block
// expects 4: sub, a, b and c.
TEST(MenuDescriptorEntries, ATreeGoesWhenItsLastOutsideReferenceGoesWhicheverNodeThatIs)
{
    {
        const RCPtr<LMenuDescriptor> top = LMenuDescriptor::Create();
        const RCPtr<LMenuItemDescriptor> sub = CountedMenuEntry::Make(u"sub");
        top->InsertItem(0, sub);
        sub->InsertItem(0, CountedMenuEntry::Make(u"a"));
        sub->InsertItem(1, CountedMenuEntry::Make(u"b"));
        top->InsertItem(1, CountedMenuEntry::Make(u"c"));
        EXPECT_EQ(CountedMenuEntry::alive, 4);
    }
    // Only the local top held the tree from outside. Its release frees all four entries, so no
    // child-to-parent link keeps a node alive.
    EXPECT_EQ(CountedMenuEntry::alive, 0) << "dropping the top frees every entry";

    RCPtr<LMenuItemDescriptor> kept;
    {
        const RCPtr<LMenuDescriptor> top = LMenuDescriptor::Create();
        kept = CountedMenuEntry::Make(u"kept");
        top->InsertItem(0, kept);
        kept->InsertItem(0, CountedMenuEntry::Make(u"inner"));
    }
    // The kept entry and its inner child stay alive: 2. The freed top no longer counts as kept's
    // parent.
    EXPECT_EQ(CountedMenuEntry::alive, 2) << "an entry held alone outlives its menu";
    EXPECT_FALSE(kept->GetParent()) << "and no longer points at it";
    // The link inside the surviving subtree is untouched.
    EXPECT_EQ(kept->GetItem(0)->GetParent().Get(), kept.Get());
    // Releasing the last outside reference frees the kept entry and then its inner child.
    kept = nullptr;
    EXPECT_EQ(CountedMenuEntry::alive, 0) << "then goes with its own entries";

    {
        const RCPtr<LMenuDescriptor> built =
            MenuFromKeys({{u"00.Edit.", u"Edit"}, {u"Edit.00.Copy", u"Copy"}});
        // Only the deepest Copy entry is held. Once built goes, the Edit entry is freed, so Copy
        // reports no parent.
        kept = built->GetItem(0)->GetItem(0);
    }
    EXPECT_FALSE(kept->GetParent());
    kept = nullptr;
}

} // namespace
