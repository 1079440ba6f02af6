#include "VXFramework/Windows/ApplicationWindows.h"

#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/Application/ApplicationBase.h"
#include "VXFramework/ControlBase/Skin/ControlFactory.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"
#include "VXFramework/Renderer/Font.h"
#include "VXFramework/Renderer/SystemFont.h"
#include "VXFramework/Windows/WindowControlServices.h"
#include "VXFramework/Notification/NIDTable.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/Windows/OSWindow.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace VX
{

namespace
{

Detail::ApplicationBaseCore* Application()
{
    return dynamic_cast<Detail::ApplicationBaseCore*>(LFrameworkApp::Instance);
}

void PostExitRequest()
{
    if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
        center->Post(LNotification::Create(Nid::AppExitRequest));
}

RectT<int32_t> WorkArea()
{
    Platform::ScreenRect area;
    if (LFrameworkApp::Instance && SUCCEEDED(LFrameworkApp::Instance->GetWorkArea(area)) && area.width > 0 &&
        area.height > 0)
        return RectT<int32_t>(area.x, area.y, area.width, area.height);
    return RectT<int32_t>(0, 0, 1024, 768);
}

int32_t Truncate(double value)
{
    if (!(std::fabs(value) < 1e6))
        return 0;
    return static_cast<int32_t>(value);
}

// Once per run, on stderr and in the debug log; nothing of it may fail in turn.
void ReportPlacementNotSaved(const std::string& file, const char* why) noexcept
{
    static std::atomic<bool> said{false};
    if (said.exchange(true))
        return;
    std::fprintf(stderr, "%s: the window's place was not kept in %s: %s\n", program_invocation_short_name,
                 file.c_str(), why);
    try
    {
        // On the console the line above is the debug log's already.
        if (!DebugOutput::IsConsoleAttached())
            DebugOutput::Print("LApplicationWindows: the window's place was not kept in " + file + ": " +
                               why + "\n");
    }
    catch (...)
    {
    }
}

// The font's face as the messages name it: "DejaVu Sans" (bold italic).
std::string FontText(const LFont& font)
{
    std::string text = "\"" + std::string(font.GetName().ToUTF8().GetData()) + "\"";
    if (font.GetStyle() & LFont::Bold)
        text += (font.GetStyle() & LFont::Italic) ? " (bold italic)" : " (bold)";
    else if (font.GetStyle() & LFont::Italic)
        text += " (italic)";
    return text;
}

// Every font the screen can show: the fonts of the controls made, and for the controls a state of
// the screen makes later (tool tips, popups, deferred children) every face, family and style, that
// the skin's descriptors can give them.
std::vector<RCPtr<LFont>> ScreenFonts(LControl& top, const LControlDescriptor* skin)
{
    std::vector<RCPtr<LFont>> fonts;
    const auto add = [&fonts](const RCPtr<LFont>& font)
    {
        if (font && std::find(fonts.begin(), fonts.end(), font) == fonts.end())
            fonts.push_back(font);
    };
    std::vector<RCPtr<LControl>> controls;
    top.CollectDescendants(controls);
    controls.insert(controls.begin(), RCPtr<LControl>(&top));
    for (const RCPtr<LControl>& control : controls)
        add(control->GetFont());

    const RCPtr<LFont> base = LControlServices::Get().GetApplicationFont();
    if (!base)
        return fonts;
    // A control's family and style are its descriptor's or inherited, so every pairing of the
    // families and styles named covers them (the size does not choose the face).
    std::vector<String> families{base->GetName()};
    std::vector<int32_t> styles{base->GetStyle()};
    std::vector<const LControlDescriptor*> walk;
    if (skin)
        walk.push_back(skin);
    else if (top.GetDescriptor())
        walk.push_back(top.GetDescriptor().Get());
    while (!walk.empty())
    {
        const LControlDescriptor* descriptor = walk.back();
        walk.pop_back();
        if (const RCPtr<LSkinDescriptor>& look = descriptor->GetSkin())
        {
            if (!look->GetFontName().IsEmpty() &&
                std::find(families.begin(), families.end(), look->GetFontName()) == families.end())
                families.push_back(look->GetFontName());
            if (look->GetFontStyle() != LSkinDescriptor::NoFontStyle &&
                std::find(styles.begin(), styles.end(), look->GetFontStyle()) == styles.end())
                styles.push_back(look->GetFontStyle());
        }
        const LControlDescriptor::Children& children = descriptor->GetChildren();
        for (int32_t i = 0; i < children.GetCount(); ++i)
            if (const RCPtr<LControlDescriptor>& child = children.GetAt(uint32_t(i)))
                walk.push_back(child.Get());
    }
    for (const String& family : families)
        for (const int32_t style : styles)
        {
            RCPtr<LFont> font;
            LFont::GetFont(font, family, base->GetSize(), style);
            add(font);
        }
    return fonts;
}

void SetIcon(Platform::INativeWindow* native)
{
    if (Detail::ApplicationBaseCore* app = Application())
    {
        const Platform::PixelImage icon = app->GetIcon();
        if (!icon.IsEmpty())
            native->SetIcon(icon);
    }
}

} // namespace

LApplicationWindows::LApplicationWindows(NativeWindowMaker makeWindow, Platform::IEventSource* source,
                                         EventSourceFinder findSource)
    : m_source(source), m_findSource(std::move(findSource))
{
    if (!m_findSource && !makeWindow)
        m_findSource = &Platform::GetRunningEventSource;
    m_makeWindow = makeWindow ? std::move(makeWindow) : NativeWindowMaker(&Platform::CreateNativeWindow);
    if (m_source)
        m_source->SetApplicationSink(this);
}

LApplicationWindows::~LApplicationWindows()
{
    if (m_source)
        m_source->SetApplicationSink(nullptr);
    while (!m_windows.empty())
        DestroyWindow(m_windows.back());
}

void LApplicationWindows::ApplySkin()
{
    String face;
    float size = 0.0f;
    int32_t style = 0;
    // The failed-result form of the framework, naming the operation that set the skin.
    VX_THROW_FAILED_FROM(GetSystemFont(face, size, style), "VX::LFrameworkApp::SetSkin");
    if (LControlFactory* factory = LWindowControlServices::GetFactory())
        factory->GetSkinFont(face, size, style);
    RCPtr<LFont> font;
    LFont::GetFont(font, face, size, style);
    if (font)
        LControlServices::Get().SetApplicationFont(font);

    // The wait cursor's idle pass may close windows: walk a copy and skip the gone.
    const std::vector<OSWindow*> windows = m_windows;
    for (OSWindow* window : windows)
    {
        if (!IsListed(window))
            continue;
        const RCPtr<LRootWindow> root = window->GetRootWindow();
        if (!root)
            continue;
        LWaitCursor wait(String(u"Loading Skin..."));
        if (!IsListed(window))
            continue;
        const bool active = window->IsActive();
        if (active)
            root->OnFocusLost();
        if (const RCPtr<LControl> control = root->GetRootControl())
        {
            if (LControlFactory* factory = LWindowControlServices::GetFactory())
                factory->ReapplyDescriptor(control);
            else if (const RCPtr<LControlDescriptor> descriptor = FindDescriptor(control->GetName()))
                control->ApplyDescriptor(descriptor);
        }
        root->GetClientArea();
        root->InvalidateAll();
        if (active)
            root->RestoreFocus();
    }
    // The new skin's fonts, before anything is drawn with them.
    ResolveScreenFonts();
}

void* LApplicationWindows::GetMessageBoxOwner()
{
    return m_main && m_main->GetNativeWindow() ? m_main->GetNativeWindow()->GetNativeHandle() : nullptr;
}

bool LApplicationWindows::GetActiveWindowPointer(int32_t& x, int32_t& y, int32_t& buttons)
{
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
    {
        if (!(*it)->IsActive())
            continue;
        const PointT<int32_t> screen = (*it)->ClientToScreen((*it)->GetCursorPos());
        x = screen.x;
        y = screen.y;
        buttons = (*it)->GetMouseButtons();
        return true;
    }
    return false;
}

OSWindow* LApplicationWindows::MakeWindow(const Platform::NativeWindowOptions& options)
{
    std::unique_ptr<Platform::INativeWindow> native = m_makeWindow(options);
    if (!native)
        return nullptr;
    // The window system runs now. Without its queue no wait of the loop would wait and no input
    // would ever be read: the loop would only run its idle passes.
    if (!m_source && m_findSource)
    {
        m_source = m_findSource();
        if (m_source)
            m_source->SetApplicationSink(this);
    }
    SetIcon(native.get());
    OSWindow* window = new OSWindow(std::move(native), this);
    m_windows.push_back(window);
    return window;
}

VXRESULT LApplicationWindows::CreateMainWindow(int32_t rendererType)
{
    LFrameworkApp* app = LFrameworkApp::Instance;
    if (!app || m_main)
        return E_FAIL;
    const RCPtr<LControlDescriptor> descriptor = FindDescriptor(app->GetMainControlName());
    if (!descriptor || !descriptor->GetLayout())
        VX_THROW_NULL_POINTER_FROM("Invalid Control Name",
                                   "VX::LApplicationBase<class LApplication>::CreateMainWindow");
    const LLayoutDescriptor& layout = *descriptor->GetLayout();
    const WindowFrame frame = MainWindowFrame(layout);
    Platform::NativeWindowOptions options;
    const StringUTF8 title = app->GetCompanyName().ToUTF8();
    options.title.assign(title.GetData(), size_t(title.GetLength()));
    options.x = Truncate(layout.m_xPositionAbs);
    options.y = Truncate(layout.m_yPositionAbs);
    options.width = std::max(1, Truncate(layout.m_xSizeAbs));
    options.height = std::max(1, Truncate(layout.m_ySizeAbs));
    options.resizable = frame.resizable;
    // The main window's frame: its window menu and minimise box always, the maximise box when
    // its layout lets it grow without limit.
    options.systemMenu = true;
    options.minimizeBox = true;
    options.maximizeBox = frame.maximizable;
    options.visible = false;
    // The OpenGL renderer draws through the window's own GL context, chosen when it is made.
    options.openGL = rendererType == RendererTypeOpenGL;
    OSWindow* window = MakeWindow(options);
    if (!window)
        return E_FAIL;
    m_main = window;
    VXRESULT result = E_FAIL;
    try
    {
        result = window->CreateRenderer(rendererType);
    }
    catch (...)
    {
        // A renderer that cannot be made leaves no window behind.
        m_main = nullptr;
        DestroyWindow(window);
        throw;
    }
    if (FAILED(result))
    {
        m_main = nullptr;
        DestroyWindow(window);
        return result;
    }
    if (m_placementPerUser && m_placementFile.empty())
    {
        const StringUTF8 folder = app->GetFolder(FolderUserAppData).ToUTF8();
        if (folder.GetLength() > 0)
            m_placementFile = std::string(folder.GetData()) + "/WP";
    }
    RestoreWindowPlacement();
    return result;
}

RCPtr<LControlDescriptor> LApplicationWindows::FindDescriptor(const String& name) const
{
    if (m_lookup)
        if (RCPtr<LControlDescriptor> descriptor = m_lookup(name))
            return descriptor;
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        if (auto* factory = dynamic_cast<LControlFactory*>(app->GetControlFactory().Get()))
            return factory->FindControlDescriptor(name);
    return nullptr;
}

VXRESULT LApplicationWindows::CreateMainControl(const String& name)
{
    if (!m_main || !m_main->GetRootWindow())
        return E_FAIL;
    const RCPtr<LRootWindow> root = m_main->GetRootWindow();
    const VXRESULT result = root->CreateRootControl(name);
    if (FAILED(result))
        return result;
    if (!root->GetRootControl())
        return E_FAIL;
    // The window system keeps the window at least as large as the control's minimum size, so no
    // state of the screen is drawn over itself.
    PointT<int32_t> smallest(1, 1);
    root->ConstrainClientSize(smallest);
    m_main->GetNativeWindow()->SetSizeLimits(smallest.x, smallest.y, 0, 0);
    // The place was restored before the control gave the window its minimum size: placed again, so
    // that a kept place smaller than that minimum still leaves the grown window on the desktop.
    RestoreWindowPlacement();
    try
    {
        ResolveScreenFonts();
    }
    catch (...)
    {
        // A screen that cannot show its text is no screen: the window is left without it.
        root->SetRootControl(nullptr);
        throw;
    }
    return S_OK;
}

void LApplicationWindows::ResolveScreenFonts()
{
    if (!m_main || !m_main->GetRootWindow() || !m_main->GetRenderer())
        return;
    const RCPtr<LControl> top = m_main->GetRootWindow()->GetRootControl();
    if (!top)
        return;
    const LControlDescriptor* skin = nullptr;
    if (LControlFactory* factory = LWindowControlServices::GetFactory())
        if (const int32_t index = factory->GetCurrentSkinIndex();
            index >= 0 && index < factory->GetSkins().GetCount())
            skin = factory->GetSkins().GetAt(uint32_t(index)).Get();
    LRenderer& renderer = *m_main->GetRenderer();
    for (const RCPtr<LFont>& font : ScreenFonts(*top, skin))
    {
        int32_t height = 0;
        int32_t ascent = 0;
        int32_t descent = 0;
        if (FAILED(renderer.GetFontMetrics(ConstRCPtr<LFont>(font.Get()), height, ascent, descent)))
            VX_THROW_FROM(std::runtime_error,
                          "the font " + FontText(*font) +
                              " that the window shows cannot be loaded: the font library found no face "
                              "for it (the system may be short of memory)",
                          "VX::LApplicationWindows::CreateMainControl");
        // The sizes the text is measured and drawn at are made now as well.
        renderer.MeasureText(String(u"0"), ConstRCPtr<LFont>(font.Get()));
        float start = 0.0f;
        float end = 0.0f;
        renderer.MeasureTextPen(String(u"0"), ConstRCPtr<LFont>(font.Get()), start, end);
    }
}

void LApplicationWindows::ShowMainWindow()
{
    if (!m_main)
        return;
    m_main->GetNativeWindow()->Show(Platform::ShowCommand::Show);
    m_main->InvalidateAll();
    PaintPendingWindows();
}

void LApplicationWindows::InvalidateMainWindow()
{
    if (m_main && m_main->GetRootWindow())
        m_main->GetRootWindow()->InvalidateAll();
}

void LApplicationWindows::CloseMainWindow()
{
    if (m_main)
        DestroyWindow(m_main);
}

void LApplicationWindows::BringMainWindowForward()
{
    if (!m_main)
        return;
    Platform::INativeWindow* native = m_main->GetNativeWindow();
    native->Show(Platform::ShowCommand::Restore);
    native->Raise();
    if (!m_modalStack.empty())
        m_modalStack.back()->GetNativeWindow()->Raise();
}

bool LApplicationWindows::ProcessWindowEvents(bool sendIdle)
{
    // A window's step may end that window or another: each step holds its root window, and a
    // window is used only while it is still listed.
    std::vector<std::pair<OSWindow*, RCPtr<LRootWindow>>> steps;
    for (OSWindow* window : m_windows)
        steps.emplace_back(window, window->GetRootWindow());
    bool more = false;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    {
        if (!it->second || !IsListed(it->first))
            continue;
        if (it->second->ProcessEvents(sendIdle))
            more = true;
        int32_t result = 0;
        if (IsListed(it->first) && it->second->TakeCloseRequest(result))
            it->first->EndModal(result);
    }
    return more;
}

void LApplicationWindows::RequestCloseSecondaryWindows()
{
    for (size_t i = m_windows.size(); i > 1; --i)
        if (const RCPtr<LRootWindow>& root = m_windows[i - 1]->GetRootWindow())
            root->RequestClose(0);
}

int32_t LApplicationWindows::PumpEvents(uint32_t timeoutMilliseconds)
{
    // What the idle passes changed is shown before the loop sleeps.
    PaintPendingWindows();
    const int32_t delivered = m_source ? m_source->Pump(timeoutMilliseconds) : 0;
    PaintPendingWindows();
    return delivered;
}

void LApplicationWindows::Wake()
{
    if (m_source)
        m_source->Wake();
}

bool LApplicationWindows::HasIdleRequests()
{
    static const NID idle = NIDTable::Intern(Nid::Idle);
    for (OSWindow* window : m_windows)
        if (const RCPtr<LRootWindow>& root = window->GetRootWindow())
            if (const auto pool = root->FindClientPool(idle); pool && pool->GetCount() > 0)
                return true;
    return false;
}

double LApplicationWindows::GetNextIdleTime()
{
    static const NID idle = NIDTable::Intern(Nid::Idle);
    double next = std::numeric_limits<double>::infinity();
    for (OSWindow* window : m_windows)
    {
        const RCPtr<LRootWindow>& root = window->GetRootWindow();
        const auto pool = root ? root->FindClientPool(idle) : nullptr;
        if (!pool)
            continue;
        for (int32_t i = 0, count = pool->GetCount(); i < count; ++i)
        {
            const RCPtr<LNotificationClient> client = pool->GetClientAt(i);
            if (!client)
                continue;
            // A client that is no control cannot say when it needs a pass: it has every tick.
            const auto* control = dynamic_cast<const LControl*>(client.Get());
            next = std::min(next,
                            control ? control->GetNextIdleTime() : -std::numeric_limits<double>::infinity());
        }
    }
    return next;
}

void LApplicationWindows::PaintPendingWindows()
{
    const std::vector<OSWindow*> windows = m_windows;
    for (OSWindow* window : windows)
        if (IsListed(window))
            window->PaintIfPending();
}

void LApplicationWindows::OnWindowEvent(const Platform::WindowEvent& event)
{
    if (event.type == Platform::WindowEvent::Type::Quit)
        PostExitRequest();
}

OSWindow* LApplicationWindows::CreateRootWindowFor(const RCPtr<LControl>& control, bool freeStanding,
                                                   bool systemMenu, bool minimizeBox, bool maximizeBox,
                                                   VXRESULT& result)
{
    result = E_FAIL;
    if (!control)
        return nullptr;
    bool resizable = false;
    if (freeStanding)
    {
        if (!control->GetDescriptor() || !control->GetDescriptor()->GetLayout())
            VX_THROW_NULL_POINTER_FROM("Control descriptor is null",
                                       "VX::LApplicationBase<class LApplication>::CreateRootWindow");
        resizable = IsResizableLayout(*control->GetDescriptor()->GetLayout());
    }
    // The parent: the window with the keyboard focus, else the first.
    OSWindow* parent = nullptr;
    for (OSWindow* window : m_windows)
        if (window->HasFocus())
            parent = window;
    if (!parent && !m_windows.empty())
        parent = m_windows.front();
    if (!parent || !parent->GetRenderer())
        return nullptr;
    const RectT<double>& rect = control->GetRect();
    const PointT<int32_t> at = parent->ClientToScreen(PointT<int32_t>(Truncate(rect.x), Truncate(rect.y)));
    const RectT<int32_t> placed = MoveIntoWorkArea(
        RectT<int32_t>(at.x, at.y, std::max(1, Truncate(rect.width)), std::max(1, Truncate(rect.height))),
        WorkArea());
    Platform::NativeWindowOptions options;
    const StringUTF8 title = control->GetText().ToUTF8();
    options.title.assign(title.GetData(), size_t(title.GetLength()));
    options.x = placed.x;
    options.y = placed.y;
    options.width = placed.width;
    options.height = placed.height;
    options.resizable = resizable;
    // An owned window has no taskbar entry of its own.
    options.skipTaskbar = !freeStanding;
    // A box asked for brings the window menu with it.
    options.systemMenu = systemMenu || minimizeBox || maximizeBox;
    options.minimizeBox = minimizeBox;
    options.maximizeBox = maximizeBox;
    // The shared renderer's kind decides how the window is drawn.
    options.openGL = parent->GetRenderer()->GetRendererType() == RendererTypeOpenGL;
    OSWindow* window = MakeWindow(options);
    if (!window)
        return nullptr;
    if (!freeStanding)
        window->GetNativeWindow()->SetModalFor(parent->GetNativeWindow());
    VXRESULT attached = E_FAIL;
    try
    {
        attached = window->AttachRenderer(parent->GetRenderer());
    }
    catch (...)
    {
        DestroyWindow(window);
        throw;
    }
    if (FAILED(attached) || !window->GetRootWindow())
    {
        DestroyWindow(window);
        return nullptr;
    }
    window->GetRootWindow()->SetRootControl(control);
    result = static_cast<VXRESULT>(std::find(m_windows.begin(), m_windows.end(), window) - m_windows.begin());
    return window;
}

VXRESULT LApplicationWindows::CreateWindow(const RCPtr<LControl>& control, bool systemMenu, bool minimizeBox,
                                           bool maximizeBox)
{
    VXRESULT result = E_FAIL;
    OSWindow* window = CreateRootWindowFor(control, true, systemMenu, minimizeBox, maximizeBox, result);
    if (!window)
        return E_FAIL;
    window->GetNativeWindow()->Show(Platform::ShowCommand::Show);
    window->InvalidateAll();
    return result;
}

VXRESULT LApplicationWindows::RunModalWindow(const RCPtr<LControl>& control, bool systemMenu)
{
    VXRESULT made = E_FAIL;
    OSWindow* window = CreateRootWindowFor(control, false, systemMenu, false, false, made);
    if (!window)
        return E_FAIL;
    return window->RunModal();
}

int32_t LApplicationWindows::RunModalLoop(OSWindow* window)
{
    if (!IsListed(window))
        return -1;
    window->SetModal(true);
    m_modalStack.push_back(window);
    window->GetNativeWindow()->Show(Platform::ShowCommand::Show);
    window->InvalidateAll();
    Detail::ApplicationBaseCore* app = Application();
    int32_t result = -1;
    for (;;)
    {
        if (window->IsModalEnded(result))
            break;
        // The application quit meanwhile: the window still ends the ordinary way below.
        if (app && app->IsQuitPosted())
        {
            result = -1;
            break;
        }
        // The idle passes of the modal loop run also while the application exits.
        int32_t count = 0;
        if (LFrameworkApp* framework = LFrameworkApp::Instance)
            while (framework->ProcessIdle(count == 0) && count < 2)
                ++count;
        if (window->IsModalEnded(result))
            break;
        if (app)
            app->WaitForWork(count >= 2);
        else
            PumpEvents(Platform::WindowTickMilliseconds);
    }
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), window), m_modalStack.end());
    window->SetModal(false);
    if (m_main && m_modalStack.empty())
        m_main->SetFocus();
    DestroyWindow(window);
    return result;
}

RCPtr<LControl> LApplicationWindows::CreateControl(const String& name)
{
    return LControlServices::Get().CreateNamedControl(name, nullptr);
}

bool LApplicationWindows::AcceptsInput(const OSWindow* window) const
{
    return m_modalStack.empty() || m_modalStack.back() == window;
}

bool LApplicationWindows::FocusNextWindow(const OSWindow* from, bool backward)
{
    const size_t count = m_windows.size();
    if (count <= 1)
        return false;
    const auto found = std::find(m_windows.begin(), m_windows.end(), from);
    const size_t index = found == m_windows.end() ? 0 : size_t(found - m_windows.begin());
    OSWindow* next = m_windows[(index + (backward ? count - 1 : 1)) % count];
    if (!next->HasFocus())
        next->SetFocus();
    return true;
}

void LApplicationWindows::DestroyWindow(OSWindow* window)
{
    if (!IsListed(window))
        return;
    if (window == m_main)
    {
        SavePlacement();
        m_main = nullptr;
    }
    Forget(window);
    delete window;
}

void LApplicationWindows::Forget(OSWindow* window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), window), m_modalStack.end());
    if (m_main == window)
        m_main = nullptr;
}

bool LApplicationWindows::IsListed(const OSWindow* window) const
{
    return std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end();
}

void LApplicationWindows::SavePlacement() noexcept
{
    if (!m_main || m_placementFile.empty())
        return;
    // Runs as the main window goes, also from the destructor: a place that cannot be kept is said
    // and nothing else is held up.
    try
    {
        WindowPlacement placement;
        const RectT<int32_t> client = m_main->GetClientRect();
        const PointT<int32_t> origin = m_main->ClientToScreen(PointT<int32_t>(0, 0));
        placement.rect = RectT<int32_t>(origin.x, origin.y, client.width, client.height);
        if (placement.rect.width < 1 || placement.rect.height < 1)
            return;
        // The user's folder may not exist yet: made for the user alone, as the settings' are.
        if (!WritePlacementRecord(m_placementFile, placement.Format(), true))
            ReportPlacementNotSaved(m_placementFile, "the record could not be written safely there");
    }
    catch (const std::bad_alloc&)
    {
        ReportPlacementNotSaved(m_placementFile, "the program ran out of memory");
    }
    catch (const std::exception& error)
    {
        ReportPlacementNotSaved(m_placementFile, error.what());
    }
    catch (...)
    {
        ReportPlacementNotSaved(m_placementFile, "an unknown failure");
    }
}

void LApplicationWindows::RestoreWindowPlacement()
{
    if (!m_main)
        return;
    Platform::INativeWindow* native = m_main->GetNativeWindow();
    RectT<int32_t> rect(0, 0, 0, 0);
    const PointT<int32_t> origin = m_main->ClientToScreen(PointT<int32_t>(0, 0));
    const RectT<int32_t> client = m_main->GetClientRect();
    rect = RectT<int32_t>(origin.x, origin.y, client.width, client.height);
    if (!m_placementFile.empty())
    {
        // A record that is not ours, or damaged, is ignored; a minimised window comes back restored.
        if (const std::optional<std::string> text = ReadPlacementRecord(m_placementFile))
            if (const std::optional<WindowPlacement> placement = WindowPlacement::Parse(*text))
                rect = placement->rect;
    }
    const RectT<int32_t> desktop = WorkArea();
    rect.width = std::min(rect.width, desktop.width);
    rect.height = std::min(rect.height, desktop.height);
    PointT<int32_t> size(rect.width, rect.height);
    if (const RCPtr<LRootWindow>& root = m_main->GetRootWindow())
        root->ConstrainClientSize(size);
    rect.width = size.x;
    rect.height = size.y;
    rect = KeepOnDesktop(rect, desktop);
    native->SetClientRect(rect.x, rect.y, rect.width, rect.height);
}

} // namespace VX
