#pragma once

#include "VXFramework/Application/Clipboard.h"
#include "VXFramework/ObjectBase/RCPtr.h"

namespace VX
{

// The clipboard the text controls copy to and paste from: the one installed here (a test's, over
// a clipboard of its own), else the application's. User-interface thread only.
class TextClipboard
{
public:
    static void Install(const RCPtr<LClipboard>& clipboard);
    static RCPtr<LClipboard> Get();
};

} // namespace VX
