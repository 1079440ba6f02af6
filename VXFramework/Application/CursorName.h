#pragma once

#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The framework's cursor names.
namespace CursorName
{
extern const StringT<char16_t, char> Arrow;       // "UI_CURSOR_ARROW"
extern const StringT<char16_t, char> IBeam;       // "UI_CURSOR_IBEAM"
extern const StringT<char16_t, char> Wait;        // "UI_CURSOR_WAIT"
extern const StringT<char16_t, char> Cross;       // "UI_CURSOR_CROSS"
extern const StringT<char16_t, char> UpArrow;     // "UI_CURSOR_UP_ARROW"
extern const StringT<char16_t, char> SizeAll;     // "UI_CURSOR_SIZE_ALL"
extern const StringT<char16_t, char> SizeNWSE;    // "UI_CURSOR_SIZE_NWSE"
extern const StringT<char16_t, char> SizeNESW;    // "UI_CURSOR_SIZE_NESW"
extern const StringT<char16_t, char> SizeWE;      // "UI_CURSOR_SIZE_WE"
extern const StringT<char16_t, char> SizeNS;      // "UI_CURSOR_SIZE_NS"
extern const StringT<char16_t, char> NoDrop;      // "UI_CURSOR_NO_DROP"
extern const StringT<char16_t, char> Hand;        // "UI_CURSOR_HAND"
extern const StringT<char16_t, char> AppStarting; // "UI_CURSOR_APP_STARTING"
extern const StringT<char16_t, char> Help;        // "UI_CURSOR_HELP"
// The application's own cursors; the framework shows the arrow for them.
extern const StringT<char16_t, char> DropMove;
extern const StringT<char16_t, char> DropCopy;
extern const StringT<char16_t, char> SplitV;
extern const StringT<char16_t, char> SplitH;
extern const StringT<char16_t, char> Rotate;
extern const StringT<char16_t, char> Mag;
extern const StringT<char16_t, char> MagPlus;
extern const StringT<char16_t, char> MagMinus;
} // namespace CursorName

// The name windows and controls fall back to: "UI_CURSOR_ARROW".
extern const StringT<char16_t, char> DefaultCursorName;

// The system cursor of a name (the same constant or an equal text); the arrow for any other name.
Platform::SystemCursor SystemCursorFromName(const StringT<char16_t, char>& name);

// The cursor of a name, as the application object gives it (null without application object).
Platform::CursorHandle GetCursorByName(const StringT<char16_t, char>& name);

} // namespace VX
