#include "VXFramework/Platform/Linux/SdlClipboardBackend.h"

#include <SDL.h>

#include "VXFramework/Platform/Linux/SdlVideo.h"

namespace VX::Platform
{

IClipboardBackend* GetClipboardBackend()
{
    if (!EnsureSdlVideo())
        return nullptr;
    static SdlClipboardBackend backend;
    return &backend;
}

bool SdlClipboardBackend::SetText(const std::string& utf8)
{
    // The clipboard carries text up to its first zero, as every reader sees it.
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

bool SdlClipboardBackend::SetEmpty()
{
    return SDL_SetClipboardText("") == 0;
}

bool SdlClipboardBackend::HasText()
{
    return SDL_HasClipboardText() == SDL_TRUE;
}

bool SdlClipboardBackend::GetText(std::string& utf8)
{
    char* text = SDL_GetClipboardText();
    if (!text)
        return false;
    utf8 = text;
    SDL_free(text);
    return true;
}

} // namespace VX::Platform
