#!/usr/bin/env bash
# Builds the updater and updates the simulated controller twice. The silent road, without a window:
# asks for its state, runs a silent update with a generated 64 KiB image, and checks that the
# controller's flash now holds exactly that image. The window road, under Xvfb: opens the updater's
# window, clicks UPDATE FIRMWARE as a user would, saves a screenshot of each stage (controller found,
# updating, success) in build/demo/screens, clicks EXIT and checks the exit status and the flash
# again. Exits 0 when everything went as it should.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/demo
echo "=== build (${build})"
cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCH=OFF >/dev/null
cmake --build "${build}" --target flashwright fwsim >/dev/null

program="${build}/App/flashwright"
simulator="${build}/Tools/FwSim/libfwsim.so"
vid=$(sed -n 's/^FW_DEFAULT_VID:[A-Z]*=//p' "${build}/CMakeCache.txt")

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
mkdir -m 0700 "${work}/run" "${work}/config" "${work}/common"

# A blank in the path shows that a quoted option value names the file.
image="${work}/sample firmware.bin"
head -c 65536 /dev/urandom >"${image}"

# The controller in update mode under the program's default ids, at version 1.3; a flashed
# controller reports 1.10.
cat >"${work}/scenario" <<EOF
vendor_id = ${vid}
product_id = 0x55
version = 0x13
version_after = 0x1a
EOF

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY \
    FLASHWRIGHT_HID_LIBRARY="${simulator}" \
    FWSIM_SCENARIO="${work}/scenario" FWSIM_TRANSCRIPT="${work}/transcript" FWSIM_FLASH_OUT="${work}/flash.bin" \
    XDG_RUNTIME_DIR="${work}/run" XDG_CONFIG_HOME="${work}/config" VX_COMMON_APPDATA="${work}/common" \
    "${program}" "$@"
}

# The version byte of the last QueryVersion reply in the transcript (reply byte 4).
reported_version() {
  local byte
  byte=$(grep -E '^W 00554f01c4' "${work}/transcript" | tail -n 1 | sed -E 's/.* R 554f01f4(..).*/\1/')
  echo "$((16#${byte} >> 4)).$((16#${byte} & 15))"
}

ok=1
echo "=== state: flashwright -RETURN_UPDATE_MODE_STATUS"
set +e
run -RETURN_UPDATE_MODE_STATUS "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
status=$?
set -e
echo "exit status ${status} (3: controller in update mode, image newer); controller version $(reported_version)"
[ "${status}" -eq 3 ] || ok=0

echo "=== silent update: flashwright -SILENT"
set +e
run -SILENT "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
status=$?
set -e
blocks=$(grep -c -E '^W 00554f01c2' "${work}/transcript" || true)
echo "exit status ${status} (0: updated); ${blocks} blocks of 16 bytes written; controller version now $(reported_version)"
[ "${status}" -eq 0 ] || ok=0

if cmp -s "${image}" "${work}/flash.bin"; then
  echo "flash image equals the file ($(stat -c %s "${work}/flash.bin") bytes)"
else
  echo "flash image DIFFERS from the file" >&2
  ok=0
fi

echo "=== window road: flashwright under Xvfb, driven with xdotool"
screens="${build}/screens"
rm -rf "${screens}"
mkdir -p "${screens}"
# The road runs in a subshell of its own (its Xvfb and folders go when it ends); a failing step ends it.
set +e
(
  set -euo pipefail
  # shellcheck source=scripts/window-lib.sh
  source scripts/window-lib.sh
  fw_window_init "${build}"
  cp "${image}" "${fw_work}/image.bin"
  # 2 ms a block: the update takes about ten seconds, time to watch it.
  fw_window_open "$(printf 'vendor_id = %s\nproduct_id = 0x55\nversion = 0x13\nversion_after = 0x1a\nlatency_ms = 2\n' "${vid}")" \
    "-ABSOLUTE_FIRMWARE_FILE_PATH=${fw_work}/image.bin"
  fw_wait_screen 'screen: r=0 d=7 f=3 shown=update,exit,.*device_version=1.3'
  fw_shoot "${screens}/1-found.png"
  echo "controller found at version 1.3, image 1.10: ${screens}/1-found.png"
  # UPDATE FIRMWARE and EXIT in the skin's button row.
  fw_click 96 308
  fw_wait_screen 'screen: r=1 d=8 .*shown=abort,progress,'
  fw_wait_progress 30
  percent=$(sed -n 's/.*screen: progress=\([0-9]*\).*/\1/p' "${fw_work}/log" | tail -n 1)
  fw_shoot "${screens}/2-updating.png"
  echo "updating, about ${percent}% written: ${screens}/2-updating.png"
  fw_wait_screen 'screen: r=4 .*process=LABEL_UPDATE_SUCCEEDED.*device_version=1.10' 60
  fw_shoot "${screens}/3-success.png"
  echo "success, the controller reports 1.10: ${screens}/3-success.png"
  fw_click 416 308
  fw_window_close
  echo "EXIT clicked: exit status ${fw_status} (0: ended normally)"
  [ "${fw_status}" -eq 0 ]
  if cmp -s "${fw_work}/image.bin" "${fw_work}/flash.bin"; then
    echo "flash image equals the file ($(stat -c %s "${fw_work}/flash.bin") bytes)"
  else
    echo "flash image DIFFERS from the file" >&2
    exit 1
  fi
)
status=$?
set -e
[ "${status}" -eq 0 ] || ok=0
echo "screenshots of the window road: ${screens}"

if [ "${ok}" -eq 1 ]; then
  echo "demo: OK"
  exit 0
fi
echo "demo: FAILED" >&2
exit 1
