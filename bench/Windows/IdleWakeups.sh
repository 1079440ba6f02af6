#!/bin/bash
# How often an idle window wakes: each page of the control gallery under Xvfb, left alone for a few
# seconds (the text page with the caret in its first box, where it blinks), and the context switches
# of its user-interface thread counted from /proc (each is one return from the loop's wait, give or
# take the window system's own). Prints wake-ups per second per page against the goal: at most 5 on
# a page whose controls do not animate (the values page feeds its meters on every pass).
# Usage: bench/Windows/IdleWakeups.sh <build folder> [seconds per page, default 4]
set -euo pipefail
build=$1
seconds=${2:-4}
goal=5
for tool in Xvfb xdotool xwd; do
  command -v "${tool}" >/dev/null || { echo "${tool} is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/window-lib.sh
source "${here}/../../scripts/window-lib.sh"
fw_window_init "${build}"

switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/task/$1/status"
}

printf '%-12s %10s  %s\n' page "wakes/s" verdict
for page in $("${build}/tests/Gallery/vx_control_gallery" --list); do
  fw_gallery_open "${build}" "${page}"
  # The text page's caret blinks in its first box; a click puts it there.
  [ "${page}" = text ] && fw_click 200 51
  # The pointer leaves the window, so no hover or tool tip is pending.
  xdotool mousemove 1000 760
  sleep 1
  before=$(switches "${fw_app}")
  sleep "${seconds}"
  after=$(switches "${fw_app}")
  rate=$(awk -v a="${after}" -v b="${before}" -v s="${seconds}" 'BEGIN { printf "%.1f", (a - b) / s }')
  verdict=$(awk -v r="${rate}" -v g="${goal}" 'BEGIN { print (r <= g ? "ok" : "over") }')
  [ "${page}" = values ] && verdict="${verdict} (its meters run)"
  printf '%-12s %10s  %s (goal <= %s)\n' "${page}" "${rate}" "${verdict}" "${goal}"
  fw_gallery_close
done
