#!/usr/bin/env bash
# Takes a screenshot of the updater's main screen under Xvfb with the simulated controller in
# update mode at version 1.3 and an image of version 1.10: screenshot.sh [build folder] [out.png].
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
out=${2:-docs/main-screen.png}
vid=$(sed -n 's/^FW_DEFAULT_VID:[A-Z]*=//p' "${build}/CMakeCache.txt")
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "${work}"' EXIT
mkdir -m 0700 "${work}/run" "${work}/config" "${work}/common"
head -c 65536 /dev/urandom >"${work}/image.bin"
printf 'vendor_id = %s\nproduct_id = 0x55\nversion = 0x13\nversion_after = 0x1a\n' "${vid}" >"${work}/scenario"
display=:$((90 + RANDOM % 400))
Xvfb "${display}" -screen 0 1024x768x24 -dpi 96 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=${display} FLASHWRIGHT_HID_LIBRARY="${build}/Tools/FwSim/libfwsim.so" FWSIM_SCENARIO="${work}/scenario" \
  XDG_RUNTIME_DIR="${work}/run" XDG_CONFIG_HOME="${work}/config" VX_COMMON_APPDATA="${work}/common" \
  "${build}/App/flashwright" "-ABSOLUTE_FIRMWARE_FILE_PATH=${work}/image.bin" >/dev/null 2>&1 &
app=$!
window=$(DISPLAY=${display} timeout 20 xdotool search --sync --onlyvisible --name "Firmware Updater" | head -n 1)
sleep 0.5
eval "$(DISPLAY=${display} xdotool getwindowgeometry --shell "${window}")"
DISPLAY=${display} xwd -root -silent >"${work}/screen.xwd"
python3 scripts/xwd2png.py "${work}/screen.xwd" "${out}" "${X}" "${Y}" "${WIDTH}" "${HEIGHT}"
echo "${out}"
