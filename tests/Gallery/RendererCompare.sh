#!/usr/bin/env bash
# The basic page driven the same way on each renderer, under Xvfb: drawn with cairo and with OpenGL
# (Mesa's GLX), the window read back from the X server after the same clicks and wheel turns must
# look the same; so must the menus page as it opens (its menu bar's band is one column of the
# product picture stretched across the window). Text is where the two may differ: each renderer rasterises its glyphs its own way
# (cairo through its own FreeType path, OpenGL from its glyph atlas with texture blending), so its
# antialiased edges differ by some levels; the flat looks (backgrounds, slices of the skin's
# pictures, the progress bar, the scroll bar) must match. See CompareShots.py for the tolerance.
#
#   RendererCompare.sh <build folder> [screenshot folder]   (default <build>/gallery/renderer-compare)
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-${build}/gallery/renderer-compare}
cd "$(dirname "$0")/../.."
mkdir -p "${shots}"
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"
# shellcheck source=tests/Gallery/scenario-lib.sh
source tests/Gallery/scenario-lib.sh

# The pictures: cairo's taken once the window has settled (three pictures in a row alike), each
# OpenGL one taken again until it agrees with cairo's, within a step's bound; the last one and its
# difference are kept when it never does.
agrees() {
  python3 tests/Gallery/CompareShots.py "${shots}/cairo-$1.png" "${shots}/opengl-$1.png" "${shots}/difference-$1.png"
}
settled_three() {
  local png=$1
  if [ -f "${png}.1" ] && cmp -s "${png}" "${png}.1" && [ -f "${png}.2" ] && cmp -s "${png}" "${png}.2"; then
    rm -f "${png}.1" "${png}.2"
    return 0
  fi
  [ -f "${png}.1" ] && mv "${png}.1" "${png}.2"
  cp "${png}" "${png}.1"
  echo "the window kept changing"
  return 1
}
picture() {
  local renderer=$1 step=$2 what=$3
  if [ "${renderer}" = cairo ]; then
    rm -f "${shots}/cairo-${step}.png.1" "${shots}/cairo-${step}.png.2"
    expect_shot "${shots}/cairo-${step}.png" "cairo: ${what} (settled)" settled_three "${shots}/cairo-${step}.png"
  else
    expect_shot "${shots}/opengl-${step}.png" "${step}: ${what}: the renderers agree" agrees "${step}"
  fi
}

for renderer in cairo opengl; do
  fw_gallery_open "${build}" basic --renderer "${renderer}"
  # The page is made before its window shows: the picture waits for the window's first drawing.
  fw_gallery_wait "gallery: shown basic paints=[1-9]"
  w=${fw_window}
  picture "${renderer}" 1-opened "the basic page opened"
  # UPDATE FIRMWARE is at (16, 34), 140 x 32: a click presses it and gives it the focus.
  fw_gallery_step 'buttonPrimary NID_LEFT_CLICK' "${renderer}: a click on UPDATE FIRMWARE" \
    mousemove --window "$w" 86 50 click 1
  # The scroll view at (16, 258), 300 x 140: two turns of the wheel scroll its lines up. The wheel
  # says nothing; a click on EXIT (at 168, 34, 120 x 32) after it does, once the turns were taken.
  xdotool mousemove --window "$w" 150 330 click 5 click 5
  fw_gallery_step 'buttonSecondary NID_LEFT_CLICK' "${renderer}: a click on EXIT after the wheel" \
    mousemove --window "$w" 228 50 click 1
  # The pointer rests where nothing changes its look under it.
  xdotool mousemove --window "$w" 600 460
  picture "${renderer}" 2-clicked-scrolled "clicked and scrolled"
  fw_gallery_close
  if grep -q -E 'ERROR: [A-Za-z]*Sanitizer|runtime error:|OpenGL|Runtime Error' "${fw_work}/log"; then
    echo "FAILED: ${renderer}: the gallery reported:" >&2
    cat "${fw_work}/log" >&2
    fw_failures=$((fw_failures + 1))
  fi
done

for renderer in cairo opengl; do
  fw_gallery_open "${build}" menus --renderer "${renderer}"
  fw_gallery_wait "gallery: shown menus paints=[1-9]"
  xdotool mousemove --window "${fw_window}" 600 460
  picture "${renderer}" 3-menus "the menus page opened"
  fw_gallery_close
done

# The scenario changed the screen on both renderers: two same pictures would prove nothing.
for renderer in cairo opengl; do
  if cmp -s "${shots}/${renderer}-1-opened.png" "${shots}/${renderer}-2-clicked-scrolled.png"; then
    echo "FAILED: ${renderer}: the clicks and the wheel changed nothing on the screen" >&2
    fw_failures=$((fw_failures + 1))
  fi
done
echo "screenshots in ${shots}"
[ "${fw_failures}" -eq 0 ]
