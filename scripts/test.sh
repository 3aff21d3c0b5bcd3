#!/usr/bin/env bash
# The README's test command: installs what is missing, builds, starts a scratch MariaDB server
# in a temporary folder, runs every test with CTest, then stops the server and removes its
# folder whatever the outcome. Extra arguments go to ctest (e.g. -R Util).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

# The tests run on their own build with the address and undefined-behaviour sanitizers, which
# stop at the first fault, so a memory error or undefined behaviour fails the run.
export BUILD_DIR=${BUILD_DIR:-$top/build-test}
export BUILD_TYPE=${BUILD_TYPE:-Debug}
export CMAKE_ARGS=${CMAKE_ARGS:--DVANTORO_SANITIZE=ON}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$top/scripts/build.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-test.XXXXXX")
cleanup() {
  "$top/scripts/dbserver.sh" stop "$scratch" || true
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

# The tests make databases under many names and switch the server's general log: the scratch
# servers (this one and those the tests start with dbserver.sh) give the program's user every
# privilege, where a real one gets its own database only.
export VANTORO_DB_DATABASES="*"
# The shared server offers TLS (clear text still allowed), so that every test's connection in the
# program's default mode is encrypted; the tests' own connections verify it with its CA.
# VANTORO_TEST_TLS=0 runs it plain.
tls=--tls
[ "${VANTORO_TEST_TLS:-1}" = 0 ] && tls=
"$top/scripts/dbserver.sh" start "$scratch" $tls
# shellcheck source=scripts/servidor-comum.sh
. "$top/scripts/servidor-comum.sh"
VANTORO_DB_TLS_CA=
read_settings "$scratch/connection.env" VANTORO_DB_HOST VANTORO_DB_PORT VANTORO_DB_USER \
  VANTORO_DB_PASSWORD VANTORO_DB_SOCKET VANTORO_DB_TLS_CA
export VANTORO_TEST_HOST=$VANTORO_DB_HOST VANTORO_TEST_PORT=$VANTORO_DB_PORT \
  VANTORO_TEST_USER=$VANTORO_DB_USER VANTORO_TEST_PASSWORD=$VANTORO_DB_PASSWORD \
  VANTORO_TEST_SOCKET=$VANTORO_DB_SOCKET VANTORO_TEST_SERVER_DIR=$scratch \
  VANTORO_TEST_DBSERVER=$top/scripts/dbserver.sh VANTORO_TEST_TLS_CA=$VANTORO_DB_TLS_CA
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
cd "$BUILD_DIR"
ctest --output-on-failure -j "${JOBS:-2}" "$@"
