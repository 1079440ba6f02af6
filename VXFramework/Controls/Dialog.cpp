/*
 * Implements the dialog's cancellable close sequence and routes the window close box into it with
 * result 2.
 */
#include "VXFramework/Controls/Dialog.h"

#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/CancelArgs.h"
#include "VXFramework/Notification/Notification.h"

namespace VX
{

LDialog::LDialog(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LDialog::~LDialog() = default;

void LDialog::Close(int32_t result)
{
    // A listener may drop the last outside reference to the dialog while it is asked.
    RCPtr<LControl> self(this);
    // Stored before the listeners are asked, so they can read it through GetCloseResult; a
    // cancelled close still leaves it set.
    m_closeResult = result;
    RCPtr<LCancelArgs> args = LCancelArgs::Create();
    Distribute(LNotification::Create(Nid::DialogClosing, args));
    if (args->cancel)
        return;
    RequestWindowClose(m_closeResult);
    Distribute(LNotification::Create(Nid::DialogClosed));
    OnClosed();
}

bool LDialog::HandleWindowCloseBox()
{
    Close(2);
    return true;
}

void LDialog::RequestWindowClose(int32_t result)
{
    // The parent's root window when there is a parent, else the dialog's own.
    RCPtr<LRootWindow> window = GetParent() ? GetParent()->GetRootWindow() : GetRootWindow();
    if (window)
        window->RequestClose(result);
}

} // namespace VX
