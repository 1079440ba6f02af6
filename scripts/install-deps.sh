#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need; clang, libFuzzer's and the
# sanitizers' run-time libraries and llvm-symbolizer are for the sanitizer builds and scripts/fuzz.sh; clang-format and
# clang-tidy for scripts/check-style.sh. fonts-dejavu-extra
# brings the oblique and italic DejaVu faces the OpenGL renderer's font tests read; the GL packages
# give Mesa's software OpenGL, GLU and the surfaceless EGL platform its tests draw on. Idempotent;
# quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libcairo2-dev libpng-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  fonts-dejavu-extra
  libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
  libexpat1-dev
  libhidapi-dev libhidapi-hidraw0
  zenity
  xvfb xauth umockdev x11-apps
  libx11-dev libxfixes-dev xdotool
  strace
  clang libclang-rt-14-dev llvm-14
  clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

# apt-get needs root: another user goes through sudo (which may ask for a password); without sudo
# the missing packages are named for an administrator to install, and the set-up stops.
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these packages are missing and installing them needs root (no sudo here):" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
