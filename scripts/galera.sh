#!/usr/bin/env bash
# Manages a private three-member MariaDB Galera cluster on this one machine, each member living in
# its own folder under DIR (DIR/node1, DIR/node2, DIR/node3, or DIR/arbitrator).
#
#   galera.sh start   DIR [--arbitrator] [--plain]
#                             create the members on first use, bootstrap one node, join the
#                             others to it and wait until all are Synced in a cluster of three;
#                             then print each member's ports, folder and state
#   galera.sh stop    DIR     stop every member (member 3, then 2, then 1)
#   galera.sh status  DIR     print each member's state; exit 0 when every node answers and is
#                             Synced in a cluster of three
#   galera.sh env     DIR N   print node N's connection settings as shell assignments
#   galera.sh kill    DIR N   kill -9 member N (to try a member's death)
#   galera.sh restart DIR N   start member N again, joining the others, and wait until it is in
#
# By default the three members are three nodes, each holding the data. With --arbitrator (or
# VANTORO_GALERA_ARBITRATOR=1) on first start, member 3 is the Galera arbitrator instead (garbd,
# Debian package galera-arbitrator-4): two offices, one node each, where the arbitrator only
# votes. Either node or the arbitrator may go and the other two keep a majority, as with three
# nodes, but no third server applies every write the offices make. The choice is kept in
# DIR/cluster.env and the later commands follow it; the arbitrator has no SQL port (env DIR 3
# fails) and lives in DIR/arbitrator (garbd.log, garbd.pid); kill and restart DIR 3 act on it.
#
# Every node listens on 127.0.0.1 only, with lower_case_table_names=1, on ports picked at random
# on first start and kept in DIR/cluster.env (mode 0600) with the program's user and password:
# one SQL port, one Galera port (gmcast.listen_addr), one IST port and one SST port per node. A
# node that comes back after being stopped or killed receives what it missed from another node
# (IST, or SST by rsync). After a full stop, start bootstraps the node that was stopped last
# (the one whose grastate.dat says safe_to_bootstrap: 1); when all were killed, the one whose data
# goes furthest; on first start, node 1.
#
# Everything between the members is encrypted, unless --plain was given on first start: on first
# start the script makes a private certificate authority (DIR/tls/ca.pem, its key ca-key.pem) and
# a certificate per member (DIR/node<N>/tls/cert.pem and key.pem, DIR/arbitrator/tls), naming
# 127.0.0.1 and localhost, keys mode 0600. The replication between the members and the
# incremental transfer (IST) go through Galera's TLS socket (socket.ssl_*); the full state
# transfer (SST, rsync) goes through stunnel (package stunnel4), each end checking the other's
# certificate; the program's clients must use TLS (require_secure_transport; the script's own
# calls use the node's socket, which counts as secure). Each node's vantoro.ini asks for the
# verified mode (TLS=verificado) with TLSCA naming the CA, and connection.env carries
# VANTORO_DB_TLS_CA. The node's own option file DIR/node<N>/my.cnf holds what the state transfer
# reads ([sst]). The choice is kept in cluster.env (CLUSTER_TLS).
#
# The program's user (VANTORO_DB_USER, default "vantoro") gets a password (VANTORO_DB_PASSWORD, or
# a random one made on first start) and every privilege on the program's database only
# (VANTORO_DB_DATABASES: names or LIKE patterns, blank-separated, default "vantoro"), never GRANT
# OPTION nor anything on the privilege tables; it is created once, on node 1, and reaches the
# other nodes through Galera. The nodes trust the creators of stored functions
# (log_bin_trust_function_creators), as the program creates one and is no SUPER user. Root (the
# operating-system user running this script) is reachable only through each node's private
# socket. Each node folder holds connection.env (the settings as shell assignments, like
# dbserver.sh's) and vantoro.ini (the program's settings file for that node; point VANTORO_INI at
# it), both mode 0600 from their first byte. The script reads cluster.env and connection.env as
# data (KEY=value), never as shell code.
#
# Run as root, the nodes run as the "mysql" system user (the rsync state transfer will not write
# into root's folders): the node folders are given to mysql, and DIR is made traversable for it;
# DIR's parent folders must be traversable too. DIR must be the script user's own: it is refused
# when it is a symbolic link, belongs to another user, can be written by others, or holds links
# or files of other users (mysql's, below the node folders, aside); chown and chmod never follow
# a link. VANTORO_DB_SERVER_OPTIONS adds options to every node's command line;
# VANTORO_GALERA_TIMEOUT (seconds, default 180) bounds each wait.
set -euo pipefail
# Nothing this script makes is writable by others, whatever the caller's umask (the folder check
# would refuse it on the next run).
umask 022

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start DIR [--arbitrator] [--plain]  or  $0 stop|status DIR  or  $0 env|kill|restart DIR N" >&2
  exit 2
fi
want_arbitrator=${VANTORO_GALERA_ARBITRATOR:-0}
want_plain=0
if [ "$cmd" = start ]; then
  for a in "${@:3}"; do
    case "$a" in
      --arbitrator) want_arbitrator=1 ;;
      --plain) want_plain=1 ;;
      *)
        echo "usage: $0 start DIR [--arbitrator] [--plain]" >&2
        exit 2
        ;;
    esac
  done
fi
clusterenv=
arbitrator=0
tls=0
nodes="1 2 3"
timeout=${VANTORO_GALERA_TIMEOUT:-180}

# shellcheck source=scripts/servidor-comum.sh
. "$(dirname "$0")/servidor-comum.sh"

node_arg() {
  case "${1:-}" in
    1 | 2 | 3) echo "$1" ;;
    *)
      echo "usage: $0 $cmd DIR N, with N = 1, 2 or 3" >&2
      exit 2
      ;;
  esac
}

find_garbd() {
  find_bin garbd || {
    echo "garbd not found; install the galera-arbitrator-4 package" >&2
    return 1
  }
}

find_provider() {
  for p in /usr/lib/galera/libgalera_smm.so /usr/lib/galera-4/libgalera_smm.so \
    /usr/lib/x86_64-linux-gnu/galera/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so \
    /usr/lib64/galera/libgalera_smm.so; do
    [ -f "$p" ] && { echo "$p"; return 0; }
  done
  echo "libgalera_smm.so not found; install the galera-4 package" >&2
  return 1
}

# The nodes run as mysql when this script runs as root; otherwise as the current user.
as_root=0
run_user=$(id -un)
run_uid=
if [ "$(id -u)" = 0 ]; then
  as_root=1
  run_user=mysql
  run_uid=$(id -u mysql) || {
    echo "run as root, the nodes run as the mysql user, which does not exist; install mariadb-server" >&2
    exit 1
  }
fi

# The folder: made private when new, refused when someone else could have prepared it. stop only
# signals processes that are this folder's members (checked against their command lines), and
# must still work on a folder a stray file made unacceptable.
if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then
  if [ "$cmd" != start ]; then
    [ "$cmd" = stop ] && exit 0
    echo "$dir holds no cluster" >&2
    exit 1
  fi
  mkdir -p -- "$(dirname -- "$dir")"
  mkdir -m 0700 -- "$dir"
fi
[ "$cmd" = stop ] || check_folder "$dir" "$run_uid"
dir=$(cd "$dir" && pwd -P)
case "$dir" in
  *[\;,\ ]*)
    echo "$dir: a folder whose path holds no blank, ';' or ',' please (Galera's options list paths)" >&2
    exit 2
    ;;
esac
clusterenv="$dir/cluster.env"
# The servers' files are their user's alone (mariadbd reads UMASK and UMASK_DIR; by default its
# files are writable by its group, which the folder check refuses).
export UMASK=0600 UMASK_DIR=0700

nd() { echo "$dir/node$1"; }
ad() { echo "$dir/arbitrator"; }

port_of() { # N KIND (SQL, GALERA, IST or SST)
  local v="NODE$1_$2_PORT"
  echo "${!v}"
}

client() { # N, then client arguments
  local n=$1
  shift
  "$(find_bin mariadb mysql)" --no-defaults --protocol=socket --socket="$(nd "$n")/mysqld.sock" \
    -u"$(id -un)" "$@"
}

running() {
  [ -S "$(nd "$1")/mysqld.sock" ] && client "$1" -e "SELECT 1" >/dev/null 2>&1
}

# "size,Primary|non-Primary,state" as node N sees the cluster, e.g. "3,Primary,Synced".
wsrep_state() {
  client "$1" -N -B -e "SELECT GROUP_CONCAT(VARIABLE_VALUE ORDER BY VARIABLE_NAME)
    FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME IN
    ('WSREP_CLUSTER_SIZE', 'WSREP_CLUSTER_STATUS', 'WSREP_LOCAL_STATE_COMMENT')" 2>/dev/null
}

synced() { # N [SIZE]
  local s
  s=$(wsrep_state "$1") || return 1
  case "$s" in
    *,Primary,Synced) [ -z "${2:-}" ] || [ "${s%%,*}" = "$2" ] ;;
    *) return 1 ;;
  esac
}

# The pid of node N's server, when it runs (the pid file alone may be stale after a kill -9).
node_pid() {
  local f pid
  f="$(nd "$1")/mysqld.pid"
  [ -f "$f" ] || return 1
  pid=$(cat "$f" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  case "$(ps -o args= -p "$pid" 2>/dev/null)" in
    *"--datadir=$(nd "$1")/data "*) echo "$pid" ;;
    *) return 1 ;;
  esac
}

fail_node() { # N MESSAGE
  echo "node $1: $2; its log follows" >&2
  tail -n 30 "$(nd "$1")/mysqld.err" >&2 || true
  exit 1
}

load_cluster() {
  if [ ! -f "$clusterenv" ]; then
    echo "$dir holds no cluster; run: $0 start $dir" >&2
    exit 1
  fi
  local keys=(VANTORO_DB_USER VANTORO_DB_PASSWORD MEMBER3 CLUSTER_TLS) n kind v
  for n in 1 2 3; do
    for kind in SQL GALERA IST SST; do
      keys+=("NODE${n}_${kind}_PORT")
    done
  done
  MEMBER3=node
  CLUSTER_TLS=off
  read_settings "$clusterenv" "${keys[@]}" || exit 1
  for v in "${keys[@]}"; do
    case "$v" in
      *_PORT)
        if ! [[ "${!v:-}" =~ ^[0-9]+$ ]]; then
          echo "$clusterenv: $v is not a port; refusing it" >&2
          exit 1
        fi
        ;;
    esac
  done
  user=$VANTORO_DB_USER
  password=$VANTORO_DB_PASSWORD
  check_password "$password"
  # Clusters made before encryption existed are plain.
  tls=0
  [ "$CLUSTER_TLS" = on ] && tls=1
  # Clusters made before the arbitrator existed have three nodes.
  if [ "$MEMBER3" = arbitrator ]; then
    arbitrator=1
    nodes="1 2"
  else
    arbitrator=0
    nodes="1 2 3"
  fi
}

# Ports, user and password, chosen on first start and kept afterwards.
create_cluster() {
  local n kind
  user=${VANTORO_DB_USER:-vantoro}
  password=${VANTORO_DB_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -d '/+=')}
  check_password "$password"
  picked=""
  # Ports are picked in this shell (pick_port remembers them); the file is written whole, 0600
  # from its first byte.
  local lines=()
  for n in 1 2 3; do
    for kind in SQL GALERA IST SST; do
      pick_port >/dev/null
      lines+=("$(printf 'NODE%s_%s_PORT=%s' "$n" "$kind" "$picked_port")")
    done
  done
  {
    printf '%s\n' "${lines[@]}"
    printf 'VANTORO_DB_USER=%q\n' "$user"
    printf 'VANTORO_DB_PASSWORD=%q\n' "$password"
    if [ "$want_arbitrator" = 1 ]; then
      printf 'MEMBER3=arbitrator\n'
    else
      printf 'MEMBER3=node\n'
    fi
    if [ "$want_plain" = 1 ]; then
      printf 'CLUSTER_TLS=off\n'
    else
      printf 'CLUSTER_TLS=on\n'
    fi
  } | write_private "$clusterenv"
}

# The node folders, given to the nodes' user; node 1's data folder installed on first use (the
# other nodes start empty and receive a copy of the data when they first join).
# A folder of the members', made when missing; a link where a folder belongs is refused (a chown
# or a write through it would land elsewhere).
member_dir() { # PATH MODE
  if [ -L "$1" ] || { [ -e "$1" ] && [ ! -d "$1" ]; }; then
    echo "$1 is not a folder (a link, or a file); refusing to use $dir" >&2
    exit 1
  fi
  [ -d "$1" ] || mkdir -m "$2" -- "$1"
}

# The folder's files that the nodes' user must own (run as root): never through a link.
give_to_nodes() {
  [ "$as_root" = 1 ] || return 0
  chown -h mysql:mysql -- "$@"
}

# The CA, and member N's certificate in FOLDER/tls (a node's or the arbitrator's), its key the
# nodes' user's (the server and the state transfer's stunnel read it).
member_cert() { # FOLDER NAME
  member_dir "$1/tls" 0755
  make_cert "$dir/tls" "$1/tls" "$2" "IP:127.0.0.1,DNS:localhost"
  give_to_nodes "$1/tls/key.pem"
}

# Node N's option file: what the rsync state transfer reads (its [sst] section) must be in a file,
# as the transfer script reads no command line; stunnel then carries the copy, each end checking
# the other's certificate and address.
write_node_cnf() { # N
  local d
  d=$(nd "$1")
  {
    printf '# Written by galera.sh; the state transfer (wsrep_sst_rsync) reads this section.\n'
    printf '[sst]\n'
    printf 'tca=%s\ntcert=%s\ntkey=%s\n' "$dir/tls/ca.pem" "$d/tls/cert.pem" "$d/tls/key.pem"
    printf 'ssl-mode=VERIFY_CA\n'
  } | write_private "$d/my.cnf"
  chmod 644 "$d/my.cnf"
}

prepare_nodes() {
  local n d
  if [ "$as_root" = 1 ]; then
    chmod a+x "$dir"
  fi
  if [ "$tls" = 1 ]; then
    if ! command -v stunnel >/dev/null 2>&1 && [ ! -x /usr/bin/stunnel ]; then
      echo "stunnel not found: the encrypted state transfer needs it; install the stunnel4 package" \
        "(scripts/install-deps.sh), or choose --plain" >&2
      exit 1
    fi
    member_dir "$dir/tls" 0755
    make_ca "$dir/tls"
  fi
  if [ "$arbitrator" = 1 ]; then
    member_dir "$(ad)" 0700
    give_to_nodes "$(ad)"
    if [ "$tls" = 1 ]; then member_cert "$(ad)" arbitrator; fi
  fi
  for n in $nodes; do
    d=$(nd "$n")
    # Temporary tables in the node's own folder: a server starting up removes the temporary
    # files it finds in its temporary folder, so a shared /tmp loses another server's tables.
    member_dir "$d" 0700
    member_dir "$d/data" 0700
    member_dir "$d/tmp" 0700
    give_to_nodes "$d" "$d/data" "$d/tmp"
    if [ "$tls" = 1 ]; then
      member_cert "$d" "node$n"
      write_node_cnf "$n"
    fi
    if [ "$as_root" = 1 ] && ! runuser -u mysql -- test -w "$d/data"; then
      echo "the mysql user cannot reach $d; make $dir and its parent folders traversable" >&2
      exit 1
    fi
  done
  d=$(nd 1)
  if [ ! -d "$d/data/mysql" ] && [ ! -f "$d/data/grastate.dat" ]; then
    "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$d/data" \
      --tmpdir="$d/tmp" --user="$run_user" --auth-root-authentication-method=socket \
      --skip-test-db >"$d/install.log" 2>&1 || {
      echo "mariadb-install-db failed; see $d/install.log" >&2
      exit 1
    }
  fi
}

# Node N's server options, in the array "args".
server_args() {
  local n=$1 d p gcomm="" first=--no-defaults ssl="" tlsopts=()
  d=$(nd "$n")
  for p in 1 2 3; do
    gcomm="$gcomm${gcomm:+,}127.0.0.1:$(port_of "$p" GALERA)"
  done
  if [ "$tls" = 1 ]; then
    # The option file must come first; it holds only what the state transfer reads.
    first=--defaults-file="$d/my.cnf"
    ssl=";socket.ssl_cert=$d/tls/cert.pem;socket.ssl_key=$d/tls/key.pem;socket.ssl_ca=$dir/tls/ca.pem"
    tlsopts=(--ssl-ca="$dir/tls/ca.pem" --ssl-cert="$d/tls/cert.pem" --ssl-key="$d/tls/key.pem"
      --require-secure-transport=ON)
  fi
  # gcache.size: the write-sets kept for a node that comes back (IST); smaller than the default
  # 128M file per node, as the machine is shared.
  # shellcheck disable=SC2206
  args=("$first" --datadir="$d/data" --socket="$d/mysqld.sock"
    --port="$(port_of "$n" SQL)" --bind-address=127.0.0.1 --lower-case-table-names=1
    --tmpdir="$d/tmp" --user="$run_user" --pid-file="$d/mysqld.pid" --log-error="$d/mysqld.err"
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 --skip-name-resolve
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2
    --wsrep-on=ON --wsrep-provider="$(find_provider)" --wsrep-cluster-name=vantoro
    --wsrep-cluster-address="gcomm://$gcomm" --wsrep-node-name="node$n"
    --wsrep-node-address=127.0.0.1 --wsrep-node-incoming-address="127.0.0.1:$(port_of "$n" SQL)"
    --wsrep-provider-options="base_host=127.0.0.1;base_port=$(port_of "$n" GALERA);gmcast.listen_addr=tcp://127.0.0.1:$(port_of "$n" GALERA);ist.recv_addr=127.0.0.1:$(port_of "$n" IST);gcache.size=64M$ssl"
    --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:$(port_of "$n" SST)"
    --log-bin-trust-function-creators=ON "${tlsopts[@]}" ${VANTORO_DB_SERVER_OPTIONS:-})
}

# After a kill -9 a node's grastate.dat no longer tells how far its data goes (seqno: -1); InnoDB
# does (mariadbd --wsrep-recover, as mysqld_safe runs it). Given that position, the node receives
# only the write-sets it missed (IST) instead of a whole copy of the data (SST). Sets
# recovered[N] to "uuid:seqno", or to nothing when grastate.dat holds the position.
recovered=()
recover_position() {
  local d f
  [ -n "${recovered[$1]+x}" ] && return 0
  recovered[$1]=""
  d=$(nd "$1")
  f="$d/data/grastate.dat"
  [ -f "$f" ] && [ -d "$d/data/mysql" ] && grep -q '^seqno: *-1' "$f" || return 0
  server_args "$1"
  rm -f "$d/recover.err"
  "$(find_bin mariadbd mysqld)" "${args[@]}" --log-error="$d/recover.err" \
    --pid-file="$d/recover.pid" --skip-networking --wsrep-recover </dev/null >/dev/null 2>&1 || true
  recovered[$1]=$(sed -n 's/.*WSREP: Recovered position: *//p' "$d/recover.err" 2>/dev/null | tail -n 1)
  rm -f "$d/recover.err"
}

# How far node N's data goes (-1 when unknown); after recover_position N.
seqno_of() {
  local f
  if [ -n "${recovered[$1]}" ]; then
    echo "${recovered[$1]##*:}"
    return 0
  fi
  f="$(nd "$1")/data/grastate.dat"
  if [ -f "$f" ]; then
    sed -n 's/^seqno: *//p' "$f"
  else
    echo -1
  fi
}

start_node() { # N BOOTSTRAP(0|1)
  local n=$1 d p extra=() pid
  d=$(nd "$n")
  for p in SQL GALERA IST SST; do
    if port_in_use "$(port_of "$n" "$p")"; then
      echo "node $n: port $(port_of "$n" "$p") ($p) is already in use" >&2
      exit 1
    fi
  done
  recover_position "$n"
  case "${recovered[$n]}" in
    *:-1 | "") ;;
    *) extra+=(--wsrep-start-position="${recovered[$n]}") ;;
  esac
  [ "$2" = 1 ] && extra+=(--wsrep-new-cluster)
  server_args "$n"
  rm -f "$d/mysqld.sock"
  # Own session: a signal sent to the caller's process group (Ctrl-C, timeout) leaves it running.
  setsid "$(find_bin mariadbd mysqld)" "${args[@]}" "${extra[@]}" </dev/null >/dev/null 2>&1 &
  pid=$!
  disown || true

  # Up when it answers on its socket and is Synced in a primary component; a joiner answers only
  # after it has received the data it missed.
  for _ in $(seq 1 $((timeout * 4))); do
    synced "$n" && return 0
    kill -0 "$pid" 2>/dev/null || node_pid "$n" >/dev/null || fail_node "$n" "the server ended"
    sleep 0.25
  done
  fail_node "$n" "not Synced after ${timeout}s"
}

# Waits until every running node sees a cluster of the running members, all Synced.
wait_cluster() {
  local n live ok
  for _ in $(seq 1 $((timeout * 4))); do
    live=0
    for n in $nodes; do
      running "$n" && live=$((live + 1))
    done
    [ "$arbitrator" = 1 ] && arbitrator_pid >/dev/null && live=$((live + 1))
    ok=1
    for n in $nodes; do
      running "$n" || continue
      synced "$n" "$live" || { ok=0; break; }
    done
    [ "$ok" = 1 ] && return 0
    sleep 0.25
  done
  echo "the members did not agree on a cluster of $live after ${timeout}s:" >&2
  for n in $nodes; do
    echo "  node $n: $(wsrep_state "$n" || echo down)" >&2
  done
  if [ "$arbitrator" = 1 ]; then
    echo "  arbitrator: $(arbitrator_pid >/dev/null && echo running || echo down); its log follows" >&2
    tail -n 15 "$(ad)/garbd.log" >&2 || true
  fi
  exit 1
}

# The arbitrator's pid, when it runs.
arbitrator_pid() {
  local f pid
  f="$(ad)/garbd.pid"
  [ -f "$f" ] || return 1
  pid=$(cat "$f" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  case "$(ps -o args= -p "$pid" 2>/dev/null)" in
    *"--log $(ad)/garbd.log"*) echo "$pid" ;;
    *) return 1 ;;
  esac
}

# The arbitrator joins the running nodes; it holds no data, so it needs no state transfer and
# comes back at once after a death. Run as root, it runs as the nodes' user.
start_arbitrator() {
  local d p gcomm="" as=() pid ssl=""
  d=$(ad)
  if port_in_use "$(port_of 3 GALERA)"; then
    echo "arbitrator: port $(port_of 3 GALERA) (GALERA) is already in use" >&2
    exit 1
  fi
  for p in 1 2 3; do
    gcomm="$gcomm${gcomm:+,}127.0.0.1:$(port_of "$p" GALERA)"
  done
  [ "$as_root" = 1 ] && as=(setpriv --reuid=mysql --regid=mysql --init-groups)
  [ "$tls" = 0 ] || ssl=";socket.ssl_cert=$d/tls/cert.pem;socket.ssl_key=$d/tls/key.pem;socket.ssl_ca=$dir/tls/ca.pem"
  # Own session, as the nodes; setsid and setpriv exec garbd, so $! is its pid.
  setsid "${as[@]}" "$(find_garbd)" --name arbitrator --group vantoro --address "gcomm://$gcomm" \
    --options "base_host=127.0.0.1;base_port=$(port_of 3 GALERA);gmcast.listen_addr=tcp://127.0.0.1:$(port_of 3 GALERA)$ssl" \
    --log "$d/garbd.log" </dev/null >/dev/null 2>&1 &
  pid=$!
  disown || true
  echo "$pid" >"$d/garbd.pid"
  sleep 0.25
  if ! arbitrator_pid >/dev/null; then
    echo "arbitrator: garbd ended; its log follows" >&2
    tail -n 30 "$d/garbd.log" >&2 || true
    exit 1
  fi
}

# Exit 0 when member N runs (a node that answers, or the arbitrator).
member_up() {
  if [ "$1" = 3 ] && [ "$arbitrator" = 1 ]; then
    arbitrator_pid >/dev/null
  else
    running "$1"
  fi
}

stop_arbitrator() {
  local pid
  pid=$(arbitrator_pid) || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 $((timeout * 4))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.25
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$(ad)/garbd.pid"
}

# The node to bootstrap after a full stop: the one stopped last (safe_to_bootstrap: 1); when no
# node was (all were killed), the one whose data goes furthest, marked safe to bootstrap. Sets b.
choose_bootstrap() {
  local n f s best=-2
  for n in $nodes; do
    f="$(nd "$n")/data/grastate.dat"
    if [ -f "$f" ] && grep -q '^safe_to_bootstrap: *1' "$f"; then
      b=$n
      return 0
    fi
  done
  b=1
  [ -f "$(nd 1)/data/grastate.dat" ] || return 0
  for n in $nodes; do
    [ -f "$(nd "$n")/data/grastate.dat" ] || continue
    recover_position "$n"
    s=$(seqno_of "$n")
    s=${s:--1}
    if [ "$s" -gt "$best" ]; then
      best=$s
      b=$n
    fi
  done
  echo "no node was stopped last; bootstrapping node $b, whose data goes furthest" >&2
  sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$(nd "$b")/data/grastate.dat"
}

# The program's user, created on node 1 when missing; Galera replicates CREATE USER and GRANT.
ensure_user() {
  local u p count db dbs
  u=${user//\\/\\\\}
  u=${u//\'/\\\'}
  p=${password//\\/\\\\}
  p=${p//\'/\\\'}
  count=$(client 1 -N -B -e "SELECT COUNT(*) FROM mysql.global_priv
    WHERE User = '$u' AND Host IN ('127.0.0.1', 'localhost')")
  [ "$count" = 2 ] && return 0
  {
    printf "CREATE USER IF NOT EXISTS '%s'@'127.0.0.1' IDENTIFIED BY '%s';\n" "$u" "$p"
    printf "CREATE USER IF NOT EXISTS '%s'@'localhost' IDENTIFIED BY '%s';\n" "$u" "$p"
    read -r -a dbs <<<"${VANTORO_DB_DATABASES:-vantoro}"
    for db in "${dbs[@]}"; do
      db=${db//\`/\`\`}
      printf "GRANT ALL PRIVILEGES ON \`%s\`.* TO '%s'@'127.0.0.1', '%s'@'localhost';\n" "$db" "$u" "$u"
    done
  } | client 1
}

# The program's user logs in over TCP on node N.
check_user() {
  local out
  local ssl=(--skip-ssl)
  [ "$tls" = 1 ] && ssl=(--ssl-ca="$dir/tls/ca.pem" --ssl-verify-server-cert)
  out=$(MYSQL_PWD="$password" "$(find_bin mariadb mysql)" --no-defaults --protocol=tcp \
    -h127.0.0.1 -P"$(port_of "$1" SQL)" -u"$user" "${ssl[@]}" -N -B -e "SELECT 1" 2>&1) || {
    echo "node $1: the program user cannot log in: $out" >&2
    exit 1
  }
}

write_node_files() {
  local n d ini
  ini=${password//\\/\\\\}
  ini=${ini//\"/\\\"}
  for n in $nodes; do
    d=$(nd "$n")
    [ -f "$d/connection.env" ] && [ -f "$d/vantoro.ini" ] && continue
    {
      printf 'VANTORO_DB_HOST=127.0.0.1\n'
      printf 'VANTORO_DB_PORT=%s\n' "$(port_of "$n" SQL)"
      printf 'VANTORO_DB_SOCKET=%q\n' "$d/mysqld.sock"
      printf 'VANTORO_DB_USER=%q\n' "$user"
      printf 'VANTORO_DB_PASSWORD=%q\n' "$password"
      if [ "$tls" = 1 ]; then printf 'VANTORO_DB_TLS_CA=%q\n' "$dir/tls/ca.pem"; fi
    } | write_private "$d/connection.env"
    {
      printf '[Conexao]\nHost=127.0.0.1\nPorta=%s\nBanco=vantoro\n' "$(port_of "$n" SQL)"
      printf 'Usuario=%s\nSenha="%s"\n' "$user" "$ini"
      if [ "$tls" = 1 ]; then printf 'TLS=verificado\nTLSCA=%s\n' "$dir/tls/ca.pem"; fi
    } | write_private "$d/vantoro.ini"
  done
}

# What runs where: each member's ports, folder and state as it sees the cluster.
describe() {
  local n s pid what size status state
  what="three nodes"
  [ "$arbitrator" = 1 ] && what="two nodes and the arbitrator"
  if [ "$tls" = 1 ]; then
    echo "cluster in $dir: $what on 127.0.0.1; replication, state transfers and clients encrypted (CA $dir/tls/ca.pem)"
  else
    echo "cluster in $dir: $what on 127.0.0.1; plain: nothing encrypted"
  fi
  for n in $nodes; do
    s=down
    if running "$n"; then
      s=$(wsrep_state "$n") || s="answers, wsrep state unknown"
      case "$s" in
        *,*,*) IFS=, read -r size status state <<<"$s"
               s="$state, in a $status component of $size" ;;
      esac
    fi
    pid=$(node_pid "$n" || echo -)
    printf '  node %s: SQL port %s (Galera %s, IST %s, SST %s), pid %s: %s\n' "$n" \
      "$(port_of "$n" SQL)" "$(port_of "$n" GALERA)" "$(port_of "$n" IST)" "$(port_of "$n" SST)" "$pid" "$s"
    printf '          folder %s, program settings %s\n' "$(nd "$n")" "$(nd "$n")/vantoro.ini"
  done
  if [ "$arbitrator" = 1 ]; then
    pid=$(arbitrator_pid || echo -)
    s=down
    [ "$pid" != - ] && s=running
    printf '  arbitrator: Galera port %s, pid %s: %s\n          folder %s\n' "$(port_of 3 GALERA)" \
      "$pid" "$s" "$(ad)"
  fi
}

stop_node() {
  local pid
  pid=$(node_pid "$1") || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 $((timeout * 4))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.25
  done
  kill -9 "$pid" 2>/dev/null || true
}

case "$cmd" in
  start)
    [ -f "$clusterenv" ] || create_cluster
    load_cluster
    if [ "$want_arbitrator" = 1 ] && [ "$arbitrator" = 0 ]; then
      echo "$dir holds a cluster of three nodes; the arbitrator is chosen on first start" >&2
      exit 1
    fi
    prepare_nodes
    live=0
    primary=0
    for n in $nodes; do
      if running "$n"; then
        live=$((live + 1))
        case "$(wsrep_state "$n")" in *,Primary,*) primary=1 ;; esac
      fi
    done
    if [ "$live" = 0 ]; then
      # An arbitrator left from before would hold on to the old cluster: it starts again with
      # the new one.
      [ "$arbitrator" = 1 ] && stop_arbitrator
      choose_bootstrap
      start_node "$b" 1
    elif [ "$primary" = 0 ]; then
      echo "the running nodes have no primary component; run: $0 stop $dir, then start" >&2
      exit 1
    fi
    for n in $nodes; do
      running "$n" || start_node "$n" 0
    done
    if [ "$arbitrator" = 1 ] && ! arbitrator_pid >/dev/null; then
      start_arbitrator
    fi
    wait_cluster
    ensure_user
    for n in $nodes; do
      check_user "$n"
    done
    write_node_files
    describe
    ;;

  stop)
    stop_arbitrator
    for n in 3 2 1; do
      stop_node "$n"
    done
    ;;

  status)
    if [ ! -f "$clusterenv" ]; then
      echo "$dir holds no cluster" >&2
      exit 1
    fi
    load_cluster
    describe
    for n in $nodes; do
      synced "$n" 3 || exit 1
    done
    ;;

  env)
    n=$(node_arg "${3:-}")
    load_cluster
    if [ "$n" = 3 ] && [ "$arbitrator" = 1 ]; then
      echo "member 3 of $dir is the arbitrator, which has no SQL port" >&2
      exit 2
    fi
    cat "$(nd "$n")/connection.env"
    ;;

  kill)
    n=$(node_arg "${3:-}")
    [ -f "$clusterenv" ] && load_cluster
    if [ "$n" = 3 ] && [ "$arbitrator" = 1 ]; then
      if pid=$(arbitrator_pid); then
        kill -9 "$pid" 2>/dev/null || true
        for _ in $(seq 1 40); do
          kill -0 "$pid" 2>/dev/null || break
          sleep 0.25
        done
      fi
      rm -f "$(ad)/garbd.pid"
    elif pid=$(node_pid "$n"); then
      # The node's whole session (setsid made it its leader): a state transfer's rsync goes too.
      if [ "$(ps -o pgid= -p "$pid" | tr -d ' ')" = "$pid" ]; then
        kill -9 -- "-$pid" 2>/dev/null || true
      else
        kill -9 "$pid" 2>/dev/null || true
      fi
      for _ in $(seq 1 40); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
      done
      rm -f "$(nd "$n")/mysqld.pid"
    fi
    ;;

  restart)
    n=$(node_arg "${3:-}")
    load_cluster
    if member_up "$n"; then
      wait_cluster
      exit 0
    fi
    others=0
    for m in $nodes; do
      [ "$m" != "$n" ] && running "$m" && others=$((others + 1))
    done
    if [ "$others" = 0 ]; then
      echo "no other node is running; run: $0 start $dir" >&2
      exit 1
    fi
    prepare_nodes
    if [ "$n" = 3 ] && [ "$arbitrator" = 1 ]; then
      start_arbitrator
    else
      start_node "$n" 0
    fi
    wait_cluster
    ;;

  *)
    echo "unknown command: $cmd" >&2
    exit 2
    ;;
esac
