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

for renderer in cairo opengl; do
  fw_gallery_open "${build}" basic --renderer "${renderer}"
  # The page is made before its window shows: the picture waits for the window's first drawing.
  fw_gallery_wait "gallery: shown basic paints=[1-9]" 30
  w=${fw_window}
  fw_shoot "${shots}/${renderer}-1-opened.png"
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
  sleep 0.3
  fw_shoot "${shots}/${renderer}-2-clicked-scrolled.png"
  fw_gallery_close
  if grep -q -E 'ERROR: [A-Za-z]*Sanitizer|runtime error:|OpenGL|Runtime Error' "${fw_work}/log"; then
    echo "FAILED: ${renderer}: the gallery reported:" >&2
    cat "${fw_work}/log" >&2
    fw_failures=$((fw_failures + 1))
  fi
done

for renderer in cairo opengl; do
  fw_gallery_open "${build}" menus --renderer "${renderer}"
  fw_gallery_wait "gallery: shown menus paints=[1-9]" 30
  xdotool mousemove --window "${fw_window}" 600 460
  sleep 0.3
  fw_shoot "${shots}/${renderer}-3-menus.png"
  fw_gallery_close
done

for step in 1-opened 2-clicked-scrolled 3-menus; do
  if python3 tests/Gallery/CompareShots.py "${shots}/cairo-${step}.png" "${shots}/opengl-${step}.png" \
    "${shots}/difference-${step}.png"; then
    echo "ok: ${step}: the renderers agree"
  else
    echo "FAILED: ${step}: the renderers differ (the difference in ${shots}/difference-${step}.png)" >&2
    fw_failures=$((fw_failures + 1))
  fi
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
