#!/usr/bin/env bash
# Runs every libFuzzer harness of fuzz/ for SECONDS each (default 60).
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
#
# Installs clang when it is missing (nothing else needs it), configures a build of its own with
# clang and -DVANTORO_FUZZ=ON (build-fuzz/, or FUZZ_BUILD_DIR), builds the harnesses, and runs
# each on a copy of its seed corpus (fuzz/corpus/<name>, never changed by a run). Inputs that
# crash or break a harness's promise are kept under build-fuzz/findings/<name>/; the summary
# gives each harness's executions and findings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
jobs=${JOBS:-2}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "installing clang (only the fuzz build uses it)" >&2
  if [ "$(id -u)" = 0 ]; then apt-get install -y clang >&2; else sudo apt-get install -y clang >&2; fi
fi

# A harness whose source left the tree must not run from an old build.
find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -delete 2>/dev/null || true
BUILD_DIR=$build BUILD_TYPE=Debug JOBS=$jobs \
  CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTORO_FUZZ=ON -DVANTORO_BUILD_TESTS=OFF -DVANTORO_BUILD_BENCH=OFF" \
  "$top/scripts/build.sh" --target fuzzers >&2

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for f in "$top"/fuzz/fuzz_*.cpp; do
    name=$(basename "$f" .cpp)
    [ -x "$build/fuzz/$name" ] && harnesses+=("$name")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
printf '| harness | seconds | executions | corpus at the end | findings |\n|---|---|---|---|---|\n'
status=0
for name in "${harnesses[@]}"; do
  work=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-fuzz.XXXXXX")
  cp -r "$top/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  findings="$build/findings/$name"
  mkdir -p "$findings"
  log="$build/findings/$name.log"
  set +e
  "$build/fuzz/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    -max_len=4096 "$work" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ -z "$runs" ]; then runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#'); fi
  found=$(find "$findings" -type f | wc -l)
  printf '| %s | %s | %s | %s files | %s |\n' "$name" "$seconds" "${runs:-?}" "$(ls "$work" | wc -l)" "$found"
  if [ "$rc" != 0 ] || [ "$found" != 0 ]; then
    status=1
    echo "$name: see $log and $findings" >&2
  fi
  rm -rf "$work"
done
exit $status
