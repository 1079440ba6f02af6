#!/usr/bin/env bash
# Screenshots of the updater's main screen under Xvfb with the simulated controller.
#
#   screenshot.sh [build folder] [out.png]     the README's picture: a controller at version 1.3 in
#                                              update mode and an image of version 1.10 (update offered)
#   screenshot.sh --all [build folder] [dir]   one picture per state a user meets: searching, no device, update
#                                              offered, up to date, image missing, updating, success,
#                                              success unknown, failure, aborted; a tool tip; the window
#                                              made larger and made too small
#   screenshot.sh --gallery <page> [build folder] [out.png]
#                                              a page of the control gallery (tests/Gallery), default
#                                              out build/gallery/<page>.png
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--gallery" ]; then
  page=${2:?"usage: screenshot.sh --gallery <page> [build folder] [out.png]"}
  build=${3:-build/plain}
  out=${4:-build/gallery/${page}.png}
  mkdir -p "$(dirname "${out}")"
  # shellcheck source=scripts/window-lib.sh
  source scripts/window-lib.sh
  fw_window_init "${build}"
  fw_gallery_open "${build}" "${page}"
  fw_shoot "${out}"
  fw_gallery_close
  echo "${out}"
  exit 0
fi
all=0
if [ "${1:-}" = "--all" ]; then
  all=1
  shift
fi
build=${1:-build/plain}
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"

image="${fw_work}/image.bin"
head -c 65536 /dev/urandom >"${image}"
# The button row's centres (see Resources/Skins/Skins.xml).
update_x=96 abort_x=244 y=308

# scenario <version> [more lines]: the controller in update mode under the default ids.
scenario() {
  local version=$1
  shift
  printf 'vendor_id = %s\nproduct_id = 0x55\nversion = %s\n' "${fw_vid}" "${version}"
  printf '%s\n' "$@"
}

if [ "${all}" -eq 0 ]; then
  out=${2:-docs/main-screen.png}
  fw_window_open "$(scenario 0x13 'version_after = 0x1a')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
  fw_shoot "${out}"
  fw_window_close
  echo "${out}"
  exit 0
fi

dir=${2:-build/screens}
mkdir -p "${dir}"

# Looking for the controller: the window shows at once while the search goes on (each attempt a
# minute apart here).
FLASHWRIGHT_CONNECT_RETRY_MS=60000 fw_first_screen='screen: r=0 d=2 ' \
  fw_window_open "$(scenario 0x13 'appear_at = 1000')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_shoot "${dir}/searching.png"
fw_window_close

# No controller: it appears only after the start-up search has given up.
fw_window_open "$(scenario 0x13 'appear_at = 1000')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_shoot "${dir}/no-device.png"
fw_window_close

fw_window_open "$(scenario 0x13 'version_after = 0x1a')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_shoot "${dir}/update-offered.png"
fw_window_close

fw_window_open "$(scenario 0x1a)" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_shoot "${dir}/up-to-date.png"
fw_window_close

fw_window_open "$(scenario 0x13)" "-ABSOLUTE_FIRMWARE_FILE_PATH=${fw_work}/missing.bin"
fw_shoot "${dir}/image-missing.png"
fw_window_close

fw_window_open "$(scenario 0x13 'appear_at = 1000')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${fw_work}/missing.bin"
fw_shoot "${dir}/no-device-image-missing.png"
fw_window_close

# Updating, then success: 2 ms a block gives the update about ten seconds.
fw_window_open "$(scenario 0x13 'version_after = 0x1a' 'latency_ms = 2')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_click "${update_x}" "${y}"
fw_wait_progress 40
fw_shoot "${dir}/updating.png"
fw_wait_screen 'screen: r=4 .*process=LABEL_UPDATE_SUCCEEDED' 60
fw_shoot "${dir}/success.png"
fw_window_close

# After the update the controller restarts under other ids and never comes back within the wait.
fw_window_open "$(scenario 0x13 'version_after = 0x1a' 'after_finish = normal' \
  "normal_vendor_id = ${fw_vid}" 'normal_product_id = 0x56')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_click "${update_x}" "${y}"
fw_wait_screen 'screen: r=4 .*process=LABEL_UPDATE_SUCESS_UNKNOWN' 60
fw_shoot "${dir}/success-unknown.png"
fw_window_close

# The controller drops off the bus in the middle of the update.
fw_window_open "$(scenario 0x13 'version_after = 0x1a' 'fault = block:100#1 disconnect 1')" \
  "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_click "${update_x}" "${y}"
fw_wait_screen 'screen: r=2 ' 60
fw_shoot "${dir}/failure.png"
fw_window_close

fw_window_open "$(scenario 0x13 'version_after = 0x1a' 'latency_ms = 2')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_click "${update_x}" "${y}"
fw_wait_progress 20
fw_click "${abort_x}" "${y}"
fw_wait_screen 'screen: r=3 ' 60
fw_shoot "${dir}/aborted.png"
fw_window_close

# A tip on EXIT after the pointer rested there; the window larger, then made too small (it keeps
# its minimum size).
fw_window_open "$(scenario 0x13 'version_after = 0x1a')" "-ABSOLUTE_FIRMWARE_FILE_PATH=${image}"
fw_hover 416 300
sleep 1.2
fw_shoot "${dir}/tooltip.png"
fw_hover 240 40
fw_resize 760 520
fw_shoot "${dir}/larger.png"
fw_resize 300 200
fw_shoot "${dir}/too-small.png"
fw_window_close

ls "${dir}"/*.png
