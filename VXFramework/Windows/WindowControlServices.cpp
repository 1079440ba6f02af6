/*
 * Supplies the control layer of a windowed program with control creation and with answers about
 * the environment, mostly by delegating to the application's main window, the application
 * singleton or its control factory. Each answer falls back to the base LControlServices when that
 * source is missing or fails. Control types live in a local name-to-function map that is checked
 * before the factory's own table. Create functions that are looked up get cached on their
 * descriptors.
 */
#include "VXFramework/Windows/WindowControlServices.h"

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ControlBase/Skin/ControlDescriptor.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/OSWindow.h"

namespace VX
{

LWindowControlServices::LWindowControlServices(LApplicationWindows& windows) : m_windows(windows)
{
    Install(this);
}

LWindowControlServices::~LWindowControlServices()
{
    Install(nullptr);
}

VXRESULT LWindowControlServices::RegisterControlType(const String& typeName, ControlCreateFunction create)
{
    if (typeName.IsEmpty() || !create)
        return E_INVALIDARG;
    // The local map keeps the binding even when no factory exists yet, so FindControlType can
    // still resolve it later.
    m_types[typeName] = create;
    if (LControlFactory* factory = GetFactory())
        factory->RegisterControlCreateFunction(typeName, create);
    return S_OK;
}

ControlCreateFunction LWindowControlServices::FindControlType(const String& typeName) const
{
    // Local registrations are searched first, so they win over a factory entry of the same name.
    const auto found = m_types.find(typeName);
    if (found != m_types.end())
        return found->second;
    ControlCreateFunction create = nullptr;
    if (LControlFactory* factory = GetFactory())
        factory->GetControlCreateFunction(typeName, create);
    return create;
}

RCPtr<LRenderer> LWindowControlServices::GetRenderer()
{
    // The main window has no renderer until CreateRenderer or AttachRenderer has run; until then
    // the base services answer.
    if (OSWindow* main = m_windows.GetMainWindow())
        if (main->GetRenderer())
            return main->GetRenderer();
    return LControlServices::GetRenderer();
}

RectT<int32_t> LWindowControlServices::GetWorkArea()
{
    Platform::ScreenRect area;
    // Used only when there is an application and its GetWorkArea succeeds; the ScreenRect fields
    // map one to one onto the rectangle.
    if (LFrameworkApp::Instance && SUCCEEDED(LFrameworkApp::Instance->GetWorkArea(area)))
        return RectT<int32_t>(area.x, area.y, area.width, area.height);
    return LControlServices::GetWorkArea();
}

PointT<int32_t> LWindowControlServices::GetCursorPos()
{
    // The pointer as the window under it last saw it.
    for (OSWindow* window : m_windows.GetWindows())
        if (window->IsActive())
            return window->ClientToScreen(window->GetCursorPos());
    return LControlServices::GetCursorPos();
}

uint32_t LWindowControlServices::GetMilliseconds()
{
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetMilliseconds()
                                   : LControlServices::GetMilliseconds();
}

RCPtr<LControl> LWindowControlServices::CreateControl(const RCPtr<LControlDescriptor>& descriptor,
                                                      LControl* parent)
{
    if (!descriptor)
        return nullptr;
    // The resolved function is stored on the descriptor, so later creations from the same
    // descriptor skip the lookup; an unknown class leaves the descriptor unchanged.
    if (!descriptor->GetCreateFunction())
    {
        ControlCreateFunction create = FindControlType(descriptor->GetClass());
        if (!create)
            return nullptr;
        descriptor->SetCreateFunction(create);
    }
    return LControlServices::CreateControl(descriptor, parent);
}

RCPtr<LControl> LWindowControlServices::CreateNamedControl(const String& name, LRootWindow*)
{
    // An unknown name gives a null control without calling CreateControl.
    const RCPtr<LControlDescriptor> descriptor = m_windows.FindDescriptor(name);
    return descriptor ? CreateControl(descriptor, nullptr) : RCPtr<LControl>();
}

RCPtr<LStringTable> LWindowControlServices::GetControlStringTable(const LControl* parent, const String& name)
{
    LControlFactory* factory = GetFactory();
    if (!factory)
        return nullptr;
    // Without a parent, or when the parent has no descriptor, the empty class is passed to the
    // factory.
    const String parentClass =
        parent && parent->GetDescriptor() ? parent->GetDescriptor()->GetClass() : String();
    return factory->GetControlStringTable(parentClass, name);
}

LControlFactory* LWindowControlServices::GetFactory()
{
    LFrameworkApp* app = LFrameworkApp::Instance;
    // A factory that is not an LControlFactory also gives null.
    return app ? dynamic_cast<LControlFactory*>(app->GetControlFactory().Get()) : nullptr;
}

} // namespace VX
