#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, test and run; skips what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # stb_image decodes PNG and JPEG inside the engine, natively and in WebAssembly alike.
  libstb-dev
  # fonts-liberation, not fonts-liberation2: only the first has Liberation Sans Narrow, the
  # stand-in for the window's dialog font.
  fonts-dejavu-core fonts-liberation
  xvfb xauth
  desktop-file-utils
  clang libclang-rt-14-dev
  # node runs the QFS tests' independent implementation (tests/kit/qfs-oracle).
  nodejs
  # The browser page: the engine compiled to WebAssembly, and the browser its tests drive.
  emscripten chromium
  # The engine cross-built for Windows and run under Wine; wine64 alone needs no i386
  # packages, and wine gives it its command.
  g++-mingw-w64-x86-64-posix wine64 wine
  # groff renders the installed manual pages in the install test, which fails on a warning.
  groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Some packages are missing; run this as root (or with sudo): apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Machines whose nodejs package carries no npm of its own take Debian's.
if ! command -v npm >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "npm is missing; run this as root (or with sudo): apt-get install npm" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends npm
fi

# The npm packages the tests check against or drive the page's browser with, at the versions
# their lockfiles pin.
for folder in tests/kit/qfs-oracle web; do
  folder="$(dirname "$0")/../$folder"
  if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
      [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
