#pragma once

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/Application/SplashWindow.h"
#include "VXFramework/Platform/CommandLine.h"
#include "VXFramework/Platform/Signals.h"
#include "VXFramework/Platform/SingleInstance.h"

// Supplied by the application: its unique name, made once. It names the single-instance guard
// (with "Prevent" appended) and, later, the main window's class and the settings section.
const VX::String& GetUniqueAppName();

namespace VX
{

// The exit code of a start-up that failed (an error during start-up, or a start-up result that
// is neither 0 nor a quit result), unless the application wrote a non-zero ExitStatus first.
constexpr int32_t ExitCodeStartupFailure = 70;
// Another instance holds the single-instance lock and this one did nothing: its command line was
// handed over to a scripted road, or could not be handed over at all.
constexpr int32_t ExitCodeOtherInstance = 11;
// The single-instance guard cannot be set up (its runtime folder is not safely ours): the program
// does not run unguarded.
constexpr int32_t ExitCodeInstanceGuardUnusable = 14;

namespace Detail
{

// The parts of the process's life that do not depend on the application class.
class FrameworkEntryCore
{
public:
    FrameworkEntryCore();
    FrameworkEntryCore(const FrameworkEntryCore&) = delete;
    FrameworkEntryCore& operator=(const FrameworkEntryCore&) = delete;
    virtual ~FrameworkEntryCore();

    // Reads the version block, runs the single-instance check and, in the instance that runs,
    // loads the built-in string tables and skins through the control factory (when one is set) in
    // the language of SetLanguageId. False ends the process: a second instance (it handed its
    // command line over, or refused to; ExitStatus says which), a guard that cannot be set up
    // (ExitCodeInstanceGuardUnusable), or a start-up error (reported; see ExitCode). A second
    // instance never runs as the first.
    bool InitApplication();
    // Turns on the debug log that "-DEBUG_CONSOLE" asks for (any letter case).
    bool InitInstance();
    int32_t ExitInstance() { return 1; }

    // The start-up error: its reason ("<program>: the start-up failed: ...", the exception's text,
    // or for memory that ran out the step that was running) goes to stderr and the debug log
    // first; then a message box when there is a display and the run is not a silent one
    // (IsSilentRun), else the box's text on stderr. Marks the start-up as failed.
    void ReportStartupError(const std::exception* error);
    // What the start-up does now, as the reason of a failure names it ("the main window was being
    // made"); a text that lives as long as the program.
    void SetStartupStep(const char* step) { m_startupStep = step; }
    bool HasStartupFailed() const { return m_startupFailed; }

    // ExitStatus, or after a failed start-up ExitCodeStartupFailure when ExitStatus is 0.
    int32_t ExitCode() const;

    // -1: the user's default language.
    void SetLanguageId(int32_t languageId);
    // The control factory the application object will hold; it reads the documents at start-up
    // when it is a skin loader.
    void SetControlFactory(const RCPtr<LRefCountedObject>& factory) { m_controlFactory = factory; }
    const RCPtr<LRefCountedObject>& GetControlFactory() const { return m_controlFactory; }
    int32_t GetLanguageId() const { return m_languageId; }
    bool IsFirstInstance() const { return m_firstInstance; }
    SingleInstanceGuard* GetInstanceGuard() const { return m_guard.get(); }

    // The process command line.
    String GetCommandLineText() const;

    // The splash picture with its progress bar while the program starts (only when the application
    // names a picture that decodes, and never for a silent run); the bar runs to 100 over 8 s.
    void ShowSplash();
    // Takes the splash down (the bar at 100 first); nothing when none is shown.
    void CloseSplash();
    bool HasSplash() const { return m_splash != nullptr; }

protected:
    // The splash picture's file. The framework's resource folder is the program's built-in
    // resources ("::"), which hold no files, so by default there is none.
    virtual String GetSplashImagePath() const { return String(); }
    // The splash window's surface (null: the platform's).
    virtual LSplashWindow::SurfaceFactory GetSplashSurfaceFactory() const { return nullptr; }

    // Asked of the application class, which knows its own options: whether the command line asks
    // for a run without windows or boxes, and the exit code of a second instance that handed its
    // command line over to the first one and ends.
    virtual bool IsSilentRun() const { return false; }
    virtual int32_t GetHandOverExitStatus() const { return 0; }
    // A second instance checks its own command line before handing it over: 0 when it may be
    // handed over, else the exit code (the application has said what is wrong).
    virtual int32_t CheckCommandLineBeforeHandOver() const { return 0; }

    // The start-up's reading of the built-in documents; throws when they cannot be read.
    bool LoadDocuments();

    // The framework string table's text, or the default when there is no table or entry.
    String GetStartupText(const char16_t* id, const char16_t* fallback) const;

    std::unique_ptr<SingleInstanceGuard> m_guard;
    RCPtr<LRefCountedObject> m_controlFactory;
    int32_t m_languageId = 0x0409;
    bool m_firstInstance = true;
    bool m_startupFailed = false;
    const char* m_startupStep = nullptr;
    std::unique_ptr<LSplashWindow> m_splash;
};

} // namespace Detail

// The application template: creates the application object, starts it up and runs it.
// TApp derives from LApplicationBase<TApp> and has
//   static RCPtr<TApp> Create(const RCPtr<LRefCountedObject>& controlFactory,
//                             const RCPtr<LRefCountedObject>& stringTable, const String& commandLine);
// and may hide LApplicationBase's IsSilentCommandLine, GetHandOverExitStatus and
// CheckCommandLineBeforeHandOver.
template <class TApp> class MFCFrameworkApp : public Detail::FrameworkEntryCore
{
public:
    bool IsSilentRun() const override { return TApp::IsSilentCommandLine(GetCommandLineText()); }
    String GetSplashImagePath() const override { return TApp::GetSplashImagePath(); }
    int32_t GetHandOverExitStatus() const override
    {
        return TApp::GetHandOverExitStatus(GetCommandLineText());
    }
    int32_t CheckCommandLineBeforeHandOver() const override
    {
        return TApp::CheckCommandLineBeforeHandOver(GetCommandLineText());
    }

    // The owning reference to the application object while Run runs.
    static inline RCPtr<TApp> CurrentApplication;

    // Creates the application, runs its start-up and either ends quietly (a quit result) or shows
    // the main window and runs the loop; then shuts it down and releases it. Failures raise
    // FailedResultException; the application is shut down and released first.
    bool Run()
    {
        const std::string method = "VX::MFCFrameworkApp<class " + TypeName(typeid(TApp)) + ">::Run";
        SetStartupStep("the application was being made");
        const String commandLine = GetCommandLineText();
        CurrentApplication = TApp::Create(m_controlFactory, RCPtr<LRefCountedObject>(), commandLine);
        TApp* app = CurrentApplication.Get();
        VX_CHECK_POINTER_FROM(app, "Application not created", method);
        app->SetLanguageId(m_languageId);
        app->SetInstanceGuard(m_guard.get());
        try
        {
            SetStartupStep("the application was starting up");
            app->PreStartup(commandLine);
            const VXRESULT result = app->RunApplicationStartup();
            if (FAILED(result) && !IsQuitResult(result))
                ThrowFailedResult(result, method, __FILE__, __LINE__);
            if (SUCCEEDED(result))
            {
                app->PostStartup(commandLine);
                SetStartupStep("the main window was being made");
                VX_THROW_FAILED_FROM(app->CreateMainWindow(app->GetRendererType()), method);
                VX_THROW_FAILED_FROM(app->CreateMainControl(), method);
                app->ShowMainWindow();
                CloseSplash();
                SetStartupStep("the main window ran");
                app->Run();
            }
            // A quit result: no window, and the loop would end at once.
            CloseSplash();
        }
        catch (...)
        {
            // The splash must not stay over the error, and the failure keeps the step it met.
            const char* step = m_startupStep;
            CloseSplash();
            Shutdown();
            SetStartupStep(step);
            throw;
        }
        Shutdown();
        return true;
    }

    // The idle hook of a message loop.
    bool OnIdle(int32_t count) { return CurrentApplication ? CurrentApplication->OnIdle(count) : false; }

private:
    void Shutdown()
    {
        SetStartupStep("the application was being shut down");
        if (CurrentApplication)
        {
            CurrentApplication->SetInstanceGuard(nullptr);
            try
            {
                CurrentApplication->RunApplicationShutdown();
            }
            catch (...)
            {
                CurrentApplication = nullptr;
                throw;
            }
        }
        CurrentApplication = nullptr;
    }
};

// The process entry: argv as the system gives it; languageId -1 is the user's default; the control
// factory (none: no skins or string tables) goes to the application object. Returns the exit code
// (ExitStatus; see ExitCodeStartupFailure).
template <class TApp>
int32_t FrameworkWinMain(int argc, const char* const* argv, int32_t languageId = -1,
                         const RCPtr<LRefCountedObject>& controlFactory = RCPtr<LRefCountedObject>())
{
    Platform::SetCommandLineArguments(argc, argv);
    Platform::InstallTerminationHandlers();
    MFCFrameworkApp<TApp> theApp;
    theApp.SetLanguageId(languageId);
    theApp.SetControlFactory(controlFactory);
    if (theApp.InitApplication())
    {
        if (theApp.InitInstance())
        {
            try
            {
                theApp.Run();
            }
            catch (const std::exception& error)
            {
                theApp.ReportStartupError(&error);
            }
            catch (...)
            {
                theApp.ReportStartupError(nullptr);
            }
        }
        else
        {
            theApp.CloseSplash();
            theApp.ExitInstance();
        }
    }
    theApp.CloseSplash();
    return theApp.ExitCode();
}

} // namespace VX
