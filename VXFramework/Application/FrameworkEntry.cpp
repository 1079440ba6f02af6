#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Application/SkinLoader.h"
#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Platform/MessageBox.h"
#include "VXFramework/Platform/PngDecoder.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/System/Version.h"

namespace VX::Detail
{

FrameworkEntryCore::FrameworkEntryCore() = default;

FrameworkEntryCore::~FrameworkEntryCore() = default;

void FrameworkEntryCore::SetLanguageId(int32_t languageId)
{
    m_languageId = languageId == -1 ? Platform::GetUserDefaultLangID() : (languageId & 0xFFFF);
}

String FrameworkEntryCore::GetCommandLineText() const
{
    return Platform::GetCommandLineText();
}

String FrameworkEntryCore::GetStartupText(const char16_t* id, const char16_t* fallback) const
{
    if (LFrameworkApp::Instance)
        return LFrameworkApp::Instance->GetFrameworkString(id, fallback);
    // Before the application object exists, the factory's tables (if they were read) still speak.
    String text;
    if (const auto* loader = dynamic_cast<const ISkinLoader*>(m_controlFactory.Get()))
        if (loader->GetFrameworkText(String(id), text) && !text.IsEmpty())
            return text;
    return String(fallback);
}

bool FrameworkEntryCore::LoadDocuments()
{
    // The string tables and skins built into the program, read once this process is the one that
    // runs (a second instance that hands its command line over never needs them); a failure ends
    // the start-up.
    auto* loader = dynamic_cast<ISkinLoader*>(m_controlFactory.Get());
    if (!loader)
        return true;
    const VXRESULT loaded = loader->LoadSkinsAndStrings(String(u"::"), m_languageId);
    if (FAILED(loaded))
    {
        std::fprintf(stderr, "the built-in skins and string tables could not be read: %s\n",
                     loader->GetLastLoadError().c_str());
        ThrowFailedResult(loaded, "VX::Detail::FrameworkEntryCore::InitApplication", __FILE__, __LINE__);
    }
    return true;
}

bool FrameworkEntryCore::InitApplication()
{
    try
    {
        // The version block must be readable: the product name names the control factory.
        const String product = Version().GetProductName();
        (void)product;

        const String name = GetUniqueAppName() + String(u"Prevent");
        m_guard = std::make_unique<SingleInstanceGuard>(std::string(name.ToUTF8().GetData()));
        m_firstInstance = m_guard->Acquire();
        if (m_firstInstance)
        {
            ShowSplash();
            return LoadDocuments();
        }
        // Another instance runs: hand it our command line and end.
        const std::string commandLine = Platform::GetCommandLine();
        const bool delivered = !commandLine.empty() && SUCCEEDED(m_guard->SendToFirstInstance(commandLine));
        const int32_t handOverStatus = GetHandOverExitStatus();
        if (handOverStatus != 0)
        {
            // A scripted run must not pass for done: the other instance did the work, or none did.
            std::fputs(delivered ? "another instance is running: it was handed this command line, and this one did "
                                   "nothing\n"
                                 : "another instance is running and could not be reached: nothing was done\n",
                       stderr);
            ExitStatus = handOverStatus;
            return false;
        }
        if (delivered || commandLine.empty())
            return false;
        // It has no channel yet: run as a full instance.
        m_firstInstance = true;
        ShowSplash();
        return LoadDocuments();
    }
    catch (const std::exception& error)
    {
        ReportStartupError(&error);
    }
    catch (...)
    {
        ReportStartupError(nullptr);
    }
    return false;
}

bool FrameworkEntryCore::InitInstance()
{
    const DebugConsoleOption option = ParseDebugConsoleOption(GetCommandLineText());
    DebugOutput::SetLevelFromEnvironment();
    if (option.mode == DebugConsoleOption::Console)
        DebugOutput::AttachConsole();
    else if (option.mode == DebugConsoleOption::Udp)
        DebugOutput::SetUdpTarget(option.host.empty() ? nullptr : option.host.c_str(), option.port);
    return true;
}

void FrameworkEntryCore::ShowSplash()
{
    if (m_splash || IsSilentRun())
        return;
    const String path = GetSplashImagePath();
    if (path.IsEmpty())
        return;
    const std::string file = path.ToUTF8().GetData();
    struct stat info = {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    Platform::PixelImage image;
    bool decoded = false;
    if (std::FILE* f = std::fopen(file.c_str(), "rb"))
    {
        std::vector<unsigned char> bytes;
        // A splash picture is small; a huge file is not read whole.
        constexpr long limit = 64L * 1024 * 1024;
        if (std::fseek(f, 0, SEEK_END) == 0)
        {
            const long size = std::ftell(f);
            if (size > 0 && size <= limit && std::fseek(f, 0, SEEK_SET) == 0)
            {
                bytes.resize(static_cast<size_t>(size));
                decoded = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                          Platform::DecodePng(bytes.data(), bytes.size(), image);
            }
        }
        std::fclose(f);
    }
    if (!decoded)
        return;
    m_splash = std::make_unique<LSplashWindow>(GetSplashSurfaceFactory());
    m_splash->SetImage(image);
    m_splash->Start();
    m_splash->AnimateProgress(0, 100, 8);
}

void FrameworkEntryCore::CloseSplash()
{
    if (!m_splash)
        return;
    m_splash->SetProgress(100);
    m_splash->Stop();
    m_splash.reset();
}

void FrameworkEntryCore::ReportStartupError(const std::exception* error)
{
    CloseSplash();
    m_startupFailed = true;
    const String text = GetStartupText(u"STARTUP_ERROR", DefaultStartupErrorText);
    const String caption = GetStartupText(u"STARTUP_ERROR_CAPTION", DefaultStartupErrorCaption);
    if (Platform::HasDisplay() && !IsSilentRun())
        Platform::ShowMessageBox(text, caption, MB_ICONERROR);
    else
    {
        const std::string line = Platform::FormatMessageBoxText(text, caption);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (error)
        std::fprintf(stderr, "%s\n", error->what());
    std::fflush(stderr);
}

int32_t FrameworkEntryCore::ExitCode() const
{
    if (m_startupFailed && ExitStatus == 0)
        return ExitCodeStartupFailure;
    return ExitStatus;
}

} // namespace VX::Detail
