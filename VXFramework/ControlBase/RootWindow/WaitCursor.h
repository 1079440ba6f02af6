#pragma once

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/ObjectBase/RCPtr.h"
#include "VXFramework/Utilities/Storage/String.h"

#include <cstdint>

namespace VX
{

// Shows the busy cursor on the application's active window (else its first) and a text in the
// status bar while a long call runs on the user-interface thread; both are put back when it goes.
// Nested ones put back in reverse order, each the cursor it found, so the busy cursor stays until
// the outermost ends. Without any window only the text is shown. User-interface thread only.
class LWaitCursor
{
public:
    explicit LWaitCursor(const String& title);
    ~LWaitCursor();
    LWaitCursor(const LWaitCursor&) = delete;
    LWaitCursor& operator=(const LWaitCursor&) = delete;

    // The window whose cursor was changed; null when there was none.
    const RCPtr<LRootWindow>& GetWindow() const { return m_window; }

private:
    intptr_t m_previousCursor = 0;
    RCPtr<LRootWindow> m_window;
};

} // namespace VX
