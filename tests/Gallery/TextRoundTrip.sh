#!/bin/bash
# The gallery's text page as a user drives it under Xvfb: types in any language with xdotool,
# selects with the mouse, copies into another program (the clipboard peer) and pastes back from
# it, and holds the up-down's button. Usage: TextRoundTrip.sh <build folder> <clipboard peer>
# [screenshot folder]
set -euo pipefail
build=$1
peer=$2
shots=${3:-}
for tool in Xvfb xdotool xwd; do
  command -v "${tool}" >/dev/null || { echo "${tool} is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/window-lib.sh
source "${here}/../../scripts/window-lib.sh"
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
fw_gallery_wait "textName NID_TEXTBOX_VALIDATED .*\\[${typed}\\]" 10
shoot text-typed

# Ctrl+A, Ctrl+C: another program reads the text.
xdotool key ctrl+a ctrl+c
sleep 0.3
got=$("${peer}" get)
[ "${got}" = "${typed}" ] || { echo "the peer read '${got}'" >&2; exit 1; }

# A drag from the left of the text selects its start; the copy holds just that.
xdotool mousemove --window "${fw_window}" 163 51 mousedown 1 mousemove --window "${fw_window}" 180 51 \
  mousemove --window "${fw_window}" 196 51 mouseup 1
sleep 0.2
shoot text-selected
xdotool key ctrl+c
sleep 0.3
part=$("${peer}" get)
case "${typed}" in
"${part}"?*) ;;
*) echo "the dragged selection copied '${part}'" >&2; exit 1 ;;
esac
[ -n "${part}" ] || { echo "the drag selected nothing" >&2; exit 1; }

# Another program's text pasted into the note.
coproc PEER { "${peer}" set "from the peer © ü"; }
read -r ready <&"${PEER[0]}"
[ "${ready}" = ready ]
fw_click 200 87
xdotool key ctrl+v Return
fw_gallery_wait 'textNote NID_TEXTBOX_VALIDATED .*\[from the peer © ü\]' 10
shoot text-pasted
exec {PEER[1]}>&-
wait "${PEER_PID}" 2>/dev/null || true

# The up-down's up button held: the value steps up from 42.
xdotool mousemove --window "${fw_window}" 250 188 mousedown 1
sleep 1.5
xdotool mouseup 1
fw_gallery_wait 'numberCount NID_VALUE_CHANGE value=0\.4[4-9]' 10
shoot text-stepped

fw_gallery_close
echo "text page: typed, selected, copied, pasted and stepped"
