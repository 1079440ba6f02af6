#include <cstdio>

#include "VXFramework/Application/MFCFrameworkApp.h"
#include "VXFramework/Platform/Locale.h"
#include "VXFramework/Platform/MessageBox.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/System/Version.h"

namespace VX::Detail
{

namespace
{

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// An option of the command line as a word: at the start or after a blank, and not followed by
// more of a longer option's letters.
bool HasOption(const std::string& upper, const std::string& option)
{
    for (size_t at = upper.find(option); at != std::string::npos; at = upper.find(option, at + 1))
    {
        const bool starts = at == 0 || upper[at - 1] == ' ' || upper[at - 1] == '\t' || upper[at - 1] == '"';
        const size_t end = at + option.size();
        const char next = end < upper.size() ? upper[end] : ' ';
        const bool ends = !((next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9'));
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

FrameworkEntryCore::FrameworkEntryCore()
{
    m_upperCommandLine = Upper(Platform::GetCommandLine());
}

FrameworkEntryCore::~FrameworkEntryCore() = default;

void FrameworkEntryCore::SetLanguageId(int32_t languageId)
{
    m_languageId = languageId == -1 ? Platform::GetUserDefaultLangID() : (languageId & 0xFFFF);
}

StringT<char16_t, char> FrameworkEntryCore::GetCommandLineText() const
{
    return StringT<char16_t, char>(Platform::GetCommandLine().c_str());
}

bool FrameworkEntryCore::IsSilentCommandLine(const std::string& upper)
{
    // "-SILENT" and "-SILENT_IF_UPDATE_NOT_NEEDED" both begin with "-SILENT".
    return upper.find("-SILENT") != std::string::npos || HasOption(upper, "-RETURN_UPDATE_MODE_STATUS");
}

StringT<char16_t, char> FrameworkEntryCore::GetStartupText(const char16_t* id, const char16_t* fallback) const
{
    if (LFrameworkApp::Instance)
        return LFrameworkApp::Instance->GetFrameworkString(id, fallback);
    return StringT<char16_t, char>(fallback);
}

bool FrameworkEntryCore::InitApplication()
{
    try
    {
        // The version block must be readable: the product name names the control factory.
        const StringT<char16_t, char> product = Version().GetProductName();
        (void)product;

        const StringT<char16_t, char> name = GetUniqueAppName() + StringT<char16_t, char>(u"Prevent");
        m_guard = std::make_unique<SingleInstanceGuard>(std::string(name.ToUTF8().GetData()));
        m_firstInstance = m_guard->Acquire();
        if (m_firstInstance)
            return true;
        // Another instance runs: hand it our command line and end.
        const std::string commandLine = Platform::GetCommandLine();
        if (commandLine.empty())
            return false;
        if (SUCCEEDED(m_guard->SendToFirstInstance(commandLine)))
            return false;
        // It has no channel yet: run as a full instance.
        m_firstInstance = true;
        return true;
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
    const DebugConsoleOption option = ParseDebugConsoleOption(m_upperCommandLine);
    if (option.mode == DebugConsoleOption::Console)
        DebugOutput::AttachConsole();
    else if (option.mode == DebugConsoleOption::Udp)
        DebugOutput::SetUdpTarget(option.host.empty() ? nullptr : option.host.c_str(), option.port);
    return true;
}

void FrameworkEntryCore::ReportStartupError(const std::exception* error)
{
    m_startupFailed = true;
    const StringT<char16_t, char> text = GetStartupText(u"STARTUP_ERROR", DefaultStartupErrorText);
    const StringT<char16_t, char> caption = GetStartupText(u"STARTUP_ERROR_CAPTION", DefaultStartupErrorCaption);
    if (Platform::HasDisplay() && !IsSilentCommandLine(m_upperCommandLine))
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
