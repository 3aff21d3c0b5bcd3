#!/usr/bin/env bash
# Builds the Debian package: a release build of the program in build-package/ (or BUILD_DIR) and
# `cpack -G DEB`, which leaves vantoro_<version>_<arch>.deb there. Install it with
#   sudo apt install ./build-package/vantoro_*.deb
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-package}

# Only packaging needs these: dpkg-shlibdeps/dpkg-deb and the check of the desktop entry.
need=()
for p in dpkg-dev desktop-file-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
desktop-file-validate "$top/packaging/vantoro.desktop"

BUILD_DIR="$build" BUILD_TYPE=Release \
  CMAKE_ARGS="-DCMAKE_INSTALL_PREFIX=/usr -DVANTORO_BUILD_TESTS=OFF -DVANTORO_BUILD_BENCH=OFF ${CMAKE_ARGS:-}" \
  bash "$top/scripts/build.sh" --target vantoro
(cd "$build" && cpack -G DEB)
ls -l "$build"/vantoro_*.deb
