// The control gallery: the framework's controls on the real framework (root window, SDL window,
// cairo), one page per control family, so that a person and a script can use them.
//
//   vx_control_gallery --page <page>     shows the page (default "basic")
//   vx_control_gallery --renderer <kind> draws it with "cairo" (the default) or "opengl"
//   vx_control_gallery --list            prints the pages
//
// A page is the skin Pages/<page>.skin.xml (its main control is named "galleryPage", of the class
// "Gallery.Page") with the string tables Pages/<page>.strings.xml; both are built into the program.
// The page's own table ("Gallery|galleryPage") may say DISABLED (control names, blank-separated:
// shown disabled), VALUES (name=value pairs: given to SetValue), RANGES (name=min:max pairs: given to
// SetValueRange, linear, before the values), HIDDEN (not shown at first), SHOWS (button=control
// pairs: the button's click shows the control and gives it the focus), and for lists
// MULTIPLE_SELECTION and DROP_DOWN (names: those modes on), and for level meters FEED (names: fed
// from the clock) and LATCH (names: clip lights that stay lit until clicked; "gallery: <meter> clip
// latched" when one lights).
// On stdout the gallery says "gallery: ready <page>" once the page is made, "gallery: shown <page>
// paints=<n>" once its window is shown and drawn, then one line for each
// notification a control of the page sends that a person would act on:
//   gallery: <control> <NID> value=<value> [payload] [selected=<i,j,...> caret=<i>]
// Scripts wait for these lines (scripts/screenshot.sh --gallery).
#include "VXFramework/Application/KeyWords.h"
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"
#include "VXFramework/Controls/Containers/StatusBar.h"
#include "VXFramework/Controls/Containers/TreeView.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/Controls/Menus/ComboMenu.h"
#include "VXFramework/Controls/Menus/MainMenu.h"
#include "VXFramework/Controls/Menus/PopupMenu.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Controls/Text/ComboBox.h"
#include "VXFramework/Controls/Values/LevelMeter.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Renderer/RendererType.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"
#include "VXFramework/Windows/WindowControlServices.h"

#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VX;

namespace
{

std::string g_page = "basic";
// The renderer kind the windows are drawn with (LRenderer::Create).
int32_t g_rendererType = RendererTypeGDIPlus;

std::string ResourceId(const std::string& page)
{
    std::string id;
    for (const char c : page)
        id += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A')
                                     : ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_');
    return id;
}

std::string Utf8(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

// The notifications a page's controls send that the gallery reports.
const char16_t* const ReportedNids[] = {
    u"NID_LEFT_CLICK",
    u"NID_SELECTION_CHANGE",
    u"NID_ITEM_ACTIVATED",
    u"NID_ITEM_DOUBLE_CLICKED",
    u"NID_ITEM_RIGHT_CLICK",
    u"NID_ITEM_CHECK_CHANGE",
    u"NID_ITEM_CHECKBOX_CLICKED",
    u"NID_VALUE_CHANGE",
    u"NID_TEXTBOX_VALIDATED",
    u"NID_CLIPLIGHT_UNLATCHED",
};

// Reads the page's documents instead of a program's.
class LGalleryControlFactory final : public LControlFactory
{
public:
    explicit LGalleryControlFactory(const String& name) : LControlFactory(name) {}

    VXRESULT LoadSkinsAndStrings(const String&, int32_t locale) override
    {
        SetImagePath(String(u"::"));
        const std::string id = ResourceId(g_page);
        const VXRESULT strings = LoadStrings(String(("::PAGE_" + id + "_STRINGS").c_str()),
                                             String(u"::FRAMEWORK_STRINGS"), locale);
        if (FAILED(strings))
            return strings;
        return LoadSkins(String(("::PAGE_" + id + "_SKIN").c_str()));
    }
};

} // namespace

// The page's top control: a panel that reports what its controls tell.
class LGalleryPage : public LPanel
{
public:
    static constexpr const char16_t* TypeName = u"Gallery.Page";

    LGalleryPage(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}

    VXRESULT Initialize() override
    {
        const VXRESULT base = LPanel::Initialize();
        if (FAILED(base))
            return base;
        LNotificationHandler<LGalleryPage>& level = CreateLevel(this);
        std::vector<RCPtr<LControl>> controls;
        CollectDescendants(controls);
        for (const RCPtr<LControl>& control : controls)
        {
            // Every control that takes the keyboard says so, inner parts too: a Tab that ends in
            // one of them is what a keyboard user would be stuck in.
            level.AddHandler(&LGalleryPage::OnFocusChange, control.Get(), u"NID_HAS_FOCUS_CONDITION_CHANGE");
            // The inner parts of bars and lists would drown the page's own controls.
            if (IsInnerPart(*control))
                continue;
            for (const char16_t* nid : ReportedNids)
                level.AddHandler(&LGalleryPage::OnReported, control.Get(), nid);
        }
        // Menus: "MENU_COMMANDS" of the page's table names the entries' ids the page reports when
        // chosen, from its own context menu (the table's "CONTEXT_MENU" keys, opened by a right click
        // on the page) or from a menu bar through the window.
        std::istringstream commands(Utf8(GetString(String(u"MENU_COMMANDS"))));
        for (std::string nid; commands >> nid;)
        {
            m_menuCommands.push_back(String(nid.c_str()));
            level.AddDirectHandler(&LGalleryPage::OnMenuCommand, m_menuCommands.back().GetData());
        }
        std::vector<RCPtr<LMenuDescriptor>> menus;
        BuildContextMenus(menus);
        if (!menus.empty())
            SetContextMenu(menus.front());
        // "MENU_TOGGLES": nid=0|1 entries shown checked (1) or not, turned over by each choice;
        // "MENU_DISABLED": entries shown disabled. The menus ask the page (UpdateMenuItemState).
        std::istringstream toggles(Utf8(GetString(String(u"MENU_TOGGLES"))));
        for (std::string pair; toggles >> pair;)
            if (const size_t equals = pair.find('='); equals != std::string::npos)
                m_toggles[pair.substr(0, equals)] = pair.substr(equals + 1) == "1";
        std::istringstream disabled(Utf8(GetString(String(u"MENU_DISABLED"))));
        for (std::string nid; disabled >> nid;)
            m_disabledEntries.push_back(nid);
        // Each menu title says when its menu opens and closes ("gallery: menu File open").
        for (const RCPtr<LControl>& control : controls)
            if (auto* title = dynamic_cast<LComboMenu*>(control.Get()))
                if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu())
                {
                    m_titleOf[popup.Get()] = title;
                    level.AddHandler(&LGalleryPage::OnMenuShown, popup.Get(),
                                     u"NID_VISIBLITY_CONDITION_CHANGE");
                }
        return base;
    }

    void ProcessRootWindowAquired() override
    {
        // "MENU_KEYS": key=nid pairs bound in the window before its menus fill in their shortcuts.
        if (const RCPtr<LRootWindow> window = GetRootWindow())
        {
            std::istringstream keys(Utf8(GetString(String(u"MENU_KEYS"))));
            for (std::string pair; keys >> pair;)
                if (const size_t equals = pair.find('='); equals != std::string::npos)
                    window->GetHotKeyManager()->AddBinding(
                        KeyCode::Parse(String(pair.substr(0, equals).c_str())),
                        String(pair.substr(equals + 1).c_str()));
        }
        LPanel::ProcessRootWindowAquired();
        const RCPtr<LRootWindow> window = GetRootWindow();
        const RCPtr<LNotificationHandler<LGalleryPage>> level = GetLevel<LGalleryPage>();
        if (window && level)
            for (const String& nid : m_menuCommands)
                level->AddHandler(&LGalleryPage::OnMenuCommand, window.Get(), nid.GetData());
        std::vector<RCPtr<LControl>> controls;
        CollectDescendants(controls);
        for (const RCPtr<LControl>& control : controls)
            if (auto* bar = dynamic_cast<LMainMenu*>(control.Get()))
                bar->SetMenuItemUpdater(GetMenuItemUpdater());
            else if (auto* title = dynamic_cast<LComboMenu*>(control.Get()))
                if (const RCPtr<LPopupMenu> popup = title->GetPopupMenu();
                    popup && !popup->GetMenuItemUpdater())
                    popup->SetMenuItemUpdater(GetMenuItemUpdater());
    }

    VXRESULT UpdateMenuItemState(const LMenuDescriptor*, int32_t, NID nid, LMenuItemState& state) override
    {
        const std::string name = Utf8(String(nid));
        bool known = false;
        if (const auto it = m_toggles.find(name); it != m_toggles.end())
        {
            state.checked = it->second;
            known = true;
        }
        for (const std::string& off : m_disabledEntries)
            if (off == name)
            {
                state.enabled = false;
                known = true;
            }
        return known ? S_OK : S_FALSE;
    }

    VXRESULT PostInitialize() override
    {
        // "DISABLED" of the page's string table: the controls shown disabled (names separated by blanks).
        std::istringstream names(Utf8(GetString(String(u"DISABLED"))));
        std::vector<RCPtr<LControl>> controls;
        CollectDescendants(controls);
        for (std::string name; names >> name;)
            if (LControl* control = Find(controls, name))
                control->SetEnabled(false);
        // "RANGES": name=min:max pairs given to the controls' SetValueRange (linear), before VALUES.
        std::istringstream ranges(Utf8(GetString(String(u"RANGES"))));
        for (std::string pair; ranges >> pair;)
            if (const size_t equals = pair.find('='), colon = pair.find(':');
                equals < colon && colon != std::string::npos)
                if (LControl* control = Find(controls, pair.substr(0, equals)))
                    control->SetValueRange(std::strtod(pair.c_str() + equals + 1, nullptr),
                                           std::strtod(pair.c_str() + colon + 1, nullptr), 0);
        // Lists: "MULTIPLE_SELECTION" and "DROP_DOWN" (names) set those modes.
        std::istringstream multiple(Utf8(GetString(String(u"MULTIPLE_SELECTION"))));
        for (std::string name; multiple >> name;)
            if (auto* list = dynamic_cast<LListBox*>(Find(controls, name)))
                list->SetMultipleSelection(true);
        std::istringstream dropDown(Utf8(GetString(String(u"DROP_DOWN"))));
        for (std::string name; dropDown >> name;)
            if (auto* list = dynamic_cast<LListBox*>(Find(controls, name)))
                list->SetDropDownMode(true);
        // "TREE": name=parents pairs, the parent index of each item of a tree view in order (-1: top
        // level), a "+" after one opening that node.
        std::istringstream trees(Utf8(GetString(String(u"TREE"))));
        for (std::string pair; trees >> pair;)
            if (const size_t equals = pair.find('='); equals != std::string::npos)
                if (auto* tree = dynamic_cast<LTreeView*>(Find(controls, pair.substr(0, equals))))
                {
                    std::istringstream parents(pair.substr(equals + 1));
                    int32_t item = 0;
                    for (std::string parent;
                         std::getline(parents, parent, ',') && item < int32_t(tree->GetItemCount()); ++item)
                    {
                        tree->GetNode(item)->parent = std::atoi(parent.c_str());
                        tree->SetItemChecked(uint32_t(item), parent.find('+') != std::string::npos);
                    }
                    for (int32_t i = 0; i < int32_t(tree->GetItemCount()); ++i)
                        if (tree->GetParentItem(i) < 0)
                            tree->UpdateChildVisibility(i);
                    tree->RefreshRows(0);
                    tree->UpdateClientExtent();
                }
        // "HIDDEN" (names): not shown at first; "SHOWS": button=control pairs, the click shows it.
        std::istringstream hidden(Utf8(GetString(String(u"HIDDEN"))));
        for (std::string name; hidden >> name;)
            if (LControl* control = Find(controls, name))
                control->SetVisible(false);
        std::istringstream shows(Utf8(GetString(String(u"SHOWS"))));
        for (std::string pair; shows >> pair;)
            if (const size_t equals = pair.find('='); equals != std::string::npos)
                if (LControl* button = Find(controls, pair.substr(0, equals)))
                    if (LControl* shown = Find(controls, pair.substr(equals + 1)))
                        m_shows[button] = shown;
        // "VALUES": name=value pairs given to the controls' SetValue (a progress bar's fraction...).
        std::istringstream values(Utf8(GetString(String(u"VALUES"))));
        for (std::string pair; values >> pair;)
            if (const size_t equals = pair.find('='); equals != std::string::npos)
                if (LControl* control = Find(controls, pair.substr(0, equals)))
                    control->SetValue(std::strtod(pair.c_str() + equals + 1, nullptr));
        FeedLevelMeters(controls);
        std::printf("gallery: ready %s\n", g_page.c_str());
        std::fflush(stdout);
        return LPanel::PostInitialize();
    }

    void OnIdle() override
    {
        // A made-up signal, the same on every run: two waves that now and then pass full scale; a
        // pass is a clip (a change of meter mode lights the clip light). The peak holds 1.5 s.
        const double t = LControlServices::Get().GetMilliseconds() / 1000.0;
        for (size_t k = 0; k < m_fed.size(); ++k)
        {
            Fed& fed = m_fed[k];
            const double level = 0.5 + 0.36 * std::sin(2.83 * t + 1.3 * double(k)) +
                                 0.16 * std::sin(14.5 * t + 0.7 * double(k));
            if (level >= fed.peak || t - fed.peakTime > 1.5)
            {
                fed.peak = level;
                fed.peakTime = t;
            }
            const bool clips = level >= 0.98 && !fed.clipping;
            fed.clipping = level >= 0.98;
            const int32_t mode = clips ? 1 - fed.meter->GetMeterMode() : fed.meter->GetMeterMode();
            fed.meter->SetLevelsWithMode(level, fed.peak, mode);
            // A latched light's lighting is said, so that a script clicks it once it is lit.
            const bool latched = fed.meter->IsClipLatchEnabled() && fed.meter->IsClipLatched();
            if (latched && !fed.latched)
            {
                std::printf("gallery: %s clip latched\n", Utf8(fed.meter->GetName()).c_str());
                std::fflush(stdout);
            }
            fed.latched = latched;
        }
    }

private:
    // "FEED" of the page's table: level meters fed on every idle pass (their value notices are
    // not reported); "LATCH": meters whose clip light stays lit until clicked.
    void FeedLevelMeters(const std::vector<RCPtr<LControl>>& controls)
    {
        std::istringstream feed(Utf8(GetString(String(u"FEED"))));
        for (std::string name; feed >> name;)
            if (auto* meter = dynamic_cast<LLevelMeter*>(Find(controls, name)))
            {
                UnregisterNotification(ConstRCPtr<LNotificationDistributor>(meter),
                                       NIDTable::Intern(u"NID_VALUE_CHANGE"));
                m_fed.push_back(Fed{RCPtr<LLevelMeter>(meter)});
            }
        std::istringstream latch(Utf8(GetString(String(u"LATCH"))));
        for (std::string name; latch >> name;)
            if (auto* meter = dynamic_cast<LLevelMeter*>(Find(controls, name)))
                meter->SetClipLatchEnabled(true);
        if (!m_fed.empty())
            AddIdleRequest();
    }

    struct Fed
    {
        RCPtr<LLevelMeter> meter;
        double peak = 0.0;
        double peakTime = 0.0;
        bool clipping = false;
        bool latched = false;
    };
    std::vector<Fed> m_fed;
    std::map<const LControl*, LControl*> m_shows;

    static LControl* Find(const std::vector<RCPtr<LControl>>& controls, const std::string& name)
    {
        for (const RCPtr<LControl>& control : controls)
            if (Utf8(control->GetName()) == name)
                return control.Get();
        return nullptr;
    }

    static bool IsInnerPart(const LControl& control)
    {
        // A list's rows and their check boxes too: the list reports what they do. A row on its own
        // (an overlay button) is a control of the page.
        for (const LControl* up = &control; up; up = up->GetParent().Get())
            if (dynamic_cast<const LScrollbar*>(up) || (dynamic_cast<const LListBoxItem*>(up) && InList(*up)))
                return true;
        return false;
    }

    static bool InList(const LControl& row)
    {
        for (const LControl* up = row.GetParent().Get(); up; up = up->GetParent().Get())
            if (dynamic_cast<const LListBox*>(up))
                return true;
        return false;
    }

    Handled OnMenuCommand(const ConstRCPtr<LNotificationDistributor>&,
                          const ConstRCPtr<LNotification>& notification)
    {
        const std::string nid = Utf8(String(notification->nid));
        // A shortcut runs an entry's command only while the entry is enabled, as its menu shows it
        // (a menu never delivers a disabled entry).
        if (!dynamic_cast<const LMenuActivationParam*>(notification->data.Get()))
        {
            LMenuItemState state;
            state.enabled = true;
            UpdateMenuItemState(nullptr, -1, notification->nid, state);
            if (!state.enabled)
                return Handled::Yes;
        }
        std::string checked;
        if (const auto it = m_toggles.find(nid); it != m_toggles.end())
        {
            it->second = !it->second;
            checked = it->second ? " checked=1" : " checked=0";
        }
        // A menu's choice carries the entry's index; a shortcut its key.
        std::string data;
        if (const auto* choice = dynamic_cast<const LMenuActivationParam*>(notification->data.Get()))
            data = " [entry " + std::to_string(choice->index) + "]";
        else if (notification->data)
            data = " [" + Utf8(notification->data->ToString()) + "]";
        std::printf("gallery: menu %s%s%s\n", nid.c_str(), data.c_str(), checked.c_str());
        std::fflush(stdout);
        return Handled::Yes;
    }

    Handled OnMenuShown(const ConstRCPtr<LNotificationDistributor>& sender, const ConstRCPtr<LNotification>&)
    {
        const auto it = m_titleOf.find(sender.Get());
        if (it == m_titleOf.end())
            return Handled::No;
        const bool open = it->second->IsDroppedDown();
        bool& was = m_menuOpen[it->first];
        if (open != was)
        {
            was = open;
            std::printf("gallery: menu %s %s\n", Utf8(it->second->GetText()).c_str(),
                        open ? "open" : "closed");
            std::fflush(stdout);
        }
        return Handled::No;
    }

    std::vector<String> m_menuCommands;
    std::map<std::string, bool> m_toggles;
    std::vector<std::string> m_disabledEntries;
    std::map<const LNotificationDistributor*, LComboMenu*> m_titleOf;
    std::map<const LNotificationDistributor*, bool> m_menuOpen;

    // "gallery: focus <name>" when a control gains the keyboard focus.
    Handled OnFocusChange(const ConstRCPtr<LNotificationDistributor>& sender,
                          const ConstRCPtr<LNotification>& notification)
    {
        const auto* control = dynamic_cast<const LControl*>(sender.Get());
        const auto* change =
            notification ? dynamic_cast<const LConditionsParam*>(notification->data.Get()) : nullptr;
        if (control && change && (change->oldConditions & ~change->newConditions & ConditionHasFocus))
            for (const auto& [button, shown] : m_shows)
                if (auto* list = dynamic_cast<LListBox*>(shown); list == control && list->IsDropDownMode())
                    list->SetVisible(false);
        if (control && change && (change->newConditions & ~change->oldConditions & ConditionHasFocus))
        {
            std::printf("gallery: focus %s\n", Utf8(control->GetName()).c_str());
            std::fflush(stdout);
        }
        return Handled::No;
    }

    // A drop-down list a button shows is open until it loses the focus (a click elsewhere), Escape
    // (the focus back to its button) or Tab (on from its button).
    LListBox* OpenDropDown(LControl** button) const
    {
        for (const auto& [shower, shown] : m_shows)
            if (auto* list = dynamic_cast<LListBox*>(shown);
                list && list->IsDropDownMode() && list->IsVisible(0) && list->HasFocus())
            {
                *button = const_cast<LControl*>(shower);
                return list;
            }
        return nullptr;
    }
    // A drop-down list that hides while it holds the focus (a choice made in it, by the pointer or
    // by Return) gives the focus back to its button, as Escape does and as a combo box keeps it,
    // rather than to the page's first control.
    VXRESULT SetFocus(bool forward) override
    {
        for (const auto& [button, shown] : m_shows)
            if (auto* list = dynamic_cast<LListBox*>(shown); list && list->IsDropDownMode() &&
                                                             list->HasFocus() && !list->IsVisible(0) &&
                                                             button->IsVisible(1) && button->IsEnabled(true))
            {
                RCPtr<LControl> self(this);
                return const_cast<LControl*>(button)->SetFocus(true);
            }
        return LPanel::SetFocus(forward);
    }
    InputUse ProcessShortcutKey(const RCPtr<LKeyParam>& key) override
    {
        LControl* button = nullptr;
        if (key && key->key.GetWord() == KeyWords::Escape)
            if (LListBox* list = OpenDropDown(&button))
            {
                RCPtr<LControl> keep(list);
                button->SetFocus(true);
                list->SetVisible(false);
                return InputUse::Used;
            }
        return LPanel::ProcessShortcutKey(key);
    }
    InputUse ProcessNavigationKey(const RCPtr<LKeyParam>& key) override
    {
        LControl* button = nullptr;
        LListBox* list = OpenDropDown(&button);
        // Only the key the list passed up: the one moving on from the button goes the usual way.
        if (list && key && key->route.GetCount() > 0 &&
            key->route.GetAt(key->route.GetCount() - 1).Get() == static_cast<LRefCountedObject*>(list))
        {
            RCPtr<LControl> keep(list);
            if (const RCPtr<LRootWindow> window = GetRootWindow())
                window->MoveFocusOn(key->key, list, button);
            list->SetVisible(false);
            return InputUse::Used;
        }
        return LPanel::ProcessNavigationKey(key);
    }

    Handled OnReported(const ConstRCPtr<LNotificationDistributor>& sender,
                       const ConstRCPtr<LNotification>& notification)
    {
        const auto* control = dynamic_cast<const LControl*>(sender.Get());
        if (!control || !notification)
            return Handled::No;
        std::ostringstream line;
        line << "gallery: " << Utf8(control->GetName()) << ' ' << Utf8(String(notification->nid))
             << " value=" << control->GetValue();
        if (notification->data)
            line << " [" << Utf8(notification->data->ToString()) << ']';
        if (auto* list = dynamic_cast<LListBox*>(const_cast<LControl*>(control)))
        {
            line << " selected=";
            const char* comma = "";
            for (const uint32_t i : list->GetSelectedIndices())
            {
                line << comma << i;
                comma = ",";
            }
            line << " caret=" << list->GetCaret();
            if (auto* checked = dynamic_cast<LCheckedListBox*>(list))
            {
                line << " checked=";
                comma = "";
                for (uint32_t i = 0; i < checked->GetItemCount(); ++i)
                    if (checked->IsItemChecked(i))
                    {
                        line << comma << i;
                        comma = ",";
                    }
            }
        }
        // A combo box: the item chosen and the text it shows.
        if (const auto* combo = dynamic_cast<const LComboBox*>(control))
            line << " chosen=" << combo->GetSelectedIndex() << " text=" << Utf8(combo->GetText());
        if (Utf8(String(notification->nid)) == "NID_LEFT_CLICK")
            if (const auto shown = m_shows.find(control); shown != m_shows.end())
            {
                shown->second->SetVisible(true);
                // An open list holds the keys even when its skin keeps it out of the tab order.
                shown->second->SetNotFocusable(false);
                shown->second->SetFocus(true);
            }
        std::printf("%s\n", line.str().c_str());
        std::fflush(stdout);
        // A control whose table says WAIT_TITLE stands for lengthy work when clicked: the wait
        // cursor and its title in the status bar for a second and a half.
        if (notification->nid == NIDTable::Intern(u"NID_LEFT_CLICK"))
            if (const String title = control->GetString(String(u"WAIT_TITLE")); !title.IsEmpty())
            {
                LWaitCursor wait(title);
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
        // The page's "status" label, when it has one, shows the last line for the screenshots.
        if (const RCPtr<LControl> status = FindChild(String(u"status")))
            status->SetText(String(line.str().substr(9).c_str()));
        return Handled::No;
    }
};

const String& GetUniqueAppName()
{
    static const String name(u"VX_ControlGallery");
    return name;
}

// The gallery's application: the windows, their control services and the framework's control types.
class LGalleryApplication : public LApplicationBase<LGalleryApplication>
{
public:
    static RCPtr<LGalleryApplication> Create(const RCPtr<LRefCountedObject>& factory,
                                             const RCPtr<LRefCountedObject>& table, const String& commandLine)
    {
        return RCPtr<LGalleryApplication>(new LGalleryApplication(factory, table, commandLine));
    }

    String GetSettingsVersion() override { return String(u"1_0_0"); }
    String GetMainControlName() override { return String(u"galleryPage"); }
    int32_t GetSettingsFile(int32_t) override { return 0; }
    // Cairo unless --renderer says otherwise.
    int32_t GetRendererType() override { return g_rendererType; }
    bool CanExit() override { return true; }
    // Scripts take their pictures after this line: the window is on the screen and drawn.
    void ShowMainWindow() override
    {
        LApplicationBase<LGalleryApplication>::ShowMainWindow();
        const OSWindow* main = m_windows ? m_windows->GetMainWindow() : nullptr;
        std::printf("gallery: shown %s paints=%d\n", g_page.c_str(), main ? int(main->GetPaintCount()) : 0);
        std::fflush(stdout);
    }
    // The page's "statusBar", when it has one.
    RCPtr<IStatusTextTarget> GetStatusBar() override
    {
        return RCPtr<IStatusTextTarget>(FindStatusBar().Get());
    }

    VXRESULT RunApplicationStartup() override
    {
        const VXRESULT base = LApplicationBase<LGalleryApplication>::RunApplicationStartup();
        if (FAILED(base))
            return base;
        m_windows = std::make_unique<LApplicationWindows>(nullptr, Platform::GetEventSource());
        m_services = std::make_unique<LWindowControlServices>(*m_windows);
        if (LControlFactory* factory = LWindowControlServices::GetFactory())
            m_services->SetControlFactory(RCPtr<LControlFactory>(factory));
        LWindowControlServices* services = m_services.get();
        RegisterCoreControls([services](const char16_t* name, ControlCreateFunction create)
                             { return services->RegisterControlType(String(name), create); });
        services->RegisterControlType(String(LGalleryPage::TypeName), &CreateControlOfClass<LGalleryPage>);
        SetWindowRoad(m_windows.get());
        return base;
    }

private:
    LGalleryApplication(const RCPtr<LRefCountedObject>& factory, const RCPtr<LRefCountedObject>& table,
                        const String& commandLine)
        : LApplicationBase<LGalleryApplication>(factory, table, commandLine)
    {
    }

    std::unique_ptr<LApplicationWindows> m_windows;
    std::unique_ptr<LWindowControlServices> m_services;
};

int main(int argc, char** argv)
{
    const std::string pages = GALLERY_PAGES;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--list") == 0)
        {
            std::printf("%s\n", pages.c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
            g_page = argv[++i];
        else if (std::strncmp(argv[i], "--page=", 7) == 0)
            g_page = argv[i] + 7;
        else if ((std::strcmp(argv[i], "--renderer") == 0 && i + 1 < argc) ||
                 std::strncmp(argv[i], "--renderer=", 11) == 0)
        {
            const std::string kind = argv[i][10] == '=' ? argv[i] + 11 : argv[++i];
            if (kind == "opengl")
                g_rendererType = RendererTypeOpenGL;
            else if (kind == "cairo")
                g_rendererType = RendererTypeGDIPlus;
            else
            {
                std::fprintf(stderr, "vx_control_gallery: no renderer \"%s\"; the renderers: cairo opengl\n",
                             kind.c_str());
                return 2;
            }
        }
    }
    if ((" " + pages + " ").find(" " + g_page + " ") == std::string::npos)
    {
        std::fprintf(stderr, "vx_control_gallery: no page \"%s\"; the pages: %s\n", g_page.c_str(),
                     pages.c_str());
        return 2;
    }
    const RCPtr<LControlFactory> factory(new LGalleryControlFactory(GetUniqueAppName()));
    return FrameworkWinMain<LGalleryApplication>(argc, argv, -1, factory);
}
