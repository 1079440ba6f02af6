#pragma once

#include "VXFramework/ObjectBase/RefCountedObject.h"
#include "VXFramework/ObjectBase/Result.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// A window's status line as the application object sees it (the control layer's status bar is
// one). User-interface thread only: threads other than that one reach it through
// LFrameworkApp::SetStatusText, never directly.
class IStatusTextTarget : public virtual LRefCountedObject
{
public:
    // Shows the text now (texts posted before it are shown first, so none replaces it later).
    virtual VXRESULT SetStatusText(const String& text) = 0;
    // Shows the text at the target's next idle pass; of several, only the latest.
    virtual VXRESULT PostStatusText(const String& text) = 0;
    // The target's own text (its default), which a refresh shows again.
    virtual String GetStatusText() const = 0;
};

} // namespace VX
