#!/usr/bin/env bash
# Shared set-up of ./run and ./test: install what is missing, configure, build.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev libasound2-dev libfontconfig-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip rsync fonts-dejavu-core
  libarchive-dev libarchive-tools 7zip xorriso cpio xz-utils bzip2 zstd lz4 binutils
  xvfb xdotool imagemagick xterm x11-utils
  xdg-utils cups-client openbox at-spi2-core python3-pyatspi dbus-x11 desktop-file-utils)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${CORVALIN_BUILD_DIR:-$top/build}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${CORVALIN_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}"
fi
jobs="${CORVALIN_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs"
