#pragma once

#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Platform/NativeWindow.h"
#include "VXFramework/Utilities/Graphics/Point.h"
#include "VXFramework/Utilities/Graphics/Rect.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// What a root window needs of its native window. The window road implements it over the
// platform's native window; tests use a fake. A root window may have none.
class IWindowOSServices
{
public:
    virtual ~IWindowOSServices() = default;

    virtual bool IsActive() = 0;
    virtual bool HasFocus() = 0;
    virtual void SetFocus() = 0;
    // The client area's size (x and y 0).
    virtual RectT<int32_t> GetClientRect() = 0;
    // Screen position of a client point.
    virtual PointT<int32_t> ClientToScreen(const PointT<int32_t>& point) = 0;
    virtual PointT<int32_t> ScreenToClient(const PointT<int32_t>& point) = 0;
    // Moves and sizes the client area (screen coordinates).
    virtual void SetClientRect(const RectT<int32_t>& rect) = 0;
    virtual void SetTitle(const String& title) = 0;
    // Asks for a paint of the rectangle (client coordinates).
    virtual void InvalidateRect(const RectT<int32_t>& rect) = 0;
    virtual void InvalidateAll() = 0;
    // Paints the pending update now.
    virtual VXRESULT Redraw() = 0;
    // The buttons down (1 left, 2 middle, 4 right) and the pointer in client coordinates.
    virtual int32_t GetMouseButtons() = 0;
    virtual PointT<int32_t> GetCursorPos() = 0;
    // The previous cursor.
    virtual intptr_t SetCursor(intptr_t cursor) = 0;
    // A text entry of the window gains (true) or loses the keyboard focus: the window takes text
    // input (and its composition) only in between. Nothing by default.
    virtual void SetTextInputFocus(bool, intptr_t) {}

    // ===== Window road (the window layer's native window) =====
    // True while the window runs its own modal loop.
    virtual bool IsModal() { return false; }
    // Ends the window with the result: a modal window's loop ends, any other window closes.
    virtual VXRESULT EndModal(int32_t) { return E_NOTIMPL; }
    // Tab at the top of a window: gives the keyboard focus to the application's next window (the
    // previous one when backward), wrapping at both ends, unless it has it already. False when
    // this is the application's only window.
    virtual bool FocusNextWindow(bool) { return false; }
    // The native window (null without one): the owner of file dialogs and message boxes.
    virtual Platform::INativeWindow* GetHandle() { return nullptr; }
    // ===== end of window road =====
};

} // namespace VX
