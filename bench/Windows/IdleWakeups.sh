#!/bin/bash
# How often an idle window wakes: each page of the control gallery under Xvfb, drawn by each renderer
# (cairo and OpenGL), left alone (the text page with the caret in its first box, where it blinks),
# then the updater itself with the simulated controller, on its still screen and with its file dialog
# open (a stand-in for zenity, first on PATH, that stays open until it is killed), and the context
# switches of every thread of the process counted from /proc (a thread of the renderer or of a
# library wakes the machine as the user-interface thread does), over several intervals in a row. A
# wake-up is a voluntary switch: the thread went to sleep and something woke it. An involuntary
# switch is the scheduler taking the processor from a running thread for another process, which a
# busy machine does often and the program does not ask for: those are printed beside, not counted.
# Prints per page the median wake-ups per second of the whole process over the intervals with their
# range, the involuntary switches, and the user-interface thread's wake-ups, against the goal: at
# most 5 for the whole process on a page whose controls do not animate (the values page feeds its
# meters on every pass). The verdict speaks only when every interval is on the same side of the goal.
# Usage: bench/Windows/IdleWakeups.sh <build folder> [seconds per interval, default 3] [intervals, default 3]
#        [what: all, gallery or updater; default all]
set -euo pipefail
build=$1
seconds=${2:-3}
intervals=${3:-3}
what=${4:-all}
goal=5
for tool in Xvfb xdotool xwd; do
  command -v "${tool}" >/dev/null || { echo "${tool} is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/window-lib.sh
source "${here}/../../scripts/window-lib.sh"
fw_window_init "${build}"

machine() {
  printf '%s processors (%s usable), load average %s' "$(getconf _NPROCESSORS_ONLN)" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# Voluntary and involuntary switches of every live thread of the process, then those of its
# user-interface thread (the first), read in one pass so that all cover the same moment:
# "voluntary involuntary ui_voluntary ui_involuntary".
switches() {
  local pid=$1
  awk -v ui="/proc/${pid}/task/${pid}/status" '
    /^voluntary_ctxt_switches/ { v += $2; if (FILENAME == ui) uv += $2 }
    /^nonvoluntary_ctxt_switches/ { n += $2; if (FILENAME == ui) un += $2 }
    END { print v + 0, n + 0, uv + 0, un + 0 }' /proc/"${pid}"/task/*/status 2>/dev/null
}

# The median and range of the numbers given, one a line: "median (low-high)".
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.1f (%.1f-%.1f)", m, v[1], v[NR] }'
}

# measure <label> <page> [note]: the open program (fw_app) over the intervals, one row.
measure() {
  local label=$1 page=$2 note=${3:-}
  sleep 1
  local threads_before threads wakes="" involuntary="" ui="" verdict v0 n0 uv0 v1 n1 uv1
  threads_before=$(ls /proc/"${fw_app}"/task | wc -l)
  read -r v0 n0 uv0 _ < <(switches "${fw_app}")
  for _ in $(seq 1 "${intervals}"); do
    sleep "${seconds}"
    read -r v1 n1 uv1 _ < <(switches "${fw_app}")
    wakes+="$(awk -v a="${v1}" -v b="${v0}" -v s="${seconds}" 'BEGIN { printf "%.2f", (a - b) / s }')"$'\n'
    involuntary+="$(awk -v a="${n1}" -v b="${n0}" -v s="${seconds}" 'BEGIN { printf "%.2f", (a - b) / s }')"$'\n'
    ui+="$(awk -v a="${uv1}" -v b="${uv0}" -v s="${seconds}" 'BEGIN { printf "%.2f", (a - b) / s }')"$'\n'
    v0=${v1} n0=${n1} uv0=${uv1}
  done
  threads=$(ls /proc/"${fw_app}"/task | wc -l)
  # A thread that ended meanwhile takes its count with it: say so rather than under-count quietly.
  [ "${threads}" = "${threads_before}" ] || threads="${threads_before}->${threads}"
  verdict=$(printf '%s' "${wakes}" | awk -v g="${goal}" '{ if ($1 <= g) ok++; else over++ }
      END { print (over == 0 ? "ok" : ok == 0 ? "over" : "undecided (intervals on both sides)") }')
  [ -n "${note}" ] && verdict="${verdict} (${note})"
  printf '%-7s %-11s %-20s %-20s %-20s %8s  %s (goal <= %s)\n' "${label}" "${page}" \
    "$(printf '%s' "${wakes}" | summary)" "$(printf '%s' "${involuntary}" | summary)" \
    "$(printf '%s' "${ui}" | summary)" "${threads}" "${verdict}" "${goal}"
}

echo "$(machine) at the start; ${intervals} intervals of ${seconds} s a page"
printf '%-7s %-11s %-20s %-20s %-20s %8s  %s\n' renderer page "wakes/s" "involuntary/s" "UI thread wakes/s" \
  threads verdict
if [ "${what}" != updater ]; then
for renderer in cairo opengl; do
for page in $("${build}/tests/Gallery/vx_control_gallery" --list); do
  fw_gallery_open "${build}" "${page}" --renderer "${renderer}"
  # The text page's caret blinks in its first box; a click puts it there.
  [ "${page}" = text ] && fw_click 200 51
  # The pointer leaves the window, so no hover or tool tip is pending.
  xdotool mousemove 1000 760
  note=""
  [ "${page}" = values ] && note="its meters run"
  measure "${renderer}" "${page}" "${note}"
  fw_gallery_close
done
done
fi

if [ "${what}" != gallery ]; then
  # The updater with no image (its screen offers SELECT FIRMWARE FILE) and the controller in update
  # mode; the stand-in dialog notes that it runs, then stays until its group is killed.
  stubs="${fw_work}/stubs"
  mkdir -m 0700 "${stubs}"
  printf '#!/bin/sh\ntouch "%s/dialog.open"\nexec sleep 600\n' "${fw_work}" >"${stubs}/zenity"
  chmod 0700 "${stubs}/zenity"
  PATH="${stubs}:${PATH}" fw_window_open "$(printf 'vendor_id = %s\nproduct_id = 0x55\nversion = 0x13\n' "${fw_vid}")" \
    "-ABSOLUTE_FIRMWARE_FILE_PATH=${fw_work}/missing.bin"
  fw_wait_screen 'focus=selectfile'
  xdotool mousemove 1000 760
  measure updater still
  # SELECT FIRMWARE FILE (see tests/App/MainWindow.h), clicked until the dialog runs.
  for _ in 1 2 3 4 5; do
    [ -e "${fw_work}/dialog.open" ] && break
    fw_click 274 308
    sleep 1
  done
  [ -e "${fw_work}/dialog.open" ] || { echo "the file dialog did not open" >&2; exit 1; }
  xdotool mousemove 1000 760
  measure updater file-dialog "the dialog open"
  # A signal ends the idle program and its dialog at once.
  kill "${fw_app}"
  fw_window_close
fi
echo "$(machine) at the end"
