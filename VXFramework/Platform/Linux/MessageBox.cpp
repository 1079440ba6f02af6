#include "VXFramework/Platform/MessageBox.h"

#include "VXFramework/Platform/EventSource.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace VX::Platform
{

namespace
{

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

std::string Utf8(const String& text)
{
    return std::string(text.ToUTF8().GetData());
}

int32_t DefaultAnswer(uint32_t style)
{
    switch (style & 0xF)
    {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

int32_t ToStderr(const String& text, const String& caption, uint32_t style)
{
    const std::string line = FormatMessageBoxText(text, caption);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return DefaultAnswer(style);
}

} // namespace

bool HasDisplay()
{
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

std::string FormatMessageBoxText(const String& text, const String& caption)
{
    std::string line = Utf8(caption);
    if (!line.empty())
        line += ": ";
    line += Utf8(text);
    line += '\n';
    return line;
}

int32_t ShowMessageBox(const String& text, const String& caption, uint32_t style, void* owner)
{
    if (!HasDisplay())
        return ToStderr(text, caption, style);

    const std::string textUtf8 = Utf8(text);
    const std::string captionUtf8 = Utf8(caption);

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & 0xF0)
    {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }

    std::vector<SDL_MessageBoxButtonData> buttons;
    const Uint32 enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (style & 0xF)
    {
    case MB_OKCANCEL:
        buttons = {{enter, IDOK, "OK"}, {escape, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{enter, IDYES, "Yes"}, {escape, IDNO, "No"}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{enter, IDYES, "Yes"}, {0, IDNO, "No"}, {escape, IDCANCEL, "Cancel"}};
        break;
    default:
        buttons = {{enter | escape, IDOK, "OK"}};
        break;
    }

    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = static_cast<SDL_Window*>(owner);
    data.title = captionUtf8.c_str();
    data.message = textUtf8.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    // Input meant for our windows while the box is up is dropped when it closes.
    const ModalDialogScope modal;
    if (SDL_ShowMessageBox(&data, &answer) != 0)
        return ToStderr(text, caption, style);
    // Closing the box without a button counts as its escape answer.
    if (answer < 0)
        return buttons.size() == 1 ? IDOK : IDCANCEL;
    return answer;
}

} // namespace VX::Platform
