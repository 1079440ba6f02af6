#!/usr/bin/env bash
# Checks the C++ style the repository writes down: clang-format (.clang-format) over every tracked
# C++ file, and clang-tidy's naming rule (.clang-tidy: data members m_name) over the framework's and
# the programs' own sources and headers. Tests, benchmarks and fuzz programs keep the plain names of
# their fixtures' fields.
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

echo "=== style: clang-tidy naming"
if [ ! -f "${build}/compile_commands.json" ]; then
  echo "style: no ${build}/compile_commands.json (configure the build first)" >&2
  exit 1
fi
db=$(mktemp -d)
trap 'rm -rf "${db}"' EXIT
# The build compiles its sources in unity batches: each batch the repository's own non-test
# sources are in is one clang-tidy run, whose warnings in those sources pass the header filter.
python3 - "${build}/compile_commands.json" "$(pwd)" > "${db}/files" <<'PY'
import json, re, sys
source, root = sys.argv[1], sys.argv[2] + "/"
own = re.compile(r"^(App|Engine|Launcher|Prefwarden|Tools|UI|VXFramework)/")
for entry in json.load(open(source)):
    path = entry["file"]
    parts = [path]
    if re.search(r"/Unity/unity_\d+_cxx\.cxx$", path):
        parts = re.findall(r'^#include "([^"]+)"', open(path).read(), re.M)
    if any(p.startswith(root) and own.match(p[len(root):]) for p in parts):
        print(path)
PY
start=$(date +%s)
# One clang-tidy per source, in parallel; a header's warning comes once per source that includes it.
xargs -P "${jobs}" -n 1 clang-tidy -p "${build}" --config-file=.clang-tidy --quiet \
  --header-filter='^'"$(pwd)"'/(App|Engine|Launcher|Prefwarden|Tools|UI|VXFramework)/' \
  < "${db}/files" > "${db}/tidy.out" 2> "${db}/tidy.err" || true
warnings=$(grep -E 'warning: .*\[readability-identifier-naming\]' "${db}/tidy.out" | sort -u || true)
echo "style: clang-tidy over $(wc -l < "${db}/files") compilation units took $(( $(date +%s) - start )) s"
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
