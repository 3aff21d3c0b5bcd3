#!/usr/bin/env bash
# Configures and builds the project into BUILD_DIR (default: build/ at the top of the tree).
# Arguments are passed to `cmake --build` (e.g. --target util_tests). Builds of one tree are
# serialised with a lock file, since the machine has two cores and ninja must not run twice in
# one build folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
jobs=${JOBS:-2}
mkdir -p "$build"
exec 9>"$build/.build.lock"
flock 9
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$jobs" "$@"
