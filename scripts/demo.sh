#!/usr/bin/env bash
# Builds the updater and updates the simulated controller without a window: asks for its state,
# runs a silent update with a generated 64 KiB image, and checks that the controller's flash now
# holds exactly that image. Exits 0 when everything went as it should.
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

if [ "${ok}" -eq 1 ]; then
  echo "demo: OK"
  exit 0
fi
echo "demo: FAILED" >&2
exit 1
