#!/usr/bin/env bash
# Times velmora-kit's "BMP Palette" export against the colour reduction kit makers run today,
# ImageMagick's -colors 64, on the same 256-colour 8-bit BMP pictures; not part of the tests.
# Installs ImageMagick (and GNU time) when missing, builds velmora-kit when it is not built.
#
#   bash bench/compare-imagemagick.sh            # 5 runs of each, alternating
#   RUNS=9 bash bench/compare-imagemagick.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/setup.sh

RUNS=${RUNS:-5}
# kind:side of each picture
CASES=(plasma:4096 plasma:1024 blocks:4096)
TIME=/usr/bin/time

need=()
[ -x "$MAGICK" ] || need+=(imagemagick)
[ -x "$TIME" ] || need+=(time)
bench_install "${need[@]}"
bench_velmora

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MAGICK_TEMPORARY_PATH="$work"

# Seconds and peak resident kilobytes of one command, as "seconds kilobytes". The clock is
# bash's own, to the microsecond; GNU time gives only hundredths.
measure() {
  local start=$EPOCHREALTIME
  "$TIME" -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    cat "$work/stderr" >&2
    echo "failed: $*" >&2
    exit 1
  }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v kb="$(cat "$work/time")" 'BEGIN { printf "%.6f %d\n", b - a, kb }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The program alone: what velmora-kit takes before it reads a picture.
base_kb=$(measure "$VELMORA" --version | awk '{ print $2 }')

# A 16 x 16 grid of blocks in 256 colours, each block one colour: a held-out kind of picture
# that ImageMagick reduces fast.
make_blocks() {
  awk 'BEGIN { print "P3\n16 16\n255"; for (k = 0; k < 256; ++k) print k, (k * 7) % 256, (k * 13) % 256 }' \
    >"$work/blocks.ppm"
  "$MAGICK" "$work/blocks.ppm" -sample "${1}x${1}" -type Palette -compress None "BMP3:$2"
}

for case in "${CASES[@]}"; do
  kind=${case%:*}
  side=${case#*:}
  label=""
  [ "$kind" = plasma ] || label=" ($kind)"
  picture="$work/picture-$kind-$side.bmp"
  if [ "$kind" = blocks ]; then
    make_blocks "$side" "$picture"
  else
    # A seeded plasma, reduced once to 256 colours and stored as an uncompressed 8-bit BMP.
    "$MAGICK" -size "${side}x${side}" -seed 1 plasma:fractal +dither -colors 256 -type Palette \
      -compress None "BMP3:$picture"
  fi

  : >"$work/velmora" && : >"$work/magick"
  for ((run = 1; run <= RUNS; run++)); do
    cp "$KIT" "$work/kit.fsh" && chmod u+w "$work/kit.fsh"
    measure "$VELMORA" export --front "$picture" --palette front "$work/kit.fsh" >>"$work/velmora"
    measure "$MAGICK" "$picture" +dither -colors 64 "$work/out.bmp" >>"$work/magick"
  done

  v_s=$(awk '{ print $1 }' "$work/velmora" | median)
  m_s=$(awk '{ print $1 }' "$work/magick" | median)
  v_kb=$(awk '{ print $2 }' "$work/velmora" | median)
  m_kb=$(awk '{ print $2 }' "$work/magick" | median)
  pixel_mb=$(awk -v s="$side" 'BEGIN { printf "%.1f", s * s / 1048576 }')
  awk -v w="$side" -v l="$label" -v v="$v_s" -v m="$m_s" -v vk="$v_kb" -v mk="$m_kb" -v bk="$base_kb" -v px="$pixel_mb" 'BEGIN {
    printf "median at %dx%d%s in seconds: velmora %.3f, ImageMagick %.3f\n", w, w, l, v, m
    printf "faster than ImageMagick -colors 64 at %dx%d%s: %.0f\n", w, w, l, (v > 0 ? m / v : 0)
    printf "peak memory at %dx%d%s in MB: velmora %.0f, ImageMagick %.0f\n", w, w, l, vk / 1024, mk / 1024
    printf "velmora above --version at %dx%d%s: %.0f MB, %.1f times the picture'"'"'s %.0f MB of pixels\n",
           w, w, l, (vk - bk) / 1024, (vk - bk) / 1024 / px, px
  }'
done
