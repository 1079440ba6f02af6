#pragma once

namespace MainMenuNid
{

// The ids the main screen's menu items send (the string table gives them to the items).
inline constexpr const char16_t* FileSelect = u"NID_MENU_FILE_SELECT";
inline constexpr const char16_t* FileExit = u"NID_MENU_FILE_EXIT_REQ";
inline constexpr const char16_t* AllowDowngrade = u"NID_MENU_OPTIONS_ALLOW_DOWNGRADE";

} // namespace MainMenuNid
