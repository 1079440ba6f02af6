#!/bin/bash
# The gallery's text page as a user drives it under Xvfb: types in any language with xdotool,
# selects with the mouse, copies into another program (the clipboard peer) and pastes back from
# it, holds the up-down's button, pastes several lines into a one-line box, types past a box's
# width (the end of the text must show, also after End and Shift+End, and its start once it is
# shrunk again; the up-down's number too after a too long one), and goes with Tab and
# Shift+Tab through every control and round, opening the checked combo box from the keyboard.
# Usage: TextRoundTrip.sh <build folder> <clipboard peer> [screenshot folder] (default
# <build>/gallery/text-scenario)
set -euo pipefail
build=$1
peer=$2
shots=${3:-${build}/gallery/text-scenario}
for tool in Xvfb xdotool xwd; do
  command -v "${tool}" >/dev/null || { echo "${tool} is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/window-lib.sh
source "${here}/../../scripts/window-lib.sh"
mkdir -p "${shots}"
fw_window_init "${build}"
fw_gallery_open "${build}" text
shoot() { [ -z "${shots}" ] || fw_shoot "${shots}/$1.png"; }
shoot text-start

typed='Grüße 日本 😀'
fw_click 200 51
# xdotool maps a spare key to each letter the keyboard lacks only while it types that letter: the
# long delay lets the window read the letter before the key goes back.
xdotool type --delay 150 "${typed}"
xdotool key Return
fw_gallery_wait "textName NID_TEXTBOX_VALIDATED .*\\[${typed}\\]"
shoot text-typed

# clipboard_until <what> <test>: the peer reads the clipboard again until the test passes on its
# text (in got), within a step's bound (the window takes the copy keys in when it can).
clipboard_until() {
  local what=$1 test=$2
  fw_step=${what}
  fw_bound "${fw_step_seconds}"
  local end=$((SECONDS + fw_left)) said
  # What the peer says on stderr (a sanitizer's summary as well) is no part of the text it read.
  said=$(mktemp)
  while :; do
    got=$(timeout -k 5 "$((end > SECONDS ? end - SECONDS : 1))" "${peer}" get 2>"${said}" || true)
    "${test}" && { rm -f "${said}"; return 0; }
    [ ${SECONDS} -lt ${end} ] || break
    sleep 0.1
  done
  echo "FAILED: ${what}: the peer read '${got}' (after ${fw_left} s${fw_cut}); it said: $(cat "${said}")" >&2
  rm -f "${said}"
  exit 1
}
# Ctrl+A, Ctrl+C: another program reads the text.
xdotool key ctrl+a ctrl+c
is_typed() { [ "${got}" = "${typed}" ]; }
clipboard_until "the peer reads the copied text" is_typed

# A drag from the left of the text selects its start; the copy holds just that.
xdotool mousemove --window "${fw_window}" 163 51 mousedown 1 mousemove --window "${fw_window}" 180 51 \
  mousemove --window "${fw_window}" 196 51 mouseup 1
xdotool key ctrl+c
# A part of the text, its start: the whole text is what the clipboard held before.
is_start() { [ -n "${got}" ] && [ "${got}" != "${typed}" ] && [ "${typed:0:${#got}}" = "${got}" ]; }
clipboard_until "the dragged selection copies the text's start" is_start
shoot text-selected

# The clipboard peer offers the text given until its input closes. bash forgets a coprocess's pid
# and descriptors the moment it ends, so they are kept here.
peer_offer() {
  coproc PEER { "${peer}" set "$1"; }
  peer_pid=${PEER_PID}
  peer_in=${PEER[1]}
  read -r ready <&"${PEER[0]}"
  [ "${ready}" = ready ]
}
# Closes the peer's input and waits (at most 10 s) for it to end.
peer_release() {
  exec {peer_in}>&-
  local end=$((SECONDS + 10))
  while kill -0 "${peer_pid}" 2>/dev/null && [ ${SECONDS} -lt ${end} ]; do sleep 0.05; done
  fw_end "${peer_pid}"
}

# Another program's text pasted into the note.
peer_offer "from the peer © ü"
fw_click 200 87
xdotool key ctrl+v Return
fw_gallery_wait 'textNote NID_TEXTBOX_VALIDATED .*\[from the peer © ü\]'
shoot text-pasted
peer_release

# The up-down's up button held: the value steps up from 42.
fw_gallery_step 'numberCount NID_VALUE_CHANGE value=0\.4[4-9]' "holding the up button steps the value up" \
  mousemove --window "${fw_window}" 250 188 mousedown 1
xdotool mouseup 1
shoot text-stepped

# shellcheck source=tests/Gallery/scenario-lib.sh
source "${here}/scenario-lib.sh"

# Several lines pasted into the one-line note arrive as one line: breaks and tabs become spaces.
peer_offer "$(printf 'first\nsecond\r\nthird\ttab')"
fw_click 200 87
xdotool key ctrl+a ctrl+v Return
fw_gallery_wait 'textNote NID_TEXTBOX_VALIDATED .*\[first second third tab\]'
shoot text-pasted-lines
peer_release

# Typed past the width of the name box, the end of the text shows: 100 dots then 30 Ms, wider
# than the box each. Its text area is at (166, 42), 288 x 18: the Ms fill it with dark pixels, the
# dots hardly.
fw_click 200 51
xdotool key ctrl+a
xdotool type --delay 10 "$(printf '.%.0s' $(seq 1 100))$(printf 'M%.0s' $(seq 1 30))"
xdotool key Return
fw_gallery_wait 'textName NID_TEXTBOX_VALIDATED .*\[\.{100}M{30}\]'
shoot text-typed-long
expect_count "${shots}/text-typed-long.png" dark "typed past the width, the end of the text shows" 'n > 400' 166,42,288,18
for step in "Home:start:n < 200" "End:end:n > 400" "Home:start again:n < 200"; do
  IFS=: read -r key what condition <<<"${step}"
  xdotool key "${key}"
  expect_count "${shots}/text-${key}.png" dark "${key} shows the ${what}" "${condition}" 166,42,288,18
done
# Shift+End selects to the end and shows it: the Ms drawn light on the selection.
xdotool key shift+End
expect_count "${shots}/text-shift-end.png" light "Shift+End shows the end, selected" 'n > 1000' 166,42,288,18

# Tab from the first control through every one of the page and round again, then back.
for control in textNote textBox buttonApply checkedDecks comboColour comboSource textBox textName; do
  expect_focus Tab "${control}"
done
for control in textBox comboSource comboColour checkedDecks buttonApply textBox textNote textName; do
  expect_focus shift+Tab "${control}"
done
# The keys that open a combo box open the checked one; Escape gives the focus back.
for control in textBox comboSource comboColour checkedDecks; do
  expect_focus shift+Tab "${control}"
done
for key in Down space Return; do
  expect_focus "${key}" listBox
  expect_focus Escape checkedDecks
done

# A long text shrunk to its first five letters (Shift+Left 60 times, Delete) shows them, not an
# empty box scrolled past its end.
fw_click 200 51
xdotool key ctrl+a
xdotool type --delay 10 "typing a long text in the name box, far past its right edge, then"
xdotool key --delay 20 $(printf 'shift+Left %.0s' $(seq 1 60)) Delete Return
fw_gallery_wait 'textName NID_TEXTBOX_VALIDATED .*\[typin\]'
shoot text-shrunk
expect_count "${shots}/text-shrunk.png" dark "the shrunk text shows from its start" 'n > 40' 166,42,40,18
# The up-down's box: 100, then 21 nines after it are taken back to 100, which shows.
fw_click 200 195
xdotool key ctrl+a
xdotool type --delay 20 100
xdotool key Return End
xdotool type --delay 20 "$(printf '9%.0s' $(seq 1 21))"
xdotool key Return
fw_gallery_wait 'numberCount NID_TEXTBOX_VALIDATED .*\[100\]'
shoot text-count-capped
expect_count "${shots}/text-count-capped.png" dark "the capped count shows" 'n > 25' 162,184,40,22

# An open combo box list is left with Tab and Shift+Tab for the controls beside the combo box, and
# Alt+F4 ends the program with the list open as it does anywhere (no window manager takes it here).
fw_gallery_step 'gallery: focus listBox$' "a click opens the checked combo box" \
  mousemove --window "${fw_window}" 270 326 click 1
expect_focus Escape checkedDecks
expect_focus Tab comboColour
expect_focus Down listBox
expect_focus Tab comboSource
expect_focus shift+Tab comboColour
expect_focus Down listBox
expect_focus shift+Tab checkedDecks
expect_focus Tab comboColour
expect_focus Down listBox
# The window may be gone before the key's release is sent: xdotool's complaint is no failure.
xdotool key --window "${fw_window}" alt+F4 2>/dev/null || true
for _ in $(seq 100); do
  kill -0 "${fw_app}" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "${fw_app}" 2>/dev/null; then
  echo "FAILED: Alt+F4 with the combo box's list open left the program running" >&2
  fw_failures=$((fw_failures + 1))
else
  echo "ok: Alt+F4 with the combo box's list open ended the program"
fi

fw_gallery_close
[ "${fw_failures}" -eq 0 ]
echo "text page: typed, selected, copied, pasted and stepped; long text, several lines and Tab"
