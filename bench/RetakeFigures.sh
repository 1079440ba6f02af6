#!/bin/bash
# Takes again, in one go, every figure docs/PERFORMANCE.md quotes from a benchmark (not the CI run's
# stage times: `bash .ci/run` gives those): each program with its repetitions run in turn, printing
# its medians, ranges and verdicts with the machine's processors and load, and this script the load
# before and after each and how long each took. Everything printed is kept in the log folder, one
# file a program. Build the benchmarks first (FW_BUILD_BENCH=ON; the plain build has it):
#   cmake --build build/plain -j4
# Usage: bench/RetakeFigures.sh [build folder, default build/plain] [log folder, default a new one in /tmp]
#   FW_FIGURES_ONLY="lists text"  only the named steps (the names below)
#   FW_FIGURES_FUZZ=1              also SkinLoaderFuzz's runs a second (scripts/fuzz.sh, which builds
#                                  build/fuzz with clang first: several minutes more)
# On the shared 8-core machine of 2026-12-14 the whole of it took 11 to 12.5 minutes.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "${here}/.." && pwd)
build=$(cd "${1:-${root}/build/plain}" && pwd)
log=${2:-$(mktemp -d /tmp/fw_figures_XXXXXX)}
mkdir -p "${log}"
bench="${build}/bench"
only=" ${FW_FIGURES_ONLY:-} "
failed=()

machine() {
  printf '%s processors (%s usable), load average %s' "$(getconf _NPROCESSORS_ONLN)" "$(nproc)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
}

# step <name> <what docs/PERFORMANCE.md calls it> <command...>
step() {
  local name=$1 title=$2
  shift 2
  [ "${only}" = "  " ] || [[ "${only}" == *" ${name} "* ]] || return 0
  if ! command -v "$1" >/dev/null; then
    echo "=== ${name} (${title}): $1 is not built; skipped"
    failed+=("${name} (not built)")
    return 0
  fi
  echo "=== ${name} (${title}): $*"
  echo "    $(machine) before"
  local start=${SECONDS} status
  "$@" >"${log}/${name}.txt" 2>&1
  status=$?
  cat "${log}/${name}.txt"
  echo "=== ${name}: $((SECONDS - start)) s, exit status ${status}; $(machine) after"
  echo
  [ "${status}" -eq 0 ] || failed+=("${name} (exit ${status})")
}

total=${SECONDS}
echo "Figures of ${build}, logs in ${log}; $(machine) at the start"
echo
step startup "The windowless roads" "${bench}/Startup/bench_startup" 21
step window "The updater window's start" "${bench}/UI/bench_updater_window"
step engine "The engine's per-block time" "${bench}/Engine/bench_engine_run"
step notification "Notifications" "${bench}/Notification/bench_notification"
step gl "The OpenGL renderer" "${bench}/Renderer/bench_gl_renderer" --benchmark_filter=SceneFrame
step gl-one-thread "The OpenGL renderer, llvmpipe on the drawing thread" \
  env LP_NUM_THREADS=0 "${bench}/Renderer/bench_gl_renderer" --benchmark_filter=SceneFrame
step skinload "The skin loader" "${bench}/ControlBase/bench_skinload"
step text "The text box" "${bench}/Text/bench_text_box"
step lists "Lists" "${bench}/Lists/bench_lists"
step trees "Trees" "${bench}/Trees/bench_trees"
step wakeups "Idle wake-ups" "${here}/Windows/IdleWakeups.sh" "${build}"
if [ "${FW_FIGURES_FUZZ:-0}" = 1 ]; then
  step fuzz "SkinLoaderFuzz, 20 s" env FW_FUZZ_TARGETS=SkinLoaderFuzz "${root}/scripts/fuzz.sh" 20
fi
echo "All figures in $(((SECONDS - total) / 60)) min $(((SECONDS - total) % 60)) s; $(machine) at the end; logs in ${log}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Not taken: ${failed[*]}"
  exit 1
fi
