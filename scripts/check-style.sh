#!/usr/bin/env bash
# Checks the C++ style the repository writes down: clang-format (.clang-format) over every tracked
# C++ file, notification ids used by name outside the Nids headers, and clang-tidy's naming rule
# (.clang-tidy: data members m_name) over the framework's and the programs' own sources and
# headers. Tests, benchmarks and fuzz programs keep the plain names of their fixtures' fields.
# Usage: scripts/check-style.sh [build directory with compile_commands.json, default build/plain]
# FW_STYLE_JOBS sets the parallel clang-tidy runs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
jobs=${FW_STYLE_JOBS:-$(nproc)}
failed=0

echo "=== style: clang-format"
if ! git ls-files -z -- '*.cpp' '*.h' '*.cxx' '*.hpp' | xargs -0 clang-format --dry-run -Werror; then
  echo "style: files differ from .clang-format (clang-format -i fixes them)" >&2
  failed=1
fi

echo "=== style: notification ids by name"
# A notification id is written out once, in a Nids header (the engine's in its interface); every
# other program or framework source uses the name, so a misspelt id cannot compile. Tests may
# write the texts they test.
stray=$(git ls-files -z --cached --others --exclude-standard -- 'App' 'Engine' 'Launcher' 'Prefwarden' 'Tools' 'UI' 'VXFramework' |
  grep -zE '\.(cpp|h|cxx|hpp)$' | grep -zvE '(^|/)[A-Za-z]*Nids\.h$|^Engine/UpdateEngineInterface\.h$' |
  xargs -0 -r grep -n 'u"NID_' || true)
if [ -n "${stray}" ]; then
  echo "${stray}" >&2
  echo "style: notification ids written out above; use their names from a Nids header" \
    "(VXFramework/ControlBase/Control/Nids.h, Application/ApplicationNids.h," \
    "Notification/NotificationNids.h, UI/MainScreenNids.h, Engine/UpdateEngineInterface.h)" >&2
  failed=1
fi

echo "=== style: clang-tidy naming"
if [ ! -f "${build}/compile_commands.json" ]; then
  echo "style: no ${build}/compile_commands.json (configure the build first)" >&2
  exit 1
fi
db=$(mktemp -d)
trap 'rm -rf "${db}"' EXIT
# clang-tidy's time is its parse of each unit's headers, so the sources compiled one by one are
# checked in batches of up to 8 that share a target's options (a file that #includes them, as the
# build's unity batches do), each batch one clang-tidy run. A batch whose sources cannot be read
# together (names that clash between them) is checked again one source at a time.
python3 - "${build}/compile_commands.json" "$(pwd)" "${db}" <<'PY'
import json, os, re, sys
source, root, out = sys.argv[1], sys.argv[2] + "/", sys.argv[3]
own = re.compile(r"^(App|Engine|Launcher|Prefwarden|Tools|UI|VXFramework)/")
def is_own(p):
    return p.startswith(root) and own.match(p[len(root):]) is not None
entries, groups = [], {}
for entry in json.load(open(source)):
    path = entry["file"]
    if re.search(r"/Unity/unity_\d+_cxx\.cxx$", path):
        if any(is_own(p) for p in re.findall(r'^#include "([^"]+)"', open(path).read(), re.M)):
            entries.append(entry)
    elif is_own(path) and path.endswith((".cpp", ".cxx")):
        command = re.sub(r" -o \S+", "", entry["command"]).replace(path, "@SOURCE@")
        groups.setdefault((entry["directory"], command), []).append(path)
batches = []
for (directory, command), paths in sorted(groups.items()):
    paths.sort()
    for i in range(0, len(paths), 8):
        part = paths[i:i + 8]
        if len(part) == 1:
            entries.append({"directory": directory, "command": command.replace("@SOURCE@", part[0]),
                            "file": part[0]})
            continue
        name = os.path.join(out, "batch_%d.cpp" % len(batches))
        with open(name, "w") as f:
            f.writelines('#include "%s"\n' % p for p in part)
        entries.append({"directory": directory, "command": command.replace("@SOURCE@", name), "file": name})
        batches.append((name, part))
os.makedirs(os.path.join(out, "db"))
json.dump(entries, open(os.path.join(out, "db", "compile_commands.json"), "w"))
open(os.path.join(out, "files"), "w").writelines(e["file"] + "\n" for e in entries)
open(os.path.join(out, "batches"), "w").writelines("%s %s\n" % (n, " ".join(p)) for n, p in batches)
PY
start=$(date +%s)
# One clang-tidy per unit, in parallel, each unit's output in a file of its own; a header's warning
# comes once per unit that includes it.
tidy() {
  local out
  out="${2}/out/$(echo "$1" | md5sum | cut -c1-16)"
  clang-tidy -p "${3}" --config-file=.clang-tidy --quiet \
    --header-filter='^'"$(pwd)"'/(App|Engine|Launcher|Prefwarden|Tools|UI|VXFramework)/' \
    "$1" > "${out}.out" 2> "${out}.err" || true
}
export -f tidy
mkdir -p "${db}/out"
xargs -P "${jobs}" -I{} bash -c 'tidy "$@"' _ {} "${db}" "${db}/db" < "${db}/files"
# A batch that clang could not read as one is checked source by source against the build's own
# compilation database.
while read -r name sources; do
  out="${db}/out/$(echo "${name}" | md5sum | cut -c1-16).out"
  if grep -q 'error:' "${out}"; then
    rm -f "${out}"
    printf '%s\n' ${sources} | xargs -P "${jobs}" -I{} bash -c 'tidy "$@"' _ {} "${db}" "${build}"
  fi
done < "${db}/batches"
cat "${db}"/out/*.out > "${db}/tidy.out"
warnings=$(grep -E 'warning: .*\[readability-identifier-naming\]' "${db}/tidy.out" | sort -u || true)
echo "style: clang-tidy over $(wc -l < "${db}/files") units ($(wc -l < "${db}/batches") of them batches) took $(( $(date +%s) - start )) s"
if [ -n "${warnings}" ]; then
  echo "${warnings}" | sed "s|^$(pwd)/||" >&2
  echo "style: $(echo "${warnings}" | wc -l) names break the naming rule (.clang-tidy)" >&2
  failed=1
fi
if grep -q 'error:' "${db}/tidy.out"; then
  grep 'error:' "${db}/tidy.out" | sort -u | head -20 >&2
  echo "style: clang-tidy could not read some sources" >&2
  failed=1
fi
exit ${failed}
