// The control gallery: the framework's controls on the real framework (root window, SDL window,
// cairo), one page per control family, so that a person and a script can use them.
//
//   vx_control_gallery --page <page>     shows the page (default "basic")
//   vx_control_gallery --list            prints the pages
//
// A page is the skin Pages/<page>.skin.xml (its main control is named "galleryPage", of the class
// "Gallery.Page") with the string tables Pages/<page>.strings.xml; both are built into the program.
// The page's own table ("Gallery|galleryPage") may say DISABLED (control names, blank-separated:
// shown disabled), VALUES (name=value pairs: given to SetValue), HIDDEN (not shown at first), SHOWS
// (button=control pairs: the button's click shows the control and gives it the focus), and for
// lists MULTIPLE_SELECTION and DROP_DOWN (names: those modes on).
// On stdout the gallery says "gallery: ready <page>" once the page is made, then one line for each
// notification a control of the page sends that a person would act on:
//   gallery: <control> <NID> value=<value> [payload] [selected=<i,j,...> caret=<i>]
// Scripts wait for these lines (scripts/screenshot.sh --gallery).
#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Controls/Lists/CheckedListBox.h"
#include "VXFramework/Controls/Lists/ListBox.h"
#include "VXFramework/Controls/Panel.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/Controls/Scrollbar.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/WindowControlServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace VX;

namespace
{

std::string g_page = "basic";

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
            // The inner parts of bars and lists would drown the page's own controls.
            if (IsInnerPart(*control))
                continue;
            for (const char16_t* nid : ReportedNids)
                level.AddHandler(&LGalleryPage::OnReported, control.Get(), nid);
        }
        return base;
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
        // Lists: "MULTIPLE_SELECTION" and "DROP_DOWN" (names) set those modes.
        std::istringstream multiple(Utf8(GetString(String(u"MULTIPLE_SELECTION"))));
        for (std::string name; multiple >> name;)
            if (auto* list = dynamic_cast<LListBox*>(Find(controls, name)))
                list->SetMultipleSelection(true);
        std::istringstream dropDown(Utf8(GetString(String(u"DROP_DOWN"))));
        for (std::string name; dropDown >> name;)
            if (auto* list = dynamic_cast<LListBox*>(Find(controls, name)))
                list->SetDropDownMode(true);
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
        std::printf("gallery: ready %s\n", g_page.c_str());
        std::fflush(stdout);
        return LPanel::PostInitialize();
    }

private:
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
        // A list's rows and their check boxes too: the list reports what they do.
        for (const LControl* up = &control; up; up = up->GetParent().Get())
            if (dynamic_cast<const LScrollbar*>(up) || dynamic_cast<const LListBoxItem*>(up))
                return true;
        return false;
    }

    int32_t OnReported(const ConstRCPtr<LNotificationDistributor>& sender,
                       const ConstRCPtr<LNotification>& notification)
    {
        const auto* control = dynamic_cast<const LControl*>(sender.Get());
        if (!control || !notification)
            return 0;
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
        if (Utf8(String(notification->nid)) == "NID_LEFT_CLICK")
            if (const auto shown = m_shows.find(control); shown != m_shows.end())
            {
                shown->second->SetVisible(true);
                shown->second->SetFocus(true);
            }
        std::printf("%s\n", line.str().c_str());
        std::fflush(stdout);
        // The page's "status" label, when it has one, shows the last line for the screenshots.
        if (const RCPtr<LControl> status = FindChild(String(u"status")))
            status->SetText(String(line.str().substr(9).c_str()));
        return 0;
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
    // Cairo.
    int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }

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
