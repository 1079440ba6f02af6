#pragma once

#include "VXFramework/Platform/DisplayServices.h"
#include "VXFramework/Utilities/Storage/String.h"

namespace VX
{

// The framework's cursor names.
namespace CursorName
{
extern const String Arrow;       // "UI_CURSOR_ARROW"
extern const String IBeam;       // "UI_CURSOR_IBEAM"
extern const String Wait;        // "UI_CURSOR_WAIT"
extern const String Cross;       // "UI_CURSOR_CROSS"
extern const String UpArrow;     // "UI_CURSOR_UP_ARROW"
extern const String SizeAll;     // "UI_CURSOR_SIZE_ALL"
extern const String SizeNWSE;    // "UI_CURSOR_SIZE_NWSE"
extern const String SizeNESW;    // "UI_CURSOR_SIZE_NESW"
extern const String SizeWE;      // "UI_CURSOR_SIZE_WE"
extern const String SizeNS;      // "UI_CURSOR_SIZE_NS"
extern const String NoDrop;      // "UI_CURSOR_NO_DROP"
extern const String Hand;        // "UI_CURSOR_HAND"
extern const String AppStarting; // "UI_CURSOR_APP_STARTING"
extern const String Help;        // "UI_CURSOR_HELP"
// The application's own cursors; the framework shows the arrow for them.
extern const String DropMove;
extern const String DropCopy;
extern const String SplitV;
extern const String SplitH;
extern const String Rotate;
extern const String Mag;
extern const String MagPlus;
extern const String MagMinus;
} // namespace CursorName

// The name windows and controls fall back to: "UI_CURSOR_ARROW".
extern const String DefaultCursorName;

// The system cursor of a name (the same constant or an equal text); the arrow for any other name.
Platform::SystemCursor SystemCursorFromName(const String& name);

// The cursor of a name, as the application object gives it (null without application object).
Platform::CursorHandle GetCursorByName(const String& name);

} // namespace VX
