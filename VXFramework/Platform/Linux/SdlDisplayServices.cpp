#include "VXFramework/Platform/Linux/SdlDisplayServices.h"

#include "VXFramework/Platform/Linux/SdlEventTranslation.h"
#include "VXFramework/Platform/Linux/SdlVideo.h"
#include "VXFramework/Platform/VirtualKeys.h"

namespace VX::Platform
{

IDisplayServices* GetDisplayServices()
{
    if (!EnsureSdlVideo())
        return nullptr;
    static SdlDisplayServices services;
    return &services;
}

SdlDisplayServices::~SdlDisplayServices()
{
    // At process exit the video system may be gone already; its shut-down freed the cursors.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    for (SDL_Cursor*& cursor : m_cursors)
    {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    for (SDL_Cursor* cursor : m_imageCursors)
        SDL_FreeCursor(cursor);
    m_imageCursors.clear();
}

SDL_SystemCursor SdlDisplayServices::ToSdlCursor(SystemCursor cursor)
{
    switch (cursor)
    {
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    // SDL has no up arrow and no help cursor: those show the arrow.
    case SystemCursor::UpArrow:
    case SystemCursor::Help:
    case SystemCursor::Arrow:
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

bool SdlDisplayServices::GetWorkArea(ScreenRect& area)
{
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0)
        return false;
    area = {r.x, r.y, r.w, r.h};
    return true;
}

bool SdlDisplayServices::GetCursorPos(int32_t& x, int32_t& y)
{
    int px = 0, py = 0;
    SDL_GetGlobalMouseState(&px, &py);
    x = px;
    y = py;
    return true;
}

bool SdlDisplayServices::SetCursorPos(int32_t x, int32_t y)
{
    return SDL_WarpMouseGlobal(x, y) == 0;
}

int32_t SdlDisplayServices::ShowCursor(bool show)
{
    m_displayCounter += show ? 1 : -1;
    SDL_ShowCursor(m_displayCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return m_displayCounter;
}

CursorHandle SdlDisplayServices::GetSystemCursor(SystemCursor cursor)
{
    const int index = int(cursor);
    if (index < 0 || index >= CursorCount)
        return nullptr;
    // Cursors that look alike share one SDL cursor, so equal looks give equal handles.
    const SDL_SystemCursor sdl = ToSdlCursor(cursor);
    for (int i = 0; i < CursorCount; ++i)
    {
        if (m_cursors[i] && ToSdlCursor(SystemCursor(i)) == sdl)
            return m_cursors[i];
    }
    m_cursors[index] = SDL_CreateSystemCursor(sdl);
    return m_cursors[index];
}

CursorHandle SdlDisplayServices::SetCursor(CursorHandle cursor)
{
    const CursorHandle previous = m_current;
    if (cursor != m_current)
    {
        SDL_SetCursor(cursor ? static_cast<SDL_Cursor*>(const_cast<void*>(cursor)) : SDL_GetDefaultCursor());
        m_current = cursor;
    }
    return previous;
}

void SdlDisplayServices::GetKeyState(int32_t virtualKey, bool& down, bool& toggled)
{
    down = false;
    toggled = false;
    const SDL_Keymod mod = SDL_GetModState();
    const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
    switch (virtualKey)
    {
    case VirtualKey::LButton:
        down = buttons & SDL_BUTTON_LMASK;
        return;
    case VirtualKey::MButton:
        down = buttons & SDL_BUTTON_MMASK;
        return;
    case VirtualKey::RButton:
        down = buttons & SDL_BUTTON_RMASK;
        return;
    case VirtualKey::Shift:
        down = mod & KMOD_SHIFT;
        return;
    case VirtualKey::LShift:
        down = mod & KMOD_LSHIFT;
        return;
    case VirtualKey::RShift:
        down = mod & KMOD_RSHIFT;
        return;
    case VirtualKey::Control:
        down = mod & KMOD_CTRL;
        return;
    case VirtualKey::LControl:
        down = mod & KMOD_LCTRL;
        return;
    case VirtualKey::RControl:
        down = mod & KMOD_RCTRL;
        return;
    case VirtualKey::Menu:
        down = mod & KMOD_ALT;
        return;
    case VirtualKey::LMenu:
        down = mod & KMOD_LALT;
        return;
    case VirtualKey::RMenu:
        down = mod & KMOD_RALT;
        return;
    case VirtualKey::LWin:
        down = mod & KMOD_LGUI;
        return;
    case VirtualKey::RWin:
        down = mod & KMOD_RGUI;
        return;
    case VirtualKey::Capital:
        toggled = mod & KMOD_CAPS;
        break;
    case VirtualKey::NumLock:
        toggled = mod & KMOD_NUM;
        break;
    case VirtualKey::Scroll:
        toggled = mod & KMOD_SCROLL;
        break;
    default:
        break;
    }
    // Any other key: down when a key that maps to it is held (known while a window of the
    // program has the keyboard).
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int scancode = 0; keys && scancode < count; ++scancode)
    {
        if (keys[scancode] && VirtualKeyFromSdl(SDL_GetKeyFromScancode(SDL_Scancode(scancode)),
                                                SDL_Scancode(scancode), uint16_t(mod)) == virtualKey)
        {
            down = true;
            return;
        }
    }
}

CursorHandle SdlDisplayServices::CreateImageCursor(const PixelImage& image, int32_t hotX, int32_t hotY)
{
    if (image.IsEmpty() || hotX < 0 || hotY < 0 || hotX >= image.width || hotY >= image.height ||
        !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    // The pixels are 0xAARRGGBB words, which is SDL's ARGB8888.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width,
                                           image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (cursor)
        m_imageCursors.push_back(cursor);
    return cursor;
}

} // namespace VX::Platform
