#!/usr/bin/env bash
# Makes a release into dist/, at the version of project(VERSION) in CMakeLists.txt:
#   velmora-<version>.html          the page as one file, to open from the disk
#   velmora-page-<version>.zip      the page as a folder, for a web host
#   velmora_<version>_amd64.deb     the Debian package (cpack, from the release preset)
#   velmora-<version>.tar.gz        the source
#   SHA256SUMS                      over the four
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh release
cmake --preset release >/dev/null
cmake --build --preset release
bash scripts/web-build.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
page=velmora-$version.html
zip=velmora-page-$version.zip
deb=velmora_${version}_amd64.deb
source=velmora-$version.tar.gz

rm -rf dist
mkdir -p dist
cp "build/web/$page" dist/

# The folder holds velmora-page-<version>/ with the page inside.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cp -r build/web/page "$staging/velmora-page-$version"
(cd "$staging" && cmake -E tar cf "$OLDPWD/dist/$zip" --format=zip "velmora-page-$version")

cpack --config build/release/CPackConfig.cmake -B "$staging/package" >/dev/null
cp "$staging/package/$deb" dist/

# The source as committed; outside a git checkout (in an unpacked source archive), the
# tree as it stands, without what the build and npm made.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git archive --format=tar.gz --prefix="velmora-$version/" -o "dist/$source" HEAD
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "Note: dist/$source holds the last commit; the working tree has changes that are not in it." >&2
  fi
else
  tar --exclude=./build --exclude=./dist --exclude=node_modules --exclude=./fuzz/corpus \
      --exclude=./fuzz/artifacts --transform="s|^\\.|velmora-$version|" \
      --sort=name --owner=0 --group=0 -czf "$staging/$source" . && mv "$staging/$source" dist/
fi

(cd dist && sha256sum "$page" "$zip" "$deb" "$source" > SHA256SUMS)
echo "Release $version in dist/:"
(cd dist && ls -l "$page" "$zip" "$deb" "$source" SHA256SUMS)
