# Shell functions shared by dbserver.sh and galera.sh; sourced, not run.

# The first of the named programs found in the usual server folders or on PATH.
find_bin() {
  for n in "$@"; do
    for p in /usr/sbin /usr/bin /usr/local/bin /usr/local/mysql/bin; do
      [ -x "$p/$n" ] && { echo "$p/$n"; return 0; }
    done
    command -v "$n" 2>/dev/null && return 0
  done
  return 1
}

# Exit 0 when something listens on 127.0.0.1 at the port.
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A free port below the kernel's range for outgoing connections when there is room: the tests'
# and the nodes' clients take their local ports from that range, and a port kept for later (a
# server restarted under the program, a node's IST or SST) must not be taken meanwhile as the
# local end of such a connection. Ports picked earlier in the same shell are not picked again;
# the port is printed and also left in picked_port, for callers that pick several in one shell
# (a $(pick_port) runs in a subshell of its own and forgets what it picked).
picked=${picked:-}
picked_port=
pick_port() {
  local low=32768 p
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 21000 ] || low=60000
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % (low - 20000)))
    case " $picked " in *" $p "*) continue ;; esac
    if ! port_in_use "$p"; then
      picked="$picked $p"
      picked_port=$p
      echo "$p"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}
