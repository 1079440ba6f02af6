#include "VXFramework/Windows/OSWindow.h"

#include "VXFramework/Application/ApplicationNids.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Application/KeyCode.h"
#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseWheelParam.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/Control/InputTypes.h"
#include "VXFramework/Notification/NotificationCenterManager.h"
#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Platform/KeyModifiers.h"
#include "VXFramework/Platform/VirtualKeys.h"
#include "VXFramework/System/DebugOutput.h"
#include "VXFramework/Windows/ApplicationWindows.h"

#include <algorithm>
#include <cstdlib>

namespace VX
{

namespace
{

using Platform::WindowEvent;

// The one cursor all windows show.
intptr_t g_currentCursor = 0;

constexpr int32_t WheelNotch = 120;

// The buttons the window follows; the others' presses go nowhere.
bool IsTrackedButton(int32_t button)
{
    return button == MouseButtonLeft || button == MouseButtonMiddle || button == MouseButtonRight;
}

} // namespace

OSWindow::OSWindow(std::unique_ptr<Platform::INativeWindow> native, LApplicationWindows* windows)
    : m_native(std::move(native)), m_windows(windows)
{
    if (m_native)
    {
        m_native->SetEventSink(this);
        m_surface = RCPtr<LNativeWindowSurface>(new LNativeWindowSurface(m_native.get()));
    }
}

OSWindow::~OSWindow()
{
    if (m_windows)
        m_windows->Forget(this);
    if (m_native)
        m_native->SetEventSink(nullptr);
    // The root window may outlive this object (someone still holds it): it must not reach back.
    if (m_rootWindow)
    {
        RCPtr<LRootWindow> root = m_rootWindow;
        m_rootWindow = nullptr;
        // A destructor must not fail: closing the control may need memory that is short, and the
        // window goes all the same (the root window has let go of the control by then).
        try
        {
            root->SetRootControl(nullptr);
        }
        catch (...)
        {
        }
        root->DetachOSWindow();
    }
    m_context = nullptr;
    m_renderer = nullptr;
    // Last: the render context freed its drawing through the window's GL context, which must go
    // before the native window.
    if (m_surface)
        m_surface->Detach();
}

VXRESULT OSWindow::CreateRenderer(int32_t rendererType)
{
    RCPtr<LRenderer> renderer;
    const RectT<int32_t> client = GetClientRect();
    const VXRESULT result =
        LRenderer::Create(renderer, rendererType, client, RCPtr<IWindowSurface>(m_surface.Get()));
    if (FAILED(result) || !renderer)
        return FAILED(result) ? result : E_FAIL;
    return AttachRenderer(renderer);
}

VXRESULT OSWindow::AttachRenderer(const RCPtr<LRenderer>& renderer)
{
    if (!renderer)
        return E_INVALIDARG;
    m_renderer = renderer;
    const VXRESULT result = renderer->InitRenderContextInfo(
        GetClientRect(), RCPtr<IWindowSurface>(m_surface.Get()), 0, m_context);
    if (FAILED(result))
        return result;
    m_rootWindow = RCPtr<LRootWindow>(new LRootWindow(renderer, this));
    return S_OK;
}

// --- Events

void OSWindow::OnWindowEvent(const WindowEvent& event)
{
    // Messages before the root window exists get no handling of ours.
    if (!m_rootWindow)
        return;
    // While a modal window runs, the other windows take no input (their owner is disabled).
    const bool blocked = m_windows && !m_windows->AcceptsInput(this);
    // Handlers may close this window: the root window and this object stay until the event is done.
    RCPtr<LRootWindow> root = m_rootWindow;
    switch (event.type)
    {
    case WindowEvent::Type::ButtonDown:
        if (!blocked)
            Press(event);
        break;
    case WindowEvent::Type::ButtonUp:
        if (!blocked)
            Release(event);
        break;
    case WindowEvent::Type::MouseMove:
        if (!blocked)
            Move(event);
        break;
    case WindowEvent::Type::MouseLeave:
        // The pointer left: a move to a point outside the client clears the hover.
        if (!blocked && !m_capture)
            root->ProcessMouseMove(PointT<int32_t>(-1, -1), 0, 0);
        break;
    case WindowEvent::Type::Wheel:
        if (!blocked)
            Wheel(event);
        break;
    case WindowEvent::Type::KeyDown:
    case WindowEvent::Type::KeyUp:
        if (!blocked)
            Key(event);
        break;
    case WindowEvent::Type::Character:
        if (!blocked)
            Character(event);
        break;
    case WindowEvent::Type::FocusGained:
        LControlServices::Get().SetActiveRootWindow(root.Get());
        root->RestoreFocus();
        break;
    case WindowEvent::Type::FocusLost:
        // The window system drops the pointer capture with the focus.
        if (m_capture)
            ReleaseCapture();
        m_pressCount = 0;
        root->OnCaptureLost();
        root->OnFocusLost();
        break;
    case WindowEvent::Type::SizeChanged:
        Resize(event.width, event.height);
        break;
    case WindowEvent::Type::Minimized:
        break;
    case WindowEvent::Type::Moved:
    {
        if (m_offScreen)
        {
            root->SetRepaintAll();
            m_offScreen = false;
            m_updatePending = true;
        }
        Platform::ScreenRect area;
        if (LFrameworkApp::Instance && SUCCEEDED(LFrameworkApp::Instance->GetWorkArea(area)))
        {
            const RectT<int32_t> client = GetClientRect();
            m_offScreen = event.x < area.x || event.y < area.y ||
                          int64_t(event.x) + client.width > int64_t(area.x) + area.width ||
                          int64_t(event.y) + client.height > int64_t(area.y) + area.height;
        }
        break;
    }
    case WindowEvent::Type::Exposed:
        // Shown again from what was drawn; no control draws for it. An OpenGL window keeps its
        // drawing in its render context; before its first paint there is none, and it is painted.
        if (m_renderer && m_renderer->GetRendererType() == RendererTypeOpenGL)
        {
            if (!m_context || !m_context->PresentAgain())
                InvalidateAll();
        }
        else
        {
            m_native->PresentAgain();
        }
        break;
    case WindowEvent::Type::CloseRequest:
        if (!blocked)
            Close();
        break;
    case WindowEvent::Type::DisplayChanged:
    {
        const RectT<int32_t> client = GetClientRect();
        root->Invalidate(client);
        break;
    }
    default:
        break;
    }
}

void OSWindow::Press(const WindowEvent& event)
{
    const int32_t button = event.button;
    if (!IsTrackedButton(button))
        return;
    m_lastPointer = PointT<int32_t>(event.x, event.y);
    // The window system may tell the focus after the press: the press activates the window.
    if (!m_native->HasInputFocus())
    {
        m_native->SetInputFocus();
        m_pressActivates = true;
    }
    if (!m_rootWindow->GetFocusControl())
        m_native->SetInputFocus();
    m_trackedButtons |= button;
    if (m_pressCount++ == 0 && !m_capture)
    {
        m_native->CaptureMouse(true);
        m_capture = true;
    }
    const int32_t action = event.clicks >= 2 && event.clicks % 2 == 0 ? MouseDoubleClick : MousePress;
    RCPtr<LRootWindow> root = m_rootWindow;
    root->ProcessMouseButton(action, button, event.modifiers, m_lastPointer, 0);
    m_pressActivates = false;
}

void OSWindow::Release(const WindowEvent& event)
{
    const int32_t button = event.button;
    if (!IsTrackedButton(button))
        return;
    m_trackedButtons &= ~button;
    m_lastPointer = PointT<int32_t>(event.x, event.y);
    RCPtr<LRootWindow> root = m_rootWindow;
    if (!IsInside(m_lastPointer) && m_trackedButtons == 0 && m_pressCount != 0)
    {
        // Released outside with no button left: the capture ends with it.
        m_pressCount = 0;
        root->ProcessMouseButton(MouseRelease, button, event.modifiers, m_lastPointer, 0);
        if (m_capture)
            ReleaseCapture();
        return;
    }
    root->ProcessMouseButton(MouseRelease, button, event.modifiers, m_lastPointer, 0);
    if (m_trackedButtons == 0)
        m_pressCount = 0;
}

void OSWindow::Move(const WindowEvent& event)
{
    const PointT<int32_t> point(event.x, event.y);
    if (m_capture && m_trackedButtons == 0 && !IsInside(point))
        ReleaseCapture();
    m_lastPointer = point;
    RCPtr<LRootWindow> root = m_rootWindow;
    root->ProcessMouseMove(point, event.modifiers, 0);
}

void OSWindow::Wheel(const WindowEvent& event)
{
    const int32_t axis = event.horizontal ? 1 : 0;
    const int32_t sum = m_wheelRemainder[axis] + event.wheelDelta;
    if (sum > -WheelNotch && sum < WheelNotch)
    {
        m_wheelRemainder[axis] = sum;
        return;
    }
    // Whole notches are taken off; one wheel event goes out whatever their number.
    m_wheelRemainder[axis] = sum % WheelNotch;
    const int32_t code = event.horizontal ? (sum > 0 ? WheelCode::Right : WheelCode::Left)
                                          : (sum > 0 ? WheelCode::Up : WheelCode::Down);
    m_lastPointer = PointT<int32_t>(event.x, event.y);
    RCPtr<LRootWindow> root = m_rootWindow;
    root->ProcessMouseWheel(m_lastPointer, event.modifiers, code);
}

bool OSWindow::Show(bool show)
{
    if (!m_native)
        return false;
    const bool was = m_native->IsVisible();
    m_native->Show(show ? Platform::ShowCommand::Show : Platform::ShowCommand::Hide);
    return was;
}

VXRESULT OSWindow::BringToTop()
{
    return m_native && m_native->Raise() ? S_OK : E_FAIL;
}

VXRESULT OSWindow::SetTopMost(bool topMost)
{
    return m_native && m_native->SetAlwaysOnTop(topMost) ? S_OK : E_FAIL;
}

int32_t OSWindow::RunModal()
{
    return m_windows ? m_windows->RunModalLoop(this) : -1;
}

void OSWindow::Key(const WindowEvent& event)
{
    const bool down = event.type == WindowEvent::Type::KeyDown;
    // A held Return presses a button once: its auto-repeats reach no control, so holding it on
    // a button that starts something can never press the button that appears in its place.
    if (down && event.repeat && event.virtualKey == VirtualKey::Return)
        return;
    const int32_t modifiers = event.modifiers;
    KeyCode code;
    if (event.virtualKey != 0)
        code = MakeKeyCode(event.virtualKey, down, down ? (event.repeat ? 1 : 0) : 1, modifiers);
    else if (modifiers & KeyModifiers::Alt)
        code = KeyCode::FromParts(KeyCode::ModifierBits(modifiers) | (down ? KeyCode::KeyDownBit : 0u),
                                  KeyCode::SideBits(modifiers), 0);
    else
        return;
    RCPtr<LKeyParam> param;
    LKeyParam::Create(param, code, 1);
    RCPtr<LRootWindow> root = m_rootWindow;
    root->DispatchKey(param);
}

void OSWindow::Character(const WindowEvent& event)
{
    if (event.modifiers & (KeyModifiers::Win | KeyModifiers::LeftWin | KeyModifiers::RightWin))
        return;
    const int32_t mask = event.modifiers & (KeyModifiers::Ctrl | KeyModifiers::Shift | KeyModifiers::Alt);
    RCPtr<LKeyParam> param;
    LKeyParam::Create(param, KeyCode(event.character, mask), 1);
    param->trailSurrogate = event.trailSurrogate;
    RCPtr<LRootWindow> root = m_rootWindow;
    root->DispatchKey(param);
}

void OSWindow::SetTextInputFocus(bool enabled, intptr_t)
{
    if (m_native)
        m_native->SetTextInput(enabled);
}

void OSWindow::Resize(int32_t width, int32_t height)
{
    if (m_context)
        m_context->SetViewport(RectT<int32_t>(0, 0, width, height));
    RCPtr<LRootWindow> root = m_rootWindow;
    root->SetRepaintAll();
    root->OnSize(PointT<int32_t>(width, height));
    // The window system cannot hold the size while the user drags: keep it to the root control's
    // limits afterwards.
    PointT<int32_t> size(width, height);
    if (root->ConstrainClientSize(size))
    {
        int32_t x = 0;
        int32_t y = 0;
        m_native->GetClientOrigin(x, y);
        m_native->SetClientRect(x, y, size.x, size.y);
    }
    // One full paint; the repaint-all flag makes it whole.
    m_updatePending = true;
}

void OSWindow::Close()
{
    if (m_windows && m_windows->IsMainWindow(this))
    {
        // The main window's close box asks the application to exit; it decides (CanExit).
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetApplicationCenter())
            center->Post(LNotification::Create(Nid::AppExitRequest));
        return;
    }
    RCPtr<LRootWindow> root = m_rootWindow;
    root->CloseRequest();
}

bool OSWindow::IsInside(const PointT<int32_t>& point)
{
    const RectT<int32_t> client = GetClientRect();
    return point.x >= 0 && point.y >= 0 && point.x < client.width && point.y < client.height;
}

void OSWindow::ReleaseCapture()
{
    m_capture = false;
    m_native->CaptureMouse(false);
}

// --- Painting

void OSWindow::PaintIfPending()
{
    if (!m_updatePending || m_painting)
        return;
    if (!m_rootWindow || !m_renderer || !m_context)
    {
        m_updatePending = false;
        return;
    }
    RCPtr<LRootWindow> root = m_rootWindow;
    RectRegion taken;
    root->TakeDirtyRegion(taken);
    // What taking the region invalidated is in the region already: one paint serves both.
    const RectT<int32_t> update = m_updateRect;
    m_updateRect = RectT<int32_t>();
    m_updatePending = false;
    RectRegion& dirty = m_context->GetDirtyRegion();
    dirty.Clear();
    dirty.AppendRegion(taken);
    if (!update.IsEmpty())
        dirty.AddRect(RectEdges(update.x, update.y, update.x + update.width, update.y + update.height));
    // Drawing states left behind by a drawing that did not balance its clips would postpone every
    // later paint: a paint that starts from the top starts clean.
    if (!m_context->GetSavedStates().empty())
    {
        DebugOutput::Print("OSWindow: drawing states left over from an earlier paint were dropped\n");
        m_context->GetSavedStates().clear();
    }
    const RectT<int32_t> viewport = m_context->GetViewport();
    RectEdges bounds;
    const bool whole = dirty.GetCount() == 1 && dirty.GetBounds(bounds) && bounds.left == viewport.x &&
                       bounds.top == viewport.y && bounds.right == viewport.x + viewport.width &&
                       bounds.bottom == viewport.y + viewport.height;
    m_painting = true;
    try
    {
        m_renderer->RenderStart(m_context);
        root->Paint(whole ? dirty : taken);
        m_renderer->RenderFinish(m_context);
    }
    catch (...)
    {
        m_painting = false;
        throw;
    }
    m_painting = false;
    ++m_paintCount;
}

// --- IWindowOSServices

bool OSWindow::IsActive()
{
    return m_pressActivates || (m_native && m_native->HasInputFocus());
}

bool OSWindow::HasFocus()
{
    return m_native && m_native->HasInputFocus();
}

void OSWindow::SetFocus()
{
    if (!m_native)
        return;
    m_native->Raise();
    m_native->SetInputFocus();
}

RectT<int32_t> OSWindow::GetClientRect()
{
    int32_t width = 0;
    int32_t height = 0;
    if (m_native)
        m_native->GetClientSize(width, height);
    return RectT<int32_t>(0, 0, std::max(width, 0), std::max(height, 0));
}

PointT<int32_t> OSWindow::ClientToScreen(const PointT<int32_t>& point)
{
    int32_t x = 0;
    int32_t y = 0;
    if (m_native)
        m_native->GetClientOrigin(x, y);
    return PointT<int32_t>(point.x + x, point.y + y);
}

PointT<int32_t> OSWindow::ScreenToClient(const PointT<int32_t>& point)
{
    int32_t x = 0;
    int32_t y = 0;
    if (m_native)
        m_native->GetClientOrigin(x, y);
    return PointT<int32_t>(point.x - x, point.y - y);
}

void OSWindow::SetClientRect(const RectT<int32_t>& rect)
{
    if (m_native)
        m_native->SetClientRect(rect.x, rect.y, rect.width, rect.height);
}

void OSWindow::SetTitle(const String& title)
{
    if (m_native)
    {
        const StringUTF8 text = title.ToUTF8();
        m_native->SetTitle(std::string(text.GetData(), size_t(text.GetLength())));
    }
}

void OSWindow::InvalidateRect(const RectT<int32_t>& rect)
{
    if (rect.IsEmpty())
        return;
    if (m_updateRect.IsEmpty())
    {
        m_updateRect = rect;
    }
    else
    {
        const int64_t left = std::min(m_updateRect.x, rect.x);
        const int64_t top = std::min(m_updateRect.y, rect.y);
        const int64_t right =
            std::max(int64_t(m_updateRect.x) + m_updateRect.width, int64_t(rect.x) + rect.width);
        const int64_t bottom =
            std::max(int64_t(m_updateRect.y) + m_updateRect.height, int64_t(rect.y) + rect.height);
        m_updateRect =
            RectT<int32_t>(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top));
    }
    m_updatePending = true;
}

void OSWindow::InvalidateAll()
{
    m_updateRect = GetClientRect();
    m_updatePending = true;
}

VXRESULT OSWindow::Redraw()
{
    InvalidateAll();
    // Inside a paint the update waits for the next cycle instead of entering the drawing again.
    if (!m_painting)
        PaintIfPending();
    return S_OK;
}

int32_t OSWindow::GetMouseButtons()
{
    // The buttons as the events told them: polling the window system later would miss fast clicks.
    return m_trackedButtons;
}

PointT<int32_t> OSWindow::GetCursorPos()
{
    return m_lastPointer;
}

intptr_t OSWindow::SetCursor(intptr_t cursor)
{
    const intptr_t previous = g_currentCursor;
    if (cursor != g_currentCursor)
    {
        g_currentCursor = cursor;
        // 0 is the cursor nobody set: putting it back shows the window system's own cursor again
        // (a wait cursor that ends before any control chose a cursor).
        if (Platform::IDisplayServices* display = Platform::GetDisplayServices())
            display->SetCursor(reinterpret_cast<Platform::CursorHandle>(cursor));
    }
    return previous;
}

VXRESULT OSWindow::EndModal(int32_t result)
{
    if (m_modal)
    {
        m_modalResult = result;
        m_modalEnded = true;
        m_modal = false;
        return S_OK;
    }
    if (m_windows)
        m_windows->DestroyWindow(this);
    return S_OK;
}

bool OSWindow::FocusNextWindow(bool backward)
{
    return m_windows && m_windows->FocusNextWindow(this, backward);
}

} // namespace VX
