#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running KORVANE needs.
# Idempotent: runs apt-get only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git time
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n qt6-l10n-tools
  libqt6svg6 qt6-httpserver-dev qt6-websockets-dev qt6-multimedia-dev
  qcoro-qt6-dev nlohmann-json3-dev libsqlitecpp-dev libsqlite3-dev
  qtkeychain-qt6-dev libqrencode-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpoppler-qt6-dev poppler-utils zbar-tools
  xvfb xauth xdotool x11-apps imagemagick
  fonts-dejavu-core fonts-liberation fonts-roboto-unhinted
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

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
