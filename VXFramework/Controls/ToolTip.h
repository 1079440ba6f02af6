#pragma once

#include "VXFramework/ControlBase/Control/Control.h"
#include "VXFramework/ControlBase/RootWindow/ToolTipBox.h"

#include <cstdint>

namespace VX
{

// The short-lived box of text near the pointer ("Framework.ToolTip"). Its owner creates it as a
// child, sets the text and places it; it shows itself after a wait (at once when another tip on view
// went less than 50 ms ago), 20 pixels below the pointer and inside the window, and takes itself
// away after five seconds. A dismissed tip leaves its parent at the parent's next idle pass.
class LToolTip : public LControl, public IToolTipBox
{
public:
    enum ShowState : int32_t
    {
        StateNone = 0,
        StateWaiting = 1,
        StateShown = 2,
    };

    static constexpr uint32_t ShowDelayMs = 500;
    static constexpr uint32_t ShowTimeMs = 5000;
    static constexpr uint32_t QuickFollowMs = 50;

    LToolTip(const RCPtr<LControl>& parent, const String& name);
    ~LToolTip() override;

    VXRESULT PlaceAtCursor() override;
    VXRESULT Dismiss() override;
    void MoveToCursor();

    int32_t GetShowState() const { return m_showState; }
    // The millisecond reading of the last dismissal of a tip that was on view (process-wide).
    static uint32_t GetLastDismissTime();
    static void SetLastDismissTime(uint32_t time);

    bool IsTransparentAt(const PointT<int32_t>& point) const override;
    void OnIdle() override;
    VXRESULT ApplyCreateParams() override;
    VXRESULT PostInitialize() override;

private:
    int32_t m_showState = StateNone;
    uint32_t m_stateTime = 0;
    bool m_dismissed = false;
};

} // namespace VX
