#!/usr/bin/env bash
# Installs the Debian packages Velmora needs, and skips what is there:
#   install-deps.sh            to build and open the window (scripts/run.sh)
#   install-deps.sh web        and the browser page (scripts/web.sh)
#   install-deps.sh release    and what a release is made with (scripts/release.sh)
#   install-deps.sh tests      and everything the tests run, with their npm packages
set -euo pipefail

# To build the window and velmora-kit. The build configures its tests and benchmarks too,
# so their libraries come with it.
packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # stb_image decodes PNG and JPEG inside the engine, natively and in WebAssembly alike.
  libstb-dev
  # fonts-liberation, not fonts-liberation2: only the first has Liberation Sans Narrow, the
  # stand-in for the window's dialog font.
  fonts-dejavu-core fonts-liberation
)
# The browser page: the engine compiled to WebAssembly, and node, which assembles the page.
web=(emscripten nodejs)
# The Debian package: cpack finds its dependencies with dpkg-shlibdeps, which needs file.
release=("${web[@]}" dpkg-dev file)
tests=(
  "${release[@]}"
  xvfb xauth
  desktop-file-utils
  clang libclang-rt-14-dev
  # node runs the QFS tests' independent implementation (tests/kit/qfs-oracle).
  nodejs
  # The browsers the page's tests drive.
  chromium firefox-esr
  # The engine cross-built for Windows and run under Wine; wine64 alone needs no i386
  # packages, and wine gives it its command.
  g++-mingw-w64-x86-64-posix wine64 wine
  # groff renders the installed manual pages in the install test, which fails on a warning.
  groff-base
  # The release checks: the Debian package as Debian's own checker sees it.
  lintian
)

npm_packages=false
for group in "$@"; do
  case $group in
    web) packages+=("${web[@]}") ;;
    release) packages+=("${release[@]}") ;;
    tests) packages+=("${tests[@]}"); npm_packages=true ;;
    *) echo "usage: install-deps.sh [web | release | tests]..." >&2; exit 2 ;;
  esac
done

as_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "Some packages are missing; run this as root (or with sudo): apt-get install $*" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root "${missing[@]}"
fi

"$npm_packages" || exit 0

# Machines whose nodejs package carries no npm of its own take Debian's.
command -v npm >/dev/null || as_root npm

# The npm packages the tests check against or drive the page's browser with, at the versions
# their lockfiles pin.
for folder in tests/kit/qfs-oracle web; do
  folder="$(dirname "$0")/../$folder"
  if [ ! -f "$folder/node_modules/.package-lock.json" ] ||
      [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
    (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
