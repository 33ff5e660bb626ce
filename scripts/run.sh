#!/usr/bin/env bash
# Installs what is missing, builds the window and velmora-kit (what cmake --install puts in
# place), and opens Velmora's window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velmora velmora-kit
exec build/default/app/velmora "$@"
