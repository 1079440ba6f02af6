#!/usr/bin/env bash
# Four controls driven as a user does, under Xvfb, each on its page: the overlay button over the
# basic page's picture (its band lights under the pointer, a click is one click), the text page's
# combo box with icons (a click and the keys choose; the box shows the chosen item's icon) and its
# combo box to type in (a typed text chooses ignoring case, the arrow opens the list, a text that
# names no item chooses none), and the containers page's horizontal splitter (dragged, it moves the
# boundary between the upper and the lower pane and stops where a pane would get too small). Each
# step waits for the line the gallery prints for it; the screenshots' pixels show the rest.
#
#   OverlayCombosSplitterScenario.sh <build folder> [screenshot folder] [renderer]
#                                  (default <build>/gallery/overlay-combos-splitter-scenario, cairo)
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-${build}/gallery/overlay-combos-splitter-scenario}
renderer=${3:-cairo}
here=$(cd "$(dirname "$0")" && pwd)
cd "${here}/../.."
mkdir -p "${shots}"
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"
# shellcheck source=tests/Gallery/scenario-lib.sh
source "${here}/scenario-lib.sh"

# Rests the pointer where no control changes under it (the checks after it poll the window's picture).
rest() {
  xdotool mousemove --window "${w}" 630 470
}
# A held press at (x0, y0) moved through (x1, y1) to (x2, y2) and let go there: drag x0 y0 x1 y1 x2 y2.
drag() {
  xdotool mousemove --window "${w}" "$1" "$2" mousedown --window "${w}" 1
  sleep 0.2
  xdotool mousemove --window "${w}" "$3" "$4"
  sleep 0.1
  xdotool mousemove --window "${w}" "$5" "$6"
  sleep 0.2
  xdotool mouseup --window "${w}" 1
}
# The count of the gallery's lines matching since the page opened.
count_lines() {
  grep -c -E "$1" "${fw_work}/log" || true
}
failed() {
  echo "FAILED: $*" >&2
  fw_failures=$((fw_failures + 1))
}
# Gallery lines left by a sanitizer build.
check_sanitizers() {
  if grep -q -E 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log"; then
    echo "FAILED: a sanitizer reported:" >&2
    grep -E -A20 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log" >&2 || true
    fw_failures=$((fw_failures + 1))
  fi
}

overlay_button() {
  fw_gallery_open "${build}" basic --renderer "${renderer}"
  w=${fw_window}
  fw_gallery_wait 'gallery: shown basic'
  # The picture at (332, 258), 280 x 112; its band the last 24 rows, the text in its middle.
  rest
  expect_pixels "${shots}/overlay-1-normal.png" "at rest the band is dark and the picture shows through above it" \
    'max(p[0]) < 60 and p[1] != p[2]' 340,360 420,290 560,300
  xdotool mousemove --window "${w}" 470 300
  expect_pixels "${shots}/overlay-2-hover.png" "under the pointer the band is blue" \
    'p[0][2] > p[0][0] + 80 and p[0][2] > 150' 340,360
  fw_gallery_step 'gallery: overlayButton NID_LEFT_CLICK' "a click on the picture is the overlay button's" \
    click --window "${w}" 1
  xdotool mousemove --window "${w}" 470 160
  expect_pixels "${shots}/overlay-3-left.png" "once the pointer has left, the band is dark again" \
    'max(p[0]) < 60' 340,360
  # The band went dark on a move after the click: the window has taken in the whole click.
  [ "$(count_lines 'overlayButton NID_LEFT_CLICK')" = 1 ] || failed "one click gave $(count_lines 'overlayButton NID_LEFT_CLICK') click lines"
  # Beside the picture (the scroll view's edge, the page) nothing is the overlay button's; the
  # click on UPDATE FIRMWARE (at 16, 34) after it says the window has taken that click in.
  xdotool mousemove --window "${w}" 620 300 click 1
  fw_gallery_step 'buttonPrimary NID_LEFT_CLICK' "a click on UPDATE FIRMWARE after the click beside the picture" \
    mousemove --window "${w}" 86 50 click 1
  [ "$(count_lines 'overlayButton NID_LEFT_CLICK')" = 1 ] ||
    failed "after a click beside the picture the overlay button told $(count_lines 'overlayButton NID_LEFT_CLICK') clicks, not 1"
  check_sanitizers
  fw_gallery_close
}

combos() {
  fw_gallery_open "${build}" text --renderer "${renderer}"
  w=${fw_window}
  fw_gallery_wait 'gallery: shown text'
  # The combo box with icons at (400, 316), 224 x 26; the chosen item's icon at (413, 329).
  rest
  expect_pixels "${shots}/combos-1-start.png" "the first item's icon (blue) shows in the box" \
    'p[0][2] > p[0][0] + 80' 413,329
  fw_gallery_step 'gallery: focus listBox' "a click on the box opens its list" \
    mousemove --window "${w}" 560 329 click 1
  rest
  # The list below the box from y 342: rows of 20 pixels, each with its icon at x 411.
  expect_pixels "${shots}/combos-2-open.png" "the open list shows each item's icon" \
    'p[0][2] > p[0][0] + 80 and p[1][1] > p[1][0] + 60 and p[2][0] > p[2][2] + 80' 411,353 411,373 411,393
  fw_gallery_step 'comboSource NID_SELECTION_CHANGE .*chosen=2 text=Sampler' "a click on Sampler chooses it" \
    mousemove --window "${w}" 520 393 click 1
  rest
  expect_pixels "${shots}/combos-3-sampler.png" "the box shows Sampler's icon (orange) and the list is closed" \
    'p[0][0] > p[0][2] + 80 and p[0][1] > 100 and p[1] == p[2]' 413,329 411,373 411,353
  fw_gallery_step 'gallery: focus listBox' "Down opens the list" key --window "${w}" Down
  fw_gallery_step 'comboSource NID_SELECTION_CHANGE .*chosen=3 text=Microphone' "Down and Return choose the next item" \
    key --window "${w}" Down Return
  rest
  expect_pixels "${shots}/combos-4-microphone.png" "the box shows Microphone's icon (red)" \
    'p[0][0] > p[0][1] + 80 and p[0][0] > p[0][2] + 80' 413,329

  # The combo box to type in at (400, 400): its text box on the left, the arrow in the last 24 pixels.
  expect_count "${shots}/combos-4-microphone.png" dark "the typing box shows its first item" 'n > 20' 404,404,190,18
  fw_gallery_step 'gallery: focus textBox' "a click on the typing box puts the caret in it" \
    mousemove --window "${w}" 500 413 click 1
  xdotool key --window "${w}" End shift+Home
  sleep 0.2
  xdotool type --window "${w}" --delay 60 booth
  fw_gallery_step 'comboOutput NID_TEXTBOX_VALIDATED .*chosen=1 text=Booth' "typed booth and Return choose Booth" \
    key --window "${w}" Return
  [ "$(count_lines 'comboOutput NID_SELECTION_CHANGE .*chosen=1 text=Booth')" = 1 ] || failed "choosing Booth was not told once"
  fw_gallery_step 'gallery: focus listBox' "a click on the arrow opens the list" \
    mousemove --window "${w}" 612 413 click 1
  rest
  # Near the page's bottom the list opens upwards, its bottom at the box's top (rows of 20 pixels
  # from y 299): Booth's row lit.
  expect_pixels "${shots}/combos-5-typed-open.png" "the list opens above the box, Booth selected" \
    'p[1][2] > p[1][0] + 80 and p[0] == p[2] and p[0] != p[1]' 560,309 560,329 560,349
  fw_gallery_step 'comboOutput NID_SELECTION_CHANGE .*chosen=2 text=Headphones' "a click on Headphones chooses it" \
    mousemove --window "${w}" 560 349 click 1
  fw_gallery_step 'textBox NID_LEFT_CLICK' "a click in the text box again" \
    mousemove --window "${w}" 500 413 click 1
  xdotool key --window "${w}" End shift+Home
  sleep 0.2
  xdotool type --window "${w}" --delay 60 desk
  fw_gallery_step 'comboOutput NID_TEXTBOX_VALIDATED .*chosen=-1' "a text that names no item chooses none" \
    key --window "${w}" Return
  rest
  expect_settled "${shots}/combos-6-none.png" "no item chosen (a picture for a look)"
  # Tab leaves the typing box for the first control, Shift+Tab comes back to it.
  expect_focus Tab textName
  expect_focus shift+Tab textBox
  check_sanitizers
  fw_gallery_close
}

splitter() {
  fw_gallery_open "${build}" containers --renderer "${renderer}"
  w=${fw_window}
  fw_gallery_wait 'gallery: shown containers'
  # The right pane from x 479; the horizontal splitter's rows 131 to 136; the panes' client from
  # y 35 to 233, each at least 40 high.
  local bar='p[0] == p[1] and p[0] != p[2] and p[2] == p[3]'
  rest
  expect_pixels "${shots}/splitter-1-start.png" "the splitter lies between the panes at y 131" "${bar}" \
    550,131 550,136 550,129 550,138
  drag 550 133 550 150 550 173
  rest
  expect_pixels "${shots}/splitter-2-dragged.png" "dragged 40 pixels down, the splitter lies at y 171, its old place the upper pane's" \
    "${bar} and p[4] == p[2] and p[5] == p[2]" 550,171 550,176 550,169 550,178 550,133 550,100
  # Far down: it stops where the lower pane keeps its 40 pixels; far up, the upper pane.
  drag 550 173 550 300 550 420
  rest
  expect_pixels "${shots}/splitter-3-bottom.png" "dragged far down, it stops at y 187 with the lower pane 40 high" \
    "${bar}" 550,187 550,192 550,185 550,194
  expect_count "${shots}/splitter-3-bottom.png" light "the lower pane's label still shows" 'n > 10' 485,200,80,14
  drag 550 189 550 100 550 20
  rest
  expect_pixels "${shots}/splitter-4-top.png" "dragged far up, it stops at y 75 with the upper pane 40 high" \
    "${bar}" 550,75 550,80 550,73 550,82
  # The vertical splitter still moves the right pane and the horizontal one with it.
  drag 476 150 456 150 436 150
  rest
  expect_pixels "${shots}/splitter-5-both.png" "the horizontal splitter now starts 40 pixels further left" \
    'p[0] == p[1] and p[0] != p[2]' 442,77 550,77 442,90
  check_sanitizers
  fw_gallery_close
}

overlay_button
combos
splitter
echo "screenshots in ${shots}"
[ "${fw_failures}" -eq 0 ]
