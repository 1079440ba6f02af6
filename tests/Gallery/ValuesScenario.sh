#!/usr/bin/env bash
# The values page driven as a user does, under Xvfb: the volume slider's thumb dragged, the button
# held in its channel (paging up to the pointer), arrow keys, the wheel on the centred slider (and
# over the disabled slider and knob, which it leaves alone), the knobs dragged linearly, round
# (radial) and with Ctrl held (fine steps), a fader dragged, the combo slider opened and its slider
# dragged and stepped with keys, and a latched clip light clicked. Each step waits for the value
# the gallery prints for it; the screenshots are kept for a look.
#
#   ValuesScenario.sh <build folder> [screenshot folder]   (default <build>/gallery/values-scenario)
set -euo pipefail
build=$(cd "$1" && pwd)
shots=${2:-${build}/gallery/values-scenario}
cd "$(dirname "$0")/../.."
mkdir -p "${shots}"
# shellcheck source=scripts/window-lib.sh
source scripts/window-lib.sh
fw_window_init "${build}"
# shellcheck source=tests/Gallery/scenario-lib.sh
source tests/Gallery/scenario-lib.sh
fw_gallery_open "${build}" values


w=${fw_window}
xdotool windowfocus --sync "$w"
# The volume slider is at (90, 28), 300 x 28; its 16-pixel thumb travels 284 pixels, at 0.7 it is at
# x 289. Grabbed 8 pixels in and dragged (well below the track) to x 150: its corner at 52.
fw_gallery_step 'volumeSlider NID_VALUE_CHANGE value=0.183099 ' "the thumb follows the pointer along the track" \
  mousemove --window "$w" 297 42 mousedown 1 mousemove --window "$w" 250 70 mousemove --window "$w" 150 70
fw_shoot "${shots}/1-thumb-dragged.png"
xdotool mouseup 1
# Held in the channel at x 380: a step after 0.3 s, then one every 0.1 s until the thumb's middle
# reaches the pointer (282 of 284). The button is let go once it has: a loaded machine's timers
# come late.
fw_gallery_step 'volumeSlider NID_VALUE_CHANGE value=0.992958 ' "holding the button pages up to the pointer" \
  mousemove --window "$w" 380 42 mousedown 1
xdotool mouseup 1
fw_shoot "${shots}/2-paged.png"
fw_gallery_step 'volumeSlider NID_VALUE_CHANGE value=0.95358' "five Left keys fw_gallery_step five units of 127 down" \
  key --window "$w" Left Left Left Left Left
fw_gallery_step 'bandSlider NID_VALUE_CHANGE value=0.523622 ' "three wheel turns up on the centred slider" \
  mousemove --window "$w" 330 78 click 4 click 4 click 4
fw_shoot "${shots}/3-band-wheel.png"
# Knobs, 48 x 48 at y 170: Drive (centre 40, 194) up 50 pixels, linear over 127 steps from 0.25.
fw_gallery_step 'knobDrive NID_VALUE_CHANGE value=0.645669 ' "a knob dragged up 50 pixels" \
  mousemove --window "$w" 40 194 mousedown 1 mousemove --window "$w" 40 180 mousemove --window "$w" 40 160 \
  mousemove --window "$w" 40 144 mouseup 1
# Tone turns round from 225 to 135 degrees: the pointer at 3 o'clock is (450 - 225) / 270.
fw_gallery_step 'knobTone NID_VALUE_CHANGE value=0.833333 ' "a radial knob follows the pointer's angle" \
  mousemove --window "$w" 108 194 mousedown 1 mousemove --window "$w" 108 170 mousemove --window "$w" 125 175 \
  mousemove --window "$w" 140 194 mouseup 1
# Mix with Ctrl held: 30 pixels up is 3 of 127 steps at a tenth, on a grid of 1279. The pauses let
# the window see Ctrl down before the first move and still down at the last (a loaded machine may
# take in several events at once).
fw_gallery_step 'knobMix NID_VALUE_CHANGE value=0.523847 ' "Ctrl gives a knob fine steps" \
  mousemove --window "$w" 176 194 keydown ctrl sleep 0.3 mousedown 1 sleep 0.1 mousemove --window "$w" 176 180 \
  sleep 0.1 mousemove --window "$w" 176 164 sleep 0.3 mouseup 1 sleep 0.3 keyup ctrl
fw_shoot "${shots}/4-knobs.png"
# Fader 2 at (470, 32), 28 x 190: its thumb (14 high) at 0.5 is at y 120; dragged up to y 53.
fw_gallery_step 'fader2 NID_VALUE_CHANGE value=0.880682 ' "a vertical fader dragged up" \
  mousemove --window "$w" 484 127 mousedown 1 mousemove --window "$w" 484 90 mousemove --window "$w" 484 60 mouseup 1
# The panel's place (200, 374) before the combo slider opens: as it must look once closed.
expect_settled "${shots}/5-combo-before.png" "the page before the combo slider opens (the closed look)" 200,374,1,1
# The combo slider (90, 330) opens its panel below; its slider's thumb (at 0.75: x 242) is dragged to
# x 38 of 196, then stepped with the keys.
fw_gallery_step 'comboGain NID_LEFT_CLICK' "a click opens the combo slider" mousemove --window "$w" 130 341 click 1
fw_shoot "${shots}/5-combo-open.png"
fw_gallery_step 'comboGain NID_VALUE_CHANGE value=0.193878 ' "the combo slider follows its inner slider" \
  mousemove --window "$w" 249 374 mousedown 1 mousemove --window "$w" 200 374 mousemove --window "$w" 140 374 mouseup 1
fw_gallery_step 'comboGain NID_VALUE_CHANGE value=0.2175 ' "the inner slider's keys reach the combo slider" \
  key --window "$w" Right Right Right
fw_shoot "${shots}/6-combo-keys.png"
# The open panel closes on a click on the combo slider and on Escape, the focus back on the combo
# slider, and Tab leaves it for the control after the combo slider (the first of the page, round
# again).
closed_seen() {
  local here closed
  here=$(python3 tests/Gallery/PngPixels.py "$1" 200,374)
  closed=$(python3 tests/Gallery/PngPixels.py "${shots}/5-combo-before.png" 200,374)
  [ "${here}" = "${closed}" ] || { echo "(200, 374) is ${here}, not ${closed} as when closed"; return 1; }
}
combo_closed() {
  expect_shot "$1" "$2" closed_seen "$1"
}
xdotool mousemove --window "$w" 130 341 click 1
combo_closed "${shots}/7-combo-closed.png" "a click on the combo slider closed the panel"
# A click on the combo slider puts the focus on its panel's slider (its thumb).
fw_gallery_step 'comboGain NID_LEFT_CLICK' "a click opens the combo slider" mousemove --window "$w" 130 341 click 1
fw_gallery_step 'gallery: focus comboGain$' "Escape gives the focus back to the combo slider" key --window "$w" Escape
combo_closed "${shots}/7a-combo-escape.png" "Escape closed the panel"
fw_gallery_step 'comboGain NID_LEFT_CLICK' "a click opens the combo slider" mousemove --window "$w" 130 341 click 1
fw_gallery_step 'gallery: focus thumb$' "Tab leaves the panel" key --window "$w" Tab
fw_gallery_step 'volumeSlider NID_VALUE_CHANGE' "for the first slider of the page, which takes the next key" \
  key --window "$w" Right
combo_closed "${shots}/7b-combo-tab.png" "Tab closed the panel"
# The master meter's clip light (latched) at (401, 284): once a clip has lit it, one click.
fw_gallery_wait 'gallery: meterMaster clip latched'
fw_gallery_step 'meterMaster NID_CLIPLIGHT_UNLATCHED' "a click on the latched clip light puts it out" \
  mousemove --window "$w" 401 284 click 1
xdotool mousemove --window "$w" 620 470
# The wheel over the disabled trim slider (90, 100) and Off knob (220, 170) changes neither and
# leaves the knob's pointer where it was: neither prints a value and both look as before. A turn
# down on the band slider afterwards shows the window has taken in the turns before it.
expect_settled "${shots}/9-before-disabled-wheel.png" "the disabled slider and knob before the wheel" 90,100,300,28 220,170,48,48
before_disabled=$(wc -l <"${fw_work}/log")
xdotool mousemove --window "$w" 240 114 click 4 click 4 click 5 mousemove --window "$w" 244 194 click 4 click 4 click 5
fw_gallery_step 'bandSlider NID_VALUE_CHANGE value=0.515748 ' "a turn on the band slider after those on the disabled ones" \
  mousemove --window "$w" 330 78 click 5
xdotool mousemove --window "$w" 620 470
expect_settled "${shots}/10-after-disabled-wheel.png" "the disabled slider and knob after the wheel" 90,100,300,28 220,170,48,48
if tail -n +"$((before_disabled + 1))" "${fw_work}/log" | grep -E 'gallery: (trimSlider|knobOff) '; then
  echo "FAILED: the wheel changed a disabled control" >&2
  fw_failures=$((fw_failures + 1))
else
  echo "ok: the wheel leaves the disabled slider and knob alone"
fi
if python3 - "${shots}/9-before-disabled-wheel.png" "${shots}/10-after-disabled-wheel.png" <<'PY'
import sys
sys.path.insert(0, "tests/Gallery")
from PngPixels import read
(a, bpp), (b, _) = read(sys.argv[1]), read(sys.argv[2])
for x0, y0, w, h in ((90, 100, 300, 28), (220, 170, 48, 48)):
    for y in range(y0, y0 + h):
        if a[y][x0 * bpp:(x0 + w) * bpp] != b[y][x0 * bpp:(x0 + w) * bpp]:
            sys.exit(1)
PY
then
  echo "ok: the disabled slider and knob look as before the wheel"
else
  echo "FAILED: the disabled slider or knob changed under the wheel" >&2
  fw_failures=$((fw_failures + 1))
fi
fw_gallery_close
# Under the sanitizers, what they found goes to the gallery's output.
if grep -q -E 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log"; then
  echo "FAILED: a sanitizer reported:" >&2
  grep -E -A20 'ERROR: [A-Za-z]*Sanitizer|runtime error:' "${fw_work}/log" >&2 || true
  fw_failures=$((fw_failures + 1))
fi
echo "screenshots in ${shots}"
[ "${fw_failures}" -eq 0 ]
