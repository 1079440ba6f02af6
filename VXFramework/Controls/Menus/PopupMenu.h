#pragma once

#include "VXFramework/ControlBase/Control/MenuDescriptor.h"
#include "VXFramework/ControlBase/Control/MenuPopupBox.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Lists/ListBoxItem.h"
#include "VXFramework/Notification/NotificationQueue.h"

#include <cstdint>

namespace VX
{

// The payload of a chosen entry's own notification: the menu shown and the entry's index in it.
// Taken from a pool of its own that grows as needed, so choices queued and not yet drained never
// fail for want of one.
class LMenuActivationParam : public virtual LRefCountedObject
{
public:
    static RCPtr<LMenuActivationParam> Create(const RCPtr<LMenuDescriptor>& menu, int32_t index);
    LMenuActivationParam(const RCPtr<LMenuDescriptor>& m, int32_t i) : menu(m), index(i) {}

    static void* operator new(size_t size);
    static void operator delete(void* memory) noexcept;

    RCPtr<LMenuDescriptor> menu;
    int32_t index = -1;
};

// A row of a popup menu ("Framework.MenuItem"): a checked row whose template carries the check mark
// ("checkBox") and the shortcut text at its right ("hotKeyLabel").
class LMenuListBoxItem : public LCheckedListBoxItem
{
public:
    LMenuListBoxItem(const RCPtr<LControl>& parent, const String& name);
    ~LMenuListBoxItem() override;
};

// A menu shown as a checked list in drop-down mode ("Framework.PopupMenu"). It shows a copy of the
// descriptor it is given, opens submenus as child popups (after 250 ms on an entry, or at once with
// Right or a click), and on a choice hands the entry's notification, with an LMenuActivationParam,
// to its receiver: the queue set by SetNotificationQueue (a menu bar's root window), else the
// nearest ancestor that is not a popup. Its listeners hear "NID_ITEM_ACTIVATED" once per choice.
// A context menu (auto-dismiss) removes itself after a choice or when it loses the focus; a
// menu-bar popup only hides. Entry states are asked of the receiving control's updater each time
// the popup shows.
class LPopupMenu : public LCheckedListBox, public IMenuPopupBox
{
public:
    // Idle milliseconds on a submenu entry before its submenu opens (or a stale one closes).
    static constexpr uint32_t SubmenuDelay = 250;

    LPopupMenu(const RCPtr<LControl>& parent, const String& name);
    ~LPopupMenu() override;

    // E_INVALIDARG for null; else shows a copy of the menu.
    VXRESULT SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu) override;
    const RCPtr<LMenuDescriptor>& GetMenuDescriptor() const { return m_menu; }
    // Choices go to the queue (E_INVALIDARG for null). A later call with another queue (the popup's
    // window changed) replaces it.
    VXRESULT SetNotificationQueue(const RCPtr<LNotificationQueue>& queue);
    // At the pointer, kept inside the window; shown and focused. 0.
    VXRESULT PlaceNearAnchor() override;
    // E_INVALIDARG when the entry has no submenu; the submenu shows next to the entry's row.
    VXRESULT OpenSubmenu(int32_t index);
    VXRESULT CloseSubmenu();
    // The whole chain goes: the top popup is removed from its parent at the next idle pass.
    VXRESULT Dismiss();
    // Escape's close: a context menu is dismissed; a title's menu hides with all its submenus, as
    // after a choice, and gives the focus back.
    void CloseWholeMenu();
    // Delivers a choice of the entry.
    VXRESULT ActivateItem(const RCPtr<LMenuItemDescriptor>& item);
    // Asks the updater for the state of every entry.
    VXRESULT RefreshItemStates();
    // E_INVALIDARG beyond the entries; 1 when the state is the entry's already; 0.
    VXRESULT SetItemState(int32_t index, const LMenuItemState& state);
    RCPtr<LNotificationReceiver> GetMenuReceiver() const;
    const RCPtr<LMenuItemUpdater>& GetMenuItemUpdater();
    void SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater) { m_itemUpdater = updater; }
    int32_t MeasureMenuItemWidth(int32_t index);

    void SetAutoDismiss(bool on) { m_autoDismiss = on; }
    bool GetAutoDismiss() const { return m_autoDismiss; }
    bool IsDismissing() const { return m_dismissing; }
    const RCPtr<LPopupMenu>& GetOpenSubmenu() const { return m_openSubmenu; }
    bool IsSubmenuTimerArmed() const { return m_submenuTimerArmed; }
    int32_t GetSeparatorHeight() const { return m_separatorHeight; }
    int32_t GetSeparatorCount() const { return m_separatorCount; }
    // The popup is one of this popup's open submenus or one of its popup ancestors.
    bool IsInMenuChain(const LPopupMenu* other) const;

    // --- Overrides
    VXRESULT SetFocus(bool forward) override;
    void OnConditionChange(const RCPtr<LConditionsParam>& conditions) override;
    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor) override;
    VXRESULT RequestFocus(LControl*) override { return S_OK; }
    void OnMouseMove(const RCPtr<LPointWithModifiersParam>& param) override;
    InputUse ProcessKey(const RCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    VXRESULT Initialize() override;
    VXRESULT PostInitialize() override;
    void OnSelectionChange() override;
    void OnItemActivate() override;
    VXRESULT AddRowControl() override;
    VXRESULT RefreshItemRow(int32_t item, int32_t& row) override;
    using LCheckedListBox::RefreshItemRow;
    int32_t GetContentHeight() const override;
    bool IsItemSelectable(uint32_t index) override;
    VXRESULT SwapItems(uint32_t, uint32_t) override { return E_NOTIMPL; }
    bool SetVisible(bool visible) override;

    Handled OnRowHoverForStatus(const ConstRCPtr<LNotificationDistributor>& sender,
                                const ConstRCPtr<LNotification>& notification);

private:
    // The rows from the menu: entries, separators, widths.
    VXRESULT RebuildItems();
    VXRESULT FillHotKeyTexts(LMenuDescriptor* menu);
    VXRESULT LoadMenuFromStringTable();
    void InitSizeLimits();
    // A submenu popup shows its parent's entry itself, not a copy.
    VXRESULT SetSubmenuFromParent(int32_t index);
    void SelectOpenSubmenuRow();
    void StartSubmenuTimer();
    void StopSubmenuTimer();
    LPopupMenu* GetParentPopup() const;
    // A popup taller than the room below its top ends at the window's bottom edge and scrolls.
    void FitIntoWindow();
    // The pointer is over this menu: its popups or the title that drops it down.
    bool PointerOverMenuChain() const;
    RCPtr<LMenuItemDescriptor> EntryAt(int32_t index) const;
    bool PointerInsideRowOf(int32_t item);

    RCPtr<LMenuDescriptor> m_menu;
    RCPtr<LPopupMenu> m_openSubmenu;
    RCPtr<LMenuItemDescriptor> m_openSubmenuItem;
    RCPtr<LNotificationReceiver> m_activationReceiver;
    RCPtr<LMenuItemUpdater> m_itemUpdater;
    uint32_t m_submenuTimerStart = 0;
    int32_t m_separatorHeight = 0;
    int32_t m_separatorCount = 0;
    int32_t m_textPadding = -1;
    bool m_submenuTimerArmed = false;
    bool m_focusReturning = false;
    bool m_autoDismiss = true;
    bool m_dismissing = false;
    // Set while an entry with a submenu is activated: the list's hiding after an activation
    // would take the new submenu away with the popup.
    bool m_keepShown = false;
    // Set while item states are applied: the rows are rebuilt once afterwards.
    bool m_refreshingStates = false;
    bool m_labelsChanged = false;
};

} // namespace VX
