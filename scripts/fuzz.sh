#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, ASan+UBSan; in build/fuzz) and runs each for the given
# number of seconds (default 20) on a copy of its seed corpus fuzz/corpus/<program>, so the runs
# never write into the repository. Fails on any crash, leak, time-out or sanitizer report; the
# input that caused it is kept in build/fuzz-findings/<program>/.
#   FW_FUZZ_TARGETS="A B"  only these programs (default: all)
#   FW_FUZZ_PARALLEL=N     run N programs at once (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-20}
build=build/fuzz
jobs=$(nproc)
parallel=${FW_FUZZ_PARALLEL:-1}
all_targets="OptionParserFuzz ImageReaderFuzz RecordImageFuzz IniReaderFuzz ScenarioFuzz StringFormatFuzz FontFileFuzz SkinLoaderFuzz"
targets=${FW_FUZZ_TARGETS:-$all_targets}

export ASAN_OPTIONS=${ASAN_OPTIONS:-"detect_leaks=1:abort_on_error=0:strict_string_checks=1"}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-"print_stacktrace=1:halt_on_error=1"}
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi

mkdir -p build
if [ ! -f "${build}/build.ninja" ]; then
  echo "=== fuzz: configure"
  # Line tables are all a finding's stack trace needs.
  CC=clang CXX=clang++ cmake -S . -B "${build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DFW_BUILD_FUZZ=ON -DFW_BUILD_TESTS=OFF -DFW_BUILD_BENCH=OFF >build/fuzz.log 2>&1 \
    || { cat build/fuzz.log; exit 1; }
fi
echo "=== fuzz: build"
cmake --build "${build}" -j "${jobs}" --target fuzzers >>build/fuzz.log 2>&1 \
  || { tail -n 80 build/fuzz.log; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

# Runs one program; its log is work/<program>.log.
run_one() {
  local t=$1
  local dir="${work}/${t}"
  mkdir -p "${dir}/corpus" "${dir}/found"
  if [ -d "fuzz/corpus/${t}" ]; then
    cp -R "fuzz/corpus/${t}/." "${dir}/corpus/"
  fi
  local args=(-max_total_time="${seconds}" -timeout=10 -print_final_stats=1 -artifact_prefix="${dir}/found/")
  if [ -f "fuzz/${t}.dict" ]; then
    args+=(-dict="${root}/fuzz/${t}.dict")
  fi
  (cd "${dir}" && "${root}/${build}/fuzz/${t}" "${args[@]}" corpus) >"${work}/${t}.log" 2>&1
}

report() {
  local t=$1 rc=$2
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "${work}/${t}.log" | tail -n 1)
  if [ "${rc}" -eq 0 ]; then
    echo "${t}: ${runs:-?} runs in ${seconds} s, nothing found"
    return 0
  fi
  echo "${t}: FAILED (exit ${rc}) after ${runs:-?} runs" >&2
  grep -v -E '^#[0-9]+[[:space:]]' "${work}/${t}.log" | tail -n 60 >&2
  mkdir -p "build/fuzz-findings/${t}"
  cp -R "${work}/${t}/found/." "build/fuzz-findings/${t}/" 2>/dev/null || true
  echo "${t}: the input is kept in build/fuzz-findings/${t}/" >&2
  return 1
}

echo "=== fuzz: ${seconds} s per program"
failed=()
queue=(${targets})
while [ ${#queue[@]} -gt 0 ]; do
  batch=("${queue[@]:0:${parallel}}")
  queue=("${queue[@]:${parallel}}")
  pids=()
  for t in "${batch[@]}"; do
    case " ${all_targets} " in *" ${t} "*) ;; *) echo "unknown fuzz program: ${t}" >&2; exit 2 ;; esac
    run_one "${t}" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    report "${batch[$i]}" "${rc}" || failed+=("${batch[$i]}")
  done
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
