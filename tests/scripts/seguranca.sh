#!/usr/bin/env bash
# The server scripts (galera.sh, dbserver.sh) take nothing prepared by someone else: each case
# below sets a folder up as another local user could have, runs a script on it, and expects it
# refused with a message naming the fault, with nothing run from a settings file and nothing
# handed over (no chown through a link). Run as root (as CI runs it), the "other user" is nobody;
# run as an ordinary user, it is root, whose folders that user cannot make.
#
#   seguranca.sh SCRIPTS_DIR
set -uo pipefail

scripts=${1:?usage: seguranca.sh SCRIPTS_DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantoro-seguranca.XXXXXX")
marker="$work/executed"
victim="$work/victim"
failures=0
sleeper=
cleanup() {
  [ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

other_uid=0
[ "$(id -u)" = 0 ] && other_uid=$(id -u nobody)

# A folder of this run's own, ready to be spoilt by a case.
fresh() {
  rm -rf "$work/dir" "$victim" "$marker"
  mkdir -m 0700 "$work/dir" "$victim"
}

# A cluster.env as galera.sh writes it, its last line replaced by the case's.
cluster_env() {
  {
    for n in 1 2 3; do
      for k in SQL GALERA IST SST; do
        echo "NODE${n}_${k}_PORT=$((20000 + n * 10 + ${#k}))"
      done
    done
    echo "VANTORO_DB_USER=vantoro"
    echo "VANTORO_DB_PASSWORD=segredo"
    echo "MEMBER3=node"
    echo "$1"
  } >"$work/dir/cluster.env"
  chmod 600 "$work/dir/cluster.env"
}

# Each case: its name, the setup (a shell function body), the command, the message expected on
# the error output (an extended regular expression).
setup_other_owner() {
  if [ "$other_uid" = 0 ]; then
    # An ordinary user cannot give a folder away: it is pointed at one of root's.
    target=/usr/share
  else
    chown "$other_uid" "$work/dir"
  fi
}
setup_node_link() { ln -s "$victim" "$work/dir/node1"; }
setup_nested_link() {
  mkdir -m 0700 "$work/dir/node2"
  ln -s "$victim" "$work/dir/node2/data"
}
setup_command_line() { cluster_env "touch $marker"; }
setup_command_value() { cluster_env "CLUSTER_TLS=\$(touch $marker)"; }
setup_command_quoted() { cluster_env "VANTORO_DB_PASSWORD='x'; touch $marker"; }
setup_world_writable() { chmod 0777 "$work/dir"; }
setup_group_writable_file() {
  cluster_env "CLUSTER_TLS=on"
  chmod 0660 "$work/dir/cluster.env"
}
setup_dir_link() {
  rmdir "$work/dir"
  ln -s "$victim" "$work/dir"
}
setup_env_command() {
  # shellcheck disable=SC2016 # the backquotes are the attack, written as they are
  printf 'VANTORO_DB_PORT=1\nVANTORO_DB_USER=`touch %s`\n' "$marker" >"$work/dir/connection.env"
  chmod 600 "$work/dir/connection.env"
}
setup_not_a_port() { cluster_env "NODE1_SQL_PORT=abc"; }

cases=(
  "galera: DIR belongs to another user|setup_other_owner|galera.sh start|belongs to another user"
  "galera: a node folder is a link|setup_node_link|galera.sh start|is a symbolic link: .*node1"
  "galera: a data folder is a link|setup_nested_link|galera.sh start|is a symbolic link: .*node2/data"
  "galera: cluster.env holds a command line|setup_command_line|galera.sh start|cluster.env, line 16: not a KEY=value setting"
  "galera: cluster.env hides a command in a value|setup_command_value|galera.sh status|cluster.env, line 16: CLUSTER_TLS holds shell code"
  "galera: cluster.env hides a command after a quote|setup_command_quoted|galera.sh env 1|cluster.env, line 16: VANTORO_DB_PASSWORD holds shell code"
  "galera: cluster.env names no port|setup_not_a_port|galera.sh start|NODE1_SQL_PORT is not a port"
  "galera: DIR writable by everyone|setup_world_writable|galera.sh start|can be written by other users \\(mode 777\\)"
  "galera: a file writable by the group|setup_group_writable_file|galera.sh start|can be written by other users: .*cluster.env"
  "galera: DIR is a link|setup_dir_link|galera.sh start|is a symbolic link; give the folder itself"
  "dbserver: DIR belongs to another user|setup_other_owner|dbserver.sh start|belongs to another user"
  "dbserver: connection.env holds a command|setup_env_command|dbserver.sh start|connection.env, line 2: VANTORO_DB_USER holds shell code"
  "dbserver: DIR writable by everyone|setup_world_writable|dbserver.sh start|can be written by other users \\(mode 777\\)"
  "dbserver: DIR is a link|setup_dir_link|dbserver.sh start|is a symbolic link; give the folder itself"
)

fail() {
  echo "FAIL: $1: $2"
  failures=$((failures + 1))
}

for c in "${cases[@]}"; do
  IFS='|' read -r name setup command expected <<<"$c"
  fresh
  target="$work/dir"
  "$setup"
  read -r script verb rest <<<"$command"
  # The node folders' owner on a successful start would be mysql: any later owner but ours is a
  # chown through a link.
  before=$(stat -c '%u %a' "$victim")
  # shellcheck disable=SC2086 # $rest holds the command's further arguments, or nothing
  out=$(VANTORO_GALERA_TIMEOUT=5 timeout 60 bash "$scripts/$script" "$verb" "$target" $rest 2>&1)
  status=$?
  if [ "$status" = 0 ]; then
    fail "$name" "accepted (exit 0): $out"
  elif ! grep -Eq -- "$expected" <<<"$out"; then
    fail "$name" "refused with another message: $out"
  else
    echo "ok: $name: $(grep -E -- "$expected" <<<"$out" | head -n 1)"
  fi
  [ -e "$marker" ] && fail "$name" "a settings file's command ran"
  after=$(stat -c '%u %a' "$victim")
  [ "$before" = "$after" ] || fail "$name" "the link's target changed: $before -> $after"
  [ -z "$(ls -A "$victim")" ] || fail "$name" "something was written through the link: $(ls -A "$victim")"
done

# dbserver.sh stop kills only its own server: a pid file naming another process leaves it alone.
fresh
sleep 300 &
sleeper=$!
echo "$sleeper" >"$work/dir/mysqld.pid"
bash "$scripts/dbserver.sh" stop "$work/dir" >/dev/null 2>&1
if kill -0 "$sleeper" 2>/dev/null; then
  echo "ok: dbserver: stop leaves alone a process that is not its server"
else
  fail "dbserver: stop" "killed pid $sleeper, which its pid file named but is no server of the folder"
fi

if [ "$failures" != 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all cases refused"
