#pragma once

#include "VXFramework/ControlBase/Control/Control.h"

#include <cstdint>

namespace VX
{

// The top-level control of a window that closes with a result. Closing first asks the dialog's
// listeners ("NID_DIALOG_CLOSING" with an LCancelArgs any of them may cancel); only then the root
// window is asked to end with the result, "NID_DIALOG_CLOSED" goes out and OnClosed runs.
class LDialog : public LControl
{
public:
    LDialog(const RCPtr<LControl>& parent, const String& name);
    ~LDialog() override;

    void Close(int32_t result);
    int32_t GetCloseResult() const { return m_closeResult; }
    // Runs after a close that nobody cancelled.
    virtual void OnClosed() {}
    // The close box of the dialog's window (not the application's first): Close with result 2.
    bool HandleWindowCloseBox() override;

protected:
    // Asks the window to end with the result; the answer is not used.
    virtual void RequestWindowClose(int32_t result);

private:
    int32_t m_closeResult = 0;
};

} // namespace VX
