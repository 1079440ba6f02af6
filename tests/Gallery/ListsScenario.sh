#!/usr/bin/env bash
# The lists page driven as a user does, under Xvfb: click, Shift+click, Ctrl+click, the wheel, a
# drag of the scroll bar's thumb, the arrow keys, Return, Home and End on the list of 1,000 items, a
# tick in the checked list, and the drop-down list opened, hovered and clicked, chosen from with the
# keys (either choice leaving the focus with its button), and closed by a click elsewhere, Escape
# and Tab. Each step waits for the line the gallery prints for it and checks the selection it
# reports; the screenshots are kept for a look.
#
#   ListsScenario.sh <build folder> [screenshot folder]   (default <build>/gallery/lists-scenario)
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-${build}/gallery/lists-scenario}
cd "$(dirname "$0")/../.."
mkdir -p "${shots}"
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"
# shellcheck source=tests/Gallery/scenario-lib.sh
source tests/Gallery/scenario-lib.sh
fw_gallery_open "${build}" lists


w=${fw_window}
# list1000 is at (16, 30), 290 x 200, with a one-pixel frame; rows are 20 pixels: row r's middle
# is at y = 41 + 20 r. Its scroll bar is the right 14 pixels.
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=2 caret=2' "click selects item 2" \
  mousemove --window "$w" 100 81 click 1
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=2,3,4,5 caret=5' "Shift+click extends to item 5" \
  mousemove --window "$w" 100 141 keydown shift click 1 keyup shift
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=2,3,4,5,7 caret=7' "Ctrl+click adds item 7" \
  mousemove --window "$w" 100 181 keydown ctrl click 1 keyup ctrl
fw_shoot "${shots}/1-click-shift-ctrl.png"
# Three turns of the wheel down, then a click on the top row: the item it shows now.
xdotool mousemove --window "$w" 100 120 click 5 click 5 click 5
expect_settled "${shots}/2-wheel.png" "the wheel turned (a picture for a look)"
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=3 caret=3' "after the wheel the top row shows item 3" \
  mousemove --window "$w" 100 41 click 1
# The 14-pixel thumb sits at the top of the channel, which runs from y 45 (below the 14-pixel arrow)
# to y 214 (above the other). Pressed 5 pixels into it and moved down in steps, it follows the
# pointer pixel for pixel; dragged past the end it stops against the lower arrow, and stays there.
# thumb_fill <png>: the first and last y of the thumb's fill (it is drawn 2 pixels inside its rect)
# in the bar's column.
thumb_fill() {
  python3 - "$1" 298 45 214 <<'PY'
import sys
sys.path.insert(0, "tests/Gallery")
from PngPixels import read
path, x, top, bottom = sys.argv[1], *map(int, sys.argv[2:])
rows, bpp = read(path)
channel = tuple(rows[bottom][x * bpp:x * bpp + 3])
fill = [y for y in range(top, bottom + 1) if tuple(rows[y][x * bpp:x * bpp + 3]) != channel]
print(f"{fill[0]} {fill[-1]}" if fill else "none")
PY
}
thumb_at() {
  local got
  got=$(thumb_fill "$1")
  [ "${got}" = "$2" ] || { echo "the thumb's fill spans y ${got}, not $2"; return 1; }
}
moves=()
for y in 60 70 80 90 100 110 120 130 140 150; do moves+=(mousemove --window "$w" 298 "${y}"); done
xdotool mousemove --window "$w" 298 50 mousedown 1 "${moves[@]}"
expect_shot "${shots}/3-thumb-dragging.png" "the thumb follows the pointer 100 pixels down" \
  thumb_at "${shots}/3-thumb-dragging.png" "147 156"
moves=()
for y in 200 250 300 350; do moves+=(mousemove --window "$w" 298 "${y}"); done
xdotool "${moves[@]}"
expect_shot "${shots}/3-thumb-past-the-end.png" "dragged past the end the thumb reaches the lower arrow" \
  thumb_at "${shots}/3-thumb-past-the-end.png" "203 212"
xdotool mouseup 1 mousemove --window "$w" 600 450
expect_shot "${shots}/3-thumb-dragged.png" "released, the thumb stays at the end" \
  thumb_at "${shots}/3-thumb-dragged.png" "203 212"
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=99[0-9] caret=99[0-9]' "after the drag the rows show the last items" \
  mousemove --window "$w" 100 41 click 1
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=99[2-9] caret=99[2-9]' "Down moves the caret" \
  key --window "$w" Down
fw_gallery_step 'list1000 NID_ITEM_ACTIVATED .*caret=99[2-9]' "Return activates the caret's item" \
  key --window "$w" Return
fw_shoot "${shots}/4-keys.png"
# Home and End scroll the list through its bar (the caret stays): the top row shows the first item,
# then the first of the last full page.
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=0 caret=0' "after Home the top row shows item 0" \
  key --window "$w" Home mousemove --window "$w" 100 41 click 1
fw_gallery_step 'list1000 NID_SELECTION_CHANGE .*selected=991 caret=991' "after End the top row shows item 991" \
  key --window "$w" End mousemove --window "$w" 100 41 click 1
fw_shoot "${shots}/4-home-end.png"
# The checked list at (330, 30): the check box of row 1 is at (342, 61).
fw_gallery_step 'checkedList NID_ITEM_CHECK_CHANGE .*Index = 1, Data =  Value = 1.000000.*selected=1 caret=1 checked=1' \
  "a tick checks and selects item 1" mousemove --window "$w" 342 61 click 1
fw_shoot "${shots}/5-checked.png"
# focus_stays_with_button <log line> <what>: since that line of the gallery's log the keyboard focus
# went back to the drop-down's button last, and never to the list of 1,000 items.
focus_stays_with_button() {
  local moves
  moves=$(tail -n +"$(($1 + 1))" "${fw_work}/log" | sed -n 's/^gallery: focus //p' | tr '\n' ' ')
  case "${moves}" in
    *list1000*) echo "FAILED: $2: the focus went to list1000 (focus moves: ${moves})" >&2; fw_failures=$((fw_failures + 1)) ;;
    *"buttonShowDropDown ") echo "ok: $2" ;;
    *) echo "FAILED: $2: the focus did not end on the button (focus moves: ${moves})" >&2; fw_failures=$((fw_failures + 1)) ;;
  esac
}
# focus_shown <png> <what>: the button's focus frame shows (white at its left edge, (18, 282)) and
# the big list's does not (its frame at (16, 100) is not the accent colour).
focus_seen() {
  local button list
  button=$(python3 tests/Gallery/PngPixels.py "$1" 18,282)
  list=$(python3 tests/Gallery/PngPixels.py "$1" 16,100)
  [ "${button}" = ffffff ] && [ "${list}" != 2a7fc4 ] ||
    { echo "the button's edge is ${button} (ffffff when focused), the big list's frame ${list} (2a7fc4 when focused)"; return 1; }
}
focus_shown() {
  expect_shot "$1" "$2" focus_seen "$1"
}
# The drop-down list opens under its button; the pointer selects, a click activates and hides it.
# A choice leaves the focus with the button, as Escape does.
fw_gallery_step 'buttonShowDropDown NID_LEFT_CLICK' "the button shows the drop-down list" mousemove --window "$w" 150 282 click 1
xdotool mousemove --window "$w" 100 330
expect_settled "${shots}/6-drop-down-hover.png" "the pointer over the drop-down list (a picture for a look)"
chose=$(wc -l <"${fw_work}/log")
fw_gallery_step 'dropDownList NID_ITEM_ACTIVATED .*selected=2 caret=2' "a click in the drop-down list activates item 2" \
  mousemove --window "$w" 100 350 click 1
focus_stays_with_button "${chose}" "after the click's choice the focus is the button's"
focus_shown "${shots}/7-drop-down-chosen.png" "the button shows the focus after the click's choice"
# The open drop-down list takes the keys: Down moves, Return chooses and hides it.
chose=$(wc -l <"${fw_work}/log")
fw_gallery_step 'dropDownList NID_ITEM_ACTIVATED .*selected=4 caret=4' "Down, Down and Return choose item 4" \
  mousemove --window "$w" 150 282 click 1 mousemove --window "$w" 400 460 key --window "$w" Down Down Return
focus_stays_with_button "${chose}" "after Return's choice the focus is the button's"
focus_shown "${shots}/8-drop-down-keys.png" "the button shows the focus after Return's choice"
# The button holds the keys: Tab goes on to the control after it.
fw_gallery_step 'gallery: focus iconList$' "Tab after the choice goes on from the button" key --window "$w" Tab
# The list's place (100, 350) shows the page again once the list is closed: as after the choice.
closed_seen() {
  local here chosen
  here=$(python3 tests/Gallery/PngPixels.py "$1" 100,350)
  chosen=$(python3 tests/Gallery/PngPixels.py "${shots}/7-drop-down-chosen.png" 100,350)
  [ "${here}" = "${chosen}" ] || { echo "(100, 350) is ${here}, not the page's ${chosen}"; return 1; }
}
drop_down_closed() {
  expect_shot "$1" "$2" closed_seen "$1"
}
drop_down_closed "${shots}/8-drop-down-keys.png" "Return closed the list"
# A click elsewhere closes it; so does Escape, which gives the focus back to its button; Tab and
# Shift+Tab leave it for the controls beside the button.
fw_gallery_step 'buttonShowDropDown NID_LEFT_CLICK' "the button shows the list" mousemove --window "$w" 150 282 click 1
fw_gallery_step 'gallery: focus list1000$' "a click on the big list moves the focus there" mousemove --window "$w" 100 41 click 1
drop_down_closed "${shots}/9-drop-down-click-elsewhere.png" "a click elsewhere closed the list"
fw_gallery_step 'buttonShowDropDown NID_LEFT_CLICK' "the button shows the list" mousemove --window "$w" 150 282 click 1
fw_gallery_step 'gallery: focus buttonShowDropDown$' "Escape gives the focus back to the button" key --window "$w" Escape
drop_down_closed "${shots}/10-drop-down-escape.png" "Escape closed the list"
fw_gallery_step 'buttonShowDropDown NID_LEFT_CLICK' "the button shows the list" mousemove --window "$w" 150 282 click 1
fw_gallery_step 'gallery: focus iconList$' "Tab leaves the list for the control after the button" key --window "$w" Tab
fw_gallery_step 'buttonShowDropDown NID_LEFT_CLICK' "the button shows the list" mousemove --window "$w" 150 282 click 1
fw_gallery_step 'gallery: focus checkedList$' "Shift+Tab leaves it for the control before the button" \
  key --window "$w" shift+Tab
drop_down_closed "${shots}/11-drop-down-tab.png" "Tab closed the list"
fw_gallery_close
# Under the sanitizers, what they found goes to the gallery's output.
if grep -q -E 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log"; then
  echo "FAILED: a sanitizer reported:" >&2
  grep -E -A20 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log" >&2 || true
  fw_failures=$((fw_failures + 1))
fi
echo "screenshots in ${shots}"
[ "${fw_failures}" -eq 0 ]
