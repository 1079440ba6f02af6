# Helpers for driving the updater's window under Xvfb with the simulated controller; sourced by
# scripts/screenshot.sh and scripts/demo.sh. The screen is observed through its "-DEBUG_CONSOLE"
# lines ("screen: ..."); screenshots are X window dumps cut to the window and written as PNG.
#
#   fw_window_init <build folder>     temp folder, Xvfb on a free display (cleaned up on exit)
#   fw_window_open <scenario> [args]  starts the program on that FwSim scenario text, waits for the window
#   fw_wait_screen <regex> [seconds]  waits for a screen line (since the program started) matching it
#   fw_wait_progress <percent>        waits until the progress reaches the percentage
#   fw_click <x> <y>                  left click at window coordinates; the pointer then rests on the header
#   fw_hover <x> <y>                  rests the pointer at window coordinates (the window takes the focus)
#   fw_resize <width> <height>        asks the window system for that window size
#   fw_shoot <out.png>                saves the window as it is on the screen
#   fw_shoot_until <out.png> <what> <command...>
#                                     shoots the window until the command (given the picture's state)
#                                     succeeds, within a step's bound; fails naming the step otherwise
#   fw_window_close                   ends the program if it still runs; its exit status in fw_status
#   fw_gallery_open <build> <page> [args]  starts the control gallery (tests/Gallery) on that page
#                                     (further gallery options after it), waits for it
#   fw_gallery_wait <regex> [seconds] waits for a gallery line (stdout, "gallery: ...") matching it
#   fw_gallery_step <regex> <what> <xdotool arguments...>
#                                     acts once, then waits for a new gallery line matching
#   fw_gallery_then <regex>           waits for a gallery line matching since the last step's action
#   fw_gallery_close                  ends the gallery
#   fw_end <pid>                      ends a process the script started (TERM, KILL after 10 s)
# xdotool, called by name after sourcing, runs in a UTF-8 locale and within a call's bound.
# Needs Xvfb, xdotool and xwd.
#
# Every step is bounded, so that a hang fails the step that met it (named, with what was seen)
# rather than the whole test at CTest's limit. A step (an action and the line it waits for, a
# program's start and its first line) has fw_step_seconds; a picture polled until it shows a state
# fw_check_seconds; a lone call (a pointer move, a key with no line to wait for, one picture)
# fw_call_seconds. All are far above what a software renderer on a loaded machine takes: a bound
# meets a hang, not a slow machine. A gallery that says nothing to three steps in a row has
# stopped: the script ends there rather than wait out every step after.
# fw_budget adds up the bounds of the steps taken; CTest gives the script its limit in
# FW_SCRIPT_LIMIT, and a script whose steps could add up to more fails at its end (its limit must
# be raised), so that CTest never cuts a script whose every step kept to its bound. A step that
# would run past that limit stops short of it and says so.
fw_step_seconds=${FW_STEP_SECONDS:-30}
fw_check_seconds=${FW_CHECK_SECONDS:-20}
fw_call_seconds=${FW_CALL_SECONDS:-15}
fw_silent=0
# Xvfb's start and the ending of the program and of Xvfb (each TERM, then KILL after 10 s).
fw_fixed_seconds=40
fw_budget=${fw_fixed_seconds}
fw_step="starting"

# fw_bound <seconds>: takes a bound of that many seconds (added to fw_budget) into fw_left, cut
# short where the script's limit would come first (fw_cut says so).
fw_bound() {
  fw_budget=$((fw_budget + $1))
  fw_left=$1
  fw_cut=""
  if [ "${FW_SCRIPT_LIMIT:-0}" -gt 0 ]; then
    local room=$((FW_SCRIPT_LIMIT - fw_fixed_seconds / 2 - SECONDS))
    [ "${room}" -ge 1 ] || room=1
    if [ "${room}" -lt "${fw_left}" ]; then
      fw_left=${room}
      fw_cut=" (cut to ${room} s: the script's limit of ${FW_SCRIPT_LIMIT} s comes first)"
    fi
  fi
}

# fw_check_budget: the script's limit holds the bounds of the steps it took (run at the end).
fw_check_budget() {
  if [ "${FW_SCRIPT_LIMIT:-0}" -gt 0 ] && [ "${fw_budget}" -gt "${FW_SCRIPT_LIMIT}" ]; then
    echo "FAILED: the script's steps may take up to ${fw_budget} s within their bounds, more than its limit of ${FW_SCRIPT_LIMIT} s: raise its TIMEOUT" >&2
    return 1
  fi
  [ "${FW_SCRIPT_LIMIT:-0}" -eq 0 ] || echo "steps bounded to ${fw_budget} s in all (limit ${FW_SCRIPT_LIMIT} s); took ${SECONDS} s"
}

# xdotool types what it is given as text of the caller's locale: a UTF-8 one that every Debian
# machine has, whatever the caller's (a login shell may have none: POSIX).
# fw_xdo <seconds> <xdotool arguments...>: one xdotool call within that bound.
fw_xdo() {
  local seconds=$1
  shift
  LC_ALL=C.UTF-8 timeout -k 5 "${seconds}" xdotool "$@"
}
# A script's own xdotool call is a step of its own, bounded as a call; one that fails says so.
xdotool() {
  fw_bound "${fw_call_seconds}"
  local status=0
  fw_xdo "${fw_left}" "$@" || status=$?
  [ "${status}" -eq 0 ] || echo "window-lib: xdotool $* failed (${status}${fw_cut})" >&2
  return "${status}"
}

# fw_end <pid>: ends a process this shell started (TERM, then KILL after 10 s) and reaps it; its
# exit status in fw_ended.
fw_end() {
  local pid=$1 end=$((SECONDS + 10))
  kill "${pid}" 2>/dev/null || true
  while kill -0 "${pid}" 2>/dev/null && [ ${SECONDS} -lt ${end} ]; do sleep 0.05; done
  kill -KILL "${pid}" 2>/dev/null || true
  fw_ended=0
  wait "${pid}" 2>/dev/null || fw_ended=$?
}

# fw_find_window <pid> <title> <seconds>: the visible window of that process with that title into
# fw_window. A search may meet a window that goes away under it (an X error): it is asked again
# until the bound, and gives up early once the process has ended.
fw_find_window() {
  local pid=$1 title=$2 end=$((SECONDS + $3)) errors="${fw_work}/search.err"
  fw_window=""
  while :; do
    fw_window=$(fw_xdo 10 search --onlyvisible --pid "${pid}" --name "${title}" 2>"${errors}" | head -n 1 || true)
    [ -n "${fw_window}" ] && return 0
    kill -0 "${pid}" 2>/dev/null || break
    [ ${SECONDS} -lt ${end} ] || break
    sleep 0.1
  done
  echo "window-lib: no window \"${title}\" of process ${pid} within $3 s$( kill -0 "${pid}" 2>/dev/null || echo ' (it ended)')" >&2
  [ -s "${errors}" ] && { echo "xdotool said:" >&2; tail -n 5 "${errors}" >&2; }
  return 1
}

fw_window_init() {
  fw_build=$1
  fw_vid=$(sed -n 's/^FW_DEFAULT_VID:[A-Z]*=//p' "${fw_build}/CMakeCache.txt")
  fw_work=$(mktemp -d)
  fw_app=""
  fw_xvfb=""
  trap 'fw_window_cleanup' EXIT
  # A step that fails under set -e ends the script: say which, so that a failure never goes unexplained.
  set -o errtrace
  trap 'fw_failed=$?; [[ $- == *e* ]] && echo "window-lib: ${BASH_SOURCE[0]}:${LINENO}: ${BASH_COMMAND} failed (${fw_failed}) in the step \"${fw_step}\"" >&2' ERR
  mkdir -m 0700 "${fw_work}/run" "${fw_work}/config" "${fw_work}/common"
  # Xvfb picks a free display and writes its number to descriptor 3.
  # -noreset: a server that resets as its last client leaves drops the next one connecting meanwhile.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp -noreset 3>"${fw_work}/display" >/dev/null 2>&1 &
  fw_xvfb=$!
  local number="" end=$((SECONDS + 15))
  while [ ${SECONDS} -lt ${end} ] && kill -0 "${fw_xvfb}" 2>/dev/null; do
    number=$(head -n 1 "${fw_work}/display" 2>/dev/null || true)
    [ -n "${number}" ] && break
    sleep 0.1
  done
  [ -n "${number}" ] || { echo "window-lib: Xvfb did not start within 15 s" >&2; return 1; }
  export DISPLAY=":${number}"
}

fw_window_cleanup() {
  local status=$?
  [ -n "${fw_app}" ] && fw_end "${fw_app}"
  [ -n "${fw_xvfb}" ] && fw_end "${fw_xvfb}"
  rm -rf "${fw_work}"
  fw_check_budget || status=1
  exit "${status}"
}

fw_window_open() {
  local scenario=$1
  shift
  fw_step="the updater's window opens"
  printf '%s\n' "${scenario}" >"${fw_work}/scenario"
  rm -f "${fw_work}/transcript" "${fw_work}/flash.bin"
  : >"${fw_work}/log"
  FLASHWRIGHT_HID_LIBRARY="${fw_build}/Tools/FwSim/libfwsim.so" FWSIM_SCENARIO="${fw_work}/scenario" \
    FWSIM_TRANSCRIPT="${fw_work}/transcript" FWSIM_FLASH_OUT="${fw_work}/flash.bin" \
    XDG_RUNTIME_DIR="${fw_work}/run" XDG_CONFIG_HOME="${fw_work}/config" VX_COMMON_APPDATA="${fw_work}/common" \
    "${fw_build}/App/flashwright" -DEBUG_CONSOLE "$@" >"${fw_work}/log" 2>&1 &
  fw_app=$!
  fw_bound "${fw_step_seconds}"
  fw_find_window "${fw_app}" "Firmware Updater" "${fw_left}" || { cat "${fw_work}/log" >&2; return 1; }
  # The first screen line after the start-up search (which shows d=2 while it looks): the screen
  # has painted what it found. fw_first_screen names another line to wait for.
  fw_wait_screen "${fw_first_screen:-screen: r=[0-9]+ d=[013-9]}"
}

# fw_wait_screen <regex> [seconds]: a step's bound unless told. fw_from (0: all) is the last line
# of the log before those that count.
fw_from=0
fw_wait_screen() {
  local pattern=$1
  fw_bound "${2:-${fw_step_seconds}}"
  local end=$((SECONDS + fw_left))
  while [ ${SECONDS} -lt ${end} ]; do
    if tail -n +"$((fw_from + 1))" "${fw_work}/log" | grep -q -E "${pattern}"; then
      sleep 0.3 # the refresh that printed the line paints on the next pass of the loop
      return 0
    fi
    sleep 0.05
  done
  echo "window-lib: no line matching '${pattern}' within ${fw_left} s${fw_cut}; the last lines:" >&2
  tail -n 5 "${fw_work}/log" >&2
  return 1
}

fw_wait_progress() {
  local want=$1 now
  fw_bound 60
  local end=$((SECONDS + fw_left))
  while [ ${SECONDS} -lt ${end} ]; do
    now=$(sed -n 's/.*screen: progress=\([0-9]*\).*/\1/p' "${fw_work}/log" | tail -n 1)
    if [ -n "${now}" ] && [ "${now}" -ge "${want}" ]; then
      sleep 0.1
      return 0
    fi
    sleep 0.02
  done
  echo "window-lib: the progress did not reach ${want}% within ${fw_left} s${fw_cut}" >&2
  return 1
}

fw_click() {
  xdotool mousemove --window "${fw_window}" "$1" "$2" click 1
  sleep 0.2
  # Rest the pointer on the header, where no control changes its look under it (unless the click
  # closed the window).
  xdotool mousemove --window "${fw_window}" 240 40 >/dev/null 2>&1 || true
}

fw_hover() {
  xdotool windowfocus --sync "${fw_window}" mousemove --window "${fw_window}" "$1" "$2"
}

fw_resize() {
  xdotool windowsize "${fw_window}" "$1" "$2"
  sleep 0.5
}

# fw_take <out.png> <seconds>: one picture of the window within that bound (no budget of its own).
fw_take() {
  local X Y WIDTH HEIGHT end=$((SECONDS + $2)) geometry
  geometry=$(fw_xdo "$2" getwindowgeometry --shell "${fw_window}") || return 1
  eval "${geometry}"
  timeout -k 5 "$((end > SECONDS ? end - SECONDS : 1))" xwd -root -silent >"${fw_work}/screen.xwd" || return 1
  timeout -k 5 "$((end > SECONDS ? end - SECONDS : 1))" \
    python3 "$(dirname "${BASH_SOURCE[0]}")/xwd2png.py" "${fw_work}/screen.xwd" "$1" "${X}" "${Y}" "${WIDTH}" "${HEIGHT}"
}

fw_shoot() {
  fw_bound "${fw_call_seconds}"
  fw_take "$1" "${fw_left}" || { echo "window-lib: no picture of the window within ${fw_left} s${fw_cut}" >&2; return 1; }
}

# fw_shoot_until <out.png> <what> <command...>: the window's picture taken again until the command
# succeeds on it, within a check's bound; no input is sent meanwhile, so a state the screen never
# reaches fails. The command's last words (its output when it fails) say what was seen.
fw_shoot_until() {
  local png=$1 what=$2
  shift 2
  fw_step=${what}
  fw_bound "${fw_check_seconds}"
  local end=$((SECONDS + fw_left)) seen=""
  while :; do
    if fw_take "${png}" "$((end > SECONDS ? end - SECONDS : 1))"; then
      seen=$("$@" 2>&1) && return 0
    else
      seen="no picture of the window"
    fi
    [ ${SECONDS} -lt ${end} ] || break
    sleep 0.1
  done
  fw_seen="${seen} (after ${fw_left} s${fw_cut})"
  return 1
}

fw_window_close() {
  fw_status=""
  [ -n "${fw_app}" ] || return 0
  local end=$((SECONDS + 5))
  while kill -0 "${fw_app}" 2>/dev/null && [ ${SECONDS} -lt ${end} ]; do sleep 0.05; done
  set +e
  if kill -0 "${fw_app}" 2>/dev/null; then
    fw_end "${fw_app}"
    fw_status=${fw_ended}
  else
    wait "${fw_app}"
    fw_status=$?
  fi
  set -e
  fw_app=""
}

fw_gallery_open() {
  local build=$1 page=$2
  shift 2
  fw_step="the gallery opens on ${page} $*"
  : >"${fw_work}/log"
  XDG_RUNTIME_DIR="${fw_work}/run" XDG_CONFIG_HOME="${fw_work}/config" \
    "${build}/tests/Gallery/vx_control_gallery" --page "${page}" "$@" >"${fw_work}/log" 2>&1 &
  fw_app=$!
  fw_bound "${fw_step_seconds}"
  fw_find_window "${fw_app}" "VX Control Gallery" "${fw_left}" || { cat "${fw_work}/log" >&2; return 1; }
  fw_gallery_wait "gallery: ready ${page}"
}

# fw_gallery_wait <regex> [seconds]: a gallery line since the page opened (a step's bound unless told).
fw_gallery_wait() {
  fw_wait_screen "$@"
}

fw_gallery_then() {
  local status=0
  fw_from=${fw_step_from:-0}
  fw_wait_screen "$1" || status=$?
  fw_from=0
  return "${status}"
}

# fw_gallery_step <pattern> <what> <xdotool arguments...>: acts once, then waits for a new gallery
# line matching, all within a step's bound; a step that brings none is counted in fw_failures and
# what the gallery said instead is printed. The action is never sent again: a retry would hide a
# lost event.
fw_failures=0
fw_gallery_step() {
  local pattern=$1 what=$2
  shift 2
  fw_step=${what}
  local before
  before=$(wc -l <"${fw_work}/log")
  fw_step_from=${before}
  fw_bound "${fw_step_seconds}"
  local end=$((SECONDS + fw_left)) status=0
  fw_xdo "${fw_left}" "$@" || status=$?
  if [ "${status}" -ne 0 ]; then
    echo "FAILED: ${what}: xdotool $* failed (${status}${fw_cut})" >&2
    fw_failures=$((fw_failures + 1))
    return 0
  fi
  while [ ${SECONDS} -lt ${end} ]; do
    if tail -n +"$((before + 1))" "${fw_work}/log" | grep -q -E "${pattern}"; then
      echo "ok: ${what}"
      fw_silent=0
      return 0
    fi
    sleep 0.05
  done
  echo "FAILED: ${what}: no line matching '${pattern}' within ${fw_left} s${fw_cut}; the gallery said:" >&2
  tail -n +"$((before + 1))" "${fw_work}/log" >&2
  fw_failures=$((fw_failures + 1))
  if ! kill -0 "${fw_app}" 2>/dev/null; then
    echo "FAILED: the gallery has ended; the steps after \"${what}\" are not taken" >&2
    exit 1
  fi
  if [ "$(wc -l <"${fw_work}/log")" -eq "${before}" ]; then
    fw_describe >&2
    fw_silent=$((fw_silent + 1))
    if [ "${fw_silent}" -ge 3 ]; then
      echo "FAILED: the gallery said nothing to ${fw_silent} steps in a row, up to \"${what}\": it has stopped" >&2
      exit 1
    fi
  fi
}

# fw_describe: what a step that met silence saw: where the pointer and the window are, and what
# the program is doing (its threads' states and where in the kernel they wait).
fw_describe() {
  echo "  the pointer: $(fw_xdo 10 getmouselocation 2>&1 | tr '\n' ' ')"
  echo "  the window: $(fw_xdo 10 getwindowgeometry "${fw_window}" 2>&1 | tr '\n' ' ')"
  local task
  for task in /proc/"${fw_app}"/task/*; do
    [ -r "${task}/stat" ] || continue
    echo "  thread $(cut -d ' ' -f 2,3 "${task}/stat" 2>/dev/null) in $(cat "${task}/wchan" 2>/dev/null)"
  done
  # The first time, where its threads are, when gdb is there to say.
  if [ "${fw_silent}" -eq 0 ] && command -v gdb >/dev/null; then
    timeout -k 5 30 gdb -p "${fw_app}" -batch -nx -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(#|Thread)' | sed 's/^/  /'
  fi
}

fw_gallery_close() {
  [ -n "${fw_app}" ] || return 0
  set +e
  fw_end "${fw_app}"
  set -e
  fw_app=""
}
