#!/usr/bin/env bash
# Checks the release in dist/ (bash scripts/release.sh) as a user takes it: the sums; the
# Debian package through lintian, then installed with apt-get, used from /usr/bin against the
# build's own velmora-kit, and removed again; the source archive against the checkout; the
# two pages in headless Chromium (tests/release/pages.test.js). Needs root to install.
#
#   bash tests/release/check.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build_kit=$PWD/build/default/velmora-kit/velmora-kit
version=$("$build_kit" --version | sed 's/^velmora-kit //')
deb=velmora_${version}_amd64.deb
fixtures=$PWD/tests/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "release check: $*" >&2
  exit 1
}

echo "-- SHA256SUMS"
(cd dist && sha256sum --check --quiet SHA256SUMS)
for file in "velmora-$version.html" "velmora-page-$version.zip" "$deb" "velmora-$version.tar.gz"; do
  grep -q " $file\$" dist/SHA256SUMS || fail "SHA256SUMS does not name $file"
done

echo "-- lintian $deb"
lintian --fail-on error,warning --tag-display-limit 0 "dist/$deb" 2>&1 | grep -v "^running with root privileges" || true
lintian --fail-on error,warning "dist/$deb" >/dev/null 2>&1 || fail "lintian finds errors or warnings in $deb"

echo "-- the source archive"
tar -xzf "dist/velmora-$version.tar.gz" -C "$work"
source=$work/velmora-$version
(cd "$source" && find . -type f | sed 's|^\./||' | sort) > "$work/archived"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-tree -r --name-only HEAD | sort > "$work/committed"
  diff "$work/committed" "$work/archived" >/dev/null || fail "the source archive does not hold the committed files"
fi
# It configures as the repository does: every file the build names is in it.
cmake -S "$source" --preset default >/dev/null 2>"$work/configure.log" ||
  fail "the source archive does not configure: $(cat "$work/configure.log")"
rm -rf "$source"

echo "-- $deb installed with apt-get"
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the package's installation is not checked here (CI runs as root)" >&2
else
  # The package is installed machine-wide: one check at a time on this machine.
  exec 8>/tmp/velmora-release-check.lock
  flock 8
  remove() { apt-get -o DPkg::Lock::Timeout=300 remove -y -qq velmora >/dev/null 2>&1 || true; }
  trap 'remove; rm -rf "$work"' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends \
    "$PWD/dist/$deb" >"$work/apt.log" 2>&1 || fail "apt-get cannot install $deb: $(cat "$work/apt.log")"
  for program in velmora velmora-kit; do
    dpkg -L velmora | grep -qx "/usr/bin/$program" && [ -x "/usr/bin/$program" ] ||
      fail "the package does not put $program into /usr/bin"
  done
  [ "$(/usr/bin/velmora --version)" = "velmora $version" ] || fail "velmora --version does not say $version"
  [ "$(/usr/bin/velmora-kit --version)" = "velmora-kit $version" ] || fail "velmora-kit --version does not say $version"
  # The same exports from the installed program and the build's: a picture with its own
  # colours, and one converted through the installed module for other pictures.
  for choice in "--front $fixtures/bmpsuite/g/pal8.bmp --palette front" \
                "--back $fixtures/bmpsuite/g/rgb24.bmp --convert"; do
    cp "$fixtures/kit/sample-kit.fsh" "$work/installed.fsh"
    cp "$fixtures/kit/sample-kit.fsh" "$work/built.fsh"
    # shellcheck disable=SC2086
    /usr/bin/velmora-kit export -q $choice "$work/installed.fsh" || fail "/usr/bin/velmora-kit export $choice failed"
    # shellcheck disable=SC2086
    "$build_kit" export -q $choice "$work/built.fsh"
    cmp -s "$work/installed.fsh" "$work/built.fsh" || fail "/usr/bin/velmora-kit export $choice differs from the build's"
    cmp -s "$work/installed.fsh" "$fixtures/kit/sample-kit.fsh" && fail "export $choice changed nothing"
  done
  # In the menu, and in "Open with" for BMP pictures.
  desktop-file-validate /usr/share/applications/velmora.desktop
  grep -q '^image/bmp=.*velmora.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop's cache does not offer velmora for BMP pictures"
  man -w velmora-kit >/dev/null && man -w velmora >/dev/null || fail "the manual pages are not found"
  remove
  [ ! -e /usr/bin/velmora ] && [ ! -e /usr/bin/velmora-kit ] || fail "apt-get remove velmora left its programs"
  flock -u 8
fi

echo "-- the pages in headless Chromium"
VELMORA_DIST=$PWD/dist node --test tests/release/
