#!/usr/bin/env bash
# Runs the benchmarks against a private MariaDB server in a temporary folder (started and
# stopped here, like the test command's). Usage: bench/run.sh [bench_dataset|bench_provision|bench_lista|bench_emissao|…]
# The figures are printed as Markdown for docs/benchmarks.md. For bench_tls the server offers TLS,
# and two Galera clusters of two nodes and the arbitrator, one encrypted and one plain, start beside
# it (VANTORO_BENCH_CLUSTER=0 leaves them out).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh" --target "${1:-bench_dataset}"
# The licence verifier's benchmark reads files only: no server.
if [ "${1:-}" = bench_licenca ]; then
  exec "$build/bench/bench_licenca"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-bench.XXXXXX")
cleanup() {
  "$top/scripts/dbserver.sh" stop "$scratch" || true
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
# The benchmarks' databases are named bench_<name>_<pid>: the program's user gets those only.
export VANTORO_DB_DATABASES=${VANTORO_DB_DATABASES:-bench\\_%}
tls=
[ "${1:-}" = bench_tls ] && tls=--tls
"$top/scripts/dbserver.sh" start "$scratch" $tls
if [ "${1:-}" = bench_tls ] && [ "${VANTORO_BENCH_CLUSTER:-1}" = 1 ]; then
  # The nodes run as mysql when this runs as root: their folder must be traversable.
  clusters=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-bench-tls.XXXXXX")
  chmod 755 "$clusters"
  trap 'cleanup; "$top/scripts/galera.sh" stop "$clusters/tls" >/dev/null 2>&1 || true
    "$top/scripts/galera.sh" stop "$clusters/plain" >/dev/null 2>&1 || true; rm -rf "$clusters"' EXIT INT TERM
  "$top/scripts/galera.sh" start "$clusters/tls" --arbitrator >&2
  "$top/scripts/galera.sh" start "$clusters/plain" --arbitrator --plain >&2
  export VANTORO_BENCH_GALERA_TLS=$clusters/tls/node1/connection.env
  export VANTORO_BENCH_GALERA_PLAIN=$clusters/plain/node1/connection.env
fi
set -a
# shellcheck disable=SC1091
. "$scratch/connection.env"
set +a
"$build/bench/${1:-bench_dataset}"
