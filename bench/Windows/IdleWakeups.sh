#!/bin/bash
# How often an idle window wakes: each page of the control gallery under Xvfb, drawn by each renderer
# (cairo and OpenGL), left alone for a few seconds (the text page with the caret in its first box,
# where it blinks), and the context switches of every thread of the process counted from /proc (a
# thread of the renderer or of a library wakes the machine as the user-interface thread does). Prints
# wake-ups per second per page (the whole process, then the user-interface thread alone) against the
# goal: at most 5 for the whole process on a page whose controls do not animate (the values page
# feeds its meters on every pass).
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

# Context switches of every live thread of the process, and of its user-interface thread (the
# first), read in one pass so that both cover the same moment: "all ui".
switches() {
  local pid=$1
  awk -v ui="/proc/${pid}/task/${pid}/status" '/^(voluntary|nonvoluntary)_ctxt_switches/ {
      all += $2; if (FILENAME == ui) mine += $2 } END { print all, mine }' /proc/"${pid}"/task/*/status 2>/dev/null
}

rate() {
  awk -v a="$1" -v b="$2" -v s="${seconds}" 'BEGIN { printf "%.1f", (a - b) / s }'
}

printf '%-9s %-12s %10s %10s %8s  %s\n' renderer page "wakes/s" "UI thread" threads verdict
for renderer in cairo opengl; do
for page in $("${build}/tests/Gallery/vx_control_gallery" --list); do
  fw_gallery_open "${build}" "${page}" --renderer "${renderer}"
  # The text page's caret blinks in its first box; a click puts it there.
  [ "${page}" = text ] && fw_click 200 51
  # The pointer leaves the window, so no hover or tool tip is pending.
  xdotool mousemove 1000 760
  sleep 1
  threads_before=$(ls /proc/"${fw_app}"/task | wc -l)
  read -r before ui_before < <(switches "${fw_app}")
  sleep "${seconds}"
  read -r after ui_after < <(switches "${fw_app}")
  threads=$(ls /proc/"${fw_app}"/task | wc -l)
  # A thread that ended meanwhile takes its count with it: say so rather than under-count quietly.
  [ "${threads}" = "${threads_before}" ] || threads="${threads_before}->${threads}"
  total=$(rate "${after}" "${before}")
  verdict=$(awk -v r="${total}" -v g="${goal}" 'BEGIN { print (r <= g ? "ok" : "over") }')
  [ "${page}" = values ] && verdict="${verdict} (its meters run)"
  printf '%-9s %-12s %10s %10s %8s  %s (goal <= %s)\n' "${renderer}" "${page}" "${total}" \
    "$(rate "${ui_after}" "${ui_before}")" "${threads}" "${verdict}" "${goal}"
  fw_gallery_close
done
done
