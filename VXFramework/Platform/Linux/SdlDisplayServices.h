#pragma once

#include <SDL.h>

#include <vector>

#include "VXFramework/Platform/DisplayServices.h"

namespace VX::Platform
{

// Screen, pointer, keyboard and cursor services on SDL. The system cursors are made once and kept
// for the life of the video system.
class SdlDisplayServices : public IDisplayServices
{
public:
    SdlDisplayServices() = default;
    SdlDisplayServices(const SdlDisplayServices&) = delete;
    SdlDisplayServices& operator=(const SdlDisplayServices&) = delete;
    ~SdlDisplayServices() override;

    bool GetWorkArea(ScreenRect& area) override;
    bool GetCursorPos(int32_t& x, int32_t& y) override;
    bool SetCursorPos(int32_t x, int32_t y) override;
    int32_t ShowCursor(bool show) override;
    CursorHandle GetSystemCursor(SystemCursor cursor) override;
    CursorHandle CreateImageCursor(const PixelImage& image, int32_t hotX, int32_t hotY) override;
    CursorHandle SetCursor(CursorHandle cursor) override;
    CursorHandle GetCurrentCursor() override { return m_current; }
    void GetKeyState(int32_t virtualKey, bool& down, bool& toggled) override;

    // The SDL cursor each system cursor is made from.
    static SDL_SystemCursor ToSdlCursor(SystemCursor cursor);

private:
    static constexpr int CursorCount = int(SystemCursor::Help) + 1;
    SDL_Cursor* m_cursors[CursorCount] = {};
    std::vector<SDL_Cursor*> m_imageCursors;
    CursorHandle m_current = nullptr;
    int32_t m_displayCounter = 0;
};

} // namespace VX::Platform
