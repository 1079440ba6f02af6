/*
 * Keeps a map from interned command ids to the keys bound to them. AddBinding and LoadBindings
 * fill the map, the lookups read it, and ProcessKey turns a bound key into a notification for the
 * owner. Each key can belong to only one command, because AddBinding refuses any key that
 * FindCommand already matches. A command can hold several keys, kept in the order they were added.
 */
#include "VXFramework/Application/GlobalHotKeyManager.h"

#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Notification/NotificationDistributor.h"

namespace VX
{

RCPtr<LGlobalHotKeyManager> LGlobalHotKeyManager::Create(const RCPtr<LNotificationReceiver>& owner)
{
    return RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(owner));
}

NID LGlobalHotKeyManager::FindCommand(const KeyCode& key) const
{
    // A linear search over every command and key; under KeyCode's equality a character key matches
    // whatever its Ctrl and Shift bits are.
    for (const auto& [command, keys] : m_bindings)
    {
        for (int32_t i = keys.GetCount() - 1; i >= 0; --i)
        {
            if (keys.GetAt(uint32_t(i)) == key)
                return command;
        }
    }
    return nullptr;
}

VXRESULT LGlobalHotKeyManager::AddBinding(const KeyCode& key, const String& command)
{
    // The invalid key code names no key; bound, it would match every other invalid code.
    if (!key.IsValid() || FindCommand(key) || command.IsEmpty())
        return E_INVALIDARG;
    const NID nid = NIDTable::Intern(command);
    // Interning can fail and yield no id; that is reported the same way as a bad argument.
    if (!nid)
        return E_INVALIDARG;
    // The command's entry is created on first use, so every entry holds at least one key until
    // RemoveAllBindings.
    m_bindings[nid].Add(key);
    return S_OK;
}

VXRESULT LGlobalHotKeyManager::LoadBindings(const IStringPairTable* table, const String& prefix)
{
    if (!table)
        return E_INVALIDARG;
    const String marker = prefix + String(u".");
    IStringPairTable::Pairs pairs;
    table->GetSortedPairs(pairs);
    // Pairs come sorted by id, so when two entries give the same key, the one sorting first wins
    // and the later AddBinding fails unnoticed. Example: prefix "Keys" and id "Keys.Edit.Copy"
    // bind the command "Copy".
    for (const auto& [id, text] : pairs)
    {
        if (id.GetLength() < marker.GetLength() || id.Left(marker.GetLength()) != marker)
            continue;
        const String command = id.Mid(id.ReverseFind(u'.') + 1);
        const KeyCode key = KeyCode::Parse(text);
        if (key.IsValid())
            AddBinding(key, command);
    }
    return S_OK;
}

void LGlobalHotKeyManager::RemoveAllBindings()
{
    m_bindings.clear();
}

LGlobalHotKeyManager::String LGlobalHotKeyManager::GetCommandForKey(const KeyCode& key) const
{
    const NID command = FindCommand(key);
    return command ? String(command) : String();
}

Array<KeyCode> LGlobalHotKeyManager::GetKeysForCommand(const String& command) const
{
    Array<KeyCode> keys;
    if (command.IsEmpty())
        return keys;
    const auto found = m_bindings.find(NIDTable::Intern(command));
    if (found != m_bindings.end())
        keys.CopyFrom(found->second);
    return keys;
}

KeyCode LGlobalHotKeyManager::GetFirstKeyForCommand(const String& command) const
{
    const Array<KeyCode> keys = GetKeysForCommand(command);
    return keys.GetCount() > 0 ? keys.GetAt(0) : KeyCode::Invalid();
}

bool LGlobalHotKeyManager::HasCommand(const String& command) const
{
    return !command.IsEmpty() && m_bindings.count(NIDTable::Intern(command)) > 0;
}

InputUse LGlobalHotKeyManager::ProcessKey(const KeyCode& key)
{
    const NID command = FindCommand(key);
    if (!command)
        return InputUse::NotUsed;
    RCPtr<LKeyParam> param;
    LKeyParam::Create(param, key, 1);
    const RCPtr<LNotification> notification = LNotification::Create(command, param);
    if (m_owner && notification)
        m_owner->ReceiveNotification(nullptr, notification);
    return InputUse::Used;
}

} // namespace VX
