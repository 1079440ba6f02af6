# Checks shared by the gallery's scenarios; sourced after scripts/window-lib.sh has opened the
# gallery (uses fw_window, fw_work, fw_gallery_step and counts into fw_failures).
#
#   expect_focus <key> <control>        the key moves the focus to that control, passing no other
#   expect_pixels <png> <what> <condition> <x,y>...
#                                       a Python condition on p[0], p[1]... ((r, g, b) of each point)
#   expect_count <png> <dark|light> <what> <condition> <x,y,w,h>
#                                       a Python condition on n, the count of dark pixels (all
#                                       channels below 100: text on a light box) or light ones (all
#                                       above 200: text on a selection) in the rectangle

scenario_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

expect_focus() {
  local before got
  before=$(wc -l <"${fw_work}/log")
  fw_gallery_step "gallery: focus $2\$" "$1 -> $2" key --window "${fw_window}" "$1"
  got=$(tail -n +"$((before + 1))" "${fw_work}/log" | grep -c 'gallery: focus ' || true)
  if [ "${got}" != 1 ]; then
    echo "FAILED: $1 -> $2 passed other controls:" >&2
    tail -n +"$((before + 1))" "${fw_work}/log" | grep 'gallery: focus ' >&2
    fw_failures=$((fw_failures + 1))
  fi
}
expect_pixels() {
  local png=$1 what=$2 condition=$3
  shift 3
  local values
  values=$(python3 "${scenario_here}/PngPixels.py" "${png}" "$@" | tr '\n' ' ')
  # shellcheck disable=SC2086
  if python3 -c "import sys
p = [tuple(int(v[i:i + 2], 16) for i in (0, 2, 4)) for v in sys.argv[1:]]
sys.exit(0 if (${condition}) else 1)" ${values}; then
    echo "ok: ${what}"
  else
    echo "FAILED: ${what}: the pixels at $* are ${values}" >&2
    fw_failures=$((fw_failures + 1))
  fi
}

expect_count() {
  local n limit=100
  [ "$2" = dark ] || limit=200
  n=$(python3 "${scenario_here}/PngPixels.py" "$1" "--$2" "$5" "${limit}")
  if python3 -c "import sys
n = int(sys.argv[1])
sys.exit(0 if ($4) else 1)" "${n}"; then
    echo "ok: $3"
  else
    echo "FAILED: $3: ${n} $2 pixels in $5" >&2
    fw_failures=$((fw_failures + 1))
  fi
}
