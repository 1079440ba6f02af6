#pragma once

#include "VXFramework/Application/StatusTextTarget.h"
#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/Notification/NotificationQueue.h"

namespace VX
{

class LLabel;

// One line of status text in the label child "label1" ("Framework.StatusBar"), which the skin must
// give it. A text set on the user-interface thread shows at once; a posted one shows at the bar's
// next idle pass, where of several posted in between only the latest shows. The bar is its own
// notification queue, drained by its idle request. Its default text is the label's "LABEL" string
// at creation. Never focusable.
//
// The application reaches it through LFrameworkApp::SetStatusText; other threads post there, into
// the application's own queue, never to the bar itself (see FindStatusBar).
class LStatusBar : public LControl, public LNotificationQueue, public IStatusTextTarget
{
public:
    LStatusBar(const RCPtr<LControl>& parent, const String& name);
    ~LStatusBar() override;

    // User-interface thread: texts posted earlier show first, then this one, and the whole
    // window is repainted. 0.
    VXRESULT SetStatusText(const String& text) override;
    // Posts the text into the bar's queue: 0, or the queue's failure (E_FAIL once the bar let go
    // of its tree). A thread other than the user-interface one must hold the bar while it posts.
    VXRESULT PostStatusText(const String& text) override;
    // The default text (not the one on view).
    String GetStatusText() const override { return m_defaultText; }
    const RCPtr<LLabel>& GetLabel() const { return m_label; }

    // "NID_SET_STATUS_TEXT": the label shows the text the notification carries. Handled::Yes.
    Handled OnSetStatusText(const ConstRCPtr<LNotificationDistributor>& sender,
                            const ConstRCPtr<LNotification>& notification);

    void OnIdle() override;
    VXRESULT Initialize() override;
    VXRESULT ApplyCreateParams() override;
    VXRESULT ReleaseInternalReferences() override;

private:
    RCPtr<LLabel> m_label;
    String m_defaultText;
    bool m_idleRequested = false;
};

// The status bar of the first root window: the direct child "statusBar" of its top control when
// that is a status bar, else null. User-interface thread only.
RCPtr<LStatusBar> FindStatusBar();

} // namespace VX
