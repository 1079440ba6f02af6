/*
 * A key belongs to exactly one command, while a command may own several keys. Lookups follow
 * KeyCode equality rather than the exact word. Bindings load from a string-pair table by prefix. A
 * bound key press reaches the owner as a notification carrying an LKeyParam. RecordingReceiver
 * keeps what it receives for inspection, and Table feeds fixed pairs to LoadBindings.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Notification/Notification.h"

namespace VX
{
namespace
{

using String = VX::String;

// Keeps each delivered notification in order, so a test can count deliveries and read their id and
// payload.
class RecordingReceiver : public LNotificationReceiver
{
public:
    VXRESULT ReceiveNotification(const ConstRCPtr<LNotificationDistributor>&,
                                 const ConstRCPtr<LNotification>& notification) override
    {
        // The const is cast away only so the notification fits the vector of non-const RCPtr.
        received.push_back(RCPtr<LNotification>(const_cast<LNotification*>(notification.Get())));
        return S_OK;
    }
    VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>&, NID) override
    {
        return S_OK;
    }

    std::vector<RCPtr<LNotification>> received;
};

// GetSortedPairs copies the pairs as given, without sorting, so LoadBindings sees them in the
// order written in the test.
class Table : public IStringPairTable
{
public:
    explicit Table(Pairs p) : pairs(std::move(p)) {}
    void GetSortedPairs(Pairs& out) const override { out = pairs; }
    Pairs pairs;
};

// Parses the stored text form, so "Alt+VKEY_F4" becomes a key-down of virtual key 115 with Alt.
KeyCode Key(const char16_t* text)
{
    return KeyCode::Parse(String(text));
}

TEST(HotKeys, KeyBelongsToOneCommand)
{
    const auto manager = LGlobalHotKeyManager::Create(nullptr);
    EXPECT_EQ(manager->AddBinding(Key(u"Alt+VKEY_F4"), String(u"NID_APP_EXIT_REQ")), S_OK);
    // Alt+F4 already belongs to NID_APP_EXIT_REQ, so this is refused and NID_OTHER never becomes a
    // command.
    EXPECT_EQ(manager->AddBinding(Key(u"Alt+VKEY_F4"), String(u"NID_OTHER")), E_INVALIDARG);
    EXPECT_EQ(manager->AddBinding(Key(u"Ctrl+VKEY_Q"), String()), E_INVALIDARG);
    EXPECT_EQ(manager->AddBinding(KeyCode::Invalid(), String(u"NID_X")), E_INVALIDARG);
    EXPECT_EQ(manager->AddBinding(Key(u"Ctrl+VKEY_Q"), String(u"NID_APP_EXIT_REQ")), S_OK);
    EXPECT_TRUE(manager->GetCommandForKey(Key(u"Alt+VKEY_F4")) == u"NID_APP_EXIT_REQ");
    EXPECT_EQ(manager->GetKeysForCommand(String(u"NID_APP_EXIT_REQ")).GetCount(), 2);
    // Alt+F4 was bound before Ctrl+Q, and the first key follows binding order.
    EXPECT_EQ(manager->GetFirstKeyForCommand(String(u"NID_APP_EXIT_REQ")), Key(u"Alt+VKEY_F4"));
    EXPECT_FALSE(manager->GetFirstKeyForCommand(String(u"NID_UNBOUND")).IsValid());
    EXPECT_FALSE(manager->HasCommand(String(u"NID_OTHER")));
    EXPECT_FALSE(manager->HasCommand(String()));
}

TEST(HotKeys, MatchingFollowsKeyEquality)
{
    const auto manager = LGlobalHotKeyManager::Create(nullptr);
    ASSERT_EQ(manager->AddBinding(Key(u"x"), String(u"NID_X")), S_OK);
    ASSERT_EQ(manager->AddBinding(Key(u"Alt+VKEY_F4"), String(u"NID_EXIT")), S_OK);
    // The parsed "x" is a character key, and for those only Alt counts in equality. So
    // Ctrl+Shift+x still finds the binding, while Alt+x does not.
    EXPECT_TRUE(manager->GetCommandForKey(KeyCode(u'x', KeyModifiers::Ctrl | KeyModifiers::Shift)) ==
                u"NID_X");
    EXPECT_TRUE(manager->GetCommandForKey(KeyCode(u'x', KeyModifiers::Alt)).IsEmpty());
    // The parsed binding carries the key-down bit: the key-down matches, the key-up does not.
    EXPECT_TRUE(manager->GetCommandForKey(
                    MakeKeyCode(115, true, 0, KeyModifiers::Alt | KeyModifiers::LeftAlt)) == u"NID_EXIT");
    // The same virtual key without the down bit, here with repeat 1, finds no command.
    EXPECT_TRUE(manager->GetCommandForKey(MakeKeyCode(115, false, 1, KeyModifiers::Alt)).IsEmpty());
}

// Only names starting with "GHK." are read. In "GHK.MENU.NID_X" the MENU part is dropped, leaving
// NID_X. An empty value binds nothing. NID_TWICE asks for the key NID_APP_EXIT_REQ already holds,
// so it is refused, yet the whole load still returns S_OK.
TEST(HotKeys, LoadsPrefixedEntriesFromStringTable)
{
    const auto manager = LGlobalHotKeyManager::Create(nullptr);
    const Table table({
        {String(u"GHK.MENU.NID_X"), String(u"Ctrl+VKEY_X")},
        {String(u"GHK.NID_APP_EXIT_REQ"), String(u"Alt+VKEY_F4")},
        {String(u"GHK.NID_EMPTY"), String()},
        {String(u"GHK.NID_TWICE"), String(u"Alt+VKEY_F4")},
        {String(u"GHKX.NID_Y"), String(u"Ctrl+VKEY_Y")},
        {String(u"XGHK.NID_Z"), String(u"Ctrl+VKEY_Z")},
    });
    EXPECT_EQ(manager->LoadBindings(&table, String(u"GHK")), S_OK);
    EXPECT_TRUE(manager->GetCommandForKey(Key(u"Ctrl+VKEY_X")) == u"NID_X");
    EXPECT_TRUE(manager->GetCommandForKey(Key(u"Alt+VKEY_F4")) == u"NID_APP_EXIT_REQ");
    EXPECT_FALSE(manager->HasCommand(String(u"NID_EMPTY")));
    EXPECT_FALSE(manager->HasCommand(String(u"NID_TWICE")));
    EXPECT_FALSE(manager->HasCommand(String(u"NID_Y")));
    EXPECT_FALSE(manager->HasCommand(String(u"NID_Z")));
    // A missing table is refused outright rather than treated as empty.
    EXPECT_EQ(manager->LoadBindings(nullptr, String(u"GHK")), E_INVALIDARG);
}

TEST(HotKeys, BoundKeyBecomesNotificationForOwner)
{
    const RCPtr<RecordingReceiver> owner(new RecordingReceiver());
    const auto manager = LGlobalHotKeyManager::Create(owner);
    ASSERT_EQ(manager->AddBinding(Key(u"Alt+VKEY_F4"), String(u"NID_APP_EXIT_REQ")), S_OK);
    // No side bit is set, unlike the LeftAlt form, showing that sides do not matter for the match.
    const KeyCode pressed = MakeKeyCode(115, true, 0, KeyModifiers::Alt);
    EXPECT_EQ(manager->ProcessKey(pressed), InputUse::Used);
    // Virtual key 116 is unbound, so it is left for others and nothing is posted, keeping the
    // count at one.
    EXPECT_EQ(manager->ProcessKey(MakeKeyCode(116, true, 0, KeyModifiers::Alt)), InputUse::NotUsed);
    ASSERT_EQ(owner->received.size(), 1u);
    EXPECT_EQ(owner->received[0]->nid, NIDTable::Intern(u"NID_APP_EXIT_REQ"));
    const auto param = DynamicCast<LKeyParam>(owner->received[0]->data);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->key, pressed);
    // 1 marks the key-down press that triggered the command.
    EXPECT_EQ(param->pressState, 1);
    EXPECT_TRUE(param->ToString() == u"Alt+VKEY_F4");

    // Without owner a bound key is consumed without effect.
    const auto lonely = LGlobalHotKeyManager::Create(nullptr);
    // The result is ignored, since only the consumption below is under test.
    lonely->AddBinding(Key(u"Alt+VKEY_F4"), String(u"NID_APP_EXIT_REQ"));
    EXPECT_EQ(lonely->ProcessKey(pressed), InputUse::Used);
}

} // namespace
} // namespace VX
