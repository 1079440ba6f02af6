#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain build, then the same suite under
# AddressSanitizer+UndefinedBehaviorSanitizer, then the suites with threads under ThreadSanitizer
# (all but the renderer's and the launcher's, which run on one thread), then each fuzz program
# for a short while on its seed corpus (scripts/fuzz.sh; FW_FUZZ_SECONDS per program, default 20),
# and the style check (scripts/check-style.sh: clang-format, and clang-tidy's naming rule over the
# plain build's compilation database).
# FW_TEST_BUILDS="plain style asan tsan fuzz" chooses which of them run. Under the sanitizers each test
# program is one ctest entry (FW_TESTS_PER_SUITE): an instrumented process's start costs more than
# most test cases. Each stage prints its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# Many plain test cases wait for another process (the program under test, Xvfb, the simulated
# controller's latency) rather than compute, so the plain build's cases run two per processor.
test_jobs_plain=$((jobs * 2))
builds=${FW_TEST_BUILDS:-"plain style asan tsan fuzz"}
failed=()

# run_build <name> <ctest jobs> <suites: "all" or test targets, which are also their labels> <cmake options...>
run_build() {
  local name=$1 test_jobs=$2 suites=$3; shift 3
  local targets=() labels=()
  if [ "${suites}" != all ]; then
    targets=(--target ${suites})
    labels=(-L "^(${suites// /|})\$")
  fi
  echo "=== ${name}: configure and build"
  cmake -S . -B "build/${name}" -G Ninja -DFW_BUILD_TESTS=ON "$@" >"build/${name}.log" 2>&1 \
    || { cat "build/${name}.log"; return 1; }
  cmake --build "build/${name}" -j "${jobs}" "${targets[@]}" >>"build/${name}.log" 2>&1 \
    || { tail -n 80 "build/${name}.log"; return 1; }
  echo "=== ${name}: tests"
  (cd "build/${name}" && ctest --output-on-failure --timeout 300 -j "${test_jobs}" "${labels[@]}")
}

# The builds here are only tested, never debugged, and a failure's stack trace needs line tables only
# (-g1): full debug information costs 10-20% more to compile and link. ThreadSanitizer finds races
# at -O1 as well: about a third less to compile than -O2.
plain_flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
# The sanitizer builds use clang: its instrumented compile takes half of GCC's time (GCC's
# UndefinedBehaviorSanitizer at -O0 alone doubles a test batch's compile), and the plain build keeps
# GCC, so both compilers see the code.
clang=("-DCMAKE_C_COMPILER=clang" "-DCMAKE_CXX_COMPILER=clang++")
asan_flags=("${clang[@]}" "-DCMAKE_CXX_FLAGS_DEBUG=-g1" "-DCMAKE_C_FLAGS_DEBUG=-g1")
tsan_flags=("${clang[@]}" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

threaded="vxframework_tests engine_tests app_tests ui_tests fwsim_tests prefwarden_tests vxapp_tests vxapp_x11_tests controlbase_tests controls_tests"

# intercept_tls_get_addr=0: the leak check's record of dynamic TLS (clang 14 on glibc 2.36) can hold a
# bogus block, and its thread-stopping tracer then crashes at exit ("Tracer caught signal 11") in a
# program that loaded libraries with TLS (Mesa), depending on the layout of the process.
export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"}
export LSAN_OPTIONS=${LSAN_OPTIONS:-"suppressions=$(pwd)/scripts/lsan.supp"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"print_stacktrace=1:halt_on_error=1"}
export TSAN_OPTIONS=${TSAN_OPTIONS:-"halt_on_error=1:second_deadlock_stack=1"}
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

mkdir -p build
echo "=== ${jobs} processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for b in ${builds}; do
  TIMEFORMAT="=== ${b}: %0R s wall, %0U s user, %0S s system"
  case "$b" in
    plain) time run_build plain "${test_jobs_plain}" all -DCMAKE_BUILD_TYPE=RelWithDebInfo "${plain_flags[@]}" -DFW_BUILD_BENCH=ON || failed+=(plain) ;;
    asan)  time run_build asan "${jobs}" all -DCMAKE_BUILD_TYPE=Debug "${asan_flags[@]}" -DFW_SANITIZER=address,undefined -DFW_BUILD_BENCH=OFF -DFW_TESTS_PER_SUITE=ON || failed+=(asan) ;;
    tsan)  time run_build tsan "${jobs}" "${threaded}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tsan_flags[@]}" -DFW_SANITIZER=thread -DFW_BUILD_BENCH=OFF -DFW_TESTS_PER_SUITE=ON || failed+=(tsan) ;;
    style) time FW_STYLE_JOBS=${FW_STYLE_JOBS:-${jobs}} bash scripts/check-style.sh build/plain || failed+=(style) ;;
    fuzz)  time FW_FUZZ_PARALLEL=${FW_FUZZ_PARALLEL:-${jobs}} bash scripts/fuzz.sh "${FW_FUZZ_SECONDS:-20}" || failed+=(fuzz) ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED builds: ${failed[*]}" >&2
  exit 1
fi
echo "all test builds passed: ${builds}"
