#pragma once

#include <cstdint>

namespace VX
{

// The numbers the window's input road and the controls pass for the pointer. They are plain
// enums over int32_t: the values are those stored in parameters and compared against, so an
// integer from a parameter still compares with them.

// What happened to a button (the root window's ProcessMouseButton).
enum MouseAction : int32_t
{
    MousePress = 0,
    MouseRelease = 1,
    MouseDoubleClick = 2,
};

// A button, as LMouseButtonParam::button holds it; the buttons still down are a mask of them.
enum MouseButton : int32_t
{
    MouseButtonNone = 0,
    MouseButtonLeft = 1,
    MouseButtonMiddle = 2,
    MouseButtonRight = 4,
};

// What a drag of a left press does (SetDragMode).
enum DragMode : int32_t
{
    DragNone = 0,
    DragAndDrop = 1,
    DragMove = 2,
    DragMoveScrolling = 3,
    DragSize = 4,
    DragSizeScrolling = 5,
    DragScrollContent = 6,
};

// The edit commands the clipboard hands to the focused edit target.
enum EditOperation : int32_t
{
    EditDelete = 0,
    EditCut = 1,
    EditCopy = 2,
    EditPaste = 3,
};

} // namespace VX
