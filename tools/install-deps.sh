#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tour need.
# Only missing packages are installed, so a prepared machine is quick.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config zlib1g-dev libexpat1-dev libpugixml-dev libasio-dev
  libturbojpeg0-dev libpng-dev libosmesa6-dev libglu1-mesa-dev libgl-dev libproj-dev proj-bin
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libxml2-utils python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
