#include "App/Application.h"

#include "VXFramework/System/IPrefwarden.h"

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
    if (result == 0 && !HasMainWindow)
        return QuitWithoutMainWindow();
    return result;
}

VXRESULT LApplication::QuitWithoutMainWindow()
{
    RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
    if (engine && engine->GetDeviceState() == LUpdateEngineInterface::DeviceStateUpdating)
    {
        std::fputs("flashwright: waiting for the firmware update to end\n", stderr);
        m_processor->WaitForRunToEnd();
    }
    // Reached when no option ends the program: no controller ready for -SILENT, or no option at all.
    std::fputs("flashwright: the window is not built yet, and the command line left the rest to it "
               "(no controller ready for -SILENT, or neither -SILENT nor -RETURN_UPDATE_MODE_STATUS)\n",
               stderr);
    ExitStatus = ExitStatusNoWindow;
    return QuitResultSilent;
}

bool LApplication::CanExit()
{
    // Without a window the processor's engine is the one the screen would show.
    if (!m_processor)
        return true;
    RCPtr<LUpdateEngineInterface> engine = m_processor->GetUpdateEngine();
    return !engine || engine->GetDeviceState() != LUpdateEngineInterface::DeviceStateUpdating;
}
