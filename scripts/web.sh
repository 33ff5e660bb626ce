#!/usr/bin/env bash
# Builds the browser page and serves it on this machine: open the address it prints.
# PORT=9000 bash scripts/web.sh serves on another port (8080 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh web
bash scripts/web-build.sh
exec node web/tools/serve.js build/web/page "${PORT:-8080}"
