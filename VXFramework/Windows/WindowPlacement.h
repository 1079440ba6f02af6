#pragma once

#include "VXFramework/ControlBase/Skin/LayoutDescriptor.h"
#include "VXFramework/Utilities/Graphics/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace VX
{

// The frame a window gets from its control's layout: whether the user may size it, and whether it
// may be maximised (the main window only).
struct WindowFrame
{
    bool resizable = false;
    bool maximizable = false;
};

// The resizable rule: no minimum at all, or a minimum that differs from the maximum, makes a
// window resizable, unless all four limits are relative to other controls.
bool IsResizableLayout(const LLayoutDescriptor& layout);
// The main window's frame: resizable by the rule; maximisable when moreover it has no absolute
// and no relative maximum size.
WindowFrame MainWindowFrame(const LLayoutDescriptor& layout);

// The main window's stored placement: its client rectangle on the screen and its state. Stored as
// one line of text ("x y width height state", state 0 normal, 1 minimised, 2 maximised).
struct WindowPlacement
{
    enum State : int32_t
    {
        Normal = 0,
        Minimized = 1,
        Maximized = 2,
    };
    RectT<int32_t> rect;
    int32_t state = Normal;

    std::string Format() const;
    // Nothing for a text that is not exactly such a record, or whose size is not 1 to 100000
    // pixels, whose position is beyond a million pixels or whose state is unknown.
    static std::optional<WindowPlacement> Parse(const std::string& text);
};

// The placement record on disk, kept like the settings: read and written only in a folder that
// nobody but this user and root can change (OpenStorageFolder of Platform/Trust/TrustedFolders.h,
// the settings' check: from / down, links only of this user or root; folders above it may be
// sticky), never through a link, only as a regular file of at most MaxPlacementRecordBytes. The
// record is written to a temporary file made afresh (never an existing name) and put in place
// with a rename; a write that fails removes it.
inline constexpr size_t MaxPlacementRecordBytes = 4096;
// The record's text; nothing when there is none or it may not be trusted.
std::optional<std::string> ReadPlacementRecord(const std::string& path);
// With makeFolders, missing folders on the way are made for this user alone (0700).
bool WritePlacementRecord(const std::string& path, const std::string& text, bool makeFolders);

// Keeps a window rectangle on the desktop: a side larger than the desktop's is cut to it, a
// negative position moves to 0 (the desktop's edge), and a window reaching past the right or
// bottom edge moves back until it ends there.
RectT<int32_t> KeepOnDesktop(const RectT<int32_t>& rect, const RectT<int32_t>& desktop);
// Moves a window into the work area without sizing it: left, top, then right and bottom edges, so
// that a window larger than the area ends aligned to its right and bottom.
RectT<int32_t> MoveIntoWorkArea(const RectT<int32_t>& rect, const RectT<int32_t>& area);

} // namespace VX
