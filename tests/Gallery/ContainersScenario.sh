#!/usr/bin/env bash
# The containers page driven as a user does, under Xvfb: Tab and Shift+Tab through every control
# and back (each takes the focus once, none is an invisible stop), Return on a tab, the tree's rows
# scrolled by the wheel and by Page Down, Page Up, Home and End, a node opened by its box; the
# screenshots' pixels show the active tab, the tree's leaf, closed and open boxes and a ticked box
# on the selected row. Each step waits for the line the gallery prints for it.
#
#   ContainersScenario.sh <build folder> [screenshot folder]   (default <build>/gallery/containers-scenario)
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-${build}/gallery/containers-scenario}
here=$(cd "$(dirname "$0")" && pwd)
cd "${here}/../.."
mkdir -p "${shots}"
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"
fw_gallery_open "${build}" containers
w=${fw_window}
# shellcheck source=tests/Gallery/scenario-lib.sh
source "${here}/scenario-lib.sh"
fw_gallery_wait 'gallery: focus tabFirst$'

# Forwards through the page and round to the first tab again: the page holder and its page of
# labels are no stops; backwards the same way.
for control in tabSecond tabThird busyButton listboxNoScroll1 buttonColumnHeader1 buttonColumnHeader2 tabFirst; do
  expect_focus Tab "${control}"
done
for control in buttonColumnHeader2 buttonColumnHeader1 listboxNoScroll1 busyButton tabThird tabSecond tabFirst; do
  expect_focus shift+Tab "${control}"
done
fw_shoot "${shots}/1-tab-first.png"

# Return on the third tab shows its page, whose tree takes the focus; the tab looks active.
expect_focus Tab tabSecond
expect_focus Tab tabThird
fw_gallery_step 'gallery: focus tree$' "Return on the third tab focuses its tree" key --window "$w" Return
xdotool mousemove --window "$w" 600 400
# The tabs' middles: First at (63, 49), Third at (263, 49); the active one is blue, the others grey.
expect_pixels "${shots}/2-third-tab.png" "the third tab looks active, the first does not" \
  'p[0][2] > p[0][0] + 60 and abs(p[1][2] - p[1][0]) < 30' 263,40 63,40
expect_focus Tab busyButton
expect_focus shift+Tab tree

# The tree at (28, 106): rows of 20 pixels from y 108, row r's middle at y 118 + 20 r; 11 rows
# shown of 12 items (Deck B is closed), 6 at a time.
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=0 caret=0' "a click selects the top row" \
  mousemove --window "$w" 150 118 click 1
xdotool mousemove --window "$w" 600 400
# Boxes: Decks (open, selected row) at (34, 111), Deck A (open) at (48, 131), the leaves Jog wheel
# and Pitch fader show a dot at (67, 157) and no box, Deck B (closed) a box at (48, 191).
expect_pixels "${shots}/3-tree.png" "a leaf shows a dot, not a box" \
  'p[0] == p[2] and p[1] != p[2]' 62,151 68,158 58,158
expect_pixels "${shots}/3-tree.png" "a closed node shows an empty box" \
  'p[0] != p[2] and max(p[1]) < 40' 48,191 55,198 44,198
expect_pixels "${shots}/3-tree.png" "the open node on the selected row: a dark box with a light mark, not blue on blue" \
  'max(p[0]) < 40 and min(p[1]) > 200 and p[2][2] > p[2][0] + 60' 36,113 41,118 100,118

# The wheel, then a click on the top row: it shows the third row now.
xdotool mousemove --window "$w" 150 160 click 5 click 5
expect_settled "${shots}/4-wheel.png" "the wheel turned (a picture for a look)"
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=2 caret=2' "after two turns of the wheel the top row shows Jog wheel" \
  mousemove --window "$w" 150 118 click 1
# The page keys and Home and End scroll the rows (the caret stays where the click put it).
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=6 caret=6' "Page Down shows the last page, Mixer on top" \
  key --window "$w" Next mousemove --window "$w" 150 118 click 1
fw_shoot "${shots}/5-page-down.png"
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=0 caret=0' "Page Up shows the first page" \
  key --window "$w" Prior mousemove --window "$w" 150 118 click 1
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=6 caret=6' "End shows the last page" \
  key --window "$w" End mousemove --window "$w" 150 118 click 1
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=0 caret=0' "Home shows the first page" \
  key --window "$w" Home mousemove --window "$w" 150 118 click 1
fw_gallery_step 'tree NID_SELECTION_CHANGE .*selected=1 caret=1' "Down selects the next row" key --window "$w" Down
# Deck B's box (row 4) opens it: its Jog wheel shows below it.
fw_gallery_step 'tree NID_ITEM_CHECK_CHANGE .*Index = 4.*checked=0,1,4,6,8' "Deck B's box opens it" \
  mousemove --window "$w" 55 198 click 1
xdotool mousemove --window "$w" 600 400
expect_pixels "${shots}/6-opened.png" "the opened node's child is a leaf one level further in" \
  'p[0] != p[1]' 68,218 58,218

fw_gallery_close
if grep -q -E 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log"; then
  echo "FAILED: a sanitizer reported:" >&2
  grep -E -A20 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log" >&2 || true
  fw_failures=$((fw_failures + 1))
fi
echo "screenshots in ${shots}"
[ "${fw_failures}" -eq 0 ]
