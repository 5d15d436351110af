#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Does nothing (and needs no network) when they are all present already.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev
  qt6-charts-dev libqt6opengl6-dev
  poppler-utils
  libsqlite3-dev sqlite3
  libpq-dev postgresql postgresql-common
  libcsv-dev libxlsxwriter-dev
  python3
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
  xvfb xauth imagemagick
  desktop-file-utils
  shared-mime-info xdg-utils libfile-mimeinfo-perl
  time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
