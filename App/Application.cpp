#include "App/Application.h"

#include "UI/MainControl.h"
#include "VXFramework/Application/CursorName.h"
#include "VXFramework/ControlBase/Control.h"
#include "VXFramework/ControlBase/ControlFactory.h"
#include "VXFramework/ControlBase/StringTable.h"
#include "VXFramework/Controls/RegisterControls.h"
#include "VXFramework/Platform/EventSource.h"
#include "VXFramework/System/IPrefwarden.h"
#include "VXFramework/Windows/ApplicationWindows.h"
#include "VXFramework/Windows/WindowControlServices.h"

#include <cstdio>
#include <exception>

using namespace VX;

const String& GetUniqueAppName()
{
    static const String name = String(u"Halvek") + u"_" + u"DEVICE_FAMILY_NAME_String" + u"_Flashwright";
    return name;
}

bool LApplication::IsSilentCommandLine(const String& commandLine)
{
    return LUpdateProcessor::IsSilentCommandLine(commandLine);
}

int32_t LApplication::GetHandOverExitStatus(const String& commandLine)
{
    return LUpdateProcessor::GetHandOverExitStatus(commandLine);
}

RCPtr<LApplication> LApplication::Create(const RCPtr<LRefCountedObject>& resourceManager,
                                         const RCPtr<LRefCountedObject>& stringTable,
                                         const String& commandLine)
{
    return RCPtr<LApplication>(new LApplication(resourceManager, stringTable, commandLine));
}

LApplication::LApplication(const RCPtr<LRefCountedObject>& resourceManager,
                           const RCPtr<LRefCountedObject>& stringTable, const String& commandLine,
                           const String& prefwardenFolder)
    : LApplicationBase<LApplication>(resourceManager, stringTable, commandLine, prefwardenFolder)
{
}

// The processor (and with it the engine) goes before the framework part; the settings handles
// stay open for the settings library to close.
LApplication::~LApplication() = default;

LApplication::String LApplication::GetSettingsVersion()
{
    return String(u"1_0_0");
}

LApplication::String LApplication::GetMainControlName()
{
    return String(u"mainControl");
}

int32_t LApplication::GetRendererType()
{
    return 1;
}

int32_t LApplication::GetSettingsFile(int32_t kind)
{
    int32_t* handle = nullptr;
    const char16_t* fileName = nullptr;
    int32_t folderId = 0;
    switch (kind)
    {
    case SettingsFileApplication:
        handle = &m_applicationSettings;
        fileName = u"AppSettings.ini";
        folderId = FolderCommonAppData;
        break;
    case SettingsFileUser:
        handle = &m_userSettings;
        fileName = u"UserSettings.ini";
        folderId = FolderUserAppData;
        break;
    default:
        return 0;
    }
    if (*handle != 0)
        return *handle;

    IPrefwarden* prefwarden = GetPrefwarden();
    if (prefwarden == nullptr)
        return 0;
    try
    {
        // A folder that cannot be made is a settings file that is not there: reads fall back to
        // their defaults.
        const String path = GetFolder(folderId) + String(u"/") + String(fileName);
        int32_t opened = 0;
        if (SUCCEEDED(prefwarden->OpenIniFile(path, GetSettingsVersion(), GetProductName(), opened)))
            *handle = opened;
    }
    catch (const std::exception&)
    {
        return 0;
    }
    return *handle;
}

RCPtr<LUpdateProcessor> LApplication::CreateUpdateProcessor()
{
    return RCPtr<LUpdateProcessor>(new LUpdateProcessor());
}

VXRESULT LApplication::RunApplicationStartup()
{
    const VXRESULT baseResult = LApplicationBase<LApplication>::RunApplicationStartup();
    if (FAILED(baseResult))
        return baseResult;

    m_processor = CreateUpdateProcessor();
    const VXRESULT result = m_processor->Initialize(String(GetCommandLineUTF8()));
    if (result == 0)
    {
        MainScreenContext context;
        context.engine = m_processor->GetUpdateEngine();
        const RCPtr<LUpdateProcessor> processor = m_processor;
        context.getAllowDowngrade = [processor] { return processor->GetAllowDowngrade(); };
        context.setAllowDowngrade = [processor](bool allow) { processor->SetAllowDowngrade(allow); };
        context.updaterVersion = GetProductVersion();
        LMainControl::SetContext(context);
        OpenWindowRoad();
    }
    return result;
}

void LApplication::OpenWindowRoad()
{
    m_windows = std::make_unique<LApplicationWindows>(nullptr, Platform::GetEventSource());
    // The main window comes back where the user left it.
    m_windows->KeepPlacementPerUser();
    m_services = std::make_unique<LWindowControlServices>(*m_windows);
    if (LControlFactory* factory = LWindowControlServices::GetFactory())
        m_services->SetControlFactory(RCPtr<LControlFactory>(factory));
    LWindowControlServices* services = m_services.get();
    RegisterCoreControls([services](const char16_t* name, ControlCreateFunction create)
                         { return services->RegisterControlType(String(name), create); });
    services->RegisterControlType(String(LMainControl::TypeName), &CreateControlOfClass<LMainControl>);
    SetWindowRoad(m_windows.get());
}

String LApplication::GetAppString(const String& id)
{
    String text;
    if (LControlFactory* factory = LWindowControlServices::GetFactory())
        if (const RCPtr<LStringTable> table = factory->GetApplicationStringTable())
            table->GetString(id, text);
    return text;
}

VX::Platform::CursorHandle LApplication::GetCursor(const String& name)
{
    namespace Cursor = VX::CursorName;
    // Both 32 x 32 with the hot spot at the arrow's tip.
    if (name == Cursor::DropMove)
        return GetResourceCursor("102", 16, 8);
    if (name == Cursor::DropCopy)
        return GetResourceCursor("103", 16, 8);
    for (const String* none : {&Cursor::SplitV, &Cursor::SplitH, &Cursor::Rotate, &Cursor::Mag, &Cursor::MagPlus,
                               &Cursor::MagMinus})
        if (name == *none)
            return nullptr;
    return LApplicationBase<LApplication>::GetCursor(name);
}

RCPtr<LControl> LApplication::GetStatusBar()
{
    // No control of this program is a status bar and the skin names none: texts given to the
    // status bar (wait-cursor titles, progress texts) show nowhere.
    return nullptr;
}

VXRESULT LApplication::RunApplicationShutdown()
{
    if (m_processor)
    {
        RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
        if (engine && FAILED(engine->WaitForUpdate(0)))
        {
            std::fputs("flashwright: waiting for the firmware update to end\n", stderr);
            m_processor->WaitForRunToEnd();
        }
    }
    SetWindowRoad(nullptr);
    m_services.reset();
    m_windows.reset();
    LMainControl::ClearContext();
    return LApplicationBase<LApplication>::RunApplicationShutdown();
}

bool LApplication::CanExit()
{
    if (!m_processor)
        return true;
    RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
    if (!engine)
        return true;
    // Also the moment between the worker's last state change and the end of its task.
    return engine->GetDeviceState() != LUpdateEngineInterface::DeviceStateUpdating && SUCCEEDED(engine->WaitForUpdate(0));
}
