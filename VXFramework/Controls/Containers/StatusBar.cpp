#include "VXFramework/Controls/Containers/StatusBar.h"

#include "VXFramework/ControlBase/Control/ControlServices.h"
#include "VXFramework/ControlBase/RootWindow/RootWindow.h"
#include "VXFramework/Controls/Label.h"
#include "VXFramework/ObjectBase/Exception.h"
#include "VXFramework/ObjectBase/StringObject.h"

#include <limits>

namespace VX
{

LStatusBar::LStatusBar(const RCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LStatusBar::~LStatusBar() = default;

VXRESULT LStatusBar::SetStatusText(const String& text)
{
    RCPtr<LControl> self(this);
    // Texts posted before this one must not replace it at the next idle pass.
    Process(false);
    if (m_label)
        m_label->SetText(text);
    if (const RCPtr<LRootWindow> window = GetRootWindow())
        window->InvalidateAll();
    return S_OK;
}

VXRESULT LStatusBar::PostStatusText(const String& text)
{
    return Post(LNotification::Create(Nid::SetStatusText, NewStringObject(text)));
}

Handled LStatusBar::OnSetStatusText(const ConstRCPtr<LNotificationDistributor>&,
                                    const ConstRCPtr<LNotification>& notification)
{
    const auto* text = notification ? dynamic_cast<const LStringObject*>(notification->data.Get()) : nullptr;
    if (text && m_label)
        m_label->SetText(*text);
    return Handled::Yes;
}

void LStatusBar::OnIdle()
{
    Process(false);
}

VXRESULT LStatusBar::Initialize()
{
    const VXRESULT result = LControl::Initialize();
    if (FAILED(result))
        return result;
    m_label = RequirePart<LLabel>(String(u"label1"), VX_FUNCTION);
    LNotificationHandler<LStatusBar>& level = CreateLevel(this);
    try
    {
        // Only the latest of the texts posted between two idle passes is shown.
        Require(level.AddHandler(&LStatusBar::OnSetStatusText, this, Nid::SetStatusText,
                                 LNotificationDistributor::LatestOnly),
                VX_FUNCTION);
    }
    catch (const FailedResultException&)
    {
        return E_FAIL;
    }
    // What is posted to the queue is distributed by the bar itself (an internal reference of the
    // bar, which the queue's shut-down gives back once). A second Initialize keeps the first.
    if (!GetDistributor())
        SetDistributor(this);
    // The bar takes every idle pass, but never wakes the loop itself: only a posted text needs a
    // pass, and the post wakes the loop.
    if (!m_idleRequested)
    {
        m_idleRequested = true;
        SetIdleWakeTime(std::numeric_limits<double>::infinity());
    }
    m_defaultText = m_label->GetString(String(u"LABEL"));
    return result;
}

VXRESULT LStatusBar::ApplyCreateParams()
{
    const VXRESULT result = LControl::ApplyCreateParams();
    SetNotFocusable(true);
    return result;
}

VXRESULT LStatusBar::ReleaseInternalReferences()
{
    Shutdown();
    return LControl::ReleaseInternalReferences();
}

RCPtr<LStatusBar> FindStatusBar()
{
    const RCPtr<LRootWindow> window = LControlServices::Get().GetFirstRootWindow();
    if (!window || !window->GetRootControl())
        return nullptr;
    return window->GetRootControl()->FindPart<LStatusBar>(String(u"statusBar"));
}

} // namespace VX
