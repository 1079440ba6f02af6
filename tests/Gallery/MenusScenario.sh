#!/usr/bin/env bash
# The menus page driven as a user does, under Xvfb: a title opened by a click, a row hovered, a
# submenu opened by resting on its entry and an entry chosen in it, a menu closed by a click
# elsewhere, by its title and by a right click (which opens the page's context menu), the open menu
# following the pointer to the next title but not to a disabled one, a disabled entry that cannot be
# chosen, a checked entry turned over, the keyboard, the combo menu outside the bar, a held press
# dragged from one title onto another, Escape and Tab in open menus, a press on a disabled title
# and the shortcuts of disabled entries. Each step
# waits for the line the gallery prints for it ("gallery: menu File open", "gallery: menu
# NID_GALLERY_RECENT_2 [entry 1]") and checks the pixels of the screenshot taken after it; the
# screenshots are kept for a look.
#
#   MenusScenario.sh <build folder> [screenshot folder]   (default <build>/gallery/menus-scenario)
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-${build}/gallery/menus-scenario}
cd "$(dirname "$0")/../.."
mkdir -p "${shots}"
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"
# shellcheck source=tests/Gallery/scenario-lib.sh
source tests/Gallery/scenario-lib.sh
fw_gallery_open "${build}" menus
w=${fw_window}

# pixel <png> <x> <y>: the colour there as rrggbb.
pixel() {
  python3 tests/Gallery/PngPixels.py "$1" "$2,$3"
}
# expect_pixel <png> <x> <y> <rrggbb> <what>: the window shows that colour there (polled).
pixel_is() {
  local got
  got=$(pixel "$1" "$2" "$3")
  [ "${got}" = "$4" ] || { echo "(${2}, ${3}) is ${got}, not $4"; return 1; }
}
expect_pixel() {
  expect_shot "$1" "$5" pixel_is "$1" "$2" "$3" "$4"
}
# expect_no_line <pattern> <what>: nothing the gallery printed so far matches.
expect_no_line() {
  if grep -q -E "$1" "${fw_work}/log"; then
    echo "FAILED: $2: the gallery printed '$(grep -E "$1" "${fw_work}/log" | head -n 1)'" >&2
    fw_failures=$((fw_failures + 1))
  else
    echo "ok: $2"
  fi
}
# The page's colours: its background, a menu's rows, the highlighted row, the check mark.
background=1b1f24
menu=242a31
highlight=2a7fc4
mark=3f9be4

# The bar is at (16, 28), its titles 56 x 22: File, Edit, View and Window (disabled) centred at
# x 44, 100, 156 and 212, y 39. File's menu hangs below File from y 50 in rows of 20: Open (middle
# at y 60), Recent files (80), a separator (100), Save automatically (120, checked), Print (140,
# disabled), a separator (160) and Exit (180). Recent files' submenu opens to its right at x 176.
fw_gallery_step 'menu File open' "a click on File opens its menu" mousemove --window "$w" 44 39 click 1
xdotool mousemove --window "$w" 100 60
expect_pixel "${shots}/1-file-open.png" 150 60 "${highlight}" "the row under the pointer is highlighted"
expect_pixel "${shots}/1-file-open.png" 150 80 "${menu}" "the other rows are the menu's"
expect_pixel "${shots}/1-file-open.png" 30 100 "${menu}" "a separator's row is the menu's beside its line"
expect_pixel "${shots}/1-file-open.png" 29 120 "${mark}" "Save automatically shows its check mark"
# Resting on Recent files opens its submenu after a quarter of a second.
xdotool mousemove --window "$w" 100 80
expect_pixel "${shots}/2-submenu.png" 312 80 "${menu}" "the submenu opened beside its entry"
expect_pixel "${shots}/2-submenu.png" 150 80 "${highlight}" "its entry stays highlighted"
fw_gallery_step 'menu NID_GALLERY_RECENT_2 \[entry 1\]' "a click in the submenu chooses its entry" \
  mousemove --window "$w" 220 80 mousemove --window "$w" 240 100 click 1
fw_gallery_then 'menu File closed'
expect_pixel "${shots}/3-chosen.png" 150 60 "${background}" "the choice closed the whole menu"
expect_pixel "${shots}/3-chosen.png" 312 80 "${background}" "submenu included"

# Closing: a click elsewhere, a second click on the title, a right click elsewhere.
fw_gallery_step 'menu File open' "File opens again" mousemove --window "$w" 44 39 click 1
fw_gallery_step 'menu File closed' "a click elsewhere closes it" mousemove --window "$w" 400 400 click 1
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
fw_gallery_step 'menu File closed' "a second click on File closes it" click 1
expect_pixel "${shots}/4-closed-by-title.png" 150 60 "${background}" "and it stays closed"
fw_gallery_step 'menu File open' "File opens" click 1
fw_gallery_step 'menu File closed' "a right click elsewhere closes it" mousemove --window "$w" 400 300 click 3
expect_pixel "${shots}/5-context-menu.png" 150 60 "${background}" "File's menu is gone"
expect_pixel "${shots}/5-context-menu.png" 460 320 "${menu}" "the page's context menu opened at the pointer"
fw_gallery_step 'menu NID_GALLERY_REFRESH ' "the context menu's entry is chosen" \
  mousemove --window "$w" 440 310 click 1

# The open menu follows the pointer to the next title, but not to a disabled one.
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
xdotool mousemove --window "$w" 212 39
expect_pixel "${shots}/6-disabled-title.png" 150 60 "${menu}" "File stays open over the disabled Window"
expect_pixel "${shots}/6-disabled-title.png" 200 60 "${background}" "Window's menu does not open"
fw_gallery_step 'menu Edit open' "moving onto Edit opens its menu" mousemove --window "$w" 100 39
fw_gallery_then 'menu File closed'
# Edit's rows from y 50: Cut (60), Copy (80), Paste (100, disabled).
xdotool mousemove --window "$w" 110 100 click 1
expect_pixel "${shots}/7-disabled-entry.png" 140 80 "${menu}" "a click on the disabled Paste leaves the menu open"
# Copy's line also says the menu stayed open: on the page below, the click would choose nothing.
fw_gallery_step 'menu NID_GALLERY_COPY ' "Copy is chosen" mousemove --window "$w" 110 80 click 1
expect_no_line 'NID_GALLERY_PASTE' "the disabled Paste was never chosen"

# The checked entry turns over, and its mark follows.
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
fw_gallery_step 'menu NID_GALLERY_AUTOSAVE .*checked=0' "Save automatically is turned off" \
  mousemove --window "$w" 100 120 click 1
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
xdotool mousemove --window "$w" 100 60
expect_pixel "${shots}/8-unchecked.png" 29 120 "${menu}" "its mark is gone"
fw_gallery_step 'menu File closed' "File closes" mousemove --window "$w" 44 39 click 1

# The keyboard in an open menu: Down moves through the entries, Right opens a submenu, Return chooses.
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
xdotool mousemove --window "$w" 400 20
fw_gallery_step 'menu NID_GALLERY_RECENT_1 \[entry 0\]' "Down, Right and Return choose in the submenu" \
  key --window "$w" Down Down Right Return
fw_gallery_then 'menu File closed'

# The combo menu outside the bar: its choice reaches the page.
fw_gallery_step 'menu Help open' "a click on Help opens its menu" mousemove --window "$w" 60 232 click 1
fw_shoot "${shots}/9-help.png"
fw_gallery_step 'menu NID_GALLERY_ABOUT ' "About the gallery is chosen" mousemove --window "$w" 60 254 click 1
fw_gallery_then 'menu Help closed'

# Dragging from one title onto another: the press on File is held into its menu and onto Edit,
# which opens in its place; the release over Copy chooses it.
fw_gallery_step 'menu File open' "a press on File opens its menu" mousemove --window "$w" 44 39 mousedown 1
xdotool mousemove --window "$w" 60 60
sleep 0.2
fw_gallery_step 'menu Edit open' "the held press dragged onto Edit opens Edit" mousemove --window "$w" 100 39
fw_gallery_then 'menu File closed'
xdotool mousemove --window "$w" 110 70
expect_pixel "${shots}/10-dragged-to-edit.png" 30 60 "${background}" "File's menu is gone"
expect_pixel "${shots}/10-dragged-to-edit.png" 140 60 "${menu}" "Edit's menu hangs below Edit"
fw_gallery_step 'menu NID_GALLERY_COPY ' "the release over Copy chooses it" mousemove --window "$w" 110 80 mouseup 1
fw_gallery_then 'menu Edit closed'
# And back: from Edit's menu onto File, released over Open.
fw_gallery_step 'menu Edit open' "a press on Edit opens its menu" mousemove --window "$w" 100 39 mousedown 1
xdotool mousemove --window "$w" 110 60
sleep 0.2
fw_gallery_step 'menu File open' "dragged back onto File, File opens" mousemove --window "$w" 44 39
fw_gallery_step 'menu NID_GALLERY_OPEN \[entry 0\]' "the release over Open chooses it" \
  mousemove --window "$w" 60 50 mousemove --window "$w" 60 60 mouseup 1
fw_gallery_then 'menu File closed'

# Escape closes any open menu: a title's, one with its submenu open, and the combo menu.
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
fw_gallery_step 'menu File closed' "Escape closes File's menu" key --window "$w" Escape
fw_gallery_step 'menu File open' "File opens" click 1
xdotool mousemove --window "$w" 400 20 key --window "$w" Down Down Right
expect_pixel "${shots}/11-submenu-by-keys.png" 312 80 "${highlight}" "Right opened the submenu, its first entry selected"
fw_gallery_step 'menu File closed' "Escape in the submenu closes the whole menu" key --window "$w" Escape
expect_pixel "${shots}/12-escape-submenu.png" 150 60 "${background}" "File's menu is gone"
expect_pixel "${shots}/12-escape-submenu.png" 312 80 "${background}" "the submenu too"
fw_gallery_step 'menu Help open' "Help opens" mousemove --window "$w" 60 232 click 1
fw_gallery_step 'menu Help closed' "Escape closes Help's menu" key --window "$w" Escape
# Tab and Shift+Tab leave an open menu rather than going round its rows.
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
fw_gallery_step 'menu File closed' "Tab closes File's menu" key --window "$w" Tab
fw_gallery_step 'menu Help open' "Help opens" mousemove --window "$w" 60 232 click 1
fw_gallery_step 'menu Help closed' "Shift+Tab closes Help's menu" key --window "$w" shift+Tab
# Tab leaves the page's context menu too, and Escape still dismisses it.
xdotool mousemove --window "$w" 400 300 click 3
expect_pixel "${shots}/14-context-open.png" 460 320 "${menu}" "a right click opens the context menu"
# Ctrl+O after the key: its line says the key was taken.
fw_gallery_step 'menu NID_GALLERY_OPEN \[' "Tab, then Ctrl+O" key --window "$w" Tab ctrl+o
expect_pixel "${shots}/15-context-tab.png" 460 320 "${background}" "Tab closed the context menu"
xdotool mousemove --window "$w" 400 300 click 3
expect_pixel "${shots}/16-context-again.png" 460 320 "${menu}" "a right click opens the context menu again"
fw_gallery_step 'menu NID_GALLERY_OPEN \[' "Escape, then Ctrl+O" key --window "$w" Escape ctrl+o
expect_pixel "${shots}/16-context-escape.png" 460 320 "${background}" "Escape closed the context menu"
# A press on the disabled Window title closes an open menu as a press anywhere else does.
fw_gallery_step 'menu File open' "File opens" mousemove --window "$w" 44 39 click 1
fw_gallery_step 'menu File closed' "a press on the disabled Window closes it" mousemove --window "$w" 212 39 click 1
expect_pixel "${shots}/13-disabled-title-press.png" 150 60 "${background}" "File's menu is gone"
expect_pixel "${shots}/13-disabled-title-press.png" 200 60 "${background}" "and Window's never opened"
# The shortcuts of the greyed Print and Paste run nothing; Open's runs.
fw_gallery_step 'menu NID_GALLERY_OPEN \[' "Ctrl+O runs Open after Ctrl+P and Ctrl+V" \
  mousemove --window "$w" 400 400 key --window "$w" ctrl+p ctrl+v ctrl+o
expect_no_line 'NID_GALLERY_PRINT' "the disabled Print's shortcut ran nothing"
expect_no_line 'NID_GALLERY_PASTE' "the disabled Paste's shortcut ran nothing"
expect_no_line 'menu Window' "the disabled Window's menu never opened"

fw_gallery_close
if [ "${fw_failures}" -ne 0 ]; then
  echo "${fw_failures} step(s) failed; screenshots in ${shots}" >&2
  exit 1
fi
echo "all steps passed; screenshots in ${shots}"
