#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once plainly and once under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the engine cross-built for Windows
# under Wine, then the browser page's tests in headless Chromium and Firefox, against the
# velmora-kit just built; last it makes a release into dist/ and checks it as a user takes it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh tests
export QT_QPA_PLATFORM=offscreen

for preset in default asan; do
  echo "== $preset build =="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset tests =="
  ctest --preset "$preset"
done

echo "== windows cross-build under wine =="
bash tests/windows/wine-export.sh

echo "== fuzz smoke =="
bash fuzz/smoke.sh

echo "== web build =="
bash scripts/web-build.sh
echo "== web tests =="
(cd web && node --test test/)

echo "== release =="
bash scripts/release.sh
echo "== release checks =="
bash tests/release/check.sh
