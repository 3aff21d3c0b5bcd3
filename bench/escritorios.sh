#!/usr/bin/env bash
# Two offices saving at once: two programs (tests/cluster's vantoro_escritorio, release build)
# each add N people, each with a licence, as the record windows save them, in three set-ups:
# both on one plain server; one on each of two nodes of a three-node Galera cluster; one on each
# node of a cluster of two nodes and the Galera arbitrator (galera.sh start --arbitrator). The
# set-ups take turns for R rounds in the same run, each round in another order, so that what
# else the machine does falls on all three alike. Then, in each cluster, node 2 is killed
# (kill -9) while the office on node 1 saves, and what that costs its saves is printed.
# Usage: bench/escritorios.sh [N] [R]. The figures are printed as Markdown for
# docs/benchmarks.md, with the machine's load average before and after.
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
  "$top/scripts/galera.sh" stop "$work/three" >/dev/null 2>&1 || true
  "$top/scripts/galera.sh" stop "$work/arbiter" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
# The program's user holds the benchmark's own databases only.
export VANTORO_DB_DATABASES='bench\_%'
"$top/scripts/dbserver.sh" start "$work/plain" >/dev/null
"$top/scripts/galera.sh" start "$work/three" >/dev/null
"$top/scripts/galera.sh" start "$work/arbiter" --arbitrator >/dev/null
load0=$(cut -d' ' -f1-3 /proc/loadavg)

# shellcheck source=scripts/servidor-comum.sh
. "$top/scripts/servidor-comum.sh"

# settings FILE ENVFILE DATABASE: a program's settings file for one server or node; a node of the
# encrypted clusters is verified against their CA, as its own vantoro.ini says.
settings() {
  (
    VANTORO_DB_TLS_CA=
    read_settings "$2" VANTORO_DB_HOST VANTORO_DB_PORT VANTORO_DB_USER VANTORO_DB_PASSWORD \
      VANTORO_DB_TLS_CA
    pass=${VANTORO_DB_PASSWORD//\\/\\\\}
    pass=${pass//\"/\\\"}
    {
      printf '[Conexao]\nHost=%s\nPorta=%s\nBanco=%s\nUsuario=%s\nSenha="%s"\n' \
        "$VANTORO_DB_HOST" "$VANTORO_DB_PORT" "$3" "$VANTORO_DB_USER" "$pass"
      if [ -n "$VANTORO_DB_TLS_CA" ]; then printf 'TLS=verificado\nTLSCA=%s\n' "$VANTORO_DB_TLS_CA"; fi
    } | write_private "$1"
  )
}

# The processor time (clock ticks) the servers of a set-up have used so far.
server_ticks() { # SET-UP
  local p files=()
  while read -r p; do
    files+=("/proc/$p/stat")
  done < <(cat "$work/$1"/mysqld.pid "$work/$1"/node*/mysqld.pid "$work/$1"/arbitrator/garbd.pid 2>/dev/null)
  awk '{ t += $14 + $15 } END { print t + 0 }' "${files[@]}"
}

# run NAME SET-UP ENV_A ENV_B DB: two programs at once, A on ENV_A's server, B on ENV_B's; their
# outputs go to $work/NAME/a.out and b.out, and the servers' processor time while they saved
# (from the agreed start to the end of both) to $work/NAME/ticks.
run() {
  local name=$1 setup=$2 ea=$3 eb=$4 db=$5 t0 wait_s
  mkdir -p "$work/$name"
  settings "$work/$name/a.ini" "$ea" "$db"
  settings "$work/$name/b.ini" "$eb" "$db"
  (cd "$work/$name" && VANTORO_INI=a.ini "$prog" inicia >/dev/null)
  local start=$(( $(date +%s%3N) + 2500 ))
  (cd "$work/$name" && VANTORO_INI=a.ini "$prog" grava "$n" A "$start" >a.out 2>a.err) &
  local pa=$!
  (cd "$work/$name" && VANTORO_INI=b.ini "$prog" grava "$n" B "$start" >b.out 2>b.err) &
  local pb=$!
  wait_s=$(awk -v s="$start" -v now="$(date +%s%3N)" 'BEGIN { d = (s - now) / 1000; print (d > 0 ? d : 0) }')
  sleep "$wait_s"
  t0=$(server_ticks "$setup")
  wait "$pa" || true
  wait "$pb" || true
  echo $(( $(server_ticks "$setup") - t0 )) >"$work/$name/ticks"
}

plain_env="$work/plain/connection.env"
node_env() { echo "$work/$1/node$2/connection.env"; } # CLUSTER N

round() { # SET-UP R
  case "$1" in
    plain) run "plain$2" plain "$plain_env" "$plain_env" "bench_plain_$2" ;;
    *) run "$1$2" "$1" "$(node_env "$1" 1)" "$(node_env "$1" 2)" "bench_$1_$2" ;;
  esac
}

setups=(plain three arbiter)
for r in $(seq 1 "$rounds"); do
  for i in 0 1 2; do
    round "${setups[$(((i + r - 1) % 3))]}" "$r"
  done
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

load1=$(cut -d' ' -f1-3 /proc/loadavg)
read -r pn pf pmed pp99 < <(stats "$work"/plain*/[ab].out)
total=$((2 * n * rounds))

# The servers' processor time per save (ms), over the rounds of a set-up.
server_cpu() { # SET-UP
  cat "$work/$1"[0-9]*/ticks | awk -v hz="$(getconf CLK_TCK)" -v saves="$((2 * total))" \
    '{ t += $1 } END { printf "%.2f", t * 1000 / hz / saves }'
}

echo "| set-up | people saved (each with a licence) | failed saves | median time per save | 99th percentile | ÷ one server | servers' processor time per save |"
echo "|---|---|---|---|---|---|---|"
echo "| one server, two programs | $pn of $total | $pf | $pmed ms | $pp99 ms | 1 | $(server_cpu plain) ms |"
row() { # CLUSTER LABEL
  local cn cf cmed cp99 ratio
  read -r cn cf cmed cp99 < <(stats "$work/$1"*/[ab].out)
  ratio=$(awk -v c="$cmed" -v p="$pmed" 'BEGIN { printf "%.2f", c / p }')
  echo "| $2 | $cn of $total | $cf | $cmed ms | $cp99 ms | **$ratio** | $(server_cpu "$1") ms |"
}
row three "three nodes, one program on each of two"
row arbiter "two nodes and the arbitrator, one program on each node"
echo
echo "Time per save on a cluster ÷ on one server (medians), goal ≤ 1.5. Load average (1, 5, 15 min)"
echo "before the rounds: $load0; after: $load1."
echo

# A node's death: the office on node 1 saves while node 2 is killed, in each cluster.
death() { # CLUSTER LABEL
  local c=$1 pa killed back0 back1 dn df dmed slowest over1s
  mkdir -p "$work/death-$c"
  settings "$work/death-$c/a.ini" "$(node_env "$c" 1)" bench_death
  (cd "$work/death-$c" && VANTORO_INI=a.ini "$prog" inicia >/dev/null)
  # Long enough to be saving well before the kill and well after it.
  (cd "$work/death-$c" && VANTORO_INI=a.ini "$prog" grava "$death_n" A >a.out 2>a.err) &
  pa=$!
  sleep 1
  killed=$(date +%s%3N)
  "$top/scripts/galera.sh" kill "$work/$c" 2 >/dev/null
  wait "$pa" || true
  back0=$(date +%s%3N)
  "$top/scripts/galera.sh" restart "$work/$c" 2 >/dev/null
  back1=$(date +%s%3N)
  read -r dn df dmed _ < <(stats "$work/death-$c/a.out")
  slowest=$(awk '/^P / { if ($4 > m) m = $4 } END { printf "%.0f", m }' "$work/death-$c/a.out")
  over1s=$(awk '/^P / { if ($4 > 1000) c++ } END { print c + 0 }' "$work/death-$c/a.out")
  echo "$2: node 2 killed (kill -9) while the office on node 1 saved $death_n people: $dn saved, $df"
  echo "failed; median $dmed ms a save; the slowest person with her licence took $slowest ms, and $over1s"
  echo "took over 1 s. Node 2 restarted $((back0 - killed)) ms after the kill and was back in the cluster,"
  echo "synced, $((back1 - back0)) ms later."
  echo
}
death_n=$((4 * n))
death three "Three nodes"
death arbiter "Two nodes and the arbitrator"
