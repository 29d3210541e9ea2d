#!/usr/bin/env bash
# Installs the Debian and npm packages the build and the tests need. Idempotent:
# nothing is fetched when everything is already present.
#   --calisma  only what building and starting the Linux program needs (make run)
set -euo pipefail
cd "$(dirname "$0")/.."

calisma=0
[ "${1:-}" = "--calisma" ] && calisma=1

# The Linux program: its build and what it runs with (php with SQLite, a browser, the libraries
# of the embedded window and the tray).
calisma_paketleri=(
  cmake make g++ pkg-config
  nlohmann-json3-dev libboost-dev zlib1g-dev libcurl4-openssl-dev libssl-dev
  php-cli php-sqlite3
  chromium
  libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libcups2-dev
)

paketler=(
  cmake make g++ pkg-config
  libgtest-dev googletest
  nlohmann-json3-dev libboost-dev zlib1g-dev libcurl4-openssl-dev libssl-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  wine wine64 xvfb xauth
  php-cli php-sqlite3
  python3
  chromium
  libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libx11-dev dbus-x11 xdotool x11-utils python3-gi gir1.2-glib-2.0
  openbox
  imagemagick librsvg2-bin
  libarchive-tools unzip zip curl openssl
  nsis lintian osslsigncode dpkg-dev binutils
  nginx wrk
  cups cups-client libcups2-dev poppler-utils
)

[ $calisma -eq 1 ] && paketler=("${calisma_paketleri[@]}")

eksik=()
# node and npm usually come with the image; Debian's npm conflicts with that build.
[ $calisma -eq 1 ] || command -v npm >/dev/null 2>&1 || paketler+=(nodejs npm)
for p in "${paketler[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || eksik+=("$p")
done
if [ ${#eksik[@]} -gt 0 ]; then
  echo "kuruluyor: ${eksik[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${eksik[@]}"
fi

# Page tests drive Debian's chromium through playwright-core.
if [ $calisma -eq 0 ] && [ -f tests/js/package.json ] && [ ! -d tests/js/node_modules/playwright-core ]; then
  (cd tests/js && npm install --no-audit --no-fund --silent)
fi
