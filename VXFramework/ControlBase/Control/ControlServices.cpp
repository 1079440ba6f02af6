/*
 * Routes the services controls need through one process-wide object: Get returns the installed
 * object, else a default made on first use and never deleted. The application font, the
 * root-window registry and the active window always live in the default object, so switching
 * objects with Install keeps them. The other calls fall back from the framework application or
 * render host to fixed values. Registering a root window also points the application's clipboard
 * at a router that sends edit commands to the active root window, which is the one set active or
 * else the first registered.
 */
#include "VXFramework/ControlBase/Control/ControlServices.h"

#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/Application/CursorName.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/Skin/StringTable.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/SharedMeasuringRenderer.h"
#include "VXFramework/Renderer/RenderHost.h"
#include "VXFramework/Renderer/Renderer.h"

#include <algorithm>

namespace VX
{

namespace
{

// Set by Install; while it is null, the default object answers.
LControlServices* g_installed = nullptr;

// The registry of root windows must survive every installation, so it lives in the default object.
LControlServices& Default()
{
    static LControlServices* services = new LControlServices();
    return *services;
}

} // namespace

LControlServices::~LControlServices() = default;

LControlServices& LControlServices::Get()
{
    // Read on every call, so an Install takes effect at once.
    return g_installed ? *g_installed : Default();
}

void LControlServices::Install(LControlServices* services)
{
    g_installed = services;
}

RCPtr<LRenderer> LControlServices::GetRenderer()
{
    if (IRenderHost* host = GetRenderHost())
        if (RCPtr<LRenderer> renderer = host->GetRenderer())
            return renderer;
    return GetMeasuringRenderer();
}

// The font is the process's, like the window registry: it is set at skin selection, which may come
// before the program's services are installed.
RCPtr<LFont> LControlServices::GetApplicationFont()
{
    // A reference into the default object's slot, so the font found here is cached there. If the
    // lookup leaves it null, the next call tries again.
    RCPtr<LFont>& font = Default().m_font;
    if (!font)
        LFont::GetFont(font, u"DejaVu Sans", 8.25f, 0);
    return font;
}

void LControlServices::SetApplicationFont(const RCPtr<LFont>& font)
{
    Default().m_font = font;
}

RectT<int32_t> LControlServices::GetWorkArea()
{
    if (LFrameworkApp* app = LFrameworkApp::Instance)
    {
        Platform::ScreenRect area;
        // A failed call or an empty area falls back to 1024 x 768 at the origin.
        if (SUCCEEDED(app->GetWorkArea(area)) && area.width > 0 && area.height > 0)
            return {area.x, area.y, area.width, area.height};
    }
    return {0, 0, 1024, 768};
}

PointT<int32_t> LControlServices::GetCursorPos()
{
    PointT<int32_t> point(0, 0);
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        app->GetCursorPos(point.x, point.y);
    return point;
}

uint32_t LControlServices::GetMilliseconds()
{
    // Without an application both clocks come from the render tick. GetTime divides that tick by
    // 1000, so 2500 ms gives 2.5 s.
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        return app->GetMilliseconds();
    return GetRenderMilliseconds();
}

double LControlServices::GetTime()
{
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        return app->GetTime();
    return GetRenderMilliseconds() / 1000.0;
}

intptr_t LControlServices::GetCursor(const String& name)
{
    // Returns the cursor pointer as a pointer-sized integer.
    return reinterpret_cast<intptr_t>(GetCursorByName(name));
}

RCPtr<LStringTable> LControlServices::GetControlStringTable(const LControl* parent, const String& name)
{
    // Without a factory no control gets a string table.
    if (!m_factory)
        return nullptr;
    String parentClass;
    // The parent class stays empty for a top-level control or a parent without a descriptor.
    if (parent && parent->GetDescriptor())
        parentClass = parent->GetDescriptor()->GetClass();
    return m_factory->GetControlStringTable(parentClass, name);
}

void LControlServices::SetControlFactory(const RCPtr<LControlFactory>& factory)
{
    m_factory = factory;
}

RCPtr<LControl> LControlServices::CreateControl(const RCPtr<LControlDescriptor>& descriptor, LControl* parent)
{
    RCPtr<LControl> control;
    if (!descriptor)
        return control;
    // Once a factory is set, the descriptor's own create function is never used, even if the
    // factory produces nothing.
    if (m_factory)
        m_factory->CreateControl(control, *descriptor, parent);
    else if (ControlCreateFunction create = descriptor->GetCreateFunction())
        create(control, parent, *descriptor);
    return control;
}

RCPtr<LControl> LControlServices::CreateNamedControl(const String& name, LRootWindow* window)
{
    return m_factory ? m_factory->CreateControl(name, window) : RCPtr<LControl>();
}

namespace
{
// The clipboard's edit commands go to the active root window.
class ActiveWindowEditRouter : public IEditRouter
{
public:
    bool CanPerformEdit(int32_t operation) override
    {
        // Looks up the active window on every request, so edits follow activation changes.
        RCPtr<LRootWindow> window = LControlServices::Get().GetActiveRootWindow();
        return window && window->CanPerformEdit(operation);
    }
    VXRESULT PerformEdit(int32_t operation) override
    {
        RCPtr<LRootWindow> window = LControlServices::Get().GetActiveRootWindow();
        // S_FALSE when no root window is registered.
        return window ? window->PerformEdit(operation) : S_FALSE;
    }
};

// The clipboard is given this object's address, and its static storage keeps it alive for the
// whole program.
ActiveWindowEditRouter g_editRouter;
} // namespace

// The registry is kept in the default object whichever services are installed.
void LControlServices::AddRootWindow(LRootWindow* window)
{
    auto& list = Default().m_rootWindows;
    // Null and duplicates are not added. The router is still handed to the clipboard on every
    // call.
    if (window && std::find(list.begin(), list.end(), window) == list.end())
        list.push_back(window);
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        if (const RCPtr<LClipboard>& clipboard = app->GetClipboard())
            clipboard->SetEditRouter(&g_editRouter);
}

void LControlServices::RemoveRootWindow(LRootWindow* window)
{
    LControlServices& registry = Default();
    auto& list = registry.m_rootWindows;
    // Removes every entry for the window and clears the active window if it was this one, so no
    // stale pointer stays behind.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    if (registry.m_active == window)
        registry.m_active = nullptr;
}

RCPtr<LRootWindow> LControlServices::GetFirstRootWindow() const
{
    const auto& list = Default().m_rootWindows;
    return list.empty() ? RCPtr<LRootWindow>() : RCPtr<LRootWindow>(list.front());
}

std::vector<RCPtr<LRootWindow>> LControlServices::GetRootWindows() const
{
    const auto& list = Default().m_rootWindows;
    return std::vector<RCPtr<LRootWindow>>(list.begin(), list.end());
}

RCPtr<LRootWindow> LControlServices::GetActiveRootWindow() const
{
    LControlServices& registry = Default();
    // Falls back to the first registered window when none is set active.
    return registry.m_active ? RCPtr<LRootWindow>(registry.m_active) : GetFirstRootWindow();
}

int32_t LControlServices::GetRootWindowCount() const
{
    return static_cast<int32_t>(Default().m_rootWindows.size());
}

void LControlServices::SetActiveRootWindow(LRootWindow* window)
{
    // The window is not checked against the registry.
    Default().m_active = window;
}

} // namespace VX
