#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tour need.
# Only missing packages are installed, so a prepared machine is quick.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config zlib1g-dev libexpat1-dev libpugixml-dev libasio-dev
  libturbojpeg0-dev libpng-dev libosmesa6-dev libglu1-mesa-dev libgl-dev libproj-dev proj-bin
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libxml2-utils python3 python3-numpy locales
  libimage-exiftool-perl exiv2)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# A decimal-comma locale, so the tests can show that files and texts do not
# depend on the user's locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  $sudo localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
