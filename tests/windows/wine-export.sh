#!/usr/bin/env bash
# The engine built for Windows, run under Wine (part of scripts/test.sh, after the native
# suites): cross-builds the windows preset, runs the Windows file stream's tests, and
# exports pictures into copies of the sample kit with velmora-export.exe and the same
# pictures into other copies with the native velmora-kit export. Each pair must end with
# the same kit bytes, the same exit status, the same lines on standard output and error,
# and the same files in its folder (no journal left behind). Needs the default preset built.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

fixtures=${FIXTURES:-$root/tests/fixtures}
native=$root/build/default/velmora-kit/velmora-kit
exe=$root/build/windows/programs/velmora-export/velmora-export.exe
sample=$fixtures/kit/sample-kit.fsh
pictures=$fixtures/bmpsuite/g
made=$fixtures/made/bmp

[[ -x $native ]] || { echo "wine-export: $native is missing; build the default preset first" >&2; exit 1; }
cmake --preset windows >/dev/null
cmake --build --preset windows

# A prefix of our own, kept between runs: making one takes Wine a few seconds. No Mono or
# Gecko is asked for, and the console programs need no display.
export WINEPREFIX=$root/build/windows/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8  # Wine turns the UTF-8 names of the command line into Windows' UTF-16
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d "$root/build/windows/wine-export.XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# One Wine for the whole run, started apart from any output: the server and the services
# the first program starts would otherwise hold that program's output open (CTest waits
# for it to close) and end with it, to be started again for the next program.
[[ -d $WINEPREFIX ]] || echo "== wine: making the prefix =="
(
  [[ -d $WINEPREFIX ]] || { wineboot --init && wineserver -w; }
  wineserver -p && wineboot
) </dev/null >/dev/null 2>&1

echo "== wine: the file stream's Windows calls =="
ctest --preset windows >"$work/tests.log" 2>&1 || { cat "$work/tests.log" >&2; exit 1; }
grep -E 'tests passed' "$work/tests.log"

failures=0
cases=0

# compare WHAT KIT PICTURE TYPE COLOURS [SETUP [PARTS]]: one export on each side, into
# copies of the sample kit named KIT (a path relative to the case's folder), of a copy of
# PICTURE (from the BMP Suite's g/ or the made pictures). COLOURS is kit or bmp; SETUP, when not empty, is run in
# each side's folder before the export (to spoil the kit, say). PARTS are the outputs held
# side by side besides the kit: all of status, out, err and files unless given.
compare() {
  local what=$1 kit=$2 picture=$3 type=$4 colours=$5 setup=${6:-} parts=${7:-status out err files}
  local case=$work/$((cases += 1))
  local side
  for side in native wine; do
    mkdir -p "$case/$side/$(dirname "$kit")"
    cp "$sample" "$case/$side/$kit"
    for folder in "$pictures" "$made"; do
      [[ -f $folder/$picture ]] && cp "$folder/$picture" "$case/$side/"
    done
    [[ -n $setup ]] && (cd "$case/$side" && eval "$setup")
  done
  local palette=kit
  [[ $colours == bmp ]] && palette=$type
  local status=0
  (cd "$case/native" && "$native" export "--$type" "$picture" --palette "$palette" "$kit") \
    >"$case/native.out" 2>"$case/native.err.all" || status=$?
  echo "$status" >"$case/native.status"
  # velmora-kit's hint lines tell what to do on its own command line; the rest must agree.
  grep -v '^hint: ' "$case/native.err.all" >"$case/native.err" || true
  status=0
  (cd "$case/wine" && wine "$exe" "$picture" "$kit" "$type" "$colours") \
    >"$case/wine.out.crlf" 2>"$case/wine.err.crlf" || status=$?
  echo "$status" >"$case/wine.status"
  tr -d '\r' <"$case/wine.out.crlf" >"$case/wine.out"
  tr -d '\r' <"$case/wine.err.crlf" >"$case/wine.err"
  (cd "$case/native" && find . | sort) >"$case/native.files"
  (cd "$case/wine" && find . | sort) >"$case/wine.files"

  local differs=()
  for part in $parts; do
    cmp -s "$case/native.$part" "$case/wine.$part" || differs+=("$part")
  done
  if [[ -f $case/native/$kit && -f $case/wine/$kit ]]; then
    cmp -s "$case/native/$kit" "$case/wine/$kit" || differs+=(kit)
  elif [[ -f $case/native/$kit || -f $case/wine/$kit ]]; then
    differs+=(kit)
  fi
  local changed=0
  [[ -f $case/wine/$kit ]] && changed=$(cmp -l "$sample" "$case/wine/$kit" 2>/dev/null | wc -l || true)
  if ((${#differs[@]})); then
    failures=$((failures + 1))
    echo "DIFFERENT: $what: ${differs[*]}" >&2
    for part in $parts; do
      diff -u --label "velmora-kit $part" --label "velmora-export.exe $part" \
        "$case/native.$part" "$case/wine.$part" >&2 || true
    done
  else
    echo "same: $what: status $(cat "$case/wine.status"), $changed bytes of the kit changed, $(cat "$case/wine.out" "$case/wine.err" | head -n 1)"
  fi
}

echo "== wine: velmora-export.exe against velmora-kit export =="
# The BMP Suite's plain 8-bit picture, one whose rows need filling (125 pixels wide), and
# one stored top row first.
for picture in pal8.bmp pal8w125.bmp pal8topdown.bmp; do
  for type in front back sleeve; do
    for colours in kit bmp; do
      compare "$picture $type $colours" kit.fsh "$picture" "$type" "$colours"
    done
  done
done
# Layouts the engine's decoder reads where a plain reader would not: a gap before the pixels,
# OS/2 2.x headers of 64 and 16 bytes, an OS/2 1.x one.
for picture in pal8offs.bmp pal8os2v2.bmp pal8os2v2-sz.bmp pal8os2-offs.bmp; do
  compare "$picture front bmp" kit.fsh "$picture" front bmp
done
# The names Windows needs its own calls for: beyond its ANSI code page, and beyond MAX_PATH.
compare "a name beyond the ANSI code page" "Trikots ü/Heim-ß-€.fsh" pal8.bmp front bmp
long=$(printf 'folder-%040d/' 1 2 3 4 5 6)
compare "a name of ${#long}+ characters" "${long}kit.fsh" pal8.bmp sleeve kit
# Refusals: nothing written, in the same words.
compare "a picture that is not 8-bit" kit.fsh rgb24.bmp front bmp
compare "a missing picture" kit.fsh none.bmp back kit
compare "a missing kit" kit.fsh pal8.bmp front kit "rm kit.fsh"
compare "a kit too short" kit.fsh pal8.bmp front kit "truncate -s 100 kit.fsh"
compare "a folder as the kit" kit.fsh pal8.bmp front kit "rm kit.fsh && mkdir kit.fsh"

if ((failures)); then
  echo "wine-export: $failures of $cases exports differ between Windows and Linux" >&2
  exit 1
fi
echo "wine-export: all $cases exports alike"
