#!/usr/bin/env bash
# Two offices saving at once: two programs (tests/cluster's vantoro_escritorio, release build)
# each add N people, each with a licence, as the record windows save them; first both on one
# plain server, then one on each of two nodes of a three-node Galera cluster, in the same run,
# the two set-ups alternating for R rounds. Then a node is killed (kill -9) while the other
# office saves, and what that costs its saves is printed. Usage: bench/escritorios.sh [N] [R]
# The figures are printed as Markdown for docs/benchmarks.md.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
n=${1:-500}
rounds=${2:-3}
"$top/scripts/build.sh" --target vantoro_escritorio
prog="$build/tests/cluster/vantoro_escritorio"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-bench-esc.XXXXXX")
chmod 755 "$work"
cleanup() {
  "$top/scripts/dbserver.sh" stop "$work/plain" >/dev/null 2>&1 || true
  "$top/scripts/galera.sh" stop "$work/cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
"$top/scripts/dbserver.sh" start "$work/plain" >/dev/null
"$top/scripts/galera.sh" start "$work/cluster" >/dev/null

# settings FILE ENVFILE DATABASE: a program's settings file for one server or node.
settings() {
  (
    # shellcheck disable=SC1090
    . "$2"
    pass=${VANTORO_DB_PASSWORD//\\/\\\\}
    pass=${pass//\"/\\\"}
    printf '[Conexao]\nHost=%s\nPorta=%s\nBanco=%s\nUsuario=%s\nSenha="%s"\n' \
      "$VANTORO_DB_HOST" "$VANTORO_DB_PORT" "$3" "$VANTORO_DB_USER" "$pass" >"$1"
    chmod 600 "$1"
  )
}

# run NAME ENV_A ENV_B DB: two programs at once, A on ENV_A's server, B on ENV_B's; their
# outputs go to $work/NAME.a and .b.
run() {
  local name=$1 ea=$2 eb=$3 db=$4
  mkdir -p "$work/$name"
  settings "$work/$name/a.ini" "$ea" "$db"
  settings "$work/$name/b.ini" "$eb" "$db"
  (cd "$work/$name" && VANTORO_INI=a.ini "$prog" inicia >/dev/null)
  local start=$(( $(date +%s%3N) + 2000 ))
  (cd "$work/$name" && VANTORO_INI=a.ini "$prog" grava "$n" A "$start" >a.out 2>a.err) &
  local pa=$!
  (cd "$work/$name" && VANTORO_INI=b.ini "$prog" grava "$n" B "$start" >b.out 2>b.err) &
  local pb=$!
  wait "$pa" || true
  wait "$pb" || true
}

plain_env="$work/plain/connection.env"
node_env() { echo "$work/cluster/node$1/connection.env"; }

for r in $(seq 1 "$rounds"); do
  run "plain$r" "$plain_env" "$plain_env" "bench_plain_$r"
  run "cluster$r" "$(node_env 1)" "$(node_env 2)" "bench_cluster_$r"
done

# Each person line holds the time of two saves (the person, then her licence).
stats() {
  cat "$@" | awk '
    /^P / { t[++k] = $4 / 2 }
    /^FALHA/ { f++ }
    END {
      n = asort(t)
      printf "%d %d %.2f %.2f\n", n, f + 0, (n ? t[int((n + 1) / 2)] : 0), (n ? t[int(n * 0.99)] : 0)
    }'
}

read -r pn pf pmed pp99 < <(stats "$work"/plain*/[ab].out)
read -r cn cf cmed cp99 < <(stats "$work"/cluster*/[ab].out)
ratio=$(awk -v c="$cmed" -v p="$pmed" 'BEGIN { printf "%.2f", c / p }')
total=$((2 * n * rounds))

echo "| set-up | people saved (each with a licence) | failed saves | median time per save | 99th percentile |"
echo "|---|---|---|---|---|"
echo "| one server, two programs | $pn of $total | $pf | $pmed ms | $pp99 ms |"
echo "| two nodes of three, one program each | $cn of $total | $cf | $cmed ms | $cp99 ms |"
echo
echo "Time per save on the cluster ÷ on one server (medians): **$ratio** (goal ≤ 1.5)."
echo

# A node's death: the office on node 1 saves while node 2 is killed.
mkdir -p "$work/death"
settings "$work/death/a.ini" "$(node_env 1)" bench_death
(cd "$work/death" && VANTORO_INI=a.ini "$prog" inicia >/dev/null)
# Long enough to be saving well before the kill and well after it.
death_n=$((4 * n))
(cd "$work/death" && VANTORO_INI=a.ini "$prog" grava "$death_n" A >a.out 2>a.err) &
pa=$!
sleep 1
killed=$(date +%s%3N)
"$top/scripts/galera.sh" kill "$work/cluster" 2 >/dev/null
wait "$pa" || true
back0=$(date +%s%3N)
"$top/scripts/galera.sh" restart "$work/cluster" 2 >/dev/null
back1=$(date +%s%3N)
read -r dn df dmed dp99 < <(stats "$work/death/a.out")
slowest=$(awk '/^P / { if ($4 > m) m = $4 } END { printf "%.0f", m }' "$work/death/a.out")
over1s=$(awk '/^P / { if ($4 > 1000) c++ } END { print c + 0 }' "$work/death/a.out")
echo "Node 2 killed (kill -9) while the office on node 1 saved $death_n people: $dn saved, $df failed;"
echo "median $dmed ms a save; the slowest person with her licence took $slowest ms, and $over1s took over 1 s. Node 2 restarted"
echo "$((back0 - killed)) ms after the kill and was back in the cluster, synced, $((back1 - back0)) ms later."
