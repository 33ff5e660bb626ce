#!/usr/bin/env bash
# Builds the browser page into build/web/page/: the engine compiled to WebAssembly by
# Debian's Emscripten, and the page's files around it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's Emscripten finds its JavaScript tools (acorn) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
emcmake cmake --preset web >/dev/null
cmake --build --preset web
