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
#   fw_window_close                   ends the program if it still runs; its exit status in fw_status
#   fw_gallery_open <build> <page> [args]  starts the control gallery (tests/Gallery) on that page
#                                     (further gallery options after it), waits for it
#   fw_gallery_wait <regex> [seconds] waits for a gallery line (stdout, "gallery: ...") matching it
#   fw_gallery_close                  ends the gallery
#   fw_end <pid>                      ends a process the script started (TERM, KILL after 10 s)
# xdotool, called by name after sourcing, runs in a UTF-8 locale and for at most a minute.
# Needs Xvfb, xdotool and xwd.

# xdotool types what it is given as text of the caller's locale: a UTF-8 one that every Debian
# machine has, whatever the caller's (a login shell may have none: POSIX). Its --sync waits are
# bounded, so that a step that never comes fails the script instead of holding it.
xdotool() {
  LC_ALL=C.UTF-8 timeout 60 xdotool "$@"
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

fw_window_init() {
  fw_build=$1
  fw_vid=$(sed -n 's/^FW_DEFAULT_VID:[A-Z]*=//p' "${fw_build}/CMakeCache.txt")
  fw_work=$(mktemp -d)
  fw_app=""
  fw_xvfb=""
  trap 'fw_window_cleanup' EXIT
  # A step that fails under set -e ends the script: say which, so that a failure never goes unexplained.
  set -o errtrace
  trap 'fw_failed=$?; [[ $- == *e* ]] && echo "window-lib: ${BASH_SOURCE[0]}:${LINENO}: ${BASH_COMMAND} failed (${fw_failed})" >&2' ERR
  mkdir -m 0700 "${fw_work}/run" "${fw_work}/config" "${fw_work}/common"
  # Xvfb picks a free display and writes its number to descriptor 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"${fw_work}/display" >/dev/null 2>&1 &
  fw_xvfb=$!
  local number=""
  for _ in $(seq 1 100); do
    number=$(head -n 1 "${fw_work}/display" 2>/dev/null || true)
    [ -n "${number}" ] && break
    sleep 0.1
  done
  [ -n "${number}" ] || { echo "window-lib: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":${number}"
}

fw_window_cleanup() {
  [ -n "${fw_app}" ] && fw_end "${fw_app}"
  [ -n "${fw_xvfb}" ] && fw_end "${fw_xvfb}"
  rm -rf "${fw_work}"
}

fw_window_open() {
  local scenario=$1
  shift
  printf '%s\n' "${scenario}" >"${fw_work}/scenario"
  rm -f "${fw_work}/transcript" "${fw_work}/flash.bin"
  : >"${fw_work}/log"
  FLASHWRIGHT_HID_LIBRARY="${fw_build}/Tools/FwSim/libfwsim.so" FWSIM_SCENARIO="${fw_work}/scenario" \
    FWSIM_TRANSCRIPT="${fw_work}/transcript" FWSIM_FLASH_OUT="${fw_work}/flash.bin" \
    XDG_RUNTIME_DIR="${fw_work}/run" XDG_CONFIG_HOME="${fw_work}/config" VX_COMMON_APPDATA="${fw_work}/common" \
    "${fw_build}/App/flashwright" -DEBUG_CONSOLE "$@" >"${fw_work}/log" 2>&1 &
  fw_app=$!
  fw_window=$(timeout 30 xdotool search --sync --onlyvisible --pid "${fw_app}" --name "Firmware Updater" 2>/dev/null | head -n 1)
  [ -n "${fw_window}" ] || { echo "window-lib: no window" >&2; cat "${fw_work}/log" >&2; return 1; }
  # The first screen line after the start-up search (which shows d=2 while it looks): the screen
  # has painted what it found. fw_first_screen names another line to wait for.
  fw_wait_screen "${fw_first_screen:-screen: r=[0-9]+ d=[013-9]}" 30
}

fw_wait_screen() {
  local pattern=$1 seconds=${2:-30}
  local end=$((SECONDS + seconds))
  while [ ${SECONDS} -lt ${end} ]; do
    if grep -q -E "${pattern}" "${fw_work}/log"; then
      sleep 0.3 # the refresh that printed the line paints on the next pass of the loop
      return 0
    fi
    sleep 0.05
  done
  echo "window-lib: no screen line matching '${pattern}'" >&2
  tail -n 5 "${fw_work}/log" >&2
  return 1
}

fw_wait_progress() {
  local want=$1 end=$((SECONDS + 60)) now
  while [ ${SECONDS} -lt ${end} ]; do
    now=$(sed -n 's/.*screen: progress=\([0-9]*\).*/\1/p' "${fw_work}/log" | tail -n 1)
    if [ -n "${now}" ] && [ "${now}" -ge "${want}" ]; then
      sleep 0.1
      return 0
    fi
    sleep 0.02
  done
  echo "window-lib: the progress did not reach ${want}%" >&2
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

fw_shoot() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "${fw_window}")"
  xwd -root -silent >"${fw_work}/screen.xwd"
  python3 "$(dirname "${BASH_SOURCE[0]}")/xwd2png.py" "${fw_work}/screen.xwd" "$1" "${X}" "${Y}" "${WIDTH}" "${HEIGHT}"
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
  : >"${fw_work}/log"
  XDG_RUNTIME_DIR="${fw_work}/run" XDG_CONFIG_HOME="${fw_work}/config" \
    "${build}/tests/Gallery/vx_control_gallery" --page "${page}" "$@" >"${fw_work}/log" 2>&1 &
  fw_app=$!
  fw_window=$(timeout 30 xdotool search --sync --onlyvisible --pid "${fw_app}" --name "VX Control Gallery" 2>/dev/null | head -n 1)
  [ -n "${fw_window}" ] || { echo "window-lib: no gallery window" >&2; cat "${fw_work}/log" >&2; return 1; }
  fw_gallery_wait "gallery: ready ${page}" 30
}

fw_gallery_wait() {
  fw_wait_screen "$@"
}

# fw_gallery_step <pattern> <what> <xdotool arguments...>: acts, then waits (up to 10 s) for a new
# gallery line matching; a step that brings none is counted in fw_failures and what the gallery
# said instead is printed.
fw_failures=0
fw_gallery_step() {
  local pattern=$1 what=$2
  shift 2
  local before
  before=$(wc -l <"${fw_work}/log")
  xdotool "$@"
  local end=$((SECONDS + 10))
  while [ ${SECONDS} -lt ${end} ]; do
    if tail -n +"$((before + 1))" "${fw_work}/log" | grep -q -E "${pattern}"; then
      sleep 0.2
      echo "ok: ${what}"
      return 0
    fi
    sleep 0.05
  done
  echo "FAILED: ${what}: no line matching '${pattern}'; the gallery said:" >&2
  tail -n +"$((before + 1))" "${fw_work}/log" >&2
  fw_failures=$((fw_failures + 1))
}

fw_gallery_close() {
  [ -n "${fw_app}" ] || return 0
  set +e
  fw_end "${fw_app}"
  set -e
  fw_app=""
}
