#!/usr/bin/env bash
# Redraws the updater's pictures (Resources/Pictures, Resources/Cursors) from Tools/Artwork/Artwork.cpp:
# the header with the controller, the skin's sprite sheet and the two drag cursors.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT
mkdir -p Resources/Pictures Resources/Cursors
# shellcheck disable=SC2046
c++ -std=c++20 -O1 -Wall -Wextra -o "${work}/artwork" Tools/Artwork/Artwork.cpp $(pkg-config --cflags --libs cairo)
"${work}/artwork" Resources
