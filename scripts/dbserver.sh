#!/usr/bin/env bash
# Manages a private MariaDB server living entirely in one folder.
#
#   dbserver.sh start  DIR [PORT] [--tls|--require-tls]
#                                   create the data folder on first use, start the server
#   dbserver.sh stop   DIR          stop it
#   dbserver.sh status DIR          exit 0 when it answers
#   dbserver.sh env    DIR          print the connection settings as shell assignments
#
# The server listens on 127.0.0.1 only, with lower_case_table_names=1. Settings live in
# DIR/connection.env (mode 0600): host, port, socket, the program's user and password, and the
# CA file when the server speaks TLS. The script reads it as data, never runs it. Root (the
# operating-system user that runs this script) is reachable only through the private socket.
#
# The program's user (VANTORO_DB_USER, default "vantoro") gets a password (VANTORO_DB_PASSWORD,
# or a random one made on first start) and every privilege on the program's database only
# (VANTORO_DB_DATABASES: names or LIKE patterns, blank-separated, default "vantoro"): creating
# its database, its tables and its function, the dump tool's reads and locks. Never GRANT
# OPTION, and nothing on the privilege tables. VANTORO_DB_DATABASES="*" (the test command's
# scratch servers only) grants every privilege on every database instead, as the tests make
# databases under many names and switch the server's general log; that server is thrown away.
#
# TLS: --tls (or VANTORO_DB_TLS=on) on first start makes a private CA and a server certificate in
# DIR/tls (keys 0600) and has the server offer TLS; --require-tls (VANTORO_DB_TLS=require) also
# refuses clear text over TCP (require_secure_transport). The choice is kept in connection.env
# (VANTORO_DB_TLS, VANTORO_DB_TLS_CA) and later starts follow it; a later flag changes it. The
# certificate names 127.0.0.1 and localhost; VANTORO_DB_TLS_NAME (a host name) on first start
# names that host instead, for trying a name that does not match. The certificates are made
# once and kept.
#
# Safety: DIR must be the script user's own and nobody else's to write (see check_folder), the
# settings files are 0600 from their first byte, and stop kills only this folder's server.
# VANTORO_DB_SERVER_OPTIONS adds options to the server's command line (tests use it for a server
# configured differently, e.g. "--sql-mode=").
set -euo pipefail
# Nothing this script makes is writable by others, whatever the caller's umask (the folder check
# would refuse it on the next run).
umask 022

usage() {
  echo "usage: $0 start DIR [PORT] [--tls|--require-tls]  or  $0 stop|status|env DIR" >&2
  exit 2
}
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then usage; fi
shift 2 || true
port_arg=
tls_arg=${VANTORO_DB_TLS:-}
for a in "$@"; do
  case "$a" in
    --tls) tls_arg=on ;;
    --require-tls) tls_arg=require ;;
    *[!0-9]* | '') usage ;;
    *) port_arg=$a ;;
  esac
done
case "$tls_arg" in '' | on | require | off) ;; 1) tls_arg=on ;; 0) tls_arg=off ;; *) usage ;; esac

# shellcheck source=scripts/servidor-comum.sh
. "$(dirname "$0")/servidor-comum.sh"

# Only start acts on what the folder holds; stop, status and env read the pid file (checked
# against the running process), the socket and connection.env, and must work on a folder that a
# stray file made unacceptable, so that a server started before can still be stopped.
if [ "$cmd" = start ]; then
  if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then
    mkdir -p -- "$(dirname -- "$dir")"
    mkdir -m 0700 -- "$dir"
  fi
  check_folder "$dir"
elif [ ! -d "$dir" ]; then
  [ "$cmd" = stop ] && exit 0
  echo "$dir holds no server" >&2
  exit 1
fi
dir=$(cd "$dir" && pwd -P)
data="$dir/data"
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"
log="$dir/mysqld.err"
envfile="$dir/connection.env"

client() {
  "$(find_bin mariadb mysql)" --no-defaults --protocol=socket --socket="$sock" -u"$(id -un)" "$@"
}

running() {
  [ -S "$sock" ] && client -e "SELECT 1" >/dev/null 2>&1
}

# This folder's server, when it runs: the pid file alone may be stale, or name another process.
server_pid() {
  local pid
  [ -f "$pidfile" ] || return 1
  pid=$(cat "$pidfile" 2>/dev/null) || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
  case "$(ps -o args= -p "$pid" 2>/dev/null)" in
    *"--datadir=$data "*) echo "$pid" ;;
    *) return 1 ;;
  esac
}

write_env() {
  {
    printf 'VANTORO_DB_HOST=127.0.0.1\n'
    printf 'VANTORO_DB_PORT=%s\n' "$port"
    printf 'VANTORO_DB_SOCKET=%q\n' "$sock"
    printf 'VANTORO_DB_USER=%q\n' "$user"
    printf 'VANTORO_DB_PASSWORD=%q\n' "$password"
    if [ "$tls" != off ]; then
      printf 'VANTORO_DB_TLS=%s\n' "$tls"
      printf 'VANTORO_DB_TLS_CA=%q\n' "$dir/tls/ca.pem"
    fi
  } | write_private "$envfile"
}

grant_sql() { # quoted user, then the grant's target for each database
  local u=$1 d dbs
  if [ "${VANTORO_DB_DATABASES:-vantoro}" = "*" ]; then
    printf "GRANT ALL PRIVILEGES ON *.* TO %s@'127.0.0.1', %s@'localhost';\n" "$u" "$u"
    return
  fi
  read -r -a dbs <<<"${VANTORO_DB_DATABASES:-vantoro}"
  for d in "${dbs[@]}"; do
    d=${d//\`/\`\`}
    printf "GRANT ALL PRIVILEGES ON \`%s\`.* TO %s@'127.0.0.1', %s@'localhost';\n" "$d" "$u" "$u"
  done
}

case "$cmd" in
  start)
    if running; then
      exit 0
    fi
    VANTORO_DB_PORT='' VANTORO_DB_USER='' VANTORO_DB_PASSWORD='' VANTORO_DB_TLS=off
    if [ -f "$envfile" ]; then
      read_settings "$envfile" VANTORO_DB_PORT VANTORO_DB_USER VANTORO_DB_PASSWORD VANTORO_DB_TLS
      port=${port_arg:-$VANTORO_DB_PORT}
      user=$VANTORO_DB_USER
      password=$VANTORO_DB_PASSWORD
    else
      port=${port_arg:-$(pick_port)}
      user=${VANTORO_DB_USER:-vantoro}
      password=${VANTORO_DB_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -d '/+=')}
    fi
    tls=${tls_arg:-$VANTORO_DB_TLS}
    check_password "$password"
    if port_in_use "$port"; then
      echo "port $port is already in use" >&2
      exit 1
    fi

    # Temporary tables in the server's own folder: a server starting up (or being installed)
    # removes the temporary files it finds in its temporary folder, so a shared /tmp loses
    # another server's tables under it.
    mkdir -p -m 0700 "$dir/tmp"
    fresh=0
    # The server's files are its user's alone (mariadbd reads UMASK and UMASK_DIR; by default
    # they are writable by its group).
    export UMASK=0600 UMASK_DIR=0700
    if [ ! -d "$data/mysql" ]; then
      fresh=1
      mkdir -p -m 0700 "$data"
      "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$data" --tmpdir="$dir/tmp" \
        --user="$(id -un)" --auth-root-authentication-method=socket \
        --skip-test-db >"$dir/install.log" 2>&1 || {
        echo "mariadb-install-db failed; see $dir/install.log" >&2
        exit 1
      }
    fi

    tlsopts=()
    if [ "$tls" != off ]; then
      make_ca "$dir/tls"
      if [ -n "${VANTORO_DB_TLS_NAME:-}" ]; then
        make_cert "$dir/tls" "$dir/tls/server" "$VANTORO_DB_TLS_NAME" "DNS:$VANTORO_DB_TLS_NAME"
      else
        make_cert "$dir/tls" "$dir/tls/server" localhost "IP:127.0.0.1,DNS:localhost"
      fi
      tlsopts=(--ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server/cert.pem"
        --ssl-key="$dir/tls/server/key.pem")
      [ "$tls" = require ] && tlsopts+=(--require-secure-transport=ON)
    fi

    rm -f "$sock"
    # Own session: a signal sent to the caller's process group (Ctrl-C, timeout) leaves it running.
    # shellcheck disable=SC2086
    setsid "$(find_bin mariadbd mysqld)" --no-defaults --datadir="$data" --socket="$sock" \
      --port="$port" --bind-address=127.0.0.1 --lower-case-table-names=1 --tmpdir="$dir/tmp" \
      --user="$(id -un)" --pid-file="$pidfile" --log-error="$log" \
      --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
      --skip-name-resolve "${tlsopts[@]}" ${VANTORO_DB_SERVER_OPTIONS:-} </dev/null >/dev/null 2>&1 &
    disown || true

    for _ in $(seq 1 120); do
      running && break
      sleep 0.25
    done
    if ! running; then
      echo "the server did not start; its log follows" >&2
      tail -n 30 "$log" >&2 || true
      exit 1
    fi

    if [ "$fresh" = 1 ]; then
      esc=${password//\\/\\\\}
      esc=${esc//\'/\\\'}
      u=${user//\\/\\\\}
      u="'${u//\'/\\\'}'"
      {
        printf "CREATE USER %s@'127.0.0.1' IDENTIFIED BY '%s';\n" "$u" "$esc"
        printf "CREATE USER %s@'localhost' IDENTIFIED BY '%s';\n" "$u" "$esc"
        grant_sql "$u"
      } | client
    fi
    write_env
    ;;

  stop)
    if pid=$(server_pid); then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 120); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.25
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    ;;

  status)
    running
    ;;

  env)
    cat "$envfile"
    ;;

  *)
    echo "unknown command: $cmd" >&2
    exit 2
    ;;
esac
