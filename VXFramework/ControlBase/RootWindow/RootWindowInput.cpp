// Which control of a window receives each input event: capture, hit testing, focus, keys, and
// the window's close request.
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"

#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/Application/GlobalHotKeyManager.h"
#include "VXFramework/Application/KeyParam.h"
#include "VXFramework/Application/MouseButtonParam.h"
#include "VXFramework/Application/MouseWheelParam.h"
#include "VXFramework/Application/PointWithModifiersParam.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Platform/VirtualKeys.h"

#include <cmath>
#include <utility>

namespace VX
{

namespace
{

// The point in the control's own coordinates.
PointT<int32_t> LocalTo(const RCPtr<LControl>& control, const PointT<int32_t>& point)
{
    PointT<double> origin;
    control->GetWindowPosition(origin);
    return PointT<int32_t>(static_cast<int32_t>(std::lround(point.x - origin.x)),
                           static_cast<int32_t>(std::lround(point.y - origin.y)));
}

} // namespace

void LRootWindow::ProcessMouseMove(const PointT<int32_t>& point, int32_t modifiers, int32_t pointerIndex)
{
    if (!m_osWindow || !m_osWindow->IsActive())
        return;
    RCPtr<LRootWindow> self(this);
    PointT<int32_t> local;
    RCPtr<LControl> target;
    if (RCPtr<LControl> capture = m_captureControl)
    {
        // Only the hover bookkeeping: the move itself goes to the capture control.
        HitTest(local, point, true);
        target = capture;
        local = LocalTo(capture, point);
    }
    else
    {
        target = HitTest(local, point, true);
    }
    if (!target)
        return;
    RCPtr<LPointWithModifiersParam> param;
    LPointWithModifiersParam::Create(param, local.x, local.y, modifiers, pointerIndex);
    target->HandleMouseMove(param);
}

void LRootWindow::ProcessMouseButton(int32_t action, int32_t button, int32_t modifiers,
                                     const PointT<int32_t>& point, int32_t pointerIndex)
{
    // An inactive window takes no press; a release still reaches the control that holds the
    // capture, since the press was taken (a press can activate the window before the window system
    // says it is active, and the release would otherwise be lost with its click).
    if (!m_osWindow || (!m_osWindow->IsActive() && !(action == MouseRelease && m_captureControl)))
        return;
    RCPtr<LRootWindow> self(this);
    const PointT<int32_t> now = GetCursorPosition();
    if (now.x != point.x || now.y != point.y)
        ProcessMouseMove(point, modifiers, pointerIndex);
    HideToolTip();
    PointT<int32_t> local;
    RCPtr<LControl> target;
    if (action == MouseRelease)
    {
        // A release reaches only the control that holds the capture.
        target = m_captureControl;
        if (!target)
            return;
        local = LocalTo(target, point);
        const int32_t doubleClick = (m_doubleClickButtons & button) ? 1 : 0;
        m_doubleClickButtons &= ~button;
        RCPtr<LMouseButtonParam> param;
        LMouseButtonParam::Create(param, button, local.x, local.y, modifiers, doubleClick, GetMouseButtons(),
                                  pointerIndex);
        target->HandleMouseUp(param);
        return;
    }
    if (RCPtr<LControl> capture = m_captureControl)
    {
        target = capture;
        local = LocalTo(capture, point);
    }
    else
    {
        target = HitTest(local, point, true);
    }
    if (!target)
        return;
    const bool doubleClick = action == MouseDoubleClick;
    if (doubleClick)
        m_doubleClickButtons |= button;
    else
        m_doubleClickButtons &= ~button;
    RCPtr<LMouseButtonParam> param;
    LMouseButtonParam::Create(param, button, local.x, local.y, modifiers, doubleClick ? 1 : 0,
                              GetMouseButtons(), pointerIndex);
    target->HandleMouseDown(param);
}

void LRootWindow::ProcessMouseWheel(const PointT<int32_t>& point, int32_t modifiers, int32_t code)
{
    if (!m_osWindow || !m_osWindow->IsActive())
        return;
    RCPtr<LRootWindow> self(this);
    HideToolTip();
    PointT<int32_t> local;
    RCPtr<LControl> target = m_captureControl;
    if (!target)
        target = HitTest(local, point, true);
    if (!target)
        return;
    // The wheel's point stays in window coordinates.
    RCPtr<LMouseWheelParam> param;
    LMouseWheelParam::Create(param, point.x, point.y, modifiers, code);
    const bool vertical = code == WheelCode::Down || code == WheelCode::Up;
    InputUse answer = vertical ? target->HandleMouseWheel(param) : target->HandleMouseHWheel(param);
    if (answer == InputUse::NotUsed)
        if (RCPtr<LControl> focus = m_focusControl; focus && focus != target)
            answer = vertical ? focus->HandleMouseWheel(param) : focus->HandleMouseHWheel(param);
}

void LRootWindow::DispatchKey(const RCPtr<LKeyParam>& param)
{
    RCPtr<LRootWindow> self(this);
    HideToolTip();
    if (RCPtr<LControl> focus = m_focusControl)
    {
        focus->HandleKey(param);
        return;
    }
    // No control takes keys (the application may have chosen that no button should): the
    // window's shortcuts, then the application's, still answer, so Alt+F4 still asks to exit.
    if (!param)
        return;
    if (const RCPtr<LGlobalHotKeyManager>& keys = GetHotKeyManager();
        keys && keys->ProcessKey(param->key) != InputUse::NotUsed)
        return;
    if (LFrameworkApp* app = LFrameworkApp::Instance)
        if (const RCPtr<LGlobalHotKeyManager>& keys = app->GetHotKeyManager())
            keys->ProcessKey(param->key);
}

void LRootWindow::RestoreFocus()
{
    RCPtr<LRootWindow> self(this);
    // A window left with no control focused gets none back: the application chose that no key
    // should act (a button under the keys could end a run).
    if (!std::exchange(m_focusToRestore, true))
        return;
    RCPtr<LControl> last = m_lastFocusControl;
    if (!m_focusControl && last && last->GetRootWindow().Get() == this)
    {
        last->SetFocus(true);
        return;
    }
    if (RCPtr<LControl> root = m_rootControl)
        root->SetFocus(true);
}

void LRootWindow::OnFocusLost()
{
    RCPtr<LRootWindow> self(this);
    SetHoverControl(nullptr);
    m_focusToRestore = m_focusControl != nullptr;
    if (!m_focusToRestore)
        return;
    if (RCPtr<LControl> root = m_rootControl)
    {
        root->SetFocus(true);
        root->KillFocus();
    }
}

void LRootWindow::OnCaptureLost()
{
    RCPtr<LRootWindow> self(this);
    if (RCPtr<LControl> capture = m_captureControl)
        capture->EndCapture();
}

void LRootWindow::CloseRequest()
{
    // ----- core controls: a top-level control (a dialog) may answer the close box itself -----
    if (m_rootControl && RCPtr<LControl>(m_rootControl)->HandleWindowCloseBox())
        return;
    // ----- end core controls -----
    // Every other window ends with result 0.
    if (m_osWindow)
        RequestClose(0);
}

VXRESULT LRootWindow::RequestClose(int32_t result)
{
    if (!m_osWindow)
        return E_FAIL;
    m_closeResult = result;
    m_closeRequested = true;
    return S_OK;
}

bool LRootWindow::TakeCloseRequest(int32_t& result)
{
    if (!m_closeRequested || !m_osWindow)
        return false;
    m_closeRequested = false;
    result = m_closeResult;
    return true;
}

void LRootWindow::CycleFocus(const RCPtr<LKeyParam>& param)
{
    if (!m_osWindow || !m_osWindow->IsActive() || m_osWindow->IsModal() || !param)
        return;
    RCPtr<LRootWindow> self(this);
    const bool backward = (param->key.GetWord() & KeyCode::ShiftBit) != 0;
    // With several windows the window layer, which knows them all, moves to the next one.
    if (m_osWindow->FocusNextWindow(backward))
        return;
    // The only window: the focus wraps from the last focusable control to the first (Shift: the
    // other way).
    if (RCPtr<LControl> root = m_rootControl)
    {
        root->KillFocus();
        root->SetFocus(!backward);
    }
}

void LRootWindow::MoveFocusOn(const KeyCode& key, LControl* closed, LControl* from)
{
    RCPtr<LRootWindow> self(this);
    RCPtr<LKeyParam> param;
    // A key from the window (1): the one Ctrl+Tab builds (0) would climb out of the container at
    // its last control where a plain Tab wraps.
    LKeyParam::Create(param, key, 1);
    RCPtr<LControl> start = m_focusControl;
    for (const LControl* up = start.Get(); up && closed; up = up->GetParent().Get())
        if (up == closed)
        {
            start = RCPtr<LControl>(from);
            break;
        }
    if (!start)
        start = RCPtr<LControl>(from);
    const RCPtr<LControl> parent = start ? start->GetParent() : nullptr;
    if (!parent || start->GetRootWindow().Get() != this)
    {
        CycleFocus(param);
        return;
    }
    param->route.Add(RCPtr<LRefCountedObject>(static_cast<LRefCountedObject*>(start.Get())));
    parent->ProcessNavigationKey(param);
}

int32_t LRootWindow::GetModifierKeys()
{
    LFrameworkApp* app = LFrameworkApp::Instance;
    if (!app)
        return 0;
    int32_t mask = 0;
    bool down = false;
    bool toggled = false;
    if (SUCCEEDED(app->GetKeyState(VirtualKey::Control, down, toggled)) && down)
        mask |= 0x1;
    if (SUCCEEDED(app->GetKeyState(VirtualKey::Shift, down, toggled)) && down)
        mask |= 0x8;
    if (SUCCEEDED(app->GetKeyState(VirtualKey::Menu, down, toggled)) && down)
        mask |= 0x40;
    return mask;
}

const RCPtr<LGlobalHotKeyManager>& LRootWindow::GetHotKeyManager()
{
    if (!m_hotKeyManager)
        m_hotKeyManager = LGlobalHotKeyManager::Create(GetPostingReceiver());
    return m_hotKeyManager;
}

} // namespace VX
