#pragma once

#include <cstdint>

#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// Message-box styles and answers, as the application's callers pass and read them.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr uint32_t MB_ICONINFORMATION = 0x40;

constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

namespace Platform
{

// True when a graphical display is reachable ($DISPLAY or $WAYLAND_DISPLAY set and not empty).
bool HasDisplay();

// Shows a modal message box over the owner window (a native window's handle; null: none) and
// returns the answer. Without a display, or when the box cannot be shown, the caption and text go
// to stderr and the default answer (the first button: IDOK or IDYES) comes back.
// The box's process (SDL forks one) ends when this process ends, however it ends, and keeps none of
// its locks or sockets. A termination signal while the box is up ends the box at once when
// SignalMayEndModalWait says so (Signals.h); the answer is then that of a box closed without a
// button (IDOK for a single button, else IDCANCEL), and the signal stays recorded for the loop.
int32_t ShowMessageBox(const String& text, const String& caption, uint32_t style, void* owner = nullptr);

// The text written to stderr when no box can be shown: "<caption>: <text>\n".
std::string FormatMessageBoxText(const String& text, const String& caption);

} // namespace Platform
} // namespace VX
