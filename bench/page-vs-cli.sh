#!/usr/bin/env bash
# The page's export of a 4096 x 4096 picture in headless Chromium against
# taskset -c 0 velmora-kit export, in each palette mode; not part of the tests. Builds
# velmora-kit and the page when they are not built.
#
#   bash bench/page-vs-cli.sh            # 5 runs of each, alternating
#   RUNS=9 bash bench/page-vs-cli.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -x build/default/velmora-kit/velmora-kit ] || [ ! -f build/web/page/index.html ]; then
  bash scripts/install-deps.sh tests
  cmake --preset default >/dev/null
  cmake --build --preset default --target velmora-kit >/dev/null
  bash scripts/web-build.sh >/dev/null
fi
[ -d web/node_modules/playwright-core ] || (cd web && npm ci --no-audit --no-fund --loglevel=error)
exec node bench/page-vs-cli.js
