#pragma once

#include "VXFramework/Notification/NotificationNids.h"

namespace VX::Nid
{

// The notification ids the application layer sends or hears by name. The texts are the ids
// themselves (hot-key bindings and skins name some of them).

// The application's requests.
inline constexpr const char16_t* AppExitRequest = u"NID_APP_EXIT_REQ";

// Edit requests (the clipboard hears them from the application center).
inline constexpr const char16_t* EditCutRequest = u"NID_EDIT_CUT_REQ";
inline constexpr const char16_t* EditCopyRequest = u"NID_EDIT_COPY_REQ";
inline constexpr const char16_t* EditPasteRequest = u"NID_EDIT_PASTE_REQ";
inline constexpr const char16_t* EditDeleteRequest = u"NID_EDIT_DELETE_REQ";

// The status text the application posts to its status bars.
inline constexpr const char16_t* SetStatusText = u"NID_SET_STATUS_TEXT";

} // namespace VX::Nid
