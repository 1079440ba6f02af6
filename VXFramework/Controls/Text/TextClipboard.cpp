/*
 * Keeps one process-wide clipboard slot that Install fills; Get hands back that one, else the
 * application's, else an empty pointer.
 */
#include "VXFramework/Controls/Text/TextClipboard.h"

#include "VXFramework/Application/FrameworkApp.h"

namespace VX
{

namespace
{
RCPtr<LClipboard>& Installed()
{
    static RCPtr<LClipboard> clipboard;
    return clipboard;
}
} // namespace

void TextClipboard::Install(const RCPtr<LClipboard>& clipboard)
{
    Installed() = clipboard;
}

RCPtr<LClipboard> TextClipboard::Get()
{
    // An installed clipboard always wins over the application's.
    if (Installed())
        return Installed();
    return LFrameworkApp::Instance ? LFrameworkApp::Instance->GetClipboard() : RCPtr<LClipboard>();
}

} // namespace VX
