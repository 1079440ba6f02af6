#!/bin/bash
# How often an idle window wakes: each page of the control gallery under Xvfb, drawn by each renderer
# (cairo and OpenGL), left alone (the text page with the caret in its first box, where it blinks),
# and the context switches of every thread of the process counted from /proc (a thread of the
# renderer or of a library wakes the machine as the user-interface thread does), over several
# intervals in a row. A wake-up is a voluntary switch: the thread went to sleep and something woke
# it. An involuntary switch is the scheduler taking the processor from a running thread for
# another process, which a busy machine does often and the program does not ask for: those are
# printed beside, not counted. Prints per page the median wake-ups per second of the whole process
# over the intervals with their range, the involuntary switches, and the user-interface thread's
# wake-ups, against the goal: at most 5 for the whole process on a page whose controls do not animate
# (the values page feeds its meters on every pass). The verdict speaks only when every interval is on
# the same side of the goal.
# Usage: bench/Windows/IdleWakeups.sh <build folder> [seconds per interval, default 3] [intervals, default 3]
set -euo pipefail
build=$1
seconds=${2:-3}
intervals=${3:-3}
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

echo "$(machine) at the start; ${intervals} intervals of ${seconds} s a page"
printf '%-7s %-11s %-20s %-20s %-20s %8s  %s\n' renderer page "wakes/s" "involuntary/s" "UI thread wakes/s" \
  threads verdict
for renderer in cairo opengl; do
for page in $("${build}/tests/Gallery/vx_control_gallery" --list); do
  fw_gallery_open "${build}" "${page}" --renderer "${renderer}"
  # The text page's caret blinks in its first box; a click puts it there.
  [ "${page}" = text ] && fw_click 200 51
  # The pointer leaves the window, so no hover or tool tip is pending.
  xdotool mousemove 1000 760
  sleep 1
  threads_before=$(ls /proc/"${fw_app}"/task | wc -l)
  wakes="" involuntary="" ui=""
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
  [ "${page}" = values ] && verdict="${verdict} (its meters run)"
  printf '%-7s %-11s %-20s %-20s %-20s %8s  %s (goal <= %s)\n' "${renderer}" "${page}" \
    "$(printf '%s' "${wakes}" | summary)" "$(printf '%s' "${involuntary}" | summary)" \
    "$(printf '%s' "${ui}" | summary)" "${threads}" "${verdict}" "${goal}"
  fw_gallery_close
done
done
echo "$(machine) at the end"
