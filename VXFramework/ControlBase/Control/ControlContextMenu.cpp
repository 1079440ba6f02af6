// A control's context menu: kept as data, opened by a right click in a popup made from the skin,
// its shortcut-bound entries handed on to the shortcut's owner; and the menus of a string table.
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/MenuPopupBox.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Notification/NotificationCenter.h"
#include "VXFramework/Notification/NotificationCenterManager.h"

#include <map>

namespace VX
{

namespace
{

// Returns a reference, so the case with no application instance needs the static null pointer to
// have an object that outlives the call.
const RCPtr<LGlobalHotKeyManager>& ApplicationKeys()
{
    static const RCPtr<LGlobalHotKeyManager> none;
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        return app->GetHotKeyManager();
    return none;
}

bool Binds(const RCPtr<LGlobalHotKeyManager>& keys, const String& command)
{
    return keys && keys->HasCommand(command);
}

} // namespace

// Handlers for the old menu are removed before the new menu is stored and its handlers are added,
// so no command keeps a handler from a menu that is gone. Extras are only created when a menu is
// given or extras already exist, so clearing the menu on a plain control allocates nothing.
VXRESULT LControl::SetContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    RCPtr<LControl> self(this);
    RCPtr<LMenuDescriptor> previous(GetContextMenu());
    RegisterMenuItemHandlers(previous.Get(), false);
    if (menu || m_extras)
        Extras().contextMenu = menu;
    RegisterMenuItemHandlers(menu.Get(), true);
    return S_OK;
}

// Walks the menu depth-first through submenus. It adds or removes a forwarding handler only for
// leaf items whose id is bound to a hot key, either by the root window's manager or by the
// application's. If there is no menu or no handler, it does nothing.
void LControl::RegisterMenuItemHandlers(const LMenuDescriptor* menu, bool add)
{
    if (!menu || !m_handler)
        return;
    const RCPtr<LRootWindow> window = GetRootWindow();
    const RCPtr<LGlobalHotKeyManager> windowKeys = window ? window->GetHotKeyManager() : nullptr;
    for (int32_t i = 0; i < menu->GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> item = menu->GetItem(i);
        if (!item)
            continue;
        if (item->HasSubmenu())
        {
            RegisterMenuItemHandlers(item.Get(), add);
            continue;
        }
        // Items with an empty id, or with an id that neither key manager knows, get no handler.
        if (item->nid.IsEmpty() || !(Binds(windowKeys, item->nid) || Binds(ApplicationKeys(), item->nid)))
            continue;
        if (add)
            m_handler->AddDirectHandler(&LControl::ForwardMenuCommand, item->nid.GetData());
        else
            m_handler->RemoveHandler(nullptr, item->nid.GetData());
    }
}

// The window's hot key manager takes precedence over the application's. A fresh notification with
// the same id is sent to the owner's posting receiver. It reports the notification as handled in
// every case, even when no owner is found.
Handled LControl::ForwardMenuCommand(const ConstRCPtr<LNotificationDistributor>&,
                                     const ConstRCPtr<LNotification>& notification)
{
    if (!notification)
        return Handled::Yes;
    const String command(notification->nid);
    RCPtr<LNotificationReceiver> owner;
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (window && Binds(window->GetHotKeyManager(), command))
        owner = window->GetPostingReceiver();
    else if (Binds(ApplicationKeys(), command))
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
            owner = center->GetPostingReceiver();
    if (owner)
        owner->ReceiveNotification(nullptr, LNotification::Create(command.GetData(), nullptr));
    return Handled::Yes;
}

// Returns S_OK without showing anything when there is no factory, no menu or no skin entry.
// Otherwise it returns the result of placing the popup.
VXRESULT LControl::ShowContextMenu(const RCPtr<LMenuDescriptor>& menu)
{
    RCPtr<LControl> self(this);
    const RCPtr<LControlFactory>& factory = LControlServices::Get().GetControlFactory();
    if (!factory || !menu)
        return S_OK;
    const RCPtr<LControlDescriptor>& descriptor = factory->FindControlDescriptor(String(u"contextMenu"));
    if (!descriptor)
        return S_OK; // a skin without context menus shows none
    const RCPtr<LControl> popup = LControlServices::Get().CreateControl(descriptor, this);
    auto* box = dynamic_cast<IMenuPopupBox*>(popup.Get());
    if (!box)
    {
        // Something else under that name: it does not stay as a stray child.
        if (popup && popup->GetParent().Get() == this)
            ScheduleChildRemoval(popup);
        return S_OK;
    }
    // The popup is created as a child of this control. It is kept hidden while its menu is set and
    // the OnContextMenuCreated hook runs, before it is placed.
    popup->SetVisible(false);
    box->SetMenuDescriptor(menu);
    OnContextMenuCreated(popup);
    return box->PlaceNearAnchor();
}

// Reads one of two layouts. If any "CONTEXT_MENU.<item>" keys exist, they form one menu, for
// example "CONTEXT_MENU.Copy" becomes "Copy" (Mid(12 + 1)). Only if there are none are numbered
// menus read. Menus that fail to build are skipped.
void LControl::BuildContextMenus(std::vector<RCPtr<LMenuDescriptor>>& out) const
{
    if (!m_stringTable)
        return;
    const String prefix(u"CONTEXT_MENU");
    LStringTable::Pairs pairs;
    m_stringTable->GetEntriesWithPrefix(prefix + String(u"."), pairs);
    if (!pairs.empty())
    {
        for (auto& pair : pairs)
            pair.first = pair.first.Mid(prefix.GetLength() + 1);
        if (RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStringTable(pairs))
            out.push_back(menu);
        return;
    }
    m_stringTable->GetEntriesWithPrefix(prefix, pairs);
    // By menu name ("CONTEXT_MENU0"), names in order; each id loses its name and the dot after it.
    std::map<String, LStringTable::Pairs> menus;
    for (const auto& [id, text] : pairs)
    {
        const int32_t dot = id.FindChar(u'.', 0);
        // A key with no dot names no item and is ignored.
        if (dot < 0)
            continue;
        menus[id.Left(dot)].emplace_back(id.Mid(dot + 1), text);
    }
    for (const auto& [name, entries] : menus)
        if (RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStringTable(entries))
            out.push_back(menu);
}

} // namespace VX
