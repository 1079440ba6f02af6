#pragma once

#include <map>

#include "VXFramework/Application/InputUse.h"
#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/Application/StringPairTable.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/NotificationReceiver.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/Utilities/Storage/Array.h"

namespace VX
{

// A shortcut table: keys bound to commands (notification ids). A bound key that reaches it
// becomes a notification with the command's id and the key as its data, handed to the owner
// (a receiver that posts into a queue). Process-local: keys reach it through the program's own
// key routing, never from other programs. User-interface thread only.
class LGlobalHotKeyManager : public virtual LRefCountedObject
{
public:
    using String = VX::String;

    static RCPtr<LGlobalHotKeyManager> Create(const RCPtr<LNotificationReceiver>& owner);

    // 0 added; E_INVALIDARG when the key is invalid or bound already, or the command is empty.
    VXRESULT AddBinding(const KeyCode& key, const String& command);
    // Binds every entry whose id starts with prefix and "." to the command after the id's last
    // "."; rejected entries are skipped. E_INVALIDARG without table, else 0.
    VXRESULT LoadBindings(const IStringPairTable* table, const String& prefix);
    // Drops every binding.
    void RemoveAllBindings();

    // The command bound to the key, or the empty string.
    String GetCommandForKey(const KeyCode& key) const;
    Array<KeyCode> GetKeysForCommand(const String& command) const;
    // The first key bound to the command, or the invalid key code.
    KeyCode GetFirstKeyForCommand(const String& command) const;
    bool HasCommand(const String& command) const;
    // Used when the key was bound and its notification handed on (also without owner).
    InputUse ProcessKey(const KeyCode& key);

private:
    explicit LGlobalHotKeyManager(const RCPtr<LNotificationReceiver>& owner) : m_owner(owner) {}
    NID FindCommand(const KeyCode& key) const;

    // By the command's interned id (its address).
    std::map<NID, Array<KeyCode>> m_bindings;
    RCPtr<LNotificationReceiver> m_owner;
};

} // namespace VX
