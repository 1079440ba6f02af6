#include <cerrno>
#include <cstdio>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Application/SkinLoader.h"
#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Platform/MessageBox.h"
#include "VXFramework/Platform/PngDecoder.h"
#include "VXFramework/Platform/Trust/TrustedEnvironment.h"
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
        SetStartupStep("the version block was being read");
        const String product = Version().GetProductName();
        (void)product;

        SetStartupStep("the single-instance guard was being set up");
        const String name = GetUniqueAppName() + String(u"Prevent");
        m_guard = std::make_unique<SingleInstanceGuard>(std::string(name.ToUTF8().GetData()));
        m_firstInstance = m_guard->Acquire();
        if (m_firstInstance)
        {
            SetStartupStep("the splash picture was being shown");
            ShowSplash();
            SetStartupStep("the built-in skins and string tables were being read");
            return LoadDocuments();
        }
        // The lock alone decides: a program that cannot tell whether another instance runs does
        // not run, or two could write the same device.
        if (!m_guard->GetProblem().empty())
        {
            std::fprintf(stderr, "%s: the single-instance guard cannot be set up: %s; nothing was done\n",
                         program_invocation_short_name, m_guard->GetProblem().c_str());
            ExitStatus = ExitCodeInstanceGuardUnusable;
            return false;
        }
        // Another instance runs. A command line it could not use is refused here, before anything
        // is handed over.
        if (const int32_t refused = CheckCommandLineBeforeHandOver(); refused != 0)
        {
            ExitStatus = refused;
            return false;
        }
        SetStartupStep("the command line was being handed to the other instance");
        const std::string commandLine = Platform::GetCommandLine();
        std::string problem;
        if (!commandLine.empty() && FAILED(m_guard->SendToFirstInstance(commandLine, &problem)))
        {
            // Never run alongside it: it may be writing the device.
            std::fprintf(
                stderr,
                "%s: another instance is running, and this command line could not be handed to it (%s); "
                "nothing was done\n",
                program_invocation_short_name, problem.c_str());
            ExitStatus = ExitCodeOtherInstance;
            return false;
        }
        const int32_t handOverStatus = GetHandOverExitStatus();
        if (handOverStatus != 0)
            // A scripted run must not pass for done: the other instance did not do this job.
            std::fprintf(stderr,
                         "%s: another instance is running: it was handed this command line, and this one did "
                         "nothing\n",
                         program_invocation_short_name);
        else
            std::fprintf(stderr,
                         "%s: another instance is running: this command line went to its window, which comes "
                         "forward and does not act on it; this one did nothing\n",
                         program_invocation_short_name);
        ExitStatus = handOverStatus;
        return false;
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
    // What of the caller's environment was replaced went to stderr, the console's when there is one.
    const std::string notices = TakeEnvironmentNotices();
    if (!notices.empty() && DebugOutput::IsActive() && !DebugOutput::IsConsoleAttached())
        DebugOutput::Print(notices);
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
    // The reason first, in a buffer of its own (memory may have run out): the box below waits for
    // the user, and a signal or a logout meanwhile must not lose it.
    char reason[1024];
    const char* program = program_invocation_short_name;
    if (error && dynamic_cast<const std::bad_alloc*>(error))
        // An allocation that failed says what ran out and where, not the standard exception's name.
        std::snprintf(reason, sizeof reason, "%s: the start-up failed: memory ran out%s%s\n", program,
                      m_startupStep ? " while " : "", m_startupStep ? m_startupStep : "");
    else if (error)
        std::snprintf(reason, sizeof reason, "%s: the start-up failed: %s\n", program, error->what());
    else
        std::snprintf(reason, sizeof reason, "%s: the start-up failed%s%s\n", program,
                      m_startupStep ? " while " : "", m_startupStep ? m_startupStep : "");
    std::fputs(reason, stderr);
    std::fflush(stderr);
    // With a console the log is stderr, which has it already.
    if (!DebugOutput::IsConsoleAttached())
    {
        try
        {
            DebugOutput::Emit(reason);
        }
        catch (const std::exception&)
        {
        }
    }
    const String text = GetStartupText(u"STARTUP_ERROR", DefaultStartupErrorText);
    const String caption = GetStartupText(u"STARTUP_ERROR_CAPTION", DefaultStartupErrorCaption);
    if (Platform::HasDisplay() && !IsSilentRun())
        Platform::ShowMessageBox(text, caption, MB_ICONERROR);
    else
    {
        const std::string line = Platform::FormatMessageBoxText(text, caption);
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
}

int32_t FrameworkEntryCore::ExitCode() const
{
    if (m_startupFailed && ExitStatus == 0)
        return ExitCodeStartupFailure;
    return ExitStatus;
}

} // namespace VX::Detail
