/*
 * Runs a menu bar whose titles are its combo-menu children, cloned from a kept template
 * descriptor. Initialize counts the skin's titles and closes a "templateMenu" title, keeping only
 * its descriptor. AddMenu appends a clone of the template to the right of the last title.
 * InsertMenu and InsertMenuBefore append a title and then shift menus, texts and names one place
 * right, so the new one shows at the asked place, and put everything back if that throws. Popups
 * get the bar's item updater and post to the root window's queue, and the bar remembers which
 * control was focused so a choice can give the focus back.
 */
#include "VXFramework/Controls/Menus/MainMenu.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/Utilities/Storage/WideChar.h"

#include <string>

namespace VX
{

LMainMenu::LMainMenu(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LMainMenu::~LMainMenu() = default;

// The new updater is stored either way, so passing null clears it. The result only says whether it
// was already the stored one.
bool LMainMenu::SetMenuItemUpdater(const RCPtr<LMenuItemUpdater>& updater)
{
    const bool same = updater.Get() == m_menuItemUpdater.Get();
    m_menuItemUpdater = updater;
    return same;
}

// Without an updater the state stays as the menu gave it, and S_FALSE tells the caller that nobody
// was asked.
VXRESULT LMainMenu::UpdateMenuItemState(const LMenuDescriptor* menu, int32_t item, NID nid,
                                        LMenuItemState& state)
{
    if (!m_menuItemUpdater)
        return S_FALSE;
    return m_menuItemUpdater->UpdateMenuItemState(menu, item, nid, state);
}

// Only LComboMenu children count, in insertion order. Other children are skipped, so a title index
// is not a child index.
int32_t LMainMenu::GetMenuCount() const
{
    int32_t count = 0;
    const ChildControlList& children = GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (dynamic_cast<LComboMenu*>(children.GetAt(i, ChildControlList::Insertion).Get()))
            ++count;
    return count;
}

// Counts index down on each combo-menu child: index 2 returns the third combo menu in insertion
// order. A negative or too large index gives null.
RCPtr<LComboMenu> LMainMenu::GetMenu(int32_t index) const
{
    if (index < 0)
        return nullptr;
    const ChildControlList& children = GetChildren();
    for (int32_t i = 0; i < children.GetCount(); ++i)
        if (auto* title = dynamic_cast<LComboMenu*>(children.GetAt(i, ChildControlList::Insertion).Get()))
            if (index-- == 0)
                return RCPtr<LComboMenu>(title);
    return nullptr;
}

// Searching from the last title down means that when two titles share a name, the later one is
// found. No match gives -1.
int32_t LMainMenu::FindMenu(const String& name) const
{
    for (int32_t i = GetMenuCount() - 1; i >= 0; --i)
        if (GetMenu(i)->GetName() == name)
            return i;
    return -1;
}

// Turns a bar index into a user index by taking off the skin titles. With 2 skin titles, bar index
// 3 gives user index 1, while bar index 1 (a skin title) or -1 gives -1.
int32_t LMainMenu::FindMenuIndex(const String& name) const
{
    const int32_t found = FindMenu(name);
    return found >= m_skinMenuCount ? found - m_skinMenuCount : -1;
}

// The reverse of FindMenuIndex: user index 0 is bar index m_skinMenuCount. An index out of range
// gives an empty name.
String LMainMenu::GetMenuName(int32_t userIndex) const
{
    const RCPtr<LComboMenu> title = userIndex >= 0 ? GetMenu(userIndex + m_skinMenuCount) : nullptr;
    return title ? title->GetName() : String();
}

// Sends the popup's choices to the root window, used as the notification queue. Before the bar is
// in a window it does nothing; ProcessRootWindowAquired calls it again later.
void LMainMenu::PointPopupAtWindow(LComboMenu& title)
{
    const RCPtr<LRootWindow> window = GetRootWindow();
    const RCPtr<LPopupMenu> popup = title.GetPopupMenu();
    if (window && popup)
        popup->SetNotificationQueue(RCPtr<LNotificationQueue>(window.Get()));
}

// The title handles its own focus, and its popup takes the updater that GetMenuItemUpdater
// returns, so entry states come from the bar's owner.
void LMainMenu::AdoptTitle(LComboMenu& title)
{
    title.SetIndependentFocus(true);
    if (const RCPtr<LPopupMenu> popup = title.GetPopupMenu())
        popup->SetMenuItemUpdater(GetMenuItemUpdater());
}

VXRESULT LMainMenu::AddMenu(const String& name)
{
    // A child of any kind with this name blocks the add, which keeps names unique among the bar's
    // children.
    if (FindChild(name))
        return E_INVALIDARG;
    const RCPtr<LControlFactory>& factory = LControlServices::Get().GetControlFactory();
    if (!m_templateDescriptor || !factory)
        return E_FAIL; // nothing to clone a title from
    // The local reference keeps the bar alive while children are created and possibly removed
    // during the call.
    RCPtr<LControl> self(this);
    // The layout is cloned rather than shared, so the x placement set below leaves the template's
    // own layout unchanged.
    const RCPtr<LLayoutDescriptor> layout = m_templateDescriptor->GetLayout()
                                                ? m_templateDescriptor->GetLayout()->Clone()
                                                : LLayoutDescriptor::Create();
    const int32_t count = GetMenuCount();
    // The first user title after a found "templateMenu" keeps the template's own position. For
    // example, with 2 skin titles and a template found, a count of 2 means no user title exists
    // yet. Every other title, when any title exists, is chained to the last one.
    const bool firstAfterTemplate = m_templateFound && count == m_skinMenuCount;
    if (!firstAfterTemplate && count > 0)
    {
        // Its left edge at the right edge of the last title.
        layout->m_xPlacementAnchor = 0.0f;
        layout->m_xPositionMode = 2;
        layout->m_xPositionToControl = GetMenu(count - 1)->GetName();
        layout->m_xPositionRel = 1.0f;
        layout->m_xPositionAbs = 0.0;
    }
    // The copy carries the new name and layout; CreateControl makes it a child of the bar.
    const RCPtr<LControlDescriptor> copy =
        factory->CopyControlDescriptor(*m_templateDescriptor, layout, name);
    const RCPtr<LControl> created = LControlServices::Get().CreateControl(copy, this);
    auto* title = dynamic_cast<LComboMenu*>(created.Get());
    // A created control that is not a combo menu is scheduled for removal if it joined the bar, so
    // no stray child stays, and E_FAIL is returned.
    if (!title)
    {
        if (created && created->GetParent().Get() == this)
            ScheduleChildRemoval(created);
        return E_FAIL;
    }
    // If adoption throws, the title is dropped before the exception goes on, so the bar never
    // keeps a title without its updater or queue.
    try
    {
        AdoptTitle(*title);
        PointPopupAtWindow(*title);
    }
    catch (...)
    {
        // A title that could not be adopted (short of memory) does not stay half set up.
        DropTitle(*title);
        throw;
    }
    return S_OK;
}

// Each step swallows its own exception, so this can run inside catch blocks and inside the
// noexcept RestoreTitles. Close runs first; the title is detached from the bar only if it is still
// a child afterwards.
void LMainMenu::DropTitle(LComboMenu& title) noexcept
{
    try
    {
        title.Close();
    }
    catch (...)
    {
    }
    // Close failed before the title was out of the bar: out it goes without the rest.
    if (title.GetParent().Get() == this)
        try
        {
            title.SetParent(nullptr);
        }
        catch (...)
        {
        }
}

void LMainMenu::ShiftTitles(int32_t position, const String& name, const String& label,
                            const RCPtr<LMenuDescriptor>& menu)
{
    // The titles from the new place on move one to the right: menu, text and name. A name moves
    // through a temporary one that no sibling has, so two siblings never share a name.
    for (int32_t i = GetMenuCount() - 1; i > position; --i)
    {
        // Going from the last title down, each title takes what its left neighbour showed. With
        // titles A B C and a new D appended, inserting at position 1 works like this: D takes C,
        // the title at 2 takes B, and the title at 1 then gets the new name, text and menu. The
        // bar then reads A, new, B, C.
        const RCPtr<LComboMenu> to = GetMenu(i);
        const RCPtr<LComboMenu> from = GetMenu(i - 1);
        const RCPtr<LPopupMenu> toPopup = to->GetPopupMenu();
        // The menu moves only when both exist; a left neighbour without a menu leaves this title
        // its own.
        if (const RCPtr<LMenuDescriptor> moved = from->GetMenuDescriptor(); moved && toPopup)
            toPopup->SetMenuDescriptor(moved);
        to->SetText(from->GetText());
        const String oldName = from->GetName();
        // The left title first takes a temporary name, which frees its old name before the right
        // title takes it.
        from->SetName(UnusedName(oldName));
        to->SetName(oldName);
    }
    // After the loop, the title at position holds only a temporary name. For an append the loop
    // does not run and position is the new title itself.
    const RCPtr<LComboMenu> title = GetMenu(position);
    if (!title)
        return;
    title->SetText(label);
    if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu(); popup && menu)
        popup->SetMenuDescriptor(menu);
    // Names are compared first, so an append, whose title already carries the name from AddMenu,
    // is not renamed.
    if (title->GetName() != name)
        title->SetName(name);
}

// Underscores are appended until no child of the bar has the name: "File" becomes "File_", or
// "File__" when "File_" is taken.
String LMainMenu::UnusedName(const String& name) const
{
    String temporary = name + String(u"_");
    while (FindChild(temporary))
        temporary += String(u"_");
    return temporary;
}

void LMainMenu::RestoreTitles(const std::vector<ShownTitle>& shown, LComboMenu& added) noexcept
{
    // Every step on its own: one that fails again (memory is short) leaves the others done, and the
    // bar consistent.
    DropTitle(added);
    // The names go back through temporary ones, so that two titles never share one on the way.
    for (const ShownTitle& entry : shown)
        try
        {
            // The first pass moves every title whose name differs to a free temporary name, which
            // releases the names the second pass gives back.
            if (entry.title->GetName() != entry.name)
                entry.title->SetName(UnusedName(entry.name));
        }
        catch (...)
        {
        }
    for (const ShownTitle& entry : shown)
        try
        {
            // The second pass restores names, texts and menus as recorded. A menu is set only when
            // it differs, because setting one copies it and rebuilds the popup.
            if (entry.title->GetName() != entry.name)
                entry.title->SetName(entry.name);
            entry.title->SetText(entry.text);
            const RCPtr<LPopupMenu> popup = entry.title->GetPopupMenu();
            if (popup && entry.menu && popup->GetMenuDescriptor().Get() != entry.menu.Get())
                popup->SetMenuDescriptor(entry.menu);
        }
        catch (...)
        {
        }
}

// User indices run from 0 up to and including the user-title count, and the count itself means
// append. For example, with 3 skin and 2 user titles, index 2 appends and index 1 inserts before
// the second user title. An error comes back as a negative HRESULT through the int32_t.
int32_t LMainMenu::InsertMenu(int32_t index, const String& name, const String& label,
                              const RCPtr<LMenuDescriptor>& menu)
{
    const int32_t userCount = GetMenuCount() - m_skinMenuCount;
    if (index < 0 || index > userCount)
        return E_INVALIDARG;
    return InsertMenuBefore(index == userCount ? String() : GetMenuName(index), name, label, menu);
}

int32_t LMainMenu::InsertMenuBefore(const String& before, const String& name, const String& label,
                                    const RCPtr<LMenuDescriptor>& menu)
{
    // Position is a bar index. Without a before name it is the end, where AddMenu puts the title
    // anyway.
    int32_t position = GetMenuCount();
    if (!before.IsEmpty())
    {
        // Only user titles can be named here; a skin title's name gives -1 and so E_INVALIDARG.
        const int32_t found = FindMenuIndex(before);
        if (found < 0)
            return E_INVALIDARG;
        position = found + m_skinMenuCount;
    }
    RCPtr<LControl> self(this);
    // What the titles from the new place on show, to put back when the insertion fails half-way.
    std::vector<ShownTitle> shown;
    // The titles are recorded before AddMenu, while the indices still point at the titles as they
    // were.
    for (int32_t i = position; i < GetMenuCount(); ++i)
    {
        const RCPtr<LComboMenu> title = GetMenu(i);
        shown.push_back({title, title->GetName(), title->GetText(), title->GetMenuDescriptor()});
    }
    // AddMenu appends the title at the end with the new name. A name already in use fails here,
    // before anything has moved.
    const VXRESULT added = AddMenu(name);
    if (FAILED(added))
        return added;
    // AddMenu appended the new title, so it is the last one.
    const RCPtr<LComboMenu> created = GetMenu(GetMenuCount() - 1);
    if (!created)
        return E_FAIL;
    try
    {
        // On an exception, the recorded titles are put back and the appended one is dropped before
        // the exception goes on.
        ShiftTitles(position, name, label, menu);
    }
    catch (...)
    {
        RestoreTitles(shown, *created);
        throw;
    }
    if (!GetMenu(position))
        return E_FAIL;
    // The bar index is turned back into a user index.
    return position - m_skinMenuCount;
}

// The control focused before the bar took focus receives edits while it accepts them; otherwise
// the request goes up to the parent's edit target.
RCPtr<LControl> LMainMenu::GetEditTarget()
{
    if (m_rememberedFocus && m_rememberedFocus->IsEditTarget())
        return m_rememberedFocus;
    return GetParent() ? GetParent()->GetEditTarget() : nullptr;
}

void LMainMenu::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionChange(conditions);
    if (!conditions)
        return;
    // The XOR gives the bits that changed, and the new state must hold ContainsFocus, so only the
    // moment the bar gains focus is caught. The window's last focused control at that moment is
    // remembered, and LPopupMenu::ActivateItem gives the focus back to it.
    const int32_t changed = conditions->oldConditions ^ conditions->newConditions;
    if ((changed & ConditionContainsFocus) && (conditions->newConditions & ConditionContainsFocus))
        if (const RCPtr<LRootWindow> window = GetRootWindow())
            m_rememberedFocus = window->GetLastFocusControl();
}

// Every title's popup is pointed at the new window's queue before the base handling runs.
void LMainMenu::ProcessRootWindowAquired()
{
    for (int32_t i = 0; i < GetMenuCount(); ++i)
        PointPopupAtWindow(*GetMenu(i));
    LControl::ProcessRootWindowAquired();
}

VXRESULT LMainMenu::AttachChildControl(const RCPtr<LControl>& child,
                                       const RCPtr<LControlDescriptor>& descriptor)
{
    // A "templateMenu" descriptor that arrives without a control is only kept as the template and
    // is never attached.
    if (!child && descriptor && GetDescriptorName(*descriptor) == u"templateMenu")
    {
        m_templateDescriptor = descriptor;
        return S_OK;
    }
    // A null descriptor is accepted and ignored.
    if (!descriptor)
        return S_OK;
    const VXRESULT result = LControl::AttachChildControl(child, descriptor);
    // The first combo-menu child attached becomes the template when none was kept yet.
    if (!m_templateDescriptor && dynamic_cast<LComboMenu*>(child.Get()))
        m_templateDescriptor = descriptor;
    return result;
}

VXRESULT LMainMenu::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    SetNotFocusable(true);
    RCPtr<LControl> self(this);
    // The children are copied first because closing the template title changes the list while it
    // would be walked.
    std::vector<RCPtr<LControl>> children;
    for (int32_t i = 0; i < GetChildren().GetCount(); ++i)
        children.push_back(GetChildren().GetAt(i, ChildControlList::Insertion));
    // Walked from last to first, so when no template is kept yet, the last skin title's descriptor
    // is the one kept; a "templateMenu" title replaces it in any case.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        auto* title = dynamic_cast<LComboMenu*>(it->Get());
        if (!title)
            continue;
        if (title->GetName() == u"templateMenu")
        {
            m_templateDescriptor = title->GetDescriptor();
            // The template title is closed and not counted; only its descriptor stays, to clone
            // new titles from.
            title->Close();
            m_templateFound = true;
            continue;
        }
        AdoptTitle(*title);
        // Every other combo-menu child counts as a skin title.
        ++m_skinMenuCount;
        if (!m_templateDescriptor)
            m_templateDescriptor = title->GetDescriptor();
    }
    // Runs after the skin titles are counted, so InsertMenu's user indices start after them.
    BuildTitlesFromStringTable();
    return result;
}

// Each "MENU_LABEL.<n>" label goes to slot n: entries numbered 0 and 2 give three slots, with slot
// 1 empty. The menus from BuildContextMenus must match the slot count exactly, or no title is
// built.
void LMainMenu::BuildTitlesFromStringTable()
{
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return;
    const String prefix(u"MENU_LABEL.");
    LStringTable::Pairs entries;
    table->GetEntriesWithPrefix(prefix, entries);
    std::vector<String> labels(entries.size());
    for (const auto& [id, text] : entries)
    {
        const int32_t number = WToI(id.Mid(prefix.GetLength()).GetData());
        // Refusing numbers outside 0 to MaxTitles - 1 keeps the resize below at no more than 256
        // slots.
        if (number < 0 || number >= MaxTitles)
        {
            DebugOutput::Print("LMainMenu: " + std::string(GetName().ToUTF8().GetData()) + ": label " +
                               std::string(id.ToUTF8().GetData()) + " has no usable number; left out\n");
            continue;
        }
        // labels starts with one slot per entry and grows to the highest number plus one.
        if (size_t(number) >= labels.size())
            labels.resize(size_t(number) + 1);
        labels[size_t(number)] = text;
    }
    std::vector<RCPtr<LMenuDescriptor>> menus;
    BuildContextMenus(menus);
    if (menus.size() != labels.size())
    {
        if (!menus.empty() || !labels.empty())
            DebugOutput::Print("LMainMenu: " + std::string(GetName().ToUTF8().GetData()) + ": " +
                               std::to_string(labels.size()) + " title labels against " +
                               std::to_string(menus.size()) + " menus; no title is built\n");
        return;
    }
    // Each title goes in at its slot less the failures so far, so the titles after a failed insert
    // close the gap. If slot 1 fails, slot 2 goes in at user index 1. The label serves as both
    // name and text.
    int32_t failures = 0;
    for (size_t i = 0; i < labels.size(); ++i)
        if (InsertMenu(int32_t(i) - failures, labels[i], labels[i], menus[i]) < 0)
            ++failures;
}

// The user titles' names, texts and menus are saved before the base applies the descriptor and
// added back afterwards in their order.
VXRESULT LMainMenu::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    struct SavedTitle
    {
        String name;
        String text;
        RCPtr<LMenuDescriptor> menu;
    };
    std::vector<SavedTitle> saved;
    if (IsCreated())
        for (int32_t i = m_skinMenuCount; i < GetMenuCount(); ++i)
        {
            const RCPtr<LComboMenu> title = GetMenu(i);
            saved.push_back({title->GetName(), title->GetText(), title->GetMenuDescriptor()});
        }
    // Cleared so that a template from the old skin is not reused; AttachChildControl may set it
    // again during the base call.
    m_templateDescriptor = nullptr;
    RCPtr<LControl> self(this);
    const VXRESULT result = LControl::ApplyDescriptor(descriptor);
    if (IsCreated())
    {
        // The skin's "templateMenu" is not a child any more (it was closed when the bar was made),
        // so it is not attached again: the template comes from the new descriptor itself. The
        // user titles were closed with the children the skin does not name; the rest are the
        // skin's.
        m_skinMenuCount = GetMenuCount();
        if (descriptor)
        {
            const auto& children = descriptor->GetChildren();
            for (int32_t i = 0; i < children.GetCount(); ++i)
                if (const RCPtr<LControlDescriptor>& child = children.GetAt(uint32_t(i));
                    child && GetDescriptorName(*child) == u"templateMenu")
                {
                    m_templateDescriptor = child;
                    m_templateFound = true;
                }
        }
        // Without a "templateMenu", the first skin title serves as the template.
        if (!m_templateDescriptor && m_skinMenuCount > 0)
            m_templateDescriptor = GetMenu(0)->GetDescriptor();
    }
    for (const SavedTitle& title : saved)
    {
        // A title whose name is taken or that cannot be cloned is left out; the titles after it
        // are still restored.
        if (FAILED(AddMenu(title.name)))
            continue;
        const RCPtr<LComboMenu> added = GetMenu(FindMenu(title.name));
        if (!added)
            continue;
        if (const RCPtr<LPopupMenu> popup = added->GetPopupMenu(); popup && title.menu)
            popup->SetMenuDescriptor(title.menu);
        added->SetText(title.text);
    }
    return result;
}

} // namespace VX
