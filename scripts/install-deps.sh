#!/usr/bin/env bash
# Installs the Debian packages Vantoro needs to build, run and test.
# Idempotent: does nothing when every package is already installed. Root installs them with
# apt-get; an ordinary user through sudo when the machine has it (a minimal Debian has not),
# and otherwise is told which packages are missing and the command to run as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
  libmariadb-dev mariadb-server mariadb-client galera-4 galera-arbitrator-4 rsync
  openssl stunnel4 tcpdump
  libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}")
update=(env DEBIAN_FRONTEND=noninteractive apt-get update -qq)
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  {
    echo "These packages are missing: ${missing[*]}"
    echo "Installing them needs root, and this machine has no sudo. As root, run:"
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    echo "(for example through: su -c '...'), then run this command again."
  } >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" "${update[@]}"
"${as_root[@]}" "${install[@]}"
