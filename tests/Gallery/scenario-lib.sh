# Checks shared by the gallery's scenarios; sourced after scripts/window-lib.sh has opened the
# gallery (uses fw_window, fw_work, fw_gallery_step and counts into fw_failures).
#
#   expect_focus <key> <control>        the key moves the focus to that control, passing no other
#   expect_shot <png> <what> <command...>
#                                       the window's picture (saved as png) is taken until the
#                                       command succeeds on it, within a step's bound; the
#                                       command's output says what it saw when it never does
#   expect_pixels <png> <what> <condition> <x,y>...
#                                       a Python condition on p[0], p[1]... ((r, g, b) of each point)
#   expect_count <png> <dark|light> <what> <condition> <x,y,w,h>
#                                       a Python condition on n, the count of dark pixels (all
#                                       channels below 100: text on a light box) or light ones (all
#                                       above 200: text on a selection) in the rectangle
# The pictures are polled rather than taken once after a pause: the window paints a change on its
# next pass, which a loaded machine may hold back for long.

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
expect_shot() {
  local png=$1 what=$2
  shift 2
  if fw_shoot_until "${png}" "${what}" "$@"; then
    echo "ok: ${what}"
  else
    echo "FAILED: ${what}: ${fw_seen}" >&2
    fw_failures=$((fw_failures + 1))
  fi
}

# pixels_hold <png> <condition> <x,y>...: the condition holds on the picture's pixels there.
pixels_hold() {
  local png=$1 condition=$2
  shift 2
  local values
  values=$(python3 "${scenario_here}/PngPixels.py" "${png}" "$@" | tr '\n' ' ')
  # shellcheck disable=SC2086
  python3 -c "import sys
p = [tuple(int(v[i:i + 2], 16) for i in (0, 2, 4)) for v in sys.argv[1:]]
sys.exit(0 if (${condition}) else 1)" ${values} || { echo "the pixels at $* are ${values}"; return 1; }
}
expect_pixels() {
  local png=$1 what=$2
  shift 2
  expect_shot "${png}" "${what}" pixels_hold "${png}" "$@"
}

# count_holds <png> <dark|light> <condition> <x,y,w,h>: the condition holds on the count there.
count_holds() {
  local n limit=100
  [ "$2" = dark ] || limit=200
  n=$(python3 "${scenario_here}/PngPixels.py" "$1" "--$2" "$4" "${limit}")
  python3 -c "import sys
n = int(sys.argv[1])
sys.exit(0 if ($3) else 1)" "${n}" || { echo "${n} $2 pixels in $4"; return 1; }
}
expect_count() {
  expect_shot "$1" "$3" count_holds "$1" "$2" "$4" "$5"
}

# expect_settled <png> <what> [x,y,w,h...]: a picture for a look or a comparison, taken once two
# in a row agree (the window has painted what it was sent) in those rectangles (all of it unless
# given: a page with moving meters never settles as a whole).
same_as_last() {
  local png=$1
  shift
  if [ -f "${png}.last" ] && python3 - "${scenario_here}" "${png}" "${png}.last" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from PngPixels import read
(a, bpp), (b, _) = read(sys.argv[2]), read(sys.argv[3])
if len(a) != len(b):
    sys.exit(1)
boxes = [tuple(map(int, r.split(","))) for r in sys.argv[4:]] or [(0, 0, len(a[0]) // bpp, len(a))]
for x0, y0, w, h in boxes:
    for y in range(y0, y0 + h):
        if a[y][x0 * bpp:(x0 + w) * bpp] != b[y][x0 * bpp:(x0 + w) * bpp]:
            sys.exit(1)
PY
  then
    rm -f "${png}.last"
    return 0
  fi
  cp "${png}" "${png}.last"
  echo "the window kept changing${1:+ in $*}"
  return 1
}
expect_settled() {
  local png=$1 what=$2
  shift 2
  rm -f "${png}.last"
  expect_shot "${png}" "${what}" same_as_last "${png}" "$@"
}
