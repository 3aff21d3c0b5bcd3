#!/usr/bin/env bash
# Runs the benchmarks against a private MariaDB server in a temporary folder (started and
# stopped here, like the test command's). Usage: bench/run.sh [bench_dataset|bench_provision|bench_lista]
# The figures are printed as Markdown for docs/benchmarks.md.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh" --target "${1:-bench_dataset}"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-bench.XXXXXX")
cleanup() {
  "$top/scripts/dbserver.sh" stop "$scratch" || true
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
"$top/scripts/dbserver.sh" start "$scratch"
set -a
# shellcheck disable=SC1091
. "$scratch/connection.env"
set +a
"$build/bench/${1:-bench_dataset}"
