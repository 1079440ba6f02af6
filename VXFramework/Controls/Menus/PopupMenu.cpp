/*
 * Shows a menu descriptor as a drop-down list whose rows are menu entries, with each submenu
 * opened as a child popup. SetMenuDescriptor copies the descriptor, fills shortcut texts from
 * hot-key managers, and RebuildItems sizes the rows and the popup. When it becomes visible, the
 * popup asks the item updater for every entry's state and fits itself into the window. A choice
 * first gives focus back to the bar's remembered control, then posts a notification carrying a
 * pooled activation parameter to the menu receiver, then closes the chain. Auto-dismiss popups are
 * removed when closed, while a title's menu only hides.
 */
#include "VXFramework/Controls/Menus/PopupMenu.h"

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/Look.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Notification/Notification.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/Renderer.h"
#include "VXFramework/Utilities/Storage/ReuseAllocator.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace VX
{

namespace
{

// Check-box looks of a checked entry, and of one under the pointer.
constexpr int32_t CheckMarkLook = 7;
constexpr int32_t CheckMarkHoverLook = 8;

// The pool is allocated on first use and never destroyed, so freeing a parameter never meets a
// destroyed pool.
ReuseAllocator<LMenuActivationParam, 4>& ActivationPool()
{
    static auto* pool = new ReuseAllocator<LMenuActivationParam, 4>();
    return *pool;
}

using KeySources = std::vector<RCPtr<LGlobalHotKeyManager>>;

// Recurses into submenus. An entry's shortcut text is filled only when it has none and has an nid,
// and the first source in order that has the command gives its first key. Null sources are
// skipped.
void FillTexts(LMenuDescriptor& menu, const KeySources& sources)
{
    for (int32_t i = 0; i < menu.GetItemCount(); ++i)
    {
        const RCPtr<LMenuItemDescriptor> entry = menu.GetItem(i);
        if (!entry)
            continue;
        if (entry->HasSubmenu())
        {
            FillTexts(*entry, sources);
            continue;
        }
        if (!entry->hotKeyText.IsEmpty() || entry->nid.IsEmpty())
            continue;
        for (const RCPtr<LGlobalHotKeyManager>& keys : sources)
            if (keys && keys->HasCommand(entry->nid))
            {
                entry->hotKeyText = keys->GetFirstKeyForCommand(entry->nid).ToDisplayString();
                break;
            }
    }
}

} // namespace

// --- Activation parameter and rows

RCPtr<LMenuActivationParam> LMenuActivationParam::Create(const RCPtr<LMenuDescriptor>& menu, int32_t index)
{
    return RCPtr<LMenuActivationParam>(new LMenuActivationParam(menu, index));
}

// Parameters are allocated from and returned to the shared pool, which receives the requested
// size.
void* LMenuActivationParam::operator new(size_t size)
{
    return ActivationPool().Allocate(size);
}

void LMenuActivationParam::operator delete(void* memory) noexcept
{
    ActivationPool().Free(memory);
}

LMenuListBoxItem::LMenuListBoxItem(const RCPtr<LControl>& parent, const String& name)
    : LCheckedListBoxItem(parent, name)
{
}

LMenuListBoxItem::~LMenuListBoxItem() = default;

// --- Popup menu

LPopupMenu::LPopupMenu(const RCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name) {}

LPopupMenu::~LPopupMenu() = default;

// The level handler routes each row's hover changes to OnRowHoverForStatus; rows added later get
// the same handler in AddRowControl.
VXRESULT LPopupMenu::Initialize()
{
    if (FAILED(LCheckedListBox::Initialize()))
        return E_FAIL;
    LNotificationHandler<LPopupMenu>& level = CreateLevel(this);
    // Rows the list made while it was created hear their hover for the status line too.
    for (int32_t row = 0; row < GetRowCount(); ++row)
        if (const RCPtr<LListBoxItem> control = GetRowControl(row))
            level.AddHandler(&LPopupMenu::OnRowHoverForStatus, control.Get(), Nid::HoverConditionChange);
    InitSizeLimits();
    SetIndependentFocus(true);
    SetDropDownMode(true);
    SetCheckBoxesPassive(true);
    // The string table's menu, if it has one, becomes the first content.
    return LoadMenuFromStringTable();
}

// The popup starts hidden and may draw outside its parent's clip. The size limits are set again
// once post-initialization is done.
VXRESULT LPopupMenu::PostInitialize()
{
    LCheckedListBox::PostInitialize();
    SetClipToParent(false);
    LCheckedListBox::SetVisible(false);
    InitSizeLimits();
    return S_OK;
}

// All the table's pairs, sorted, form the menu. A table that yields no menu leaves the popup empty
// and returns S_FALSE.
VXRESULT LPopupMenu::LoadMenuFromStringTable()
{
    const RCPtr<LStringTable> table = GetStringTable();
    if (!table)
        return S_FALSE;
    LStringTable::Pairs pairs;
    table->GetSortedPairs(pairs);
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::CreateFromStringTable(pairs);
    if (!menu)
        return S_FALSE;
    return SetMenuDescriptor(menu);
}

// Axis 0 is the width and axis 1 the height. A zero minimum becomes the current width, or one row
// height, so the popup does not shrink below that; an axis with both limits set is left alone.
// Resetting m_textPadding makes the next RebuildItems measure the row parts again.
void LPopupMenu::InitSizeLimits()
{
    const RCPtr<LLayoutDescriptor>& layout = GetLayout();
    if (layout)
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            LimitSpec minimum;
            LimitSpec maximum;
            layout->GetAxisSizeLimits(axis, minimum, maximum);
            if (minimum.abs != 0 && maximum.abs != 0)
                continue;
            if (minimum.abs == 0)
            {
                minimum.rel = 0;
                minimum.abs = axis == 0 ? GetRect().width : GetRowHeight();
            }
            SetAxisSizeLimits(axis, minimum, maximum);
        }
    m_textPadding = -1;
}

// A menu that is already set survives a skin change: the selection is cleared and the rows are
// rebuilt on the new row controls.
VXRESULT LPopupMenu::ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
{
    const VXRESULT result = LCheckedListBox::ApplyDescriptor(descriptor);
    if (m_menu)
    {
        DeselectAll();
        RebuildItems();
    }
    return result;
}

// The popup keeps its own copy, so enabled, checked, label and shortcut changes never reach the
// caller's descriptor. An open submenu is closed first, because it points into the old copy.
VXRESULT LPopupMenu::SetMenuDescriptor(const RCPtr<LMenuDescriptor>& menu)
{
    if (!menu)
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    CloseSubmenu();
    m_menu = menu->Copy();
    FillHotKeyTexts(m_menu.Get());
    return RebuildItems();
}

// An unchanged receiver returns at once. A new receiver changes which hot-key managers apply, so
// entries still without a shortcut text are filled again.
VXRESULT LPopupMenu::SetNotificationQueue(const RCPtr<LNotificationQueue>& queue)
{
    if (!queue)
        return E_INVALIDARG;
    const RCPtr<LNotificationReceiver> receiver = queue->GetPostingReceiver();
    if (receiver.Get() == m_activationReceiver.Get())
        return S_OK;
    // A popup whose bar moved to another window posts to that window's queue from now on.
    m_activationReceiver = receiver;
    if (m_menu)
    {
        FillHotKeyTexts(m_menu.Get());
        RebuildItems();
    }
    return S_OK;
}

// An explicit receiver wins. Otherwise the nearest ancestor that is not a popup receives: the
// title for a title's menu, or whatever holds the top popup of a chain.
RCPtr<LNotificationReceiver> LPopupMenu::GetMenuReceiver() const
{
    if (m_activationReceiver)
        return m_activationReceiver;
    for (LControl* ancestor = GetParent().Get(); ancestor; ancestor = ancestor->GetParent().Get())
        if (!dynamic_cast<LPopupMenu*>(ancestor))
            return RCPtr<LNotificationReceiver>(ancestor);
    return nullptr;
}

// Looked up once from the receiver control and cached; while none is found, each call searches
// again.
const RCPtr<LMenuItemUpdater>& LPopupMenu::GetMenuItemUpdater()
{
    if (!m_itemUpdater)
        if (auto* control = dynamic_cast<LControl*>(GetMenuReceiver().Get()))
            m_itemUpdater = control->GetMenuItemUpdater();
    return m_itemUpdater;
}

// Without an explicit receiver, the sources are the receiver control's key bindings and then the
// root window's hot keys. With one, the window's hot keys count only when the receiver is that
// window's posting receiver. The application's keys come last either way, so nearer bindings win.
VXRESULT LPopupMenu::FillHotKeyTexts(LMenuDescriptor* menu)
{
    const RCPtr<LNotificationReceiver> receiver = GetMenuReceiver();
    if (!menu || !receiver)
        return E_FAIL;
    const RCPtr<LRootWindow> window = GetRootWindow();
    // An explicit receiver can only be checked against a root window, so without a window nothing
    // is filled.
    if (m_activationReceiver && !window)
        return E_FAIL;
    KeySources sources;
    const RCPtr<LGlobalHotKeyManager> applicationKeys =
        LFrameworkApp::Instance ? LFrameworkApp::Instance->GetHotKeyManager() : nullptr;
    if (!m_activationReceiver)
    {
        if (auto* control = dynamic_cast<LControl*>(receiver.Get()))
            sources.push_back(control->GetKeyBindings());
        if (window)
            sources.push_back(window->GetHotKeyManager());
    }
    else if (receiver.Get() == window->GetPostingReceiver().Get())
        sources.push_back(window->GetHotKeyManager());
    sources.push_back(applicationKeys);
    FillTexts(*menu, sources);
    return S_OK;
}

RCPtr<LMenuItemDescriptor> LPopupMenu::EntryAt(int32_t index) const
{
    return m_menu ? m_menu->GetItem(index) : nullptr;
}

// SetItemCount makes the row controls. The last row is used to measure the separator height and,
// after InitSizeLimits, the padding around the text.
VXRESULT LPopupMenu::RebuildItems()
{
    if (!m_menu)
        return S_OK;
    RCPtr<LControl> self(this);
    const int32_t count = m_menu->GetItemCount();
    SetItemCount(uint32_t(count));
    if (GetRowCount() == 0)
        return S_FALSE;
    const RCPtr<LListBoxItem> measuring = GetRowControl(GetRowCount() - 1);
    if (!measuring)
        return S_FALSE;
    if (m_textPadding < 0)
    {
        // The check column, a gap and the room right of the shortcut, beside the label.
        const RCPtr<LControl> checkBox = measuring->FindChild(u"checkBox");
        const RCPtr<LControl> hotKey = measuring->FindChild(u"hotKeyLabel");
        const int32_t left = checkBox ? int32_t(checkBox->GetRect().x + checkBox->GetRect().width) : 0;
        const int32_t right =
            hotKey ? int32_t(measuring->GetRect().width - (hotKey->GetRect().x + hotKey->GetRect().width))
                   : 0;
        // For example, a check box ending at 18 and a shortcut label ending 6 short of the row's
        // right edge give 18 + 20 + 6 = 44.
        m_textPadding = left + 20 + right;
    }
    // The measuring row briefly becomes an empty separator so its laid-out height can be read,
    // then turns back into a normal row.
    measuring->SetSeparator(true);
    measuring->SetText(String());
    measuring->UpdateLayout();
    m_separatorHeight = int32_t(measuring->GetRect().height);
    measuring->SetSeparator(false);
    m_separatorCount = 0;
    int32_t widest = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const RCPtr<LMenuItemDescriptor> entry = m_menu->GetItem(i);
        // Each entry's row is filled and counted as a separator or not, and the widest row sets
        // the content width, plus room for a scrollbar.
        SetItemEntry(uint32_t(i), RCPtr<LTaggableObject>(entry.Get()), 0.0, entry->HasSubmenu(),
                     entry->separator);
        SetItemChecked(uint32_t(i), entry->checked);
        SetItemSeparator(uint32_t(i), entry->separator);
        if (entry->separator)
            ++m_separatorCount;
        widest = std::max(widest, MeasureMenuItemWidth(i));
    }
    SetWidestItemWidth(widest);
    // The height follows GetContentHeight, which counts separators at their own height.
    SetWidthForContent(widest + GetScrollbarSize().x);
    FitHeightToContent(GetContentHeight());
    UpdateClientExtent();
    RefreshRows(0);
    return S_OK;
}

// Adds the label and shortcut widths measured in the last row's fonts, then the padding, which
// counts as 0 until it is measured. A 61.6-pixel label and a 30-pixel shortcut with padding 44
// give 92 + 44 = 136.
int32_t LPopupMenu::MeasureMenuItemWidth(int32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(index);
    if (!entry || GetRowCount() == 0)
        return 0;
    const RCPtr<LListBoxItem> row = GetRowControl(GetRowCount() - 1);
    const RCPtr<LRenderer> renderer = LControlServices::Get().GetRenderer();
    float width = 0.0f;
    if (row && renderer)
    {
        if (row->GetFont())
            width +=
                renderer->MeasureText(GetItemText(uint32_t(index)), ConstRCPtr<LFont>(row->GetFont().Get()))
                    .width;
        const RCPtr<LControl> hotKey = row->FindChild(u"hotKeyLabel");
        if (hotKey && hotKey->GetFont() && !entry->hotKeyText.IsEmpty())
            width +=
                renderer->MeasureText(entry->hotKeyText, ConstRCPtr<LFont>(hotKey->GetFont().Get())).width;
    }
    return int32_t(std::lround(width)) + std::max(m_textPadding, 0);
}

// Each new row also reports its hover changes for the status line.
VXRESULT LPopupMenu::AddRowControl()
{
    const VXRESULT result = LCheckedListBox::AddRowControl();
    if (FAILED(result) || GetRowCount() == 0)
        return result;
    if (const RCPtr<LNotificationHandler<LPopupMenu>> level = GetLevel<LPopupMenu>())
        if (const RCPtr<LListBoxItem> row = GetRowControl(GetRowCount() - 1))
            level->AddHandler(&LPopupMenu::OnRowHoverForStatus, row.Get(), Nid::HoverConditionChange);
    return result;
}

// After the base refresh, the row's shortcut, separator, enabled state and check look follow the
// entry. A row with no entry is cleared and disabled.
VXRESULT LPopupMenu::RefreshItemRow(int32_t item, int32_t& row)
{
    const VXRESULT result = LCheckedListBox::RefreshItemRow(item, row);
    if (row < 0)
        return result;
    auto* menuRow = dynamic_cast<LMenuListBoxItem*>(GetRowControl(row).Get());
    if (!menuRow)
        return result;
    const RCPtr<LLabel> hotKey = menuRow->FindPart<LLabel>(u"hotKeyLabel");
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(item);
    if (entry)
    {
        if (hotKey)
            hotKey->SetText(entry->hotKeyText);
        menuRow->SetSeparator(entry->separator);
        menuRow->SetEnabled(entry->enabled);
        // Unchecked rows get look 0; a checked row switches between the two check looks as the
        // pointer enters and leaves.
        menuRow->SetCheckBoxLook(
            entry->checked ? (menuRow->IsHovered() ? CheckMarkHoverLook : CheckMarkLook) : 0, 0);
    }
    else
    {
        if (hotKey)
            hotKey->SetText(String());
        menuRow->SetEnabled(false);
        menuRow->SetCheckBoxLook(0, 0);
    }
    // The shortcut takes the colour of the row's label: greyed on a disabled row, the highlight's
    // on the selected one.
    if (hotKey)
        if (const RCPtr<LLook>& look = menuRow->GetLook(-1))
            if (const RCPtr<LVisualPart>& part = look->GetTextForegroundPart();
                part &&
                part.Get() !=
                    (hotKey->GetLook(-1) ? hotKey->GetLook(-1)->GetTextForegroundPart().Get() : nullptr))
            {
                // Every look of the shortcut label takes the row's text part, and then the whole
                // label is redrawn. The comparison above keeps this from happening on every
                // refresh.
                for (int32_t i = 0; i < hotKey->GetLookCount(); ++i)
                    hotKey->SetLookTextForegroundPart(part, i);
                hotKey->InvalidateRect(RectT<double>(0, 0, hotKey->GetRect().width, hotKey->GetRect().height),
                                       false);
            }
    return result;
}

// With 10 items, 2 of them separators, 20-pixel rows and 7-pixel separators: 8 × 20 + 2 × 7 = 174.
int32_t LPopupMenu::GetContentHeight() const
{
    const int32_t count = int32_t(GetItemCount());
    return (count - m_separatorCount) * GetRowHeight() + m_separatorCount * m_separatorHeight;
}

// Disabled entries, separators and indices with no entry are never selectable.
bool LPopupMenu::IsItemSelectable(uint32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(int32_t(index));
    return entry && entry->enabled && !entry->separator;
}

// --- States

VXRESULT LPopupMenu::RefreshItemStates()
{
    // Each plain entry, from last to first, is handed to the updater starting from its current
    // state; submenu heads and separators are not asked. The selection is cleared first.
    RCPtr<LControl> self(this);
    const RCPtr<LMenuItemUpdater> updater = GetMenuItemUpdater();
    if (!updater || !m_menu)
        return S_OK;
    DeselectAll();
    // Changed labels rebuild the rows once, after every entry was asked.
    m_refreshingStates = true;
    m_labelsChanged = false;
    for (int32_t i = m_menu->GetItemCount() - 1; i >= 0; --i)
    {
        const RCPtr<LMenuItemDescriptor> entry = m_menu->GetItem(i);
        if (!entry || entry->HasSubmenu() || entry->separator)
            continue;
        LMenuItemState state;
        m_menu->GetItemState(i, state);
        updater->UpdateMenuItemState(m_menu.Get(), i, NIDTable::Intern(entry->nid), state);
        SetItemState(i, state);
    }
    // The flags are reset after the loop so that a later single SetItemState rebuilds at once
    // again.
    m_refreshingStates = false;
    if (m_labelsChanged)
        RebuildItems();
    m_labelsChanged = false;
    return S_OK;
}

// Returns S_FALSE when nothing differs. Separators ignore enabled and checked, and submenu heads
// ignore checked. A label change rebuilds the rows because the width may change: at once outside
// RefreshItemStates, and once after its loop inside it.
VXRESULT LPopupMenu::SetItemState(int32_t index, const LMenuItemState& state)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(index);
    if (!entry)
        return E_INVALIDARG;
    LMenuItemState current;
    m_menu->GetItemState(index, current);
    if (current == state)
        return S_FALSE;
    if (!entry->separator)
    {
        entry->enabled = state.enabled;
        if (!entry->HasSubmenu())
            entry->checked = state.checked;
    }
    if (entry->label != state.label)
    {
        entry->label = state.label;
        if (m_refreshingStates)
            m_labelsChanged = true;
        else
            RebuildItems();
    }
    SetItemChecked(uint32_t(index), entry->checked);
    RefreshItemRow(index);
    return S_OK;
}

// --- Submenus

LPopupMenu* LPopupMenu::GetParentPopup() const
{
    return dynamic_cast<LPopupMenu*>(GetParent().Get());
}

// True when other is this popup, a submenu opened below it, or a popup above it.
bool LPopupMenu::IsInMenuChain(const LPopupMenu* other) const
{
    if (!other)
        return false;
    for (const LPopupMenu* popup = this; popup; popup = popup->m_openSubmenu.Get())
        if (popup == other)
            return true;
    for (const LPopupMenu* popup = GetParentPopup(); popup; popup = popup->GetParentPopup())
        if (popup == other)
            return true;
    return false;
}

// The submenu uses the parent's entry itself as its menu, not a copy, so states set in the submenu
// change the parent's copy too.
VXRESULT LPopupMenu::SetSubmenuFromParent(int32_t index)
{
    LPopupMenu* parent = GetParentPopup();
    const RCPtr<LMenuItemDescriptor> entry = parent ? parent->EntryAt(index) : nullptr;
    if (!entry || !entry->HasSubmenu())
        return E_INVALIDARG;
    m_menu = RCPtr<LMenuDescriptor>(entry.Get());
    CloseSubmenu();
    FillHotKeyTexts(m_menu.Get());
    return RebuildItems();
}

// A popup has at most one submenu open. The old one closes before the new one is made from a copy
// of this popup's descriptor, named "submenu".
VXRESULT LPopupMenu::OpenSubmenu(int32_t index)
{
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(index);
    if (!entry || !entry->HasSubmenu())
        return E_INVALIDARG;
    RCPtr<LControl> self(this);
    CloseSubmenu();
    const RCPtr<LControlFactory>& factory = LControlServices::Get().GetControlFactory();
    const RCPtr<LControlDescriptor>& descriptor = GetDescriptor();
    if (!factory || !descriptor)
        return E_FAIL;
    const RCPtr<LLayoutDescriptor> layout =
        descriptor->GetLayout() ? descriptor->GetLayout()->Clone() : LLayoutDescriptor::Create();
    const String name(u"submenu");
    const RCPtr<LControlDescriptor> copy = factory->CopyControlDescriptor(*descriptor, layout, name);
    // The closed submenu leaves now (a new child takes the place of the pending removals); code
    // still running inside it holds it (every input and idle road pins its control).
    // The new popup hides itself once made: the focus it gives back must not dismiss this one.
    m_focusReturning = true;
    const RCPtr<LControl> created = LControlServices::Get().CreateControl(copy, this);
    RCPtr<LPopupMenu> submenu(dynamic_cast<LPopupMenu*>(created.Get()));
    if (!submenu)
    {
        if (created && created->GetParent().Get() == this)
            ScheduleChildRemoval(created);
        return E_FAIL;
    }
    // The submenu inherits the receiver, the dismiss mode and the updater, so its choices go where
    // this popup's do.
    m_openSubmenu = submenu;
    m_openSubmenuItem = entry;
    submenu->m_activationReceiver = m_activationReceiver;
    submenu->m_autoDismiss = m_autoDismiss;
    submenu->m_itemUpdater = GetMenuItemUpdater();
    submenu->SetSubmenuFromParent(index);

    // Right of the entry's row, or left of this popup when the window ends first; moved up to end at
    // the window's bottom edge when needed.
    const RectT<double> row = GetItemRect(index);
    double rootWidth = 0;
    double rootHeight = 0;
    if (LControl* top = GetTopLevelControl())
    {
        rootWidth = top->GetRect().width;
        rootHeight = top->GetRect().height;
    }
    PointT<double> windowPosition;
    GetWindowPosition(windowPosition);
    const double px = std::round(windowPosition.x);
    const double py = std::round(windowPosition.y);
    const double width = submenu->GetRect().width;
    const double height = submenu->GetRect().height;
    // Take a window 800 wide, a popup at x 600, a row ending at 150 and a submenu 120 wide. Since
    // 600 + 150 + 120 = 870 > 800, x becomes -120 and the submenu's left edge lands at 480.
    double x = std::trunc(row.x + row.width);
    if (px + x + width > rootWidth)
        x = -width;
    if (px + x < 0)
        x = std::trunc(row.x + row.width);
    // Room on neither side: over this popup, kept inside the window.
    if (px + x + width > rootWidth)
        x = rootWidth - px - width;
    if (px + x < 0)
        x = -px;
    // Take a window 600 high, a popup at y 400, a row at 180 and a submenu 100 high. Since 400 +
    // 180 + 100 = 680 > 600, y becomes 600 - 400 - 100 = 100.
    double y = std::trunc(row.y);
    if (py + y + height > rootHeight)
        y = rootHeight - py - height;
    // Its top stays inside the window (a submenu taller than the window shows its first rows).
    if (py + y < 0)
        y = -py;
    // On both axes the relative part is zeroed, leaving only the absolute offset from this popup.
    if (const RCPtr<LLayoutDescriptor>& own = submenu->GetLayout())
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            PositionSpec position;
            SizeSpec size;
            own->GetAxisSpecs(axis, position, size);
            position.rel = 0;
            position.abs = axis == 0 ? x : y;
            submenu->SetAxisSpecs(axis, position, size);
        }
    submenu->SetVisible(true);
    return S_OK;
}

// Closes depth-first: the submenu closes its own submenu, hides and is scheduled for removal.
// m_focusReturning keeps the focus that comes back from it from dismissing this popup.
VXRESULT LPopupMenu::CloseSubmenu()
{
    StopSubmenuTimer();
    if (m_openSubmenu)
    {
        const RCPtr<LPopupMenu> submenu = m_openSubmenu;
        m_focusReturning = true;
        submenu->CloseSubmenu();
        submenu->LCheckedListBox::SetVisible(false);
        m_openSubmenu = nullptr;
        ScheduleChildRemoval(RCPtr<LControl>(submenu.Get()));
    }
    m_openSubmenuItem = nullptr;
    return S_OK;
}

// Called from a submenu's selection change. The caret moves back onto the row that opened the
// submenu, and the timer stops, so the submenu is not closed by delay.
void LPopupMenu::SelectOpenSubmenuRow()
{
    if (!m_openSubmenuItem || !m_menu)
        return;
    for (int32_t i = 0; i < m_menu->GetItemCount(); ++i)
        if (m_menu->GetItem(i).Get() == m_openSubmenuItem.Get())
        {
            if (GetCaret() != i)
                SelectRange(i, -1, true);
            break;
        }
    StopSubmenuTimer();
}

// Each call restarts the delay. The idle request is added only when the timer arms and removed
// only when it disarms, so requests stay balanced.
void LPopupMenu::StartSubmenuTimer()
{
    m_submenuTimerStart = LControlServices::Get().GetMilliseconds();
    if (m_submenuTimerArmed)
        return;
    m_submenuTimerArmed = true;
    AddIdleRequest();
}

void LPopupMenu::StopSubmenuTimer()
{
    if (!m_submenuTimerArmed)
        return;
    m_submenuTimerArmed = false;
    RemoveIdleRequest();
}

// Once more than SubmenuDelay milliseconds have passed, the open submenu closes and the caret's
// entry opens its own submenu if it has one. CloseSubmenu also disarms the timer.
void LPopupMenu::OnIdle()
{
    LCheckedListBox::OnIdle();
    if (!m_submenuTimerArmed)
        return;
    if (LControlServices::Get().GetMilliseconds() - m_submenuTimerStart <= SubmenuDelay)
        return;
    RCPtr<LControl> self(this);
    CloseSubmenu();
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(GetCaret());
    if (entry && entry->HasSubmenu())
        OpenSubmenu(GetCaret());
}

// The pointer is made relative to this popup. The row rectangle is half-open, so a point on its
// right or bottom edge is outside.
bool LPopupMenu::PointerInsideRowOf(int32_t item)
{
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return false;
    const PointT<int32_t> pointer = window->GetCursorPosition();
    PointT<double> origin;
    GetWindowPosition(origin);
    const double x = pointer.x - origin.x;
    const double y = pointer.y - origin.y;
    const RectT<double> row = GetItemRect(item);
    return x >= row.x && x < row.x + row.width && y >= row.y && y < row.y + row.height;
}

// Moving to a plain entry while a submenu is open starts the timer that closes it. Returning to
// the open submenu's row stops the timer. Another submenu row starts the timer only when the
// pointer is on that row.
void LPopupMenu::OnSelectionChange()
{
    LCheckedListBox::OnSelectionChange();
    if (LPopupMenu* parent = GetParentPopup())
        parent->SelectOpenSubmenuRow();
    const int32_t caret = GetCaret();
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(caret);
    if (!entry)
        return;
    if (!entry->HasSubmenu())
    {
        if (m_openSubmenu)
            StartSubmenuTimer();
    }
    else if (entry.Get() == m_openSubmenuItem.Get())
        StopSubmenuTimer();
    else if (PointerInsideRowOf(caret))
        StartSubmenuTimer();
}

// --- Choosing

void LPopupMenu::OnItemActivate()
{
    // On a submenu head, the submenu opens with its first row selected, unless it is already open,
    // and m_keepShown makes SetVisible ignore the next hide.
    m_keepShown = false;
    const int32_t caret = GetCaret();
    const RCPtr<LMenuItemDescriptor> entry = EntryAt(caret);
    if (!entry)
        return;
    if (entry->HasSubmenu())
    {
        if (entry.Get() != m_openSubmenuItem.Get())
        {
            OpenSubmenu(caret);
            if (m_openSubmenu)
                m_openSubmenu->SelectRange(0, -1, true);
        }
        // The list hides itself after an activation: this popup stays, with its new submenu.
        m_keepShown = true;
        return;
    }
    ActivateItem(entry);
}

// One hide is ignored after m_keepShown was set, and the current visibility is reported instead.
// Every call clears the flag.
bool LPopupMenu::SetVisible(bool visible)
{
    if (!visible && m_keepShown)
    {
        m_keepShown = false;
        return IsVisible(0);
    }
    m_keepShown = false;
    return LCheckedListBox::SetVisible(visible);
}

// Steps run in this order: the focus returns to the bar's remembered control, an auto-dismiss
// popup hides, the receiver is told, and then the chain closes.
VXRESULT LPopupMenu::ActivateItem(const RCPtr<LMenuItemDescriptor>& item)
{
    if (!item)
        return S_OK;
    RCPtr<LControl> self(this);
    // The nearest bar up the parent chain is used. The focus is set only if the remembered control
    // is still in a window.
    for (LControl* ancestor = GetParent().Get(); ancestor; ancestor = ancestor->GetParent().Get())
        if (auto* bar = dynamic_cast<LMainMenu*>(ancestor))
        {
            const RCPtr<LControl> focus = bar->GetRememberedFocus();
            if (focus && focus->GetRootWindow())
                focus->SetFocus(true);
            break;
        }
    if (m_autoDismiss && !m_dismissing)
        SetVisible(false);
    // The listeners hear "NID_ITEM_ACTIVATED" once, from the list, after the entry's own
    // notification.
    if (const RCPtr<LNotificationReceiver> receiver = GetMenuReceiver())
    {
        const int32_t caret = GetCaret();
        // A caret outside the items is passed as -1.
        const int32_t index = caret >= 0 && caret < int32_t(GetItemCount()) ? caret : -1;
        const RCPtr<LMenuActivationParam> param = LMenuActivationParam::Create(m_menu, index);
        const RCPtr<LNotification> notification =
            LNotification::Create(item->nid.GetData(), RCPtr<LRefCountedObject>(param.Get()));
        if (notification)
            receiver->ReceiveNotification(nullptr, notification);
    }
    // An auto-dismiss popup removes the whole chain, and a title's submenu closes the whole menu.
    // A title's top popup is not closed here.
    if (m_autoDismiss && !m_dismissing)
        Dismiss();
    else if (!m_autoDismiss && GetParentPopup())
        CloseWholeMenu();
    return S_OK;
}

// For auto-dismiss popups, Dismiss climbs to the top itself. Otherwise the top popup is found and
// hidden, through its title when it has one.
void LPopupMenu::CloseWholeMenu()
{
    RCPtr<LControl> self(this);
    if (m_autoDismiss)
    {
        if (!m_dismissing)
            Dismiss();
        return;
    }
    // A title's menu at any depth closes as a whole and only hides: its title shows it again.
    LPopupMenu* top = this;
    while (LPopupMenu* parent = top->GetParentPopup())
        top = parent;
    if (auto* title = dynamic_cast<LComboMenu*>(top->GetParent().Get()))
        title->ShowDropDown(false);
    else
        top->SetVisible(false);
}

// The flag is set on every popup on the way up, so focus loss and SetFocus calls during the
// removal do not dismiss again. The top popup closes its submenus and asks its parent to remove
// it.
VXRESULT LPopupMenu::Dismiss()
{
    m_dismissing = true;
    if (LPopupMenu* parent = GetParentPopup())
        return parent->Dismiss();
    RCPtr<LControl> self(this);
    StopSubmenuTimer();
    CloseSubmenu();
    const RCPtr<LControl> parent = GetParent();
    if (!parent)
        return S_OK;
    return parent->ScheduleChildRemoval(self);
}

// --- Focus, keys, pointer

VXRESULT LPopupMenu::SetFocus(bool forward)
{
    // The focus asked for again while the popup holds it: a press elsewhere in the window went up
    // to a container, which hands the focus back down here. A press on the menu's own controls
    // does not count.
    if ((HasFocus() || ContainsFocus()) && !m_focusReturning && !m_dismissing && !PointerOverMenuChain())
    {
        // An auto-dismiss popup goes away. A title's menu lets the title close it, and if the menu
        // is hidden afterwards the focus is not taken.
        if (m_autoDismiss)
            Dismiss();
        else if (auto* title = dynamic_cast<LComboMenu*>(GetParent().Get()))
        {
            RCPtr<LControl> self(this);
            title->CloseForPressElsewhere();
            if (!IsVisible(0))
                return S_OK;
        }
    }
    // The flag set when a submenu opens or closes covers one SetFocus call only.
    m_focusReturning = false;
    return LCheckedListBox::SetFocus(forward);
}

// A popup that is itself the top-level control is left alone.
void LPopupMenu::FitIntoWindow()
{
    LControl* top = GetTopLevelControl();
    const RCPtr<LLayoutDescriptor>& layout = GetLayout();
    if (!top || !layout || !m_menu || top == this)
        return;
    RCPtr<LControl> self(this);
    // As tall as its rows (it may have been cut to a smaller window before), then cut to end at
    // the window's bottom edge: the rows it cannot show scroll, and the keys reach every one.
    FitHeightToContent(GetContentHeight());
    UpdateLayout();
    PointT<double> at;
    GetWindowPosition(at);
    // For a window 600 high and a popup at y 450, room is 150, so a 200-high popup is cut to 150.
    // Room smaller than one row height leaves the popup whole.
    const double room = std::floor(top->GetRect().height - at.y);
    if (GetRect().height <= room || room < GetRowHeight())
        return;
    PositionSpec position;
    SizeSpec size;
    layout->GetAxisSpecs(1, position, size);
    size.mode = LLayoutDescriptor::SizeSelf;
    size.rel = 0;
    size.abs = room;
    SetAxisSpecs(1, position, size);
    UpdateLayout();
}

// Counts when the hover control, or any of its ancestors, is the top popup or its title. Submenus
// are children of their popups, so hovering one counts too.
bool LPopupMenu::PointerOverMenuChain() const
{
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return false;
    const LPopupMenu* top = this;
    while (const LPopupMenu* parent = top->GetParentPopup())
        top = parent;
    // The top popup's parent is its title when it has one: the title counts as the menu's.
    const LControl* root = dynamic_cast<const LComboMenu*>(top->GetParent().Get())
                               ? top->GetParent().Get()
                               : static_cast<const LControl*>(top);
    for (const LControl* up = window->GetHoverControl().Get(); up; up = up->GetParent().Get())
        if (up == root)
            return true;
    return false;
}

// A visible top auto-dismiss popup that loses focus dismisses itself. Becoming visible refreshes
// the entry states and fits the popup into the window; hiding a top popup closes its submenus.
void LPopupMenu::OnConditionChange(const RCPtr<LConditionsParam>& conditions)
{
    LCheckedListBox::OnConditionChange(conditions);
    if (!conditions)
        return;
    RCPtr<LControl> self(this);
    const int32_t changed = conditions->oldConditions ^ conditions->newConditions;
    const bool top = !GetParentPopup();
    if ((changed & (ConditionHasFocus | ConditionContainsFocus)) && top &&
        !(conditions->newConditions & (ConditionHasFocus | ConditionContainsFocus)) && IsVisible(0) &&
        m_autoDismiss && !m_dismissing)
        Dismiss();
    if (changed & ConditionVisible)
    {
        if (conditions->newConditions & ConditionVisible)
        {
            RefreshItemStates();
            FitIntoWindow();
        }
        else if (top)
            CloseSubmenu();
    }
}

InputUse LPopupMenu::ProcessKey(const RCPtr<LKeyParam>& key)
{
    if (!key)
        return InputUse::NotUsed;
    RCPtr<LControl> self(this);
    // Left closes this popup through its parent when it is a submenu. Right opens the caret's
    // submenu with its first row selected. Escape closes the whole menu. All three count as used
    // even when they do nothing.
    switch (key->key.GetWord())
    {
    case KeyWords::Left:
        if (LPopupMenu* parent = GetParentPopup())
            parent->CloseSubmenu();
        return InputUse::Used;
    case KeyWords::Right:
        if (const RCPtr<LMenuItemDescriptor> entry = EntryAt(GetCaret()); entry && entry->HasSubmenu())
        {
            OpenSubmenu(GetCaret());
            if (m_openSubmenu)
                m_openSubmenu->SelectRange(0, -1, true);
        }
        return InputUse::Used;
    case KeyWords::Escape:
        CloseWholeMenu();
        return InputUse::Used;
    default:
        break;
    }
    if (KeyWords::IsPressOf(key->key.GetWord(), VirtualKey::Tab))
    {
        // Tab leaves the menu: it closes, and the key moves the focus on from where the menu gave
        // it back (a context menu: from the control that opened it), rather than through its rows.
        const RCPtr<LRootWindow> window = GetRootWindow();
        LPopupMenu* top = this;
        while (LPopupMenu* parent = top->GetParentPopup())
            top = parent;
        // The local reference keeps the chain alive through CloseWholeMenu. The owner is the
        // title's bar, or else the control that holds the top popup.
        RCPtr<LControl> chain(top);
        RCPtr<LControl> owner = top->GetParent();
        if (dynamic_cast<LComboMenu*>(owner.Get()))
            owner = owner->GetParent();
        CloseWholeMenu();
        if (window)
            window->MoveFocusOn(key->key, chain.Get(), owner.Get());
        return InputUse::Used;
    }
    return LCheckedListBox::ProcessKey(key);
}

void LPopupMenu::OnMouseMove(const RCPtr<LPointWithModifiersParam>& param)
{
    LCheckedListBox::OnMouseMove(param);
    // Acts only while a press is dragged and the pointer has left this popup.
    if (!IsDragging(0))
        return;
    const RCPtr<LRootWindow> window = GetRootWindow();
    if (!window)
        return;
    RCPtr<LControl> self(this);
    const PointT<int32_t> pointer = window->GetCursorPosition();
    PointT<double> origin;
    GetWindowPosition(origin);
    const double x = pointer.x - origin.x;
    const double y = pointer.y - origin.y;
    if (x >= 0 && x < GetRect().width && y >= 0 && y < GetRect().height)
        return;
    // Dragged out of this popup: the title or popup of the chain under the pointer takes the press,
    // so that releasing over one of its entries chooses it.
    // The window's own look-up, which finds the titles too (they are clipped to their bar), and
    // leaves the hover alone: the capture decides it.
    PointT<int32_t> local;
    const RCPtr<LControl> under = window->HitTest(local, pointer, false);
    if (!under)
        return;
    if (dynamic_cast<LComboMenu*>(under.Get()))
    {
        // The title under the pointer now holds the press; telling the window the pointer is over
        // it lets it take the open menu over at once.
        if (under->BeginCapture(MouseButtonLeft, local.x, local.y) == S_OK)
            window->HitTest(local, pointer, true);
        return;
    }
    // The nearest popup above the hit control decides. Another popup of this chain takes the press
    // at the pointer's position in its own coordinates; any other popup ends the search.
    for (LControl* control = under.Get(); control; control = control->GetParent().Get())
        if (auto* popup = dynamic_cast<LPopupMenu*>(control))
        {
            if (popup != this && IsInMenuChain(popup))
            {
                PointT<double> popupOrigin;
                popup->GetWindowPosition(popupOrigin);
                popup->BeginCapture(MouseButtonLeft, int32_t(pointer.x - popupOrigin.x),
                                    int32_t(pointer.y - popupOrigin.y));
            }
            return;
        }
}

// Hovering a row that has status text shows it, and leaving a row restores the application's
// status line. The notification is never marked handled, so other handlers still see it.
Handled LPopupMenu::OnRowHoverForStatus(const ConstRCPtr<LNotificationDistributor>& sender,
                                        const ConstRCPtr<LNotification>& notification)
{
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->data.Get()) : nullptr;
    LFrameworkApp* app = LFrameworkApp::Instance;
    if (!conditions || !app)
        return Handled::No;
    const int32_t changed = conditions->oldConditions ^ conditions->newConditions;
    if (!(changed & ConditionHoverOrHighlighted))
        return Handled::No;
    if (conditions->newConditions & ConditionHoverOrHighlighted)
    {
        // The sender is the row control, and FindRowControl maps it to its item index.
        const int32_t item = FindRowControl(
            RCPtr<LControl>(dynamic_cast<LControl*>(const_cast<LNotificationDistributor*>(sender.Get()))));
        const RCPtr<LMenuItemDescriptor> entry = EntryAt(item);
        if (entry && !entry->statusText.IsEmpty())
            app->SetStatusText(entry->statusText, false);
    }
    else
        app->RefreshStatusText(false);
    return Handled::No;
}

// Places the popup at the pointer, kept inside the top-level control, and stores the position
// relative to the parent's client area, docked so scrolling does not move it. With the pointer at
// x 700, a popup 150 wide and a window 800 wide, v becomes 650, and a client origin of 100 gives
// 550. The popup is then shown and focused.
VXRESULT LPopupMenu::PlaceNearAnchor()
{
    RCPtr<LControl> self(this);
    const RCPtr<LRootWindow> window = GetRootWindow();
    const RCPtr<LControl> parent = GetParent();
    if (window && parent)
    {
        const PointT<int32_t> pointer = window->GetCursorPosition();
        PointT<double> origin;
        parent->GetWindowPosition(origin);
        // The popup is docked (its place does not follow the parent's scrolling) and placed in the
        // parent's client area, which begins at the look's client offset.
        if (parent->GetLook(-1))
        {
            RectT<double> client;
            parent->GetLookClientRect(client, -1);
            origin.x += client.x;
            origin.y += client.y;
        }
        double rootSize[2] = {0, 0};
        if (LControl* top = GetTopLevelControl())
        {
            rootSize[0] = top->GetRect().width;
            rootSize[1] = top->GetRect().height;
        }
        const double size[2] = {GetRect().width, GetRect().height};
        const double at[2] = {double(pointer.x), double(pointer.y)};
        const double originAxis[2] = {origin.x, origin.y};
        if (const RCPtr<LLayoutDescriptor>& layout = GetLayout())
            for (int32_t axis = 0; axis < 2; ++axis)
            {
                double v = at[axis];
                if (v + size[axis] > rootSize[axis])
                    v = rootSize[axis] - size[axis];
                if (v < 0)
                    v = 0;
                PositionSpec position;
                SizeSpec sizeSpec;
                layout->GetAxisSpecs(axis, position, sizeSpec);
                position.rel = 0;
                position.abs = v - originAxis[axis];
                position.docked = true;
                SetAxisSpecs(axis, position, sizeSpec);
            }
    }
    SetVisible(true);
    if (!HasFocus())
        SetFocus(true);
    return S_OK;
}

} // namespace VX
