#!/usr/bin/env bash
# Installs the Debian packages the editor and its tests need; only what is missing.
# --with-test-tools adds what only the test run uses (LibreOffice, to open our workbooks headless;
# openpyxl, to write and strictly read workbooks as Python scripts do; the ru_RU.UTF-8 and
# de_DE.UTF-8 locales, under which the tests of decimal commas run).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev qt6-translations-l10n
  libpugixml-dev libminizip-dev zlib1g-dev libxlsxwriter-dev libicu-dev libssl-dev libboost-dev
  unzip python3 xdg-utils
  xvfb xauth libgl1-mesa-dri mesa-utils
  fonts-dejavu-core fonts-noto-color-emoji
  clang-16 libclang-rt-16-dev llvm-16 libbenchmark-dev
)
if [ "${1:-}" = "--with-test-tools" ]; then
  packages+=(libreoffice-calc-nogui python3-openpyxl locales)
fi
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "${1:-}" = "--with-test-tools" ]; then
  for name in ru_RU de_DE; do
    locale -a | grep -x "$name.utf8" >/dev/null || "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8"
  done
fi
