#!/usr/bin/env bash
# The README's run command: installs what is missing, builds, starts the local MariaDB server
# (data kept under the user's data folder between runs), writes vantoro.ini when missing,
# places cidades.sql in the program's working folder and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"

build=${BUILD_DIR:-$top/build}
exe="$build/app/vantoro"
server=${VANTORO_SERVER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/vantoro/server}

port=
if [ ! -f "$server/connection.env" ] && ! (exec 3<>/dev/tcp/127.0.0.1/3306) 2>/dev/null; then
  port=3306
fi
"$top/scripts/dbserver.sh" start "$server" $port
# shellcheck disable=SC1091
. "$server/connection.env"

ini=${VANTORO_INI:-$build/app/vantoro.ini}
if [ ! -f "$ini" ]; then
  (
    umask 077
    {
      echo "[Conexao]"
      echo "Host=$VANTORO_DB_HOST"
      echo "Porta=$VANTORO_DB_PORT"
      echo "Banco=vantoro"
      echo "Usuario=$VANTORO_DB_USER"
      echo "Senha=$VANTORO_DB_PASSWORD"
    } >"$ini"
  )
fi

# The program seeds the cities from cidades.sql in its current directory.
workdir="$build/app"
cp "$top/data/cidades.sql" "$workdir/cidades.sql"
cd "$workdir"
exec "$exe"
