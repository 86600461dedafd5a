#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing Vorn. Needs root and
# the Debian package mirror; does nothing when every package is already present.
set -euo pipefail
packages=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev liblua5.4-dev libstb-dev
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
  g++-mingw-w64-x86-64-posix
  wine wine64 xvfb xauth
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [[ ${#missing[@]} == 0 ]]; then
  echo "all build and test packages are present"
  exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# Recommends stay on: they bring the Mesa drivers that Direct3D needs under Wine.
apt-get install -y -q "${packages[@]}"
