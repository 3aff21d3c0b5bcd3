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
launcher=()
# A compiler cache, when the machine has one, makes rebuilds in other checkouts of the tree cheap.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" ${CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$jobs" "$@"
