#include "VXFramework/ControlBase/RootWindow/WaitCursor.h"

#include "VXFramework/Application/CursorName.h"
#include "VXFramework/Application/FrameworkApp.h"
#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/WindowOSServices.h"

namespace VX
{

LWaitCursor::LWaitCursor(const String& title)
{
    // The active window when the user is in this program, else the first: the busy cursor shows
    // once the pointer comes back.
    LControlServices& services = LControlServices::Get();
    m_window = services.GetActiveRootWindow();
    if (m_window && !(m_window->GetOSWindow() && m_window->GetOSWindow()->IsActive()))
        m_window = services.GetFirstRootWindow();
    if (m_window)
        m_previousCursor =
            m_window->SetCursor(reinterpret_cast<intptr_t>(GetCursorByName(String(u"UI_CURSOR_WAIT"))));
    if (LFrameworkApp* app = LFrameworkApp::Instance)
    {
        app->SetStatusText(title, true);
        // The cursor and the text must show before the caller's work holds the thread.
        app->ProcessIdle(true);
    }
}

LWaitCursor::~LWaitCursor()
{
    // A destructor must not fail: a status text that cannot be rebuilt (short of memory) stays as it
    // is until the next refresh.
    try
    {
        if (m_window)
            m_window->SetCursor(m_previousCursor);
        if (LFrameworkApp* app = LFrameworkApp::Instance)
            app->RefreshStatusText(false);
    }
    catch (...)
    {
    }
}

} // namespace VX
