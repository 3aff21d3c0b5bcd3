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
