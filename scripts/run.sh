#!/usr/bin/env bash
# Installs what is missing, builds what cmake --install puts in place (the window,
# velmora-kit, its module, the manual pages and the completion), says where velmora-kit
# is, and opens Velmora's window.
#
#   bash scripts/run.sh [PICTURE.bmp]             opens the window (with the picture)
#   bash scripts/run.sh --install [PICTURE.bmp]   first puts velmora and velmora-kit on
#                                                 the PATH: into /usr/local as root, else
#                                                 into ~/.local
set -euo pipefail
cd "$(dirname "$0")/.."

install=false
if [ "${1:-}" = --install ]; then
  install=true
  shift
fi

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target installed

if "$install"; then
  prefix=/usr/local
  [ "$(id -u)" -eq 0 ] || prefix=$HOME/.local
  cmake --install build/default --prefix "$prefix" >/dev/null
  echo "velmora and velmora-kit are in $prefix/bin (their manual pages: man velmora-kit)."
  case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "$prefix/bin is not on your PATH: add it, e.g. in ~/.profile: PATH=\"$prefix/bin:\$PATH\"" ;;
  esac
else
  echo "velmora-kit is $PWD/build/default/velmora-kit/velmora-kit;" \
       "bash scripts/run.sh --install puts it and velmora on the PATH."
fi
exec build/default/app/velmora "$@"
