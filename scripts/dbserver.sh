#!/usr/bin/env bash
# Manages a private MariaDB server living entirely in one folder.
#
#   dbserver.sh start  DIR [PORT]   create the data folder on first use, start the server
#   dbserver.sh stop   DIR          stop it
#   dbserver.sh status DIR          exit 0 when it answers
#   dbserver.sh env    DIR          print the connection settings as shell assignments
#
# The server listens on 127.0.0.1 only, with lower_case_table_names=1. The program's user
# (VANTORO_DB_USER, default "vantoro") gets a password (VANTORO_DB_PASSWORD, or a random one
# made on first start) and all privileges except GRANT OPTION, so that a statement running with
# the program's privileges can never hand privileges on; root (the operating-system user that
# runs this script) is reachable only through the private socket. Settings live in
# DIR/connection.env (mode 0600). VANTORO_DB_SERVER_OPTIONS adds options to the server's command
# line (tests use it for a server configured differently, e.g. "--sql-mode=").
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|status|env DIR [PORT]" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
data="$dir/data"
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"
log="$dir/mysqld.err"
envfile="$dir/connection.env"

# shellcheck source=scripts/servidor-comum.sh
. "$(dirname "$0")/servidor-comum.sh"

client() {
  "$(find_bin mariadb mysql)" --no-defaults --protocol=socket --socket="$sock" -u"$(id -un)" "$@"
}

running() {
  [ -S "$sock" ] && client -e "SELECT 1" >/dev/null 2>&1
}

case "$cmd" in
  start)
    if running; then
      exit 0
    fi
    if [ -f "$envfile" ]; then
      # shellcheck disable=SC1090
      . "$envfile"
      port=${3:-$VANTORO_DB_PORT}
      user=$VANTORO_DB_USER
      password=$VANTORO_DB_PASSWORD
    else
      port=${3:-$(pick_port)}
      user=${VANTORO_DB_USER:-vantoro}
      password=${VANTORO_DB_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -d '/+=')}
    fi
    if port_in_use "$port"; then
      echo "port $port is already in use" >&2
      exit 1
    fi

    # Temporary tables in the server's own folder: a server starting up (or being installed)
    # removes the temporary files it finds in its temporary folder, so a shared /tmp loses
    # another server's tables under it.
    mkdir -p -m 0700 "$dir/tmp"
    fresh=0
    if [ ! -d "$data/mysql" ]; then
      fresh=1
      mkdir -p "$data"
      "$(find_bin mariadb-install-db mysql_install_db)" --no-defaults --datadir="$data" --tmpdir="$dir/tmp" \
        --user="$(id -un)" --auth-root-authentication-method=socket \
        --skip-test-db >"$dir/install.log" 2>&1 || {
        echo "mariadb-install-db failed; see $dir/install.log" >&2
        exit 1
      }
    fi

    rm -f "$sock"
    # Own session: a signal sent to the caller's process group (Ctrl-C, timeout) leaves it running.
    setsid "$(find_bin mariadbd mysqld)" --no-defaults --datadir="$data" --socket="$sock" \
      --port="$port" --bind-address=127.0.0.1 --lower-case-table-names=1 --tmpdir="$dir/tmp" \
      --user="$(id -un)" --pid-file="$pidfile" --log-error="$log" \
      --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
      --skip-name-resolve ${VANTORO_DB_SERVER_OPTIONS:-} </dev/null >/dev/null 2>&1 &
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
      client <<SQL
CREATE USER '$user'@'127.0.0.1' IDENTIFIED BY '$esc';
CREATE USER '$user'@'localhost' IDENTIFIED BY '$esc';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'127.0.0.1';
GRANT ALL PRIVILEGES ON *.* TO '$user'@'localhost';
FLUSH PRIVILEGES;
SQL
      umask 077
      {
        printf 'VANTORO_DB_HOST=127.0.0.1\n'
        printf 'VANTORO_DB_PORT=%s\n' "$port"
        printf 'VANTORO_DB_SOCKET=%q\n' "$sock"
        printf 'VANTORO_DB_USER=%q\n' "$user"
        printf 'VANTORO_DB_PASSWORD=%q\n' "$password"
      } >"$envfile"
      chmod 600 "$envfile"
    elif [ "$port" != "$VANTORO_DB_PORT" ]; then
      sed -i "s/^VANTORO_DB_PORT=.*/VANTORO_DB_PORT=$port/" "$envfile"
    fi
    ;;

  stop)
    if [ -f "$pidfile" ]; then
      pid=$(cat "$pidfile")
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
