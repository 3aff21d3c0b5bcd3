#!/usr/bin/env bash
# The README's run command: installs what is missing, builds, starts the local MariaDB server
# (data kept under the user's data folder between runs), writes vantoro.ini when missing,
# places cidades.sql in the program's working folder and starts the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# Only the program: the tests and benchmarks are built by the test command.
"$top/scripts/build.sh" --target vantoro

build=${BUILD_DIR:-$top/build}
exe="$build/app/vantoro"
server=${VANTORO_SERVER_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/vantoro/server}

port=
if [ ! -f "$server/connection.env" ] && ! (exec 3<>/dev/tcp/127.0.0.1/3306) 2>/dev/null; then
  port=3306
fi
# One server on this machine for the program's own database: no TLS (nothing leaves the machine).
VANTORO_DB_DATABASES=vantoro "$top/scripts/dbserver.sh" start "$server" $port
# shellcheck source=scripts/servidor-comum.sh
. "$top/scripts/servidor-comum.sh"
read_settings "$server/connection.env" VANTORO_DB_HOST VANTORO_DB_PORT VANTORO_DB_USER \
  VANTORO_DB_PASSWORD

ini=${VANTORO_INI:-$build/app/vantoro.ini}
if [ ! -f "$ini" ]; then
  # The password quoted as the program writes it: inside double quotes, with \ and " escaped.
  senha=${VANTORO_DB_PASSWORD//\\/\\\\}
  senha=${senha//\"/\\\"}
  {
    echo "[Conexao]"
    echo "Host=$VANTORO_DB_HOST"
    echo "Porta=$VANTORO_DB_PORT"
    echo "Banco=vantoro"
    echo "Usuario=$VANTORO_DB_USER"
    echo "Senha=\"$senha\""
  } | write_private "$ini"
fi

# The program seeds the cities from cidades.sql in its current directory.
workdir="$build/app"
cp "$top/data/cidades.sql" "$workdir/cidades.sql"
cd "$workdir"
# Qt wants a private runtime folder; a root shell or a bare session often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/runtime-$(id -u)"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi
exec "$exe"
